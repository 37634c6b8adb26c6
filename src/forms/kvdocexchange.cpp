/*
 * Moves a table-form document's rows out to an Excel sheet or a text file, and brings text lines
 * in as new rows. The view functions at the end describe the window's state as a KvDocSheetLayout
 * or as import hooks, and hand these to document-level functions that need no view. Exports pass
 * the export-right check, choose a writer by kind, then report failure or log success. An import
 * asks for a file, decodes it, opens up empty rows at the current row and fills them cell by cell.
 * Rows are read through GetRowCount and GetRow, so documents with a row source work too.
 */
#include "forms/kvdocexchange.h"

#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>

#include <cmath>

#include "app/kvapp.h"
#include "app/kvlogtask.h"
#include "data/kvdatabase.h"
#include "data/syscsrecord.h"
#include "forms/kvdoc.h"
#include "forms/kvformdefine.h"
#include "forms/kvforthview.h"
#include "framework/kvmessagebox.h"
#include "ui/kvexcel.h"
#include "ui/kvprintformat.h"
#include "ui/kvsaveasdlg.h"
#include "ui/kvwaitsplash.h"
#include "util/kvgbk.h"
#include "util/kvinputmask.h"
#include "util/kvpathname.h"
#include "util/numbertext.h"
#include "util/textfuncs.h"

// When set, this replaces the file dialog of KvDocLoadText: it receives the start folder and
// returns the path to read, an empty one meaning cancelled.
std::function<QString(const QString& folder)> g_kvDocLoadTextHook;

