#pragma once
// The print preview of a report: one page at a time, drawn by the view's
// page printing when it is shown (nothing is printed ahead): the printed
// page, with the paper's own size and the printer's printable corner,
// scaled to the size the window offers.
#include <QDialog>

class CKvqrView;
class QLabel;
class QPainter;
class QPrinter;
class QPushButton;

class CKvqrPreviewDlg : public QDialog {
  Q_OBJECT
 public:
  // The result of the dialog when the user asks to print.
  enum { kPrintResult = 2000 };
  // Pages 1 ... pages of `view` on `printer` (neither owned).
  CKvqrPreviewDlg(CKvqrView* view, QPrinter* printer, int pages, QWidget* parent = nullptr);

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

  CKvqrView* m_pView;
  QPrinter* m_pPrinter;
  int m_nPages;
  int m_nPage = 1;
  int m_nDrawn = 0;
  int m_nLastDrawn = 0;
  QWidget* m_pPage = nullptr;
  QLabel* m_pLabel = nullptr;
  QPushButton* m_pPrev = nullptr;
  QPushButton* m_pNext = nullptr;
};
