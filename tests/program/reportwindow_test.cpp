// The report window as a user meets it in the real program: splitting its
// sheet, the caret and status bar after zoom, resizing and undo, the print
// preview against the printed page, a code before a page mark, a password
// set on a sub table, the current cell of a sub table, and a listed report
// that cannot be read.
#include "programfixture.h"

#include <QComboBox>
#include <QDir>
#include <QImage>
#include <QMenu>
#include <QMenuBar>
#include <QMouseEvent>
#include <QPainter>
#include <QScreen>
#include <QSplitter>
#include <QSplitterHandle>
#include <QTest>
#include <QXmlStreamReader>

#include <algorithm>

#include "framework/kvmessagebox.h"
#include "report/view/kvqrframe.h"
#include "report/view/kvqrpreview.h"
#include "report/view/kvqrrowcoldlg.h"
#include "report/view/kvqrview.h"
#include "report/view/qrtree.h"
#include "report/view/qrpasswordanswers.h"
#include "res/kvresid.h"
#include "support/pdftext.h"
#include "ui/kvprinterpaper.h"
#include "ui/kvsaveasdlg.h"

namespace {

constexpr int kSplit = 57653;
constexpr int kCut = 57635;
constexpr int kPaste = 57637;
constexpr int kUndo = 57643;
constexpr int kPassword = 43324;

class ReportWindow : public programtest::ProgramTest {
 protected:
  void SetUp() override {
    ProgramTest::SetUp();
    if (HasFatalFailure()) return;
    ShowMain();
    if (HasFatalFailure()) return;
    CKvAppPrinter::Instance().Reset();
  }
  void TearDown() override {
    CKvqrView::s_previewHook = nullptr;
    CKvAppPrinter::Instance().Reset();
    ProgramTest::TearDown();
  }