namespace {

// Where the folder of the last text import is kept (yearly data file).
constexpr int kImportFolderCs = 9139;
// A text import holds the whole file as rows in memory: larger files are
// refused as unreadable.
constexpr qint64 kMaxImportBytes = 64LL * 1024 * 1024;

// Area names as GetCellText and SetCellText expect them. Those treat any name other than "TEXT"
// and "HEAD" as the tail, so a misspelt name would address the tail cells without an error.
const QString kTopArea = QStringLiteral("HEAD");
const QString kTailArea = QStringLiteral("TAIL");
const QString kTextArea = QStringLiteral("TEXT");

// A font's point size for the sheet: |trunc(2 × height / 3)|.
int SheetFontSize(const KvLogFont& font) { return std::abs(static_cast<int>(2.0 * font.lfHeight / 3.0)); }

void ApplyFont(CExcelRange& range, const KvLogFont& font) {
  CExcelFont f = range.GetFont();
  f.SetName(font.lfFaceName);
  f.SetSize(SheetFontSize(font));
}

// Any alignment other than left or right becomes centred.
int SheetAlign(int align) {
  if (align == LVCFMT_LEFT) return xlLeft;
  if (align == LVCFMT_RIGHT) return xlRight;
  return xlCenter;
}

// A cell by 0-based column and 1-based sheet row.
CExcelRange Cell(const CExcelWorksheet& sheet, int col, int row) {
  return sheet.GetRange(GetExcelColumnName(col) + QString::number(row));
}

// The number in a cell's text ("," groups allowed); false for a blank or a text.
bool CellNumber(const QString& text, double* pValue) {
  // Group commas go before the test, so "1,234.50" is read as 1234.5. *pValue may already be
  // written when the result is false, so callers use it only on true.
  const QString plain = ReplaceAll(text, QStringLiteral(","), QString()).trimmed();
  if (plain.isEmpty() || !IsNumberText(plain)) return false;
  *pValue = TextToDouble(plain);
  return std::isfinite(*pValue);
}

// The definition's title wins; the entry's name stands in when it is empty. The sheet heading, the
// suggested file name and the export log all use this.
QString DocTitle(CKvDoc* pDoc) { return pDoc->m_define.sTitle.isEmpty() ? pDoc->m_entry.sName : pDoc->m_define.sTitle; }

// Print-format widths of the visible columns, each kept within 4 … 99.
QList<int> SheetWidths(CKvDoc* pDoc, const CKvPrintFormat& format) {
  QList<int> widths;
  for (int j = 0; j < pDoc->m_nVisibleCols; ++j) {
    // The print format may hold fewer widths than there are visible columns; the remaining columns
    // take their own width. The clamp applies to both, so a width of 0 becomes 4.
    const int w = j < format.FieldWidths.size() ? format.FieldWidths[j] : pDoc->GetVisibleColumn(j).m_nWidth;
    widths.append(std::clamp(w, 4, 99));
  }
  return widths;
}

// One head or foot row of print fields as texts per visible column.
QStringList FieldRowTexts(CKvDoc* pDoc, int isTail, int row, const QList<int>& widths,
                          const KvDocSheetLayout& layout) {
  const int k = static_cast<int>(widths.size());
  QStringList texts(k, QString());
  int total = 0;
  for (int w : widths) total += w;
  for (const CFormHeadNote& note : pDoc->m_define.m_notes) {
    if ((note.bIsTail != 0) != (isTail != 0) || note.nRow != row) continue;
    // Page-number fields are left out of the sheet.
    if (note.sNote == QStringLiteral("页码") || note.sNote == QStringLiteral("套打页码")) continue;
    QString text;
    if (note.bIsSystem) {
      int cell = -1, cellRow = -1, tail = -1;
      // The lookup goes by the field's name alone, so the cell found must also lie in the area and
      // row being built; otherwise the text stays empty and the field is skipped below.
      if (pDoc->FindPrintFieldCell(note.sNote, &cell, &cellRow, &tail) && tail == isTail && cellRow == row) {
        QString type;
        int width = 0, decimals = 0;
        pDoc->GetCellText(cellRow, cell, isTail ? kTailArea : kTopArea, text, type, width, decimals);
      }
    } else {
      text = layout.fieldText ? layout.fieldText(note) : note.sWords;
    }
    if (text.isEmpty() || k == 0) continue;
    // The field's position is a percentage of the total width, and it lands in the first column
    // whose right edge lies beyond it. With widths 10, 20, 10 the edges are 25, 75 and 100, so
    // position 25 falls in the second column and 80 in the third.
    const int p = note.nColPecent % 100;
    int col = k - 1, sum = 0;
    for (int j = 0; j < k; ++j) {
      sum += widths[j];
      if (total > 0 && p < sum * 100 / total) {
        col = j;
        break;
      }
    }
    QString& into = texts[col];
    // Several fields can land in one column. In the tail they are set apart by four spaces, except
    // when the text so far ends in a colon and the new one has none: then it is the value of that
    // label and follows directly. Head texts are joined without a gap.
    if (isTail && !into.isEmpty()) {
      const bool colonEnd = into.endsWith(u':') || into.endsWith(u'：');
      const bool colonIn = text.contains(u':') || text.contains(u'：');
      if (!colonEnd || colonIn) into += QStringLiteral("    ");
    }
    into += text;
  }
  return texts;
}

// Each text spreads over the empty columns to its right: of "A", "", "B", "" the first is merged
// over columns 0-1 and the second over 2-3. Empty columns before the first text stay unmerged. In
// a tail row the text reaching the last column is right-aligned, the others left-aligned.
void WriteFieldRow(const CExcelWorksheet& sheet, const QStringList& texts, int sheetRow, bool tail,
                   const KvLogFont& font) {
  const int k = static_cast<int>(texts.size());
  for (int j = 0; j < k; ++j) {
    if (texts[j].isEmpty()) continue;
    int span = 1;
    while (j + span < k && texts[j + span].isEmpty()) ++span;
    CExcelRange range = Cell(sheet, j, sheetRow);
    ApplyFont(range, font);
    if (span > 1) {
      range = range.GetResize(1, span);
      range.Merge();
    }
    range.SetVerticalAlignment(xlCenter);
    range.SetHorizontalAlignment(tail && j + span == k ? xlRight : xlLeft);
    range.SetNumberFormatLocal(QStringLiteral("@"));
    range.SetValue(texts[j]);
  }
}

void SetBorder(CExcelRange range, int edge, int weight) {
  CExcelBorders b = range.GetBorders().GetItem(edge);
  b.SetLineStyle(xlDouble);
  b.SetWeight(weight);
}

// Null without an application object; the import-folder functions accept that and then do nothing.
CKvDatabase* YearDb() {
  CKvApp* app = GetKvApp();
  return app ? app->GetYearDatabase() : nullptr;
}

}  // namespace

