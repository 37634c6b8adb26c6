// One report open in two documents, in the real main frame: the report tree
// opens a report once more with one Enter. Two windows of one sub table (and
// of one master table) typed into and saved one after the other keep each
// other's saved cells; a save with nothing changed writes nothing; a cell
// changed in both is named in a question before the later save; after a
// save the other window shows what was stored in every cell it has not
// changed; the two windows are told apart by ":1" and ":2". The same with a
// second program on the same year file: a real second process (this test
// executable run again as a child) that reads, changes and saves the report
// through the program's own storage.
// After every step both windows are compared with what the file holds.
#include "programfixture.h"
#include "windowmanager.h"

#include <QListWidget>
#include <QMap>
#include <QMdiSubWindow>
#include <QProcess>
#include <QTest>

#include <cstdio>
#include <iostream>
#include <string>

#include "report/data/qrdocstore.h"
#include "report/view/kvqrrowcoldlg.h"
#include "report/view/kvqrsizedlg.h"
#include "report/view/kvqrpagesetupdlg.h"
#include "report/view/kvqrcalcdlg.h"
#include "report/view/kvqrframe.h"
#include "report/view/kvqrview.h"
#include "report/view/qrtree.h"
#include "ui/kvvardlg.h"
#include "util/textfuncs.h"

using namespace programtest;

namespace {

constexpr char kChildYear[] = "QCFEE_OTHER_PROGRAM_YEAR";

// A cell by its name ("C4") in a table of `cols` columns.
qsizetype CellIndex(const QString& name, int cols) {
  const int col = name.at(0).unicode() - 'A';
  const int row = name.mid(1).toInt() - 1;
  return qsizetype(row) * cols + col;
}

// The four parts of a cell string; a missing part reads as empty.
QStringList Parts(const QString& cell) {
  QStringList parts = cell.split(QChar(1));
  while (parts.size() < 4) parts << QString();
  return parts;
}

class ReportDocuments : public WindowManagedTest {
 protected:
  // The tree opens reports for an operator other than the administrator.
  QString Operator() const override { return QStringLiteral("102"); }

  void SetUp() override {
    WindowManagedTest::SetUp();
    if (HasFatalFailure()) return;
    // Report 1 金额表, 6 rows x 5 columns: labels in the head row and the
    // first column; its sub table 1 月 with values in row 2 only.
    CKvqrData t = qrtest::MakeTable(6, 5);
    t.m_sNa = t.m_sTableNa = QStringLiteral("金额表");
    for (int c = 0; c < 5; ++c) t.m_arCell[c] = QStringLiteral("栏%1").arg(c);
    for (int r = 1; r < 6; ++r) t.m_arCell[r * 5] = QStringLiteral("行%1").arg(r);
    CKvDatabase* db = owned->GetYearDatabase();
    t.SaveAllToDb(1, QString(), false, db);
    CKvqrData sub = t;
    sub.m_sTableNa = QStringLiteral("月");
    for (int c = 1; c < 5; ++c) CKvqrDoc::ReplaceCellPart(sub.m_arCell[5 + c], QStringLiteral("%1").arg(c * 10), 3);
    sub.SaveAllToDb(1, "1", false, db);
    main->GetTemplateBox()->SelectModule(1);  // 报表
    GetQrDataType()->GetTree()->Refill();
    Settle();
  }

  CKvqrChildFrm* Frame() const { return dynamic_cast<CKvqrChildFrm*>(main->MDIGetActive()); }
  static CKvqrDoc* DocOf(const CKvqrChildFrm* frame) {
    return frame && frame->GetPanes() && frame->GetPanes()->Pane(0, 0) ? frame->GetPanes()->Pane(0, 0)->GetDocument()
                                                                         : nullptr;
  }
  QList<CKvqrChildFrm*> ReportFrames() const {
    QList<CKvqrChildFrm*> frames;
    for (QMdiSubWindow* w : main->GetMdiArea()->subWindowList())
      if (auto* f = dynamic_cast<CKvqrChildFrm*>(w); f && f->isVisible()) frames << f;
    return frames;
  }

  void Press(Qt::Key key, Qt::KeyboardModifiers mods = Qt::NoModifier) {
    QWidget* to = QApplication::activePopupWidget();
    if (!to) to = QApplication::focusWidget() ? QApplication::focusWidget() : QApplication::activeWindow();
    ASSERT_TRUE(to);
    QTest::keyClick(to, key, mods);
    Settle();
  }

  // The tree shown (Ctrl+O while it is not), a click on the row `row`
  // ("(1)月") and Enter: the window that opened.
  CKvqrChildFrm* OpenFromTree(const QString& row) {
    if (!owned->IsTemplateBoxVisible()) Press(Qt::Key_O, Qt::ControlModifier);
    CKvqrTree* tree = GetQrDataType()->GetTree();
    if (!tree || !tree->isVisible()) return nullptr;
    const QModelIndexList rows = tree->model()->match(tree->model()->index(0, 0), Qt::DisplayRole, row, 1,
                                                      Qt::MatchExactly | Qt::MatchRecursive);
    if (rows.isEmpty()) return nullptr;
    tree->scrollTo(rows.first());
    QTest::mouseClick(tree->viewport(), Qt::LeftButton, Qt::NoModifier, tree->visualRect(rows.first()).center());
    Settle();
    const QList<CKvqrChildFrm*> before = ReportFrames();
    Press(Qt::Key_Return);
    CKvqrChildFrm* frame = Frame();
    return frame && !before.contains(frame) ? frame : nullptr;
  }