  // A new report window holding `table`; its first pane has the keyboard.
  CKvqrDoc* OpenTable(const CKvqrData& table) {
    auto* doc = qobject_cast<CKvqrDoc*>(GetQrDataType()->OpenReport(QString(), true, -1, QString(), false));
    if (!doc) return nullptr;
    doc->m_qrData = table;
    for (CKvViewBase* v : doc->GetViews()) v->OnInitialUpdate();
    Settle();
    if (CKvqrView* pane = Pane(0, 0)) pane->setFocus();
    Settle();
    return doc;
  }
  // Report `no` of the data file (master `master`) with its sub table 1
  // opened in a window.
  CKvqrDoc* OpenSubTable(int no, const CKvqrData& master) {
    CKvDatabase* db = owned->GetYearDatabase();
    CKvqrData t = master;
    t.m_sNa = t.m_sTableNa = QStringLiteral("月报");
    t.SaveAllToDb(no, QString(), false, db);
    t.SaveAllToDb(no, "1", false, db);
    auto* doc = qobject_cast<CKvqrDoc*>(GetQrDataType()->OpenReport(QString(), true, no, "1", false));
    Settle();
    if (CKvqrView* pane = Pane(0, 0)) pane->setFocus();
    Settle();
    return doc;
  }
  static void Settle() {
    for (int i = 0; i < 3; ++i) QApplication::processEvents();
  }
  CKvqrChildFrm* Frame() const { return dynamic_cast<CKvqrChildFrm*>(main->MDIGetActive()); }
  CKvqrView* Pane(int row, int col) const {
    CKvqrChildFrm* f = Frame();
    return f && f->GetPanes() ? f->GetPanes()->Pane(row, col) : nullptr;
  }
  void Command(int id) {
    CKvIdle::RunNow();
    EXPECT_TRUE(main->RouteCommand(id)) << id;
    Settle();
  }
  // The caret of a pane lies in the current cell.
  static bool CaretInCurrentCell(CKvqrView* pane) {
    const CKvqrData& d = pane->GetDocument()->m_qrData;
    const QRect cell = pane->Geometry().GetCellRect(d.m_nCurCol, d.m_nCurRow);
    const QRect client(pane->Geometry().ToClient(cell.topLeft()), cell.size());
    return client.contains(pane->CaretRect().topLeft());
  }
};

// A table of `rows` x `cols` whose cell (c, r) reads "<c><r>".
CKvqrData Numbered(int rows, int cols) {
  CKvqrData t = qrtest::MakeTable(rows, cols);
  for (int r = 0; r < rows; ++r)
    for (int c = 0; c < cols; ++c) t.m_arCell[r * cols + c] = QString::number(c) + QString::number(r);
  return t;
}

// ---- Splitting --------------------------------------------------------------------

TEST_F(ReportWindow, SplittingLeavesTheKeyboardWithTheActivePane) {
  CKvqrDoc* doc = OpenTable(Numbered(6, 5));
  ASSERT_TRUE(doc);
  ASSERT_EQ(QApplication::focusWidget(), Pane(0, 0));

  Command(kSplit);  // 1 x 2: the first pane stays and keeps the keyboard
  ASSERT_TRUE(Pane(0, 1));
  EXPECT_EQ(QApplication::focusWidget(), Pane(0, 0));
  QTest::keyClicks(QApplication::focusWidget(), "7");
  EXPECT_EQ(doc->m_qrData.m_arCell[0], "700");

  // The right pane made active goes with the next split: the first pane
  // takes over with the keyboard.
  Pane(0, 1)->setFocus();
  Settle();
  ASSERT_EQ(Frame()->GetActiveView(), Pane(0, 1));
  Command(kSplit);  // 2 x 1
  ASSERT_TRUE(Pane(1, 0));
  EXPECT_EQ(QApplication::focusWidget(), Pane(0, 0));
  EXPECT_EQ(Frame()->GetActiveView(), Pane(0, 0));

  // The lower pane is kept by the next split and keeps the keyboard.
  Pane(1, 0)->setFocus();
  Settle();
  ASSERT_EQ(Frame()->GetActiveView(), Pane(1, 0));
  Command(kSplit);  // 2 x 2
  EXPECT_EQ(QApplication::focusWidget(), Pane(1, 0));
  QTest::keyClicks(QApplication::focusWidget(), "8");
  EXPECT_TRUE(doc->m_qrData.m_arCell[0].contains("8")) << doc->m_qrData.m_arCell[0].toStdString();
}

// What the screen shows of a rectangle of `w` (client pixels): the window's
// picture as last painted, not a fresh rendering of the widget.
QImage OnScreen(QWidget* w, const QRect& r) {
  QWidget* top = w->window();
  const QPoint at = w->mapTo(top, r.topLeft());
  return top->screen()->grabWindow(top->winId(), at.x(), at.y(), r.width(), r.height()).toImage();
}

// Dark dots in an image.
int Ink(const QImage& image) {
  int dark = 0;
  for (int y = 0; y < image.height(); ++y)
    for (int x = 0; x < image.width(); ++x) dark += qGray(image.pixel(x, y)) < 128;
  return dark;
}

// A cell of a pane as the screen shows it, clear of its lines and frame.
QImage CellOnScreen(CKvqrView* pane, int col, int row) {
  const QRect cell = pane->Geometry().GetCellRect(col, row);
  return OnScreen(pane->viewport(), QRect(pane->Geometry().ToClient(cell.topLeft()), cell.size()).adjusted(4, 4, -4, -4));
}

// Typed into the current cell of one pane of a split window, a character
// shows in the other panes with the next paint, before the current cell
// moves on; so does a character deleted.
TEST_F(ReportWindow, WhatIsTypedShowsInEveryPaneAtOnce) {
  CKvqrData t = Numbered(6, 5);
  t.m_arCell[0].clear();  // A1 empty: whatever shows there was typed
  CKvqrDoc* doc = OpenTable(t);
  ASSERT_TRUE(doc);
  for (int i = 0; i < 3; ++i) Command(kSplit);  // 1 x 2, 2 x 1, 2 x 2
  ASSERT_TRUE(Pane(1, 1));
  CKvqrView* typing = Pane(0, 0);
  typing->setFocus();
  Settle();
  ASSERT_EQ(QApplication::focusWidget(), typing);
  const QList<CKvqrView*> others{Pane(0, 1), Pane(1, 0), Pane(1, 1)};
  for (CKvqrView* pane : others) ASSERT_EQ(Ink(CellOnScreen(pane, 0, 0)), 0);

  QTest::keyClicks(typing, "WW");
  Settle();
  ASSERT_EQ(doc->m_qrData.m_arCell[0], "WW");
  ASSERT_EQ(QPoint(doc->m_qrData.m_nCurCol, doc->m_qrData.m_nCurRow), QPoint(0, 0));
  QList<int> typed;
  for (CKvqrView* pane : others) {
    typed << Ink(CellOnScreen(pane, 0, 0));
    EXPECT_GT(typed.last(), 10) << "pane " << pane->GetPaneIndex();
  }
  QTest::keyClick(typing, Qt::Key_Backspace);
  Settle();
  ASSERT_EQ(doc->m_qrData.m_arCell[0], "W");
  for (int i = 0; i < others.size(); ++i) {
    const int left = Ink(CellOnScreen(others[i], 0, 0));
    EXPECT_GT(left, 0) << "pane " << others[i]->GetPaneIndex();
    EXPECT_LT(left, typed[i]) << "pane " << others[i]->GetPaneIndex();
  }
}

// What of a widget shows on the screen.
QSize Shown(QWidget* w) { return w->isVisible() ? w->visibleRegion().boundingRect().size() : QSize(); }

// A splitter's divider dragged `by` with the mouse.
void Drag(QSplitterHandle* handle, const QPoint& by) {
  const QPoint local(handle->width() / 2, handle->height() / 2);
  // Screen points fixed at the press: the handle moves under the mouse.
  const QPoint origin = handle->mapToGlobal(QPoint(0, 0));
  auto send = [&](QEvent::Type type, QPoint at, Qt::MouseButtons buttons) {
    QMouseEvent e(type, handle->mapFromGlobal(origin + at), origin + at, Qt::LeftButton, buttons, Qt::NoModifier);
    QApplication::sendEvent(handle, &e);
  };
  send(QEvent::MouseButtonPress, local, Qt::LeftButton);
  send(QEvent::MouseMove, local + by / 3, Qt::LeftButton);
  send(QEvent::MouseMove, local + by, Qt::LeftButton);
  send(QEvent::MouseButtonRelease, local + by, Qt::NoButton);
}

TEST_F(ReportWindow, PanesAboveEachOtherShareTheHeightAndTheDividerMoves) {
  ASSERT_TRUE(OpenTable(Numbered(30, 8)));
  Command(kSplit);  // 1 x 2
  Command(kSplit);  // 2 x 1
  for (int layout = 0; layout < 2; ++layout) {
    SCOPED_TRACE(layout == 0 ? "2 x 1" : "2 x 2");
    CKvqrView* top = Pane(0, 0);
    CKvqrView* bottom = Pane(1, 0);
    ASSERT_TRUE(top && bottom);
    ASSERT_GT(Shown(bottom).height(), 200);
    EXPECT_LE(std::abs(Shown(top).height() - Shown(bottom).height()), 2)
        << Shown(top).height() << " " << Shown(bottom).height();
    // The top pane shows its column letters and rows under them.
    const QSize header = top->Geometry().GetHeaderSize();
    EXPECT_GT(Shown(top->viewport()).height(), header.height() + 40);
    if (layout == 1) {
      EXPECT_LE(std::abs(Shown(Pane(0, 0)).width() - Shown(Pane(0, 1)).width()), 2);
      EXPECT_LE(std::abs(Shown(Pane(1, 0)).width() - Shown(Pane(1, 1)).width()), 2);
    }

    // The divider between them follows the mouse.
    auto* rows = qobject_cast<QSplitter*>(top->parentWidget()->parentWidget());
    ASSERT_TRUE(rows);
    ASSERT_EQ(rows->orientation(), Qt::Vertical);
    QSplitterHandle* handle = rows->handle(1);
    ASSERT_TRUE(handle);
    const int before = Shown(top).height();
    Drag(handle, QPoint(0, 60));
    Settle();
    EXPECT_NEAR(Shown(top).height(), before + 60, 3);
    if (layout == 0) Command(kSplit);  // on to 2 x 2
  }
}

TEST_F(ReportWindow, InATwoByTwoSplitThePanesOfAColumnShareTheirWidth) {
  CKvqrDoc* doc = OpenTable(Numbered(30, 8));
  ASSERT_TRUE(doc);
  for (int i = 0; i < 3; ++i) Command(kSplit);  // 1 x 2, 2 x 1, 2 x 2
  ASSERT_TRUE(Pane(1, 1));
  // Where a pane stands in the window and how large it shows.
  auto place = [&](int row, int col) {
    CKvqrView* pane = Pane(row, col);
    return QRect(pane->mapTo(Frame(), QPoint(0, 0)), Shown(pane));
  };
  auto lineUp = [&] {
    for (int i = 0; i < 2; ++i) {
      EXPECT_EQ(place(0, i).left(), place(1, i).left()) << "column " << i;
      EXPECT_EQ(place(0, i).width(), place(1, i).width()) << "column " << i;
      EXPECT_EQ(place(i, 0).top(), place(i, 1).top()) << "row " << i;
      EXPECT_EQ(place(i, 0).height(), place(i, 1).height()) << "row " << i;
    }
  };
  // The column divider dragged in either row of panes moves in both.
  for (const int row : {0, 1}) {
    SCOPED_TRACE(row == 0 ? "the top row's divider" : "the bottom row's divider");
    auto* panes = qobject_cast<QSplitter*>(Pane(row, 0)->parentWidget());
    ASSERT_TRUE(panes);
    ASSERT_EQ(panes->orientation(), Qt::Horizontal);
    const int by = row == 0 ? 80 : -150;
    const int before = place(row, 0).width();
    Drag(panes->handle(1), QPoint(by, 0));
    Settle();
    EXPECT_NEAR(place(row, 0).width(), before + by, 3);
    lineUp();
  }
  // The row divider moves both panes of a row.
  auto* rows = qobject_cast<QSplitter*>(Pane(0, 0)->parentWidget()->parentWidget());
  ASSERT_TRUE(rows);
  ASSERT_EQ(rows->orientation(), Qt::Vertical);
  const int before = place(0, 1).height();
  Drag(rows->handle(1), QPoint(0, 50));
  Settle();
  EXPECT_NEAR(place(0, 1).height(), before + 50, 3);
  lineUp();
  // And so they stay when the window changes its size.
  main->resize(870, 700);
  Settle();
  lineUp();
  main->resize(1000, 760);
  Settle();
  lineUp();

  // Splitting goes on as before: back to one pane, then 1 x 2, 2 x 1 and
  // 2 x 2, the keyboard with the active pane or, when it went, the first.
  Pane(1, 1)->setFocus();
  Settle();
  Command(kSplit);  // 1 x 1
  ASSERT_TRUE(Pane(0, 0));
  EXPECT_FALSE(Pane(0, 1));
  EXPECT_EQ(QApplication::focusWidget(), Pane(0, 0));
  Command(kSplit);  // 1 x 2
  ASSERT_TRUE(Pane(0, 1));
  Pane(0, 1)->setFocus();
  Settle();
  Command(kSplit);  // 2 x 1
  ASSERT_TRUE(Pane(1, 0));
  EXPECT_EQ(QApplication::focusWidget(), Pane(0, 0));
  Pane(1, 0)->setFocus();
  Settle();
  Command(kSplit);  // 2 x 2
  ASSERT_TRUE(Pane(1, 1));
  EXPECT_EQ(QApplication::focusWidget(), Pane(1, 0));
  lineUp();
  QTest::keyClicks(QApplication::focusWidget(), "5");
  EXPECT_TRUE(doc->m_qrData.m_arCell[0].contains("5")) << doc->m_qrData.m_arCell[0].toStdString();
}

// ---- Arranging the windows ----------------------------------------------------------

// 窗口 → 层叠 and 平铺 from a maximised report window, a fee list open
// behind it: the sheet keeps the keyboard, and the next letter typed lands
// in its current cell, not in the format bar's font box.
TEST_F(ReportWindow, ArrangingTheWindowsLeavesTheKeyboardInTheSheet) {
  const struct {
    const char* name;
    int command;
  } arrangements[] = {{"层叠", ID_WINDOW_CASCADE}, {"平铺", ID_WINDOW_TILE_HORZ}};
  for (const auto& a : arrangements) {
    SCOPED_TRACE(a.name);
    ASSERT_TRUE(OpenFeeWindow(222));
    CKvqrDoc* doc = OpenTable(Numbered(3, 3));
    ASSERT_TRUE(doc && Frame());
    Frame()->showMaximized();
    Settle();
    CKvqrView* pane = Pane(0, 0);
    pane->setFocus();
    Settle();
    ASSERT_EQ(QApplication::focusWidget(), pane);
    Command(a.command);
    EXPECT_FALSE(Frame()->isMaximized());
    EXPECT_EQ(QApplication::focusWidget(), pane);
    QTest::keyClicks(QApplication::focusWidget(), "Q");
    Settle();
    EXPECT_TRUE(doc->m_qrData.m_arCell[0].contains("Q")) << doc->m_qrData.m_arCell[0].toStdString();
    CloseAll();
  }
}

// ---- The caret and the status bar -------------------------------------------------

TEST_F(ReportWindow, TheCaretFollowsTheCurrentCellAfterZoomAndColumnResizing) {
  CKvqrDoc* doc = OpenTable(Numbered(6, 5));
  ASSERT_TRUE(doc);
  CKvqrView* pane = Pane(0, 0);
  QTest::keyClick(pane, Qt::Key_Tab);
  QTest::keyClick(pane, Qt::Key_Tab);
  QTest::keyClick(pane, Qt::Key_Down);
  Settle();
  ASSERT_EQ(QPoint(doc->m_qrData.m_nCurCol, doc->m_qrData.m_nCurRow), QPoint(2, 1));
  ASSERT_TRUE(CaretInCurrentCell(pane));

  // 50 % from the format bar's zoom box.
  QComboBox* zoom = pane->GetZoomBox();
  ASSERT_TRUE(zoom);
  zoom->setCurrentIndex(1);
  emit zoom->activated(1);
  Settle();
  ASSERT_EQ(doc->m_qrData.m_nZoom, 50);
  EXPECT_TRUE(CaretInCurrentCell(pane)) << pane->CaretRect().x();
  EXPECT_EQ(QApplication::focusWidget(), pane);

  // Column B made wider by its border in the header row.
  const QRect b = pane->Geometry().GetCellRect(1, 0);
  const QPoint border = pane->Geometry().ToClient(QPoint(b.right() + 1, 0)) + QPoint(0, 4);
  QWidget* vp = pane->viewport();
  QTest::mouseMove(vp, border);
  QTest::mousePress(vp, Qt::LeftButton, Qt::NoModifier, border);
  QTest::mouseMove(vp, border + QPoint(60, 0));
  QTest::mouseRelease(vp, Qt::LeftButton, Qt::NoModifier, border + QPoint(60, 0));
  Settle();
  ASSERT_GT(doc->m_qrData.m_arColWidth[1], 250);
  EXPECT_TRUE(CaretInCurrentCell(pane)) << pane->CaretRect().x();
}

TEST_F(ReportWindow, AfterUndoingACutAndPasteTheStatusBarAndCaretNameTheCurrentCell) {
  CKvqrDoc* doc = OpenTable(Numbered(6, 5));
  ASSERT_TRUE(doc);
  CKvqrView* pane = Pane(0, 0);
  // B5:B6 cut, pasted at D6, both undone.
  QTest::keyClick(pane, Qt::Key_Tab);
  for (int i = 0; i < 4; ++i) QTest::keyClick(pane, Qt::Key_Down);
  QTest::keyClick(pane, Qt::Key_Down, Qt::ShiftModifier);
  Settle();
  Command(kCut);
  EXPECT_EQ(doc->m_qrData.m_arCell[5 * 5 + 1], "");
  QTest::keyClick(pane, Qt::Key_Down);
  QTest::keyClick(pane, Qt::Key_Tab);
  QTest::keyClick(pane, Qt::Key_Tab);
  Settle();
  ASSERT_EQ(Frame()->GetPaneText(2), "D栏,6行");
  Command(kPaste);
  EXPECT_EQ(doc->m_qrData.m_arCell[5 * 5 + 3], "14");
  Command(kUndo);
  Command(kUndo);
  EXPECT_EQ(doc->m_qrData.m_arCell[5 * 5 + 1], "15");
  // The undone cut made B5, the block's corner, current.
  const QPoint cur(doc->m_qrData.m_nCurCol, doc->m_qrData.m_nCurRow);
  ASSERT_EQ(cur, QPoint(1, 4));
  EXPECT_EQ(Frame()->GetPaneText(2), "B栏,5行");
  EXPECT_TRUE(CaretInCurrentCell(pane)) << pane->CaretRect().x() << "," << pane->CaretRect().y();
  QTest::keyClicks(QApplication::focusWidget(), "9");
  EXPECT_EQ(doc->m_qrData.m_arCell[4 * 5 + 1], "914");
}

// ---- Print preview -----------------------------------------------------------------

// A line of a page image: where its centre lies and how thick it is, in dots.
struct Line {
  double at = 0;
  double thickness = 0;
};

// Rows of an image (bVertical: columns) where ink runs along most of the
// table: its lines, found from the darkness summed across.
QList<Line> LinesOf(const QImage& image, const QRect& table, bool bVertical) {
  const int n = bVertical ? image.width() : image.height();
  const int span = bVertical ? table.height() : table.width();
  // Only across the table and a little beyond it.
  const int first = qMax(0, (bVertical ? table.left() : table.top()) - 10);
  const int last = qMin(n - 1, (bVertical ? table.right() : table.bottom()) + 10);
  QList<double> ink(n, 0);
  for (int i = first; i <= last; ++i) {
    double sum = 0;
    for (int j = 0; j < span; ++j) {
      const int x = bVertical ? i : table.left() + j;
      const int y = bVertical ? table.top() + j : i;
      if (x < 0 || y < 0 || x >= image.width() || y >= image.height()) continue;
      sum += 255 - qGray(image.pixel(x, y));
    }
    ink[i] = sum / (255.0 * span);
  }
  // The lines across add the same ink everywhere: what most rows show is
  // no line of their own.
  QList<double> sorted = ink.mid(first, last - first + 1);
  std::sort(sorted.begin(), sorted.end());
  const double ground = sorted.value(sorted.size() / 2);
  for (double& v : ink) v = qMax(0.0, v - ground);
  QList<Line> lines;
  for (int i = 0; i < n;) {
    if (ink[i] < 0.25) {
      ++i;
      continue;
    }
    // A run of inked rows (or a faint neighbour of one) is one line.
    int from = i;
    while (from > 0 && ink[from - 1] > 0.05) --from;
    int to = i;
    while (to + 1 < n && ink[to + 1] > 0.05) ++to;
    double weight = 0, at = 0;
    for (int k = from; k <= to; ++k) {
      weight += ink[k];
      at += ink[k] * k;
    }
    lines.append({at / weight, weight});
    i = to + 1;
  }
  return lines;
}

// A table whose outer frame is thick (style 2) round thin grid lines.
void FrameThick(CKvqrData& t) {
  for (int r = 0; r <= t.m_nRowNum; ++r)
    for (int c = 0; c <= t.m_nColNum; ++c) {
      KvqrPair& node = t.m_arLineStyle[r * (t.m_nColNum + 1) + c];
      node.first = c == 0 || c == t.m_nColNum ? 2 : 1;
      node.second = r == 0 || r == t.m_nRowNum ? 2 : 1;
    }
}

// Page 1 of the pane's report printed into `pdf` and rendered at `dpi` (a
// part of the page when `crop` is given, in dots of that resolution).
QImage Printed(const QString& pdf, int dpi, const QRect& crop = QRect()) {
  const QString out = pdf + QStringLiteral(".%1").arg(dpi);
  QStringList args = {"-r", QString::number(dpi), "-gray", "-f", "1", "-l", "1", "-singlefile"};
  if (!crop.isNull())
    args << "-x" << QString::number(crop.x()) << "-y" << QString::number(crop.y()) << "-W"
         << QString::number(crop.width()) << "-H" << QString::number(crop.height());
  bool ok = false;
  kvtest::RunTool("pdftoppm", args << pdf << out, &ok);
  return ok ? QImage(out + ".pgm").convertToFormat(QImage::Format_RGB32) : QImage();
}

// The page the preview shows, drawn `paper` dots large; the page count.
QImage Previewed(CKvqrView* pane, const QSize& paper, int* pages = nullptr) {
  QImage shown;
  CKvqrView::s_previewHook = [&](CKvqrPreviewDlg& dlg) {
    if (pages) *pages = dlg.PageCount();
    QImage canvas(paper + QSize(16, 16), QImage::Format_RGB32);
    QPainter painter(&canvas);
    dlg.DrawPage(painter, canvas.rect());
    painter.end();
    shown = canvas.copy(QRect(QPoint(8, 8), paper));
  };
  const bool ok = pane->PrintPreview();
  CKvqrView::s_previewHook = nullptr;
  return ok ? shown : QImage();
}

TEST_F(ReportWindow, ThePreviewShowsThePrintedPage) {
  struct Case {
    const char* what;
    CKvqrData table;
    QRect area;  // the table on page 1, 0.1 mm
    int rowLines, colLines;
  };
  // Sizes of about an inch, that 75 and 600 dots per inch place alike
  // within a dot; row 1 twice as tall; one fixed column left, one fixed
  // row on top.
  CKvqrData inches = qrtest::MakeTable(5, 4);
  inches.m_arColWidth.fill(255, 4);
  inches.m_arRowHeight.fill(255, 5);
  inches.m_arRowHeight[0] = 510;
  inches.m_rectBound = {255, 255, 255, 255};
  inches.m_rectStatic = {1, 1, 0, 0};
  FrameThick(inches);
  // A full page of rows 7 mm high with the defaults of a new report: 2
  // head rows, 32 body rows and the tail row on page 1. Each row on the
  // screen's scale would lose most of a dot, and a thick line there is
  // three dots whatever it is on paper.
  CKvqrData rows = qrtest::MakeTable(45, 6);
  rows.m_arRowHeight.fill(70, 45);
  FrameThick(rows);
  Case cases[] = {
      {"inches", inches, QRect(255, 255, 4 * 255, 6 * 255), 6, 5},
      {"a page of default rows", rows, QRect(200, 250, 6 * 250, 35 * 70), 36, 7},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    CKvqrDoc* doc = OpenTable(c.table);
    ASSERT_TRUE(doc);
    CKvqrView* pane = Pane(0, 0);

    const QString pdf = dir + "/page.pdf";
    CKvAppPrinter::Instance().SelectPdfFile(pdf);
    ASSERT_TRUE(pane->Print(ID_FILE_PRINT_DIRECT));
    const QImage printed = Printed(pdf, 75);
    ASSERT_FALSE(printed.isNull());
    // A4 at 75 dots per inch.
    ASSERT_EQ(printed.width(), 620);
    ASSERT_NEAR(printed.height(), 877, 1);
    // The preview's page as large.
    int pages = 0;
    const QImage shown = Previewed(pane, printed.size(), &pages);
    ASSERT_FALSE(shown.isNull());
    EXPECT_GE(pages, 1);

    const auto dots = [](int tenths) { return int(tenths * 75 / 254.0); };
    const QRect table(dots(c.area.left()), dots(c.area.top()), dots(c.area.width()), dots(c.area.height()));
    for (const bool vertical : {false, true}) {
      SCOPED_TRACE(vertical ? "column lines" : "row lines");
      const QList<Line> onPaper = LinesOf(printed, table, vertical);
      const QList<Line> inPreview = LinesOf(shown, table, vertical);
      ASSERT_EQ(onPaper.size(), vertical ? c.colLines : c.rowLines);
      ASSERT_EQ(inPreview.size(), onPaper.size());
      for (int i = 0; i < onPaper.size(); ++i) {
        EXPECT_NEAR(inPreview[i].at, onPaper[i].at, 1.0) << "line " << i;
        EXPECT_NEAR(inPreview[i].thickness, onPaper[i].thickness, 1.0) << "line " << i;
      }
    }
    CloseAll();
  }
}

// Whether the ink of a part of a page reaches the corner of its bounds that
// `outward` points to ((1, 1): the bottom right).
bool InkedCorner(const QImage& image, const QPoint& outward) {
  QRect bounds;
  for (int y = 0; y < image.height(); ++y)
    for (int x = 0; x < image.width(); ++x)
      if (qGray(image.pixel(x, y)) < 128) bounds |= QRect(x, y, 1, 1);
  if (bounds.isEmpty()) return false;
  const QPoint corner(outward.x() > 0 ? bounds.right() : bounds.left(),
                      outward.y() > 0 ? bounds.bottom() : bounds.top());
  return qGray(image.pixel(corner)) < 128;
}

TEST_F(ReportWindow, AThickFrameIsClosedAtEveryCorner) {
  CKvqrData t = qrtest::MakeTable(6, 4);  // all of it on page 1
  FrameThick(t);
  ASSERT_TRUE(OpenTable(t));
  CKvqrView* pane = Pane(0, 0);
  const QString pdf = dir + "/frame.pdf";
  CKvAppPrinter::Instance().SelectPdfFile(pdf);
  ASSERT_TRUE(pane->Print(ID_FILE_PRINT_DIRECT));
  const QImage shown = Previewed(pane, QSize(620, 877));
  ASSERT_FALSE(shown.isNull());

  // The frame's corners, 0.1 mm from the paper's corner: the default
  // margins, four columns 25 mm wide and six rows 6 mm high.
  const QPoint corners[] = {{200, 250}, {1200, 250}, {200, 610}, {1200, 610}};
  for (const QPoint& corner : corners) {
    const QPoint outward(corner.x() > 200 ? 1 : -1, corner.y() > 250 ? 1 : -1);
    SCOPED_TRACE(testing::Message() << "corner " << outward.x() << "," << outward.y());
    // On paper, at the printer's 600 dots per inch: the part round the corner.
    const QPoint atPrinter(corner.x() * 600 / 254, corner.y() * 600 / 254);
    const QImage printed = Printed(pdf, 600, QRect(atPrinter - QPoint(40, 40), QSize(80, 80)));
    ASSERT_FALSE(printed.isNull());
    EXPECT_TRUE(InkedCorner(printed, outward)) << "printed";
    // In the preview, at 75.
    const QPoint atPreview(corner.x() * 75 / 254, corner.y() * 75 / 254);
    EXPECT_TRUE(InkedCorner(shown.copy(QRect(atPreview - QPoint(6, 6), QSize(12, 12))), outward)) << "previewed";
  }
  // And on the sheet, the table's last corner.
  Settle();
  const QImage sheet = pane->viewport()->grab().toImage();
  const QRect last = pane->Geometry().GetCellRect(3, 5);
  const QPoint corner = pane->Geometry().ToClient(last.topLeft() + QPoint(last.width(), last.height()));
  EXPECT_TRUE(InkedCorner(sheet.copy(QRect(corner - QPoint(8, 8), QSize(16, 16))), QPoint(1, 1))) << "on the sheet";
}

// ---- Rows and columns --------------------------------------------------------------------

// 增加行、栏 and 删除行、栏 chosen from the 格式 menu and answered by keys in
// the order the dialog reads: start row, number of rows, start column,
// number of columns. Each Enter moves to the next field in that order, the
// last one confirms, and the rows and columns typed are inserted or
// deleted; Esc leaves the table as it was.
TEST_F(ReportWindow, TheRowAndColumnDialogTakesItsFieldsInReadingOrder) {
  CKvqrDoc* doc = OpenTable(Numbered(4, 3));
  ASSERT_TRUE(doc);
  QAction* format = nullptr;
  for (QAction* a : main->menuBar()->actions())
    if (a->text().startsWith(QStringLiteral("格式"))) format = a;
  ASSERT_TRUE(format && format->menu());
  auto item = [&](int id) -> QAction* {
    for (QAction* a : format->menu()->actions())
      if (KvActionId(a) == id) return a;
    return nullptr;
  };
  using D = CKvqrRowColDlg;
  // The fields with their up-down arrows, as the keyboard meets them.
  const QList<int> readingOrder{D::IDC_START_ROW_SPIN, D::IDC_ROW_COUNT_SPIN, D::IDC_START_COL_SPIN,
                                D::IDC_COL_COUNT_SPIN};
  const struct {
    int command;
    QStringList typed;  // per field, each followed by Enter
    bool escape;        // Esc instead of the last Enter
    int rows, cols;
    int at;  // where the first table's cell A1 ("00") is now
  } cases[] = {
      {43302, {"", "2", "", "1"}, false, 6, 4, 2 * 4 + 1},  // before A1
      {43302, {"", "3"}, true, 6, 4, 2 * 4 + 1},
      {43317, {"1", "2", "A", "1"}, false, 4, 3, 0},  // the two rows and the column inserted
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.command);
    QList<int> visited;
    bool closed = false;
    uitest::WhenModal([&](QWidget* dlg) {
      ASSERT_TRUE(qobject_cast<D*>(dlg));
      QApplication::setActiveWindow(dlg);
      for (qsizetype i = 0; i < c.typed.size(); ++i) {
        QWidget* field = QApplication::focusWidget();
        ASSERT_TRUE(field);
        visited << KvGetCtrlId(field);
        QTest::keyClicks(field, c.typed[i]);
        QTest::keyClick(field, c.escape && i + 1 == c.typed.size() ? Qt::Key_Escape : Qt::Key_Return);
      }
      closed = !dlg->isVisible();
      if (!closed) static_cast<QDialog*>(dlg)->reject();
    });
    CKvIdle::RunNow();
    QAction* a = item(c.command);
    ASSERT_TRUE(a && a->isEnabled());
    a->trigger();
    Settle();
    EXPECT_EQ(visited, readingOrder.mid(0, c.typed.size()));
    EXPECT_TRUE(closed);
    EXPECT_EQ(doc->m_qrData.m_nRowNum, c.rows);
    EXPECT_EQ(doc->m_qrData.m_nColNum, c.cols);
    EXPECT_EQ(doc->m_qrData.m_arCell.value(c.at), "00");
  }
  EXPECT_TRUE(boxes.Texts().isEmpty()) << boxes.Texts().join("|").toStdString();
}

