#pragma once
// Printer paper forms and page metrics.
//
// Everything the program prints is laid out on a paper of a given size in
// 0.1 mm. Before printing, the requested paper is looked for among the
// papers the printer offers (or set up as the user-defined form
// "晴川宇自定义纸"), put into the printer settings with the orientation,
// and the real page is measured: physical paper, printable area, unprintable
// margins and resolution.
//
// A printer is named by its printer name; the empty name is the PDF writer,
// which prints to a file at a fixed 600 dpi so that the device-unit
// arithmetic of the print code is the same on every machine. The PDF writer
// offers every standard paper size and any user-defined one, and prints to
// the paper's edge (no unprintable margins).
//
// Paper identifiers: the Windows paper number where the paper has one
// (DMPAPER_xxx, A4 = 9), 1000 + Qt's page-size id for a standard paper
// without one, KV_PAPER_FORM for the form "晴川宇自定义纸", 3000 + the list
// position for a driver's own paper; DMPAPER_USER (256) is a user-defined
// size given by width and length.
#include <QList>
#include <QPageSize>
#include <QPoint>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>

class QPrinter;

// The user-defined size: the size goes into the settings directly.
inline constexpr int DMPAPER_USER = 256;
// The one user-defined form the program sets up on a printer.
inline constexpr int KV_PAPER_FORM = 2000;
// Resolution of PDF output, dots per inch.
inline constexpr int KV_PDF_RESOLUTION = 600;
// Orientations as the printer settings hold them.
inline constexpr int DMORIENT_PORTRAIT = 1;
inline constexpr int DMORIENT_LANDSCAPE = 2;

// Ten ints exchanged with the paper setup. In: [0] paper width and [1] paper
// length (0.1 mm, portrait terms; -1 x -1 lists the printer's papers), [4..7]
// least allowed left, top, right, bottom margin (-1 in all four: no margin
// test), [8] landscape flag. Out, once the paper has been applied: [0], [1]
// physical page, [2], [3] printable size, [4..7] unprintable left, top,
// right, bottom margin (0.1 mm, as the turned page shows them), [8], [9]
// horizontal and vertical resolution (dots per inch).
struct PAPER_SPEC {
  int v[10] = {0, 0, 0, 0, 0, 0, 0, 0, 0, 0};
  int& operator[](int i) { return v[i]; }
  int operator[](int i) const { return v[i]; }
};

// One axis of a printer page in 0.001 mm: physical size, printable size, near
// offset (unprintable margin at the left or top), far margin.
struct PAGE_AXIS {
  int nSize = 0;
  int nPrintable = 0;
  int nOffset = 0;
  int nFarMargin = 0;
};

// The printer settings a paper setup completes: what the application keeps
// as its printer settings and what a printer is configured from.
struct KvDevMode {
  QString printerName;  // "" = the PDF writer
  QString outputFile;   // the PDF file; "" = not chosen yet
  int paperId = 9;
  int paperWidth = 2100;   // 0.1 mm, portrait
  int paperLength = 2970;  // 0.1 mm, portrait
  int orientation = DMORIENT_PORTRAIT;
  int resolution = 0;  // dots per inch; 0 = the printer's own
  QPageSize pageSize = QPageSize(QPageSize::A4);
};

// The device capabilities print code computes with, in device units unless
// said otherwise; the printable area is the page less its unprintable margins.
struct KvDeviceCaps {
  int horzRes = 0;         // printable width
  int vertRes = 0;         // printable height
  int horzSize = 0;        // printable width, mm
  int vertSize = 0;        // printable height, mm
  int logPixelsX = 0;      // dots per inch
  int logPixelsY = 0;
  int physicalWidth = 0;   // whole page
  int physicalHeight = 0;
  int physicalOffsetX = 0; // unprintable left margin
  int physicalOffsetY = 0; // unprintable top margin
};

// The caps of a printer as its page layout (paper, orientation, the device's
// minimum margins) and resolution give them.
KvDeviceCaps KvGetDeviceCaps(const QPrinter* pDC);

// Configures a printer from settings: PDF output at 600 dpi for the PDF
// writer, else the named printer; the paper and orientation; full-page mode
// with no margins of Qt's own. False when the printer does not exist.
bool KvConfigurePrinter(QPrinter* pDC, const KvDevMode& devMode);

// Page geometry of the printer in 0.001 mm.
void GetPrinterPageMetrics(const QPrinter* pDC, PAGE_AXIS* pHorz, PAGE_AXIS* pVert);

// sPort: "FILE:" for the PDF writer, the printer's own name for an installed
// printer, "" when no printer has that name (case-sensitive). False when the
// printers cannot be listed (never here).
bool GetPrinterPort(const QString& printer, QString& sPort);

