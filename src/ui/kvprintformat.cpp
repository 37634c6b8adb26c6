/*
 * Moves a document's print setup between the record in memory and its rows in KVPAGESET, KVFONT
 * and FIELDWIDTH, and creates those tables. The column lists below feed the CREATE TABLE, SELECT
 * and INSERT texts alike, and values meet their columns by position alone, so the lists, their
 * counts and the field helpers have to change together. Load falls back on ResetToDefault when a
 * key has no page row, which fills in the defaults and then runs the one hook shared by the
 * process. Load and Save mirror each other in turning a landscape page.
 */
#include "ui/kvprintformat.h"

#include <QGuiApplication>
#include <QPalette>

#include <algorithm>
#include <array>
#include <utility>
#include <vector>

#include "data/kvdatabase.h"
#include "data/kvdbset.h"
#include "util/kvgbk.h"
#include "util/kvnumtext.h"
#include "util/kvreporttool.h"

namespace {

// Column lists as the tables define them (the key columns first).
const QString kPageKeyColumns = QStringLiteral("nFlag,sFieldMode,");
const QString kPageColumns = QStringLiteral(
    "AllPage,SelectPage,MaxPage,FromPage,ToPage,"
    "PageRow,PageWidth,PageLength,PageLeft,PageTop,"
    "PageRight,PageBottom,PageCopies,TopicColor,HeadColor,"
    "TextColor,TailColor,OutBox,FormLine");
const QString kFontKeyColumns = QStringLiteral("nFlag,sFieldMode,nOrd,");
// The face name has to stay last: it is the one text column, and the code takes the names before
// it as the numbers.
const QString kFontColumns = QStringLiteral(
    "lfHeight,lfWidth,lfEscapement,lfOrientation,"
    "lfWeight,lfItalic,lfUnderline,lfStrikeOut,"
    "lfCharSet,lfOutPrecision,lfClipPrecision,"
    "lfQuality,lfPitchAndFamily,"
    "lfFaceName");
// These two counts size the result sets and the "?" lists, so they must equal the 19 names of
// kPageColumns and the 13 numeric names of kFontColumns.
constexpr int kPageValues = 19;
constexpr int kFontLongs = 13;
// A face name holds at most 31 bytes (32 with the terminator in the font record).
constexpr int kFaceBytes = 31;

// The CREATE TABLE column list: every "," becomes " LONG,", the field mode
// is a CHAR(20), and `last` closes the list.
QString DefinitionOf(const QString& columns, const QString& last) {
  // For "nFlag,sFieldMode,AllPage" this gives "nFlag LONG,sFieldMode LONG,AllPage"; the next step
  // retypes sFieldMode. The final name has no comma after it, so its type must come with `last`.
  QString def = columns;
  def.replace(u',', QStringLiteral(" LONG,"));
  def.replace(QStringLiteral("sFieldMode LONG"), QStringLiteral("sFieldMode CHAR(20)"));
  return def + last;
}

// Trims the blanks that pad the face in its CHAR(60) column. The trimmed column is an expression
// without a name of its own, which is why Load asks for it as Expr1013 (1000 + 13, its position
// counted from 0).
QString FontSelectList() {
  QString list = kFontColumns;
  list.replace(QStringLiteral("lfFaceName"), QStringLiteral("rtrim(lfFaceName)"));
  return list;
}

// Packs red into the low byte, so pure red is 0x000000FF. Without a GUI application there is no
// palette to ask, and the result is 0, black.
quint32 WindowTextColor() {
  if (!qobject_cast<QGuiApplication*>(QCoreApplication::instance())) return 0;
  const QColor c = QGuiApplication::palette().color(QPalette::WindowText);
  return quint32(c.red()) | (quint32(c.green()) << 8) | (quint32(c.blue()) << 16);
}

// A local static is built on first use, so a hook can be set even while other globals are still
// being initialised.
CKvPrintFormat::DefaultsHook& Hook() {
  static CKvPrintFormat::DefaultsHook hook;
  return hook;
}

// The 19 page settings in column order.
template <typename Format>
auto PageFields(Format& f) {
  return std::array{&f.AllPage,  &f.SelectPage, &f.MaxPage,   &f.FromPage,  &f.ToPage,
                    &f.PageRow,  &f.PageWidth,  &f.PageLength, &f.PageLeft, &f.PageTop,
                    &f.PageRight, &f.PageBottom, &f.PageCopies};
}
template <typename Format>
auto ColorFields(Format& f) {
  // Continues the column order where PageFields stops: its 13 fields are values 0 to 12, these are
  // 13 to 18.
  return std::array{&f.TopicColor, &f.HeadColor, &f.TextColor,
                    &f.TailColor,  &f.OutBox,    &f.FormLine};
}

// 64-bit values hold the signed settings and the unsigned colours alike, without a change of sign.
QList<qint64> PageValues(const CKvPrintFormat& f) {
  QList<qint64> values;
  for (const int* p : PageFields(f)) values.append(*p);
  for (const quint32* p : ColorFields(f)) values.append(*p);
  return values;
}

// The five int fields, then the eight byte fields, of a font.
std::array<int, kFontLongs> FontValues(const KvLogFont& lf) {
  return {lf.lfHeight,       lf.lfWidth,        lf.lfEscapement,    lf.lfOrientation,
          lf.lfWeight,       lf.lfItalic,       lf.lfUnderline,     lf.lfStrikeOut,
          lf.lfCharSet,      lf.lfOutPrecision, lf.lfClipPrecision, lf.lfQuality,
          lf.lfPitchAndFamily};
}

// Clamps before narrowing, so a stored 5000000000 becomes the upper bound instead of wrapping
// round.
int Bounded(qint64 stored, int lo, int hi) { return int(std::clamp<qint64>(stored, lo, hi)); }

// `v` must hold at least 13 values in column order. The height is written twice: the loop only
// fits it into an int, the last line brings it within the font limits, so -5000 ends as -1000.
void SetFontValues(KvLogFont& lf, const std::vector<long>& v) {
  int* fields[kFontLongs] = {&lf.lfHeight,       &lf.lfWidth,        &lf.lfEscapement,
                             &lf.lfOrientation,  &lf.lfWeight,       &lf.lfItalic,
                             &lf.lfUnderline,    &lf.lfStrikeOut,    &lf.lfCharSet,
                             &lf.lfOutPrecision, &lf.lfClipPrecision, &lf.lfQuality,
                             &lf.lfPitchAndFamily};
  for (int i = 0; i < kFontLongs; ++i) *fields[i] = kvnum::SaturatedInt(v[i]);
  lf.lfHeight = Bounded(v[0], -CKvPrintFormat::kMaxFontHeight, CKvPrintFormat::kMaxFontHeight);
}

}  // namespace