// ---- Page marks -------------------------------------------------------------------------

// An ESC before a page mark, as a report from elsewhere may hold: the caret
// and the printed page read the code the cleaning keeps there, not a page
// number after a stray ESC.
TEST_F(ReportWindow, AnEscBeforeAPageMarkIsOneCodeForTheCaretAndThePrintedPage) {
  CKvqrData t = qrtest::MakeTable(12, 2);
  t.m_rectStatic = {0, 0, 0, 0};
  for (int r = 0; r < 11; ++r) t.m_arRowBreaks.append(r);  // a page a row: 12, two digits
  const QString code = QString(QChar(27)) + QChar(21);
  t.m_arCell[0] = "ab" + code + "cd";
  CKvqrDoc* doc = OpenTable(t);
  ASSERT_TRUE(doc);
  CKvqrView* pane = Pane(0, 0);
  // The end of the text is after d: what is typed there follows it.
  QTest::keyClick(pane, Qt::Key_End);
  QTest::keyClicks(QApplication::focusWidget(), "x");
  EXPECT_EQ(doc->m_qrData.m_arCell[0], "ab" + code + "cdx");

  const QString pdf = dir + "/marks.pdf";
  CKvAppPrinter::Instance().SelectPdfFile(pdf);
  ASSERT_TRUE(pane->Print(ID_FILE_PRINT_DIRECT));
  const kvtest::PdfText printed = kvtest::ReadPdfText(pdf);
  ASSERT_EQ(printed.pages.size(), 12u);
  EXPECT_TRUE(printed.TextsOfPage(0).contains("abcdx")) << printed.TextsOfPage(0).join("|").toStdString();
}

