#pragma once
// A print preview: one page at a time, drawn when it is shown (nothing is
// printed ahead) as printing draws it, on the printer's metrics (the paper's
// own size and the printer's printable corner), scaled to the size the
// window offers. Keys as in every dialog: 打印(P), 上一页(V), 下一页(N),
// 关闭(C) by their letters, Tab between the buttons, Esc closes. 打印 closes
// the preview with kPrintResult; its caller then prints as 打印 does, through
// the print dialog.
#include <QDialog>

#include <functional>

class CKvPrintDC;
class QLabel;
class QPainter;
class QPrinter;
class QPushButton;

class CKvPreviewDlg : public QDialog {
  Q_OBJECT
 public:
  // The result of the dialog when the user asks to print.
  enum { kPrintResult = 2000 };
  // Draws page `page` (1 ... pages) on a painter laid out as the printer.
  using PageDrawer = std::function<void(CKvPrintDC* pDC, int page)>;
  // Pages 1 ... pages on `printer` (not owned), drawn by `draw`.
  CKvPreviewDlg(QPrinter* printer, int pages, PageDrawer draw, QWidget* parent = nullptr);

  int CurrentPage() const { return m_nPage; }
  int PageCount() const { return m_nPages; }
  void SetPage(int page);
  void NextPage() { SetPage(m_nPage + 1); }
  void PrevPage() { SetPage(m_nPage - 1); }
  // Draws the current page into `target` (the paper scaled to fit).
  void DrawPage(QPainter& painter, const QRect& target);
  // How many pages were drawn so far, and the last one.
  int DrawCount() const { return m_nDrawn; }
  int LastDrawnPage() const { return m_nLastDrawn; }
  QWidget* PageWidget() const { return m_pPage; }

 private:
  void UpdateControls();

  QPrinter* m_pPrinter;
  int m_nPages;
  PageDrawer m_draw;
  int m_nPage = 1;
  int m_nDrawn = 0;
  int m_nLastDrawn = 0;
  QWidget* m_pPage = nullptr;
  QLabel* m_pLabel = nullptr;
  QPushButton* m_pPrev = nullptr;
  QPushButton* m_pNext = nullptr;
};