// The layout for a document without a view: only the head and foot row counts are set, counted
// from the definition's notes. The other members keep their defaults.
KvDocSheetLayout KvDefaultSheetLayout(CKvDoc* pDoc) {
  KvDocSheetLayout layout;
  layout.nHeadRows = pDoc->m_define.CountNoteRows(0, 1);
  layout.nFootRows = pDoc->m_define.CountNoteRows(1, 1);
  return layout;
}

bool KvExportDocText(CKvDoc* pDoc, const QString& path) {
  const int k = pDoc->m_nVisibleCols;
  // Through the document's row reader: a list reading its rows from a row
  // source holds none of them in m_rows.
  return KvExportRowsToText(
      path, pDoc->GetRowCount(), [&](int r, QStringList& cells) { cells = pDoc->GetRow(r).mid(0, k); }, false);
}

// Sheet rows run in this order: title, h head rows, f column-header rows, n data rows, s total
// rows, foot rows. With h=2, f=1, n=10, s=1 the title is row 1, the head 2-3, the column header 4,
// the data 5-14, the total 15, and the foot starts at 16. Every row formula below follows from
// this, so a new band must be added to all those after it. *pNote is filled only when the save
// succeeds.
bool KvExportDocExcel(CKvDoc* pDoc, const QString& path, const CKvPrintFormat& format,
                      const KvDocSheetLayout& layout, QString* pNote) {
  if (pNote) pNote->clear();
  CExcelApplication app;
  CExcelWorkbook book;
  CExcelWorksheet sheet;
  if (!KvStartWorkbook(app, &book, &sheet)) return false;

  const int k = pDoc->m_nVisibleCols;
  const int h = layout.nHeadRows;
  const int f = pDoc->m_define.nTopNum;
  const int n = pDoc->GetRowCount();
  const int s = layout.nTotalRows;
  const KvLogFont& topic = format.Fonts[CKvPrintFormat::fontTitle];
  const KvLogFont& textFont = format.Fonts[CKvPrintFormat::fontText];
  const KvLogFont& foot = format.Fonts[CKvPrintFormat::fontTail];
  const QList<int> widths = SheetWidths(pDoc, format);

  // Title over every column.
  CExcelRange title = sheet.GetRange(QStringLiteral("A1"));
  // The text format is set before the value, so that a title made of digits stays text. The other
  // text cells keep the same order.
  title.SetNumberFormatLocal(QStringLiteral("@"));
  title.SetValue(DocTitle(pDoc));
  if (k > 1) title = title.GetResize(1, k);
  title.Merge();
  title.SetHorizontalAlignment(xlCenter);
  title.SetVerticalAlignment(xlCenter);
  title.SetRowHeight(SheetFontSize(topic) + 4);
  ApplyFont(title, topic);

  // Column-header blocks.
  for (const CFormTopWord& block : pDoc->m_define.m_blocks) {
    // Blocks with positions below 1 or reversed corners are skipped, since they would give a cell
    // outside the sheet or a negative size.
    if (block.nCol1 < 1 || block.nRow1 < 1 || block.nCol2 < block.nCol1 || block.nRow2 < block.nRow1) continue;
    // Block positions count from 1: column 1, row 1 is sheet column A, row h + 2.
    CExcelRange range = Cell(sheet, block.nCol1 - 1, block.nRow1 + h + 1);
    if (!range.IsAttached()) continue;
    ApplyFont(range, textFont);
    if (block.nCol2 > block.nCol1 || block.nRow2 > block.nRow1) {
      // The resize takes counts, not end positions: rows 1 to 2 and columns 3 to 5 give 2 by 3.
      range = range.GetResize(block.nRow2 - block.nRow1 + 1, block.nCol2 - block.nCol1 + 1);
      range.Merge();
    }
    range.SetHorizontalAlignment(xlCenter);
    range.SetVerticalAlignment(xlCenter);
    range.SetWrapText(true);
    range.SetNumberFormatLocal(QStringLiteral("@"));
    range.SetValue(ReplaceAll(block.sWords, QStringLiteral("\\"), QString()));
  }

  // Data rows: the look is set once per column, the values per cell.
  const int firstData = h + f + 2;
  for (int j = 0; j < k; ++j) {
    const CKvColumn& c = pDoc->GetVisibleColumn(j);
    const bool number = c.m_strType == QLatin1String("NUMBER");
    if (n > 0) {
      CExcelRange column = Cell(sheet, j, firstData).GetResize(n, 1);
      ApplyFont(column, textFont);
      column.SetVerticalAlignment(xlCenter);
      column.SetHorizontalAlignment(SheetAlign(c.m_nAlign));
      if (number)
        column.SetNumberFormat(MakeExcelNumberFormat(c.m_nMinDecimals));
      else
        column.SetNumberFormatLocal(QStringLiteral("@"));
    }
    for (int i = 0; i < n; ++i) {
      const QString text = pDoc->GetRow(i).value(j);
      // Empty cells are not written, but they keep the format set for the whole column.
      if (text.isEmpty()) continue;
      CExcelRange cell = Cell(sheet, j, firstData + i);
      double value = 0;
      // In a number column a text that does not parse is still written, as text, so nothing shown
      // in the document is lost.
      if (number && CellNumber(text, &value))
        cell.SetValue(value);
      else
        cell.SetValue(text);
    }
    // The width applies to the whole sheet column, so one cell is enough; it is set even when
    // there are no data rows.
    Cell(sheet, j, 1).SetColumnWidth(widths[j]);
  }

  // Totals.
  if (s > 0) {
    const int totalRow = h + f + n + 2;
    const int label = pDoc->GetTotalLabelColumn();
    for (int j = 0; j < k; ++j) {
      const CKvColumn& c = pDoc->GetVisibleColumn(j);
      CExcelRange cell = Cell(sheet, j, totalRow);
      // Several total rows are merged into one tall cell per column.
      if (s > 1) {
        cell = cell.GetResize(s, 1);
        cell.Merge();
      }
      cell.SetVerticalAlignment(xlCenter);
      cell.SetHorizontalAlignment(SheetAlign(c.m_nAlign));
      ApplyFont(cell, textFont);
      if (c.IsNumber()) {
        cell.SetNumberFormat(MakeExcelNumberFormat(c.m_nMinDecimals));
        if (c.m_nSum == CKvColumn::kSumDown) {
          // Sums supplied by the layout are written as fixed values; without them the sheet gets a
          // live formula.
          if (layout.bHasSums) {
            const QString sum =
                ReplaceAll(FormatNumber(layout.sums.value(j), 0, 0, 6, false), QStringLiteral(","), QString());
            double value = 0;
            if (CellNumber(sum, &value)) cell.SetValue(value);
          } else if (n > 0) {
            // For the third column with data in rows 5-14 this gives "=SUM(C5:C14)". Without data
            // rows the end would lie before the start, hence the check on n.
            const QString name = GetExcelColumnName(j);
            cell.SetFormula(QStringLiteral("=SUM(%1%2:%1%3)").arg(name).arg(firstData).arg(firstData + n - 1));
          }
        }
      } else {
        cell.SetNumberFormatLocal(QStringLiteral("@"));
        // GetTotalLabelColumn answers -1 when no column suits; then no label is written.
        if (j == label) {
          cell.SetValue(QStringLiteral("合计"));
          cell.SetHorizontalAlignment(xlCenter);
        }
      }
    }
  }

  // Borders round the header, data and totals: thin lines inside, thick outside.
  const int boxRows = f + s + n;
  if (k > 0 && boxRows > 0) {
    CExcelRange box = Cell(sheet, 0, h + 2).GetResize(boxRows, k);
    for (int edge : {xlEdgeLeft, xlEdgeTop, xlEdgeBottom, xlEdgeRight}) SetBorder(box, edge, xlThin);
    // The thick outer edges come after the thin ones because they set the same edges again, and
    // the later weight must win. The last boxed row is h + 1 + boxRows: 15 for h=2 and 12 rows.
    SetBorder(Cell(sheet, 0, h + 2).GetResize(boxRows, 1), xlEdgeLeft, xlThick);
    SetBorder(Cell(sheet, k - 1, h + 2).GetResize(boxRows, 1), xlEdgeRight, xlThick);
    SetBorder(Cell(sheet, 0, h + 2).GetResize(1, k), xlEdgeTop, xlThick);
    SetBorder(Cell(sheet, 0, h + 1 + boxRows).GetResize(1, k), xlEdgeBottom, xlThick);
  }

  // Head and foot print fields.
  for (int r = 0; r < h; ++r) WriteFieldRow(sheet, FieldRowTexts(pDoc, 0, r, widths, layout), r + 2, false, foot);
  for (int r = 0; r < layout.nFootRows; ++r)
    WriteFieldRow(sheet, FieldRowTexts(pDoc, 1, r, widths, layout), h + f + s + n + r + 2, true, foot);

  const bool saved = book.SaveAs(path);
  // The note is taken while the workbook is still open. Closing and quitting follow even after a
  // failed save, so the Excel objects are released either way.
  if (saved && pNote) *pNote = book.AlteredTextsNote();
  book.Close();
  app.Quit();
  return saved;
}

