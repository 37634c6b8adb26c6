// A report window across a save, a split and a change of windows, in the
// real main frame with the activation handed out as a window manager does:
// what the user typed after a save still counts as a change, the keyboard
// stays in the sheet when the report tree is shown beside it, and a report
// window made active again gives the keyboard, and its bars, to its pane.
#include "programfixture.h"
#include "windowmanager.h"

#include <QAbstractItemView>
#include <QComboBox>
#include <QLineEdit>
#include <QMdiArea>
#include <QPushButton>
#include <QTest>

#include "report/data/qrsavetabledlg.h"
#include "report/view/kvqrframe.h"
#include "report/view/kvqrview.h"
#include "report/view/qrtree.h"
#include "res/kvresid.h"
#include "ui/kvdlg.h"

using namespace programtest;

namespace {

constexpr int kSplit = 57653;
constexpr int kFileOpen = 57601;  // Ctrl+O: the template box with the tree

class ReportKeyboard : public WindowManagedTest {
 protected:
  void TearDown() override {
    CKvqrDoc::s_saveFileHook = nullptr;
    ProgramTest::TearDown();
  }

  void Command(int id) {
    CKvIdle::RunNow();
    EXPECT_TRUE(main->RouteCommand(id)) << id;
    Settle();
  }
  // Keys as the user presses them: to the widget with the keyboard, else to
  // the active window.
  static QWidget* KeyTarget() {
    return QApplication::focusWidget() ? QApplication::focusWidget() : QApplication::activeWindow();
  }
  void Type(const QString& text) {
    ASSERT_TRUE(KeyTarget());
    QTest::keyClicks(KeyTarget(), text);
    Settle();
  }
  void Key(Qt::Key key, Qt::KeyboardModifiers mods = Qt::NoModifier) {
    ASSERT_TRUE(KeyTarget());
    QTest::keyClick(KeyTarget(), key, mods);
    Settle();
  }
  CKvqrChildFrm* Frame() const { return dynamic_cast<CKvqrChildFrm*>(main->MDIGetActive()); }
  CKvqrView* Pane(int row, int col) const {
    CKvqrChildFrm* f = Frame();
    return f && f->GetPanes() ? f->GetPanes()->Pane(row, col) : nullptr;
  }
  // What a cell shows in the edit state, without its codes.
  static QString Cell(const CKvqrDoc* doc, int col, int row) {
    return doc->GetCellDisplayText(col, row, false, false);
  }
  static std::string Name(QWidget* w) {
    return w ? (QString(w->metaObject()->className()) + " " + w->objectName()).toStdString() : "none";
  }
  // A report stored in the data file as number `no` (and sub table 1 of
  // it), opened in a window whose first pane has the keyboard.
  CKvqrDoc* OpenStored(int no, const QString& subNo = QString()) {
    CKvDatabase* db = owned->GetYearDatabase();
    CKvqrData t = qrtest::MakeTable(4, 3);
    t.m_sNa = t.m_sTableNa = QStringLiteral("月报");
    t.SaveAllToDb(no, QString(), false, db);
    if (!subNo.isEmpty()) t.SaveAllToDb(no, subNo, false, db);
    auto* doc = qobject_cast<CKvqrDoc*>(GetQrDataType()->OpenReport(QString(), true, no, subNo, false));
    Settle();
    return doc;
  }
  // The first pane of the active report window given the keyboard.
  CKvqrView* IntoSheet() {
    CKvqrView* pane = Pane(0, 0);
    if (pane) pane->setFocus();
    Settle();
    return pane;
  }
};

// The first save of a new report names it in the real 保存母表 dialog.
void AnswerSaveMaster() {
  uitest::WhenModal([](QWidget* w) {
    auto* dlg = qobject_cast<CKvDlg*>(w);
    ASSERT_TRUE(dlg);
    EXPECT_EQ(dlg->windowTitle(), "保存母表");
    auto* field = qobject_cast<QLineEdit*>(dlg->GetDlgItem(IDC_QR_MASTER_NA));
    ASSERT_TRUE(field);
    field->setText(QStringLiteral("新表"));
    QTest::keyClick(dlg->GetDlgItem(IDOK), Qt::Key_Space);
  });
}

// A letter typed into a cell, Ctrl+S, and a letter typed on in the same
// cell, for every kind of save: the report counts as modified, Ctrl+F4
// asks, and Ctrl+Z gives back the second letter and then the first, the
// report modified exactly while the cell shows what is not stored.
TEST_F(ReportKeyboard, ALetterTypedOnAfterASaveCountsAsAChange) {
  const QString file = dir + "/stored.QJR";
  {
    CKvqrData t = qrtest::MakeTable(4, 3);
    ASSERT_TRUE(t.SaveFile(file));
  }
  const struct {
    const char* name;
    std::function<CKvqrDoc*()> open;
  } saves[] = {
      {"保存母表",
       [&] {
         auto* doc = qobject_cast<CKvqrDoc*>(OpenReport(true));
         AnswerSaveMaster();
         return doc;
       }},
      {"保存", [&] { return OpenStored(5); }},
      {"保存子表", [&] { return OpenStored(6, "1"); }},
      {"保存 to a report file", [&] {
         return qobject_cast<CKvqrDoc*>(GetQrDataType()->OpenReport(file, false, -1, QString(), false));
       }},
      {"另存为 a new report file",
       [&] {
         auto* doc = qobject_cast<CKvqrDoc*>(
             GetQrDataType()->OpenReport(dir + "/new.QJR", false, -1, QString(), false));
         if (doc) {
           doc->m_qrData = qrtest::MakeTable(4, 3);
           for (CKvViewBase* v : doc->GetViews()) v->OnInitialUpdate();
         }
         CKvqrDoc::s_saveFileHook = [this] { return dir + "/saved as.QJR"; };
         return doc;
       }},
  };
  for (const auto& save : saves) {
    SCOPED_TRACE(save.name);
    boxes.Clear();
    CKvqrDoc* doc = save.open();
    ASSERT_TRUE(doc);
    Settle();
    ASSERT_TRUE(IntoSheet());
    const QString stored = Cell(doc, 0, 0);
    Type("A");
    Key(Qt::Key_S, Qt::ControlModifier);
    ASSERT_TRUE(doc->IsStored());
    ASSERT_FALSE(doc->IsModified());
    ASSERT_EQ(QApplication::focusWidget(), Pane(0, 0));
    Type("B");
    EXPECT_EQ(Cell(doc, 0, 0), stored + "AB");
    EXPECT_TRUE(doc->IsModified());

    // Ctrl+F4 asks; 取消 keeps the window.
    boxes.Queue(KVID_CANCEL);
    Key(Qt::Key_F4, Qt::ControlModifier);
    EXPECT_EQ(boxes.Texts().filter("存盘吗").size(), 1) << boxes.Texts().join('|').toStdString();
    ASSERT_EQ(Frame() ? Frame()->GetActiveDocument() : nullptr, doc);

    Key(Qt::Key_Z, Qt::ControlModifier);
    EXPECT_EQ(Cell(doc, 0, 0), stored + "A");
    EXPECT_FALSE(doc->IsModified());  // the cell shows what is stored
    Key(Qt::Key_Z, Qt::ControlModifier);
    EXPECT_EQ(Cell(doc, 0, 0), stored);
    EXPECT_TRUE(doc->IsModified());
    CKvqrDoc::s_saveFileHook = nullptr;
    CloseAll();
  }
}

// A letter typed and saved, undone past the save, and another letter typed
// in its place, in a report and in a sub table (where only the sub-table
// texts' counter moves): the report shows what is neither stored nor
// reached by undo, so it counts as modified, Ctrl+F4 asks, and 是 stores
// the second letter.
TEST_F(ReportKeyboard, ALetterTypedAfterAnUndoPastASaveCountsAsAChange) {
  for (const QString subNo : {QString(), QStringLiteral("1")}) {
    SCOPED_TRACE(subNo.isEmpty() ? "保存" : "保存子表");
    boxes.Clear();
    CKvqrDoc* doc = OpenStored(12, subNo);
    ASSERT_TRUE(doc);
    ASSERT_EQ(doc->m_bSubTable, !subNo.isEmpty());
    ASSERT_TRUE(IntoSheet());
    const QString stored = Cell(doc, 0, 0);
    Type("a");
    Key(Qt::Key_Return);
    Key(Qt::Key_S, Qt::ControlModifier);
    ASSERT_FALSE(doc->IsModified());
    Key(Qt::Key_Z, Qt::ControlModifier);
    ASSERT_EQ(Cell(doc, 0, 0), stored);
    EXPECT_TRUE(doc->IsModified());  // the cell no longer shows what is stored
    Type("b");
    ASSERT_EQ(Cell(doc, 0, 0), stored + "b");
    EXPECT_TRUE(doc->IsModified());

    boxes.Queue(KVID_YES);
    Key(Qt::Key_F4, Qt::ControlModifier);
    EXPECT_EQ(boxes.Texts().filter("已被改变，存盘吗？").size(), 1) << boxes.Texts().join('|').toStdString();
    EXPECT_EQ(Frame(), nullptr);
    CKvqrData saved;
    ASSERT_TRUE(saved.LoadFromDb(12, subNo, false, owned->GetYearDatabase()));
    EXPECT_EQ(CKvqrDoc::ExtractCellPart(saved.m_arCell.value(0), subNo.isEmpty() ? 0 : 3, false), stored + "b");
    CloseAll();
  }
}

// With the report tree shown beside the report (Ctrl+O), a save leaves the
// keyboard in the sheet, with one pane and with four: the letters and Enter
// that follow change the sheet, not the tree's selection; and so after
// 打印预览 → 关闭.
TEST_F(ReportKeyboard, ASaveWithTheTreeShownLeavesTheKeyboardInTheSheet) {
  main->GetTemplateBox()->SelectModule(1);  // 报表
  CKvqrTree* tree = GetQrDataType()->GetTree();
  ASSERT_TRUE(tree);
  for (int panes : {1, 4}) {
    SCOPED_TRACE(panes);
    CKvqrDoc* doc = OpenStored(7 + panes);
    ASSERT_TRUE(doc);
    if (panes == 4)
      for (int i = 0; i < 3; ++i) Command(kSplit);  // 1 x 2, 2 x 1, 2 x 2
    CKvqrView* pane = IntoSheet();
    ASSERT_TRUE(pane);
    Key(Qt::Key_O, Qt::ControlModifier);
    ASSERT_TRUE(tree->isVisible());
    ASSERT_EQ(QApplication::focusWidget(), pane);
    Type("A");
    Key(Qt::Key_S, Qt::ControlModifier);
    EXPECT_FALSE(doc->IsModified());
    EXPECT_EQ(QApplication::focusWidget(), pane) << Name(QApplication::focusWidget());
    const QModelIndex selected = tree->currentIndex();
    Type("B");
    Key(Qt::Key_Return);
    EXPECT_EQ(Cell(doc, 0, 0), "AB");
    EXPECT_EQ(doc->m_qrData.m_nCurRow, 1);
    EXPECT_EQ(tree->currentIndex(), selected);

    // Saved once more, then 打印预览 and its 关闭.
    Key(Qt::Key_S, Qt::ControlModifier);
    bool previewed = false;
    uitest::WhenModal([&](QWidget* preview) {
      ASSERT_TRUE(preview);
      previewed = true;
      EXPECT_TRUE(QTest::qWaitFor([preview] { return QApplication::activeWindow() == preview; }));
      for (QPushButton* b : preview->findChildren<QPushButton*>())
        if (b->text().startsWith("关闭")) QTest::keyClick(b, Qt::Key_Space);
    });
    Command(ID_FILE_PRINT_PREVIEW);
    EXPECT_TRUE(previewed);
    EXPECT_EQ(QApplication::focusWidget(), pane) << Name(QApplication::focusWidget());
    Type("C");
    EXPECT_EQ(Cell(doc, 0, 1), "C");
    CloseAll();
  }
}

// A report window made active again, by the window menu's entry or by
// Ctrl+Tab, after a second report window was opened: in every split state
// its pane that had the keyboard has it again, and a letter reaches it.
TEST_F(ReportKeyboard, BackInASplitReportThePaneHasTheKeyboard) {
  for (int splits = 0; splits < 5; ++splits) {  // 1 x 1, 1 x 2, 2 x 1, 2 x 2, 1 x 1
    for (bool byMenu : {true, false}) {
      SCOPED_TRACE(QStringLiteral("%1 splits, %2").arg(splits).arg(byMenu ? "窗口 → 1" : "Ctrl+Tab").toStdString());
      auto* first = qobject_cast<CKvqrDoc*>(OpenReport(true));
      ASSERT_TRUE(first);
      CKvqrChildFrm* firstFrame = Frame();
      ASSERT_TRUE(firstFrame);
      ASSERT_TRUE(IntoSheet());
      // Each split with the keyboard in the last pane: 拆分 takes it away
      // from 1 x 2 and from 2 x 2, and the first pane takes over.
      for (int i = 0; i < splits; ++i) {
        CKvqrPaneContainer* panes = firstFrame->GetPanes();
        panes->Pane(panes->RowCount() - 1, panes->ColumnCount() - 1)->setFocus();
        Settle();
        Command(kSplit);
      }
      CKvqrView* pane = dynamic_cast<CKvqrView*>(firstFrame->GetActiveView());
      ASSERT_TRUE(pane);
      ASSERT_TRUE(firstFrame->GetPanes()->Panes().contains(pane));
      ASSERT_EQ(QApplication::focusWidget(), pane);

      ASSERT_TRUE(OpenReport(true));
      ASSERT_NE(Frame(), firstFrame);
      ASSERT_TRUE(IntoSheet());
      if (byMenu) {
        main->GetMdiArea()->setActiveSubWindow(firstFrame);  // what the entry "&1 …" does
        Settle();
      } else {
        Key(Qt::Key_Tab, Qt::ControlModifier);
      }
      ASSERT_EQ(Frame(), firstFrame);
      EXPECT_EQ(QApplication::focusWidget(), pane) << Name(QApplication::focusWidget());
      Type("Q");
      EXPECT_EQ(Cell(first, 0, 0), "Q");
      CloseAll();
    }
  }
}

// A pane given the keyboard, another window of the report that moves the
// current cell, and back: the format bar and the status bar of the first
// window show the cell that is current now, before any key.
TEST_F(ReportKeyboard, BackInAReportWindowItsBarsShowTheCurrentCell) {
  const QString esc(QChar(27)), fs(QChar(28));
  auto* doc = qobject_cast<CKvqrDoc*>(OpenReport(true));
  ASSERT_TRUE(doc);
  doc->m_qrData.m_arCell[1 * doc->m_qrData.m_nColNum + 1] = esc + "P20" + fs + QStringLiteral("收入");
  CKvqrChildFrm* firstFrame = Frame();
  Command(kSplit);  // 1 x 2: the right pane takes the keyboard
  CKvqrView* pane = Pane(0, 1);
  ASSERT_TRUE(pane);
  pane->setFocus();
  Settle();
  ASSERT_EQ(firstFrame->GetPaneText(2), QStringLiteral("A栏,1行"));

  Command(ID_WINDOW_NEW);
  ASSERT_TRUE(Frame() && Frame() != firstFrame);
  ASSERT_TRUE(IntoSheet());
  Key(Qt::Key_Down);
  Key(Qt::Key_Right);
  ASSERT_EQ(QPoint(doc->m_qrData.m_nCurCol, doc->m_qrData.m_nCurRow), QPoint(1, 1));

  main->GetMdiArea()->setActiveSubWindow(firstFrame);
  Settle();
  ASSERT_EQ(QApplication::focusWidget(), pane) << Name(QApplication::focusWidget());
  EXPECT_EQ(firstFrame->GetPaneText(2), QStringLiteral("B栏,2行"));
  EXPECT_EQ(firstFrame->GetFormatBar()->FontSizeBox()->currentText(), "20");
  CloseAll();
}

// The format bar's boxes take the keyboard from a click alone: Tab and
// Shift+Tab, from the report tree shown beside a report (Ctrl+O) through
// every field they reach, never land in one of them.
TEST_F(ReportKeyboard, TabAndShiftTabNeverLandInTheFormatBarsBoxes) {
  main->GetTemplateBox()->SelectModule(1);  // 报表
  CKvqrTree* tree = GetQrDataType()->GetTree();
  ASSERT_TRUE(tree);
  ASSERT_TRUE(OpenStored(1));
  ASSERT_TRUE(IntoSheet());
  CKvqrFormatBar* bar = Frame()->GetFormatBar();
  const QList<QWidget*> inBar = {bar->FontNameBox(), bar->FontNameBox()->lineEdit(), bar->FontSizeBox(),
                                 bar->FontSizeBox()->lineEdit(), bar->ZoomBox()};
  for (const Qt::KeyboardModifiers mods : {Qt::KeyboardModifiers(), Qt::KeyboardModifiers(Qt::ShiftModifier)}) {
    SCOPED_TRACE(mods ? "Shift+Tab" : "Tab");
    tree->Refill();
    Key(Qt::Key_O, Qt::ControlModifier);
    ASSERT_TRUE(tree->isVisible());
    tree->setFocus();
    Settle();
    ASSERT_EQ(QApplication::focusWidget(), tree);
    QStringList reached;
    // Round the window's fields until a field keeps Tab for itself (the
    // sheet moves its current cell) or the tree has the keyboard again.
    for (int i = 0; i < 40; ++i) {
      QWidget* before = QApplication::focusWidget();
      Key(Qt::Key_Tab, mods);
      QWidget* now = QApplication::focusWidget();
      reached << QString::fromStdString(Name(now));
      EXPECT_FALSE(inBar.contains(now)) << reached.join(" → ").toStdString();
      if (now == before || now == tree) break;
    }
  }
  CloseAll();
}

// The keys of the steps below as the user presses them: to an open menu or
// list, else to the widget with the keyboard.
void PressKey(Qt::Key key, Qt::KeyboardModifiers mods = Qt::NoModifier) {
  QWidget* to = QApplication::activePopupWidget();
  if (to && to->focusWidget()) to = to->focusWidget();
  if (!to) to = QApplication::focusWidget() ? QApplication::focusWidget() : QApplication::activeWindow();
  ASSERT_TRUE(to);
  QTest::keyClick(to, key, mods);
}

// The tree opens reports for an operator other than the administrator.
class ReportKeyboardAsClerk : public ReportKeyboard {
 protected:
  QString Operator() const override { return QStringLiteral("102"); }

