#include "fee/wtlists.h"

#include <QHash>

#include <algorithm>
#include <iterator>
#include <map>
#include <vector>

#include "app/kvapp.h"
#include "app/kvoperator.h"
#include "data/kvdatabase.h"
#include "fee/wtdatatype.h"
#include "fee/wtlistdlg.h"
#include "fee/wtpds.h"
#include "ui/kvwaitsplash.h"
#include "util/kvdates.h"
#include "util/numbertext.h"
#include "util/textfuncs.h"

namespace {

QString Msg(const char16_t* text) { return QString::fromUtf16(text); }

// A money amount in a cell: two decimals, zero blank, no thousands groups,
// so that the totals and the export read it as a number.
QString MoneyCell(double value) {
  return ReplaceAll(FormatNumber(value, 0, 2, 2, false), QStringLiteral(","), QString());
}

// Writes a cell when its column is shown.
void Put(QStringList& cells, int position, const QString& text) {
  if (position >= 0 && position < cells.size()) cells[position] = text;
}

// Which of the sums `columns` (visible position, decimals) is that of
// visible column `column`; -1 when none is.
qsizetype SumIndex(const QList<QPair<int, int>>& columns, int column) {
  for (qsizetype i = 0; i < columns.size(); ++i)
    if (columns[i].first == column) return i;
  return -1;
}

// The rows of a fee list: the keys of its query in order, the rows of a
// block read by their keys with one statement (one read of the file's state
// per block, not per row).
//
// A list whose order begins with an indexed column (the sheet: by day) is
// read in groups of that column's value: the count of each group comes from
// the index at once, and the keys of a group are sorted when a row of it is
// first read, so that opening never sorts the whole year.
class CWtListRows : public CKvRowSource {
 public:
  // `rowSql` selects rowid first, then the filler's columns, "Where rowid
  // In (%1)". `keysSql` selects the keys in order: of every row, or with
  // `groupSql` (the group values and their row counts, in order) of the
  // rows of one group, whose value is its last parameter after
  // `groupKeysParams`. With `groupSums` (the visible position and decimals
  // of each) the group statement selects the group's sums of those columns
  // after its count, and the totals add them up.
  CWtListRows(CKvDatabase* pDb, const QString& keysSql, const QVariantList& params, const QString& rowSql,
              CWtFeeListDoc::RowFiller fill, const QString& groupSql = QString(),
              const QVariantList& groupKeysParams = {}, const QList<QPair<int, int>>& groupSums = {},
              bool groupOnePlan = false)
      : m_pDb(pDb), m_rowSql(rowSql), m_keysSql(keysSql), m_params(groupKeysParams), m_fill(std::move(fill)) {
    if (groupSql.isEmpty()) {
      TakeKeys(ReadKeys(keysSql, params));
    } else {
      CKvCursor groups = Read(groupSql, params, groupOnePlan);
      int first = 0;
      if (!groupSums.isEmpty()) {
        m_sumColumns = groupSums;
        m_sums = QList<double>(groupSums.size(), 0.0);
      }
      while (groups.Next()) {
        for (qsizetype k = 0; k < m_sums.size(); ++k) m_sums[k] += groups.Double(static_cast<int>(k) + 2);
        Group g;
        // The value as stored (not trimmed), to find the group's rows again.
        g.value = groups.RawText(0);
        g.first = first;
        g.count = static_cast<int>(groups.Long(1));
        first += g.count;
        m_groups.push_back(std::move(g));
      }
    }
    for (const Group& g : m_groups) m_nRows += g.count;
  }
  // The keys of every row, the sums of `columns` added up by `tally` from
  // the key rows as they are read.
  CWtListRows(CKvDatabase* pDb, const QString& keysSql, const QVariantList& params, const QString& rowSql,
              CWtFeeListDoc::RowFiller fill, const CWtFeeListDoc::KeyTally& tally,
              const QList<QPair<int, int>>& columns)
      : m_pDb(pDb), m_rowSql(rowSql), m_keysSql(keysSql), m_params(params), m_fill(std::move(fill)) {
    QList<double> sums(columns.size(), 0.0);
    TakeKeys(ReadKeys(keysSql, params, false, [&](const CKvCursor& row) { tally(row, sums); }));
    m_nRows = m_groups.empty() ? 0 : m_groups.front().count;
    m_sumColumns = columns;
    m_sums = std::move(sums);
  }
  int RowCount() override { return m_nRows; }
  // The statement that sums the number columns over the rows (one result
  // column per entry of `columns`: visible position and decimals of the cells).
  void SetSums(const QString& sql, const QVariantList& params, const QList<QPair<int, int>>& columns) {
    m_sumSql = sql;
    m_sumParams = params;
    m_sumColumns = columns;
  }
  bool ColumnSum(int column, double* pSum, int* pDecimals) override {
    const qsizetype i = SumIndex(m_sumColumns, column);
    if (i < 0) return false;
    if (m_sums.isEmpty()) {
      CKvCursor sums = m_pDb->PrepareQuery(m_sumSql, m_sumParams);
      if (!sums.Next()) throw CKvDbException(kvdbError, QStringLiteral("合计查询没有结果"));
      for (int k = 0; k < m_sumColumns.size(); ++k) m_sums.append(sums.Double(k));
    }
    *pSum = m_sums[i];
    *pDecimals = m_sumColumns[i].second;
    return true;
  }
  void FetchRow(int index, QStringList& row, QString& state) override {
    QList<QStringList> rows{row};
    QStringList states{state};
    FetchRows(index, rows, states);
    row = rows[0];
  }
  void FetchRows(int first, QList<QStringList>& rows, QStringList&) override {
    const int count = static_cast<int>(rows.size());
    CKvCursor& rowsOfKeys = m_statements[count];
    QVariantList keys;
    keys.reserve(count);
    QHash<qint64, int> at;
    for (int i = 0; i < count; ++i) {
      // A row its day no longer has (payments deleted since the count)
      // binds no key.
      qint64 key = 0;
      if (!KeyAt(first + i, &key)) {
        keys.append(QVariant());
        continue;
      }
      keys.append(key);
      at.insert(key, i);
    }
    if (!rowsOfKeys.IsValid()) {
      QStringList marks(count, QStringLiteral("?"));
      rowsOfKeys = Read(m_rowSql.arg(marks.join(u',')), keys, true);
    } else {
      rowsOfKeys.Rebind(keys);
    }
    // A row deleted since the list was opened stays empty.
    while (rowsOfKeys.Next()) {
      const auto it = at.constFind(rowsOfKeys.Int64(0));
      if (it != at.constEnd()) m_fill(rowsOfKeys, rows[*it]);
    }
  }

