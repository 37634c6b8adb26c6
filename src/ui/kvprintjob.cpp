#include "ui/kvprintjob.h"

#include <QApplication>
#include <QCoreApplication>
#include <QEventLoop>
#include <QFileDialog>
#include <QMainWindow>
#include <QPointer>
#include <QPrintDialog>
#include <QPrinter>
#include <QScreen>

#include <algorithm>
#include <optional>

#include "data/kvdatabase.h"
#include "framework/kvactivation.h"
#include "framework/kvmessagebox.h"
#include "res/kvresources.h"
#include "ui/kvfonts.h"
#include "ui/kvprintdc.h"
#include "ui/kvprinterpaper.h"
#include "util/kvgbk.h"
#include "util/kvnumtext.h"
#include "util/kvreporttool.h"

// ---- CKvPrintItem ---------------------------------------------------------------

CKvPrintItem::CKvPrintItem() { Clear(); }

void CKvPrintItem::Clear() {
  const KvLogFont font = CKvReportTool::DefaultLogFont();
  Name.clear();
  Text.clear();
  Kind = 0;
  X = Y = 0;
  Height = font.lfHeight;
  Weight = font.lfWeight;
  Italic = font.lfItalic;
  Underline = font.lfUnderline;
  WrapWidth = 0;
  Face = font.lfFaceName;
}

void CKvPrintItem::FromRecord(const CSysCsRecord& rec) {
  Clear();
  Kind = rec.CsN;
  Name = rec.CsNa;
  // Each number counts only when a blank follows it; the rest after the
  // sixth is the face.
  int combined = Underline;
  int* const fields[6] = {&X, &Y, &Height, &Weight, &Italic, &combined};
  QString rest = rec.CsVal;
  bool complete = true;
  for (int* field : fields) {
    const qsizetype blank = rest.indexOf(QLatin1Char(' '));
    if (blank < 0) {
      complete = false;
      break;
    }
    int used = 0;
    const int value = kvnum::ScanIntInRange(QStringView(rest).left(blank), &used);
    if (used > 0) *field = value;
    rest = rest.mid(blank + 1);
    qsizetype lead = 0;
    while (lead < rest.size() && rest[lead] == QLatin1Char(' ')) ++lead;
    rest = rest.mid(lead);
  }
  if (complete && !rest.isEmpty()) Face = rest;
  WrapWidth = combined / 10;
  Underline = combined % 10;
}

QString CKvPrintItem::StoredForm() const {
  return QStringLiteral("%1 %2 %3 %4 %5 %6 %7")
      .arg(X)
      .arg(Y)
      .arg(Height)
      .arg(Weight)
      .arg(Italic)
      .arg(Underline + 10 * WrapWidth)
      .arg(Face);
}

void CKvPrintItem::ToRecord(CSysCsRecord* pRec) const {
  pRec->CsN = Kind;
  pRec->CsNa = Name;
  pRec->CsVal = StoredForm();
}

int CKvPrintItem::Load(int nCs, int nCsN, CKvDatabase* pDb) {
  CSysCsRecord rec;
  const int result = CSysCsRecord(pDb).Select(nCs, nCsN, &rec, pDb);
  FromRecord(rec);
  return result;
}

int CKvPrintItem::LoadLayout(int nCs, QList<CKvPrintItem>& items, CKvDatabase* pDb) {
  QList<CSysCsRecord> rows;
  CSysCsRecord(pDb).SelectAll(nCs, &rows, pDb);
  for (const CSysCsRecord& row : rows) {
    if (row.CsN < 1) continue;
    FromRecord(row);
    items.append(*this);
  }
  return int(items.size());
}

void CKvPrintItem::Save(int nCs, CKvDatabase* pDb) const {
  CSysCsRecord rec;
  ToRecord(&rec);
  rec.Cs = nCs;
  // A row the table refuses must not be taken for saved.
  CSysCsRecord(pDb).Insert(rec, pDb, dbFailOnError);
}

