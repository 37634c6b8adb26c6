// Printing a report: the print loop's calls of the sheet view, the page
// drawn through the page painter, print preview, page setup and the two
// special printing modes.
#include <QPainter>
#include <QPrinter>
#include <QToolBar>

#include <climits>

#include "framework/kvcmdtarget.h"
#include "framework/kverroredge.h"
#include "report/view/kvqrdoc.h"
#include "framework/kvmessagebox.h"
#include "report/view/kvqrframe.h"
#include "report/view/kvqrpagesetupdlg.h"
#include "report/view/kvqrpreview.h"
#include "report/view/kvqrview.h"
#include "res/kvresid.h"
#include "ui/kvprintdc.h"
#include "ui/kvprinterpaper.h"
#include "ui/kvprintjob.h"

namespace {

constexpr int kPrintByRow = 43325;
constexpr int kPrintByColumn = 43326;
constexpr int kPrintPreview = 57609;

// The print job of a report view: the view answers the print loop.
class CKvqrPrintJob : public CKvPrintJob {
 public:
  explicit CKvqrPrintJob(CKvqrView* view) : m_pView(view) { m_strJobKind = QStringLiteral("报表"); }
  bool OnPreparePrinting(CKvPrintInfo* pInfo) override { return m_pView->OnPreparePrinting(pInfo, this); }
  void OnBeginPrinting(CKvPrintDC* pDC, CKvPrintInfo*) override { m_pView->OnBeginPrinting(pDC, false); }
  void OnPrint(CKvPrintDC* pDC, CKvPrintInfo* pInfo) override { m_pView->OnPrint(pDC, pInfo); }
  void OnEndPrinting(CKvPrintDC* pDC, CKvPrintInfo*) override { m_pView->OnEndPrinting(pDC, false); }

 private:
  CKvqrView* m_pView;
};

// Device pixels of each size at a zoom and scale, each truncated by itself,
// as running positions from index 0 (count + 1 entries).
QList<int> Positions(const QList<int>& sizes, int count, int zoom, double scale) {
  QList<int> pos(count + 1, 0);
  for (int i = 0; i < count; ++i) {
    pos[i + 1] = KvqrPixelSum(pos[i], KvqrPixelSize(i < sizes.size() ? sizes[i] : 0, scale, zoom));
  }
  return pos;
}

}  // namespace

std::function<void(CKvqrPreviewDlg&)> CKvqrView::s_previewHook;

void CKvqrView::MapPrintCommands() {
  auto needsCells = [this](CKvCmdUI& ui) {
    // A read-only report can be printed, previewed and set up as well.
    CKvqrDoc* doc = GetDocument();
    ui.Enable(doc && doc->HasCells());
  };
  MapCommand(ID_FILE_PRINT, [this] { Print(ID_FILE_PRINT); });
  MapCommand(ID_FILE_PRINT_DIRECT, [this] { Print(ID_FILE_PRINT_DIRECT); });
  MapCommand(kPrintPreview, [this] { PrintPreview(); });
  MapCommand(ID_FILE_PAGE_SETUP, [this] { OnPageSetup(); });
  MapUpdate(ID_FILE_PRINT, needsCells);
  MapUpdate(kPrintPreview, needsCells);
  MapUpdate(ID_FILE_PAGE_SETUP, needsCells);
  MapCommand(kPrintByRow, [this] { OnPrintByRow(); });
  MapCommand(kPrintByColumn, [this] { OnPrintByColumn(); });
  MapUpdate(kPrintByRow, [this](CKvCmdUI& ui) {
    CKvqrDoc* doc = GetDocument();
    ui.SetCheck(doc && doc->m_bPrintByRow);
  });
  MapUpdate(kPrintByColumn, [this](CKvCmdUI& ui) {
    CKvqrDoc* doc = GetDocument();
    ui.SetCheck(doc && doc->m_bPrintByColumn);
  });
}

void CKvqrView::OnPrintByRow() {
  CKvqrDoc* doc = GetDocument();
  if (!doc) return;
  doc->m_bPrintByRow = !doc->m_bPrintByRow;
  if (doc->m_bPrintByRow) doc->m_bPrintByColumn = false;
}

void CKvqrView::OnPrintByColumn() {
  CKvqrDoc* doc = GetDocument();
  if (!doc) return;
  doc->m_bPrintByColumn = !doc->m_bPrintByColumn;
  if (doc->m_bPrintByColumn) doc->m_bPrintByRow = false;
}

// ---- The print loop ------------------------------------------------------------------

