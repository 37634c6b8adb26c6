/*
 * Turns a paper request into a configured QPrinter and reports what can be printed on it.
 * KvPreparePrinterPaper hands the request to the hook if one is set, otherwise to CKvAppPrinter,
 * which keeps the chosen printer, output file and last settings. SetupPrinterPaper then finds a
 * paper of the wanted size, has ApplyPrinterPaper configure the printer and measure the page, and
 * compares the result with the request. One PAPER_SPEC array carries the request in and the
 * measurements out, its lengths in 0.1 mm. An empty printer name stands for the PDF writer.
 */
#include "ui/kvprinterpaper.h"

#include <QDir>
#include <QFileInfo>
#include <QHash>
#include <QPageLayout>
#include <QPrinter>
#include <QPrinterInfo>

#include <cstdlib>

#include "framework/kvmessagebox.h"
#include "util/kvclock.h"
#include "util/kvpathname.h"
#include "util/textfuncs.h"

namespace {

const char16_t kFormName[] = u"晴川宇自定义纸";

// Device pixels per millimetre for a resolution, as the page arithmetic of
// the print code has always computed it (0.03937 in single precision).
double PixelsPerMm(int dpi) { return dpi * 0.0393699996901581; }

// The form "晴川宇自定义纸" per printer for this run (0.1 mm, portrait).
QHash<QString, QPoint>& CustomForms() {
  static QHash<QString, QPoint> forms;
  return forms;
}

bool IsPdfWriter(const QString& printer) { return printer.isEmpty(); }

bool PrinterExists(const QString& printer) {
  return IsPdfWriter(printer) || QPrinterInfo::availablePrinterNames().contains(printer);
}

bool TakesCustomSizes(const QString& printer) {
  if (IsPdfWriter(printer)) return true;
  return QPrinterInfo::printerInfo(printer).supportsCustomPageSizes();
}

QPoint TenthsOf(const QPageSize& size) {
  const QSizeF mm = size.size(QPageSize::Millimeter);
  return QPoint(qRound(mm.width() * 10.0), qRound(mm.height() * 10.0));
}

// One paper the printer offers.
struct Paper {
  QString name;
  int id = 0;
  QPoint size;
  QPageSize pageSize;
};

// A paper without a usable Windows number gets 1000 plus Qt's own identifier. DMPAPER_USER is kept
// out because KvMatchPaper takes it to fit any size and ApplyPrinterPaper takes the size from its
// caller for it.
int StandardPaperId(const QPageSize& size) {
  const int windowsId = size.windowsId();
  if (windowsId > 0 && windowsId != DMPAPER_USER) return windowsId;
  return 1000 + int(size.id());
}

// The papers of a printer in its order; false for an unknown printer.
bool ListPapers(const QString& printer, QList<Paper>* papers) {
  if (!PrinterExists(printer)) return false;
  if (IsPdfWriter(printer)) {
    for (int i = 0; i <= int(QPageSize::LastPageSize); ++i) {
      if (i == int(QPageSize::Custom)) continue;
      const QPageSize size(static_cast<QPageSize::PageSizeId>(i));
      papers->append({size.name().left(64), StandardPaperId(size), TenthsOf(size), size});
    }
  } else {
    const QList<QPageSize> sizes = QPrinterInfo::printerInfo(printer).supportedPageSizes();
    for (int i = 0; i < sizes.size(); ++i) {
      const QPageSize& size = sizes[i];
      // A custom paper is known by its place in the printer's list, so its id holds only as long
      // as that list stays the same.
      const int id = size.id() == QPageSize::Custom ? 3000 + i : StandardPaperId(size);
      papers->append({size.name().left(64), id, TenthsOf(size), size});
    }
  }
  // The stored form comes last, so a paper the printer itself offers is found first. It is left
  // out for a printer that takes no custom sizes.
  auto form = CustomForms().constFind(printer);
  if (form != CustomForms().constEnd() && TakesCustomSizes(printer)) {
    const QPageSize size(QSizeF(form->x() / 10.0, form->y() / 10.0), QPageSize::Millimeter,
                         QString::fromUtf16(kFormName), QPageSize::ExactMatch);
    papers->append({QString::fromUtf16(kFormName), KV_PAPER_FORM, *form, size});
  }
  return true;
}

}  // namespace