 private:
  struct Group {
    QString value;
    int first = 0;
    int count = 0;
    bool loaded = false;
    std::vector<qint64> keys;
  };
  // A reading statement; `onePlan` when one plan serves it on a server
  // whatever its values (see CKvDatabase::Read): the rows of a group, of a
  // block's keys.
  CKvCursor Read(const QString& sql, const QVariantList& params, bool onePlan) {
    return std::move(m_pDb->PrepareQueries({{sql, params, onePlan}}).front());
  }
  // The keys the statement gives; `each` (when given) sees every key row.
  std::vector<qint64> ReadKeys(const QString& sql, const QVariantList& params, bool onePlan = false,
                               const std::function<void(const CKvCursor&)>& each = {}) {
    std::vector<qint64> keys;
    CKvCursor rows = Read(sql, params, onePlan);
    while (rows.Next()) {
      keys.push_back(rows.Int64(0));
      if (each) each(rows);
    }
    return keys;
  }
  // The keys of every row as one group, read at once.
  void TakeKeys(std::vector<qint64> keys) {
    Group all;
    all.keys = std::move(keys);
    all.count = static_cast<int>(all.keys.size());
    all.loaded = true;
    if (all.count > 0) m_groups.push_back(std::move(all));
  }
  // The key of row `index`; false when its group holds fewer rows than
  // were counted.
  bool KeyAt(int index, qint64* pKey) {
    auto it = std::upper_bound(m_groups.begin(), m_groups.end(), index,
                               [](int i, const Group& g) { return i < g.first; });
    Group& g = *(it - 1);
    if (!g.loaded) {
      QVariantList params = m_params;
      params << g.value;
      g.keys = ReadKeys(m_keysSql, params, true);
      g.loaded = true;
    }
    const size_t at = size_t(index - g.first);
    if (at >= g.keys.size()) return false;
    *pKey = g.keys[at];
    return true;
  }
  CKvDatabase* m_pDb;
  QString m_rowSql;
  QString m_keysSql;
  QVariantList m_params;
  std::vector<Group> m_groups;
  int m_nRows = 0;
  // One statement per block size (the last block is shorter).
  std::map<int, CKvCursor> m_statements;
  CWtFeeListDoc::RowFiller m_fill;
  QString m_sumSql;
  QVariantList m_sumParams;
  QList<QPair<int, int>> m_sumColumns;
  QList<double> m_sums;
};

// The rows of a short list, read whole with their sums when it opens.
class CWtHeldRows : public CKvRowSource {
 public:
  CWtHeldRows(QList<QStringList> rows, QList<double> sums, QList<QPair<int, int>> sumColumns)
      : m_rows(std::move(rows)), m_sums(std::move(sums)), m_sumColumns(std::move(sumColumns)) {}
  int RowCount() override { return static_cast<int>(m_rows.size()); }
  void FetchRow(int index, QStringList& row, QString&) override { row = m_rows.at(index); }
  bool ColumnSum(int column, double* pSum, int* pDecimals) override {
    const qsizetype i = SumIndex(m_sumColumns, column);
    if (i < 0 || i >= m_sums.size()) return false;
    *pSum = m_sums[i];
    *pDecimals = m_sumColumns[i].second;
    return true;
  }

