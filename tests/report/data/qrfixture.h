#pragma once
// Report tables for the tests and benchmarks: a plain table of a given size,
// a yearly data file holding the report tables, and generated reports full
// of the things that break storage (Chinese, quotes, apostrophes, line
// breaks, format codes, spans, borders, variables).
#include <QRandomGenerator>
#include <QString>

#include "data/kvdatabase.h"
#include "data/kvdbhelpers.h"
#include "report/data/kvqrdata.h"
#include "report/data/qrschema.h"
#include "support/testserver.h"
#include "support/testsupport.h"
#include "util/kvgbk.h"

namespace qrtest {

// A table of rows x cols with the attributes a table read from the data file
// has where no row says otherwise; widths 250, heights 60, empty cells.
inline void Resize(CKvqrData& t, int rows, int cols) {
  t.m_nRowNum = rows;
  t.m_nColNum = cols;
  const qsizetype cells = qsizetype(rows) * cols;
  const qsizetype nodes = qsizetype(rows + 1) * (cols + 1);
  t.m_arCell.fill(QString(), cells);
  t.m_arBkColor.fill(0xFFFFFF, cells);
  t.m_arAlign.fill(KvqrPair{0, 0}, cells);
  t.m_arSpanStart.fill(KvqrPair{0, 0}, cells);
  t.m_arSpanEnd.fill(KvqrPair{0, 0}, cells);
  t.m_arNumFormat.fill(KvqrPair{2, 2}, cells);
  t.m_arLineStyle.fill(KvqrPair{1, 1}, nodes);
  t.m_arLineColor.fill(KvqrColorPair{0, 0}, nodes);
  t.m_arColWidth.fill(250, cols);
  t.m_arRowHeight.fill(60, rows);
}

inline CKvqrData MakeTable(int rows, int cols) {
  CKvqrData t;
  Resize(t, rows, cols);
  return t;
}

// A new yearly data file with the report tables and the variables' table.
inline void CreateReportFile(CKvDatabase* pDb, const QString& path) {
  if (!CreateDataFile(pDb, path)) throw CKvException(QStringLiteral("cannot create ") + path);
  QrCreateAllTables(pDb);
  pDb->Execute(QStringLiteral("Create Table KVVAR(nSoft Long,nNo Long,SVAR CHAR(10),"
                              "SEXP CHAR(200),SNOTE CHAR(60),NTYPE LONG)"));
  pDb->Execute(QStringLiteral("Create Index KVVAR On KVVAR(nSoft,nNo)"));
}

// A text of the kinds a report cell holds, at most `maxBytes` GBK bytes,
// without the characters the storage gives a meaning (1, 3, 15) and without
// a trailing blank (the data file trims it).
inline QString RandomText(QRandomGenerator& rng, int maxBytes) {
  static const QString pieces[] = {
      QStringLiteral("收入"),     QStringLiteral("合计"),  QStringLiteral("12.50"),   QStringLiteral("'"),
      QStringLiteral("\""),       QStringLiteral("\r\n"),  QStringLiteral("\n"),      QStringLiteral("a b"),
      QStringLiteral("\x1bG"),    QStringLiteral("\x1bH"), QStringLiteral("\x1bP20\x1c"), QStringLiteral("\x1bO黑体\x1c"),
      QStringLiteral("\x1bQ255\x1c"), QStringLiteral("xyz"), QStringLiteral("—"), QStringLiteral("\t"),
  };
  QString s;
  const int n = rng.bounded(6);
  for (int i = 0; i < n; ++i) {
    const QString& p = pieces[rng.bounded(int(std::size(pieces)))];
    if (kvgbk::Length(s + p) > maxBytes) break;
    s += p;
  }
  while (s.endsWith(u' ')) s.chop(1);
  return s;
}

// A random report: size up to maxRows x maxCols, cells with up to three
// parts, attributes, spans, borders, breaks, a summary program, variables.
inline CKvqrData RandomReport(QRandomGenerator& rng, int maxRows, int maxCols) {
  CKvqrData t;
  Resize(t, 1 + rng.bounded(maxRows), 1 + rng.bounded(maxCols));
  t.m_sNa = QStringLiteral("报表") + QString::number(rng.bounded(1000));
  t.m_sTableNa = t.m_sNa;
  t.m_srptNo = QStringLiteral("No.") + QString::number(rng.bounded(100));
  t.m_sWritePsd = rng.bounded(2) ? CKvqrData::MakeReportPassword(QStringLiteral("写")) : QString();
  t.m_sReadPsd = rng.bounded(2) ? CKvqrData::MakeReportPassword(QStringLiteral("read")) : QString();
  const qsizetype cells = t.m_arCell.size();
  for (qsizetype i = 0; i < cells; ++i) {
    if (rng.bounded(3) == 0) continue;
    const int parts = 1 + rng.bounded(3);
    QString cell = RandomText(rng, 80);
    if (parts > 1) cell += QChar(1) + RandomText(rng, 40);
    if (parts > 2) cell += QChar(1) + RandomText(rng, 40);
    t.m_arCell[i] = cell;
    if (rng.bounded(4) == 0) t.m_arBkColor[i] = rng.bounded(0x1000000);
    if (rng.bounded(4) == 0) t.m_arAlign[i] = {rng.bounded(8), rng.bounded(3)};
    if (rng.bounded(8) == 0) {
      t.m_arSpanStart[i] = {int(i % t.m_nColNum), int(i / t.m_nColNum)};
      // Inside the table, as the alignment command writes spans.
      t.m_arSpanEnd[i] = {qMin(int(i % t.m_nColNum) + 1, t.m_nColNum - 1), int(i / t.m_nColNum)};
    }
    if (rng.bounded(4) == 0) t.m_arNumFormat[i] = {rng.bounded(4) - 1, rng.bounded(5)};
  }
  for (qsizetype i = 0; i < t.m_arLineStyle.size(); ++i) {
    if (rng.bounded(5) == 0) t.m_arLineStyle[i] = {rng.bounded(4), rng.bounded(4)};
    if (rng.bounded(5) == 0) t.m_arLineColor[i] = {0xC0C0C0, KvColorRef(rng.bounded(0x1000000))};
  }
  for (int& w : t.m_arColWidth) w = 100 + rng.bounded(400);
  for (int& h : t.m_arRowHeight) h = 40 + rng.bounded(100);
  if (rng.bounded(2)) t.m_arColBreaks = {rng.bounded(t.m_nColNum)};
  if (rng.bounded(2)) t.m_arRowBreaks = {rng.bounded(t.m_nRowNum), rng.bounded(t.m_nRowNum)};
  t.m_nPrintFlags = rng.bounded(4);
  t.m_nZoom = 50 + rng.bounded(150);
  t.m_nPrintZoom = 10 + 5 * rng.bounded(79);
  t.m_rectBound = {rng.bounded(300), rng.bounded(300), rng.bounded(300), rng.bounded(300)};
  t.m_rectStatic = {rng.bounded(2), rng.bounded(3), 0, rng.bounded(2)};
  t.m_sizePaper = t.IsLandscape() ? KvqrSize{2970, 2100} : KvqrSize{2100, 2970};
  if (rng.bounded(2)) t.m_sSumProgram = QStringLiteral("汇总 ") + RandomText(rng, 60) + QStringLiteral("  末尾");
  t.m_varTable.m_nModule = 3;
  const int vars = 1 + rng.bounded(3);
  for (int v = 0; v < vars; ++v)
    t.m_varTable.Add(CKvFormulaVar(QStringLiteral("#v%1").arg(v), QStringLiteral("1+%1").arg(v), 4,
                                   QStringLiteral("变量'%1").arg(v)));
  return t;
}

// A 900 x 60 table with every cell holding a text with format codes and a
// number format of its own, and the grid's lines in the grey that inserted
// rows and columns get (the benchmark's report: 163,000 rows of the data
// file's report tables).
inline CKvqrData FullReport() {
  CKvqrData t;
  Resize(t, CKvqrData::kMaxRows, CKvqrData::kMaxCols);
  t.m_sNa = QStringLiteral("满表");
  t.m_sTableNa = t.m_sNa;
  for (int r = 0; r < t.m_nRowNum; ++r) {
    for (int c = 0; c < t.m_nColNum; ++c) {
      const qsizetype i = qsizetype(r) * t.m_nColNum + c;
      t.m_arCell[i] = QStringLiteral("\x1bG收入%1\x1bH").arg(r * 100 + c) + QChar(1) + QChar(1);
      t.m_arNumFormat[i] = {0, 2};
    }
  }
  for (KvqrColorPair& p : t.m_arLineColor) p = {0xC0C0C0, 0xC0C0C0};
  return t;
}

}  // namespace qrtest