  // Window `frame` made active by its number in 窗口.
  void ToWindow(CKvqrChildFrm* frame) {
    if (Frame() == frame) return;
    Press(Qt::Key_W, Qt::AltModifier);
    ASSERT_TRUE(QApplication::activePopupWidget()) << "Alt+W opened no menu";
    QList<QMdiSubWindow*> shown;
    for (QMdiSubWindow* w : main->GetMdiArea()->subWindowList())
      if (!w->isHidden()) shown << w;
    Press(Qt::Key(Qt::Key_1 + int(shown.indexOf(frame))));
    ASSERT_EQ(Frame(), frame);
  }
  // The entries 窗口 lists below its commands.
  QStringList WindowEntries() {
    Press(Qt::Key_W, Qt::AltModifier);
    QStringList entries;
    if (auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget())) {
      bool below = false;
      for (QAction* a : menu->actions()) {
        if (a->isSeparator()) below = true;
        else if (below && a->text().startsWith('&')) entries << a->text();
      }
    }
    Press(Qt::Key_Escape);
    Press(Qt::Key_Escape);
    return entries;
  }

  // In window `frame`, a click on cell `cell` ("C4") and `text` typed there.
  void TypeIn(CKvqrChildFrm* frame, const QString& cell, const QString& text) {
    ToWindow(frame);
    CKvqrView* pane = frame->GetPanes()->Pane(0, 0);
    const qsizetype index = CellIndex(cell, 5);
    const QRect rect = pane->Geometry().GetCellRect(int(index % 5), int(index / 5));
    QTest::mouseClick(pane->viewport(), Qt::LeftButton, Qt::NoModifier,
                      pane->Geometry().ToClient(rect.topLeft()) + QPoint(rect.width() / 2, rect.height() / 2));
    Settle();
    ASSERT_EQ(QApplication::focusWidget(), pane);
    QTest::keyClicks(pane, text);
    Settle();
  }
  void Save(CKvqrChildFrm* frame) {
    ToWindow(frame);
    Press(Qt::Key_S, Qt::ControlModifier);
  }

  // The report as the file holds it now.
  QStringList Stored(const CKvqrDoc* doc) const {
    CKvqrData stored;
    if (!stored.LoadFromDb(doc->m_nTableNo, doc->m_strSubNo, false, owned->GetYearDatabase())) return {};
    return stored.m_arCell;
  }
  // What window `frame` shows against what the file holds: every cell the
  // same but those of `own` (its changes not saved yet), which show the
  // texts given. "" when all holds.
  QString Compare(CKvqrChildFrm* frame, const QMap<QString, QString>& own = {}) const {
    const CKvqrDoc* doc = DocOf(frame);
    if (!doc) return "no document";
    const QStringList stored = Stored(doc);
    if (stored.size() != doc->m_qrData.m_arCell.size()) return "the stored report has another size";
    const int part = doc->m_bSubTable ? 3 : 0;
    for (qsizetype i = 0; i < stored.size(); ++i) {
      const QString name = ColumnIndexToLetters(int(i % 5)) + QString::number(i / 5 + 1);
      const QStringList shown = Parts(doc->m_qrData.m_arCell[i]);
      if (own.contains(name)) {
        if (shown[part] != own[name]) return name + " shows \"" + shown[part] + "\", not its own \"" + own[name] + "\"";
        continue;
      }
      if (shown != Parts(stored[i]))
        return name + " shows \"" + shown.join('|') + "\", the file holds \"" + Parts(stored[i]).join('|') + "\"";
    }
    if (doc->IsModified() != !own.isEmpty()) return doc->IsModified() ? "modified" : "not modified";
    return {};
  }
  // The text the file holds in cell `cell` of the document's part.
  QString StoredText(const CKvqrDoc* doc, const QString& cell) const {
    return Parts(Stored(doc).value(CellIndex(cell, 5)))[doc->m_bSubTable ? 3 : 0];
  }

