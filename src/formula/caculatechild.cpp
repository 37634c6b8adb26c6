/*
 * Extends the base evaluator with variables, report functions, data file functions and the cell
 * and code list parsers that go with them. CallFunction tries the functions defined here, then the
 * host's modules, then the base class; arguments are themselves formulas and go back through
 * CalculateArg. Report functions pass through SelectReport, which sets m_grdCurrent, while "co"
 * and "sql" pass through SelectDataFile, which sets m_pQueryDb before a query runs.
 * Sub-calculations receive copies of the settings but share the report and file caches. Failures
 * leave a code in m_nError, which GetErrorInfo later turns into a message.
 */
#include "formula/caculatechild.h"

#include <QDir>
#include <QFileInfo>

#include <exception>

#include "data/kvdbhelpers.h"
#include "data/kvdbset.h"
#include "formula/caculate_p.h"
#include "formula/kvformulahost.h"
#include "util/kvexception.h"
#include "util/kvpathname.h"
#include "util/kvreporttool.h"
#include "util/numbertext.h"
#include "util/textfuncs.h"
#include "util/kvlocation.h"

using namespace caculate_detail;

namespace {

enum OwnFunction { FN_QR, FN_JX, FN_QJR, FN_QZN, FN_ROWNUM, FN_COLNUM, FN_CO, FN_SQL, FN_NONE };

// The comparison is exact, so a name in another letter case gives FN_NONE and CallFunction goes on
// to the host and the base class.
OwnFunction FindOwnFunction(QStringView name) {
  static const struct {
    QStringView name;
    OwnFunction id;
  } kNames[] = {{u"qr", FN_QR},         {u"jx", FN_JX},         {u"qjr", FN_QJR}, {u"qzn", FN_QZN},
                {u"rownum", FN_ROWNUM}, {u"colnum", FN_COLNUM}, {u"co", FN_CO},   {u"sql", FN_SQL}};
  for (const auto& n : kNames)
    if (n.name == name) return n.id;
  return FN_NONE;
}

// An empty result means the code has no text here; GetErrorInfo then asks the base class, so a new
// code of this class needs its own case.
QString OwnErrorText(int code) {
  switch (code) {
    case -16: return QStringLiteral("取月末日函数据的年参数出错！");
    case -17: return QStringLiteral("取月末日函数据的月参数出错！");
    case -200: return QStringLiteral("报表区域参数出错！");
    case -201: return QStringLiteral("未设置默认报表！");
    case -202: return QStringLiteral("无此报表！");
    case -203: return QStringLiteral("文件名参数不能多于两个文件！");
    case -206: return QStringLiteral("打开数据库失败！");
    case -207: return QStringLiteral("月参数出错！");
    case -208: return QStringLiteral("不能使用块参数！");
    case -209: return QStringLiteral("不能使用并列参数！");
    case -210: return QStringLiteral("同类分录出错！");
    case -211: return QStringLiteral("默认表名出错！");
    case -212: return QStringLiteral("默认账务文件名出错！");
    case -214: return QStringLiteral("公式嵌套过深（变量或函数可能引用了自身）！");
    default: return QString();
  }
}

// Whether a ";" stands outside double quotes.
bool HasSemicolonOutsideQuotes(QStringView text) {
  // A doubled quote inside a text toggles the flag twice and so leaves the state as it was.
  bool quoted = false;
  for (QChar c : text) {
    if (c == u'"')
      quoted = !quoted;
    else if (c == u';' && !quoted)
      return true;
  }
  return false;
}

// Data files are the same when their absolute, cleaned paths are: file names
// differ by case on this system. Years on a server are the same when their
// locators, written the one way, are.
bool SamePath(const QString& a, const QString& b) {
  // An empty path matches nothing, not even another empty one.
  if (a.isEmpty() || b.isEmpty()) return false;
  if (a == b) return true;
  // One server locator is enough to leave the file system out of it, since a locator cannot be
  // made absolute like a file name.
  if (KvIsServerLocation(a) || KvIsServerLocation(b)) return KvLocationKey(a) == KvLocationKey(b);
  return QDir::cleanPath(QFileInfo(a).absoluteFilePath()) == QDir::cleanPath(QFileInfo(b).absoluteFilePath());
}

// The last component of a report path and of its parent ("/d/2016.wtd/3/1/2"
// gives "2" and "1").
QStringList PathComponents(const QString& path) {
  // Backslashes become slashes first, so both spellings split alike. The whole list is returned:
  // "/d/2016.wtd/3/1/2" gives five parts, and the caller counts back from the end.
  QString p = path;
  p.replace(u'\\', u'/');
  return p.split(u'/', Qt::SkipEmptyParts);
}

// Characters a literal code list is made of.
bool IsCodeListChar(QChar c, bool quoteAllowed) {
  return (c >= u'0' && c <= u'9') || c == u'-' || c == u';' || c == u'*' || c == u'?' || (quoteAllowed && c == u'"');
}

}  // namespace

