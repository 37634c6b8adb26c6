// The document windows in the real main frame: whichever windows open and
// close, in whatever order, the menu bar, the main frame's bars and the
// template box are those of the window now active (or of the main frame
// alone once none is left); 文件 → 关闭 closes every kind of window with its
// save question; the window menu lists the open windows.
#include "programfixture.h"

#include "app/kvchildfrm.h"
#include "report/view/kvqrframe.h"
#include "fee/wtywform.h"
#include "fee/wtywlist.h"
#include "forms/kvformview.h"
#include "report/view/kvqrpreview.h"
#include "ui/kvpreviewdlg.h"
#include "report/view/kvqrview.h"
#include "ui/kvprinterpaper.h"
#include "ui/kvprintformat.h"
#include "ui/kvsaveasdlg.h"
#include "util/kvpathname.h"

#include <QAbstractButton>
#include <QDir>
#include <QFileInfo>
#include <QMap>
#include <QRegularExpression>
#include <QSet>
#include <QLineEdit>
#include <QMessageBox>
#include <QScreen>
#include <QTimer>
#include <QStatusBar>
#include <QTest>
#include <QToolBar>

#include <functional>
#include <vector>

using namespace programtest;

namespace {

// What the main window shows around its documents.
struct FrameState {
  QStringList titles;
  bool toolBar = false;
  bool statusBar = false;
  bool templateBox = false;
  bool operator==(const FrameState&) const = default;
};

void PrintTo(const FrameState& s, std::ostream* os) {
  *os << s.titles.join(' ').toStdString() << " tool=" << s.toolBar << " status=" << s.statusBar
      << " box=" << s.templateBox;
}

class WindowsAndMenus : public ProgramTest {
 protected:
  void SetUp() override {
    ProgramTest::SetUp();
    if (HasFatalFailure()) return;
    main->show();
    main->activateWindow();
    Settle();
  }