// ---- Sub tables -------------------------------------------------------------------------

TEST_F(ReportWindow, APasswordSetOnASubTableIsAskedAboutOnClosing) {
  CKvqrDoc* doc = OpenSubTable(4, qrtest::MakeTable(3, 3));
  ASSERT_TRUE(doc);
  ASSERT_TRUE(doc->m_bSubTable);
  ASSERT_FALSE(doc->IsModified());
  qrtest::AnswerPasswordDialogs("W1", QString());
  boxes.Queue(KVID_OK);  // 请牢记密码。
  Command(kPassword);
  EXPECT_TRUE(CKvqrData::CheckReportPassword(doc->m_qrData.m_sWritePsd, "W1"));
  // Closed as the user closes it: the question, answered Yes, saves.
  boxes.Clear();
  boxes.Queue(KVID_YES);
  ASSERT_TRUE(Frame()->close());
  Settle();
  ASSERT_FALSE(boxes.Texts().isEmpty());
  EXPECT_TRUE(boxes.Texts().first().contains("已被改变，存盘吗？")) << boxes.Texts().join("|").toStdString();
  EXPECT_TRUE(CKvqrData::CheckReportPassword(
      QueryText(owned->GetYearDatabase(), "Select sWritePsd From qrInfo Where nNo=4"), "W1"));

  // The same with a report kept in files: the sub-table file beside its
  // master file.
  CKvqrData master = qrtest::MakeTable(3, 3);
  ASSERT_TRUE(master.SaveFile(dir + "/月报.QJR"));
  CKvqrData sub = qrtest::MakeTable(3, 3);
  ASSERT_TRUE(QDir().mkpath(dir + "/月报"));
  ASSERT_TRUE(sub.SaveFile(dir + "/月报/1.QZN"));
  doc = qobject_cast<CKvqrDoc*>(GetQrDataType()->OpenReport(dir + "/月报/1.QZN", false, -1, QString(), false));
  ASSERT_TRUE(doc);
  ASSERT_TRUE(doc->m_bSubTable);
  Settle();
  Pane(0, 0)->setFocus();
  qrtest::AnswerPasswordDialogs("W1", QString());
  boxes.Queue(KVID_OK);  // 请牢记密码。
  Command(kPassword);
  boxes.Clear();
  boxes.Queue(KVID_YES);
  ASSERT_TRUE(Frame()->close());
  Settle();
  ASSERT_FALSE(boxes.Texts().isEmpty());
  EXPECT_TRUE(boxes.Texts().first().contains("已被改变，存盘吗？")) << boxes.Texts().join("|").toStdString();
  CKvqrData saved;
  ASSERT_TRUE(saved.LoadFile(dir + "/月报.QJR", true));
  EXPECT_TRUE(CKvqrData::CheckReportPassword(saved.m_sWritePsd, "W1"));
}