bool CKvqrView::OnPreparePrinting(CKvPrintInfo* pInfo, CKvPrintJob* pJob) {
  CKvqrDoc* doc = GetDocument();
  if (!doc) return false;
  const CKvqrData& d = doc->m_qrData;
  // The paper as fed into the printer.
  const bool landscape = d.IsLandscape();
  PAPER_SPEC spec;
  spec[0] = landscape ? d.m_sizePaper.cy : d.m_sizePaper.cx;
  spec[1] = landscape ? d.m_sizePaper.cx : d.m_sizePaper.cy;
  spec[4] = d.m_rectBound.left;
  spec[5] = d.m_rectBound.top;
  spec[6] = d.m_rectBound.right;
  spec[7] = d.m_rectBound.bottom;
  spec[8] = d.m_nPrintFlags / 2;
  if (!KvPreparePrinterPaper(&spec, nullptr)) return false;
  const QSize pages = doc->CountPages(d.m_nPrintZoom);
  doc->m_nPagesAcross = pages.width();
  doc->m_nPagesDown = pages.height();
  if (pages.width() * pages.height() <= 0) {
    // Printing that ends without a word leaves the user guessing: a table
    // whose fixed rows and columns take it whole has no pages.
    KvMessageBox(QStringLiteral("报表没有可打印的页：固定的行、栏占满了整张表格，或纸张放不下一行、一栏。\n"
                                "请增加行、栏，或在“打印页面设置”中调整固定行、栏和页边距。"),
                 QString(), KVMB_OK | KVMB_ICONINFORMATION, this);
    return false;
  }
  m_nPrintPages = pages.width() * pages.height();
  doc->m_rcPageRange = KvqrRect{0, 0, pages.width() - 1, pages.height() - 1};
  pInfo->SetMinPage(1);
  pInfo->SetMaxPage(m_nPrintPages);
  return pJob ? pJob->DoPreparePrinting(pInfo) : true;
}

void CKvqrView::OnBeginPrinting(CKvPrintDC* pDC, bool bPreview) {
  if (CKvqrDoc* doc = GetDocument()) {
    doc->m_dPrintScaleX = pDC->PerTenthMmX();
    doc->m_dPrintScaleY = pDC->PerTenthMmY();
  }
  if (!bPreview) return;
  if (auto* frame = dynamic_cast<CKvqrChildFrm*>(GetParentFrame()); frame && frame->GetToolBar()) {
    m_bToolBarWasShown = !frame->GetToolBar()->isHidden();
    frame->GetToolBar()->hide();
  }
}

void CKvqrView::OnEndPrinting(CKvPrintDC*, bool bPreview) {
  if (!bPreview) return;
  // The tool bar comes back as it was before the preview.
  if (auto* frame = dynamic_cast<CKvqrChildFrm*>(GetParentFrame()); frame && frame->GetToolBar())
    frame->GetToolBar()->setVisible(m_bToolBarWasShown);
}

bool CKvqrView::GetPrintPageRect(QRect* pRect) const {
  *pRect = QRect();
  const CKvqrDoc* doc = GetDocument();
  if (!doc) return false;
  const CKvqrData& d = doc->m_qrData;
  const qint64 w = qint64(d.m_sizePaper.cx) - d.m_rectBound.right - d.m_rectBound.left;
  const qint64 h = qint64(d.m_sizePaper.cy) - d.m_rectBound.bottom - d.m_rectBound.top;
  if (w <= 0 || h <= 0 || w > INT_MAX || h > INT_MAX) return false;
  // The device's origin is the corner of its printable area.
  const CKvAppPrinter& printer = CKvAppPrinter::Instance();
  const auto pixels = [](double v) { return KvqrPixelSum(0, qint64(qBound(-1.0e9, v, 1.0e9))); };
  const int x = pixels((qint64(d.m_rectBound.left) - printer.PaperOffsetX()) * doc->m_dPrintScaleX);
  const int y = pixels((qint64(d.m_rectBound.top) - printer.PaperOffsetY()) * doc->m_dPrintScaleY);
  *pRect = QRect(x, y, KvqrPixelSize(int(w), doc->m_dPrintScaleX, 100), KvqrPixelSize(int(h), doc->m_dPrintScaleY, 100));
  return true;
}