  FrameState State() {
    Settle();
    FrameState s;
    s.titles = MenuTitles();
    s.toolBar = main->GetToolBar()->isVisible();
    s.statusBar = main->GetStatusBarWidget()->isVisible();
    s.templateBox = owned->IsTemplateBoxVisible();
    return s;
  }
  // The item of a command in the menu bar's first popup (文件).
  QAction* FileMenuItem(int id) const {
    const QList<QAction*> popups = main->menuBar()->actions();
    QMenu* file = popups.isEmpty() ? nullptr : popups.first()->menu();
    if (!file) return nullptr;
    for (QAction* a : file->actions())
      if (KvActionId(a) == id) return a;
    return nullptr;
  }
  // A key as the user presses it, to the widget with the focus.
  void Press(int key, Qt::KeyboardModifiers modifiers) {
    main->activateWindow();
    QApplication::processEvents();
    QWidget* to = QApplication::focusWidget() ? QApplication::focusWidget() : main;
    QTest::keyClick(to, Qt::Key(key), modifiers);
    uitest::WaitForPressedButtons();
    Settle();
  }
};

// Ctrl+O in a fee list closes it and opens it again after its open dialog:
// the main window looks as it did with the first list, and as it did before
// any window once the list is closed.
TEST_F(WindowsAndMenus, ReopeningAFeeListKeepsTheMainWindowAsForTheFirstList) {
  const FrameState alone = State();
  ASSERT_TRUE(alone.toolBar && alone.statusBar && alone.templateBox) << testing::PrintToString(alone);
  for (int id : {223, 222}) {  // 欠费客户明细表, 收费明细表
    SCOPED_TRACE(id);
    CKvDocumentBase* first = OpenFeeWindow(id);
    ASSERT_TRUE(first);
    const FrameState withList = State();
    EXPECT_EQ(withList.titles, QStringList({"文件(&F)", "编辑(&E)", "设置(&S)", "查看(&V)", "窗口(&W)", "帮助(&H)"}));
    EXPECT_FALSE(withList.toolBar || withList.statusBar || withList.templateBox) << testing::PrintToString(withList);

    Press(Qt::Key_O, Qt::ControlModifier);
    ASSERT_EQ(Windows().size(), 1);
    EXPECT_NE(main->GetActiveDocument(), first);  // the list opened again
    EXPECT_EQ(State(), withList);

    Press(Qt::Key_F4, Qt::ControlModifier);
    EXPECT_TRUE(Windows().isEmpty());
    EXPECT_EQ(State(), alone);
  }
}

// Windows opened and closed again and again leave no menus behind: the
// menus the menu bar holds are those its titles open, however often the bar
// was built anew for the window that became active.
TEST_F(WindowsAndMenus, OpeningAndClosingWindowsLeavesNoMenusBehind) {
  auto leftovers = [this] {
    Settle();
    QSet<QMenu*> shown;
    for (QAction* a : main->menuBar()->actions())
      if (a->menu()) shown.insert(a->menu());
    int left = 0;
    for (QMenu* m : main->menuBar()->findChildren<QMenu*>(Qt::FindDirectChildrenOnly))
      if (!shown.contains(m)) ++left;
    return left;
  };
  const int own = leftovers();  // Qt's bar keeps one of its own, for titles that do not fit
  for (int round = 0; round < 3; ++round) {
    SCOPED_TRACE(round);
    ASSERT_TRUE(OpenFeeWindow(222));
    EXPECT_EQ(leftovers(), own);
    ASSERT_TRUE(OpenReport(true));
    EXPECT_EQ(leftovers(), own);
    CloseAll();
    EXPECT_EQ(leftovers(), own);
  }
}

// A report beside a fee list, and the operation log: the bar is that of the
// active window as it is when that window opens alone, closing in either
// order.
TEST_F(WindowsAndMenus, MenusAndBarsFollowTheActiveWindowClosingInEitherOrder) {
  const FrameState alone = State();
  ASSERT_TRUE(OpenFeeWindow(222));
  const FrameState list = State();
  CloseAll();
  ASSERT_TRUE(OpenReport(true));
  const FrameState report = State();
  CloseAll();
  ASSERT_EQ(State(), alone);
  EXPECT_FALSE(list.toolBar || list.statusBar || list.templateBox);
  EXPECT_FALSE(report.toolBar || report.statusBar || report.templateBox);

  // The operation log (its template has no menu of its own) merges the
  // same document menus as the lists.
  ASSERT_TRUE(main->RouteCommand(43115));  // 查看日志
  Settle();
  EXPECT_EQ(State(), list);
  CloseAll();
  EXPECT_EQ(State(), alone);

  for (bool reportFirst : {true, false}) {
    SCOPED_TRACE(reportFirst ? "the report closes first" : "the list closes first");
    ASSERT_TRUE(OpenFeeWindow(222));
    ASSERT_TRUE(OpenReport(true));
    EXPECT_EQ(State(), report);
    main->GetMdiArea()->activatePreviousSubWindow();
    EXPECT_EQ(State(), list);
    if (reportFirst) main->GetMdiArea()->activateNextSubWindow();
    boxes.Queue(KVID_NO);  // "新建报表存盘吗？" as the report closes, first or second
    // Closing the active window makes the other one active.
    Press(Qt::Key_F4, Qt::ControlModifier);
    ASSERT_EQ(Windows().size(), 1);
    EXPECT_EQ(State(), reportFirst ? list : report);
    Press(Qt::Key_F4, Qt::ControlModifier);
    EXPECT_TRUE(Windows().isEmpty());
    EXPECT_EQ(State(), alone);
  }
}

// The pictures on a bar's buttons, by command. A command's action is one for
// every window, while each window's bar has pictures of its own.
QMap<int, qint64> BarPictures(QToolBar* bar) {
  QMap<int, qint64> pictures;
  if (bar)
    for (QAction* a : bar->actions())
      if (KvActionId(a) > 0) pictures.insert(KvActionId(a), a->icon().cacheKey());
  return pictures;
}

// The buttons in sight show the pictures of the bar they stand on, whichever
// window set the shared actions last: the active window's, and the main
// frame's own once no window is left.
TEST_F(WindowsAndMenus, BarButtonsShowTheirOwnPicturesWhicheverWindowIsActive) {
  const QMap<int, qint64> mainBar = BarPictures(main->GetToolBar());
  const auto activeBar = [&] {
    auto* frame = dynamic_cast<CKvChildFrm*>(main->MDIGetActive());
    return frame ? frame->GetToolBar() : nullptr;
  };
  ASSERT_TRUE(OpenFeeWindow(222));
  Settle();
  const QMap<int, qint64> listBar = BarPictures(activeBar());
  ASSERT_TRUE(OpenReport(true));
  Settle();
  const QMap<int, qint64> reportBar = BarPictures(activeBar());
  // The two bars share commands with pictures of their own, or this shows
  // nothing.
  int shared = 0;
  for (auto it = listBar.begin(); it != listBar.end(); ++it)
    if (reportBar.contains(it.key()) && reportBar.value(it.key()) != it.value()) ++shared;
  ASSERT_GT(shared, 0);

  main->GetMdiArea()->activatePreviousSubWindow();
  Settle();
  EXPECT_EQ(BarPictures(activeBar()), listBar);
  main->GetMdiArea()->activateNextSubWindow();
  Settle();
  EXPECT_EQ(BarPictures(activeBar()), reportBar);
  boxes.Queue(KVID_NO);  // "新建报表存盘吗？"
  Press(Qt::Key_F4, Qt::ControlModifier);  // the report: the list is active again
  EXPECT_EQ(BarPictures(activeBar()), listBar);
  Press(Qt::Key_F4, Qt::ControlModifier);
  ASSERT_TRUE(Windows().isEmpty());
  EXPECT_EQ(BarPictures(main->GetToolBar()), mainBar);
}

// 文件 → 关闭 in every kind of window: enabled, and it closes the window the
// way Ctrl+F4 does, after the same question.
TEST_F(WindowsAndMenus, FileCloseClosesEveryKindOfWindowAfterCtrlF4sQuestion) {
  const FrameState alone = State();
  const struct {
    const char* name;
    std::function<bool()> open;
    bool asks;  // whether closing it asks to save
  } windows[] = {
      {"收费业务", [&] { return OpenFeeWindow(220) != nullptr; }, false},
      {"客户台账", [&] { return OpenFeeWindow(221) != nullptr; }, false},
      {"收费明细表", [&] { return OpenFeeWindow(222) != nullptr; }, false},
      {"欠费客户明细表", [&] { return OpenFeeWindow(223) != nullptr; }, false},
      {"操作日志", [&] { return main->RouteCommand(43115) && !Windows().isEmpty(); }, false},
      {"a report", [&] { return OpenReport(true) != nullptr; }, true},
  };
  for (const auto& [name, open, asks] : windows) {
    SCOPED_TRACE(name);
    ASSERT_TRUE(open()) << boxes.Texts().join('|').toStdString();
    Settle();
    boxes.Clear();
    // A new report asks whether to save it: Cancel keeps the window.
    if (asks) boxes.Queue(KVID_CANCEL);
    Press(Qt::Key_F4, Qt::ControlModifier);
    const QStringList asked = boxes.Texts();
    ASSERT_EQ(asked.size(), asks ? 1 : 0) << asked.join('|').toStdString();
    ASSERT_EQ(Windows().size(), asks ? 1 : 0);
    if (!asks) {
      ASSERT_TRUE(open());
      Settle();
    }

    QAction* close = FileMenuItem(57602);
    ASSERT_TRUE(close);
    EXPECT_EQ(close->text(), name == std::string("a report") ? "关闭(&C)" : "关闭(&C)\tCtrl+F4");
    ASSERT_TRUE(close->isEnabled());
    boxes.Clear();
    if (asks) {
      boxes.Queue(KVID_CANCEL);
      close->trigger();
      Settle();
      EXPECT_EQ(boxes.Texts(), asked);
      ASSERT_EQ(Windows().size(), 1);
      boxes.Clear();
    }
    if (asks) boxes.Queue(KVID_NO);
    close->trigger();
    Settle();
    EXPECT_EQ(boxes.Texts(), asked);
    EXPECT_TRUE(Windows().isEmpty());
    EXPECT_EQ(State(), alone);
  }
}

// 退出 (文件 → 退出, or the main window's close button) asks about every
// changed report before any window goes. 是 for the first and 取消 for the
// second leave the program running with every window open, a table form
// opened before them included: the first report saved (stored as shown,
// not modified), the second still modified. The exit that goes ahead, 是
// or 否 for the second, saves it or leaves it as stored and ends, the
// windows closed with no second question as each of them goes.
TEST_F(WindowsAndMenus, ACancelledExitClosesNoWindowAndTheExitAfterItSaves) {
  CKvDatabase* db = owned->GetYearDatabase();
  auto openStored = [&](int no) {
    CKvqrData t = qrtest::MakeTable(4, 3);
    t.m_sNa = t.m_sTableNa = QStringLiteral("月报%1").arg(no);
    t.SaveAllToDb(no, QString(), false, db);
    auto* doc = qobject_cast<CKvqrDoc*>(GetQrDataType()->OpenReport(QString(), true, no, QString(), false));
    Settle();
    auto* frame = dynamic_cast<CKvqrChildFrm*>(main->GetShownChild());
    CKvqrView* pane = frame && frame->GetPanes() ? frame->GetPanes()->Pane(0, 0) : nullptr;
    if (!doc || !pane) return static_cast<CKvqrDoc*>(nullptr);
    pane->setFocus();
    QTest::keyClicks(pane, "x");
    QTest::keyClick(pane, Qt::Key_Return);
    Settle();
    return doc;
  };
  auto stored = [&](int no) {
    CKvqrData table;
    static_cast<void>(table.LoadFromDb(no, QString(), false, db));
    return table;
  };
  auto storedAsShown = [&](const CKvqrData& shown, int no) {
    const CKvqrData table = stored(no);
    return shown.IsCellTextsEqual(&table);
  };
  const struct {
    const char* name;
    std::function<void()> exit;
  } ways[] = {
      {"文件 → 退出",
       [&] {
         QAction* item = FileMenuItem(57665);
         ASSERT_TRUE(item);
         item->trigger();
       }},
      {"the close button", [&] { main->close(); }},
  };
  const struct {
    const char* name;
    int answer;
  } lasts[] = {{"是", KVID_YES}, {"否", KVID_NO}};
  int no = 0;
  for (const auto& way : ways) {
    for (const auto& last : lasts) {
      SCOPED_TRACE(way.name);
      SCOPED_TRACE(last.name);
      main->show();
      Settle();
      ASSERT_TRUE(OpenFeeWindow(222));  // 收费明细表, which asks nothing
      CKvqrDoc* first = openStored(++no);
      CKvqrDoc* second = openStored(++no);
      ASSERT_TRUE(first && second);
      ASSERT_TRUE(first->IsModified() && second->IsModified());
      ASSERT_EQ(Windows().size(), 3);
      const QPointer<CKvqrDoc> keptFirst(first), keptSecond(second);

      boxes.Clear();
      boxes.Queue(KVID_YES);
      boxes.Queue(KVID_CANCEL);
      way.exit();
      Settle();
      EXPECT_EQ(boxes.Texts().filter("存盘吗").size(), 2) << boxes.Texts().join('|').toStdString();
      EXPECT_TRUE(main->isVisible());
      EXPECT_EQ(Windows().size(), 3);
      ASSERT_TRUE(keptFirst && keptSecond);
      EXPECT_FALSE(first->IsModified());
      EXPECT_TRUE(storedAsShown(first->m_qrData, no - 1));
      EXPECT_TRUE(second->IsModified());

      // One question, for the second report: a window that asked again as it
      // closed would meet no answer and fail the test.
      boxes.Clear();
      boxes.Queue(last.answer);
      const CKvqrData shown = second->m_qrData;
      const CKvqrData before = stored(no);
      way.exit();
      Settle();
      EXPECT_EQ(boxes.Texts().filter("存盘吗").size(), 1) << boxes.Texts().join('|').toStdString();
      EXPECT_EQ(boxes.Texts().size(), 1) << boxes.Texts().join('|').toStdString();
      if (last.answer == KVID_YES) {
        EXPECT_TRUE(storedAsShown(shown, no));
      } else {
        EXPECT_FALSE(storedAsShown(shown, no));
        EXPECT_TRUE(storedAsShown(before, no));
      }
      EXPECT_FALSE(main->isVisible());
      EXPECT_TRUE(main->GetMdiArea()->subWindowList().isEmpty());
      EXPECT_FALSE(keptFirst || keptSecond);
    }
  }
}

// 文件 → 另存为 of every table-form window, completed in its dialog as a
// text file and as a workbook: the file is written, and the document is as
// unchanged as before (an export is no edit).
class WindowsAndMenusWithExport : public WindowsAndMenus {
 protected:
  QStringList FeeRights() const override { return WindowsAndMenus::FeeRights() << "0012"; }
  void TearDown() override {
    CKvSaveAsDlg::s_runHook = nullptr;
    WindowsAndMenus::TearDown();
  }
};

TEST_F(WindowsAndMenusWithExport, SaveAsWritesTheFileAndLeavesTheTableFormUnchanged) {
  const std::vector<std::pair<const char*, std::function<CKvDocumentBase*()>>> windows = {
      {"客户台账", [&] { return OpenFeeWindow(221); }},
      {"收费明细表", [&] { return OpenFeeWindow(222); }},
      {"欠费客户明细表", [&] { return OpenFeeWindow(223); }},
      {"操作日志",
       [&]() -> CKvDocumentBase* { return main->RouteCommand(43115) ? main->GetActiveDocument() : nullptr; }},
  };
  for (const auto& [name, open] : windows) {
    SCOPED_TRACE(name);
    CKvDocumentBase* doc = open();
    ASSERT_TRUE(doc) << boxes.Texts().join('|').toStdString();
    Settle();
    ASSERT_FALSE(doc->IsModified());
    for (const int kind : {int(CKvSaveAsDlg::kText), int(CKvSaveAsDlg::kExcel)}) {
      const QString file = dir + QStringLiteral("/%1.%2").arg(name, kind == CKvSaveAsDlg::kText ? "txt" : "xlsx");
      CKvSaveAsDlg::s_runHook = [&](CKvSaveAsDlg* dlg) {
        dlg->selectNameFilter(CKvSaveAsDlg::FilterEntry(kind));
        dlg->OnTypeChange(dlg->selectedNameFilter());
        dlg->selectFile(file);
        return int(QDialog::Accepted);
      };
      boxes.Clear();
      QAction* saveAs = FileMenuItem(57604);
      ASSERT_TRUE(saveAs);
      main->GetCommands()->Update(57604);
      ASSERT_TRUE(saveAs->isEnabled());
      saveAs->trigger();
      Settle();
      EXPECT_GT(QFileInfo(file).size(), 0) << file.toStdString();
      EXPECT_TRUE(boxes.Texts().isEmpty()) << boxes.Texts().join('|').toStdString();
      EXPECT_FALSE(doc->IsModified()) << file.toStdString();
    }
    CloseAll();
  }
}

// 另存为 of 客户台账 as a workbook writes every amount as the list shows it:
// 53.09 + 12.34 is 65.43 in the row's 金额合计 and 75.43 in the totals, never
// 65.43000000000001 (the writer's sixteen digits of the same double).
TEST_F(WindowsAndMenusWithExport, SaveAsWritesTheAmountsOfAWorkbookAsTheListShowsThem) {
  for (const char* amounts : {"53.09,12.34", "10,0"})
    owned->GetYearDatabase()->Execute(
        QStringLiteral("Insert Into PDS(KNO,LB,OPR,SFDW,T,T0,T1,NU,MN,MY,ZN,NCS,DCS) "
                       "Values('0001','1','101','01','20261201','202612','202612',1,1,%1,'','')")
            .arg(amounts));
  ASSERT_TRUE(OpenFeeWindow(221));
  Settle();
  const QString file = dir + "/客户台账.xlsx";
  CKvSaveAsDlg::s_runHook = [&](CKvSaveAsDlg* dlg) {
    dlg->selectNameFilter(CKvSaveAsDlg::FilterEntry(CKvSaveAsDlg::kExcel));
    dlg->OnTypeChange(dlg->selectedNameFilter());
    dlg->selectFile(file);
    return int(QDialog::Accepted);
  };
  QAction* saveAs = FileMenuItem(57604);
  ASSERT_TRUE(saveAs);
  main->GetCommands()->Update(57604);
  ASSERT_TRUE(saveAs->isEnabled());
  saveAs->trigger();
  Settle();
  EXPECT_TRUE(boxes.Texts().isEmpty()) << boxes.Texts().join('|').toStdString();
  const QString xml = kvtest::ZipPart(file, "xl/worksheets/sheet1.xml");
  ASSERT_FALSE(xml.isEmpty());
  for (const char* amount : {"53.09", "12.34", "65.43", "10", "63.09", "75.43"})
    EXPECT_TRUE(xml.contains(QStringLiteral("<v>%1</v>").arg(amount))) << amount;
  // No number of the sheet has more decimals than its column.
  const QRegularExpression longer("<v>-?\\d*\\.\\d{3,}</v>");
  EXPECT_FALSE(xml.contains(longer)) << longer.match(xml).captured().toStdString();
}

// The window menu lists the open windows below its commands in the order
// they opened, the active one checked; choosing one activates it, and the
// menu bar becomes that window's.
TEST_F(WindowsAndMenus, TheWindowMenuListsTheOpenWindowsAndActivatesTheOneChosen) {
  ASSERT_TRUE(OpenFeeWindow(222));
  const FrameState list = State();
  ASSERT_TRUE(OpenReport(true));
  ASSERT_TRUE(main->RouteCommand(43115));  // 查看日志
  Settle();
  ASSERT_EQ(Windows().size(), 3);

  struct Listed {
    QStringList texts;
    QList<bool> checked;
    QList<QAction*> entries;
    QStringList commands;  // the texts of the menu's own items
  };
  auto open = [&]() {
    Listed l;
    QMenu* menu = nullptr;
    for (QAction* a : main->menuBar()->actions())
      if (a->text() == "窗口(&W)") menu = a->menu();
    if (!menu) return l;
    menu->popup(main->mapToGlobal(QPoint(10, 10)));
    QApplication::processEvents();
    bool listing = false;
    for (QAction* a : menu->actions()) {
      if (a->isSeparator()) {
        listing = true;  // the windows follow the last separator
        l.texts.clear(), l.checked.clear(), l.entries.clear();
        continue;
      }
      if (KvActionId(a) > 0) {
        l.commands << a->text();
        listing = false;
        continue;
      }
      if (!listing) continue;
      l.texts << a->text();
      l.checked << (a->isCheckable() && a->isChecked());
      l.entries << a;
    }
    menu->hide();
    return l;
  };

  const QStringList titles = {"&1 收费明细表", "&2 新报表", "&3 操作日志"};
  Listed l = open();
  EXPECT_EQ(l.commands, QStringList({"新建窗口(&N)", "层叠(&C)", "平铺(&T)", "排列图标(&A)"}));
  EXPECT_EQ(l.texts, titles);
  EXPECT_EQ(l.checked, QList<bool>({false, false, true}));

  // The list: its window active, its menus on the bar.
  ASSERT_EQ(l.entries.size(), 3);
  l.entries[0]->trigger();
  EXPECT_EQ(State(), list);
  l = open();
  EXPECT_EQ(l.texts, titles);
  EXPECT_EQ(l.checked, QList<bool>({true, false, false}));

  // The report window's own window menu lists them too; a window closed is
  // gone from the list.
  l.entries[1]->trigger();
  Settle();
  ASSERT_TRUE(qobject_cast<CKvqrDoc*>(main->GetActiveDocument()));
  l = open();
  EXPECT_EQ(l.commands, QStringList({"层叠(&C)", "平铺(&T)", "拆分(&P)"}));
  EXPECT_EQ(l.checked, QList<bool>({false, true, false}));
  boxes.Queue(KVID_NO);  // "新建报表存盘吗？"
  main->GetMdiArea()->closeActiveSubWindow();
  Settle();
  l = open();
  EXPECT_EQ(l.texts, QStringList({"&1 收费明细表", "&2 操作日志"}));
}

// 收费业务: after a click on a receipt in the window's list, the form's
// mnemonics work as they do from the form: Alt+S (确认, before the menu
// bar's 设置), Alt+M (浏览) and Alt+P (打印).
TEST_F(WindowsAndMenus, TheBusinessWindowsMnemonicsWorkFromItsReceiptList) {
  auto* doc = qobject_cast<CWtywDoc*>(OpenFeeWindow(220));
  ASSERT_TRUE(doc);
  auto* form = dynamic_cast<CWtywFrmView*>(doc->FindView(1));
  auto* list = dynamic_cast<CWtywListView*>(doc->FindView(0));
  ASSERT_TRUE(form && list);
  QAbstractItemView* view = list->GetListCtrl()->GetActiveView();
  auto clickReceipt = [&] {
    const QRect item = view->visualRect(view->model()->index(0, 0));
    QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, item.center());
    Settle();
    ASSERT_EQ(QApplication::focusWidget(), view);
  };
  // A payment taken at the form, its receipt not printed.
  boxes.Queue(KVID_NO);  // "存盘成功，要套打收据吗？"
  QTest::keyClicks(form->Control(WTYW_CUSTOMER), "0001");
  QTest::keyClicks(form->Control(WTYW_PERIODS), "1");
  form->OnConfirm();
  Settle();
  ASSERT_EQ(list->GetListCtrl()->GetItemCount(), 1) << boxes.Texts().join('|').toStdString();
  ASSERT_TRUE(doc->m_bEntryMode);