TEST_F(ReportWindow, TheCurrentCellOfASubTableShowsTheMastersLabel) {
  CKvqrData t = qrtest::MakeTable(3, 3);
  t.m_arCell[0] = QStringLiteral("收入合计");  // a label: it takes no sub-table text
  CKvqrDoc* doc = OpenSubTable(5, t);
  ASSERT_TRUE(doc);
  ASSERT_EQ(doc->m_nEditState, EDIT_SUB_TEXT);
  CKvqrView* pane = Pane(0, 0);
  ASSERT_EQ(QApplication::focusWidget(), pane);
  // Ink inside cell A1, clear of its frame.
  auto inkOfA1 = [&] {
    Settle();
    const QImage image = pane->viewport()->grab().toImage();
    const QRect cell = pane->Geometry().GetCellRect(0, 0);
    const QRect inner = QRect(pane->Geometry().ToClient(cell.topLeft()), cell.size()).adjusted(5, 5, -5, -5);
    int dark = 0;
    for (int y = inner.top(); y <= inner.bottom(); ++y)
      for (int x = inner.left(); x <= inner.right(); ++x) dark += qGray(image.pixel(x, y)) < 128;
    return dark;
  };
  QTest::keyClick(pane, Qt::Key_Right);
  const int plain = inkOfA1();
  ASSERT_GT(plain, 20);  // the label under an empty sub text
  QTest::keyClick(pane, Qt::Key_Left);
  ASSERT_EQ(doc->m_qrData.m_nCurCol, 0);
  EXPECT_GT(inkOfA1(), plain / 2);  // as current it still reads 收入合计
}