  // Report 2 收入表, 6 rows x 5 columns, without sub tables: each cell
  // holds its name but those of column D, which are empty.
  void StoreReport2() {
    CKvqrData t = qrtest::MakeTable(6, 5);
    t.m_sNa = t.m_sTableNa = QStringLiteral("收入表");
    for (int i = 0; i < 30; ++i)
      if (i % 5 != 3) t.m_arCell[i] = ColumnIndexToLetters(i % 5) + QString::number(i / 5 + 1);
    t.SaveAllToDb(2, QString(), false, owned->GetYearDatabase());
    GetQrDataType()->GetTree()->Refill();
    Settle();
  }
  // In window `frame`, 插入行栏 with one row before the second.
  void InsertRowBefore2(CKvqrChildFrm* frame) {
    ToWindow(frame);
    const int rows = DocOf(frame)->m_qrData.m_nRowNum;
    CKvqrRowColDlg::s_runHook = [](CKvqrRowColDlg& dlg) {
      dlg.m_nStartRow = 1, dlg.m_nRowCount = 1, dlg.m_nStartCol = 0, dlg.m_nColCount = 0;
      return true;
    };
    CKvIdle::RunNow();
    EXPECT_TRUE(main->GetCommands()->ExecuteIfEnabled(43302));
    CKvqrRowColDlg::s_runHook = nullptr;
    Settle();
    EXPECT_EQ(DocOf(frame)->m_qrData.m_nRowNum, rows + 1);
  }
  // A command of window `frame`'s menus.
  void Run(CKvqrChildFrm* frame, int id) {
    ToWindow(frame);
    CKvIdle::RunNow();
    EXPECT_TRUE(main->GetCommands()->ExecuteIfEnabled(id)) << id;
    Settle();
  }
  // The report of window `frame` as the file holds it now, whole.
  CKvqrData StoredReport(const CKvqrChildFrm* frame) const {
    CKvqrData stored;
    if (const CKvqrDoc* doc = DocOf(frame)) stored.LoadFromDb(doc->m_nTableNo, doc->m_strSubNo, false, owned->GetYearDatabase());
    return stored;
  }
  // Page breaks as "rows/columns", each ascending: "2,4/3".
  static QString BreaksText(const CKvqrData& d) {
    auto list = [](QList<int> marks) {
      std::sort(marks.begin(), marks.end());
      QStringList out;
      for (int m : marks) out << QString::number(m);
      return out.join(',');
    };
    return list(d.m_arRowBreaks) + '/' + list(d.m_arColBreaks);
  }
  // Variables as "name=formula" by name, joined with spaces.
  static QString VariablesText(const CKvqrData& d) {
    QStringList out;
    for (const CKvFormulaVar& v : d.m_varTable.m_vars) out << v.m_strName + '=' + v.m_strExpression;
    out.sort();
    return out.join(' ');
  }
};

// The steps, in sub table 1 and in the master table: two windows of
// one table from the tree, typed into and saved in turn.
TEST_F(ReportDocuments, TwoWindowsOfOneTableKeepEachOthersCells) {
  const struct {
    const char* row;
    const char* title;
  } tables[] = {{"(1)月", "(1)金额表\\1"}, {"(1)金额表", "(1)金额表"}};
  for (const auto& table : tables) {
    SCOPED_TRACE(table.row);
    CloseAll();
    boxes.Clear();
    const QString title = QString::fromUtf8(table.title);
    // 1 and 2: the same row opened twice; the windows are told apart.
    CKvqrChildFrm* a = OpenFromTree(QString::fromUtf8(table.row));
    ASSERT_TRUE(a);
    EXPECT_EQ(a->windowTitle(), title);
    CKvqrChildFrm* b = OpenFromTree(QString::fromUtf8(table.row));
    ASSERT_TRUE(b);
    EXPECT_EQ(a->windowTitle(), title + ":1");
    EXPECT_EQ(b->windowTitle(), title + ":2");
    EXPECT_EQ(WindowEntries(), (QStringList{"&1 " + title + ":1", "&2 " + title + ":2"}));
    EXPECT_EQ(Compare(a), "");
    EXPECT_EQ(Compare(b), "");

    // 3: B types in D6, A in C4 and saves; then B saves.
    TypeIn(b, "D6", "SB6");
    TypeIn(a, "C4", "SA4");
    EXPECT_EQ(Compare(a, {{"C4", "SA4"}}), "");
    EXPECT_EQ(Compare(b, {{"D6", "SB6"}}), "");
    Save(a);
    EXPECT_EQ(StoredText(DocOf(a), "C4"), "SA4");
    EXPECT_EQ(Compare(a), "");
    EXPECT_EQ(Compare(b, {{"D6", "SB6"}}), "") << "B shows what A saved beside its own change";
    Save(b);
    // 4: both are stored, both windows show both.
    EXPECT_EQ(StoredText(DocOf(a), "C4"), "SA4");
    EXPECT_EQ(StoredText(DocOf(a), "D6"), "SB6");
    EXPECT_EQ(Compare(a), "");
    EXPECT_EQ(Compare(b), "");

    // 5: A saves D3; B, unchanged, saves and writes nothing.
    TypeIn(a, "D3", "SA3");
    Save(a);
    EXPECT_EQ(Compare(b), "");
    QStringList writes;
    KvWatchStatements(owned->GetYearDatabase(), {[&](const QString& sql) {
                                                   const QString s = sql.trimmed().toUpper();
                                                   if (s.startsWith("INSERT") || s.startsWith("DELETE") ||
                                                       s.startsWith("UPDATE"))
                                                     writes << sql;
                                                 },
                                                 {}});
    Save(b);
    KvWatchStatements(owned->GetYearDatabase(), {});
    EXPECT_EQ(writes, QStringList());
    EXPECT_EQ(StoredText(DocOf(a), "D3"), "SA3");
    EXPECT_EQ(Compare(a), "");
    EXPECT_EQ(Compare(b), "");

    // 6: A closes without a question; opened again, it shows every cell.
    ToWindow(a);
    Press(Qt::Key_F4, Qt::ControlModifier);
    EXPECT_FALSE(ReportFrames().contains(a));
    a = OpenFromTree(QString::fromUtf8(table.row));
    ASSERT_TRUE(a);
    EXPECT_EQ(Compare(a), "");
    EXPECT_EQ(StoredText(DocOf(a), "C4"), "SA4");
    EXPECT_EQ(StoredText(DocOf(a), "D6"), "SB6");
    EXPECT_EQ(StoredText(DocOf(a), "D3"), "SA3");
    EXPECT_EQ(boxes.Texts(), QStringList());
    boxes.Clear();
  }
}