CCaculateChild::CCaculateChild() = default;

// Used by NewInstance; both grids start from NoDate() and are overwritten when CopySettingsTo
// fills the new object.
CCaculateChild::CCaculateChild(SubCalculation)
    : m_grdDefault(CKvQrGrid::NoDate()), m_grdCurrent(CKvQrGrid::NoDate()) {}

CCaculateChild::~CCaculateChild() {
  // The pointer may refer to one of the two members closed next, so it is dropped first. It may
  // also refer to the host's year database, which is not owned here and stays open.
  m_pQueryDb = nullptr;
  m_dbOther.Close();
  m_dbDefault.Close();
}

std::unique_ptr<CCaculate> CCaculateChild::NewInstance() const {
  return std::make_unique<CCaculateChild>(SubCalculation());
}

bool CCaculateChild::GetErrorInfo(int& code, QString& message) {
  // ERR_DATABASE is handled ahead of the table because its message carries the exception text kept
  // in m_strErrorDetail.
  code = m_nError;
  if (m_nError == ERR_DATABASE) {
    message = QStringLiteral("数据库操作出错：") + m_strErrorDetail;
    return true;
  }
  const QString own = OwnErrorText(m_nError);
  if (own.isEmpty()) return CCaculate::GetErrorInfo(code, message);
  message = own;
  return true;
}

void CCaculateChild::CopySettingsTo(CCaculate* target) {
  CCaculate::CopySettingsTo(target);
  // The cast is unchecked: the target must be a CCaculateChild, as the objects from NewInstance
  // are.
  auto* t = static_cast<CCaculateChild*>(target);
  t->m_nCellCol = m_nCellCol;
  t->m_nCellRow = m_nCellRow;
  t->m_nGroupCol = m_nGroupCol;
  t->m_nGroupRow = m_nGroupRow;
  t->m_varTable = m_varTable;
  t->m_grdDefault = m_grdDefault;
  t->m_grdCurrent = m_grdCurrent;
  // The caches are created before they are handed on. If the target made its own on first use,
  // reports and files it opened would be unknown to this object.
  if (!m_grdCache) m_grdCache = std::make_shared<ReportCache>();
  t->m_grdCache = m_grdCache;
  if (!m_fileCache) m_fileCache = std::make_shared<FileCache>();
  t->m_fileCache = m_fileCache;
  // Adding both depths keeps the nesting limit effective across objects: at depth 2 with one
  // argument level open, the target starts at 4.
  t->m_nDepth = m_nDepth + m_nArgDepth + 1;
}

void CCaculateChild::CopyErrorFrom(CCaculate* source) {
  CCaculate::CopyErrorFrom(source);
  // An empty detail in the source does not erase one already held here.
  if (auto* c = dynamic_cast<CCaculateChild*>(source); c && !c->m_strErrorDetail.isEmpty())
    m_strErrorDetail = c->m_strErrorDetail;
}

// ---------------------------------------------------------------------------
// Variables