 private:
  QList<QStringList> m_rows;
  QList<double> m_sums;
  QList<QPair<int, int>> m_sumColumns;
};

// Positions of the columns a list fills, by id.
struct Positions {
  Positions(CKvDoc* doc, std::initializer_list<int> ids) {
    std::fill(std::begin(at), std::end(at), -1);
    for (int id : ids) at[id] = doc->FindColumnById(id);
  }
  int at[100];
};

// The payment columns of a row (ReadPayment reads them), and those of the
// rows of a block by their keys with the customer's name after them.
const QString kPaymentColumns =
    QStringLiteral("Select rowid,Rtrim(T),Rtrim(T0),Rtrim(T1),Rtrim(SFDW),Rtrim(OPR),NU,MN,MY,ZN");
const QString kPaymentRow =
    kPaymentColumns + QStringLiteral(",(Select Rtrim(Na) From KH Where KH.KNO=PDS.KNO) From PDS Where rowid In (%1)");

CWtPdsRec ReadPayment(const CKvCursor& row) {
  CWtPdsRec p;
  p.m_sT = row.Text(1);
  p.m_sT0 = row.Text(2);
  p.m_sT1 = row.Text(3);
  p.m_sSfdw = row.Text(4);
  p.m_sOpr = row.Text(5);
  p.m_nNu = static_cast<int>(row.Long(6));
  p.m_nMn = static_cast<int>(row.Long(7));
  p.m_dMy = row.Double(8);
  p.m_dZn = row.Double(9);
  return p;
}

// The cells the sheet and the ledger share.
void PutPaymentCells(const Positions& pos, const CWtPdsRec& p, QStringList& cells, int monthsId, int quantityId,
                     int periodId) {
  Put(cells, pos.at[periodId], p.GetPeriodText());
  Put(cells, pos.at[monthsId], QString::number(p.m_nMn));
  Put(cells, pos.at[20], MoneyCell(p.m_dMy));
  Put(cells, pos.at[21], MoneyCell(p.m_dZn));
  Put(cells, pos.at[22], MoneyCell(p.m_dMy + p.m_dZn));
  Put(cells, pos.at[6], p.m_sSfdw + u'-' + p.m_sOpr);
  Put(cells, pos.at[quantityId], QString::number(p.m_nNu));
}

// The sums of the payment number columns shown: the select list of a sum
// statement over `source` (the payments, or the payments by day: see
// WtPaymentTotalsSource) and, per result column, the visible position and
// the decimals of its cells.
QString PaymentSums(const Positions& pos, int monthsId, int quantityId, QList<QPair<int, int>>* columns,
                    const QString& source = QStringLiteral("PDS")) {
  const struct {
    int id;
    WtPaymentTotal total;
    int decimals;
  } kSums[] = {{quantityId, WT_TOTAL_NU, 0}, {monthsId, WT_TOTAL_MN, 0}, {20, WT_TOTAL_MY, 2},
               {21, WT_TOTAL_ZN, 2},         {22, WT_TOTAL_MYZN, 2}};
  QStringList select;
  for (const auto& s : kSums) {
    if (pos.at[s.id] < 0) continue;
    select << WtPaymentTotalExpression(source, s.total);
    columns->append({pos.at[s.id], s.decimals});
  }
  return select.join(u',');
}

CWtQfDoc::OpenDialogRunner& QfRunner() {
  static CWtQfDoc::OpenDialogRunner runner;
  return runner;
}
CWtSheetDoc::OpenDialogRunner& SheetRunner() {
  static CWtSheetDoc::OpenDialogRunner runner;
  return runner;
}
CWtBookDoc::CustomerPicker& BookPicker() {
  static CWtBookDoc::CustomerPicker picker;
  return picker;
}

}  // namespace

// ---- Open parameters ------------------------------------------------------------

QString WtCheckCutoff(const QString& year, const QString& month, QString* pCutoff, int* pField) {
  const int y = TextToInt(year, 0);
  const int m = TextToInt(month, 0);
  if (y < 1990) {
    *pField = 0;
    return Msg(kWtMsgYearTooSmall);
  }
  if (m < 1 || m > 12) {
    *pField = 1;
    return Msg(kWtMsgBadMonth);
  }
  *pCutoff = QString::number(y * 100 + m);
  return QString();
}