// A cell changed in both windows: the later save names it in a question
// first. 是 writes over it and the other window shows the text; 否 keeps the
// stored one, which the window then shows; 取消 saves nothing and the
// window keeps its change.
TEST_F(ReportDocuments, ACellChangedInBothWindowsIsNamedBeforeTheLaterSave) {
  CKvqrChildFrm* a = OpenFromTree("(1)月");
  CKvqrChildFrm* b = OpenFromTree("(1)月");
  ASSERT_TRUE(a && b);
  const struct {
    const char* cell;
    const char* beside;  // a cell B alone changed
    int answer;
    const char* stored;  // afterwards
  } cases[] = {{"C3", "B3", KVID_YES, "Y"}, {"D4", "B4", KVID_NO, "X"}, {"E5", "B5", KVID_CANCEL, "X"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.cell);
    const QString cell = QString::fromUtf8(c.cell), beside = QString::fromUtf8(c.beside);
    TypeIn(a, cell, "X");
    TypeIn(b, cell, "Y");
    TypeIn(b, beside, "B");
    Save(a);
    EXPECT_EQ(Compare(b, {{cell, "Y"}, {beside, "B"}}), "") << "B keeps its changes";
    boxes.Clear();
    boxes.Queue(c.answer);
    Save(b);
    ASSERT_EQ(boxes.Calls().size(), 1);
    EXPECT_TRUE(boxes.Calls()[0].text.contains(cell)) << boxes.Calls()[0].text.toStdString();
    EXPECT_FALSE(boxes.Calls()[0].text.contains(beside)) << boxes.Calls()[0].text.toStdString();
    EXPECT_EQ(StoredText(DocOf(a), cell), c.stored);
    if (c.answer == KVID_CANCEL) {
      EXPECT_EQ(StoredText(DocOf(a), beside), "");
      EXPECT_EQ(Compare(b, {{cell, "Y"}, {beside, "B"}}), "");
      // Nothing was saved: the window asks again at the next save.
      boxes.Queue(KVID_NO);
      Save(b);
      EXPECT_EQ(boxes.Calls().size(), 2);
    }
    EXPECT_EQ(StoredText(DocOf(a), beside), "B");
    EXPECT_EQ(Compare(a), "");
    EXPECT_EQ(Compare(b), "");
  }
}

// Rows inserted in one window of a report without sub tables while the
// other window changes cells: neither save writes over what the other
// stored. The window that inserted cannot carry a cell the other saved
// meanwhile and is refused in words; a window still showing the rows as
// they were before another window's insertion was stored is refused in
// words too, instead of writing its cells into the rows they no longer
// are. Nothing stored changes at either refusal.
TEST_F(ReportDocuments, RowsInsertedInOneWindowNeverCostTheOthersCells) {
  StoreReport2();
  CKvqrChildFrm* a = OpenFromTree("(2)收入表");
  CKvqrChildFrm* b = OpenFromTree("(2)收入表");
  ASSERT_TRUE(a && b);
  const QStringList before = Stored(DocOf(a));

  // A inserts, B then saves D6, then A saves: refused, D6 stays.
  InsertRowBefore2(a);
  TypeIn(b, "D6", "SB6");
  Save(b);
  boxes.Clear();
  boxes.Queue(KVID_OK);
  Save(a);
  EXPECT_EQ(boxes.Texts().size(), 1);
  EXPECT_TRUE(boxes.Texts().join("").contains(QStringLiteral("其他窗口或程序"))) << boxes.Texts().join("").toStdString();
  QStringList expected = before;
  expected[CellIndex("D6", 5)] = CKvqrDocStore::SetStoredCellPart(expected[CellIndex("D6", 5)], 0, "SB6");
  EXPECT_EQ(Stored(DocOf(a)), expected);
  EXPECT_TRUE(DocOf(a)->IsModified());

  // A opened afresh inserts and saves; B, still showing six rows, types
  // in D5 (the seventh row holds its old fifth now) and is refused.
  ToWindow(a);
  boxes.Queue(KVID_NO);
  Press(Qt::Key_F4, Qt::ControlModifier);
  a = OpenFromTree("(2)收入表");
  ASSERT_TRUE(a);
  InsertRowBefore2(a);
  boxes.Clear();
  Save(a);
  EXPECT_EQ(boxes.Texts(), QStringList());
  const QStringList inserted = Stored(DocOf(a));
  ASSERT_EQ(inserted.size(), 35);
  EXPECT_EQ(Parts(inserted[CellIndex("D7", 5)])[0], "SB6");
  EXPECT_EQ(Parts(inserted[CellIndex("C6", 5)])[0], "C5");
  TypeIn(b, "D5", "SB5");
  boxes.Queue(KVID_OK);
  Save(b);
  EXPECT_EQ(boxes.Texts().size(), 1);
  EXPECT_TRUE(boxes.Texts().join("").contains(QStringLiteral("其他窗口或程序"))) << boxes.Texts().join("").toStdString();
  EXPECT_EQ(Stored(DocOf(a)), inserted);
  EXPECT_TRUE(DocOf(b)->IsModified());
}