bool CCaculateChild::GetVariable(QStringView name, QString& value, int& type) {
  // Ends the recursion of a variable whose formula leads back to itself before the stack runs out.
  if (m_nDepth + m_nArgDepth >= kMaxDepth) return Fail(ERR_TOO_DEEP);
  const CKvFormulaVar* var = m_varTable.Find(name);
  // Prepare and AttachDataFile rely on this code: -6 from "#d" or "#z" means to them that the
  // variable is not defined, which they accept.
  if (!var) return Fail(-6);
  const int declared = var->m_nType;
  const QString& expression = var->m_strExpression;
  int resultType = TYPE_NUMBER;
  const QChar first = expression.isEmpty() ? QChar() : expression[0];
  // "12.5" or ".5" takes the short way; "-5" starts with a sign and is calculated like other
  // formulas.
  if (expression.isEmpty() || (((first >= u'0' && first <= u'9') || first == u'.') && IsNumberText(expression))) {
    // A plain number evaluates to its own text, an empty formula to the
    // empty number: no sub-calculation needed.
    value = expression;
  } else if (!CalculateArg(expression, value, &resultType, false, true)) {
    return false;
  }
  // A declared type must match the outcome exactly, with no conversion. An empty formula counts as
  // a number here, so it fails under a declared type other than number or automatic.
  if (declared != CKvFormulaVar::TYPE_AUTO && declared != resultType) return Fail(-14);
  type = resultType;
  return true;
}

// ---------------------------------------------------------------------------
// Functions

bool CCaculateChild::CallFunction(QStringView name, QStringView args, QString& result, int& type) {
  // The same limit as for variables, since a function's arguments can call functions again.
  if (m_nDepth + m_nArgDepth >= kMaxDepth) return Fail(ERR_TOO_DEEP);
  try {
    const OwnFunction id = FindOwnFunction(name);
    if (id != FN_NONE) return CallOwnFunction(id, args, result, type);
    if (CKvFormulaHost* host = GetKvFormulaHost()) {
      // The host answers 1 for done and -1 for failed; another answer means the name is not one of
      // its own and the base class gets its turn.
      const int answer = host->EvaluateModuleFunction(this, name.toString(), args.toString(), result, type);
      if (answer == 1) return true;
      if (answer == -1) return false;
    }
    return CCaculate::CallFunction(name, args, result, type);
  } catch (const std::exception&) {
    // The data layer and the report loader report trouble by throwing. The text is saved here for
    // GetErrorInfo, and the formula fails with a code instead of the exception leaving the
    // evaluator.
    m_strErrorDetail = KvExceptionMessage(std::current_exception());
  }
  result.clear();
  return Fail(ERR_DATABASE);
}

bool CCaculateChild::CallOwnFunction(int id, QStringView args, QString& result, int& type) {
  switch (id) {
    case FN_JX: {
      // "jx" takes no argument and gives an empty text when there is no host.
      if (!CheckArgCount(args, 0)) return false;
      CKvFormulaHost* host = GetKvFormulaHost();
      result = host ? host->GetYearFilePath() : QString();
      type = TYPE_TEXT;
      return true;
    }
    case FN_CO:
      return CallCo(args, result, type);
    case FN_SQL:
      return CallSql(args, result, type);
    default:
      return CallReportFunction(id, args, result, type);
  }
}

