#pragma once
// Spreadsheet output. The exports talk to a workbook through the objects a
// spreadsheet program's automation offers (application, workbooks, workbook,
// sheets, worksheet, range, font, borders); here those objects gather every
// cell's value and look in memory, and SaveAs writes the whole workbook once
// as an .xlsx file (the writer cannot come back to a cell once written).
#include <QString>
#include <QVariant>

#include <functional>
#include <memory>
#include <vector>

namespace kvxls {
struct Book;
struct Sheet;
}  // namespace kvxls

// Constants of the automation interface that the exports pass.
enum : int {
  xlLeft = -4131,
  xlRight = -4152,
  xlCenter = -4108,
  xlGeneral = 1,
  xlJustify = -4130,
  xlTop = -4160,
  xlBottom = -4107,
  xlContinuous = 1,
  xlDash = -4115,
  xlDot = -4118,
  xlDouble = -4119,
  xlLineStyleNone = -4142,
  xlHairline = 1,
  xlThin = 2,
  xlMedium = -4138,
  xlThick = 4,
  xlUnderlineStyleNone = -4142,
  xlUnderlineStyleSingle = 2,
  xlUnderlineStyleDouble = -4119,
  xlEdgeLeft = 7,
  xlEdgeTop = 8,
  xlEdgeBottom = 9,
  xlEdgeRight = 10,
};

// A wrapper holds one object; a call on an empty wrapper does nothing.
class CExcelRange;

class CExcelFont {
 public:
  CExcelFont() = default;
  bool IsAttached() const { return m_sheet != nullptr; }
  void SetBold(const QVariant& v);
  void SetItalic(const QVariant& v);
  void SetName(const QVariant& v);
  void SetSize(const QVariant& v);
  void SetUnderline(const QVariant& v);

 private:
  friend class CExcelRange;
  std::shared_ptr<kvxls::Book> m_book;
  kvxls::Sheet* m_sheet = nullptr;
  int m_r1 = 0, m_c1 = 0, m_r2 = 0, m_c2 = 0;
};

class CExcelBorders {
 public:
  CExcelBorders() = default;
  bool IsAttached() const { return m_sheet != nullptr; }
  // The border of one edge (xlEdgeLeft .. xlEdgeRight).
  CExcelBorders GetItem(long index) const;
  void SetLineStyle(const QVariant& v);
  void SetWeight(const QVariant& v);

 private:
  friend class CExcelRange;
  std::shared_ptr<kvxls::Book> m_book;
  kvxls::Sheet* m_sheet = nullptr;
  int m_r1 = 0, m_c1 = 0, m_r2 = 0, m_c2 = 0;
  int m_edge = 0;  // 0: the collection
};

class CExcelRange {
 public:
  CExcelRange() = default;
  bool IsAttached() const { return m_sheet != nullptr; }
  CExcelBorders GetBorders() const;
  CExcelFont GetFont() const;
  CExcelRange GetResize(const QVariant& rows, const QVariant& columns) const;
  void SetColumnWidth(const QVariant& v);
  void SetRowHeight(const QVariant& v);
  void SetFormula(const QVariant& v);
  void SetValue(const QVariant& v);
  void SetHorizontalAlignment(const QVariant& v);
  void SetVerticalAlignment(const QVariant& v);
  void SetWrapText(const QVariant& v);
  void SetNumberFormat(const QVariant& v);
  void SetNumberFormatLocal(const QVariant& v);
  void Merge(const QVariant& across = QVariant());

 private:
  friend class CExcelWorksheet;
  std::shared_ptr<kvxls::Book> m_book;
  kvxls::Sheet* m_sheet = nullptr;
  int m_r1 = 0, m_c1 = 0, m_r2 = 0, m_c2 = 0;
};

class CExcelWorksheet {
 public:
  CExcelWorksheet() = default;
  bool IsAttached() const { return m_sheet != nullptr; }
  // "A1", "B3:D4", or two single cells.
  CExcelRange GetRange(const QVariant& cell1, const QVariant& cell2 = QVariant()) const;

 private:
  friend class CExcelSheets;
  std::shared_ptr<kvxls::Book> m_book;
  kvxls::Sheet* m_sheet = nullptr;
};

class CExcelSheets {
 public:
  CExcelSheets() = default;
  CExcelWorksheet GetItem(const QVariant& index) const;

 private:
  friend class CExcelWorkbook;
  std::shared_ptr<kvxls::Book> m_book;
};

class CExcelWorkbook {
 public:
  CExcelWorkbook() = default;
  bool IsAttached() const { return m_book != nullptr; }
  CExcelSheets GetSheets() const;
  // Writes the workbook as .xlsx; false when the file cannot be written.
  bool SaveAs(const QString& fileName);
  void Close();
  // The texts the workbook could not hold as they were given: characters
  // that a workbook's XML cannot hold (U+FFFE, U+FFFF, a lone surrogate)
  // replaced by U+FFFD, and a text past a cell's kMaxCellText characters
  // cut there. The words an export adds to its result, naming the cells;
  // "" when every text went in as it was.
  QString AlteredTextsNote() const;
  static constexpr int kMaxCellText = 32767;

 private:
  friend class CExcelWorkbooks;
  std::shared_ptr<kvxls::Book> m_book;
};

class CExcelWorkbooks {
 public:
  CExcelWorkbook Add();
  void Close() {}
};

class CExcelApplication {
 public:
  // Always available: the workbook is written in-process.
  bool CreateDispatch(const QString& progId) { return progId == QLatin1String("Excel.Application"); }
  CExcelWorkbooks GetWorkbooks() const { return {}; }
  void SetDisplayAlerts(bool) {}
  void SetUserControl(bool) {}
  void Quit() {}
};

// The result an export shows when its workbook was written with texts it
// could not hold as they were (`note`: CExcelWorkbook::AlteredTextsNote).
QString KvWorkbookWrittenWithNote(const QString& path, const QString& note);

// Starts the spreadsheet service for an export: user control on, alerts
// off, a new workbook and its first sheet. False, after the message that
// the service cannot be created, when it cannot.
bool KvStartWorkbook(CExcelApplication& app, CExcelWorkbook* pBook, CExcelWorksheet* pSheet);

// A whole table as a workbook: a header row (bold, bordered) and the rows;
// texts that read as numbers in a column marked numeric are written as
// numbers. Written through a temporary file, so an existing file is replaced
// only by a complete one.
bool KvExportTableToXlsx(const QString& path, const QStringList& headers,
                         const std::vector<QStringList>& rows, const QList<bool>& numericColumns = {});
// The same as GBK text, columns separated by TAB, lines by CR LF.
bool KvExportTableToText(const QString& path, const QStringList& headers,
                         const std::vector<QStringList>& rows);

// Rows as GBK text: cells separated by TAB, rows by CR LF; the last row ends
// with CR LF only when `breakAfterLast`. `cellsOf` fills the cells of a row.
// Written through a temporary file, so an existing file is replaced only by
// a complete one; false when the file cannot be written.
bool KvExportRowsToText(const QString& path, int nRows, const std::function<void(int row, QStringList& cells)>& cellsOf,
                        bool breakAfterLast = true);

class CKvListModel;
// A list's rows under its column titles: numeric columns as their values
// (a blank cell stays blank), other columns as their texts.
bool KvExportListToXlsx(const QString& path, const CKvListModel& model);
// The rows as shown, as GBK text.
bool KvExportListToText(const QString& path, const CKvListModel& model);