QString WtCheckSheetDays(int year, const QString& fromMonth, const QString& fromDay, const QString& toMonth,
                         const QString& toDay, QString* pFrom, QString* pTo, int* pField) {
  const int m0 = TextToInt(fromMonth, 0), d0 = TextToInt(fromDay, 0);
  const int m1 = TextToInt(toMonth, 0), d1 = TextToInt(toDay, 0);
  struct Check {
    bool bad;
    const char16_t* message;
  };
  const Check checks[] = {
      {m0 < 1 || m0 > 12, kWtMsgBadFirstMonth},
      {d0 < 1 || (m0 >= 1 && m0 <= 12 && d0 > GetDaysInMonth(year, m0)), kWtMsgBadFirstDay},
      {m1 < 1 || m1 > 12, kWtMsgBadLastMonth},
      {d1 < 1 || (m1 >= 1 && m1 <= 12 && d1 > GetDaysInMonth(year, m1)), kWtMsgBadLastDay},
  };
  for (int i = 0; i < 4; ++i) {
    if (!checks[i].bad) continue;
    *pField = i;
    return Msg(checks[i].message);
  }
  *pFrom = ZeroPad(m0 * 100 + d0, 4);
  *pTo = ZeroPad(m1 * 100 + d1, 4);
  return QString();
}

// ---- Common part ------------------------------------------------------------------

int CWtFeeListDoc::GetYear() const {
  if (m_nYear) return m_nYear;
  CKvApp* app = GetKvApp();
  return app ? app->GetYear() : 0;
}

void CWtFeeListDoc::AddNote(CFormDefine* pDef, int isTail, int row, int percent, const QString& prompt,
                            const QString& words) {
  CFormHeadNote note;
  note.Set(isTail, row, percent, 1, 0, prompt, words);
  pDef->m_notes.append(note);
}

void CWtFeeListDoc::AddColumn(CFormDefine* pDef, int type, int fact, int less, int more,
                              const QString& descriptor) {
  CFormFormula column;
  column.Set(type, fact, less, more, descriptor);
  pDef->m_columns.append(column);
}

void CWtFeeListDoc::LoadListRows(const QString& keysSql, const QVariantList& params, const QString& rowSql,
                                 RowFiller fill, const QString& sumSql, const QList<QPair<int, int>>& sums,
                                 const QString& groupSql, const std::optional<QVariantList>& groupKeysParams,
                                 bool groupOnePlan) {
  CKvDoc::LoadRows();
  CKvWaitSplash splash;
  SetRowSource(nullptr);
  // Without `sumSql` the group statement gives the sums.
  const bool groupSums = sumSql.isEmpty() && !groupSql.isEmpty();
  auto rows = std::make_unique<CWtListRows>(m_pDb, keysSql, params, rowSql, std::move(fill), groupSql,
                                            groupKeysParams.value_or(params),
                                            groupSums ? sums : QList<QPair<int, int>>{}, groupOnePlan);
  if (!sumSql.isEmpty() && !sums.isEmpty()) rows->SetSums(sumSql, params, sums);
  m_nListed = rows->RowCount();
  SetRowSource(std::move(rows));
}

void CWtFeeListDoc::LoadTalliedListRows(const QString& keysSql, const QVariantList& params, const QString& rowSql,
                                        RowFiller fill, const KeyTally& tally, const QList<QPair<int, int>>& sums) {
  CKvDoc::LoadRows();
  CKvWaitSplash splash;
  SetRowSource(nullptr);
  auto rows = std::make_unique<CWtListRows>(m_pDb, keysSql, params, rowSql, std::move(fill), tally, sums);
  m_nListed = rows->RowCount();
  SetRowSource(std::move(rows));
}

void CWtFeeListDoc::LoadHeldRows(const QString& rowsSql, const QVariantList& params, const RowFiller& fill,
                                 const QString& sumSql, const QList<QPair<int, int>>& sums) {
  CKvDoc::LoadRows();
  CKvWaitSplash splash;
  SetRowSource(nullptr);
  // The values pick the rows by a key: one plan serves every opening.
  std::vector<CKvDatabase::Read> reads{{rowsSql, params, true}};
  if (!sumSql.isEmpty() && !sums.isEmpty()) reads.push_back({sumSql, params, true});
  std::vector<CKvCursor> read = m_pDb->PrepareQueries(reads);
  QStringList empty;
  QString state;
  MakeEmptyRow(empty, state);
  QList<QStringList> rows;
  while (read[0].Next()) {
    rows.append(empty);
    fill(read[0], rows.last());
  }
  QList<double> totals;
  if (read.size() > 1) {
    if (!read[1].Next()) throw CKvDbException(kvdbError, QStringLiteral("合计查询没有结果"));
    for (int k = 0; k < sums.size(); ++k) totals.append(read[1].Double(k));
  }
  m_nListed = static_cast<int>(rows.size());
  SetRowSource(std::make_unique<CWtHeldRows>(std::move(rows), std::move(totals), sums));
}