bool CCaculateChild::CallReportFunction(int id, QStringView args, QString& result, int& type) {
  // The one optional argument names a report; left blank, it means the default report. The call
  // also has a lasting effect: the chosen report becomes m_grdCurrent.
  if (!CheckArgRange(args, 0, 1)) return false;
  QString name;
  if (IsBlank(args)) {
    name = m_grdDefault.m_strName;
  } else {
    // Checked on the raw text before evaluation, so a ";" inside a quoted name is still allowed.
    if (HasSemicolonOutsideQuotes(args)) return Fail(ERR_TWO_FILES);
    if (!CalculateArg(args, name, nullptr, false, false)) return false;
  }
  if (!SelectReport(name)) return false;
  // A relative name may have been resolved while loading, so the loaded grid's own name is
  // preferred to the one written in the formula.
  const QString selected = m_grdCurrent.m_bLoaded ? m_grdCurrent.m_strName : name;
  switch (id) {
    case FN_QR:
      result = selected;
      type = TYPE_TEXT;
      return true;
    case FN_ROWNUM:
    case FN_COLNUM:
      result = QString::number(id == FN_ROWNUM ? m_grdCurrent.m_nRows : m_grdCurrent.m_nCols);
      type = TYPE_NUMBER;
      return true;
    default:
      break;
  }
  // "qjr" and "qzn": the master report and the sub table of the selection.
  const QString ext = GetPathExt(selected);
  const bool master = id == FN_QJR;
  type = TYPE_TEXT;
  // A QJR report is its own master and has no sub table, so "qzn" gives an empty text for it. A
  // QZN report is the sub table, and its master has to be looked up.
  if (ext == QStringLiteral("QJR")) {
    result = master ? selected : QString();
  } else if (ext == QStringLiteral("QZN")) {
    result = master ? CKvReportTool::FindOwnerReport(selected) : selected;
  } else if (ext.isEmpty()) {
    const QStringList parts = PathComponents(selected);
    // For "/d/2016.wtd/3/1/2" there are five parts: "qjr" takes index 3, "1", and "qzn" index 4,
    // "2". With a single part "qjr" gets index -1 and gives an empty text.
    const qsizetype at = parts.size() - (master ? 2 : 1);
    result = at >= 0 ? parts.at(at) : QString();
  } else {
    result.clear();
    return Fail(ERR_DEFAULT_FILE);
  }
  return true;
}

bool CCaculateChild::CallCo(QStringView args, QString& result, int& type) {
  if (!CheckArgRange(args, 0, 2)) return false;
  ArgList list;
  SplitArgs(args, list);
  int kind = 0;
  if (!list.isEmpty() && !IsBlank(list[0])) {
    QString number;
    if (!CalculateArg(list[0], number, nullptr, true, false)) return false;
    // "2.9" selects 2. A number beyond 32 bits becomes INT_MIN and ends in the default case, like
    // an argument left out.
    kind = TruncInt32(ReadNumber(number));
  }
  QString path;
  // Without a second argument the file comes from the variable "#z", evaluated like a written
  // argument.
  const QStringView file = list.size() > 1 && !IsBlank(list[1]) ? list[1] : QStringView(u"#z");
  if (!CalculateArg(file, path, nullptr, false, false)) return false;
  if (!SelectDataFile(path)) return false;

  KV_Dbset rs(0, 0, 3, m_pQueryDb);
  rs.m_sTextNames[0] = QStringLiteral("Expr1000");
  rs.m_sTextNames[1] = QStringLiteral("Expr1001");
  rs.m_sTextNames[2] = QStringLiteral("Expr1002");
  rs.Open(QStringLiteral("SELECT RTRIM(NA),RTRIM(KJ),RTRIM(T1) FROM SYSTAB"));
  type = TYPE_TEXT;
  result.clear();
  // Without a row the answer is an empty text for each kind, even for 3, which takes nothing from
  // the table.
  if (rs.IsEOF()) return true;
  switch (kind) {
    case 1: result = rs.m_sValues[1]; break;
    case 2: result = rs.m_sValues[2]; break;
    case 3: {
      CKvFormulaHost* host = GetKvFormulaHost();
      result = host ? host->GetOperatorName() : QString();
      break;
    }
    default: result = rs.m_sValues[0]; break;
  }
  return true;
}