// Column widths and row heights set in two windows of one report through
// 行高、栏宽 and saved in turn: the later save writes the sizes its window
// changed, and the ones the other window saved stay.
TEST_F(ReportDocuments, SizesSetInTwoWindowsBothStay) {
  CKvqrChildFrm* a = OpenFromTree("(1)金额表");
  CKvqrChildFrm* b = OpenFromTree("(1)金额表");
  ASSERT_TRUE(a && b);
  auto setSize = [&](CKvqrChildFrm* frame, int index, bool width, int size) {
    ToWindow(frame);
    CKvqrCellSizeDlg::s_runHook = [&](CKvqrCellSizeDlg& dlg) {
      dlg.m_rcArea = {index, index, index, index};
      dlg.m_nWidth = dlg.m_nHeight = size;
      dlg.m_bApplyWidth = width;
      dlg.m_bApplyHeight = !width;
      return int(IDOK);
    };
    CKvIdle::RunNow();
    EXPECT_TRUE(main->GetCommands()->ExecuteIfEnabled(43305));
    CKvqrCellSizeDlg::s_runHook = nullptr;
    Settle();
  };
  const QList<int> widths = DocOf(a)->m_qrData.m_arColWidth, heights = DocOf(a)->m_qrData.m_arRowHeight;
  setSize(a, 1, true, 400);
  setSize(a, 2, false, 90);
  setSize(b, 3, true, 500);
  setSize(b, 4, false, 120);
  Save(a);
  Save(b);
  CKvqrData stored;
  ASSERT_TRUE(stored.LoadFromDb(1, QString(), false, owned->GetYearDatabase()));
  QList<int> bothWidths = widths, bothHeights = heights;
  bothWidths[1] = 400, bothWidths[3] = 500;
  bothHeights[2] = 90, bothHeights[4] = 120;
  EXPECT_EQ(stored.m_arColWidth, bothWidths);
  EXPECT_EQ(stored.m_arRowHeight, bothHeights);
  EXPECT_EQ(boxes.Texts(), QStringList());
}

// The page setup changed in two windows of one report, each in a field of
// its own, and saved in turn: both fields stay, whatever else each window's
// dialog handed back unchanged.
TEST_F(ReportDocuments, PageSetupFieldsSetInTwoWindowsBothStay) {
  CKvqrChildFrm* a = OpenFromTree("(1)金额表");
  CKvqrChildFrm* b = OpenFromTree("(1)金额表");
  ASSERT_TRUE(a && b);
  auto setUp = [&](CKvqrChildFrm* frame, int id, const QString& text) {
    ToWindow(frame);
    CKvqrPageSetupDlg::s_runHook = [&](CKvqrPageSetupDlg& dlg) {
      dlg.OnInitDialog();
      dlg.SetText(id, text);
      dlg.UpdateData(false);
      return dlg.CheckAndApply() ? int(IDOK) : int(IDCANCEL);
    };
    CKvIdle::RunNow();
    EXPECT_TRUE(main->GetCommands()->ExecuteIfEnabled(ID_FILE_PAGE_SETUP));
    CKvqrPageSetupDlg::s_runHook = nullptr;
    Settle();
  };
  setUp(a, CKvqrPageSetupDlg::IDC_LEFT, "30");
  setUp(b, CKvqrPageSetupDlg::IDC_HEAD_ROWS, "3");
  EXPECT_EQ(DocOf(a)->m_qrData.m_rectBound.left, 300);
  EXPECT_EQ(DocOf(b)->m_qrData.m_rectStatic.top, 3);
  Save(a);
  Save(b);
  CKvqrData stored;
  ASSERT_TRUE(stored.LoadFromDb(1, QString(), false, owned->GetYearDatabase()));
  EXPECT_EQ(stored.m_rectBound.left, 300);
  EXPECT_EQ(stored.m_rectStatic.top, 3);
  EXPECT_EQ(boxes.Texts(), QStringList());
}