int CKvPrintItem::SplitText(QStringList& lines) const {
  lines.clear();
  QString source = Kind >= 1000 ? Name : Text;
  int w = WrapWidth;
  if (w <= 0) w = kvgbk::Length(source);
  if (w <= 1) w = 2;
  while (kvgbk::Length(source) > w) {
    // The characters that lie wholly within w bytes: a double-byte character
    // crossing byte w goes whole to the next line.
    QString line = kvgbk::Left(source, w);
    if (line.isEmpty()) line = source.left(kvgbk::CharUnits(source, 0));
    lines.append(line);
    source = source.mid(line.size());
  }
  lines.append(source);
  return int(lines.size());
}

// ---- CKvPrintInfo ---------------------------------------------------------------

CKvPrintInfo::CKvPrintInfo() = default;
CKvPrintInfo::~CKvPrintInfo() = default;

// ---- CKvPrintJob ----------------------------------------------------------------

namespace {

// The program's main window: disabled while a document prints, its title
// names the document.
QWidget* MainWindow() {
  for (QWidget* w : QApplication::topLevelWidgets())
    if (qobject_cast<QMainWindow*>(w) && w->isVisible()) return w;
  return nullptr;
}

// The main window disabled while a document prints, so that no command runs
// in between, and enabled again when it ends, also when drawing a page
// throws. Disabling took the keyboard from the widget that had it, and
// enabling gives it to none: the window's widget that had it before gets it
// back (noted from the window itself, which keeps it while a dialog or the
// window manager has the activation).
class DisabledWhilePrinting {
 public:
  explicit DisabledWhilePrinting(QWidget* window) : m_pWindow(window) {
    if (!m_pWindow) return;
    m_keyboard.emplace(m_pWindow);
    m_pWindow->setEnabled(false);
  }
  ~DisabledWhilePrinting() { Enable(); }
  DisabledWhilePrinting(const DisabledWhilePrinting&) = delete;
  DisabledWhilePrinting& operator=(const DisabledWhilePrinting&) = delete;
  void Enable() {
    if (!m_pWindow) return;
    m_pWindow->setEnabled(true);
    m_pWindow = nullptr;
    m_keyboard.reset();
  }

 private:
  QPointer<QWidget> m_pWindow;
  std::optional<CKvKeepKeyboard> m_keyboard;
};

// Asks for the PDF file when the printer prints to one without a name yet.
bool AskOutputFile(QPrinter* printer) {
  if (printer->outputFormat() != QPrinter::PdfFormat || !printer->outputFileName().isEmpty()) return true;
  const QString path = QFileDialog::getSaveFileName(MainWindow(), QStringLiteral("印出到文件"),
                                                    QStringLiteral("Output.pdf"),
                                                    QStringLiteral("PDF 文件 (*.pdf);;所有文件 (*)"));
  if (path.isEmpty()) return false;
  printer->setOutputFileName(path);
  CKvAppPrinter::Instance().TakeFromPrinter(*printer);
  return true;
}

// A printer set as the application's printer settings say.
std::unique_ptr<QPrinter> AppPrinter() {
  const CKvAppPrinter& app = CKvAppPrinter::Instance();
  auto printer = std::make_unique<QPrinter>(QPrinter::HighResolution);
  KvDevMode devMode;
  if (app.DevMode()) devMode = *app.DevMode();
  devMode.printerName = app.PrinterName();
  devMode.outputFile = app.OutputFile();
  if (!KvConfigurePrinter(printer.get(), devMode)) return nullptr;
  return printer;
}

// The print dialog on the application's printer; the choice becomes the
// application's printer. False on Cancel.
bool RunPrintDialog(CKvPrintInfo* pInfo) {
  if (!pInfo->m_pPrinter) pInfo->m_pPrinter = AppPrinter();
  if (!pInfo->m_pPrinter) pInfo->m_pPrinter = std::make_unique<QPrinter>(QPrinter::HighResolution);
  QPrintDialog dialog(pInfo->m_pPrinter.get(), MainWindow());
  dialog.setMinMax(pInfo->GetMinPage(), pInfo->GetMaxPage());
  dialog.setFromTo(pInfo->GetFromPage(), pInfo->GetToPage());
  dialog.setOption(QAbstractPrintDialog::PrintPageRange, true);
  if (dialog.exec() != QDialog::Accepted) return false;
  if (dialog.printRange() == QAbstractPrintDialog::PageRange) {
    pInfo->SetFromPage(dialog.fromPage());
    pInfo->SetToPage(dialog.toPage());
  } else {
    pInfo->SetFromPage(pInfo->GetMinPage());
    pInfo->SetToPage(pInfo->GetMaxPage());
  }
  QPrinter* printer = pInfo->m_pPrinter.get();
  if (printer->outputFormat() == QPrinter::PdfFormat) printer->setResolution(KV_PDF_RESOLUTION);
  printer->setFullPage(true);
  printer->setPageMargins(QMarginsF(0, 0, 0, 0));
  CKvAppPrinter::Instance().TakeFromPrinter(*printer);
  return true;
}

}  // namespace