// Appends each paper the printer offers: name (at most 64 characters),
// identifier and size (x width, y length, 0.1 mm), in the printer's order;
// the form "晴川宇自定义纸" last when one was set up and the printer takes
// user-defined sizes. Returns the count; -1 (nothing appended) for an
// unknown printer. The lists are not emptied first.
int EnumPrinterPapers(const QString& printer, const QString& sPort, QStringList& names, QList<int>& ids,
                      QList<QPoint>& sizes);

// One message box listing the printer's papers; returns their number.
int ShowPrinterPapers(const QString& printer, const QString& sPort);

// Index of the paper chosen for a size: the first that is the user-defined
// size or measures within 1 mm of width and length (in the given
// orientation); -1 when none.
int KvMatchPaper(const QList<int>& ids, const QList<QPoint>& sizes, int nWidth, int nLength);

// The paper identifier for a size; sets the form "晴川宇自定义纸" up when no
// paper matches. False (after its message) when the printer cannot take it.
bool FindPrinterPaper(const QString& printer, const QString& sPort, int nWidth, int nLength, int* pnPaperId);

// Puts the form "晴川宇自定义纸" of that size on the printer, replacing the
// previous one. A printer has no form list of its own here: the form is kept
// for the run, per printer.
bool AddCustomPaperForm(const QString& printer, int nWidth, int nLength);

// Writes the paper and orientation into pDevMode (the other orientation when
// bAsGiven is false), completes it, configures a printer with it (pDC when
// given, else a temporary one) and measures the page into pResult.
bool ApplyPrinterPaper(const QString& printer, int nPaperId, int nWidth, int nLength, int nOrientation,
                       bool bAsGiven, KvDevMode* pDevMode, PAPER_SPEC* pResult, QPrinter* pDC);

// Whether a measured page (W x L, 0.1 mm) is the requested paper (portrait
// width and length, turned for landscape), either way round, within 1 mm.
bool KvPaperSizeAccepted(int nWidth, int nLength, bool bLandscape, int nMeasuredW, int nMeasuredL);

// The whole setup: finds the paper, applies it, checks the measured size and
// the least margins. Null (after at most one message) on failure or for the
// paper list (-1 x -1). pSpec holds the measured page once applied.
std::unique_ptr<KvDevMode> SetupPrinterPaper(const QString& printer, PAPER_SPEC* pSpec, QPrinter* pDC);

// ---- The application's printer ----------------------------------------------
// The printer the program prints on (its device names) and its settings
// after the last paper setup (its device mode). One per process; the
// application object sets papers up through it.
class CKvAppPrinter {
 public:
  static CKvAppPrinter& Instance();

  // True once a printer has been chosen (or taken as the default).
  bool HasPrinter() const { return m_bHasPrinter; }
  const QString& PrinterName() const { return m_strPrinter; }
  // The PDF file the PDF writer prints to ("" asks at printing).
  const QString& OutputFile() const { return m_strOutputFile; }
  // The settings after the last successful setup; null when none.
  const KvDevMode* DevMode() const { return m_pDevMode.get(); }

  // Chooses a printer ("" = the PDF writer); the settings are dropped.
  void SelectPrinter(const QString& printer);
  // Chooses the PDF writer printing every job into `path`, without asking.
  void SelectPdfFile(const QString& path);
  // The file a job without a print dialog (a receipt) writes when the PDF
  // writer prints: a new one of its own in the data folder's print folder,
  // "<kind>_<date>_<time>.pdf", so that it never replaces a file the user
  // chose for another job. "" when another printer prints, or when a file
  // was chosen for every job (SelectPdfFile).
  QString DirectJobFile(const QString& kind) const;
  // Takes the printer, file and settings a print dialog ended with.
  void TakeFromPrinter(const QPrinter& printer);
  // Forgets printer and settings (as at start).
  void Reset();

  // When no printer is chosen yet, takes the default printer (the PDF writer
  // when the machine has none); then sets the requested paper up on it and
  // keeps the resulting settings. Returns true when settings resulted; after
  // a failure no settings are held (the printer stays chosen).
  bool PreparePaper(PAPER_SPEC* pSpec, QPrinter* pDC);

  // Unprintable left and top margin (0.1 mm) of the last paper set up.
  int PaperOffsetX() const { return m_nPaperOffsetX; }
  int PaperOffsetY() const { return m_nPaperOffsetY; }

 private:
  bool m_bHasPrinter = false;
  QString m_strPrinter;
  QString m_strOutputFile;
  bool m_bFileForEveryJob = false;
  std::unique_ptr<KvDevMode> m_pDevMode;
  int m_nPaperOffsetX = 0;
  int m_nPaperOffsetY = 0;
};

// How a print asks the application to set its paper up. The application
// object installs its own (which also keeps the paper offsets); without one,
// CKvAppPrinter::PreparePaper runs.
using KvPreparePaperHook = std::function<bool(PAPER_SPEC* pSpec, QPrinter* pDC)>;
void KvSetPreparePaperHook(KvPreparePaperHook hook);
bool KvPreparePrinterPaper(PAPER_SPEC* pSpec, QPrinter* pDC);