// Letters typed over a master's label in a sub table change nothing there
// (the label holds no sub-table text), so they make nothing to undo and
// nothing to ask about: 撤消 stays disabled, the report is not modified
// and Ctrl+F4 closes the window without a question. The next cell, which
// takes a sub-table text, takes the letters as ever.
TEST_F(ReportWindow, LettersTypedOverAMastersLabelInASubTableAreNoChange) {
  CKvqrData t = qrtest::MakeTable(3, 3);
  t.m_arCell[0] = QStringLiteral("收入合计");
  CKvqrDoc* doc = OpenSubTable(6, t);
  ASSERT_TRUE(doc);
  ASSERT_EQ(doc->m_nEditState, EDIT_SUB_TEXT);
  CKvqrView* pane = Pane(0, 0);
  ASSERT_EQ(QApplication::focusWidget(), pane);
  auto undoEnabled = [this] {
    CKvIdle::RunNow();
    CKvCmdUI ui(kUndo);
    KvRouteUpdate(main->GetCommandChain(), ui);
    return ui.IsEnabled();
  };
  const QString label = doc->GetCellString(0, 0);
  const int caret = doc->m_qrData.m_nCaretChar;
  QTest::keyClicks(pane, "ab");
  Settle();
  EXPECT_EQ(doc->GetCellString(0, 0), label);
  EXPECT_EQ(doc->m_qrData.m_nCaretChar, caret);
  EXPECT_FALSE(undoEnabled());
  EXPECT_FALSE(doc->IsModified());

  // The cell beside it takes them; undone, the report is as loaded.
  QTest::keyClick(pane, Qt::Key_Right);
  QTest::keyClicks(pane, "ab");
  Settle();
  EXPECT_EQ(doc->GetCellDisplayText(1, 0, false, false), "ab");
  EXPECT_TRUE(undoEnabled());
  EXPECT_TRUE(doc->IsModified());
  QTest::keyClick(pane, Qt::Key_Z, Qt::ControlModifier);
  Settle();
  EXPECT_FALSE(undoEnabled());
  EXPECT_FALSE(doc->IsModified());

  QTest::keyClick(pane, Qt::Key_Left);
  QTest::keyClicks(pane, "c");
  Settle();
  EXPECT_FALSE(doc->IsModified());
  boxes.Clear();
  QTest::keyClick(pane, Qt::Key_F4, Qt::ControlModifier);
  Settle();
  EXPECT_TRUE(boxes.Texts().isEmpty()) << boxes.Texts().join("|").toStdString();
  EXPECT_EQ(Frame(), nullptr);
}