bool CCaculateChild::CallSql(QStringView args, QString& result, int& type) {
  // The arguments are the query, the kind of result and the data file. The query is itself a
  // formula, so its text can be put together from other values.
  if (!CheckArgRange(args, 1, 3)) return false;
  ArgList list;
  SplitArgs(args, list);
  QString query, kindText, path;
  if (!CalculateArg(list[0], query, nullptr, false, false)) return false;
  if (IsBlank(query)) {
    // Nothing to ask: fails without a code, as the function always did.
    m_nError = 0;
    return false;
  }
  // The kind defaults to 0, a whole number, and the file to "#z".
  const QStringView kindArg = list.size() > 1 && !IsBlank(list[1]) ? list[1] : QStringView(u"0");
  if (!CalculateArg(kindArg, kindText, nullptr, false, false)) return false;
  const QStringView fileArg = list.size() > 2 && !IsBlank(list[2]) ? list[2] : QStringView(u"#z");
  if (!CalculateArg(fileArg, path, nullptr, false, false)) return false;
  if (!SelectDataFile(path)) return false;

  // The data layer runs exactly one statement and only one that reads
  // (formulas arrive with report files from other offices): anything else
  // throws, and CallFunction turns that into -213.
  switch (ReadInt(kindText)) {
    case 0: {
      const long value = QueryLong(m_pQueryDb, query);
      // Zero is given as an empty text, though the type stays number.
      result = value == 0 ? QString() : QString::number(value);
      type = TYPE_NUMBER;
      break;
    }
    case 1:
      result = NumberToText(QueryDouble(m_pQueryDb, query));
      type = TYPE_NUMBER;
      break;
    // Kinds other than 0 and 1, negative ones included, give text.
    default:
      result = QueryText(m_pQueryDb, query);
      type = TYPE_TEXT;
      break;
  }
  return true;
}

// ---------------------------------------------------------------------------
// Default report and report selection

const CKvQrGrid* CCaculateChild::FindCached(const QString& name) const {
  // The pointer refers into the shared list, which LoadReport appends to, so callers copy the grid
  // at once and do not keep the pointer.
  if (!m_grdCache) return nullptr;
  for (const CKvQrGrid& g : *m_grdCache)
    if (g.m_bLoaded && g.m_strName == name) return &g;
  return nullptr;
}

bool CCaculateChild::LoadReport(const QString& name, CKvQrGrid& grid) {
  // The grid is written only on success, so a caller's grid survives a failed load.
  if (const CKvQrGrid* cached = FindCached(name)) {
    grid = *cached;
    return true;
  }
  // A report of another data file: the file stays open for the task, so
  // that its other reports open on the same connection.
  QString dataFile, subNo;
  int tableNo = 0;
  // The outcome is not looked at: whether the report can be had is decided by Load below.
  if (CKvReportTool::ParseReportPath(name, dataFile, tableNo, subNo) == 1 && !dataFile.isEmpty())
    OpenTaskDataFile(dataFile);
  CKvQrGrid loaded;
  if (!loaded.Load(name)) return false;
  if (!m_grdCache) m_grdCache = std::make_shared<ReportCache>();
  // Sub-calculations share this list, so a report loaded by one of them is found by the others
  // under the grid's own m_strName.
  m_grdCache->append(loaded);
  grid = loaded;
  return true;
}

bool CCaculateChild::Prepare() {
  // Repeated calls cost nothing once a default report is loaded.
  if (m_grdDefault.m_bLoaded) return true;
  const QString context = m_strContext;
  QString name;
  if (!CalculateArg(u"#d", name, nullptr, false, false)) {
    if (m_nError != -6) return Fail(ERR_DEFAULT_REPORT);
    // No "#d": the calculator goes without a default report.
    m_nError = 0;
    // The context is put back with the error, so that a missing "#d" leaves no trace of the
    // attempt.
    m_strContext = context;
    return true;
  }
  try {
    if (!LoadReport(name, m_grdDefault)) return Fail(ERR_DEFAULT_REPORT);
  } catch (const std::exception&) {
    return Fail(ERR_DEFAULT_REPORT);
  }
  return true;
}

bool CCaculateChild::SelectReport(const QString& name) {
  // The cheap sources come first: the current report, the default one, then the cache. The name is
  // compared as written, so a relative one misses here and is found by LoadReport once resolved.
  if (name == m_grdCurrent.m_strName) {
    if (name == m_grdDefault.m_strName) m_grdCurrent = m_grdDefault;
  } else if (name == m_grdDefault.m_strName) {
    m_grdCurrent = m_grdDefault;
  } else if (const CKvQrGrid* cached = FindCached(name)) {
    m_grdCurrent = *cached;
  } else {
    // A relative report path names a report near the default one.
    QString resolved = name;
    CKvReportTool::ResolveReportPath(resolved, m_grdDefault.m_strName);
    CKvQrGrid loaded;
    // m_grdCurrent is assigned only after a successful load, so a failure keeps the previous
    // selection.
    if (!LoadReport(resolved, loaded)) return Fail(ERR_NO_REPORT);
    m_grdCurrent = loaded;
  }
  // When "#d" gave no report, the first one loaded by a function becomes the default, and later
  // calls with a blank argument refer to it.
  if (!m_grdDefault.m_bLoaded) m_grdDefault = m_grdCurrent;
  return true;
}