QSize CKvqrView::GetExtent(const KvqrRect& range, bool bPrinting) const {
  const CKvqrDoc* doc = GetDocument();
  if (!doc) return QSize();
  const CKvqrData& d = doc->m_qrData;
  const int zoom = bPrinting ? d.m_nPrintZoom : d.m_nZoom;
  const double sx = bPrinting ? doc->m_dPrintScaleX : doc->m_dScaleX;
  const double sy = bPrinting ? doc->m_dPrintScaleY : doc->m_dScaleY;
  int w = 0, h = 0;
  for (int c = qMax(0, range.left); c < range.right && c < d.m_arColWidth.size(); ++c)
    w = KvqrPixelSum(w, KvqrPixelSize(d.m_arColWidth[c], sx, zoom));
  for (int r = qMax(0, range.top); r < range.bottom && r < d.m_arRowHeight.size(); ++r)
    h = KvqrPixelSum(h, KvqrPixelSize(d.m_arRowHeight[r], sy, zoom));
  return QSize(w, h);
}

QPoint CKvqrView::GetDeviceCellOrigin(int col, int row, bool bPrinting) const {
  if (!bPrinting) return m_geom.GetCellOrigin(col, row);
  const QSize s = GetExtent(KvqrRect{0, 0, col, row}, true);
  return QPoint(s.width(), s.height());
}

void CKvqrView::PrintCellBlock(QPainter& painter, const KvqrRect& range, const QPoint& at, bool bCloseRight,
                               bool bCloseBottom) {
  CKvqrDoc* doc = GetDocument();
  if (!doc || range.left >= range.right || range.top >= range.bottom) return;
  // The block's first cell goes to `at`, every other cell as far from it
  // as on the sheet.
  // (The positions move rather than the painter: output on paper stays
  // free of a transformation for every cell.)
  const QPoint o(m_printPage.colPos.value(range.left), m_printPage.rowPos.value(range.top));
  const QPoint shift = at - o;
  KvqrPrintPage block = m_printPage;
  for (int& x : block.colPos) x += shift.x();
  for (int& y : block.rowPos) y += shift.y();
  GetPrintPageRect(&block.pageRect);
  KvqrPaneState state;
  state.doc = doc;
  state.measurer = m_measurer.get();
  // Paper: black text on white, whatever the screen's colours.
  state.palette.setColor(QPalette::Text, Qt::black);
  state.palette.setColor(QPalette::Base, Qt::white);
  KvqrPrintCellBlock(painter, state, block, range, bCloseRight, bCloseBottom);
}