  // The next payment typed, a look at the receipt list, then Alt+S.
  QTest::keyClicks(form->Control(WTYW_CUSTOMER), "0001");
  QTest::keyClicks(form->Control(WTYW_PERIODS), "1");
  clickReceipt();
  boxes.Clear();
  boxes.Queue(KVID_NO);
  Press(Qt::Key_S, Qt::AltModifier);
  EXPECT_EQ(boxes.Texts(), QStringList({"存盘成功，要套打收据吗？"})) << "Alt+S did not confirm";
  EXPECT_EQ(list->GetListCtrl()->GetItemCount(), 2);

  clickReceipt();
  Press(Qt::Key_M, Qt::AltModifier);
  EXPECT_FALSE(doc->m_bEntryMode) << "Alt+M did not browse";
  EXPECT_EQ(static_cast<QLineEdit*>(form->Control(WTYW_CUSTOMER))->text(), "0001");  // the receipt shows

  // Alt+P prints the receipt shown.
  const QString pdf = dir + "/receipt.pdf";
  CKvAppPrinter::Instance().SelectPdfFile(pdf);
  clickReceipt();
  Press(Qt::Key_P, Qt::AltModifier);
  EXPECT_TRUE(QFileInfo(pdf).size() > 0) << "Alt+P did not print";
}