// Page breaks set and taken away in two windows of one report through
// 页面设置 and saved in turn: a save writes the breaks its window added or
// took away, the other window's stay, and each window shows what the file
// holds beside its own unsaved change.
TEST_F(ReportDocuments, PageBreaksSetInTwoWindowsBothStay) {
  CKvqrChildFrm* a = OpenFromTree("(1)金额表");
  CKvqrChildFrm* b = OpenFromTree("(1)金额表");
  ASSERT_TRUE(a && b);
  // The marks of rows (columns) at these indexes toggled in the dialog
  // (rows 3 and 5, columns B and D lie outside the fixed ones).
  auto toggle = [&](CKvqrChildFrm* frame, const QList<int>& rows, const QList<int>& cols) {
    ToWindow(frame);
    CKvqrPageSetupDlg::s_runHook = [&](CKvqrPageSetupDlg& dlg) {
      dlg.OnInitDialog();
      for (int r : rows) dlg.RowList()->item(r)->setSelected(!dlg.RowList()->item(r)->isSelected());
      for (int c : cols) dlg.ColList()->item(c)->setSelected(!dlg.ColList()->item(c)->isSelected());
      return dlg.CheckAndApply() ? int(IDOK) : int(IDCANCEL);
    };
    CKvIdle::RunNow();
    EXPECT_TRUE(main->GetCommands()->ExecuteIfEnabled(ID_FILE_PAGE_SETUP));
    CKvqrPageSetupDlg::s_runHook = nullptr;
    Settle();
  };
  auto shown = [&](CKvqrChildFrm* frame) { return BreaksText(DocOf(frame)->m_qrData).toStdString(); };
  auto stored = [&] { return BreaksText(StoredReport(a)).toStdString(); };

  // Each adds its own; A saves, then B.
  toggle(a, {2}, {});
  toggle(b, {4}, {3});
  EXPECT_EQ(shown(a), "2/");
  EXPECT_EQ(shown(b), "4/3");
  EXPECT_EQ(stored(), "/");
  Save(a);
  EXPECT_EQ(stored(), "2/");
  EXPECT_EQ(shown(a), "2/");
  EXPECT_EQ(shown(b), "2,4/3") << "B shows A's break beside its own";
  Save(b);
  EXPECT_EQ(stored(), "2,4/3");
  EXPECT_EQ(shown(a), "2,4/3");
  EXPECT_EQ(shown(b), "2,4/3");

  // A takes its break away, B adds one; B saves first.
  toggle(a, {2}, {});
  toggle(b, {}, {1});
  Save(b);
  EXPECT_EQ(stored(), "2,4/1,3");
  EXPECT_EQ(shown(a), "4/1,3") << "A keeps its change and shows B's";
  Save(a);
  EXPECT_EQ(stored(), "4/1,3");
  EXPECT_EQ(shown(a), "4/1,3");
  EXPECT_EQ(shown(b), "4/1,3");
  EXPECT_FALSE(DocOf(a)->IsModified());
  EXPECT_FALSE(DocOf(b)->IsModified());
  EXPECT_EQ(boxes.Texts(), QStringList());
}

// Report variables changed, added and deleted in two windows of one report
// through 变量表 and saved in turn: a save writes the variables its window
// changed, the other window's stay. A variable both windows changed takes
// the later save's formula, without a question.
TEST_F(ReportDocuments, VariablesChangedInTwoWindowsBothStay) {
  CKvVarTable vars;
  vars.m_nModule = 3;
  vars.m_nDocument = 1;
  for (const char* name : {"#a", "#b", "#c"}) vars.Add(CKvFormulaVar(name, "1", CKvFormulaVar::TYPE_NUMBER, ""));
  vars.Save(owned->GetYearDatabase());
  CKvqrChildFrm* a = OpenFromTree("(1)金额表");
  CKvqrChildFrm* b = OpenFromTree("(1)金额表");
  ASSERT_TRUE(a && b);
  // In the dialog: each (name, formula) set, added when new; an empty
  // formula deletes the variable.
  auto edit = [&](CKvqrChildFrm* frame, const QList<std::pair<QString, QString>>& changes) {
    KvqrSetDialogHook([&](CKvDlg* dlg) {
      CKvVarTable table = static_cast<CKvVarTableDlg*>(dlg)->GetList()->Table();
      for (const auto& [name, formula] : changes) {
        const int i = table.IndexOf(name);
        if (formula.isEmpty())
          table.RemoveAt(i);
        else if (i < 0)
          table.Add(CKvFormulaVar(name, formula, CKvFormulaVar::TYPE_NUMBER, ""));
        else
          table.m_vars[i].m_strExpression = formula;
      }
      static_cast<CKvVarTableDlg*>(dlg)->GetList()->SetTable(table);
      dlg->OnOK();
      return dlg->result();
    });
    Run(frame, 43119);
    KvqrSetDialogHook(nullptr);
  };
  auto shown = [&](CKvqrChildFrm* frame) { return VariablesText(DocOf(frame)->m_qrData).toStdString(); };
  auto stored = [&] { return VariablesText(StoredReport(a)).toStdString(); };

  edit(a, {{"#a", "10"}, {"#d", "4"}});
  edit(b, {{"#b", "20"}, {"#c", ""}});
  Save(a);
  EXPECT_EQ(stored(), "#a=10 #b=1 #c=1 #d=4");
  EXPECT_EQ(shown(a), "#a=10 #b=1 #c=1 #d=4");
  EXPECT_EQ(shown(b), "#a=10 #b=20 #d=4") << "B shows A's variables beside its own changes";
  Save(b);
  EXPECT_EQ(stored(), "#a=10 #b=20 #d=4");
  EXPECT_EQ(shown(a), "#a=10 #b=20 #d=4");
  EXPECT_EQ(shown(b), "#a=10 #b=20 #d=4");

  // Both change #d: the later save's formula stays, and both show it.
  edit(a, {{"#d", "5"}});
  edit(b, {{"#d", "6"}});
  Save(a);
  EXPECT_EQ(shown(b), "#a=10 #b=20 #d=6");
  Save(b);
  EXPECT_EQ(stored(), "#a=10 #b=20 #d=6");
  EXPECT_EQ(shown(a), "#a=10 #b=20 #d=6");
  EXPECT_EQ(shown(b), "#a=10 #b=20 #d=6");
  EXPECT_FALSE(DocOf(a)->IsModified());
  EXPECT_FALSE(DocOf(b)->IsModified());
  EXPECT_EQ(boxes.Texts(), QStringList());
}