CKvPrintFormat::CKvPrintFormat() { SetDefaults(); }

// Leaves sFieldMode and FieldWidths as they are; only the page settings, colours and fonts are
// reset.
void CKvPrintFormat::SetDefaults() {
  AllPage = 1;
  SelectPage = 0;
  MaxPage = 5;
  FromPage = 1;
  ToPage = 1;
  PageRow = 25;
  PageWidth = 2100;
  PageLength = 2970;
  PageLeft = PageTop = PageRight = PageBottom = 200;
  PageCopies = 1;
  TopicColor = HeadColor = TextColor = TailColor = OutBox = FormLine = WindowTextColor();

  static const struct {
    int height;
    const char* face;
  } kFonts[fontCount] = {{-29, "黑体"}, {-14, "楷体_GB2312"}, {-14, "宋体"}, {-14, "楷体_GB2312"}};
  for (int i = 0; i < fontCount; ++i) {
    // Fills the whole font first; height and face are then set over it, so this call has to come
    // before them.
    CKvReportTool::GetDefaultLogFont(&Fonts[i]);
    Fonts[i].lfHeight = kFonts[i].height;
    Fonts[i].lfFaceName = QString::fromUtf8(kFonts[i].face);
  }
}

bool CKvPrintFormat::operator!=(const CKvPrintFormat& other) const {
  // Comparing through PageValues means a setting added to PageFields or ColorFields is compared
  // without a change here.
  if (PageValues(*this) != PageValues(other)) return true;
  if (FieldWidths != other.FieldWidths) return true;
  for (int i = 0; i < fontCount; ++i)
    if (!(Fonts[i] == other.Fonts[i])) return true;
  return false;
}