// 收费业务: the status bar names the file a receipt was printed into; once
// the next payment is saved (its receipt not printed), that file is no
// longer named, so the message never stands for a receipt it is not.
TEST_F(WindowsAndMenus, TheStatusBarNamesNoPastReceiptOnceTheNextIsSaved) {
  auto* doc = qobject_cast<CWtywDoc*>(OpenFeeWindow(220));
  ASSERT_TRUE(doc);
  auto* form = dynamic_cast<CWtywFrmView*>(doc->FindView(1));
  auto* frame = dynamic_cast<CKvChildFrm*>(form ? form->GetParentFrame() : nullptr);
  ASSERT_TRUE(form && frame);
  CKvAppPrinter::Instance().SelectPrinter(QString());  // the PDF writer, each receipt a file of its own
  const QString folder = GetDefaultDataFolder() + "/打印";
  QDir(folder).removeRecursively();
  const auto pay = [&](int answer) {
    boxes.Queue(answer);  // "存盘成功，要套打收据吗？"
    QTest::keyClicks(form->Control(WTYW_CUSTOMER), "0001");
    QTest::keyClicks(form->Control(WTYW_PERIODS), "1");
    form->OnConfirm();
    Settle();
  };
  pay(KVID_YES);
  const QStringList files = QDir(folder).entryList(QDir::Files);
  ASSERT_EQ(files.size(), 1) << boxes.Texts().join('|').toStdString();
  EXPECT_EQ(frame->GetPaneText(0), "收据已印出到文件：" + QDir::toNativeSeparators(folder + "/" + files[0]));
  pay(KVID_NO);
  EXPECT_EQ(boxes.Texts().count("存盘成功，要套打收据吗？"), 2) << boxes.Texts().join('|').toStdString();
  EXPECT_EQ(QDir(folder).entryList(QDir::Files).size(), 1);
  EXPECT_EQ(frame->GetPaneText(0).toStdString(), "");
  CKvAppPrinter::Instance().Reset();
  QDir(folder).removeRecursively();
}

