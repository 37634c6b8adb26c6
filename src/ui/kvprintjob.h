#pragma once
// The print engine: a print job that runs the printing procedure (print
// dialog or direct printing, document start, page loop, document end) on its
// own, and by default prints a set of positioned text items, each with its
// own font, at fixed places on the paper.
//
// A set of items with a paper size is a print layout, stored as one group of
// the parameter table SysCsTab: row 0 "纸张尺寸" holds "width length", every
// row numbered 1 or more one item. Lengths are in 0.1 mm until drawing.
//
// Printing a layout without a dialog into a PDF file:
//   CKvAppPrinter::Instance().SelectPdfFile(path);   // the application's printer
//   CKvPrintJob job;
//   job.LoadPaperSize(nCs, pDb);                      // or set the paper directly
//   CKvPrintItem scratch;
//   scratch.LoadLayout(nCs, job.m_items, pDb);         // then set texts
//   job.Print(ID_FILE_PRINT_DIRECT);
#include <QList>
#include <QRect>
#include <QSize>
#include <QString>
#include <QStringList>

#include <memory>

#include "data/syscsrecord.h"
#include "res/kvresid.h"

class CKvDatabase;
class CKvPrintDC;
class QPrinter;
class QWidget;

// The size a print preview window opens at: the page whole, at a size one
// reads it, within the screen `near` is on (the primary screen for null).
// With the paper's size (any unit) and what the window holds besides the
// page (`chrome`, pixels), a landscape page gets a window wide enough to
// show it as tall as a portrait one, as far as the screen allows.
QSize KvPreviewWindowSize(const QWidget* near, const QSize& paper = QSize(), const QSize& chrome = QSize());
// The same on a screen whose free area is `available`.
QSize KvPreviewWindowSize(const QSize& available, const QSize& paper, const QSize& chrome);

// One positioned text of a print layout.
class CKvPrintItem {
 public:
  CKvPrintItem();
  CKvPrintItem(const CKvPrintItem&) = default;
  CKvPrintItem& operator=(const CKvPrintItem&) = default;

  // Back to the defaults: no name or text, kind 0, at (0, 0), the default
  // font (宋体, height 14, weight 400), no wrapping.
  void Clear();

  // kind = CsN, name = CsNa, numbers and face parsed from CsVal.
  void FromRecord(const CSysCsRecord& rec);
  // CsN, CsNa and CsVal of the item; Cs and the database stay as they are.
  void ToRecord(CSysCsRecord* pRec) const;
  // The stored form: "x y height weight italic underline+10*wrap face".
  QString StoredForm() const;

  // Reads row (nCs, nCsN); a missing row gives the defaults with kind 0.
  // 1 found, 0 no row, -1 no database.
  int Load(int nCs, int nCsN, CKvDatabase* pDb);
  // Appends a copy of this item, read from each row of group nCs numbered 1
  // or more, in number order; returns the size of `items` afterwards.
  int LoadLayout(int nCs, QList<CKvPrintItem>& items, CKvDatabase* pDb);
  // Inserts the item as row (nCs, kind). Callers delete old rows first.
  // Engine errors reach the caller.
  void Save(int nCs, CKvDatabase* pDb) const;

  // The printed text (the name for kind 1000 or more, else the text) cut
  // into lines of at most the wrap width in GBK bytes, never inside a
  // character; at least one line. Returns the number of lines.
  int SplitText(QStringList& lines) const;

  QString Name;  // the printed text itself when the kind is 1000 or more
  QString Text;  // printed when the kind is below 1000; never stored
  int Kind = 0;
  int X = 0;          // 0.1 mm from the printable area's left edge
  int Y = 0;          // 0.1 mm from its top: the top of the text line
  int Height = 14;    // hundredths of an inch (units of 0.25394735772853 mm)
  int Weight = 400;
  int Italic = 0;
  int Underline = 0;  // 0 to 9 when stored
  int WrapWidth = 0;  // longest line in bytes; 0 or less: no wrapping
  QString Face;
};

// The framework's print information of one printing.
struct CKvPrintInfo {
  // The printer drawn on: from the print dialog or, printing directly, the
  // application's printer.
  std::unique_ptr<QPrinter> m_pPrinter;
  bool m_bDirect = false;
  bool m_bContinuePrinting = true;
  int m_nCurPage = 1;
  int m_nNumPreviewPages = 0;
  QRect m_rectDraw;
  QString m_strPageDesc;

  CKvPrintInfo();
  ~CKvPrintInfo();
  void SetMinPage(int n) { m_nMinPage = n; }
  void SetMaxPage(int n) { m_nMaxPage = n; }
  int GetMinPage() const { return m_nMinPage; }
  int GetMaxPage() const { return m_nMaxPage; }
  int GetFromPage() const { return m_nFromPage; }
  int GetToPage() const { return m_nToPage; }
  void SetFromPage(int n) { m_nFromPage = n; }
  void SetToPage(int n) { m_nToPage = n; }

 private:
  int m_nMinPage = 1;
  int m_nMaxPage = 0xFFFF;
  int m_nFromPage = 1;
  int m_nToPage = 0xFFFF;
};

class CKvPrintJob {
 public:
  CKvPrintJob();
  virtual ~CKvPrintJob();
  CKvPrintJob(const CKvPrintJob&) = delete;
  CKvPrintJob& operator=(const CKvPrintJob&) = delete;

  // Paper size from row (nCs, 0), "%d%d"; unchanged when there is no row.
  void LoadPaperSize(int nCs, CKvDatabase* pDb);
  // Replaces row (nCs, 0) by "纸张尺寸" with "width length".
  void SavePaperSize(int nCs, CKvDatabase* pDb) const;

  // Prints: ID_FILE_PRINT with the print dialog, ID_FILE_PRINT_DIRECT on the
  // application's printer without one. True when the document was printed.
  virtual bool Print(int nCmdID);
  // Sets the paper up on the application's printer (one page), then
  // DoPreparePrinting.
  virtual bool OnPreparePrinting(CKvPrintInfo* pInfo);
  // The printer to draw on: the application's printer when direct (the
  // print dialog when it has none), else the print dialog.
  virtual bool DoPreparePrinting(CKvPrintInfo* pInfo);
  virtual void OnPrepareDC(CKvPrintDC* pDC, CKvPrintInfo* pInfo) {}
  virtual void OnBeginPrinting(CKvPrintDC* pDC, CKvPrintInfo* pInfo) {}
  // Draws the page: every item in order.
  virtual void OnPrint(CKvPrintDC* pDC, CKvPrintInfo* pInfo);
  virtual void OnEndPrinting(CKvPrintDC* pDC, CKvPrintInfo* pInfo) {}

  // Draws one item at its place with its font; several lines are centred
  // on the line that starts at the item's y.
  void DrawPrintItem(CKvPrintDC* pDC, CKvPrintItem item);

  // The first line's top (device units) of `lines` lines of `lineHeight`
  // whose block is centred on the line starting at y.
  static int FirstLineTop(int y, int lines, int lineHeight) { return y - ((lines - 1) * lineHeight) / 2; }

  int m_nPaperWidth = 2100;   // 0.1 mm
  int m_nPaperLength = 2970;  // 0.1 mm
  QList<CKvPrintItem> m_items;
  // What the job prints, in the name of its own PDF file (see
  // CKvAppPrinter::DirectJobFile).
  QString m_strJobKind = QStringLiteral("打印");
  // The PDF file the last Print wrote; "" when it printed on a printer or
  // printed nothing.
  QString m_strPrintedFile;
};