void CKvPrintFormat::ResetToDefault(int nFlag, const QString& sMode) {
  SetDefaults();
  if (Hook()) Hook()(nFlag, sMode, this);
}

void CKvPrintFormat::SetDefaultsHook(DefaultsHook hook) { Hook() = std::move(hook); }

void CKvPrintFormat::CreateFontTable(CKvDatabase* pDb) {
  pDb->Execute(QStringLiteral("CREATE TABLE KVFONT(") +
                   DefinitionOf(kFontKeyColumns + kFontColumns, QStringLiteral(" CHAR(60))")),
               dbFailOnError);
}

void CKvPrintFormat::CreatePageSetTables(CKvDatabase* pDb) {
  pDb->Execute(QStringLiteral("CREATE TABLE KVPAGESET(") +
                   DefinitionOf(kPageKeyColumns + kPageColumns, QStringLiteral(" LONG)")),
               dbFailOnError);
  pDb->Execute(
      QStringLiteral("CREATE TABLE FIELDWIDTH(NFLAG LONG,SFIELDMODE CHAR(20),NFIELD LONG,NWIDTH LONG)"),
      dbFailOnError);
}

// Writes into the record as it reads, so an engine error midway leaves it partly loaded.
void CKvPrintFormat::Load(CKvDatabase* pDb, int nFlag, const QString& sMode) {
  const QString flag = QString::number(nFlag);
  const QString mode = SqlQuote(sMode);

  // Page settings.
  {
    KV_Dbset rs(kPageValues, 0, 0, pDb);
    rs.m_sLongNames = kPageColumns.split(u',');
    rs.Open(QStringLiteral("SELECT ") + kPageColumns + QStringLiteral(" FROM KVPAGESET WHERE nFlag=") +
            flag + QStringLiteral(" And Trim(sFieldMode)=") + mode);
    // No turning follows in this branch: defaults and hook must give width and length as printed,
    // also for landscape.
    if (rs.IsEOF()) {
      ResetToDefault(nFlag, sMode);
    } else {
      int i = 0;
      for (int* p : PageFields(*this)) *p = kvnum::SaturatedInt(rs.m_lValues[i++]);
      for (int* p : {&PageRow, &PageWidth, &PageLength, &PageLeft, &PageTop, &PageRight, &PageBottom})
        *p = std::clamp(*p, 0, kMaxLength);
      for (quint32* p : ColorFields(*this)) *p = static_cast<quint32>(rs.m_lValues[i++]);
      // Stored in portrait form, held as printed.
      if (PageCopies == 0) std::swap(PageWidth, PageLength);
    }
  }

  // Fonts: a number without a row keeps what the record holds.
  const QStringList fontNames = kFontColumns.split(u',').mid(0, kFontLongs);
  for (int nOrd = 0; nOrd < fontCount; ++nOrd) {
    KV_Dbset rs(kFontLongs, 0, 1, pDb);
    rs.m_sLongNames = fontNames;
    rs.m_sTextNames = {QStringLiteral("Expr%1").arg(1000 + kFontLongs)};
    rs.Open(QStringLiteral("SELECT ") + FontSelectList() +
            QStringLiteral(" FROM KVFONT WHERE nFlag=") + flag +
            QStringLiteral(" AND Trim(sFieldMode)=") + mode + QStringLiteral(" AND nOrd=") +
            QString::number(nOrd));
    // The fonts kept are the defaults if the page row was missing too; otherwise they are those
    // the object held before this call.
    if (rs.IsEOF()) continue;
    SetFontValues(Fonts[nOrd], rs.m_lValues);
    Fonts[nOrd].lfFaceName = kvgbk::Left(rs.m_sValues[0], kFaceBytes);
  }

  // Column widths.
  sFieldMode = sMode;
  FieldWidths.clear();
  KV_Dbset rs(1, 0, 0, pDb);
  rs.m_sLongNames = {QStringLiteral("NWIDTH")};
  // Widths are appended in NFIELD order without regard to gaps: rows 0 and 2 become list positions
  // 0 and 1.
  for (rs.Open(QStringLiteral("SELECT NWIDTH FROM FIELDWIDTH WHERE NFLAG=") + flag +
               QStringLiteral(" AND Trim(SFIELDMODE)=") + mode + QStringLiteral(" ORDER BY NFIELD"));
       !rs.IsEOF(); rs.MoveNext())
    FieldWidths.append(Bounded(rs.m_lValues[0], 0, kMaxFieldWidth));
}

