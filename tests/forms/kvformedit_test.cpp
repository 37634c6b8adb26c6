#include <gtest/gtest.h>

#include <QApplication>
#include <QClipboard>
#include <QInputMethodEvent>
#include <QTest>

#include "forms/kvformview.h"
#include "formtestmodule.h"
#include "support/testsupport.h"
#include "util/kvgbk.h"

namespace {

// A grid over rows of texts in memory: a number column, a text column of
// at most 4 GBK bytes, a number column with two decimals; one HEAD row
// with two cells.
template <class Base>
class MemoryCells : public Base {
 public:
  QList<QStringList> rows;
  QStringList types = {"NUMBER", "STRING", "NUMBER"};
  QList<int> widths = {0, 4, 0};
  QList<int> decimals = {-1, 0, 2};
  QStringList head = {"", ""};
  QStringList changes;  // "row,column=text" of OnCellChanged
  QList<QPoint> locked;

  void InitLayout() override {
    Base::SetAreaRows(int(rows.size()), 1, 0, 1, 0);
    Base::SetColumns({10, 10, 10});
    Base::SetAreaCells(QStringLiteral("HEAD"), 0, {{100, 8}, {500, 8}});
  }
  void GetCellValue(int row, int column, const QString& area, QString& text, QString& type, int& editWidth,
                    int& decimalCount, int) override {
    if (area == QLatin1String("HEAD")) {
      text = head.value(column);
      type = QStringLiteral("STRING");
      editWidth = decimalCount = 0;
      return;
    }
    text = rows.value(row).value(column);
    type = types.value(column);
    editWidth = widths.value(column);
    decimalCount = decimals.value(column);
  }
  void SetCellValue(int row, int column, const QString& area, const QString& text) override {
    if (area == QLatin1String("HEAD"))
      head[column] = text;
    else
      rows[row][column] = text;
  }
  bool CanEditCell(int row, int column, const QString&) override { return !locked.contains(QPoint(column, row)); }
  void OnCellChanged(const QString& text, int row, int column, const QString&) override {
    changes << QStringLiteral("%1,%2=%3").arg(row).arg(column).arg(text);
  }
  void AppendRows(int n) override {
    for (int i = 0; i < n; ++i) rows.append(QStringList(3));
    for (int i = 0; i < -n; ++i) rows.removeLast();
  }
  void InsertRows(int at, int after, int n) override {
    for (int i = 0; i < n; ++i) rows.removeAt(after + 1);
    for (int i = 0; i < n; ++i) rows.insert(at, QStringList(3));
  }
  QStringList Column(int c) const {
    QStringList out;
    for (const QStringList& r : rows) out << r[c];
    return out;
  }
};

using EditGrid = MemoryCells<CKvFormGrid>;

template <class Grid>
void Prepare(Grid& g, QList<QStringList> rows) {
  g.rows = std::move(rows);
  g.SetTextMeasurer([](const KvLogFont&, const QString& text) { return kvgbk::Length(text) * 8; });
  g.SetClientSize(QSize(1200, 800));
  g.ResetState();
  g.m_bEditMode = true;
  g.m_bHasFocus = true;
}

class FormEditTest : public ::testing::Test {
 protected:
  void SetUp() override { Prepare(g, {{"", "", ""}, {"", "", ""}}); }
  void Type(const QString& text) {
    for (const QChar c : text) g.OnChar(QString(c));
  }
  void Key(int key, Qt::KeyboardModifiers modifiers = Qt::NoModifier) { g.OnKeyDown(key, modifiers); }
  QPoint Cell() const { return QPoint(g.m_nColumn, g.m_nRow); }
  EditGrid g;
};

TEST_F(FormEditTest, TypingGoesThroughTheMaskAndEveryCharacterIsOneUndoStep) {
  Type("1。5a");  // the ideographic full stop is a point in a number; a letter is refused
  EXPECT_EQ(g.rows[0][0], "1.5");
  EXPECT_TRUE(g.m_bModified);
  g.SetCurrentCell(0, 1, 0, "TEXT", 0, 0, true);
  Type("中文x");  // four GBK bytes at most
  EXPECT_EQ(g.rows[0][1], "中文");
  kvtest::BeepCounter beeps;
  g.SetCurrentCell(0, 1, 0, "TEXT", 0, 0, true);
  g.rows[0][1].clear();
  g.OnChar(QString::fromUtf8("😀"));  // outside GBK
  g.OnChar(QStringLiteral("\x01"));
  EXPECT_EQ(g.rows[0][1], "");
  EXPECT_EQ(beeps.beeps, 1);

  // Undo walks back one character at a time, redo forward; a new edit empties redo.
  g.rows[0][1] = "中文";
  g.UndoRedo(true);
  EXPECT_EQ(g.rows[0][1], "中");
  g.UndoRedo(true);
  EXPECT_EQ(g.rows[0][1], "");
  g.UndoRedo(true);
  EXPECT_EQ(g.rows[0][0], "1.");
  EXPECT_EQ(Cell(), QPoint(0, 0));
  EXPECT_EQ(g.m_nCaret, 2);
  g.UndoRedo(true);
  g.UndoRedo(true);
  EXPECT_EQ(g.rows[0][0], "");
  g.UndoRedo(false);
  g.UndoRedo(false);
  EXPECT_EQ(g.rows[0][0], "1.");
  EXPECT_EQ(g.m_redoList.size(), 3);
  Type("7");
  EXPECT_EQ(g.rows[0][0], "1.7");
  EXPECT_TRUE(g.m_redoList.isEmpty());
}

TEST_F(FormEditTest, UndoRecordsKeepCellsWithLineBreaksWhole) {
  g.types[1] = "MEMO";
  g.widths[1] = 0;
  g.rows[0][1] = "a\tb\nc";
  g.SetCurrentCell(0, 1, 5, "TEXT", 0, 0, true);
  Type("d");
  EXPECT_EQ(g.rows[0][1], "a\tb\ncd");
  ASSERT_EQ(g.m_undoList.size(), 1);
  EXPECT_EQ(g.m_undoList[0].m_strText, "a\tb\nc");
  g.UndoRedo(true);
  EXPECT_EQ(g.rows[0][1], "a\tb\nc");
  g.UndoRedo(false);
  EXPECT_EQ(g.rows[0][1], "a\tb\ncd");
}

TEST_F(FormEditTest, BackspaceAndDeleteTakeWholeCharacters) {
  g.types[1] = "MEMO";
  g.rows[0][1] = QString::fromUtf8("a中😀b");
  g.SetCurrentCell(0, 1, 4, "TEXT", 0, 0, true);  // after the pair
  Key(Qt::Key_Backspace);
  EXPECT_EQ(g.rows[0][1], "a中b");
  EXPECT_EQ(g.m_nCaret, 2);
  Key(Qt::Key_Backspace);
  EXPECT_EQ(g.rows[0][1], "ab");
  Key(Qt::Key_Home);
  Key(Qt::Key_Delete);
  EXPECT_EQ(g.rows[0][1], "b");
  // A click never lands between the halves of a character.
  g.rows[0][1] = "中中";
  g.SetCurrentCell(0, 1, 0, "TEXT", g.GetCellX(1, false, "TEXT", 0, 1) + 20, 1, true);
  EXPECT_EQ(g.m_nCaret, 1);
}

TEST_F(FormEditTest, CharactersSelectedInACellAreCopiedCutAndTypedOver) {
  g.types[1] = "MEMO";
  g.rows[0][1] = "中文ab";
  g.SetCurrentCell(0, 1, 1, "TEXT", 0, 0, true);
  Key(Qt::Key_Right, Qt::ShiftModifier);
  Key(Qt::Key_Right, Qt::ShiftModifier);
  EXPECT_TRUE(g.IsInSelection(0, 1, "TEXT"));
  EXPECT_EQ(g.GetSelectionText(), "文a");
  EXPECT_TRUE(g.CutSelection());
  EXPECT_EQ(QGuiApplication::clipboard()->text(), "文a");
  EXPECT_EQ(g.rows[0][1], "中b");
  EXPECT_EQ(g.m_nCaret, 1);
  Key(Qt::Key_End, Qt::ShiftModifier);
  Type("c");  // over the selected "b"
  EXPECT_EQ(g.rows[0][1], "中c");
  g.UndoRedo(true);
  EXPECT_EQ(g.rows[0][1], "中");
  g.UndoRedo(true);
  EXPECT_EQ(g.rows[0][1], "中b");
  g.UndoRedo(true);
  EXPECT_EQ(g.rows[0][1], "中文ab");
  // Outside edit mode nothing changes.
  g.m_bEditMode = false;
  Type("x");
  Key(Qt::Key_Delete);
  g.PasteText("y");
  EXPECT_EQ(g.rows[0][1], "中文ab");
}

TEST_F(FormEditTest, KeysMoveBetweenCellsAndRows) {
  g.m_bEditMode = false;
  Key(Qt::Key_Tab);
  Key(Qt::Key_Right);
  EXPECT_EQ(Cell(), QPoint(2, 0));
  Key(Qt::Key_Tab);  // the last cell: Tab stays
  EXPECT_EQ(Cell(), QPoint(2, 0));
  Key(Qt::Key_Backtab, Qt::ShiftModifier);
  EXPECT_EQ(Cell(), QPoint(1, 0));
  Key(Qt::Key_End);
  Key(Qt::Key_Return);  // Enter on the last cell: the next row's first
  EXPECT_EQ(Cell(), QPoint(0, 1));

  // In edit mode Right first walks the caret through the text.
  g.m_bEditMode = true;
  g.rows[1][0] = "12";
  g.SetCurrentCell(1, 0, 0, "TEXT", 0, 0, true);
  Key(Qt::Key_Right);
  Key(Qt::Key_Right);
  EXPECT_EQ(Cell(), QPoint(0, 1));
  Key(Qt::Key_Right);
  EXPECT_EQ(Cell(), QPoint(1, 1));

  // Page keys only in the table; Up from the first row goes to the head.
  Prepare(g, QList<QStringList>(40, QStringList(3)));
  const int rpp = g.GetRowsPerPage(false);
  ASSERT_GT(rpp, 0);
  ASSERT_LT(rpp, 40);
  Key(Qt::Key_PageDown);
  EXPECT_EQ(g.m_nRow, rpp);
  Key(Qt::Key_PageUp);
  EXPECT_EQ(g.m_nRow, 0);
  Key(Qt::Key_Up);
  EXPECT_EQ(g.m_strArea, "HEAD");
  Key(Qt::Key_PageDown);
  EXPECT_EQ(g.m_strArea, "HEAD");
  EXPECT_EQ(g.m_nRow, 0);
  Key(Qt::Key_Down);
  EXPECT_EQ(g.m_strArea, "TEXT");
  // Ctrl+End: the last cell, scrolled into sight.
  Key(Qt::Key_End, Qt::ControlModifier);
  EXPECT_EQ(Cell(), QPoint(2, 39));
  EXPECT_EQ(g.GetFirstRow(), 40 - rpp);
}

TEST_F(FormEditTest, DownOnAUsedLastRowAddsOne) {
  g.rows = {{"0", "", "0.00"}};
  g.ResetState();
  g.m_bEditMode = true;
  Key(Qt::Key_Down);  // zeros do not count
  EXPECT_EQ(g.rows.size(), 1);
  EXPECT_EQ(g.m_nTextRows, 1);
  g.rows[0][1] = "x";
  Key(Qt::Key_Down);
  EXPECT_EQ(g.rows.size(), 2);
  EXPECT_EQ(g.m_nTextRows, 2);
  EXPECT_EQ(Cell(), QPoint(0, 1));
  g.rows[1][2] = "-0.5";
  Key(Qt::Key_Down);
  EXPECT_EQ(g.rows.size(), 3);
  // Outside edit mode nothing is added.
  g.m_bEditMode = false;
  g.rows[2][0] = "1";
  Key(Qt::Key_Down);
  EXPECT_EQ(g.rows.size(), 3);
}

TEST_F(FormEditTest, HeadersSelectRowsColumnsAndTheTableAndCopyGivesTabsAndLineFeeds) {
  Prepare(g, {{"1", "a", "2"}, {"3", "b", "4"}, {"5", "c", "6"}});
  EXPECT_TRUE(g.SelectByHeader(1, 0, "TEXTL"));
  EXPECT_EQ(g.GetSelectionText(), "3\tb\t4\n");
  EXPECT_TRUE(g.SelectByHeader(0, 1, "FORMHEAD"));
  EXPECT_EQ(g.GetSelectionText(), "a\nb\nc\n");
  EXPECT_TRUE(g.IsInSelection(2, 1, "TEXT"));
  EXPECT_FALSE(g.IsInSelection(2, 0, "TEXT"));
  EXPECT_TRUE(g.SelectByHeader(0, 0, "FORMHEADL"));
  EXPECT_EQ(g.GetSelectionText(), "1\ta\t2\n3\tb\t4\n5\tc\t6\n");
  EXPECT_FALSE(g.SelectByHeader(0, 0, "TEXT"));

  // Shift with the arrows selects; read-only grids copy too.
  g.m_bEditMode = false;
  g.SetCurrentCell(0, 0, 0, "TEXT", 0, 0, true);
  Key(Qt::Key_Down, Qt::ShiftModifier);
  Key(Qt::Key_Right, Qt::ShiftModifier);
  Key(Qt::Key_Right, Qt::ShiftModifier);
  EXPECT_TRUE(g.CopySelection());
  EXPECT_EQ(QGuiApplication::clipboard()->text(), "1\ta\t2\n3\tb\t4\n");
  g.SetCurrentCell(0, 0, 0, "TEXT", 0, 0, true);
  EXPECT_FALSE(g.CopySelection());

  // The calculator adds up the numbers of the selection.
  g.rows = {{"1,200", "", "abc"}, {"3.5", "", ""}};
  g.types = {"STRING", "STRING", "STRING"};
  g.SetCurrentCell(0, 0, 0, "TEXT", 0, 0, true);
  Key(Qt::Key_Down, Qt::ShiftModifier);
  Key(Qt::Key_Right, Qt::ShiftModifier);
  Key(Qt::Key_Right, Qt::ShiftModifier);
  bool canSend = true;
  EXPECT_EQ(g.GetCalculatorExpression(&canSend), "1200+3.5");
  EXPECT_FALSE(canSend);
}

TEST_F(FormEditTest, RangeDeletesEmptyCellsOrRemoveWholeRows) {
  Prepare(g, {{"1", "a", "1"}, {"2", "b", "2"}, {"3", "c", "3"}, {"4", "d", "4"}});
  // Some columns: emptied in place.
  g.SetCurrentCell(1, 1, 0, "TEXT", 0, 0, true);
  g.m_bSelecting = true;
  g.SetCurrentCell(2, 2, 0, "TEXT", 0, 0, true);
  g.m_bSelecting = false;
  g.OnEditDelete();
  EXPECT_EQ(g.rows, QList<QStringList>({{"1", "a", "1"}, {"2", "", ""}, {"3", "", ""}, {"4", "d", "4"}}));
  EXPECT_EQ(Cell(), QPoint(1, 1));
  EXPECT_EQ(g.changes.size(), 4);

  // Whole rows: the rest moves up and the rows go.
  g.SelectByHeader(1, 0, "TEXTL");
  g.m_bSelecting = true;
  g.SetCurrentCell(2, 0, 0, "TEXT", 0, 0, true);
  g.m_bSelecting = false;
  g.OnEditDelete();
  EXPECT_EQ(g.rows, QList<QStringList>({{"1", "a", "1"}, {"4", "d", "4"}}));
  EXPECT_EQ(g.m_nTextRows, 2);
  EXPECT_EQ(Cell(), QPoint(0, 1));
  EXPECT_TRUE(g.m_undoList.isEmpty());

  // Everything: one row stays.
  g.SelectByHeader(0, 0, "FORMHEADL");
  g.OnEditDelete();
  EXPECT_EQ(g.rows, QList<QStringList>({{"", "", ""}}));
  EXPECT_EQ(g.m_nTextRows, 1);
}

TEST_F(FormEditTest, BlocksPasteOverCellsOrAsNewRows) {
  const QString block = "1\tx\t2\r\n3\ty\t4\r\n";
  Prepare(g, {{"a", "", ""}, {"b", "", ""}, {"c", "", ""}});
  g.rows = {{"9", "", ""}, {"8", "", ""}, {"7", "", ""}};
  g.SetCurrentCell(1, 0, 0, "TEXT", 0, 0, true);
  g.PasteText(block);  // at column 0 with every column: two new rows
  EXPECT_EQ(g.rows, QList<QStringList>({{"9", "", ""}, {"1", "x", "2"}, {"3", "y", "4"}, {"8", "", ""}, {"7", "", ""}}));
  EXPECT_EQ(g.m_nTextRows, 5);
  EXPECT_EQ(Cell(), QPoint(0, 3));

  // From column 1: over the cells, cut at the last column and the last row;
  // a piece the mask refuses is skipped.
  g.SetCurrentCell(4, 1, 0, "TEXT", 0, 0, true);
  g.PasteText("p\tq\tr\ns\tt\tu\n");
  EXPECT_EQ(g.rows[4], QStringList({"7", "p", ""}));
  EXPECT_EQ(g.rows.size(), 5);

  // One piece goes in at the caret through the mask, as one undo step.
  g.SetCurrentCell(0, 0, 1, "TEXT", 0, 0, true);
  g.PasteText("5");
  EXPECT_EQ(g.rows[0][0], "95");
  g.PasteText("z");
  EXPECT_EQ(g.rows[0][0], "95");
  g.UndoRedo(true);
  EXPECT_EQ(g.rows[0][0], "9");
}

// The window: keys, Tab, input-method text and the caret.
class ViewUnderTest : public MemoryCells<CKvFormView> {};

TEST(FormEditView, TabAndInputMethodTextReachTheGrid) {
  ViewUnderTest view;
  Prepare(view, {{"", "", ""}, {"", "", ""}});
  view.resize(900, 600);
  view.show();
  view.setFocus();
  view.m_bEditMode = true;
  QApplication::processEvents();
  EXPECT_TRUE(view.testAttribute(Qt::WA_InputMethodEnabled));

  QTest::keyClick(&view, Qt::Key_Tab);
  EXPECT_EQ(view.m_nColumn, 1);
  QInputMethodEvent commit;
  commit.setCommitString(QStringLiteral("中国"));
  QApplication::sendEvent(&view, &commit);
  EXPECT_EQ(view.rows[0][1], "中国");
  EXPECT_EQ(view.m_undoList.size(), 2);
  QTest::keyClicks(&view, "x");  // past four bytes
  EXPECT_EQ(view.rows[0][1], "中国");
  QTest::keyClick(&view, Qt::Key_Backspace);
  EXPECT_EQ(view.rows[0][1], "中");
  QTest::keyClick(&view, Qt::Key_Tab, Qt::ShiftModifier);
  EXPECT_EQ(view.m_nColumn, 0);
  QTest::keyClicks(&view, "42");
  EXPECT_EQ(view.rows[0][0], "42");
  const QRect caret = static_cast<QWidget&>(view).inputMethodQuery(Qt::ImCursorRectangle).toRect();
  EXPECT_GT(caret.left(), 0);
  EXPECT_GT(caret.top(), 0);
  // The painted caret and text come out of a grab without trouble.
  EXPECT_FALSE(view.grab().isNull());

  // The mouse: a column header selects the column, a click in a cell puts
  // the caret under it.
  const QRect header = view.GetCellRect(0, 2, "FORMHEAD");
  QTest::mouseClick(view.viewport(), Qt::LeftButton, Qt::NoModifier, header.center());
  EXPECT_EQ(view.GetSelectionText(), "\n\n");
  view.rows[1][1] = "abcd";
  const int x = view.GetCellX(1, false, "TEXT", 1, 1) + 8 * 2 + 3;  // inside the third character
  QTest::mouseClick(view.viewport(), Qt::LeftButton, Qt::NoModifier, QPoint(x, view.GetRowY(1, nullptr, "TEXT") + 2));
  EXPECT_EQ(view.m_nRow, 1);
  EXPECT_EQ(view.m_nColumn, 1);
  EXPECT_EQ(view.m_nCaret, 2);
  EXPECT_FALSE(view.HasSelection());
  view.SetCurrentCell(0, 0, 2, "TEXT", 0, 0, true);

  // Undo and redo through their commands.
  view.OnCmdMsg(57643);
  EXPECT_EQ(view.rows[0][0], "4");
  view.OnCmdMsg(57644);
  EXPECT_EQ(view.rows[0][0], "42");
}

// The tests' grid view with its writes going to the document, as the
// document-bound views do.
class DocGridView : public formstest::GridTestView {
 public:
  using GridTestView::GridTestView;
  void SetCellValue(int row, int column, const QString& area, const QString& text) override {
    Doc()->SetCellText(row, column, area, text);
  }
  void AppendRows(int n) override { Doc()->AppendRows(n); }
  void InsertRows(int at, int after, int n) override { Doc()->InsertRows(at, after, n); }
};

TEST(FormEditView, TheEditableDocumentTakesTypingRowsAndBlocks) {
  auto doc = formstest::MakeTableDoc(2);
  DocGridView view(doc.get());
  view.resize(900, 600);
  view.ResetState();
  view.UpdateScrollSizes(true);
  view.show();
  ASSERT_TRUE(view.m_bEditMode);
  view.m_bHasFocus = true;
  // 数量 takes a number with two decimals.
  view.SetCurrentCell(0, 0, 1, "TEXT", 0, 0, true);
  for (const char* c : {"。", "5", "x", "1", "2"}) view.OnChar(QString::fromUtf8(c));
  EXPECT_EQ(doc->m_rows[0][0], "1.51");  // a letter and a third decimal are refused
  // Down from the used last row: one more row in the document.
  view.SetCurrentCell(1, 0, 0, "TEXT", 0, 0, true);
  view.OnKeyDown(Qt::Key_Down, Qt::NoModifier);
  EXPECT_EQ(doc->m_rows.size(), 3);
  EXPECT_EQ(view.m_nTextRows, 3);
  // A block of every column at column 0 becomes rows of the document.
  view.SetCurrentCell(1, 0, 0, "TEXT", 0, 0, true);
  view.PasteText("4\t2\t甲\t8\n6\t1\t乙\t6\n");
  ASSERT_EQ(doc->m_rows.size(), 5);
  EXPECT_EQ(doc->m_rows[1], QStringList({"4", "2", "甲", "8"}));
  EXPECT_EQ(doc->m_rows[2], QStringList({"6", "1", "乙", "6"}));
  EXPECT_EQ(doc->m_rows[3][2], "100001");
  // Whole rows deleted from the document again.
  view.SelectByHeader(1, 0, "TEXTL");
  view.m_bSelecting = true;
  view.SetCurrentCell(2, 0, 0, "TEXT", 0, 0, true);
  view.m_bSelecting = false;
  view.OnEditDelete();
  ASSERT_EQ(doc->m_rows.size(), 3);
  EXPECT_EQ(doc->m_rows[1][2], "100001");
  EXPECT_FALSE(view.grab().isNull());
}

}  // namespace