// ---------------------------------------------------------------------------
// Data files

bool CCaculateChild::AttachDataFile(const QString& path) {
  CKvFormulaHost* host = GetKvFormulaHost();
  CKvDatabase* year = host ? host->GetYearDatabase() : nullptr;
  // The host's open year database is reused rather than opened a second time; it belongs to the
  // host and is only pointed to.
  if (year && year->IsOpen() && SamePath(path, host->GetYearFilePath())) {
    m_pQueryDb = year;
    return true;
  }
  // Repeated queries on one file end here, without evaluating "#z" again.
  if (m_pQueryDb && m_pQueryDb->IsOpen() && SamePath(path, m_pQueryDb->GetName())) return true;

  const QString context = m_strContext;
  QString defaultPath;
  const bool haveDefault = CalculateArg(u"#z", defaultPath, nullptr, false, false);
  if (!haveDefault) {
    // Only an undefined "#z" is tolerated. One that exists but cannot be evaluated fails the call,
    // even though the wanted path was already known.
    if (m_nError != -6) return Fail(ERR_DEFAULT_FILE);
    m_nError = 0;
    m_strContext = context;
  }
  if (haveDefault && SamePath(path, defaultPath)) {
    // The default file keeps a connection of its own, so a formula that alternates between it and
    // another file does not reopen it each time.
    if (!m_dbDefault.IsOpen() && !OpenDataFile(&m_dbDefault, path)) return false;
    m_pQueryDb = &m_dbDefault;
    return true;
  }
  // m_dbOther holds one file at a time. The pointer is cleared before closing, or a failed open
  // below would leave m_pQueryDb on a closed database.
  if (m_pQueryDb == &m_dbOther) m_pQueryDb = nullptr;
  m_dbOther.Close();
  if (path.isEmpty() || !OpenDataFile(&m_dbOther, path)) return false;
  m_pQueryDb = &m_dbOther;
  return true;
}

CKvDatabase* CCaculateChild::OpenTaskDataFile(const QString& path) {
  CKvFormulaHost* host = GetKvFormulaHost();
  CKvDatabase* year = host ? host->GetYearDatabase() : nullptr;
  // The returned pointer is not the caller's to delete: it belongs to the host here and to
  // m_fileCache otherwise. Null means an empty path or a file that did not open.
  if (year && year->IsOpen() && SamePath(path, host->GetYearFilePath())) return year;
  if (!m_fileCache) m_fileCache = std::make_shared<FileCache>();
  for (const auto& db : *m_fileCache)
    if (SamePath(path, db->GetName())) return db.get();
  auto db = std::make_unique<CKvDatabase>();
  if (path.isEmpty() || !OpenDataFile(db.get(), path)) return nullptr;
  // The cache holds owning pointers, so the databases stay at their addresses as it grows and
  // pointers returned earlier remain valid.
  m_fileCache->push_back(std::move(db));
  return m_fileCache->back().get();
}

bool CCaculateChild::SelectDataFile(const QString& path) {
  // Callers may use m_pQueryDb only after this returned true.
  if (AttachDataFile(path)) return true;
  return Fail(ERR_OPEN_DATABASE);
}

// ---------------------------------------------------------------------------
// Cell references