// The texts of a workbook part's elements named `element` ("si" of the
// shared strings: each string whole), read as an XML reader reads them;
// *pError tells why the part is not XML.
QStringList XmlTexts(const QString& xml, const QString& element, QString* pError) {
  QStringList texts;
  QXmlStreamReader r(xml);
  while (!r.atEnd()) {
    r.readNext();
    if (r.isStartElement() && r.name() == element) texts.append(QString());
    if (r.isCharacters() && !texts.isEmpty()) texts.last() += r.text();
  }
  *pError = r.hasError() ? r.errorString() : QString();
  return texts;
}

// 另存为 as a workbook: a cell goes over as a number exactly where the
// sheet shows a number (its number format reads it); what the sheet shows
// as typed ("1e5", "12,345", " 42", "+5") goes over as text. A text with
// characters a workbook's XML cannot hold, and one past a cell's 32,767
// characters, goes over altered, and the export says so and where; the
// file reads back as XML.
TEST_F(ReportWindow, SaveAsWritesAWorkbookOfTheCellsAsTheSheetShowsThem) {
  const QString longText(40000, u'a');
  const QString odd = QStringLiteral("甲") + QChar(0xFFFE) + QStringLiteral("乙") + QChar(0xFFFF);
  CKvqrData t = qrtest::MakeTable(3, 4);  // number format (2, 2) everywhere
  t.m_sNa = QStringLiteral("月报");
  t.m_arCell = {"1e5", "12,345", " 42", "+5",                                  //
                "3.", "-7.25", QString(QChar(27)) + "P16" + QChar(28) + "8", "0012",  //
                odd, longText, "x", ""};
  CKvqrDoc* doc = OpenTable(t);
  ASSERT_TRUE(doc);
  for (int c = 0; c < 4; ++c) EXPECT_EQ(CKvqrDoc::GetPlainText(doc->GetCellDisplayText(c, 0, true, true)), t.m_arCell[c]);
  EXPECT_EQ(doc->GetCellDisplayText(0, 1, true, true), "3.00");

  const QString file = dir + "/月报.xlsx";
  CKvSaveAsDlg::s_runHook = [&](CKvSaveAsDlg* dlg) {
    dlg->selectNameFilter(CKvSaveAsDlg::FilterEntry(CKvSaveAsDlg::kExcel));
    dlg->OnTypeChange(dlg->selectedNameFilter());
    dlg->selectFile(file);
    return int(QDialog::Accepted);
  };
  boxes.Queue(KVID_OK);
  Command(57604);
  CKvSaveAsDlg::s_runHook = nullptr;
  EXPECT_EQ(boxes.Texts(), QStringList{QStringLiteral("文件“%1”已写入，但有的文字未能照原样写入：\n"
                                                     "工作簿不能存放的字符已替换为“%2”：A3\n"
                                                     "超过32767个字符的文字已截断：B3")
                                          .arg(file, QChar(QChar::ReplacementCharacter))});

  QString error;
  const QString sheet = kvtest::ZipPart(file, "xl/worksheets/sheet1.xml");
  XmlTexts(sheet, "c", &error);
  EXPECT_EQ(error, "");
  const QStringList strings = XmlTexts(kvtest::ZipPart(file, "xl/sharedStrings.xml"), "si", &error);
  EXPECT_EQ(error, "");
  // Numbers where the sheet shows numbers, texts where it shows texts.
  for (const char* number : {"A2\"[^>]*><v>3</v>", "B2\"[^>]*><v>-7.25</v>", "C2\"[^>]*><v>8</v>",
                             "D2\"[^>]*><v>12</v>"})
    EXPECT_TRUE(sheet.contains(QRegularExpression(QStringLiteral("<c r=\"") + number))) << number;
  for (const char* text : {"A1", "B1", "C1", "D1", "A3", "B3", "C3"})
    EXPECT_TRUE(sheet.contains(QRegularExpression(QStringLiteral("<c r=\"%1\"[^>]* t=\"s\"").arg(text)))) << text;
  for (const QString& text : {QStringLiteral("1e5"), QStringLiteral("12,345"), QStringLiteral(" 42"), QStringLiteral("+5")})
    EXPECT_TRUE(strings.contains(text)) << text.toStdString();
  const QChar r(QChar::ReplacementCharacter);
  EXPECT_TRUE(strings.contains(QStringLiteral("甲") + r + QStringLiteral("乙") + r));
  EXPECT_TRUE(strings.contains(longText.left(32767)));
  CloseAll();
}