// A fee list's print preview opens as large as a report's and shows its
// page whole, as large as the window lets it; the window within the screen.
// A landscape page too: shown whole and turned, as large as the screen
// lets it.
TEST_F(WindowsAndMenus, AFeeListsPrintPreviewOpensAsLargeAsAReportsShowingTheWholePage) {
  // The report's preview, for its size.
  auto* report = qobject_cast<CKvqrDoc*>(OpenReport(true));
  ASSERT_TRUE(report);
  auto* sheet = dynamic_cast<CKvqrView*>(report->GetViews().value(0));
  ASSERT_TRUE(sheet);
  QSize reportsPreview;
  CKvqrView::s_previewHook = [&](CKvqrPreviewDlg& dlg) { reportsPreview = dlg.size(); };
  EXPECT_TRUE(sheet->PrintPreview());
  CKvqrView::s_previewHook = nullptr;
  ASSERT_TRUE(reportsPreview.isValid());
  CloseAll();

  ASSERT_TRUE(OpenFeeWindow(223));  // 欠费客户明细表: customer 0001 owes December
  auto* view = dynamic_cast<CKvFormView*>(main->GetActiveView());
  ASSERT_TRUE(view);
  for (const bool landscape : {false, true}) {
    SCOPED_TRACE(landscape ? "landscape" : "portrait");
    // Turned as the page setup turns it: the page is held as printed.
    CKvPrintFormat& format = view->GetPrintFormat();
    if ((format.PageCopies == 0) != landscape) {
      format.PageCopies = landscape ? 0 : 1;
      std::swap(format.PageWidth, format.PageLength);
    }
    bool shown = false;
    QTimer::singleShot(0, [&] {
      auto* dlg = qobject_cast<CKvPreviewDlg*>(QApplication::activeModalWidget());
      if (!dlg) return;
      shown = true;
      QApplication::processEvents();
      const QRect screen = dlg->screen()->availableGeometry();
      EXPECT_LE(dlg->frameGeometry().width(), screen.width());
      EXPECT_LE(dlg->frameGeometry().height(), screen.height());
      if (!landscape) EXPECT_EQ(dlg->size(), reportsPreview);
      // The page as the preview shows it: whole in the window, turned as
      // printed, and most of the screen tall.
      EXPECT_EQ(dlg->ZoomLevel(), 0);
      const QRect paper = dlg->PaperRect();
      const QRect inSight(dlg->PageWidget()->mapTo(dlg->PageWindow(), paper.topLeft()), paper.size());
      EXPECT_TRUE(dlg->PageWindow()->rect().contains(inSight))
          << inSight.width() << "x" << inSight.height() << " in " << dlg->PageWindow()->width() << "x"
          << dlg->PageWindow()->height();
      EXPECT_EQ(paper.width() > paper.height(), landscape);
      // Most of the screen tall, or, where the screen is too narrow for
      // that (a landscape page on a square screen), most of it wide.
      EXPECT_TRUE(paper.height() >= screen.height() * 2 / 3 || (landscape && paper.width() >= screen.width() * 2 / 3))
          << "screen " << screen.width() << "x" << screen.height() << ", window " << dlg->width() << "x"
          << dlg->height() << ", page " << paper.width() << "x" << paper.height();
      dlg->reject();
    });
    CKvIdle::RunNow();
    EXPECT_TRUE(main->RouteCommand(57609));  // 打印预览
    EXPECT_TRUE(shown);
  }
}