// ---- Device capabilities ------------------------------------------------------

KvDeviceCaps KvGetDeviceCaps(const QPrinter* pDC) {
  KvDeviceCaps caps;
  const int res = pDC->resolution();
  QPageLayout layout = pDC->pageLayout();
  const QRect full = layout.fullRectPixels(res);
  layout.setUnits(QPageLayout::Millimeter);
  // The offsets come from the printer's minimum margins, not from the layout's own margins, which
  // KvConfigurePrinter sets to 0.
  const QMarginsF minMm = layout.minimumMargins();
  auto px = [res](double mm) { return qRound(mm * res / 25.4); };
  caps.logPixelsX = caps.logPixelsY = res;
  caps.physicalWidth = full.width();
  caps.physicalHeight = full.height();
  caps.physicalOffsetX = px(minMm.left());
  caps.physicalOffsetY = px(minMm.top());
  // At 600 dpi a margin of 5 mm is 118 dots, so a sheet 4961 dots wide with two of them leaves
  // 4725, and horzSize becomes 200 mm. Margins wider than the sheet give 0, not a negative width.
  caps.horzRes = std::max(0, full.width() - caps.physicalOffsetX - px(minMm.right()));
  caps.vertRes = std::max(0, full.height() - caps.physicalOffsetY - px(minMm.bottom()));
  caps.horzSize = res > 0 ? qRound(caps.horzRes * 25.4 / res) : 0;
  caps.vertSize = res > 0 ? qRound(caps.vertRes * 25.4 / res) : 0;
  return caps;
}

bool KvConfigurePrinter(QPrinter* pDC, const KvDevMode& devMode) {
  if (!PrinterExists(devMode.printerName)) return false;
  if (IsPdfWriter(devMode.printerName)) {
    pDC->setOutputFormat(QPrinter::PdfFormat);
    pDC->setResolution(KV_PDF_RESOLUTION);
    pDC->setOutputFileName(devMode.outputFile);
  } else {
    pDC->setOutputFormat(QPrinter::NativeFormat);
    pDC->setPrinterName(devMode.printerName);
    // A resolution of 0 or less leaves the printer at its own, which ApplyPrinterPaper reads back
    // afterwards.
    if (devMode.resolution > 0) pDC->setResolution(devMode.resolution);
  }
  // Full-page mode has to be set before the layout is read: outside it Qt refuses margins below
  // the printer's minimum, and the zero margins would not take.
  pDC->setFullPage(true);
  QPageLayout layout = pDC->pageLayout();
  layout.setPageSize(devMode.pageSize);
  layout.setOrientation(devMode.orientation == DMORIENT_LANDSCAPE ? QPageLayout::Landscape
                                                                  : QPageLayout::Portrait);
  layout.setMargins(QMarginsF(0, 0, 0, 0));
  pDC->setPageLayout(layout);
  pDC->setPageOrientation(layout.orientation());
  pDC->setPageMargins(QMarginsF(0, 0, 0, 0), layout.units());
  return true;
}

