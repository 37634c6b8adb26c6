#pragma once
// A table-form document leaving the program as a file and coming back:
// "另存为" writes its rows as TAB-separated GBK text or as a workbook laid out
// like the printed form; "从文本文档中载入 ..." reads such text into new rows
// at the current row. The view that runs the commands passes what only it
// knows (head and foot rows it prints, totals, the system texts of its print
// fields, which cells may be typed in) through KvDocSheetLayout and
// KvDocTextImport; everything else is read from the document.
//
//   KvDocSheetLayout layout = KvDefaultSheetLayout(doc);   // the view adjusts it
//   KvDocSaveAs(doc, layout, this);                        // asks, writes, logs
#include <QList>
#include <QString>

#include <functional>

class CKvDoc;
class CKvDatabase;
class CKvPrintFormat;
class CFormHeadNote;
class CForthView;
class QWidget;

struct KvDocSheetLayout {
  int nHeadRows = 0;   // head rows of print fields
  int nFootRows = 0;   // foot rows of print fields
  int nTotalRows = 0;  // rows the totals take; 0: no totals row
  // The column sums of a view that adds up its rows, one per visible column;
  // without them a summed column gets a =SUM formula over its data rows.
  bool bHasSums = false;
  QList<double> sums;
  // The text of a print field that is not a document cell (the view fills
  // its system texts); by default the field's own text.
  std::function<QString(const CFormHeadNote&)> fieldText;
};

// Head and foot rows of the document's form, no totals, the fields' texts.
KvDocSheetLayout KvDefaultSheetLayout(CKvDoc* pDoc);

// The rows as text: GBK, TAB between the visible cells, CR LF between rows,
// no break after the last row. False when the file cannot be written.
bool KvExportDocText(CKvDoc* pDoc, const QString& path);
// The document as a workbook: title, head fields, column-header blocks, data
// rows (numeric columns as numbers), totals, borders, foot fields, column
// widths and fonts from the print format. False when it cannot be written.
// *pNote (when given) receives the words on texts the workbook could not
// hold as they were ("" for none).
bool KvExportDocExcel(CKvDoc* pDoc, const QString& path, const CKvPrintFormat& format,
                      const KvDocSheetLayout& layout, QString* pNote = nullptr);

// Kinds of KvDocExportFile.
enum { kDocExportText = 0, kDocExportExcel = 1 };
// Writes the document to `path` as `kind` for the logged-in operator: false
// without the export right (nothing written), and a message when the file
// cannot be written; the export is logged only once the file is written.
// A workbook written with texts it could not hold as they were says which.
// The print format is the document's stored one.
bool KvDocExportFile(CKvDoc* pDoc, int kind, const QString& path, const KvDocSheetLayout& layout);
// "另存为": asks for the file and its kind, then KvDocExportFile behind the
// wait splash. False when cancelled or not written.
bool KvDocSaveAs(CKvDoc* pDoc, const KvDocSheetLayout& layout, QWidget* parent = nullptr);

// What the text import needs from the view.
struct KvDocTextImport {
  // Whether the table cell (row, visible column) takes typing; by default a
  // cell of a column that is typed in (not a formula or computed column).
  std::function<bool(int row, int column)> canEditCell;
  // Told after a cell got a value.
  std::function<void(int row, int column)> onCellChanged;
};

// The lines of `text` become new rows at `currentRow` (the rows from there on
// move down); field j of a line goes into visible column j when the cell
// takes typing and the column's input check accepts it, else the cell stays
// empty. Every line counts, also a last one without a line break. Returns
// the rows inserted (0 for an empty text).
int KvImportDocText(CKvDoc* pDoc, const QString& text, int currentRow, const KvDocTextImport& hooks = {});
// The file's text (GBK) for the import; false when it cannot be read or is
// larger than a text import can hold.
bool KvReadImportText(const QString& path, QString* pText);
// The folder of the last text import, kept in the yearly data file.
QString KvLastImportFolder(CKvDatabase* pYearDb);
void KvRememberImportFolder(CKvDatabase* pYearDb, const QString& folder);
// "从文本文档中载入 ...": in the remembered folder, asks for a text file,
// remembers its folder and imports it at the current row. Returns the rows
// inserted (0 when cancelled, unreadable or nothing was changed).
int KvDocLoadText(CKvDoc* pDoc, int currentRow, const KvDocTextImport& hooks, QWidget* parent = nullptr);
// Tests answer the file dialog of KvDocLoadText here: the path, or "" to cancel.
extern std::function<QString(const QString& folder)> g_kvDocLoadTextHook;

// ---- On a table-form view ----
// The view's head, foot and total rows, its column sums and its texts of
// the print fields.
KvDocSheetLayout KvViewSheetLayout(CForthView* pView);
// "从文本文档中载入 ..." at the view's current row, in edit mode only; the
// view's cell checks decide, the current row moves past the new rows.
int KvViewLoadText(CForthView* pView);
// "另存为" of the view's document with the view's layout.
bool KvViewSaveAs(CForthView* pView);
// Whether the logged-in operator may export (Save As is enabled).
bool KvCanExport();
