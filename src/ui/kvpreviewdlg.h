#pragma once
// A print preview: one page at a time, drawn when it is shown (nothing is
// printed ahead) as printing draws it, on the printer's metrics (the paper's
// own size and the printer's printable corner), scaled to the size the
// window offers. The window opens as large as the paper asks within the
// screen, wide for a landscape page. Keys as in every dialog: 打印(P),
// 上一页(V), 下一页(N), 放大(I), 缩小(O), 关闭(C) by their letters, Tab between
// the buttons, Esc closes; PageDown, PageUp, Home and End turn the pages,
// and Up and Down move a page larger than the window. 打印 closes the
// preview with kPrintResult; its caller then prints as 打印 does, through
// the print dialog.
#include <QDialog>

#include <functional>

class CKvPrintDC;
class QKeyEvent;
class QLabel;
class QPainter;
class QPrinter;
class QPushButton;
class QScrollArea;

class CKvPreviewDlg : public QDialog {
  Q_OBJECT
 public:
  // The result of the dialog when the user asks to print.
  enum { kPrintResult = 2000 };
  // Zoom steps: the whole page, then twice and four times as large.
  enum { kZoomSteps = 3 };
  // Draws page `page` (1 ... pages) on a painter laid out as the printer.
  using PageDrawer = std::function<void(CKvPrintDC* pDC, int page)>;
  // Pages 1 ... pages on `printer` (not owned), drawn by `draw`.
  CKvPreviewDlg(QPrinter* printer, int pages, PageDrawer draw, QWidget* parent = nullptr);

  int CurrentPage() const { return m_nPage; }
  int PageCount() const { return m_nPages; }
  void SetPage(int page);
  void NextPage() { SetPage(m_nPage + 1); }
  void PrevPage() { SetPage(m_nPage - 1); }
  // 0 shows the whole page; 1 ... kZoomSteps - 1 larger, the page scrolled.
  int ZoomLevel() const { return m_nZoom; }
  void SetZoom(int level);
  void ZoomIn() { SetZoom(m_nZoom + 1); }
  void ZoomOut() { SetZoom(m_nZoom - 1); }
  // Draws the current page into `target` (the paper at the zoom, centred;
  // whole in `target` at level 0).
  void DrawPage(QPainter& painter, const QRect& target);
  // Where the paper lies in `target`, and in the page widget as shown.
  QRect PaperRect(const QRect& target) const;
  QRect PaperRect() const;
  // How many pages were drawn so far, and the last one.
  int DrawCount() const { return m_nDrawn; }
  int LastDrawnPage() const { return m_nLastDrawn; }
  QWidget* PageWidget() const { return m_pPage; }
  // The part of the page widget in sight (the scroll area's window).
  QWidget* PageWindow() const;

 protected:
  void keyPressEvent(QKeyEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void UpdateControls();
  // The page keys and, for a page larger than the window, Up and Down;
  // false for any other key.
  bool HandleKey(const QKeyEvent* event);
  // The page widget's size at the zoom: the window's size for the whole
  // page, else the paper enlarged with its border.
  void UpdatePageSize();
  // The paper's size in the printer's dots; empty when unknown.
  QSize PaperDots() const;
  // Screen pixels per printer dot of the paper drawn into `target`; 0 when
  // nothing can be drawn.
  double PaperScale(const QRect& target) const;

  QPrinter* m_pPrinter;
  int m_nPages;
  PageDrawer m_draw;
  int m_nPage = 1;
  int m_nZoom = 0;
  int m_nDrawn = 0;
  int m_nLastDrawn = 0;
  QScrollArea* m_pScroll = nullptr;
  QWidget* m_pPage = nullptr;
  QLabel* m_pLabel = nullptr;
  QPushButton* m_pPrev = nullptr;
  QPushButton* m_pNext = nullptr;
  QPushButton* m_pZoomIn = nullptr;
  QPushButton* m_pZoomOut = nullptr;
};