bool CCaculateChild::ParseCellRef(QStringView text, int& col, int& row) {
  qsizetype digit = 0;
  while (digit < text.size() && !(text[digit] >= u'0' && text[digit] <= u'9')) {
    // Column letters must be capitals; a lower-case letter, a blank or a "$" fails.
    if (text[digit] < u'A' || text[digit] > u'Z') return Fail(ERR_CELL_REF);
    ++digit;
  }
  // One or two letters and at most three places for the row: "AB12" passes, while "A", "12",
  // "ABC1" and "A1000" fail.
  if (digit == 0 || digit > 2 || digit == text.size() || text.size() - digit > 3) return Fail(ERR_CELL_REF);
  const int number = ReadInt(text.mid(digit));
  // Rows are written from 1 and kept from 0, so "A1" gives row 0 and "A0" is refused.
  if (number < 1) return Fail(ERR_CELL_REF);
  col = ColumnLettersToIndex(text.left(digit).toString());
  row = number - 1;
  return true;
}

bool CCaculateChild::ParseCellRange(QStringView text, int cells[4]) {
  const qsizetype colon = text.indexOf(u':');
  // Without a colon the cell serves as both corners: "B2" gives row 1 twice. Corners keep their
  // written order, so "C5:A1" is not swapped, and the array is filled only when both parse.
  const QStringView first = colon < 0 ? text : text.left(colon);
  const QStringView last = colon < 0 ? text : text.mid(colon + 1);
  int c1 = 0, r1 = 0, c2 = 0, r2 = 0;
  if (!ParseCellRef(first, c1, r1) || !ParseCellRef(last, c2, r2)) return false;
  cells[0] = c1;
  cells[1] = r1;
  cells[2] = c2;
  cells[3] = r2;
  return true;
}

// ---------------------------------------------------------------------------
// Code lists

bool CCaculateChild::BuildCodeCondition(QString& codes, const QString& field, const QString& sep) {
  // Turns the list in codes, in place, into a bracketed SQL condition on the field. One character
  // outside digits and - ; * ? " makes the whole text a formula to be evaluated first.
  for (QChar c : codes) {
    if (IsCodeListChar(c, true)) continue;
    // A formula that gives the list.
    QString list;
    if (!CalculateArg(codes, list, nullptr, false, false)) return false;
    codes = list;
    // The loop runs over the string just replaced, so it has to be left at once.
    break;
  }
  QStringList parts;
  {
    // Splits at ";" outside quotes, so a part may be a quoted text holding one. The tail is added
    // after the loop, so even an empty list gives one part and the brackets are never empty.
    bool quoted = false;
    qsizetype from = 0;
    for (qsizetype i = 0; i < codes.size(); ++i) {
      if (codes[i] == u'"')
        quoted = !quoted;
      else if (codes[i] == u';' && !quoted) {
        parts.append(codes.mid(from, i - from));
        from = i + 1;
      }
    }
    parts.append(codes.mid(from));
  }
  QStringList conditions;
  for (QString code : parts) {
    for (QChar c : code) {
      // Quotes are not accepted at this stage, so a quoted part goes to the evaluator, which
      // yields its text without them.
      if (IsCodeListChar(c, false)) continue;
      QString value;
      if (!CalculateArg(code, value, nullptr, false, false)) return false;
      code = value;
      break;
    }
    QString condition;
    // Without a separator a code stands for whatever begins with it: 101 also finds 10101.
    if (sep.isEmpty()) {
      condition = QStringLiteral("%1 Like %2").arg(field, SqlQuote(code + u'*'));
    } else {
      // With separator "-", code 101 asks for exactly 101 or for what begins with "101-", so 1012
      // is not taken in. A code with a wildcard uses Like on the trimmed field instead of
      // equality. Both forms open a bracket that the next statement closes.
      const bool pattern = code.contains(u'*') || code.contains(u'?');
      condition = pattern ? QStringLiteral("(RTrim(%1) Like %2").arg(field, SqlQuote(code))
                          : QStringLiteral("(%1=%2").arg(field, SqlQuote(code));
      condition += QStringLiteral(" Or %1 Like %2)").arg(field, SqlQuote(code + sep + u'*'));
    }
    conditions.append(condition);
  }
  // The outer brackets let the caller join the condition to others with AND without the ORs
  // falling apart.
  codes = u'(' + conditions.join(QStringLiteral(" OR ")) + u')';
  return true;
}