// Checks the export right itself, so callers that skip KvDocSaveAs are held to it too. A missing
// right returns false without a message, while a failed write is reported. Any kind other than
// Excel writes text.
bool KvDocExportFile(CKvDoc* pDoc, int kind, const QString& path, const KvDocSheetLayout& layout) {
  CKvApp* app = GetKvApp();
  if (!app || !app->HasExportRight()) return false;
  bool written = false;
  QString note;
  if (kind == kDocExportExcel) {
    CKvPrintFormat format;
    // Without an open database the format stays as constructed, and the export still goes ahead.
    if (pDoc->m_pDb && pDoc->m_pDb->IsOpen())
      format.Load(pDoc->m_pDb, pDoc->m_nModuleId, FormFieldMode(pDoc->m_entry.nEntryId));
    written = KvExportDocExcel(pDoc, path, format, layout, &note);
  } else {
    written = KvExportDocText(pDoc, path);
  }
  if (!written) {
    KvMessageBox(QStringLiteral("文件“%1”写入失败！").arg(path), QString(), KVMB_ICONERROR);
    return false;
  }
  // Logged only once the file is written.
  app->LogExport(QStringLiteral("“%1”导出：“%2”").arg(DocTitle(pDoc), path));
  if (!note.isEmpty()) KvMessageBox(KvWorkbookWrittenWithNote(path, note), QString(), KVMB_ICONWARNING);
  return true;
}