  // A click on the row of report `no` in the tree, as the mouse does it.
  static bool ClickTreeRow(CKvqrTree* tree, int no) {
    const QModelIndexList rows =
        tree->model()->match(tree->model()->index(0, 0), Qt::DisplayRole, QStringLiteral("(%1)").arg(no), 1,
                             Qt::MatchStartsWith | Qt::MatchRecursive);
    if (rows.isEmpty()) return false;
    tree->scrollTo(rows.first());
    const QRect rect = tree->visualRect(rows.first());
    if (rect.isEmpty()) return false;
    QTest::mouseClick(tree->viewport(), Qt::LeftButton, Qt::NoModifier, rect.center());
    return tree->currentIndex() == rows.first();
  }
};

// Report 1 open from the tree, the tree shown beside it by Ctrl+O, a click
// on report 2's row and Enter: a second window. Back in the first by each
// of the four ways, its pane that had the keyboard has it again, in one
// pane and in four: a letter and Enter change its cell, not a box of the
// format bar (the tree had the keyboard when the first window was left).
TEST_F(ReportKeyboardAsClerk, BackFromAReportOpenedByAClickInTheTreeTheSheetHasTheKeyboard) {
  main->GetTemplateBox()->SelectModule(1);  // 报表
  CKvqrTree* tree = GetQrDataType()->GetTree();
  ASSERT_TRUE(tree);
  const struct {
    const char* name;
    std::function<void()> back;
  } ways[] = {
      {"Ctrl+Tab", [] { PressKey(Qt::Key_Tab, Qt::ControlModifier); }},
      {"Ctrl+F6", [] { PressKey(Qt::Key_F6, Qt::ControlModifier); }},
      {"Ctrl+Shift+F6", [] { PressKey(Qt::Key_F6, Qt::ControlModifier | Qt::ShiftModifier); }},
      {"窗口 → 1",
       [this] {
         PressKey(Qt::Key_W, Qt::AltModifier);
         Settle();
         ASSERT_TRUE(QApplication::activePopupWidget()) << "Alt+W opened no menu";
         PressKey(Qt::Key_1);
       }},
  };
  for (int splits : {0, 3})
  for (const auto& way : ways) {
    SCOPED_TRACE(QStringLiteral("%1 splits, %2").arg(splits).arg(QString::fromUtf8(way.name)).toStdString());
    CKvDatabase* db = owned->GetYearDatabase();
    CKvqrData other = qrtest::MakeTable(3, 3);
    other.m_sNa = other.m_sTableNa = QStringLiteral("季报");
    other.SaveAllToDb(2, QString(), false, db);
    CKvqrDoc* first = OpenStored(1);
    ASSERT_TRUE(first);
    CKvqrChildFrm* firstFrame = Frame();
    CKvqrView* pane = IntoSheet();
    ASSERT_TRUE(pane);
    for (int i = 0; i < splits; ++i) Command(kSplit);  // 1 x 2, 2 x 1, 2 x 2
    if (splits) {
      // The keyboard in the last pane, away from the first.
      pane = Pane(1, 1);
      ASSERT_TRUE(pane);
      pane->setFocus();
      Settle();
    }
    ASSERT_EQ(QApplication::focusWidget(), pane);
    const int col = first->m_qrData.m_nCurCol, row = first->m_qrData.m_nCurRow;
    tree->Refill();
    Key(Qt::Key_O, Qt::ControlModifier);
    ASSERT_TRUE(tree->isVisible());
    ASSERT_TRUE(ClickTreeRow(tree, 2));
    Settle();
    ASSERT_EQ(QApplication::focusWidget(), tree);
    Key(Qt::Key_Return);
    ASSERT_TRUE(Frame() && Frame() != firstFrame) << "Enter opened no second window";
    way.back();
    Settle();
    ASSERT_EQ(Frame(), firstFrame);
    EXPECT_EQ(QApplication::focusWidget(), pane) << Name(QApplication::focusWidget());
    Type("Q");
    Key(Qt::Key_Return);
    EXPECT_EQ(Cell(first, col, row), "Q");
    EXPECT_EQ(firstFrame->GetFormatBar()->FontSizeBox()->currentText(), "14");
    CloseAll();
    main->GetTemplateBox()->SelectModule(1);
  }
}

// The format bar's boxes give the keyboard back to the sheet when the user
// is done with them: the list opened by Alt+Down and closed by Esc or by a
// choice, Esc or Enter typed in the box. What was typed and not chosen gives
// way to the cell's font again; the letter that follows goes into the sheet.
TEST_F(ReportKeyboard, TheFormatBarsBoxesGiveTheKeyboardBackToTheSheet) {
  auto* doc = qobject_cast<CKvqrDoc*>(OpenReport(true));
  ASSERT_TRUE(doc);
  ASSERT_TRUE(IntoSheet());
  CKvqrFormatBar* bar = Frame()->GetFormatBar();
  const QString face = bar->FontNameBox()->currentText();
  ASSERT_FALSE(face.isEmpty());
  ASSERT_EQ(bar->FontSizeBox()->currentText(), "14");
  const struct {
    const char* name;
    QComboBox* box;
    QList<std::pair<Qt::Key, Qt::KeyboardModifiers>> keys;
    QString zoom;  // the zoom box's text after the keys
  } cases[] = {
      {"face box, Alt+Down, Esc", bar->FontNameBox(), {{Qt::Key_Down, Qt::AltModifier}, {Qt::Key_Escape, {}}}, "100%"},
      {"face box, TV typed, Esc", bar->FontNameBox(), {{Qt::Key_T, {}}, {Qt::Key_V, {}}, {Qt::Key_Escape, {}}},
       "100%"},
      {"face box, TV typed, Enter", bar->FontNameBox(), {{Qt::Key_T, {}}, {Qt::Key_V, {}}, {Qt::Key_Return, {}}},
       "100%"},
      {"size box, Alt+Down, Esc", bar->FontSizeBox(), {{Qt::Key_Down, Qt::AltModifier}, {Qt::Key_Escape, {}}},
       "100%"},
      {"size box, X typed, Alt+Down, Esc",
       bar->FontSizeBox(),
       {{Qt::Key_X, {}}, {Qt::Key_Down, Qt::AltModifier}, {Qt::Key_Escape, {}}},
       "100%"},
      {"size box, X typed, Enter", bar->FontSizeBox(), {{Qt::Key_X, {}}, {Qt::Key_Return, {}}}, "100%"},
      {"zoom box, its list opened by the click, Esc", bar->ZoomBox(), {{Qt::Key_Escape, {}}}, "100%"},
      {"zoom box, its list opened by the click, Down, Enter: 125% chosen",
       bar->ZoomBox(),
       {{Qt::Key_Down, {}}, {Qt::Key_Return, {}}},
       "125%"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    CKvqrView* pane = IntoSheet();
    ASSERT_TRUE(pane);
    // A text for a size to apply to, the cell current and not in edit.
    Type("K");
    Key(Qt::Key_Return);
    Key(Qt::Key_Up);
    QWidget* at = c.box->isEditable() ? static_cast<QWidget*>(c.box->lineEdit()) : c.box;
    QTest::mouseClick(at, Qt::LeftButton, Qt::NoModifier, QPoint(5, at->height() / 2));
    Settle();
    ASSERT_TRUE(QApplication::focusWidget() == c.box || QApplication::activePopupWidget())
        << Name(QApplication::focusWidget());
    for (const auto& [key, mods] : c.keys) {
      PressKey(key, mods);
      Settle();
    }
    ASSERT_FALSE(QApplication::activePopupWidget());
    EXPECT_EQ(QApplication::focusWidget(), pane) << Name(QApplication::focusWidget());
    EXPECT_EQ(bar->FontNameBox()->currentText(), face);
    EXPECT_EQ(bar->FontSizeBox()->currentText(), "14");
    EXPECT_EQ(bar->ZoomBox()->currentText(), c.zoom);
    const int col = doc->m_qrData.m_nCurCol, row = doc->m_qrData.m_nCurRow;
    const QString before = Cell(doc, col, row);
    Type("L");
    const QString after = Cell(doc, col, row);
    EXPECT_TRUE(after.size() == before.size() + 1 && after.contains('L')) << after.toStdString();
    Key(Qt::Key_Return);
  }
  CloseAll();
}

// A report opened read-only: its cells never change, and its boxes are not
// refreshed from the current cell when the sheet takes the keyboard. Text
// typed into the face or size box and not chosen shows no longer once its
// list has closed, and the keyboard is back in the sheet.
TEST_F(ReportKeyboard, TypedTextGoesWithTheListOfAReadOnlyReportsBox) {
  CKvqrData t = qrtest::MakeTable(4, 3);
  t.m_sNa = t.m_sTableNa = QStringLiteral("月报");
  t.SaveAllToDb(1, QString(), false, owned->GetYearDatabase());
  auto* doc = qobject_cast<CKvqrDoc*>(GetQrDataType()->OpenReport(QString(), true, 1, QString(), true));
  ASSERT_TRUE(doc && doc->m_bReadOnly);
  Settle();
  CKvqrView* pane = IntoSheet();
  ASSERT_TRUE(pane);
  CKvqrFormatBar* bar = Frame()->GetFormatBar();
  const struct {
    const char* name;
    QComboBox* box;
    const char* typed;
  } cases[] = {
      {"face box", bar->FontNameBox(), "TV"},
      {"size box", bar->FontSizeBox(), "X"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const QString shown = c.box->currentText();
    QTest::mouseClick(c.box->lineEdit(), Qt::LeftButton, Qt::NoModifier, QPoint(5, c.box->height() / 2));
    Settle();
    ASSERT_EQ(QApplication::focusWidget(), c.box) << Name(QApplication::focusWidget());
    Type(QString::fromLatin1(c.typed));
    ASSERT_TRUE(c.box->currentText().contains(QString::fromLatin1(c.typed)));
    PressKey(Qt::Key_Down, Qt::AltModifier);
    Settle();
    ASSERT_TRUE(QApplication::activePopupWidget()) << "Alt+Down opened no list";
    PressKey(Qt::Key_Escape);
    Settle();
    ASSERT_FALSE(QApplication::activePopupWidget());
    EXPECT_EQ(c.box->currentText().toStdString(), shown.toStdString());
    EXPECT_EQ(QApplication::focusWidget(), pane) << Name(QApplication::focusWidget());
  }
  CloseAll();
}

// A face or size chosen at a caret with nothing selected stores no codes in
// a text that shows something: C4 holding "3." stays a number, shown 3.00.
// The size waits for what is typed at that caret (the size box shows it
// meanwhile) and goes once the caret moves; in an empty cell it is stored
// ahead of what is typed; over a selected range it applies at once.
TEST_F(ReportKeyboard, ASizeChosenAtTheCaretWaitsForWhatIsTypedThere) {
  auto* doc = qobject_cast<CKvqrDoc*>(OpenReport(true));  // 4 rows x 3 columns, number format (2, 2)
  ASSERT_TRUE(doc);
  CKvqrView* pane = IntoSheet();
  ASSERT_TRUE(pane);
  CKvqrFormatBar* bar = Frame()->GetFormatBar();
  const QString p16 = QString(QChar(27)) + "P16" + QChar(28);
  const int cols = doc->m_qrData.m_nColNum;
  doc->m_qrData.m_arCell[3 * cols + 2] = "3.";   // C4
  doc->m_qrData.m_arCell[3 * cols + 1] = "3.5";  // B4
  pane->RedrawAllPanes();
  // A click into the cell, the caret to the end of its text.
  const auto into = [&](int col, int row) {
    const QRect cell = pane->Geometry().GetCellRect(col, row);
    QTest::mouseClick(pane->viewport(), Qt::LeftButton, Qt::NoModifier, pane->Geometry().ToClient(cell.center()));
    Settle();
    Key(Qt::Key_End);
  };
  // 16 chosen in the size box from the keyboard: Alt+Down, Down, Enter.
  const auto size16 = [&] {
    QWidget* at = bar->FontSizeBox()->lineEdit();
    QTest::mouseClick(at, Qt::LeftButton, Qt::NoModifier, QPoint(5, at->height() / 2));
    Settle();
    for (const auto& [key, mods] : {std::pair{Qt::Key_Down, Qt::KeyboardModifiers(Qt::AltModifier)},
                                    std::pair{Qt::Key_Down, Qt::KeyboardModifiers()},
                                    std::pair{Qt::Key_Return, Qt::KeyboardModifiers()}}) {
      PressKey(key, mods);
      Settle();
    }
    ASSERT_EQ(QApplication::focusWidget(), pane);
  };
  const auto cell = [&](int col, int row) { return doc->GetCellString(col, row); };
  // What the sheet shows: the text with its codes, numbers formatted.
  const auto shown = [&](int col, int row) {
    return CKvqrDoc::GetPlainText(doc->GetCellDisplayText(col, row, true, true));
  };

  into(2, 3);
  const qsizetype records = doc->m_undoStack.size();
  size16();
  EXPECT_EQ(cell(2, 3), "3.");
  EXPECT_EQ(shown(2, 3), "3.00");
  EXPECT_EQ(bar->FontSizeBox()->currentText(), "16");
  EXPECT_EQ(doc->m_undoStack.size(), records);  // nothing changed, nothing to undo
  Type("5");
  EXPECT_EQ(cell(2, 3), "3." + p16 + "5");  // the 5 at 16, the rest as it was
  EXPECT_EQ(shown(2, 3), "3.5");
  EXPECT_EQ(bar->FontSizeBox()->currentText(), "16");
  Key(Qt::Key_Z, Qt::ControlModifier);
  EXPECT_EQ(cell(2, 3), "3.");
  EXPECT_EQ(shown(2, 3), "3.00");

  // The caret moved away and back: the size is gone.
  into(2, 3);
  size16();
  Key(Qt::Key_Left);
  Key(Qt::Key_Right);
  EXPECT_EQ(bar->FontSizeBox()->currentText(), "14");
  Type("0");
  EXPECT_EQ(cell(2, 3), "3.0");
  EXPECT_EQ(shown(2, 3), "3.00");

  // An empty cell keeps the size ahead of what is typed: still a number.
  into(2, 2);
  size16();
  EXPECT_EQ(cell(2, 2), p16);
  Type("7");
  EXPECT_EQ(cell(2, 2), p16 + "7");
  EXPECT_EQ(shown(2, 2), "7.00");

  // ".5" selected in B4: the size applies to it at once.
  into(1, 3);
  Key(Qt::Key_Left, Qt::ShiftModifier);
  Key(Qt::Key_Left, Qt::ShiftModifier);
  size16();
  EXPECT_EQ(cell(1, 3), "3" + p16 + ".5");
  CloseAll();
}

}  // namespace