// A message box is wide enough for its title: the window manager draws the
// title in its bar beside the window's icon and its buttons, in a bold
// face, and cuts what does not fit ("晴川…件").
TEST_F(WindowsAndMenus, AMessageBoxIsWideEnoughForItsTitle) {
  auto* doc = qobject_cast<CWtywDoc*>(OpenFeeWindow(220));
  ASSERT_TRUE(doc);
  auto* form = dynamic_cast<CWtywFrmView*>(doc->FindView(1));
  ASSERT_TRUE(form);
  // 确认 without a customer: the real box, answered by its button.
  const KvMessageBoxHandler recorder = KvSetMessageBoxHandler({});
  QString title, text;
  int width = 0;
  QTimer::singleShot(0, [&] {
    auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
    if (!box) return;
    title = box->windowTitle();
    text = box->text();
    width = box->width();
    box->buttons().value(0)->click();
  });
  form->OnConfirm();
  KvSetMessageBoxHandler(recorder);
  EXPECT_EQ(text, "此客户不存在！");
  EXPECT_EQ(title, "晴川宇收费软件");
  QFont bold = QApplication::font("QMdiSubWindowTitleBar");
  bold.setBold(true);
  const QFontMetrics fm(bold);
  // The title, and room for the bar's icon and three buttons with their
  // gaps (each button about a line and a half across).
  EXPECT_GE(width, fm.horizontalAdvance(title) + 6 * fm.height()) << "title " << fm.horizontalAdvance(title);
}

}  // namespace