// The right is checked before the dialog, so a user without it is not asked for a name. The path
// starts as the document's title and is replaced by the chosen one.
bool KvDocSaveAs(CKvDoc* pDoc, const KvDocSheetLayout& layout, QWidget* parent) {
  CKvApp* app = GetKvApp();
  if (!pDoc || !app || !app->HasExportRight()) return false;
  QString path = DocTitle(pDoc);
  int type = 0, exportType = 0;
  if (!AskExportFileName(&path, &type, &exportType, {CKvSaveAsDlg::kText, CKvSaveAsDlg::kExcel},
                         app->RiRoveKeyPath(), parent))
    return false;
  CKvWaitSplash splash;
  return KvDocExportFile(pDoc, exportType == CKvSaveAsDlg::kExcel ? kDocExportExcel : kDocExportText, path, layout);
}

// ---- Text import -------------------------------------------------------------

int KvImportDocText(CKvDoc* pDoc, const QString& text, int currentRow, const KvDocTextImport& hooks) {
  // Returns the number of lines inserted, even if some or all of their fields were refused.
  const QList<QStringList> lines = SplitTextGrid(text);
  const int n = static_cast<int>(lines.size());
  if (n == 0) return 0;
  const int oldCount = pDoc->GetRowCount();
  const int at = std::clamp(currentRow, 0, oldCount);
  // Rows are appended first because InsertRows keeps the row count: it removes the n rows after
  // oldCount - 1, which are the ones just appended, and opens n empty rows at the current row.
  // With 5 rows, position 2 and 3 lines, the count grows to 8, rows 2-4 are empty and the old rows
  // 2-4 become 5-7.
  pDoc->AppendRows(n);
  pDoc->InsertRows(at, oldCount - 1, n);
  for (int i = 0; i < n; ++i) {
    const QStringList& fields = lines[i];
    // Surplus fields of a line are ignored, and a short line leaves its remaining cells as they
    // are.
    for (int j = 0; j < pDoc->m_nVisibleCols && j < fields.size(); ++j) {
      const int row = at + i;
      // Without a hook only fixed columns are filled, so computed columns are not overwritten.
      const bool editable = hooks.canEditCell ? hooks.canEditCell(row, j)
                                              : pDoc->GetVisibleColumn(j).m_nKind == CKvColumn::kFixed;
      if (!editable) continue;
      QString current, type;
      int width = 0, decimals = 0;
      // Called for the cell's type, width and decimals, which the field must satisfy; a field that
      // fails is skipped and the rest of the line goes on.
      pDoc->GetCellText(row, j, kTextArea, current, type, width, decimals);
      if (!IsValidInput(fields[j], QString(), 0, type, width, decimals)) continue;
      pDoc->SetCellText(row, j, kTextArea, fields[j]);
      if (hooks.onCellChanged) hooks.onCellChanged(row, j);
    }
  }
  return n;
}