CKvPrintJob::CKvPrintJob() = default;
CKvPrintJob::~CKvPrintJob() = default;

void CKvPrintJob::LoadPaperSize(int nCs, CKvDatabase* pDb) {
  CSysCsRecord rec;
  if (CSysCsRecord(pDb).Select(nCs, 0, &rec, pDb) != 1) return;
  // "%d%d": each number is taken when it reads.
  int used = 0;
  const int width = kvnum::ScanIntInRange(rec.CsVal, &used);
  if (used == 0) return;
  m_nPaperWidth = width;
  int used2 = 0;
  const int length = kvnum::ScanIntInRange(QStringView(rec.CsVal).mid(used), &used2);
  if (used2 > 0) m_nPaperLength = length;
}

void CKvPrintJob::SavePaperSize(int nCs, CKvDatabase* pDb) const {
  CSysCsRecord(pDb).Store(nCs, 0, QStringLiteral("纸张尺寸"),
                          QStringLiteral("%1 %2").arg(m_nPaperWidth).arg(m_nPaperLength), pDb);
}

bool CKvPrintJob::OnPreparePrinting(CKvPrintInfo* pInfo) {
  PAPER_SPEC spec;
  spec[0] = m_nPaperWidth;
  spec[1] = m_nPaperLength;
  spec[4] = spec[5] = spec[6] = spec[7] = -1;
  if (!KvPreparePrinterPaper(&spec, nullptr)) return false;
  pInfo->SetMinPage(1);
  pInfo->SetMaxPage(1);
  return DoPreparePrinting(pInfo);
}

bool CKvPrintJob::DoPreparePrinting(CKvPrintInfo* pInfo) {
  if (pInfo->GetMaxPage() < pInfo->GetMinPage()) pInfo->SetMaxPage(pInfo->GetMinPage());
  if (pInfo->m_bDirect) {
    if (!pInfo->m_pPrinter) {
      if (CKvAppPrinter::Instance().HasPrinter()) {
        pInfo->m_pPrinter = AppPrinter();
        if (!pInfo->m_pPrinter) return false;
        const QString own = CKvAppPrinter::Instance().DirectJobFile(m_strJobKind);
        if (!own.isEmpty()) pInfo->m_pPrinter->setOutputFileName(own);
      } else if (!RunPrintDialog(pInfo)) {
        return false;
      }
    }
    pInfo->SetFromPage(pInfo->GetMinPage());
    pInfo->SetToPage(pInfo->GetMaxPage());
  } else {
    pInfo->SetFromPage(pInfo->GetMinPage());
    pInfo->SetToPage(pInfo->GetMaxPage());
    if (!RunPrintDialog(pInfo)) return false;
  }
  if (!pInfo->m_pPrinter) return false;
  pInfo->m_nNumPreviewPages = 1;
  return true;
}

QSize KvPreviewWindowSize(const QSize& available, const QSize& paper, const QSize& chrome) {
  // Room left for the window's frame and the desktop's panels.
  const QSize room = available * 9 / 10;
  QSize size = QSize(720, 900).boundedTo(room);
  if (paper.isEmpty()) return size;
  // As wide as the page asks at the window's height (a landscape page
  // wider than the window would be shown small), within the screen.
  const int pageHeight = size.height() - chrome.height();
  const int wide = chrome.width() + int(qint64(pageHeight) * paper.width() / paper.height());
  size.setWidth(std::clamp(wide, size.width(), std::max(size.width(), room.width())));
  return size;
}