void CKvqrView::OnPrint(CKvPrintDC* pDC, CKvPrintInfo* pInfo) {
  CKvqrDoc* doc = GetDocument();
  QPainter* painter = pDC ? pDC->GetPainter() : nullptr;
  if (!doc || !painter) return;
  QRect page;
  KvqrRect area;
  if (!GetPrintPageRect(&page) || !doc->GetPrintArea(&area)) return;
  const CKvqrData& d = doc->m_qrData;
  m_nPrintPage = pInfo->m_nCurPage;
  const QPoint pc = CKvqrPaginator::PageOfNumber(m_nPrintPage, d.m_nPrintFlags, doc->m_rcPageRange);
  const KvqrRect body = doc->GetPageCells(pc.x(), pc.y());

  // What the page's cells need, from the report as it is now.
  m_printPage.colPos = Positions(d.m_arColWidth, d.m_nColNum, d.m_nPrintZoom, doc->m_dPrintScaleX);
  m_printPage.rowPos = Positions(d.m_arRowHeight, d.m_nRowNum, d.m_nPrintZoom, doc->m_dPrintScaleY);
  m_printPage.fontZoom = doc->m_dScaleY > 0 ? doc->m_dPrintScaleY / doc->m_dScaleY * d.m_nPrintZoom / 100.0 : 1.0;
  m_printPage.lineWidth = pDC->LineWidth();
  m_printPage.page = m_nPrintPage;
  m_printPage.pages = m_nPrintPages;

  // Column blocks C0 C1 C2 and row blocks R0 R1 R2: head, the page's body, tail.
  const int cols[4] = {0, area.left, area.right, d.m_nColNum};
  const int rows[4] = {0, area.top, area.bottom, d.m_nRowNum};
  const int c[4] = {cols[0], body.left, body.right, cols[3]};
  const int r[4] = {rows[0], body.top, body.bottom, rows[3]};
  auto colBlock = [&](int j, int& from, int& to) {
    from = j == 1 ? c[1] : cols[j == 0 ? 0 : 2];
    to = j == 1 ? c[2] : cols[j == 0 ? 1 : 3];
  };
  auto rowBlock = [&](int i, int& from, int& to) {
    from = i == 1 ? r[1] : rows[i == 0 ? 0 : 2];
    to = i == 1 ? r[2] : rows[i == 0 ? 1 : 3];
  };
  const bool tailCols = cols[3] > cols[2];
  const bool tailRows = rows[3] > rows[2];
  auto closeRight = [&](int j) { return j == 2 || (j == 1 && !tailCols); };
  auto closeBottom = [&](int i) { return i == 2 || (i == 1 && !tailRows); };
  auto width = [&](int from, int to) { return m_printPage.colPos.value(to) - m_printPage.colPos.value(from); };
  auto height = [&](int from, int to) { return m_printPage.rowPos.value(to) - m_printPage.rowPos.value(from); };

  const int x0 = page.left(), y0 = page.top();
  if (doc->m_bPrintByRow) {
    // Every body row between its own head and tail rows.
    int y = y0;
    for (int row = body.top; row < body.bottom; ++row) {
      const int parts[3][2] = {{rows[0], rows[1]}, {row, row + 1}, {rows[2], rows[3]}};
      int py = y;
      for (int i = 0; i < 3; ++i) {
        int x = x0;
        for (int j = 0; j < 3; ++j) {
          int cf, ct;
          colBlock(j, cf, ct);
          PrintCellBlock(*painter, KvqrRect{cf, parts[i][0], ct, parts[i][1]}, QPoint(x, py), closeRight(j),
                         closeBottom(i));
          x += width(cf, ct);
        }
        py += height(parts[i][0], parts[i][1]);
      }
      y = py;
    }
    return;
  }
  if (doc->m_bPrintByColumn) {
    // Every body column between its own head and tail columns.
    int x = x0;
    for (int col = body.left; col < body.right; ++col) {
      const int parts[3][2] = {{cols[0], cols[1]}, {col, col + 1}, {cols[2], cols[3]}};
      int px = x;
      for (int j = 0; j < 3; ++j) {
        int y = y0;
        for (int i = 0; i < 3; ++i) {
          int rf, rt;
          rowBlock(i, rf, rt);
          PrintCellBlock(*painter, KvqrRect{parts[j][0], rf, parts[j][1], rt}, QPoint(px, y), closeRight(j),
                         closeBottom(i));
          y += height(rf, rt);
        }
        px += width(parts[j][0], parts[j][1]);
      }
      x = px;
    }
    return;
  }
  int y = y0;
  for (int i = 0; i < 3; ++i) {
    int rf, rt;
    rowBlock(i, rf, rt);
    int x = x0;
    for (int j = 0; j < 3; ++j) {
      int cf, ct;
      colBlock(j, cf, ct);
      PrintCellBlock(*painter, KvqrRect{cf, rf, ct, rt}, QPoint(x, y), closeRight(j), closeBottom(i));
      x += width(cf, ct);
    }
    y += height(rf, rt);
  }
}

// ---- Commands --------------------------------------------------------------------------

bool CKvqrView::Print(int nCmdID) {
  CKvqrPrintJob job(this);
  return job.Print(nCmdID);
}

bool CKvqrView::PrintPreview() {
  // The printer, its paper and the pages as printing at once sets them up.
  CKvqrPrintJob job(this);
  CKvPrintInfo info;
  info.m_bDirect = true;
  if (!OnPreparePrinting(&info, &job) || !info.m_pPrinter) return false;
  CKvPrintDC measure(info.m_pPrinter.get());
  OnBeginPrinting(&measure, true);
  bool printAfter = false;
  {
    CKvqrPreviewDlg dlg(this, info.m_pPrinter.get(), m_nPrintPages, this);
    if (s_previewHook)
      s_previewHook(dlg);
    else
      printAfter = dlg.exec() == CKvqrPreviewDlg::kPrintResult;
  }
  OnEndPrinting(&measure, true);
  if (printAfter) Print(ID_FILE_PRINT);
  return true;
}

int CKvqrView::OnPageSetup() {
  CKvqrDoc* doc = GetDocument();
  if (!doc) return IDCANCEL;
  CKvqrPageSetupDlg dlg(doc->m_qrData, this);
  const int result = CKvqrPageSetupDlg::s_runHook ? CKvqrPageSetupDlg::s_runHook(dlg) : dlg.DoModal();
  if (result != IDOK) return result;
  dlg.GetValues().Store(doc->m_qrData);
  // Counted on every OK: the report is modified even when nothing changed.
  doc->m_nChanges[8] += 1;
  return result;
}