bool KvReadImportText(const QString& path, QString* pText) {
  QFile file(path);
  if (!file.open(QIODevice::ReadOnly) || file.size() > kMaxImportBytes) return false;
  // Reads one byte past the limit, so that a file that grew after the size check is still noticed.
  // *pText is left untouched on failure.
  const QByteArray bytes = file.read(kMaxImportBytes + 1);
  if (bytes.size() > kMaxImportBytes) return false;
  *pText = kvgbk::Decode(bytes);
  return true;
}

QString KvLastImportFolder(CKvDatabase* pYearDb) {
  if (!pYearDb || !pYearDb->IsOpen()) return QString();
  CSysCsRecord rec;
  if (CSysCsRecord(pYearDb).Select(kImportFolderCs, 1, &rec, pYearDb) <= 0) return QString();
  return rec.CsVal;
}

void KvRememberImportFolder(CKvDatabase* pYearDb, const QString& folder) {
  if (!pYearDb || !pYearDb->IsOpen()) return;
  CSysCsRecord().Store(kImportFolderCs, 1, QString(), folder, pYearDb);
}

// Returns the number of rows added; 0 also covers a read-only document, a cancelled choice and an
// unreadable file.
int KvDocLoadText(CKvDoc* pDoc, int currentRow, const KvDocTextImport& hooks, QWidget* parent) {
  if (!pDoc || pDoc->IsReadOnly()) return 0;
  CKvDatabase* db = YearDb();
  QString folder = KvLastImportFolder(db);
  // The remembered folder may have been removed or renamed since, so it is used only if it still
  // exists.
  if (folder.isEmpty() || !QFileInfo(folder).isDir()) folder = QDir::currentPath();
  QString path;
  if (g_kvDocLoadTextHook) {
    path = g_kvDocLoadTextHook(folder);
  } else {
    QFileDialog dlg(parent, QString(), folder, QStringLiteral("文本文档(*.TXT *.txt)"));
    dlg.setAcceptMode(QFileDialog::AcceptOpen);
    dlg.setFileMode(QFileDialog::ExistingFile);
    dlg.setDefaultSuffix(QStringLiteral("TXT"));
    if (dlg.exec() == QDialog::Accepted) path = dlg.selectedFiles().value(0);
  }
  if (path.isEmpty()) return 0;
  // Remembered before the file is read, so the folder is kept even if reading fails.
  KvRememberImportFolder(db, QFileInfo(path).absolutePath());
  QString text;
  if (!KvReadImportText(path, &text)) return 0;
  const int n = KvImportDocText(pDoc, text, currentRow, hooks);
  if (n > 0) pDoc->SetModifiedFlag(true);
  return n;
}