void GetPrinterPageMetrics(const QPrinter* pDC, PAGE_AXIS* pHorz, PAGE_AXIS* pVert) {
  const KvDeviceCaps caps = KvGetDeviceCaps(pDC);
  const double dx = PixelsPerMm(caps.logPixelsX);
  const double dy = PixelsPerMm(caps.logPixelsY);
  auto axis = [](PAGE_AXIS* a, int physical, int horzSize, int offset, double d) {
    // Lengths here are in 0.001 mm: at 600 dpi 4961 dots become 210016.
    a->nSize = d > 0 ? int(physical * 1000 / d) : 0;
    a->nPrintable = horzSize * 1000;
    a->nOffset = d > 0 ? int(offset * 1000 / d) : 0;
    // The far margin is what remains, so it takes up the rounding of the printable size to whole
    // millimetres: 210016 - 4995 - 200000 = 5021, where the near margin of the same 118 dots is
    // 4995.
    a->nFarMargin = std::max(0, a->nSize - a->nOffset - a->nPrintable);
  };
  axis(pHorz, caps.physicalWidth, caps.horzSize, caps.physicalOffsetX, dx);
  axis(pVert, caps.physicalHeight, caps.vertSize, caps.physicalOffsetY, dy);
}

// ---- Papers -------------------------------------------------------------------

bool GetPrinterPort(const QString& printer, QString& sPort) {
  if (IsPdfWriter(printer))
    sPort = QStringLiteral("FILE:");
  else if (QPrinterInfo::availablePrinterNames().contains(printer))
    sPort = printer;
  else
    sPort.clear();
  return true;
}

// Appends to the three lists, which run in parallel: one index names the same paper in each. An
// unknown printer gives -1 and leaves them as they were.
int EnumPrinterPapers(const QString& printer, const QString& sPort, QStringList& names, QList<int>& ids,
                      QList<QPoint>& sizes) {
  QList<Paper> papers;
  if (!ListPapers(printer, &papers)) return -1;
  for (const Paper& p : papers) {
    names.append(p.name);
    ids.append(p.id);
    sizes.append(p.size);
  }
  return int(papers.size());
}

int ShowPrinterPapers(const QString& printer, const QString& sPort) {
  QStringList names;
  QList<int> ids;
  QList<QPoint> sizes;
  const int count = EnumPrinterPapers(printer, sPort, names, ids, sizes);
  QString text = QStringLiteral("宽×长(mm)\t名称\n");
  for (int i = 0; i < names.size(); ++i)
    text += FormatText("%.1lf×%.1lf\t%s\n", sizes[i].x() * 0.1, sizes[i].y() * 0.1, names[i]);
  KvMessageBox(text, QString(), KVMB_OK);
  return count;
}

int KvMatchPaper(const QList<int>& ids, const QList<QPoint>& sizes, int nWidth, int nLength) {
  for (int i = 0; i < ids.size() && i < sizes.size(); ++i) {
    if (ids[i] == DMPAPER_USER) return i;
    // Each side may differ by less than 1 mm: 2109 matches 2100, 2110 does not. The sides are not
    // swapped, so a request for 2970 × 2100 does not match a paper listed as 2100 × 2970.
    if (std::abs(sizes[i].x() - nWidth) < 10 && std::abs(sizes[i].y() - nLength) < 10) return i;
  }
  return -1;
}

bool FindPrinterPaper(const QString& printer, const QString& sPort, int nWidth, int nLength, int* pnPaperId) {
  QStringList names;
  QList<int> ids;
  QList<QPoint> sizes;
  EnumPrinterPapers(printer, sPort, names, ids, sizes);
  int found = KvMatchPaper(ids, sizes, nWidth, nLength);
  if (found < 0) {
    // No listed paper fits, so the size becomes the printer's custom form and the papers are
    // listed again. An unknown printer also ends here, as its lists are empty, and
    // AddCustomPaperForm reports it.
    if (!AddCustomPaperForm(printer, nWidth, nLength)) return false;
    names.clear();
    ids.clear();
    sizes.clear();
    EnumPrinterPapers(printer, sPort, names, ids, sizes);
    found = KvMatchPaper(ids, sizes, nWidth, nLength);
    // Reached when ListPapers leaves the form out because the printer takes no custom sizes.
    if (found < 0) {
      KvMessageBox(QStringLiteral("该打印机不支持这种规格的纸张！"), QString(), KVMB_ICONERROR);
      return false;
    }
  }
  *pnPaperId = ids[found];
  return true;
}