QSize KvPreviewWindowSize(const QWidget* near, const QSize& paper, const QSize& chrome) {
  const QScreen* screen = near ? near->screen() : QGuiApplication::primaryScreen();
  return KvPreviewWindowSize(screen ? screen->availableGeometry().size() : QSize(800, 1000), paper, chrome);
}

bool CKvPrintJob::Print(int nCmdID) {
  m_strPrintedFile.clear();
  CKvPrintInfo info;
  info.m_bDirect = nCmdID == ID_FILE_PRINT_DIRECT;
  if (!OnPreparePrinting(&info)) return false;
  QPrinter* printer = info.m_pPrinter.get();
  if (!AskOutputFile(printer)) return false;

  QWidget* mainWindow = MainWindow();
  printer->setDocName(kvgbk::Left(mainWindow ? mainWindow->windowTitle() : QString(), 31));

  CKvPrintDoc doc(printer);
  CKvPrintDC* dc = doc.DC();
  OnBeginPrinting(dc, &info);
  DisabledWhilePrinting disabled(mainWindow);
  if (!doc.StartDoc()) {
    disabled.Enable();
    OnEndPrinting(dc, &info);
    KvMessageBox(KvLoadString(IDP_FAILED_TO_START_PRINT), QString(), KVMB_ICONERROR);
    return false;
  }

  const int minPage = info.GetMinPage();
  const int maxPage = info.GetMaxPage();
  const int start = std::clamp(info.GetFromPage(), minPage, maxPage);
  const int end = std::clamp(info.GetToPage(), minPage, maxPage);
  const int step = end >= start ? 1 : -1;
  const int limit = end == 0xFFFF ? 0xFFFF : end + step;
  bool error = false;
  for (info.m_nCurPage = start; info.m_nCurPage != limit; info.m_nCurPage += step) {
    OnPrepareDC(dc, &info);
    if (!info.m_bContinuePrinting) break;
    info.m_rectDraw = QRect(0, 0, dc->GetDeviceCaps(CKvPrintDC::HORZRES), dc->GetDeviceCaps(CKvPrintDC::VERTRES));
    if (!doc.StartPage()) {
      error = true;
      break;
    }
    OnPrepareDC(dc, &info);
    OnPrint(dc, &info);
    if (!doc.EndPage()) {
      error = true;
      break;
    }
    // What waits while the document prints, except the user's input: the
    // main window is disabled, so no command can run in between.
    QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
  }
  bool printed = false;
  if (error)
    doc.AbortDoc();
  else
    printed = doc.EndDoc();
  disabled.Enable();
  OnEndPrinting(dc, &info);
  if (printed && printer->outputFormat() == QPrinter::PdfFormat) m_strPrintedFile = printer->outputFileName();
  return printed;
}

void CKvPrintJob::OnPrint(CKvPrintDC* pDC, CKvPrintInfo* pInfo) {
  for (const CKvPrintItem& item : m_items) DrawPrintItem(pDC, item);
}

void CKvPrintJob::DrawPrintItem(CKvPrintDC* pDC, CKvPrintItem item) {
  const double kx = pDC->PerTenthMmX();
  const double ky = pDC->PerTenthMmY();
  KvLogFont lf = CKvReportTool::DefaultLogFont();
  lf.lfHeight = int(item.Height * ky * 2.5394735772853);
  lf.lfWeight = item.Weight;
  lf.lfItalic = item.Italic & 0xFF;
  lf.lfUnderline = item.Underline & 0xFF;
  lf.lfFaceName = kvgbk::Left(item.Face, 31);
  const int x = int(item.X * kx);
  const int y = int(item.Y * ky);

  const QFont previous = pDC->SelectFont(KvCreateFont(lf));
  const int lineHeight = pDC->GetTextExtent(QStringLiteral("A")).height();
  QStringList lines;
  const int n = item.SplitText(lines);
  int top = FirstLineTop(y, n, lineHeight);
  for (const QString& line : lines) {
    pDC->TextOut(x, top, line);
    top += lineHeight;
  }
  pDC->SelectFont(previous);
}