// ---- Arrears list -----------------------------------------------------------------

void CWtQfDoc::SetOpenDialogRunner(OpenDialogRunner runner) { QfRunner() = std::move(runner); }

void CWtQfDoc::OnInitDocument() {
  QStringList& params = Params();
  if (params.size() != 1) params = QStringList{FormatNow(QStringLiteral("%Y%m"))};
  m_strCutoff = params[0];
}

void CWtQfDoc::InitDefaultFormInfo(CFormDefine* pDef) {
  pDef->sTitle = QStringLiteral("欠费客户明细表");
  pDef->nOpen = 0;
  pDef->nTopNum = 2;
}

void CWtQfDoc::InitDefaultColumns(CFormDefine* pDef) {
  pDef->m_columns.clear();
  AddColumn(pDef, 101, 303, 0, 0, QStringLiteral("代码/STRING/MID"));
  AddColumn(pDef, 102, 1010, 0, 0, QStringLiteral("名称/STRING/LEFT"));
  AddColumn(pDef, 103, 2525, 0, 0, QStringLiteral("住址/STRING/LEFT"));
  AddColumn(pDef, 104, 1010, 0, 0, QStringLiteral("电话/STRING/LEFT"));
  AddColumn(pDef, 105, 1010, 0, 0, QStringLiteral("已交费\\末  月/STRING/MID"));
  AddColumn(pDef, 106, 606, 0, 0, QStringLiteral("欠费月数/NUMBER/MID"));
  AddColumn(pDef, 107, 2020, 0, 0, QStringLiteral("备注/STRING/LEFT"));
  ApplyColumnVisibility(pDef);
}

int CWtQfDoc::GetColumnVisibility(CFormDefine* pDef, int index) {
  return pDef->m_columns[index].nType % 100 == 2 ? 1 : 2;
}

void CWtQfDoc::InitDefaultNotes(CFormDefine* pDef) {
  pDef->m_notes.clear();
  AddNote(pDef, 0, 0, 40, QStringLiteral("截止时间"));
  AddNote(pDef, 1, 0, 5, QStringLiteral("欠费户数"));
  AddNote(pDef, 1, 0, 40, QStringLiteral("制表前导"), QStringLiteral("制表："));
  AddNote(pDef, 1, 0, 50, QStringLiteral("操作员"));
  AddNote(pDef, 1, 0, 90, QStringLiteral("页码"), QStringLiteral("第 #pp 页"));
  AddNote(pDef, 1, 0, 91, QStringLiteral("套打页码"), QStringLiteral("#pp"));
}

bool CWtQfDoc::AskOpenParameters(bool) {
  QString cutoff = m_strCutoff;
  const bool chosen = QfRunner() ? QfRunner()(&cutoff) : WtRunCutoffDialog(&cutoff);
  if (!chosen) return false;
  m_strCutoff = cutoff;
  Params() = QStringList{cutoff};
  return true;
}

void CWtQfDoc::LoadRows() {
  const Positions pos(this, {1, 2, 3, 4, 5, 6, 7});
  const int cutYear = TextToInt(m_strCutoff.left(4), 0);
  const int cutMonth = TextToInt(m_strCutoff.mid(4, 2), 0);
  // The months owed by a customer paid up to `paid` (yyyymm).
  auto owed = [cutYear, cutMonth](const QString& paid) {
    return (cutYear - TextToInt(paid.left(4), 0)) * 12 + cutMonth - TextToInt(paid.mid(4, 2), 0);
  };
  // The keys come with the paid-up month, whose months owed the total adds
  // up as the cells count them, without a statement of its own.
  LoadTalliedListRows(
      QStringLiteral("Select rowid,T1 From KH Where T1<? And XH='0' Order By T1,KNO"), {m_strCutoff},
      QStringLiteral("Select rowid,Rtrim(KNO),Rtrim(Na),Rtrim(ADR),Rtrim(TEL),Rtrim(T1) From KH Where rowid In (%1)"),
      [pos, owed](const CKvCursor& row, QStringList& cells) {
        const QString paid = row.Text(5);
        for (int i = 0; i < 4; ++i) Put(cells, pos.at[i + 1], row.Text(i + 1));
        Put(cells, pos.at[5], paid.left(4) + u'.' + paid.mid(4, 2));
        Put(cells, pos.at[6], QString::number(owed(paid)));
      },
      [owed](const CKvCursor& key, QList<double>& sums) {
        if (!sums.isEmpty()) sums[0] += owed(key.Text(1));
      },
      pos.at[6] >= 0 ? QList<QPair<int, int>>{{pos.at[6], 0}} : QList<QPair<int, int>>{});
}