bool AddCustomPaperForm(const QString& printer, int nWidth, int nLength) {
  if (!PrinterExists(printer)) {
    KvMessageBox(FormatText("打开打印机“%s”失败！", printer), QString(), KVMB_ICONERROR);
    return false;
  }
  if (nWidth <= 0 || nLength <= 0) {
    KvMessageBox(QStringLiteral("设置纸张格式失败！"), QString(), KVMB_ICONERROR);
    return false;
  }
  // There is one form per printer: a new size replaces the one before, and KV_PAPER_FORM then
  // stands for the new size.
  CustomForms().insert(printer, QPoint(nWidth, nLength));
  return true;
}

// Fills pDevMode step by step, so after false it may be half set; pResult is written only once the
// printer has been configured.
bool ApplyPrinterPaper(const QString& printer, int nPaperId, int nWidth, int nLength, int nOrientation,
                       bool bAsGiven, KvDevMode* pDevMode, PAPER_SPEC* pResult, QPrinter* pDC) {
  pDevMode->printerName = printer;
  pDevMode->paperId = nPaperId;
  pDevMode->paperWidth = nWidth;
  pDevMode->paperLength = nLength;
  int orientation = nOrientation == DMORIENT_LANDSCAPE ? DMORIENT_LANDSCAPE : DMORIENT_PORTRAIT;
  if (!bAsGiven) orientation = orientation == DMORIENT_LANDSCAPE ? DMORIENT_PORTRAIT : DMORIENT_LANDSCAPE;
  pDevMode->orientation = orientation;

  // The printer completes the settings: the paper the identifier stands for.
  if (nPaperId == DMPAPER_USER) {
    if (nWidth <= 0 || nLength <= 0) return false;
    pDevMode->pageSize = QPageSize(QSizeF(nWidth / 10.0, nLength / 10.0), QPageSize::Millimeter, QString(),
                                   QPageSize::ExactMatch);
  } else {
    QList<Paper> papers;
    if (!ListPapers(printer, &papers)) return false;
    auto it = std::find_if(papers.cbegin(), papers.cend(), [nPaperId](const Paper& p) { return p.id == nPaperId; });
    if (it == papers.cend()) return false;
    pDevMode->pageSize = it->pageSize;
    pDevMode->paperWidth = it->size.x();
    pDevMode->paperLength = it->size.y();
  }
  pDevMode->resolution = IsPdfWriter(printer) ? KV_PDF_RESOLUTION : pDevMode->resolution;

  std::unique_ptr<QPrinter> temporary;
  QPrinter* dc = pDC;
  if (!dc) {
    temporary = std::make_unique<QPrinter>(QPrinter::HighResolution);
    dc = temporary.get();
  }
  if (!KvConfigurePrinter(dc, *pDevMode)) return false;
  if (pDevMode->resolution <= 0) pDevMode->resolution = dc->resolution();

  PAGE_AXIS horz, vert;
  GetPrinterPageMetrics(dc, &horz, &vert);
  PAPER_SPEC& r = *pResult;
  // From 0.001 mm to 0.1 mm, truncated: 210016 gives 2100, and margins of 4995 and 5021 give 49
  // and 50.
  r[0] = horz.nSize / 100;
  r[1] = vert.nSize / 100;
  r[2] = horz.nPrintable / 100;
  r[3] = vert.nPrintable / 100;
  r[4] = horz.nOffset / 100;
  r[5] = vert.nOffset / 100;
  r[6] = horz.nFarMargin / 100;
  r[7] = vert.nFarMargin / 100;
  const KvDeviceCaps caps = KvGetDeviceCaps(dc);
  // SetupPrinterPaper reads entry 8 as the landscape flag, and here it becomes the resolution, so
  // the flag has to be set again before the array is used for another request.
  r[8] = caps.logPixelsX;
  r[9] = caps.logPixelsY;
  return true;
}

