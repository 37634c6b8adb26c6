// The format bar's face, size and zoom boxes, the style toggles, the font
// dialog and the status texts of a report window.
#include <gtest/gtest.h>

#include <QAbstractItemView>
#include <QApplication>
#include <QComboBox>
#include <QTest>

#include "report/view/kvqrdoc.h"
#include "report/view/qrselection.h"
#include "report/view/kvqrframe.h"
#include "report/view/kvqrview.h"
#include "ui/kvfontdlg.h"
#include "ui/uitestutil.h"

namespace {

// Lets the expected strings stay readable: '^' stands for character 27 and '|' for character 28,
// so "^P20|x" becomes six characters. Neither sign can be written literally through it, so text
// that might hold one must be joined on afterwards.
QString Esc(const char* codes) {
  QString s = QString::fromUtf8(codes);
  s.replace(u'^', QChar(27));
  s.replace(u'|', QChar(28));
  return s;
}

// A report of 4 columns and 5 rows in a shown window. The document lives on the heap and is
// deleted by the destructor, so m_bAutoDelete is switched off first to keep a single owner.
struct FontFixture {
  CKvqrDoc* doc = new CKvqrDoc;
  CKvqrChildFrm frame;
  explicit FontFixture(int zoom = 100) {
    doc->m_bAutoDelete = false;
    CKvqrData& d = doc->m_qrData;
    d.m_nColNum = 4;
    d.m_nRowNum = 5;
    d.m_nZoom = zoom;
    // The lists must agree with the column and row counts: 4 widths, 5 heights, and 4 * 5 = 20
    // entries for the per-cell lists.
    d.m_arColWidth = QList<int>(4, 300);
    d.m_arRowHeight = QList<int>(5, 70);
    d.m_arCell = QStringList(20, "x");
    d.m_arNumFormat = QList<KvqrPair>(20, KvqrPair{-1, 0});
    // EXPECT rather than ASSERT, because a fatal assertion returns from its function and does not
    // compile in a constructor.
    EXPECT_TRUE(frame.OnCreateClient(doc, [] { return new CKvqrView; }));
    frame.resize(800, 600);
    frame.show();
    View()->OnInitialUpdate();  // as the template does once the frame is built
    // Handles the pending show, resize and paint events, so that a test's first paint count and
    // geometry are taken from a settled window.
    QApplication::processEvents();
  }
  // The widget goes while the document still exists. The frame member itself is destroyed after
  // this body, when doc is already gone.
  ~FontFixture() {
    delete frame.widget();
    delete doc;
  }
  CKvqrView* View() const { return frame.GetPanes()->Pane(0, 0); }
  CKvqrFormatBar* Bar() const { return frame.GetFormatBar(); }
  // Cells are stored row by row with a fixed stride of 4, so Cell(3, 4) is index 19, the last.
  // Writing through the reference goes straight to the list and leaves no undo record.
  QString& Cell(int col, int row) { return doc->m_qrData.m_arCell[row * 4 + col]; }
  void SelectArea(int l, int t, int r, int b) { qrtest::SelectArea(doc->m_qrData, l, t, r, b); }
  // A choice confirmed in a box's list, as the user makes it.
  static void Choose(QComboBox* box, int index) {
    // In Qt setCurrentIndex does not emit activated, the signal for a user's choice, so it is
    // emitted by hand. Without it the box would change and no command would run.
    box->setCurrentIndex(index);
    emit box->activated(index);
  }
};

QStringList Items(QComboBox* box) {
  QStringList items;
  for (int i = 0; i < box->count(); ++i) items.append(box->itemText(i));
  return items;
}

TEST(QrFontCmd, TheBoxesAreFilledOncePerWindow) {
  // A zoom between two entries shows the lower one, not the nearest: 149 gives "125%" although 150
  // is closer. Two-digit entries carry a leading space.
  struct Case {
    int zoom;
    QString shown;
  } cases[] = {{100, "100%"}, {110, "100%"}, {25, " 25%"}, {200, "200%"}, {149, "125%"}};
  for (const Case& c : cases) {
    FontFixture f(c.zoom);
    EXPECT_EQ(f.Bar()->ZoomBox()->currentText(), c.shown) << c.zoom;
    EXPECT_EQ(Items(f.Bar()->FontSizeBox()), QStringList({"8", "9", "10", "11", "12", "14", "16", "18", "20", "22",
                                                         "24", "26", "28", "36", "48", "72"}));
    EXPECT_EQ(Items(f.Bar()->ZoomBox()),
              QStringList({" 25%", " 50%", " 75%", "100%", "125%", "150%", "175%", "200%"}));
  }
  FontFixture f;
  // The face box holds the screen's families once each, sorted.
  const QStringList faces = Items(f.Bar()->FontNameBox());
  // Comparing with a sorted copy free of duplicates checks both rules at once, and also holds for
  // an empty list where the platform has no fonts.
  QStringList sorted = faces;
  sorted.sort();
  sorted.removeDuplicates();
  EXPECT_EQ(faces, sorted);
  // A second pane fills nothing again.
  f.frame.GetPanes()->Split(1, 2);
  // Run by hand for the new pane. If it filled the boxes again, the counts below would be 32 and
  // 16 instead of 16 and 8.
  f.frame.GetPanes()->Pane(0, 1)->OnInitialUpdate();
  EXPECT_EQ(Items(f.Bar()->FontNameBox()), faces);
  EXPECT_EQ(f.Bar()->FontSizeBox()->count(), 16);
  EXPECT_EQ(f.Bar()->ZoomBox()->count(), 8);
}

TEST(QrFontCmd, ZoomChoiceRedrawsAndCountsAsAChange) {
  FontFixture f;
  QComboBox* zoom = f.Bar()->ZoomBox();
  // Paint count and column width are taken before any choice, so the later comparisons measure the
  // effect of the new zoom.
  const int paints = f.View()->PaintCount();
  const int width = f.View()->Geometry().GetCellRect(1, 0).width();
  // A list closed without a choice changes nothing.
  zoom->showPopup();
  zoom->hidePopup();
  EXPECT_EQ(f.doc->m_qrData.m_nZoom, 100);
  FontFixture::Choose(zoom, 3);  // the zoom already set
  EXPECT_EQ(f.doc->m_nChanges[8], 0);
  // Index 4 is "125%", the entry after the current "100%", so this choice is a real change and is
  // counted once.
  FontFixture::Choose(zoom, 4);
  EXPECT_EQ(f.doc->m_qrData.m_nZoom, 125);
  EXPECT_EQ(f.doc->m_nChanges[8], 1);
  EXPECT_GT(f.View()->PaintCount(), paints);
  EXPECT_GT(f.View()->Geometry().GetCellRect(1, 0).width(), width);
  EXPECT_FALSE(f.View()->m_bComboChosen);
}

TEST(QrFontCmd, SizeAndFaceChoicesFormatTheSelection) {
  FontFixture f;
  f.SelectArea(0, 0, 1, 1);
  QComboBox* size = f.Bar()->FontSizeBox();
  FontFixture::Choose(size, size->findText("20"));
  // The size code goes in front of the text and is closed by character 28. The selection includes
  // its last column and row: (1, 1) is formatted, (2, 2) is not.
  EXPECT_EQ(f.Cell(0, 0), Esc("^P20|x"));
  EXPECT_EQ(f.Cell(1, 1), Esc("^P20|x"));
  EXPECT_EQ(f.Cell(2, 2), "x");
  // Four cells were changed by one choice, and one undo record covers them.
  EXPECT_EQ(f.doc->m_undoStack.size(), 1);
  QComboBox* face = f.Bar()->FontNameBox();
  // A platform without fonts leaves the face box empty, and then there is nothing to choose.
  if (face->count() > 0) {
    const QString name = face->itemText(0);
    FontFixture::Choose(face, 0);
    // The face code follows the size code, which is kept. The name is added outside Esc, so a '^'
    // or '|' in it would not be replaced.
    EXPECT_EQ(f.Cell(0, 0), Esc("^P20|^O") + name + QChar(28) + "x");
    EXPECT_EQ(f.doc->m_undoStack.size(), 2);
  }
  // Chosen in the open list with the keys: "22" follows "20".
  size->setCurrentIndex(size->findText("20"));
  size->showPopup();
  QTest::keyClick(size->view(), Qt::Key_Down);
  QTest::keyClick(size->view(), Qt::Key_Return);
  // Just the beginning is compared, because a face code follows the size when the branch above
  // ran.
  EXPECT_TRUE(f.Cell(1, 1).startsWith(Esc("^P22|"))) << f.Cell(1, 1).toStdString();
  // A list closed with Escape changes nothing.
  size->showPopup();
  QTest::keyClick(size->view(), Qt::Key_Down);
  QTest::keyClick(size->view(), Qt::Key_Escape);
  EXPECT_TRUE(f.Cell(1, 1).startsWith(Esc("^P22|")));
  // A read-only report is never reformatted.
  f.doc->m_bReadOnly = true;
  FontFixture::Choose(size, size->findText("8"));
  EXPECT_EQ(f.Cell(1, 1).left(5), Esc("^P22|"));
}

TEST(QrFontCmd, TheBarShowsTheFontOfTheSelection) {
  FontFixture f;
  f.Cell(0, 0) = Esc("^P20|^Gab");
  f.Cell(1, 0) = Esc("^P20|cd");
  f.Cell(2, 0) = Esc("^P24|^G^Aef");
  f.SelectArea(0, 0, 1, 0);
  // SelectArea is given the report data and no view, so the bar has to be refreshed explicitly
  // before its boxes are read.
  f.View()->RefreshFormatBar();
  EXPECT_EQ(f.Bar()->FontSizeBox()->currentText(), "20");
  EXPECT_FALSE(f.doc->m_bBoldState);  // partly bold
  // The face is uniform: the box shows it when the list has it.
  const int faceIndex = f.Bar()->FontNameBox()->findText("宋体", Qt::MatchFixedString);
  EXPECT_EQ(f.Bar()->FontNameBox()->currentIndex(), faceIndex);
  f.SelectArea(0, 0, 2, 0);
  f.View()->RefreshFormatBar();
  EXPECT_EQ(f.Bar()->FontSizeBox()->currentIndex(), -1);  // two sizes
  f.SelectArea(2, 0, 2, 0);
  f.View()->RefreshFormatBar();
  EXPECT_TRUE(f.doc->m_bBoldState);
  EXPECT_TRUE(f.doc->m_bItalicState);
  EXPECT_FALSE(f.doc->m_bUnderlineState);
  CKvCmdUI ui(32787);
  EXPECT_TRUE(f.View()->OnUpdateCmdUI(ui));
  EXPECT_EQ(ui.GetCheck(), 1);
  EXPECT_TRUE(ui.IsEnabled());
  // Columns are shown as letters and rows counted from 1, so column 2, row 0 reads C and 1.
  EXPECT_EQ(f.frame.GetPaneText(2), "C栏,1行");
}

TEST(QrFontCmd, StyleTogglesAreOnUnlessUniformlyOn) {
  // Both cells are selected and the command runs once. The style comes off when both cells have
  // it, otherwise both get it; a cell that already has the code does not get a second one. The
  // state is the document's flag afterwards.
  struct Case {
    int id;
    const char* cells[2];
    const char* want[2];
    bool state;
  } cases[] = {
      {32787, {"^Gab", "cd"}, {"^Gab", "^Gcd"}, true},  // partly bold: all bold
      {32787, {"^Gab", "^Gcd"}, {"ab", "cd"}, false},   // bold throughout: off
      {43308, {"ab", "cd"}, {"^Aab", "^Acd"}, true},
      {43309, {"^Cab", "^Ccd"}, {"ab", "cd"}, false},
  };
  for (const Case& c : cases) {
    FontFixture f;
    f.Cell(0, 0) = Esc(c.cells[0]);
    f.Cell(1, 0) = Esc(c.cells[1]);
    f.SelectArea(0, 0, 1, 0);
    EXPECT_TRUE(f.View()->OnCmdMsg(c.id));
    EXPECT_EQ(f.Cell(0, 0), Esc(c.want[0])) << c.id << " " << c.cells[1];
    EXPECT_EQ(f.Cell(1, 0), Esc(c.want[1])) << c.id << " " << c.cells[1];
    const bool state = c.id == 32787 ? f.doc->m_bBoldState : c.id == 43308 ? f.doc->m_bItalicState
                                                                           : f.doc->m_bUnderlineState;
    EXPECT_EQ(state, c.state) << c.id;
  }
  // Bold at the caret of an empty cell: what is typed next is bold.
  FontFixture f;
  f.Cell(3, 4) = "";
  f.doc->m_qrData.m_nCurCol = 3;
  f.doc->m_qrData.m_nCurRow = 4;
  f.View()->OnBold();
  EXPECT_EQ(f.Cell(3, 4), Esc("^G"));
  f.doc->m_bReadOnly = true;
  f.View()->OnBold();
  EXPECT_EQ(f.Cell(3, 4), Esc("^G"));
}

TEST(QrFontCmd, TheFontDialogAppliesWhatWasSet) {
  FontFixture f;
  f.Cell(0, 0) = Esc("^Gab");
  f.Cell(1, 0) = "cd";
  f.SelectArea(0, 0, 1, 0);
  QString mixedSeen;
  // The callback is set up before the command, since the modal dialog keeps the command from
  // returning until it is closed. A failed ASSERT in here leaves the lambda, not the test.
  uitest::WhenModal([&](QWidget* w) {
    auto* dlg = qobject_cast<CKvFontDlg*>(w);
    ASSERT_TRUE(dlg);
    // The effect tab is chosen first, because the state set next applies to the effect of the
    // current tab.
    dlg->OnEffectTabChanged(CKvFontDlg::kItalic);
    dlg->SetEffectState(CKvFontDlg::kOn);
    dlg->OnOK();
  });
  EXPECT_TRUE(f.View()->OnCmdMsg(43301));
  // Italic set; bold mixed, so left as it was.
  EXPECT_EQ(f.Cell(0, 0), Esc("^A^Gab"));
  EXPECT_EQ(f.Cell(1, 0), Esc("^Acd"));
  // Cancel changes nothing.
  uitest::WhenModal([](QWidget* w) { qobject_cast<CKvFontDlg*>(w)->reject(); });
  f.View()->OnFormatFont();
  EXPECT_EQ(f.Cell(1, 0), Esc("^Acd"));
  // The one record is from the accepted dialog, for both cells; the cancelled one added none.
  EXPECT_EQ(f.doc->m_undoStack.size(), 1);
}

TEST(QrFontCmd, StatusTexts) {
  FontFixture f;
  f.doc->m_qrData.m_nCurCol = 2;
  f.doc->m_qrData.m_nCurRow = 3;
  f.View()->ShowCellStatus();
  EXPECT_EQ(f.frame.GetPaneText(2), "C栏,4行");
  // A row border dragged 38 pixels below the top of row 1 at 100 %.
  const QPoint rowOrigin = f.View()->Geometry().GetCellOrigin(-1, 0);
  f.View()->ShowResizeStatus(1, -1, 0, rowOrigin + QPoint(0, 38));
  EXPECT_EQ(f.frame.GetPaneText(0), "1 行高：10.0毫米");
  const QPoint colOrigin = f.View()->Geometry().GetCellOrigin(1, -1);
  // Twice the 38 pixels above, so twice the 10.0 millimetres. The column is named by its letter,
  // index 1 being B.
  f.View()->ShowResizeStatus(1, 1, -1, colOrigin + QPoint(76, 0));
  EXPECT_EQ(f.frame.GetPaneText(0), "B 栏宽：20.0毫米");
  // With 2 as the first argument the pane is cleared, and the point does not matter.
  f.View()->ShowResizeStatus(2, 1, -1, QPoint());
  EXPECT_EQ(f.frame.GetPaneText(0), "");
}

TEST(QrFontCmd, LinePresetsOnAnArea) {
  using Borders = CKvqrDoc::BorderSet;
  // For example, 43339 sets the outer edges to style 2 and leaves the inner lines at the dotted 3
  // they start with.
  struct Case {
    int id;
    int edges;       // -1: left as they were
    int inner;
    bool edgeBlack;  // the edges' colour became black
  } cases[] = {
      {43336, 2, 1, true}, {43337, 2, 0, true},  {43338, 1, 1, true},  {43339, 2, -1, true}, {43340, 1, -1, true},
      {43341, -1, 2, false}, {43342, -1, 1, false}, {43343, -1, 0, false}, {33354, 0, 0, false},
  };
  for (const Case& c : cases) {
    FontFixture f;
    CKvqrData& d = f.doc->m_qrData;
    // The line lists have one column and one row more than the cells: (4 + 1) * (5 + 1) = 30
    // entries. The background list has one per cell, 20.
    d.m_arLineStyle = QList<KvqrPair>(5 * 6, KvqrPair{3, 3});  // dotted everywhere
    d.m_arLineColor = QList<KvqrColorPair>(5 * 6, KvqrColorPair{0xC0C0C0, 0xC0C0C0});
    d.m_arBkColor = QList<KvColorRef>(20, 0xFFFFFF);
    f.SelectArea(0, 0, 2, 2);
    CKvCmdUI ui(c.id);
    ASSERT_TRUE(f.View()->OnUpdateCmdUI(ui));
    EXPECT_TRUE(ui.IsEnabled());
    EXPECT_TRUE(f.View()->OnCmdMsg(c.id));
    Borders b;
    ASSERT_TRUE(f.doc->GetSelectionBorders(&b));
    for (int e = 0; e < 4; ++e) {
      EXPECT_EQ(b.edgeStyle[e], c.edges < 0 ? 3 : c.edges) << c.id << " edge " << e;
      // Removing the lines with 33354 sets the edge style to 0 but keeps the old grey, hence its
      // false in the table.
      EXPECT_EQ(b.edgeColor[e], c.edgeBlack ? 0u : 0xC0C0C0u) << c.id << " edge " << e;
    }
    EXPECT_EQ(b.innerStyle, c.inner < 0 ? 3 : c.inner) << c.id;
    EXPECT_EQ(b.back, 0xFFFFFFu);
    EXPECT_EQ(f.doc->m_undoStack.size(), 1) << c.id;
    EXPECT_EQ(f.doc->m_undoStack.last().nKind, UNDO_LINES);
  }
  // The border dialog cancelled, several areas: nothing, and no undo
  // record; read-only: disabled.
  FontFixture f;
  f.SelectArea(0, 0, 1, 1);
  const QList<KvqrPair> styles = f.doc->m_qrData.m_arLineStyle;
  uitest::WhenModal([](QWidget* w) {
    ASSERT_TRUE(w);
    w->close();
  });
  EXPECT_TRUE(f.View()->OnCmdMsg(43303));
  EXPECT_EQ(f.doc->m_qrData.m_arLineStyle, styles);
  EXPECT_TRUE(f.doc->m_undoStack.isEmpty());
  f.SelectArea(0, 0, 1, 1);
  // A further area beside the active one makes the selection multiple, and SetLines then leaves
  // the report alone.
  f.doc->m_qrData.m_arSelAreas = {KvqrRect{3, 3, 3, 3}};
  f.View()->SetLines(0);
  EXPECT_TRUE(f.doc->m_undoStack.isEmpty());
  f.doc->m_bReadOnly = true;
  CKvCmdUI ui(43339);
  f.View()->OnUpdateCmdUI(ui);
  EXPECT_FALSE(ui.IsEnabled());
}

TEST(QrFontCmd, TheBarShowsUniformAlignment) {
  FontFixture f;
  CKvqrData& d = f.doc->m_qrData;
  d.m_arAlign = QList<KvqrPair>(20, KvqrPair{1, 2});
  // The span lists are rebuilt so that every cell starts and ends its own span. The loop runs row
  // by row to match the cells' index order.
  d.m_arSpanStart.clear();
  d.m_arSpanEnd.clear();
  for (int r = 0; r < 5; ++r)
    for (int c = 0; c < 4; ++c) {
      d.m_arSpanStart.append({c, r});
      d.m_arSpanEnd.append({c, r});
    }
  // Index 1 is cell (1, 0). Its horizontal value 2 differs from the 1 beside it, which is reported
  // as -1, while the shared vertical 2 is shown.
  d.m_arAlign[1] = {2, 2};
  f.SelectArea(0, 0, 1, 0);
  f.View()->RefreshFormatBar();
  EXPECT_EQ(f.doc->m_nCurHAlign, -1);
  EXPECT_EQ(f.doc->m_nCurVAlign, 2);
}

}  // namespace