// The tree opens reports for an operator other than the administrator.
class ReportWindowAsClerk : public ReportWindow {
 protected:
  QString Operator() const override { return QStringLiteral("102"); }
};

// A stored report or sub table opened from the report tree by the keyboard:
// before any key, the format bar shows the font and size of its current
// cell (the sub table shows the master's label there) and the status bar
// names the cell.
TEST_F(ReportWindowAsClerk, AReportOpenedFromTheTreeShowsItsCurrentCellInTheBars) {
  const QString esc(QChar(27)), fs(QChar(28));
  CKvqrData t = Numbered(3, 3);
  t.m_sNa = t.m_sTableNa = QStringLiteral("月报");
  t.m_arCell[0] = esc + "P20" + fs + QStringLiteral("收入");
  CKvDatabase* db = owned->GetYearDatabase();
  t.SaveAllToDb(6, QString(), false, db);
  t.SaveAllToDb(6, "1", false, db);
  main->GetTemplateBox()->SelectModule(1);
  auto* tree = main->findChild<CKvqrTree*>();
  ASSERT_TRUE(tree);
  for (const QStringList& path : {QStringList{"6"}, QStringList{"6", "1"}}) {
    SCOPED_TRACE(path.join('/').toStdString());
    tree->m_arSelPath = path;
    tree->Refill();
    ASSERT_TRUE(tree->GetSelectedItem());
    tree->setFocus();
    QTest::keyClick(tree, Qt::Key_Return);
    Settle();
    ASSERT_TRUE(Frame());
    ASSERT_EQ(QApplication::focusWidget(), Pane(0, 0));
    CKvqrFormatBar* bar = Frame()->GetFormatBar();
    ASSERT_TRUE(bar);
    EXPECT_EQ(bar->FontNameBox()->currentText(), QStringLiteral("宋体"));
    EXPECT_EQ(bar->FontSizeBox()->currentText(), "20");
    EXPECT_EQ(Frame()->GetPaneText(2), QStringLiteral("A栏,1行"));
    CloseAll();
  }
}

// A report the tree lists whose header row is gone (a damaged file) is
// refused in words when the user opens it; no window comes.
TEST_F(ReportWindowAsClerk, AListedReportWithoutItsHeaderRowIsRefusedInWords) {
  CKvDatabase* db = owned->GetYearDatabase();
  CKvqrData t = Numbered(2, 2);
  t.m_sNa = t.m_sTableNa = QStringLiteral("残表");
  t.SaveAllToDb(7, QString(), false, db);
  t.SaveAllToDb(7, "1", false, db);
  db->Execute("Delete From qrInfo Where nNo=7");
  main->GetTemplateBox()->SelectModule(1);
  auto* tree = main->findChild<CKvqrTree*>();
  ASSERT_TRUE(tree);
  for (const QStringList& path : {QStringList{"7"}, QStringList{"7", "1"}}) {
    tree->m_arSelPath = path;
    tree->Refill();
    ASSERT_TRUE(tree->GetSelectedItem()) << path.join('/').toStdString();
    boxes.Clear();
    boxes.Queue(KVID_OK);
    tree->setFocus();
    QTest::keyClick(tree, Qt::Key_Return);
    Settle();
    EXPECT_EQ(boxes.Texts(), QStringList{QStringLiteral("打开文档失败。")}) << path.join('/').toStdString();
    EXPECT_FALSE(Frame()) << path.join('/').toStdString();
  }
}

}  // namespace