bool KvPaperSizeAccepted(int nWidth, int nLength, bool bLandscape, int nMeasuredW, int nMeasuredL) {
  const int a = bLandscape ? nLength : nWidth;
  const int b = bLandscape ? nWidth : nLength;
  // Both orders are tried, so the sheet is accepted whether it is measured upright or turned, as
  // long as each side is within 1 mm.
  if (std::abs(a - nMeasuredW) < 10 && std::abs(b - nMeasuredL) < 10) return true;
  return std::abs(a - nMeasuredL) < 10 && std::abs(b - nMeasuredW) < 10;
}

std::unique_ptr<KvDevMode> SetupPrinterPaper(const QString& printer, PAPER_SPEC* pSpec, QPrinter* pDC) {
  PAPER_SPEC& spec = *pSpec;
  // The request is copied first, because ApplyPrinterPaper writes its measurements over the same
  // array. A refusal after that call leaves the measurements in it.
  const int width = spec[0];
  const int length = spec[1];
  const int margins[4] = {spec[4], spec[5], spec[6], spec[7]};

  QString port;
  if (!GetPrinterPort(printer, port)) return nullptr;
  const bool landscape = spec[8] != 0;
  const int orientation = landscape ? DMORIENT_LANDSCAPE : DMORIENT_PORTRAIT;

  // -1 for both sides asks for the list of papers; the null result tells the caller that nothing
  // was prepared.
  if (width == -1 && length == -1) {
    ShowPrinterPapers(printer, port);
    return nullptr;
  }
  int paperId = 0;
  if (!FindPrinterPaper(printer, port, width, length, &paperId)) return nullptr;

  if (!PrinterExists(printer)) {
    KvMessageBox(FormatText("测试打印机“%s”失败！", printer), QString(), KVMB_ICONERROR);
    return nullptr;
  }
  auto devMode = std::make_unique<KvDevMode>();
  if (!ApplyPrinterPaper(printer, paperId, width, length, orientation, true, devMode.get(), pSpec, pDC))
    return nullptr;
  if (!KvPaperSizeAccepted(width, length, landscape, spec[0], spec[1])) {
    KvMessageBox(QStringLiteral("打印机不支持这种规格的纸张！"), QString(), KVMB_ICONERROR);
    return nullptr;
  }
  // The wanted margins are checked unless all four are -1.
  if (!(margins[0] == -1 && margins[1] == -1 && margins[2] == -1 && margins[3] == -1)) {
    static const char16_t* const kSides[4] = {u"左", u"上", u"右", u"下"};
    for (int i = 0; i < 4; ++i) {
      // The unprintable strip has to be narrower than the wanted margin: 49 passes for 50, an
      // equal 50 is refused. The first side that fails is reported and ends the check.
      if (spec[4 + i] >= margins[i]) {
        KvMessageBox(FormatText("%s边距太小！", QString::fromUtf16(kSides[i])), QString(), KVMB_ICONERROR);
        return nullptr;
      }
    }
  }
  return devMode;
}

// ---- The application's printer ------------------------------------------------

CKvAppPrinter& CKvAppPrinter::Instance() {
  static CKvAppPrinter printer;
  return printer;
}

// Drops the settings prepared before, so m_pDevMode is null until PreparePaper succeeds. An output
// file already chosen survives only when the PDF writer is selected.
void CKvAppPrinter::SelectPrinter(const QString& printer) {
  m_bHasPrinter = true;
  m_strPrinter = printer;
  if (!printer.isEmpty()) m_strOutputFile.clear();
  m_bFileForEveryJob = false;
  m_pDevMode.reset();
}

void CKvAppPrinter::SelectPdfFile(const QString& path) {
  SelectPrinter(QString());
  // Set after SelectPrinter, which clears m_bFileForEveryJob.
  m_strOutputFile = path;
  m_bFileForEveryJob = true;
}