// A row inserted (deleted) and saved in one window, a cell saved in
// another window and shown in the first, then the change undone there: the
// table as before the change keeps the cell the other window saved, and so
// does the file after the first window's next save.
TEST_F(ReportDocuments, UndoingASavedRowChangeKeepsTheCellsSavedMeanwhile) {
  const struct {
    int command;     // 插入行栏, 删除行栏: row 2
    const char* by;  // the cell B saves, in the changed table
  } cases[] = {{43302, "D7"}, {43317, "D5"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.command);
    CloseAll();
    boxes.Clear();
    StoreReport2();
    CKvqrChildFrm* a = OpenFromTree("(2)收入表");
    ASSERT_TRUE(a);
    CKvqrRowColDlg::s_runHook = [](CKvqrRowColDlg& dlg) {
      dlg.m_nStartRow = 1, dlg.m_nRowCount = 1, dlg.m_nStartCol = 0, dlg.m_nColCount = 0;
      return true;
    };
    Run(a, c.command);
    CKvqrRowColDlg::s_runHook = nullptr;
    Save(a);
    EXPECT_EQ(Compare(a), "");
    CKvqrChildFrm* b = OpenFromTree("(2)收入表");
    ASSERT_TRUE(b);
    TypeIn(b, c.by, "SB");
    Save(b);
    EXPECT_EQ(StoredText(DocOf(a), c.by), "SB");
    EXPECT_EQ(Compare(a), "") << "A shows B's cell";
    EXPECT_EQ(Compare(b), "");

    Run(a, 57643);  // 撤消
    const CKvqrData& shown = DocOf(a)->m_qrData;
    ASSERT_EQ(shown.m_nRowNum, 6);
    EXPECT_EQ(Parts(shown.m_arCell[CellIndex("D6", 5)])[0], "SB") << "B's cell is where it was before the change";
    for (const char* cell : {"C2", "C6"}) EXPECT_EQ(Parts(shown.m_arCell[CellIndex(cell, 5)])[0], cell);
    Save(a);
    EXPECT_EQ(boxes.Texts(), QStringList());
    const QStringList stored = Stored(DocOf(a));
    ASSERT_EQ(stored.size(), 30);
    EXPECT_EQ(Parts(stored[CellIndex("D6", 5)])[0], "SB");
    EXPECT_EQ(Compare(a), "");
  }
}

// ---- A second program on the same year file -------------------------------------

// The other program: this executable run again with only the test below,
// which reads lines from its input and answers each with a line "@@ …":
// "read N SUB" (the report as the program reads it), "set CELL PART TEXT",
// "save" ("saved", or "conflict" and the cells named), "quit".
class OtherProgram {
 public:
  explicit OtherProgram(const QString& year) {
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(kChildYear, year);
    m_process.setProcessEnvironment(env);
    m_process.setProcessChannelMode(QProcess::SeparateChannels);
    m_process.start(QCoreApplication::applicationFilePath(), {"--gtest_filter=ReportOtherProgram.Serves"});
    m_bStarted = m_process.waitForStarted(10000);
  }
  ~OtherProgram() {
    if (m_process.state() == QProcess::NotRunning) return;
    Ask("quit");
    if (!m_process.waitForFinished(10000)) m_process.kill();
  }
  OtherProgram(const OtherProgram&) = delete;
  OtherProgram& operator=(const OtherProgram&) = delete;

  // Its answer to one line; "" when it gave none.
  QString Ask(const QString& line) {
    if (!m_bStarted) return {};
    m_process.write((line + '\n').toUtf8());
    m_process.waitForBytesWritten(5000);
    for (int i = 0; i < 200; ++i) {
      while (m_process.canReadLine()) {
        const QString got = QString::fromUtf8(m_process.readLine()).trimmed();
        if (got.startsWith("@@ ")) return got.mid(3);
      }
      if (!m_process.waitForReadyRead(100) && m_process.state() == QProcess::NotRunning) return {};
    }
    return {};
  }
  qint64 Pid() const { return m_process.processId(); }