// ---- On a table-form view -----------------------------------------------------

KvDocSheetLayout KvViewSheetLayout(CForthView* pView) {
  KvDocSheetLayout layout;
  CKvDoc* doc = pView->GetFormDoc();
  if (!doc) return layout;
  layout.nHeadRows = pView->m_nHeadRows;
  layout.nFootRows = pView->m_nFootRows;
  layout.nTotalRows = pView->m_nFormFootRows;
  // Makes the export write the sums set below instead of SUM formulas.
  layout.bHasSums = true;
  // The sums the total row shows: every row of the document, through the
  // view's totals (a row source adds its sums without reading every row).
  layout.sums = pView->Totals().Sums(0, doc->GetRowCount());
  while (layout.sums.size() < doc->m_nVisibleCols) layout.sums.append(0.0);
  // A field's text as the printed page has it: the system's texts (unit,
  // supervisor, operator, date) first, then the view's own.
  layout.fieldText = [pView](const CFormHeadNote& note) {
    // Both calls work on a copy, because the words they fill in must not end up in the document's
    // definition. The callback keeps the view pointer, so the layout must not outlive the view.
    CFormHeadNote copy = note;
    pView->GetSystemFieldValue(nullptr, &copy);
    pView->UpdateHeadTexts(&copy);
    return copy.sWords;
  };
  return layout;
}

int KvViewLoadText(CForthView* pView) {
  CKvDoc* doc = pView->GetFormDoc();
  if (!doc || !pView->m_bEditMode || !pView->CanEdit()) return 0;
  const int at = std::clamp(pView->m_nRow, 0, doc->GetRowCount());
  KvDocTextImport hooks;
  // The view's own rule replaces the fixed-column default of KvImportDocText.
  hooks.canEditCell = [pView](int row, int column) { return pView->CanEditCell(row, column, kTextArea); };
  hooks.onCellChanged = [pView, doc](int row, int column) {
    // Passes the text as the document now holds it, read back after the store, not the raw field
    // from the file.
    pView->OnCellChanged(doc->GetRow(row).value(column), row, column, kTextArea);
  };
  const int n = KvDocLoadText(doc, at, hooks, pView);
  if (n <= 0) return n;
  // The view keeps its own row count, which must be renewed before the cursor is placed and the
  // scroll sizes are computed.
  pView->m_nTextRows = doc->GetRowCount();
  pView->m_strArea = kTextArea;
  // The cursor goes to the row after the imported ones: 3 rows at position 2 put it on row 5.
  // After an import at the end it stays on the last row.
  pView->m_nRow = std::max(0, std::min(at + n, pView->m_nTextRows - 1));
  pView->m_nColumn = 0;
  pView->m_nCaret = 0;
  pView->UpdateScrollSizes(true);
  return n;
}

bool KvViewSaveAs(CForthView* pView) {
  CKvDoc* doc = pView->GetFormDoc();
  return doc && KvDocSaveAs(doc, KvViewSheetLayout(pView), pView);
}

bool KvCanExport() {
  CKvApp* app = GetKvApp();
  return app && app->HasExportRight();
}