QString CKvAppPrinter::DirectJobFile(const QString& kind) const {
  // An empty result means that no file is proposed: no printer is chosen yet, it is a real
  // printer, or one PDF file is set for all jobs.
  if (!m_bHasPrinter || !IsPdfWriter(m_strPrinter) || m_bFileForEveryJob) return QString();
  const QString folder = GetDefaultDataFolder() + QStringLiteral("/打印");
  QDir().mkpath(folder);
  const QString stem = folder + u'/' + MakeFileNameSafe(kind) + u'_' +
                       KvClock::Now().toString(QStringLiteral("yyyyMMdd_HHmmss"));
  QString path = stem + QStringLiteral(".pdf");
  // A second job of the same kind within one second can meet an existing file; it gets _2, then
  // _3. The file is not created here, so the name is taken only once something is written to it.
  for (int n = 2; QFileInfo::exists(path); ++n) path = QStringLiteral("%1_%2.pdf").arg(stem).arg(n);
  return path;
}

void CKvAppPrinter::TakeFromPrinter(const QPrinter& printer) {
  const bool pdf = printer.outputFormat() == QPrinter::PdfFormat;
  const QString name = pdf ? QString() : printer.printerName();
  // Selecting the same printer again would throw away its prepared settings, so it is done only
  // for a change.
  if (!m_bHasPrinter || name != m_strPrinter) SelectPrinter(name);
  if (pdf) {
    m_strOutputFile = printer.outputFileName();
    m_bFileForEveryJob = false;  // chosen for the job at hand
  }
  if (m_pDevMode) {
    m_pDevMode->outputFile = m_strOutputFile;
    m_pDevMode->orientation =
        printer.pageLayout().orientation() == QPageLayout::Landscape ? DMORIENT_LANDSCAPE : DMORIENT_PORTRAIT;
  }
}

void CKvAppPrinter::Reset() {
  m_bHasPrinter = false;
  m_strPrinter.clear();
  m_strOutputFile.clear();
  m_bFileForEveryJob = false;
  m_pDevMode.reset();
  m_nPaperOffsetX = m_nPaperOffsetY = 0;
}

bool CKvAppPrinter::PreparePaper(PAPER_SPEC* pSpec, QPrinter* pDC) {
  if (!m_bHasPrinter) {
    // The default printer; a machine without printers prints to PDF files.
    const QPrinterInfo info = QPrinterInfo::defaultPrinter();
    SelectPrinter(info.isNull() ? QString() : info.printerName());
  }
  // A failure leaves null here, not the previous settings, while the paper offsets keep their old
  // values.
  m_pDevMode = SetupPrinterPaper(m_strPrinter, pSpec, pDC);
  if (!m_pDevMode) return false;
  // SetupPrinterPaper works without the output file, so its name is added to the settings here.
  m_pDevMode->outputFile = m_strOutputFile;
  if (pDC && IsPdfWriter(m_strPrinter)) pDC->setOutputFileName(m_strOutputFile);
  // After success entries 4 and 5 hold the measured left and top offsets, no longer the wanted
  // margins.
  m_nPaperOffsetX = (*pSpec)[4];
  m_nPaperOffsetY = (*pSpec)[5];
  return true;
}

namespace {
KvPreparePaperHook& PreparePaperHook() {
  static KvPreparePaperHook hook;
  return hook;
}
}  // namespace

void KvSetPreparePaperHook(KvPreparePaperHook hook) { PreparePaperHook() = std::move(hook); }

bool KvPreparePrinterPaper(PAPER_SPEC* pSpec, QPrinter* pDC) {
  // The hook replaces the whole step: unless it calls CKvAppPrinter itself, the settings and
  // offsets kept there stay as they were.
  if (PreparePaperHook()) return PreparePaperHook()(pSpec, pDC);
  return CKvAppPrinter::Instance().PreparePaper(pSpec, pDC);
}