 private:
  QProcess m_process;
  bool m_bStarted = false;
};

// Sub table 1 of report 1 in a window of this program and in the other
// program at once: what each saves in its cells stays; a cell both changed
// is not written over by the later save, in this program after the
// question, in the other one at all.
TEST_F(ReportDocuments, ASecondProgramOnTheYearFileKeepsAndIsKeptFrom) {
  CKvqrChildFrm* a = OpenFromTree("(1)月");
  ASSERT_TRUE(a);
  OtherProgram other(year);
  ASSERT_GT(other.Pid(), 0);
  ASSERT_NE(other.Pid(), QCoreApplication::applicationPid());
  ASSERT_EQ(other.Ask("read 1 1"), "read");

  // Each saves a cell of its own, this program first.
  TypeIn(a, "C4", "SA4");
  Save(a);
  ASSERT_EQ(other.Ask("set D6 3 SB6"), "set");
  EXPECT_EQ(other.Ask("save"), "saved");
  EXPECT_EQ(StoredText(DocOf(a), "C4"), "SA4");
  EXPECT_EQ(StoredText(DocOf(a), "D6"), "SB6");
  // The window's next save leaves the other program's cell alone, and the
  // window then shows it.
  TypeIn(a, "D3", "SA3");
  Save(a);
  EXPECT_EQ(StoredText(DocOf(a), "D6"), "SB6");
  EXPECT_EQ(StoredText(DocOf(a), "D3"), "SA3");
  EXPECT_EQ(Compare(a), "");

  // Both change C3, this program saves first: the other program's save
  // writes nothing and names the cell.
  ASSERT_EQ(other.Ask("read 1 1"), "read");
  TypeIn(a, "C3", "X");
  Save(a);
  ASSERT_EQ(other.Ask("set C3 3 Y"), "set");
  ASSERT_EQ(other.Ask("set B6 3 Z"), "set");
  EXPECT_EQ(other.Ask("save"), "conflict C3");
  EXPECT_EQ(StoredText(DocOf(a), "C3"), "X");
  EXPECT_EQ(StoredText(DocOf(a), "B6"), "");

  // Both change E5, the other program saves first: this program's save asks
  // first; 否 keeps the other program's text, which the window then shows.
  ASSERT_EQ(other.Ask("read 1 1"), "read");
  TypeIn(a, "E5", "X5");
  ASSERT_EQ(other.Ask("set E5 3 Y5"), "set");
  EXPECT_EQ(other.Ask("save"), "saved");
  boxes.Clear();
  boxes.Queue(KVID_NO);
  Save(a);
  ASSERT_EQ(boxes.Calls().size(), 1);
  EXPECT_TRUE(boxes.Calls()[0].text.contains("E5")) << boxes.Calls()[0].text.toStdString();
  EXPECT_EQ(StoredText(DocOf(a), "E5"), "Y5");
  EXPECT_EQ(Compare(a), "");
}

// The other program's side: only as the child of the test above.
TEST(ReportOtherProgram, Serves) {
  const QString year = qEnvironmentVariable(kChildYear);
  if (year.isEmpty()) GTEST_SKIP() << "run by ReportDocuments.ASecondProgramOnTheYearFileKeepsAndIsKeptFrom";
  CKvDatabase db;
  ASSERT_TRUE(OpenDataFile(&db, year));
  CKvqrData saved, table;
  int no = 0;
  QString subNo;
  auto answer = [](const QString& text) {
    std::cout << "@@ " << text.toStdString() << std::endl;
  };
  char buf[4096];
  while (std::fgets(buf, sizeof buf, stdin)) {
    const QStringList words = QString::fromUtf8(buf).trimmed().split(' ');
    const QString& what = words.value(0);
    if (what == "quit") {
      answer("bye");
      break;
    }
    if (what == "read") {
      no = words.value(1).toInt();
      subNo = words.value(2);
      saved = CKvqrData();
      saved.LoadFromDb(no, subNo, false, &db);
      table = saved;
      table.m_varTable = saved.m_varTable;
      answer("read");
    } else if (what == "set") {
      const qsizetype cell = CellIndex(words.value(1), table.m_nColNum);
      table.m_arCell[cell] = CKvqrDocStore::SetStoredCellPart(table.m_arCell[cell], words.value(2).toInt(), words.value(3));
      answer("set");
    } else if (what == "save") {
      try {
        table.SaveToDb(&saved, true, no, subNo, &db);
        saved = table;
        saved.m_varTable = table.m_varTable;
        answer("saved");
      } catch (const CKvqrStoredConflict& conflict) {
        answer("conflict " + CKvqrStoredConflict::CellNames(conflict.Cells(), table.m_nColNum));
      } catch (const std::exception& e) {
        answer(QStringLiteral("failed ") + e.what());
      }
    } else {
      answer("unknown");
    }
  }
}

}  // namespace