QString CWtQfDoc::HeadText(const QString& prompt, const QString& stored) {
  if (prompt == QStringLiteral("截止时间"))
    return QStringLiteral("截止时间：%1年%2月").arg(m_strCutoff.left(4), m_strCutoff.mid(4, 2));
  if (prompt == QStringLiteral("欠费户数") && m_nListed > 0) return QStringLiteral("欠费户数：%1户").arg(m_nListed);
  return stored;
}

// ---- Payment detail sheet -----------------------------------------------------------

void CWtSheetDoc::SetOpenDialogRunner(OpenDialogRunner runner) { SheetRunner() = std::move(runner); }

void CWtSheetDoc::OnInitDocument() {
  QStringList& params = Params();
  if (params.size() != 5) {
    const QString today = FormatNow(QStringLiteral("%m%d"));
    params = QStringList{today, today, QString(), QString(), QString()};
  }
  m_strFrom = params[0];
  m_strTo = params[1];
  m_strUnit = params[2];
  m_strCategory = params[3];
  m_strCashier = params[4];
}

void CWtSheetDoc::InitDefaultFormInfo(CFormDefine* pDef) {
  pDef->sTitle = QStringLiteral("收费明细表");
  pDef->nOpen = 0;
  pDef->nTopNum = 2;
}

void CWtSheetDoc::InitDefaultColumns(CFormDefine* pDef) {
  pDef->m_columns.clear();
  AddColumn(pDef, 101, 202, 0, 0, QStringLiteral("月/STRING/MID"));
  AddColumn(pDef, 102, 202, 0, 0, QStringLiteral("日/STRING/MID"));
  AddColumn(pDef, 103, 808, 0, 0, QStringLiteral("客户/STRING/LEFT"));
  AddColumn(pDef, 104, 1414, 0, 0, QStringLiteral("时段/STRING/LEFT"));
  AddColumn(pDef, 107, 202, 0, 0, QStringLiteral("数\\量/NUMBER/MID"));
  AddColumn(pDef, 105, 202, 0, 0, QStringLiteral("月\\数/NUMBER/MID"));
  AddColumn(pDef, 120, 1010, 2, 2, QStringLiteral("收费/NUMBER/RIGHT"));
  AddColumn(pDef, 121, 1010, 2, 2, QStringLiteral("滞纳金/NUMBER/RIGHT"));
  AddColumn(pDef, 122, 1010, 2, 2, QStringLiteral("金额合计/NUMBER/RIGHT"));
  AddColumn(pDef, 106, 404, 0, 0, QStringLiteral("操作/MDBSTRING/MID"));
  ApplyColumnVisibility(pDef);
}

int CWtSheetDoc::GetColumnVisibility(CFormDefine* pDef, int index) {
  return pDef->m_columns[index].nType % 100 == 20 ? 1 : 2;
}

void CWtSheetDoc::InitDefaultNotes(CFormDefine* pDef) {
  pDef->m_notes.clear();
  AddNote(pDef, 0, 0, 0, QStringLiteral("表头1"));
  AddNote(pDef, 0, 1, 0, QStringLiteral("表头2"));
  AddNote(pDef, 0, 1, 75, QStringLiteral("表头3"));
  AddNote(pDef, 0, 1, 45, QStringLiteral("收费时间"));
  AddNote(pDef, 1, 0, 5, QStringLiteral("收费笔数"));
  AddNote(pDef, 1, 0, 40, QStringLiteral("制表前导"), QStringLiteral("制表："));
  AddNote(pDef, 1, 0, 50, QStringLiteral("操作员"));
  AddNote(pDef, 1, 0, 90, QStringLiteral("页码"), QStringLiteral("第 #pp 页"));
  AddNote(pDef, 1, 0, 91, QStringLiteral("套打页码"), QStringLiteral("#pp"));
}

bool CWtSheetDoc::AskOpenParameters(bool) {
  QStringList params{m_strFrom, m_strTo, m_strUnit, m_strCategory, m_strCashier};
  const bool chosen =
      SheetRunner() ? SheetRunner()(m_pDb, GetYear(), &params) : WtRunSheetDialog(m_pDb, GetYear(), &params);
  if (!chosen || params.size() != 5) return false;
  Params() = params;
  m_strFrom = params[0];
  m_strTo = params[1];
  m_strUnit = params[2];
  m_strCategory = params[3];
  m_strCashier = params[4];
  ComposeHeaders();
  return true;
}