void CKvPrintFormat::Save(CKvDatabase* pDb, int nFlag, const QString& sMode) const {
  const QString key = QStringLiteral("nFlag=") + QString::number(nFlag) +
                      QStringLiteral(" AND SFIELDMODE = ") + SqlQuote(sMode);
  // The old rows go only when the new ones stand (a savepoint inside the
  // caller's transaction).
  CKvTransaction trans(pDb);
  pDb->Execute(QStringLiteral("DELETE FROM KVPAGESET WHERE ") + key, dbFailOnError);
  pDb->Execute(QStringLiteral("DELETE FROM KVFONT WHERE ") + key, dbFailOnError);

  QList<qint64> page = PageValues(*this);
  // Swaps in the copied list, as the record itself must not change. Indexes 6 and 7 are PageWidth
  // and PageLength in column order: a landscape A4 held as 2970 x 2100 is stored as 2100 x 2970.
  if (PageCopies == 0) std::swap(page[6], page[7]);  // stored in portrait form
  QVariantList params{nFlag, sMode};
  for (qint64 v : page) params.append(v);
  // Two keys and 19 values need 21 placeholders: 20 times "?," and a closing "?".
  pDb->Execute(QStringLiteral("INSERT INTO KVPAGESET(") + kPageKeyColumns + kPageColumns +
                   QStringLiteral(") VALUES(") + QStringLiteral("?,").repeated(kPageValues + 1) +
                   QStringLiteral("?)"),
               params, dbFailOnError);

  for (int nOrd = 0; nOrd < fontCount; ++nOrd) {
    QVariantList fp{nFlag, sMode, nOrd};
    for (int v : FontValues(Fonts[nOrd])) fp.append(v);
    fp.append(Fonts[nOrd].lfFaceName);
    // Three keys, 13 numbers and the face make 17 placeholders, 16 of them with a comma.
    pDb->Execute(QStringLiteral("INSERT INTO KVFONT(") + kFontKeyColumns + kFontColumns +
                     QStringLiteral(") VALUES(") + QStringLiteral("?,").repeated(kFontLongs + 3) +
                     QStringLiteral("?)"),
                 fp, dbFailOnError);
  }

  // Deleting every old width first matters when the list has become shorter; otherwise the surplus
  // rows would come back on the next Load.
  pDb->Execute(QStringLiteral("DELETE FROM FIELDWIDTH WHERE ") + key, dbFailOnError);
  for (qsizetype i = 0; i < FieldWidths.size(); ++i)
    pDb->Execute(QStringLiteral("INSERT INTO FIELDWIDTH(NFLAG,SFIELDMODE,NFIELD,NWIDTH) "
                                "VALUES(?,?,?,?)"),
                 {nFlag, sMode, static_cast<int>(i), FieldWidths[i]}, dbFailOnError);
  // Has to stay last: an error in any statement above leaves the function before the new rows are
  // committed.
  trans.Commit();
}
