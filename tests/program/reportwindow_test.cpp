// The report window as a user meets it in the real program: splitting its
// sheet, the caret and status bar after zoom, resizing and undo, the print
// preview against the printed page, a password set on a sub table, the
// current cell of a sub table, and a listed report that cannot be read.
#include "programfixture.h"

#include <QComboBox>
#include <QDir>
#include <QImage>
#include <QMouseEvent>
#include <QPainter>
#include <QSplitter>
#include <QSplitterHandle>
#include <QTest>

#include "framework/kvmessagebox.h"
#include "report/view/kvqrframe.h"
#include "report/view/kvqrpreview.h"
#include "report/view/kvqrview.h"
#include "report/view/qrtree.h"
#include "report/view/qrpasswordanswers.h"
#include "res/kvresid.h"
#include "support/pdftext.h"
#include "ui/kvprinterpaper.h"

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
    main->resize(1000, 760);
    main->show();
    main->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(main));
    CKvAppPrinter::Instance().Reset();
  }
  void TearDown() override {
    CKvqrView::s_previewHook = nullptr;
    CKvAppPrinter::Instance().Reset();
    boxes.fallback = KVID_NO;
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

// What of a widget shows on the screen.
QSize Shown(QWidget* w) { return w->isVisible() ? w->visibleRegion().boundingRect().size() : QSize(); }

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
    const QPoint local(handle->width() / 2, handle->height() / 2);
    const int before = Shown(top).height();
    // Screen points fixed at the press: the handle moves under the mouse.
    const QPoint origin = handle->mapToGlobal(QPoint(0, 0));
    auto send = [&](QEvent::Type type, QPoint at, Qt::MouseButtons buttons) {
      QMouseEvent e(type, handle->mapFromGlobal(origin + at), origin + at, Qt::LeftButton, buttons, Qt::NoModifier);
      QApplication::sendEvent(handle, &e);
    };
    send(QEvent::MouseButtonPress, local, Qt::LeftButton);
    send(QEvent::MouseMove, local + QPoint(0, 20), Qt::LeftButton);
    send(QEvent::MouseMove, local + QPoint(0, 60), Qt::LeftButton);
    send(QEvent::MouseButtonRelease, local + QPoint(0, 60), Qt::NoButton);
    Settle();
    EXPECT_NEAR(Shown(top).height(), before + 60, 3);
    if (layout == 0) Command(kSplit);  // on to 2 x 2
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

// Rows of an image (bVertical: columns) where ink runs along most of the
// table: the centres of its lines, found from the darkness summed across.
QList<double> LinesOf(const QImage& image, const QRect& table, bool bVertical) {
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
  QList<double> lines;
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
    lines.append(at / weight);
    i = to + 1;
  }
  return lines;
}

TEST_F(ReportWindow, ThePreviewShowsThePrintedPage) {
  // Sizes of about an inch, that 75 and 600 dots per inch place alike
  // within a dot; row 1 twice as tall.
  CKvqrData t = qrtest::MakeTable(5, 4);
  t.m_arColWidth.fill(255, 4);
  t.m_arRowHeight.fill(255, 5);
  t.m_arRowHeight[0] = 510;
  t.m_rectBound = {255, 255, 255, 255};
  t.m_rectStatic = {1, 1, 0, 0};  // one fixed column left, one fixed row on top
  // A thick frame round thin grid lines.
  for (int r = 0; r <= 5; ++r)
    for (int c = 0; c <= 4; ++c) {
      KvqrPair& node = t.m_arLineStyle[r * 5 + c];
      node.first = c == 0 || c == 4 ? 2 : 1;
      node.second = r == 0 || r == 5 ? 2 : 1;
    }
  CKvqrDoc* doc = OpenTable(t);
  ASSERT_TRUE(doc);
  CKvqrView* pane = Pane(0, 0);

  const QString pdf = dir + "/page.pdf";
  CKvAppPrinter::Instance().SelectPdfFile(pdf);
  ASSERT_TRUE(pane->Print(ID_FILE_PRINT_DIRECT));
  bool ok = false;
  kvtest::RunTool("pdftoppm", {"-r", "75", "-gray", "-f", "1", "-l", "1", "-singlefile", pdf, dir + "/printed"}, &ok);
  ASSERT_TRUE(ok);
  const QImage printed = QImage(dir + "/printed.pgm").convertToFormat(QImage::Format_RGB32);
  ASSERT_FALSE(printed.isNull());
  // A4 at 75 dots per inch.
  ASSERT_EQ(printed.width(), 620);
  ASSERT_NEAR(printed.height(), 877, 1);

  // The preview's page at the same 75 dots per inch.
  QImage shown;
  int pages = 0;
  CKvqrView::s_previewHook = [&](CKvqrPreviewDlg& dlg) {
    pages = dlg.PageCount();
    const QSize paper = printed.size();
    QImage canvas(paper + QSize(16, 16), QImage::Format_RGB32);
    QPainter painter(&canvas);
    dlg.DrawPage(painter, canvas.rect());
    painter.end();
    shown = canvas.copy(QRect(QPoint(8, 8), paper));
  };
  ASSERT_TRUE(pane->PrintPreview());
  EXPECT_EQ(pages, 1);
  ASSERT_FALSE(shown.isNull());

  // The table: 1 inch in from the paper's corner, 4 x 5 inches.
  const QRect table(75, 75, 4 * 75, 6 * 75);
  const QList<double> rowsPrinted = LinesOf(printed, table, false);
  const QList<double> colsPrinted = LinesOf(printed, table, true);
  ASSERT_EQ(rowsPrinted.size(), 6);  // above row 1, between each two rows, below row 5
  ASSERT_EQ(colsPrinted.size(), 5);
  const QList<double> rowsShown = LinesOf(shown, table, false);
  const QList<double> colsShown = LinesOf(shown, table, true);
  ASSERT_EQ(rowsShown.size(), rowsPrinted.size());
  ASSERT_EQ(colsShown.size(), colsPrinted.size());
  for (int i = 0; i < rowsShown.size(); ++i) EXPECT_NEAR(rowsShown[i], rowsPrinted[i], 1.5) << "row line " << i;
  for (int i = 0; i < colsShown.size(); ++i) EXPECT_NEAR(colsShown[i], colsPrinted[i], 1.5) << "column line " << i;
}

// ---- Sub tables -------------------------------------------------------------------------

TEST_F(ReportWindow, APasswordSetOnASubTableIsAskedAboutOnClosing) {
  CKvqrDoc* doc = OpenSubTable(4, qrtest::MakeTable(3, 3));
  ASSERT_TRUE(doc);
  ASSERT_TRUE(doc->m_bSubTable);
  ASSERT_FALSE(doc->IsModified());
  qrtest::AnswerPasswordDialogs("W1", QString());
  Command(kPassword);
  EXPECT_TRUE(CKvqrData::CheckReportPassword(doc->m_qrData.m_sWritePsd, "W1"));
  // Closed as the user closes it: the question, answered Yes, saves.
  boxes.Clear();
  boxes.fallback = KVID_YES;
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
  Command(kPassword);
  boxes.Clear();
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


// The tree opens reports for an operator other than the administrator.
class ReportWindowAsClerk : public ReportWindow {
 protected:
  QString Operator() const override { return QStringLiteral("102"); }
};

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
    tree->setFocus();
    QTest::keyClick(tree, Qt::Key_Return);
    Settle();
    EXPECT_EQ(boxes.Texts(), QStringList{QStringLiteral("打开文档失败。")}) << path.join('/').toStdString();
    EXPECT_FALSE(Frame()) << path.join('/').toStdString();
  }
}

}  // namespace