void CWtSheetDoc::ComposeHeaders() {
  for (QString& h : m_strHeader) h.clear();
  int n = 0;
  if (!m_strUnit.isEmpty()) {
    CWtSfdwRec unit;
    if (CWtSfdwTable(m_pDb).Load(m_strUnit, &unit))
      m_strHeader[n++] = QStringLiteral("收费单位：(%1)%2").arg(unit.m_sKno, unit.m_sNa);
  }
  if (!m_strCategory.isEmpty()) {
    CWtKhlbRec category;
    if (CWtKhlbTable(m_pDb).Load(m_strCategory, &category))
      m_strHeader[n++] = QStringLiteral("客户类别：(%1)%2").arg(category.m_sKno, category.m_sNa);
  }
  if (!m_strCashier.isEmpty()) {
    CKvOperatorRec cashier;
    if (CKvOperatorRec::Load(m_strCashier, &cashier, m_pDb))
      m_strHeader[n++] = QStringLiteral("收费员：(%1)%2").arg(cashier.m_strOpno, cashier.m_strName);
  }
  // The texts end at the last header line.
  if (n == 2) {
    m_strHeader[2] = m_strHeader[1];
    m_strHeader[1] = m_strHeader[0];
    m_strHeader[0].clear();
  } else if (n == 1) {
    m_strHeader[1] = m_strHeader[0];
    m_strHeader[0].clear();
  }
}

void CWtSheetDoc::LoadRows() {
  const Positions pos(this, {1, 2, 3, 4, 5, 20, 21, 22, 6, 7});
  const QString year = QString::number(GetYear());
  // The range of days and the filters. A day's keys take the filters alone
  // (the day lies in the range): a server's plan kept for any day then finds
  // the day's rows through the index on T, where the range beside the day
  // made it read the whole range.
  QString filtered, keyFilters;
  QVariantList filters;
  const struct {
    const QString* code;
    const char* field;
  } kFilters[] = {{&m_strUnit, "SFDW"}, {&m_strCategory, "LB"}, {&m_strCashier, "OPR"}};
  for (const auto& f : kFilters) {
    if (f.code->isEmpty()) continue;
    filtered += QStringLiteral(" And %1=?").arg(QLatin1String(f.field));
    keyFilters += QStringLiteral("%1=? And ").arg(QLatin1String(f.field));
    filters << *f.code;
  }
  const QString where = QStringLiteral("T>=? And T<=?") + filtered;
  const QVariantList params = QVariantList{year + m_strFrom, year + m_strTo} + filters;
  // The total row and the days' counts from the payments by day where the
  // file has them: each day's sums beside its count, added up (no statement
  // of their own).
  const bool days = WtHasPaymentDays(m_pDb);
  const QString source = WtPaymentTotalsSource(m_pDb, WtPaymentRangeIsWide(year + m_strFrom, year + m_strTo), days);
  QList<QPair<int, int>> sums;
  const QString select = PaymentSums(pos, 5, 7, &sums, source);
  const QString daySums = days && !select.isEmpty() ? u',' + select : QString();
  // By day: the days and their counts, the payments of a day in order when
  // the first of them is read.
  LoadListRows(
      QStringLiteral("Select rowid From PDS Where %1T=? Order By KNO,T1").arg(keyFilters), params, kPaymentRow,
      [pos](const CKvCursor& row, QStringList& cells) {
        const CWtPdsRec p = ReadPayment(row);
        Put(cells, pos.at[1], p.m_sT.mid(4, 2));
        Put(cells, pos.at[2], p.m_sT.mid(6, 2));
        Put(cells, pos.at[3], row.Text(10));
        PutPaymentCells(pos, p, cells, 5, 7, 4);
      },
      days ? QString() : QStringLiteral("Select %1 From %2 Where %3").arg(select, source, where), sums,
      // The days' counts: without the payments by day, through the index on T.
      // The payments by day hold a row per day, unit, category and cashier,
      // a few thousand in a year: one plan reads any range of them, where a
      // server planning the statement anew at every opening spent more on
      // the plan than on the reading.
      QStringLiteral("Select T,%1%2 From %3 Where %4 Group By T Order By T")
          .arg(WtPaymentTotalExpression(source, WT_TOTAL_COUNT), daySums,
               WtPaymentTotalsSource(m_pDb, false, days), where),
      filters, days);
}

QString CWtSheetDoc::HeadText(const QString& prompt, const QString& stored) {
  for (int i = 0; i < 3; ++i)
    if (prompt == QStringLiteral("表头%1").arg(i + 1)) return m_strHeader[i];
  if (prompt == QStringLiteral("收费时间")) {
    const QString year = QString::number(GetYear());
    return FormatPeriodCaption(year + m_strFrom, year + m_strTo, QString(), true);
  }
  if (prompt == QStringLiteral("收费笔数") && m_nListed > 0) return QStringLiteral("收费笔数：%1笔").arg(m_nListed);
  return stored;
}

// ---- Customer ledger --------------------------------------------------------------

void CWtBookDoc::SetCustomerPicker(CustomerPicker picker) { BookPicker() = std::move(picker); }

void CWtBookDoc::OnInitDocument() {
  QStringList& params = Params();
  if (params.size() != 1) params = QStringList{QString()};
  m_customer.m_sKno = params[0];
}

void CWtBookDoc::InitDefaultFormInfo(CFormDefine* pDef) {
  pDef->sTitle = QStringLiteral("客户台账");
  pDef->nOpen = 0;
  pDef->nTopNum = 2;
}

void CWtBookDoc::InitDefaultColumns(CFormDefine* pDef) {
  pDef->m_columns.clear();
  AddColumn(pDef, 101, 606, 0, 0, QStringLiteral("#fy\\交费时间/CLASSNOSTRING/MID"));
  AddColumn(pDef, 102, 1818, 0, 0, QStringLiteral("时段/STRING/LEFT"));
  AddColumn(pDef, 104, 303, 0, 0, QStringLiteral("数量/NUMBER/MID"));
  AddColumn(pDef, 103, 303, 0, 0, QStringLiteral("月数/NUMBER/MID"));
  AddColumn(pDef, 120, 1212, 2, 2, QStringLiteral("收费/NUMBER/RIGHT"));
  AddColumn(pDef, 121, 1212, 2, 2, QStringLiteral("滞纳金/NUMBER/RIGHT"));
  AddColumn(pDef, 122, 1212, 2, 2, QStringLiteral("金额合计/NUMBER/RIGHT"));
  AddColumn(pDef, 106, 404, 0, 0, QStringLiteral("操作/MDBSTRING/MID"));
  ApplyColumnVisibility(pDef);
}

int CWtBookDoc::GetColumnVisibility(CFormDefine* pDef, int index) {
  return pDef->m_columns[index].nType % 100 == 1 ? 1 : 2;
}

void CWtBookDoc::InitDefaultNotes(CFormDefine* pDef) {
  pDef->m_notes.clear();
  AddNote(pDef, 0, 0, 0, QStringLiteral("客户"));
  AddNote(pDef, 0, 0, 35, QStringLiteral("住址"));
  AddNote(pDef, 0, 0, 80, QStringLiteral("电话"));
}

bool CWtBookDoc::AskOpenParameters(bool) {
  CWtKhRec picked;
  const bool chosen = BookPicker() ? BookPicker()(m_pDb, m_customer.m_sKno, &picked)
                                   : WtRunCustomerPicker(m_pDb, m_customer.m_sKno, &picked);
  if (!chosen) return false;
  m_customer = picked;
  Params() = QStringList{picked.m_sKno};
  return true;
}

void CWtBookDoc::ReplaceYearCode() {
  const QString year = QStringLiteral("%1年").arg(GetYear());
  for (CFormFormula& c : m_define.m_columns) c.sFormula = ReplaceAll(c.sFormula, QStringLiteral("#fy"), year);
  // The column headers show the captions as the blocks hold them.
  for (CFormTopWord& b : m_define.m_blocks) b.sWords = ReplaceAll(b.sWords, QStringLiteral("#fy"), year);
  QList<CKvColumn> columns = GetColumns();
  for (CKvColumn& c : columns) c.m_strTitle = ReplaceAll(c.m_strTitle, QStringLiteral("#fy"), year);
  SetColumns(columns);
}

void CWtBookDoc::LoadRows() {
  ReplaceYearCode();
  const Positions pos(this, {1, 2, 3, 20, 21, 22, 6, 4});
  QList<QPair<int, int>> sums;
  const QString select = PaymentSums(pos, 3, 4, &sums);
  // One customer's payments of a year are few: read whole, with their sums.
  LoadHeldRows(
      kPaymentColumns + QStringLiteral(" From PDS Where KNO=? Order By T,T1"), {m_customer.m_sKno},
      [pos](const CKvCursor& row, QStringList& cells) {
        const CWtPdsRec p = ReadPayment(row);
        Put(cells, pos.at[1], p.m_sT.mid(4, 2) + u'.' + p.m_sT.mid(6));
        PutPaymentCells(pos, p, cells, 3, 4, 2);
      },
      QStringLiteral("Select %1 From PDS Where KNO=?").arg(select), sums);
}

QString CWtBookDoc::HeadText(const QString& prompt, const QString& stored) {
  if (prompt == QStringLiteral("客户")) return QStringLiteral("客户：(%1)%2").arg(m_customer.m_sKno, m_customer.m_sNa);
  if (prompt == QStringLiteral("住址")) return QStringLiteral("住址：%1").arg(m_customer.m_sAdr);
  if (prompt == QStringLiteral("电话")) return QStringLiteral("电话：%1").arg(m_customer.m_sTel);
  return stored;
}
