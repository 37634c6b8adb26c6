// The keyboard on the cashier's road, in the real main frame with real key
// events: F6 between the panes of a window, the customer list's OK, the keys
// of the table forms, and the menu bar after Alt with a letter and Esc.
// Wherever a key moves the keyboard, it lands in a field that shows it has
// the focus and takes what is typed. The activation comes back a turn or
// more after a dialog closed, as a window manager gives it.
#include "programfixture.h"
#include "windowmanager.h"

#include <QAbstractItemView>
#include <QClipboard>
#include <QFileInfo>
#include <QImage>
#include <QLineEdit>
#include <QMap>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenuBar>
#include <QPrintDialog>
#include <QPushButton>
#include <QRadioButton>
#include <QRubberBand>
#include <QTest>
#include <QTimer>

#include <functional>
#include <vector>

#include "app/kvwtapp.h"
#include "data/syscsrecord.h"
#include "fee/wtkheditdlg.h"
#include "fee/wtmasterdlg.h"
#include "fee/wtywform.h"
#include "fee/wtywlist.h"
#include "forms/kvfinddlg.h"
#include "forms/kvforthview.h"
#include "forms/kvlogdoc.h"
#include "framework/kvbeep.h"
#include "framework/kvcmdtarget.h"
#include "report/view/kvqrframe.h"
#include "report/view/kvqrview.h"
#include "report/view/qrtree.h"
#include "res/kvresid.h"
#include "ui/kvedit.h"
#include "ui/kvprinterpaper.h"

using namespace programtest;

namespace {

class Keyboard : public WindowManagedTest {
 protected:
  void SetUp() override {
    WindowManagedTest::SetUp();
    if (HasFatalFailure()) return;
    owned->GetYearDatabase()->Execute(
        "Insert Into KH(KNO,Na,PID,TEL,ADR,LB,T0,T1,XH,NU) Values('0002','李四','','2','街','1','202611','202611','0',1)");
  }
  void TearDown() override {
    // A test that watched the commands run and stopped at a failed
    // assertion leaves no hook on a list that is gone.
    KvSetCommandRunHook({});
    ProgramTest::TearDown();
  }

  // A key as the user presses it: to the open menu, else to the widget with
  // the focus.
  void Press(int key, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
    QWidget* to = QApplication::activePopupWidget();
    if (!to) to = QApplication::focusWidget() ? QApplication::focusWidget() : main;
    QTest::keyClick(to, Qt::Key(key), modifiers);
    Settle();
  }
  static QWidget* Focus() { return QApplication::focusWidget(); }
  // The windows whose menu bars differ: the main frame alone, a table form
  // (收费明细表) and a report window, each with the way to open it.
  struct MenuWindow {
    const char* name;
    std::function<bool()> open;
  };
  std::vector<MenuWindow> MenuWindows() {
    return {
        {"the main frame alone", [] { return true; }},
        {"a table form", [this] { return OpenFeeWindow(222) != nullptr; }},
        {"a report window", [this] { return OpenReport(true) != nullptr; }},
    };
  }
  // Waits until `w` is the active window, as a user does before answering it.
  static bool Active(QWidget* w) {
    return QTest::qWaitFor([w] { return QApplication::activeWindow() == w; });
  }

  // The operation log of this run, opened as 系统 → 查看日志 opens it.
  void OpenLog() {
    CKvIdle::RunNow();
    ASSERT_TRUE(main->RouteCommand(ID_SYS_VIEW_LOG));
    Settle();
  }
  // The text of a data cell of a table form.
  static QString CellText(CKvFormView* view, int row, int column) {
    QString text, type;
    int width = 0, decimals = 0;
    view->GetCellValue(row, column, "TEXT", text, type, width, decimals);
    return text;
  }
};

// ---- F6 ---------------------------------------------------------------------------

// 收费业务: F6 and Shift+F6 pass the keyboard between the receipt list and the
// entry form. In the form it goes back to the field used last there (at
// first the customer code), so that what the cashier types lands in it.
TEST_F(Keyboard, F6GivesTheFormsFieldUsedLastTheKeyboard) {
  auto* doc = qobject_cast<CWtywDoc*>(OpenFeeWindow(220));
  ASSERT_TRUE(doc);
  Settle();
  auto* form = dynamic_cast<CWtywFrmView*>(doc->FindView(1));
  auto* list = dynamic_cast<CWtywListView*>(doc->FindView(0));
  ASSERT_TRUE(form && list);
  auto* code = qobject_cast<QLineEdit*>(form->Control(WTYW_CUSTOMER));
  auto* periods = qobject_cast<QLineEdit*>(form->Control(WTYW_PERIODS));
  ASSERT_TRUE(code && periods);
  ASSERT_EQ(Focus(), code);

  for (Qt::KeyboardModifiers key : {Qt::NoModifier, Qt::ShiftModifier}) {
    SCOPED_TRACE(key == Qt::NoModifier ? "F6" : "Shift+F6");
    code->clear();
    periods->clear();
    code->setFocus();
    Settle();

    Press(Qt::Key_F6, key);  // to the receipt list
    EXPECT_TRUE(list->isAncestorOf(Focus()));
    Press(Qt::Key_F6, key);  // back to the form
    EXPECT_EQ(Focus(), code);
    QTest::keyClicks(Focus(), "0001");
    Settle();
    EXPECT_EQ(code->text(), "0001");
    EXPECT_EQ(doc->m_customer.m_sNa, "张三");

    Press(Qt::Key_Tab);  // "…"
    Press(Qt::Key_Tab);  // the periods
    ASSERT_EQ(Focus(), periods);
    QTest::keyClicks(Focus(), "2");
    Press(Qt::Key_F6, key);
    EXPECT_TRUE(list->isAncestorOf(Focus()));
    Press(Qt::Key_F6, key);
    EXPECT_EQ(Focus(), periods);
    QTest::keyClicks(Focus(), "1");
    EXPECT_EQ(periods->text(), "21");
  }
}

// 收费业务 with a payment typed, and the day closed by the administrator
// meanwhile: Alt+S tells "本日管理员已做日终砍账！" and greys the entry fields
// (the customer code too). The keyboard goes to the first field still open,
// which shows it has it, not nowhere.
TEST_F(Keyboard, AfterTheDayEndRefusalTheFirstOpenFieldOfTheFormHasTheKeyboard) {
  boxes.Queue(KVID_OK);  // 本日管理员已做日终砍账！
  auto* doc = qobject_cast<CWtywDoc*>(OpenFeeWindow(220));
  ASSERT_TRUE(doc);
  Settle();
  auto* form = dynamic_cast<CWtywFrmView*>(doc->FindView(1));
  ASSERT_TRUE(form);
  ASSERT_EQ(Focus(), form->Control(WTYW_CUSTOMER));
  QTest::keyClicks(Focus(), "0001");
  Press(Qt::Key_Return);  // a known customer: on to the periods
  ASSERT_EQ(Focus(), form->Control(WTYW_PERIODS));
  QTest::keyClicks(Focus(), "1");
  owned->GetYearDatabase()->Execute(
      "Insert Into OPLOG(SFY,KNO,T,T0,T1) Values('2','101','20261214','','20261214180000')");
  Press(Qt::Key_S, Qt::AltModifier);
  EXPECT_EQ(boxes.Texts(), QStringList{"本日管理员已做日终砍账！"});
  ASSERT_FALSE(form->Control(WTYW_CUSTOMER)->isEnabled());
  QWidget* focus = Focus();
  ASSERT_TRUE(focus);
  EXPECT_TRUE(form->isAncestorOf(focus)) << focus->metaObject()->className();
  EXPECT_TRUE(focus->isEnabled());
  EXPECT_EQ(focus, form->GetFirstField());
  EXPECT_EQ(focus, form->Control(WTYW_BROWSE_MODE));
}

// A report split into two panes: the next and previous pane (the commands of
// F6 and Shift+F6 in windows whose keys have them; the report window's have
// none) give the keyboard to the other sheet pane, which takes what is typed.
TEST_F(Keyboard, TheNextPaneOfAReportIsASheetPaneThatTakesTyping) {
  auto* doc = qobject_cast<CKvqrDoc*>(OpenReport(true));
  ASSERT_TRUE(doc);
  auto* frame = dynamic_cast<CKvqrChildFrm*>(main->MDIGetActive());
  ASSERT_TRUE(frame && frame->GetPanes());
  CKvIdle::RunNow();
  ASSERT_TRUE(main->RouteCommand(57653));  // 拆分: 1 x 2
  Settle();
  CKvqrView* left = frame->GetPanes()->Pane(0, 0);
  CKvqrView* right = frame->GetPanes()->Pane(0, 1);
  ASSERT_TRUE(left && right);
  left->setFocus();
  Settle();
  const struct {
    int command;
    CKvqrView* to;
    const char* typed;
  } steps[] = {{ID_NEXT_PANE, right, "5"}, {ID_PREV_PANE, left, "6"}, {ID_NEXT_PANE, right, "7"}};
  for (const auto& step : steps) {
    SCOPED_TRACE(step.typed);
    CKvIdle::RunNow();
    ASSERT_TRUE(main->RouteCommand(step.command));
    Settle();
    EXPECT_EQ(Focus(), step.to);
    EXPECT_EQ(frame->GetActiveView(), step.to);
    QTest::keyClicks(Focus(), step.typed);
    Settle();
    EXPECT_TRUE(doc->m_qrData.m_arCell[0].contains(step.typed)) << doc->m_qrData.m_arCell[0].toStdString();
  }
}

// ---- A paste into a field with a length ---------------------------------------------

// 客户目录, 修改 张三: 名称 takes 12 bytes, six Chinese characters. A name
// pasted with Ctrl+V goes in as far as it fits, at the caret or over the
// selection, with a beep; one that fits goes in whole without one; where
// nothing fits the name stays, with a beep. 确认 stores the name shown.
TEST_F(Keyboard, ANameTooLongForItsFieldIsPastedAsFarAsItFits) {
  int beeps = 0;
  const KvBeepHook before = KvSetBeepHook([&] { ++beeps; });
  const struct {
    const char* name;
    QString text;
    int selStart, selLength;  // the caret alone when the length is 0
    QString pasted;
    QString shown;
    int beeps;
  } cases[] = {
      {"all selected, eight characters", "张三", 0, 2, "欧阳诸葛司马上官", "欧阳诸葛司马", 1},
      {"at the caret inside", "张三", 1, 0, "李四王五赵六", "张李四王五三", 1},
      {"at the end, fits", "张三", 2, 0, "李四", "张三李四", 0},
      {"a full name", "欧阳诸葛司马", 6, 0, "甲", "欧阳诸葛司马", 1},
      {"letters and characters", "", 0, 0, "ab欧阳诸葛司马", "ab欧阳诸葛司", 1},
  };
  QString fault = "no customer edit dialog";
  uitest::WhenModal([&](QWidget* w) {
    auto* list = qobject_cast<CWtKhDlg*>(w);
    ASSERT_TRUE(list);
    QApplication::setActiveWindow(list);
    list->GetList()->SelectOnly(0);  // 0001 张三
    CKvIdle::RunNow();
    uitest::WhenModal([&](QWidget* e) {
      auto* dlg = qobject_cast<CWtKhEditDlg*>(e);
      ASSERT_TRUE(dlg);
      QApplication::setActiveWindow(dlg);
      CKvEdit* name = dlg->GetEdit(IDC_WT_KH_NAME);
      name->setFocus();
      for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        name->setText(c.text);
        name->setSelection(c.selStart, c.selLength);
        if (c.selLength == 0) name->setCursorPosition(c.selStart);
        QGuiApplication::clipboard()->setText(c.pasted);
        beeps = 0;
        QTest::keyClick(name, Qt::Key_V, Qt::ControlModifier);
        EXPECT_EQ(name->text(), c.shown);
        EXPECT_EQ(beeps, c.beeps);
      }
      // The first case again, and 确认.
      name->selectAll();
      QGuiApplication::clipboard()->setText("欧阳诸葛司马上官");
      QTest::keyClick(name, Qt::Key_V, Qt::ControlModifier);
      QTest::mouseClick(qobject_cast<QPushButton*>(dlg->GetDlgItem(IDOK)), Qt::LeftButton);
      fault = dlg->isVisible() ? "确认 did not close the dialog" : "";
      if (dlg->isVisible()) dlg->reject();
    });
    QTest::mouseClick(list->GetOkButton(), Qt::LeftButton);  // &M.修改
    list->reject();
  });
  CKvIdle::RunNow();
  main->RouteCommand(ID_WT_CUSTOMERS);
  Settle();
  KvSetBeepHook(before);
  EXPECT_EQ(fault, "");
  EXPECT_TRUE(boxes.Texts().isEmpty()) << boxes.Texts().join("|").toStdString();
  EXPECT_EQ(QueryText(owned->GetYearDatabase(), "Select Rtrim(Na) From KH Where KNO='0001'"), "欧阳诸葛司马");
}

// ---- The customer list's OK ---------------------------------------------------------

// Shows the code of every customer edit dialog that opens, and closes it.
class EditDialogWatcher : public QObject {
 public:
  EditDialogWatcher() { qApp->installEventFilter(this); }
  ~EditDialogWatcher() override { qApp->removeEventFilter(this); }
  QString code;

 protected:
  bool eventFilter(QObject* o, QEvent* e) override {
    auto* dlg = qobject_cast<CWtKhEditDlg*>(o);
    if (e->type() != QEvent::Show || !dlg) return false;
    code = dlg->m_oldRec.m_sKno;
    QTimer::singleShot(0, dlg, [dlg] { dlg->reject(); });
    return false;
  }
};

// The customer list where the user meets it: the customer ledger's open step
// and the entry form's "…" pick a customer with "&S.确认", 客户目录 opens
// the row with "&M.修改". The row that looks current (the list's current
// row) is the one OK takes: at once, after the arrow keys, and after a
// search that found nothing. With no customer at all, OK is greyed.
TEST_F(Keyboard, TheCustomerListsOkTakesTheRowThatLooksCurrent) {
  boxes.Queue(KVID_OK, 3);  // 没有查找到含 “Q”的项！
  StopAnsweringOpenDialogs();
  AnswerFeeOpenDialogs();
  CWtBookDoc::SetCustomerPicker({});  // the real customer list
  CKvDocTemplate* ledger = GetWtDataType()->FindTemplate(221);
  ASSERT_TRUE(ledger && !ledger->m_entries.isEmpty());

  struct Opener {
    const char* name;
    Qt::Key ok;
    std::function<QString()> open;  // the code taken; "" when none
  };
  const Opener openers[] = {
      {"客户台账", Qt::Key_S,
       [&] {
         // Each time the first opening: no customer remembered.
         CSysCsRecord().DeleteList(9000, 221, ledger->m_entries[0].nEntryId, owned->GetSettingsDatabase());
         auto* book = qobject_cast<CWtBookDoc*>(OpenFeeWindow(221));
         const QString code = book ? book->m_customer.m_sKno : QString();
         CloseAll();
         return code;
       }},
      {"收费业务 …", Qt::Key_S,
       [&] {
         auto* doc = qobject_cast<CWtywDoc*>(OpenFeeWindow(220));
         auto* form = doc ? dynamic_cast<CWtywFrmView*>(doc->FindView(1)) : nullptr;
         if (!form) return QString("no window");
         QTest::keyClicks(form->Control(WTYW_CUSTOMER), "9");  // no such customer
         QTest::mouseClick(qobject_cast<QPushButton*>(form->Control(WTYW_PICK)), Qt::LeftButton);
         const QString code = qobject_cast<QLineEdit*>(form->Control(WTYW_CUSTOMER))->text();
         CloseAll();
         return code == "9" ? QString() : code;
       }},
      {"客户目录", Qt::Key_M,
       [&] {
         EditDialogWatcher watcher;
         CKvIdle::RunNow();
         main->RouteCommand(ID_WT_CUSTOMERS);
         return watcher.code;
       }},
  };
  // What OK takes in pick mode, and in the list that maintains rows, where
  // nothing is current until the user moves (Delete there asks nothing).
  struct Keys {
    const char* name;
    std::function<void()> press;
    QString taken;
    QString maintained;
    QStringList boxes;
  };
  const Keys keys[] = {
      {"at once", [] {}, "0001", "", {}},
      {"Down", [&] { Press(Qt::Key_Down); }, "0002", "0001", {}},
      {"a search that finds nothing", [&] { Press(Qt::Key_Q); }, "0001", "", {"没有查找到含 “Q”的项！"}},
  };

  // Runs the list as it shows: the keys, then Alt with OK's letter.
  struct Seen {
    QString looked;  // the code of the row that looks current
    bool selected = false;
    bool okEnabled = false;
  };
  auto run = [&](const Opener& opener, const std::function<void()>& press, Seen* seen) {
    uitest::WhenModal([&](QWidget* w) {
      auto* dlg = qobject_cast<CWtKhDlg*>(w);
      if (!dlg) {
        ADD_FAILURE() << "no customer list";
        if (auto* other = qobject_cast<QDialog*>(w)) other->reject();
        return;
      }
      QApplication::setActiveWindow(dlg);
      Settle();
      press();
      CWtMasterList* list = dlg->GetList();
      const int row = list->GetActiveView()->currentIndex().row();
      seen->looked = row >= 0 ? list->GetItemText(row, 0) : QString();
      seen->selected = row >= 0 && list->IsItemSelected(row);
      seen->okEnabled = dlg->GetOkButton()->isEnabled();
      QTest::keyClick(Focus(), opener.ok, Qt::AltModifier);
      uitest::WaitForPressedButtons();
      if (dlg->isVisible()) dlg->reject();
    });
    return opener.open();
  };

  for (const Opener& opener : openers) {
    SCOPED_TRACE(opener.name);
    for (const Keys& k : keys) {
      SCOPED_TRACE(k.name);
      boxes.Clear();
      Seen seen;
      const QString taken = run(opener, k.press, &seen);
      const QString expected = opener.ok == Qt::Key_M ? k.maintained : k.taken;
      EXPECT_EQ(seen.looked, expected);
      EXPECT_EQ(seen.selected, !expected.isEmpty());
      EXPECT_EQ(seen.okEnabled, !expected.isEmpty());
      EXPECT_EQ(taken, expected);
      EXPECT_EQ(boxes.Texts(), k.boxes);
    }
  }

  // No customer at all: nothing looks current, and OK is greyed.
  owned->GetYearDatabase()->Execute("Delete From KH");
  for (const Opener& opener : openers) {
    SCOPED_TRACE(opener.name);
    boxes.Clear();
    Seen seen;
    EXPECT_EQ(run(opener, [] {}, &seen), "");
    EXPECT_EQ(seen.looked, "");
    EXPECT_FALSE(seen.okEnabled);
    EXPECT_TRUE(boxes.Texts().isEmpty()) << boxes.Texts().join('|').toStdString();
  }
}

// ---- The keys of the table forms --------------------------------------------------

// A table form the user only reads (the operation log; a fee list, here
// 欠费客户明细表): the keys its menus show beside 查找, 查找下一个 and 打印
// run those items' commands there, as the items do, and the arrows still
// move the current cell.
TEST_F(Keyboard, TheKeysTheMenusShowWorkInAFormThatIsOnlyRead) {
  // Entries of this run's log, two of them naming 收费业务.
  CKvLogTask::WriteEntry(13, "打开文档：收费业务");
  CKvLogTask::WriteEntry(13, "打开文档：客户台账");
  CKvLogTask::WriteEntry(13, "打开文档：收费业务");
  const struct {
    const char* name;
    std::function<void()> open;
    QString find;  // a text of two cells, neither of them the first
  } windows[] = {
      {"操作日志", [&] { OpenLog(); }, "收费业务"},
      {"欠费客户明细表", [&] { OpenFeeWindow(223); }, "2026.11"},
  };
  const QString pdf = dir + "/form.pdf";
  CKvAppPrinter::Instance().SelectPdfFile(pdf);
  for (const auto& w : windows) {
    SCOPED_TRACE(w.name);
    w.open();
    Settle();
    auto* view = dynamic_cast<CForthView*>(main->GetActiveView());
    ASSERT_TRUE(view);
    ASSERT_EQ(Focus(), view);
    EXPECT_FALSE(view->m_bEditMode);
    QList<QPoint> hits;  // (column, row) of the cells holding the text, in reading order
    for (int r = 0; r < view->m_nTextRows; ++r)
      for (int c = 0; c < view->m_nColumns; ++c)
        if (CellText(view, r, c).contains(w.find)) hits.append({c, r});
    ASSERT_EQ(hits.size(), 2);
    const auto current = [view] { return QPoint(view->m_nColumn, view->m_nRow); };

    // Ctrl+F: the find dialog, its text typed and OK.
    bool asked = false;
    uitest::WhenModal([&](QWidget* modal) {
      auto* dlg = qobject_cast<CKvFindDlg*>(modal);
      if (!dlg) {
        if (auto* other = qobject_cast<QDialog*>(modal)) other->reject();
        return;
      }
      asked = true;
      dlg->GetFindCombo()->setEditText(w.find);
      EXPECT_TRUE(Active(dlg));
      QTest::mouseClick(static_cast<QPushButton*>(dlg->GetDlgItem(IDOK)), Qt::LeftButton);
    });
    Press(Qt::Key_F, Qt::ControlModifier);
    EXPECT_TRUE(asked) << "Ctrl+F did not ask";
    EXPECT_EQ(current(), hits[0]);
    Press(Qt::Key_F3);
    EXPECT_EQ(current(), hits[1]) << "F3 did not find the next";
    Press(Qt::Key_Up);
    EXPECT_EQ(current(), hits[1] - QPoint(0, 1)) << "Up did not move the cell";

    // Ctrl+P: the print dialog, OK.
    QFile::remove(pdf);
    uitest::WhenModal([](QWidget* modal) {
      if (auto* dlg = qobject_cast<QPrintDialog*>(modal)) {
        EXPECT_TRUE(Active(dlg));
        dlg->accept();
      } else if (auto* other = qobject_cast<QDialog*>(modal)) {
        other->reject();
      }
    });
    Press(Qt::Key_P, Qt::ControlModifier);
    EXPECT_GT(QFileInfo(pdf).size(), 0) << "Ctrl+P did not print";
    CloseAll();
  }
}

// ---- Rows that look current ------------------------------------------------------------

// The row a list shows as current, and whether it is the selected one the
// list's commands act on.
struct CurrentRow {
  int row = -1;
  bool selected = false;
};
CurrentRow CurrentRowOf(CKvListCtrl* list) {
  const QModelIndex current = list->GetActiveView()->currentIndex();
  return {current.isValid() ? current.row() : -1, current.isValid() && list->IsItemSelected(current.row())};
}

// After the log-in the template box has the keyboard with 收费业务 shown
// as current: that entry is the selected one, and Enter opens it at once.
// Back in the box after the window closed, Enter opens it again.
TEST_F(Keyboard, TheTemplateBoxOpensTheEntryThatLooksCurrentOnEnter) {
  CWtDataType* fee = GetWtDataType();
  CKvTemplateList* list = fee ? fee->GetTemplateList() : nullptr;
  CKvDocTemplate* business = fee ? fee->FindTemplate(220) : nullptr;
  ASSERT_TRUE(list && business && !business->m_entries.isEmpty());
  const int entry = list->Logic()->FindItem(business->m_nModuleId, business->m_entries[0].nEntryId);
  for (const char* when : {"after the log-in", "after the window closed"}) {
    SCOPED_TRACE(when);
    ASSERT_TRUE(list->isAncestorOf(Focus()));
    const CurrentRow looked = CurrentRowOf(list);
    EXPECT_EQ(looked.row, entry);
    EXPECT_TRUE(looked.selected);
    Press(Qt::Key_Return);
    ASSERT_EQ(business->GetDocuments().size(), 1);
    CloseAll();
  }
}

// Alt+2 (查看 → 模板框) with a document window open shows the template box
// with the keyboard in the selected module's pane (the fee module's list,
// the report module's tree), so that another entry opens without the
// mouse; Esc there gives the keyboard back to the document window, to the
// field that had it. Alt+2 hides the box again, and when the box had the
// keyboard, the document window gets it back.
std::string Name(QWidget* w) {
  return w ? (QString(w->metaObject()->className()) + " " + w->objectName()).toStdString() : "none";
}

TEST_F(Keyboard, AltTwoShowsTheTemplateBoxWithTheKeyboardAndEscGivesItBack) {
  CWtDataType* fee = GetWtDataType();
  CKvTemplateList* list = fee ? fee->GetTemplateList() : nullptr;
  CKvqrTree* tree = GetQrDataType()->GetTree();
  ASSERT_TRUE(list && tree);
  auto documents = [this] {
    qsizetype n = 0;
    for (CKvDocTemplateBase* t : owned->GetDocTemplates()) n += t->GetDocuments().size();
    return n;
  };
  const struct {
    const char* name;
    int tab;
    QWidget* pane;
    std::function<bool()> open;
  } cases[] = {
      {"a table form, the fee module's tab", 0, list, [this] { return OpenFeeWindow(222) != nullptr; }},
      {"a report window, the report module's tab", 1, tree, [this] { return OpenReport(true) != nullptr; }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    main->GetTemplateBox()->SelectModule(c.tab);
    ASSERT_TRUE(c.open());
    Settle();
    CKvChildFrameBase* window = main->GetShownChild();
    ASSERT_TRUE(window);
    if (!window->isAncestorOf(Focus())) main->GetActiveView()->TakeKeyboard();
    QWidget* field = Focus();
    ASSERT_TRUE(window->isAncestorOf(field));
    ASSERT_FALSE(owned->IsTemplateBoxVisible());

    Press(Qt::Key_2, Qt::AltModifier);
    ASSERT_TRUE(owned->IsTemplateBoxVisible());
    EXPECT_TRUE(c.pane->isAncestorOf(Focus()) || Focus() == c.pane) << Name(Focus());
    Press(Qt::Key_Escape);
    EXPECT_TRUE(owned->IsTemplateBoxVisible());
    EXPECT_EQ(Focus(), field) << Name(Focus());
    EXPECT_EQ(main->GetShownChild(), window);

    Press(Qt::Key_2, Qt::AltModifier);  // the keyboard in the document: the box hides
    EXPECT_FALSE(owned->IsTemplateBoxVisible());
    EXPECT_EQ(Focus(), field) << Name(Focus());
    Press(Qt::Key_2, Qt::AltModifier);
    EXPECT_TRUE(c.pane->isAncestorOf(Focus()) || Focus() == c.pane) << Name(Focus());
    Press(Qt::Key_2, Qt::AltModifier);  // the keyboard in the box: it hides, the keyboard goes back
    EXPECT_FALSE(owned->IsTemplateBoxVisible());
    EXPECT_EQ(Focus(), field) << Name(Focus());

    if (c.pane == list) {
      // Another entry, picked and opened from the keys (the tree holds no
      // report to open).
      Press(Qt::Key_2, Qt::AltModifier);
      const qsizetype before = documents();
      Press(Qt::Key_Up);
      Press(Qt::Key_Return);
      EXPECT_EQ(documents(), before + 1);
      EXPECT_NE(main->GetShownChild(), window);
    }
    CloseAll();
  }
}

// 收费业务 in browse mode: the receipt list, given the keyboard by F6, shows
// no receipt current, or the one the form shows; Down goes to the first
// receipt, then the second, and the form shows each.
TEST_F(Keyboard, TheBusinessWindowsReceiptThatLooksCurrentIsTheOneItsFormShows) {
  {
    // The day's two receipts, taken in the entry form.
    auto* doc = qobject_cast<CWtywDoc*>(OpenFeeWindow(220));
    auto* form = doc ? dynamic_cast<CWtywFrmView*>(doc->FindView(1)) : nullptr;
    ASSERT_TRUE(form);
    for (const char* customer : {"0001", "0002"}) {
      QTest::keyClicks(form->Control(WTYW_CUSTOMER), customer);
      QTest::keyClicks(form->Control(WTYW_PERIODS), "1");
      boxes.Queue(KVID_NO);  // "存盘成功，要套打收据吗？"
      QTest::mouseClick(qobject_cast<QPushButton*>(form->Control(WTYW_OK)), Qt::LeftButton);
      Settle();
    }
    CloseAll();
  }
  auto* doc = qobject_cast<CWtywDoc*>(OpenFeeWindow(220));
  Settle();
  auto* form = doc ? dynamic_cast<CWtywFrmView*>(doc->FindView(1)) : nullptr;
  auto* receipts = doc ? dynamic_cast<CWtywListView*>(doc->FindView(0)) : nullptr;
  ASSERT_TRUE(form && receipts);
  CKvListCtrl* list = receipts->GetListCtrl();
  ASSERT_EQ(list->GetItemCount(), 2);
  auto* code = qobject_cast<QLineEdit*>(form->Control(WTYW_CUSTOMER));
  ASSERT_TRUE(form->isAncestorOf(Focus()));
  Press(Qt::Key_M, Qt::AltModifier);  // 浏览
  ASSERT_FALSE(doc->m_bEntryMode);
  Press(Qt::Key_F6);
  ASSERT_TRUE(list->isAncestorOf(Focus()));
  const CurrentRow looked = CurrentRowOf(list);
  if (looked.row >= 0) {
    EXPECT_TRUE(looked.selected);
    EXPECT_EQ(code->text(), list->GetItemText(looked.row, 0));
  } else {
    EXPECT_EQ(code->text(), "");
  }
  for (const char* shown : {"0001", "0002"}) {
    SCOPED_TRACE(shown);
    Press(Qt::Key_Down);
    const CurrentRow now = CurrentRowOf(list);
    ASSERT_GE(now.row, 0);
    EXPECT_EQ(list->GetItemText(now.row, 0), shown);
    EXPECT_TRUE(now.selected);
    EXPECT_EQ(code->text(), shown);
  }
}

// 系统 → 查看日志 the first time (no task remembered): the chooser opens
// with the only task row looking chosen, and it is the selected one, so that
// Enter, Alt+S and Space on "打开(&S)" open that task's log.
TEST_F(Keyboard, TheLogChooserOpensTheTaskThatLooksChosenByKeys) {
  StopAnsweringOpenDialogs();  // the chooser shows
  const struct {
    const char* name;
    std::function<void(CKvLogQueryDlg*)> open;
  } ways[] = {
      {"Enter", [&](CKvLogQueryDlg*) { Press(Qt::Key_Return); }},
      {"Alt+S",
       [&](CKvLogQueryDlg*) {
         Press(Qt::Key_S, Qt::AltModifier);
         uitest::WaitForPressedButtons();
       }},
      {"Space on 打开",
       [&](CKvLogQueryDlg* dlg) {
         dlg->GetDlgItem(IDOK)->setFocus(Qt::TabFocusReason);
         Press(Qt::Key_Space);
       }},
  };
  const int task = owned->GetLogTask()->nTask;
  for (const auto& way : ways) {
    SCOPED_TRACE(way.name);
    owned->GetSettingsDatabase()->Execute("Delete From SysCsTab Where Cs=9000");  // nothing remembered
    CurrentRow looked;
    QString lookedTask;
    bool closed = false;
    uitest::WhenModal([&](QWidget* w) {
      auto* dlg = qobject_cast<CKvLogQueryDlg*>(w);
      if (!dlg) {
        ADD_FAILURE() << "no log chooser";
        if (auto* other = qobject_cast<QDialog*>(w)) other->reject();
        return;
      }
      QApplication::setActiveWindow(dlg);
      Settle();
      if (!dlg->m_pList->isAncestorOf(Focus())) ADD_FAILURE() << "the task list has no keyboard";
      looked = CurrentRowOf(dlg->m_pList);
      lookedTask = looked.row >= 0 ? dlg->m_pList->GetItemText(looked.row, 0) : QString();
      way.open(dlg);
      closed = !dlg->isVisible();
      if (!closed) dlg->reject();
    });
    ASSERT_TRUE(main->RouteCommand(ID_SYS_VIEW_LOG));
    Settle();
    EXPECT_EQ(lookedTask, QString::number(task));
    EXPECT_TRUE(looked.selected);
    EXPECT_TRUE(closed);
    CKvViewBase* view = main->GetActiveView();
    auto* log = view ? qobject_cast<CKvLogDoc*>(view->GetDocument()) : nullptr;
    EXPECT_TRUE(log && log->GetRowCount() > 0);
    CloseAll();
  }
}

// ---- The menu bar -------------------------------------------------------------------

// Whether the bar shows `title` highlighted: its place painted in the
// highlight colour.
bool ShowsHighlighted(QMenuBar* bar, const QString& title) {
  QAction* action = nullptr;
  for (QAction* a : bar->actions())
    if (a->text() == title) action = a;
  if (!action) return false;
  const QRect place = bar->actionGeometry(action);
  const QImage image = bar->grab(place).toImage();
  const QRgb highlight = bar->palette().color(QPalette::Active, QPalette::Highlight).rgb();
  int lit = 0;
  for (int y = 0; y < image.height(); ++y)
    for (int x = 0; x < image.width(); ++x)
      if (image.pixel(x, y) == highlight) ++lit;
  return lit * 4 >= image.width() * image.height();
}

// Alt with a title's letter opens its menu; Esc closes it and leaves the
// title highlighted while the bar holds the keyboard; the second Esc gives
// the keyboard back to the field that had it, and the keys work again: in
// the main frame alone and with document windows open.
TEST_F(Keyboard, EscAfterAltLetterShowsTheBarHoldingTheKeyboardUntilTheSecondEsc) {
  const struct {
    const char* name;
    Qt::Key letter;
    const char* title;
  } cases[] = {
      {"the main frame alone", Qt::Key_F, "文件(&F)"},
      {"document windows", Qt::Key_W, "窗口(&W)"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    if (c.letter == Qt::Key_W) {
      ASSERT_TRUE(OpenFeeWindow(222));
      ASSERT_TRUE(OpenFeeWindow(220));
      Settle();
    }
    QMenuBar* bar = main->menuBar();
    QWidget* before = Focus();
    ASSERT_TRUE(before && before != bar);
    EXPECT_FALSE(ShowsHighlighted(bar, c.title));

    Press(c.letter, Qt::AltModifier);
    ASSERT_TRUE(QApplication::activePopupWidget());
    Press(Qt::Key_Escape);
    EXPECT_FALSE(QApplication::activePopupWidget());
    EXPECT_EQ(Focus(), bar);
    ASSERT_TRUE(bar->activeAction());
    EXPECT_EQ(bar->activeAction()->text(), c.title);
    EXPECT_TRUE(ShowsHighlighted(bar, c.title));

    Press(Qt::Key_Escape);
    EXPECT_EQ(Focus(), before);
    EXPECT_FALSE(bar->activeAction());
    EXPECT_FALSE(ShowsHighlighted(bar, c.title));
    if (c.letter == Qt::Key_W) {
      CKvDocumentBase* active = main->GetActiveDocument();
      Press(Qt::Key_Tab, Qt::ControlModifier);
      EXPECT_NE(main->GetActiveDocument(), active);
    }
  }
}

// A menu opened with Alt and a letter and closed again leaves the keyboard
// with the widget that had it, however the user went about the bar: Esc
// twice; Esc, Alt with another title's letter, Esc twice; Esc, Down into
// the menu and Esc twice; Esc, Alt with another letter and an item's
// letter. In the main frame alone, the operation log and a report window;
// then the next key goes where the user was.
TEST_F(Keyboard, AMenuLeftWithEscGivesTheKeyboardBackInEveryWindow) {
  for (int i = 0; i < 6; ++i) CKvLogTask::WriteEntry(13, "打开文档：收费业务");
  using Keys = QList<std::pair<Qt::Key, Qt::KeyboardModifiers>>;
  const Qt::KeyboardModifiers alt = Qt::AltModifier;
  struct Window {
    const char* name;
    std::function<void()> open;
    Qt::Key first, second;  // letters of two titles
    std::function<void(int)> check;  // the next key works; the number of the try
  };
  CKvFormView* log = nullptr;
  CKvqrDoc* report = nullptr;
  const Window windows[] = {
      {"the main frame alone", [] {}, Qt::Key_F, Qt::Key_X,
       [&](int) {
         auto* list = qobject_cast<QAbstractItemView*>(Focus());
         ASSERT_TRUE(list && list->model()->rowCount() > 1);
         const int row = list->currentIndex().row();
         Press(row > 0 ? Qt::Key_Up : Qt::Key_Down);
         EXPECT_NE(list->currentIndex().row(), row) << "an arrow did not move in the template box";
       }},
      {"the operation log",
       [&] {
         OpenLog();
         log = dynamic_cast<CKvFormView*>(main->GetActiveView());
       },
       Qt::Key_F, Qt::Key_E,
       [&](int) {
         ASSERT_TRUE(log);
         const int row = log->m_nRow;
         Press(row > 0 ? Qt::Key_Up : Qt::Key_Down);
         EXPECT_NE(log->m_nRow, row) << "an arrow did not move the cell";
       }},
      {"a report window",
       [&] {
         report = qobject_cast<CKvqrDoc*>(OpenReport(true));
         Settle();
       },
       Qt::Key_E, Qt::Key_R,
       [&](int n) {
         ASSERT_TRUE(report);
         const QString typed = QString::number(n);
         QTest::keyClicks(Focus() ? Focus() : main, typed);
         Settle();
         EXPECT_TRUE(report->m_qrData.m_arCell[0].contains(typed)) << "typing did not reach the sheet";
       }},
  };
  for (const Window& w : windows) {
    SCOPED_TRACE(w.name);
    w.open();
    QWidget* before = Focus();
    ASSERT_TRUE(before && before != main->menuBar());
    const struct {
      const char* name;
      Keys keys;
    } ways[] = {
        {"Esc, Esc", {{w.first, alt}, {Qt::Key_Escape, {}}, {Qt::Key_Escape, {}}}},
        {"Esc, another title, Esc, Esc",
         {{w.first, alt}, {Qt::Key_Escape, {}}, {w.second, alt}, {Qt::Key_Escape, {}}, {Qt::Key_Escape, {}}}},
        {"Esc, Down, Esc, Esc",
         {{w.first, alt}, {Qt::Key_Escape, {}}, {Qt::Key_Down, {}}, {Qt::Key_Escape, {}}, {Qt::Key_Escape, {}}}},
        // 查看 → 状态栏, twice over: the bar as it was.
        {"Esc, another title and an item",
         {{w.first, alt}, {Qt::Key_Escape, {}}, {Qt::Key_V, alt}, {Qt::Key_S, {}},
          {w.first, alt}, {Qt::Key_Escape, {}}, {Qt::Key_V, alt}, {Qt::Key_S, {}}}},
    };
    int n = 0;
    for (const auto& way : ways) {
      SCOPED_TRACE(way.name);
      for (const auto& [key, modifiers] : way.keys) Press(key, modifiers);
      EXPECT_FALSE(QApplication::activePopupWidget());
      EXPECT_EQ(Focus(), before);
      EXPECT_FALSE(main->menuBar()->activeAction());
      w.check(++n);
      before->setFocus();  // the next way from the same start
      Settle();
    }
  }
}

// Every menu of the menu bar, in the main frame alone, a table form
// (收费明细表, where 另存为(L) is greyed without the right to export) and a
// report window (逐栏打印状态(L) and 打印页面设置(L)): a letter that several
// items share goes to the next of them that can be chosen on each press,
// round the menu, reaching every one and never a greyed one, and chooses
// nothing until Enter.
TEST_F(Keyboard, ALetterSharedInAMenuGoesRoundTheItemsThatCanBeChosen) {
  const std::vector<MenuWindow> windows = MenuWindows();
  QStringList checked;  // "window|title|letter|the items that can be chosen"
  for (const auto& w : windows) {
    SCOPED_TRACE(w.name);
    ASSERT_TRUE(w.open());
    Settle();
    QMenuBar* bar = main->menuBar();
    for (QAction* title : bar->actions()) {
      if (!title->menu()) continue;
      SCOPED_TRACE(title->text().toStdString());
      bar->setActiveAction(title);
      Settle();
      auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
      ASSERT_EQ(menu, title->menu());
      // The items of each letter, in the menu's order.
      QMap<QChar, QList<QAction*>> byLetter;
      for (QAction* a : menu->actions()) {
        const QKeySequence letter = QKeySequence::mnemonic(a->text());
        if (!a->isSeparator() && a->isVisible() && !letter.isEmpty()) byLetter[QChar(letter[0].key())].append(a);
      }
      for (auto it = byLetter.cbegin(); it != byLetter.cend(); ++it) {
        if (it->size() < 2) continue;
        SCOPED_TRACE(QString(it.key()).toStdString());
        QList<QAction*> open;
        QStringList names;
        for (QAction* a : *it)
          if (a->isEnabled()) {
            open << a;
            names << a->text();
          }
        checked << QStringList{w.name, title->text(), it.key(), names.join(',')}.join('|');
        QList<QAction*> reached;
        for (int i = 0; i < 2 * open.size(); ++i) {
          QTest::keyClick(menu, Qt::Key(it.key().unicode()));
          reached << menu->activeAction();
        }
        ASSERT_TRUE(menu->isVisible()) << "a shared letter chose an item";
        const qsizetype first = open.indexOf(reached.value(0));
        ASSERT_GE(first, 0) << "the letter did not reach an item that can be chosen";
        for (qsizetype i = 0; i < reached.size(); ++i)
          EXPECT_EQ(reached[i], open[(first + i) % open.size()]) << "press " << i + 1;
      }
      QTest::keyClick(menu, Qt::Key_Escape);
      Settle();
    }
    Press(Qt::Key_Escape);  // the bar gives the keyboard back
    CloseAll();
  }
  EXPECT_TRUE(checked.contains("a table form|文件(&F)|L|页面设置(&L)...")) << checked.join('\n').toStdString();
  EXPECT_TRUE(checked.contains("a report window|文件(&F)|L|逐栏打印状态(&L),打印页面设置(&L)..."))
      << checked.join('\n').toStdString();
}

// In a report window 文件 and 格式 share F. A fresh Alt+F opens 文件 every
// time, also after Esc Esc; only a further Alt+F while the bar is in
// keyboard mode goes on to 格式, and the one after that round to 文件.
TEST_F(Keyboard, AFreshAltLetterOpensTheFirstTitleWithTheLetter) {
  ASSERT_TRUE(OpenReport(true));
  Settle();
  QMenuBar* bar = main->menuBar();
  QMenu* file = nullptr;
  QMenu* format = nullptr;
  for (QAction* a : bar->actions()) {
    if (a->text() == "文件(&F)") file = a->menu();
    if (a->text().startsWith("格式") && QKeySequence::mnemonic(a->text()) == QKeySequence(Qt::ALT | Qt::Key_F))
      format = a->menu();
  }
  ASSERT_TRUE(file && format) << "the report window's 文件 and 格式 no longer share F";
  QWidget* before = Focus();
  const auto fresh = [&] {
    Press(Qt::Key_F, Qt::AltModifier);
    EXPECT_EQ(QApplication::activePopupWidget(), file);
  };
  const auto leave = [&] {
    Press(Qt::Key_Escape);
    Press(Qt::Key_Escape);
    EXPECT_FALSE(QApplication::activePopupWidget());
    EXPECT_EQ(Focus(), before);
  };
  for (int round = 0; round < 3; ++round) {
    SCOPED_TRACE(round);
    fresh();
    leave();
  }
  // In keyboard mode the letter goes on to the next title with it.
  fresh();
  Press(Qt::Key_Escape);
  EXPECT_EQ(Focus(), bar);
  Press(Qt::Key_F, Qt::AltModifier);
  EXPECT_EQ(QApplication::activePopupWidget(), format);
  leave();
  fresh();
  leave();
}

// Ctrl+F6 and Ctrl+Shift+F6 go to the next and the previous document
// window as Ctrl+Tab and Ctrl+Shift+Tab do, and the keyboard goes with them.
// A quick press goes back to the window active before in either direction:
// here Ctrl (and Shift) is held until the area shows the window the key
// leads to, as a user walking the windows sees it. From the last of three
// windows the next and the previous differ, so that a key sent the other
// way round reaches another window.
TEST_F(Keyboard, CtrlF6GoesToTheNextDocumentWindowAsCtrlTabDoes) {
  ASSERT_TRUE(OpenFeeWindow(222));
  ASSERT_TRUE(OpenFeeWindow(223));
  ASSERT_TRUE(OpenFeeWindow(220));
  Settle();
  QMdiArea* area = main->GetMdiArea();
  const QList<QMdiSubWindow*> windows = area->subWindowList();
  ASSERT_EQ(windows.size(), 3);
  const auto windowAfter = [&](Qt::Key key, bool back) {
    area->setActiveSubWindow(windows.last());
    Settle();
    QWidget* to = Focus() ? Focus() : main;
    const Qt::KeyboardModifiers held = back ? Qt::ControlModifier | Qt::ShiftModifier : Qt::ControlModifier;
    if (back) QTest::simulateEvent(to, true, Qt::Key_Shift, Qt::NoModifier, QString(), false);
    QTest::simulateEvent(to, true, Qt::Key_Control, held & ~Qt::ControlModifier, QString(), false);
    QTest::simulateEvent(to, true, key, held, QString(), false);
    QTest::simulateEvent(to, false, key, held, QString(), false);
    const bool shown = QTest::qWaitFor([area] {
      const auto* band = area->findChild<QRubberBand*>();
      return band && band->isVisible();
    });
    QTest::simulateEvent(to, false, Qt::Key_Control, held & ~Qt::ControlModifier, QString(), false);
    if (back) QTest::simulateEvent(to, false, Qt::Key_Shift, Qt::NoModifier, QString(), false);
    Settle();
    return shown ? area->activeSubWindow() : nullptr;
  };
  QMdiSubWindow* const next = windowAfter(Qt::Key_Tab, false);
  QMdiSubWindow* const previous = windowAfter(Qt::Key_Backtab, true);
  ASSERT_TRUE(next && previous) << "the area showed no window to go to";
  ASSERT_NE(next, windows.last()) << "Ctrl+Tab did not move";
  ASSERT_NE(previous, windows.last()) << "Ctrl+Shift+Tab did not move";
  ASSERT_NE(next, previous);
  const struct {
    const char* name;
    bool back;
    QMdiSubWindow* reached;
  } cases[] = {
      {"Ctrl+F6", false, next},
      {"Ctrl+Shift+F6", true, previous},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    QMdiSubWindow* byF6 = windowAfter(Qt::Key_F6, c.back);
    EXPECT_EQ(byF6, c.reached) << (byF6 ? byF6->windowTitle().toStdString() : "none");
    EXPECT_TRUE(Focus() && byF6 && byF6->isAncestorOf(Focus())) << "the keyboard stayed behind";
  }
}

// ---- The platform's context-menu and menu-bar keys --------------------------------

// Shows the menu that `press` opens to `look` once it is open, then closes
// it; `look` is not called when no menu opened. A context menu runs its own
// loop until it closes; one that does not is waited for.
void LookAtMenuOpenedBy(const std::function<void()>& press, const std::function<void(QMenu*)>& look) {
  uitest::MenuWatch watch([&](QMenu* menu) {
    look(menu);
    menu->close();
  });
  press();
  if (!watch.Seen()) watch.Wait();
}

// The items of the menu that `press` opens; none when no menu opened.
QStringList ItemsOfMenuOpenedBy(const std::function<void()>& press) {
  QStringList items;
  LookAtMenuOpenedBy(press, [&](QMenu* menu) {
    for (QAction* a : menu->actions())
      if (!a->isSeparator() && a->isEnabled()) items << a->text();
  });
  return items;
}

// Shift+F10 opens the context menu of the list, tree or grid with the
// keyboard, as the Menu key does: the template box, the report tree, the
// receipt list of 收费业务, a table form, the report sheet, and a list in a
// dialog (客户类别).
TEST_F(Keyboard, ShiftF10OpensTheContextMenuOfTheListOrGridWithTheKeyboard) {
  const struct {
    const char* name;
    std::function<QWidget*()> prepare;  // gives the list or grid the keyboard
  } places[] = {
      {"the template box",
       [&]() -> QWidget* {
         main->GetTemplateBox()->SelectModule(0);
         GetWtDataType()->GetTemplateList()->setFocus();
         return GetWtDataType()->GetTemplateList();
       }},
      {"the report tree",
       [&]() -> QWidget* {
         main->GetTemplateBox()->SelectModule(1);
         GetQrDataType()->GetTree()->setFocus();
         return GetQrDataType()->GetTree();
       }},
      {"the receipt list",
       [&]() -> QWidget* {
         auto* doc = qobject_cast<CWtywDoc*>(OpenFeeWindow(220));
         auto* list = doc ? dynamic_cast<CWtywListView*>(doc->FindView(0)) : nullptr;
         if (!list) return nullptr;
         Press(Qt::Key_F6);
         return list->GetWidget();
       }},
      {"a table form",
       [&]() -> QWidget* {
         OpenFeeWindow(222);
         Settle();
         CKvViewBase* view = main->GetActiveView();
         return view ? view->GetWidget() : nullptr;
       }},
      {"the report sheet",
       [&]() -> QWidget* {
         OpenReport(true);
         Settle();
         return Focus();
       }},
  };
  for (const auto& place : places) {
    SCOPED_TRACE(place.name);
    QWidget* field = place.prepare();
    ASSERT_TRUE(field);
    Settle();
    ASSERT_TRUE(field == Focus() || field->isAncestorOf(Focus()));
    const QStringList items = ItemsOfMenuOpenedBy([&] { QTest::keyClick(Focus(), Qt::Key_F10, Qt::ShiftModifier); });
    EXPECT_FALSE(items.isEmpty()) << "no context menu";
    Settle();
    EXPECT_TRUE(field == Focus() || field->isAncestorOf(Focus())) << "the keyboard did not come back";
    CloseAll();
  }

  // A list in a dialog.
  QStringList inDialog;
  uitest::WhenModal([&](QWidget* dlg) {
    auto* list = dlg ? dlg->findChild<CKvListCtrl*>() : nullptr;
    if (list) {
      QApplication::setActiveWindow(dlg);
      list->setFocus();
      Settle();
      inDialog = ItemsOfMenuOpenedBy([&] { QTest::keyClick(Focus(), Qt::Key_F10, Qt::ShiftModifier); });
    }
    if (auto* d = qobject_cast<QDialog*>(dlg)) d->reject();
  });
  CKvIdle::RunNow();
  main->RouteCommand(ID_WT_CATEGORIES);
  EXPECT_FALSE(inDialog.isEmpty()) << "no context menu in 客户类别";
}

// From the keyboard (Shift+F10, the Menu key) a table-form list's context
// menu opens at the current cell, where the user is looking, not at the
// screen's corner over the menu bar: 欠费客户明细表 and 客户台账, outside
// edit mode, where no caret shows the place; also in a list scrolled right,
// where the cell stands left of where the list's first columns would put it.
TEST_F(Keyboard, TheKeyboardOpensATableFormsContextMenuAtTheCurrentCell) {
  const struct {
    int module;
    bool scrolled;
  } cases[] = {{223, false}, {221, false}, {223, true}, {221, true}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.module);
    SCOPED_TRACE(c.scrolled ? "scrolled right" : "its first columns");
    main->resize(c.scrolled ? 400 : 1000, 760);
    Settle();
    ASSERT_TRUE(OpenFeeWindow(c.module));
    Settle();
    auto* view = dynamic_cast<CForthView*>(main->GetActiveView());
    ASSERT_TRUE(view && view->GetWidget() == Focus());
    ASSERT_FALSE(view->m_bEditMode);
    Press(Qt::Key_Right);
    ASSERT_EQ(view->m_nColumn, 1);
    // The row's last column: the list scrolls right by more than the cell's
    // width, so that a place worked out without the scroll misses the cell.
    if (c.scrolled) Press(Qt::Key_End);
    const QRect stored = view->GetCellRect(view->m_nRow, view->m_nColumn, "TEXT");
    ASSERT_EQ(view->GetScrollX() >= stored.width(), c.scrolled) << view->GetScrollX();
    const QRect cell = stored.translated(-view->GetScrollX(), 0);
    const QRect onScreen(view->viewport()->mapToGlobal(cell.topLeft()), cell.size());
    // Shift+F10 asks the window as the Menu key does.
    QPoint at(-1, -1);
    LookAtMenuOpenedBy([] { QTest::keyClick(Focus(), Qt::Key_F10, Qt::ShiftModifier); },
                       [&](QMenu* menu) { at = menu->geometry().topLeft(); });
    EXPECT_TRUE(onScreen.contains(at)) << "menu at " << at.x() << "," << at.y() << ", the cell at " << onScreen.x()
                                       << "," << onScreen.y() << " " << onScreen.width() << "x" << onScreen.height();
    Settle();
    EXPECT_EQ(Focus(), view->GetWidget()) << "the keyboard did not come back";
    CloseAll();
  }
}

// F10 puts the menu bar in keyboard mode as Alt does, its first title
// current and no menu open; Down opens that title's menu; F10 again gives
// the keyboard back to the widget that had it: in the main frame alone, a
// table form and a report window.
TEST_F(Keyboard, F10PutsTheMenuBarInKeyboardModeAndBackAgain) {
  const std::vector<MenuWindow> windows = MenuWindows();
  QMenuBar* bar = main->menuBar();
  for (const auto& w : windows) {
    SCOPED_TRACE(w.name);
    ASSERT_TRUE(w.open());
    Settle();
    QWidget* before = Focus();
    ASSERT_TRUE(before && before != bar);

    Press(Qt::Key_F10);
    EXPECT_EQ(Focus(), bar);
    ASSERT_TRUE(bar->activeAction());
    EXPECT_EQ(bar->activeAction(), bar->actions().value(0));
    EXPECT_FALSE(QApplication::activePopupWidget());
    {
      // F10 held down repeats: the bar keeps the keyboard.
      QKeyEvent repeat(QEvent::KeyPress, Qt::Key_F10, Qt::NoModifier, QString(), true);
      QApplication::sendEvent(Focus(), &repeat);
      Settle();
      EXPECT_EQ(Focus(), bar) << "a repeated F10 took the bar out of keyboard mode";
      EXPECT_EQ(bar->activeAction(), bar->actions().value(0));
    }
    Press(Qt::Key_Down);
    auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
    EXPECT_TRUE(menu && menu == bar->actions().value(0)->menu());
    Press(Qt::Key_Escape);
    EXPECT_EQ(Focus(), bar);

    Press(Qt::Key_F10);
    EXPECT_EQ(Focus(), before);
    EXPECT_FALSE(bar->activeAction());
    CloseAll();
  }
}

}  // namespace

// ---- Keys typed ahead -------------------------------------------------------------

// A key typed before the idle pass caught up (a window opened by the key
// before) runs its command only where the command is enabled now: Alt+1
// (log in again) is the main frame's while no document window is open, and
// must not close the year under the window just opened.
TEST_F(Keyboard, AKeyTypedAheadRunsNoCommandThatIsGreyedByNow) {
  QList<int> ran;
  KvSetCommandRunHook([&](int id) { ran.append(id); });
  const auto pressAltOne = [&] {
    ran.clear();
    QWidget* to = Focus() ? Focus() : main;
    QTest::keyClick(to, Qt::Key_1, Qt::AltModifier);
  };

  // With no window open Alt+1 runs, its dialog cancelled.
  uitest::WhenModal([](QWidget* w) {
    if (auto* dlg = qobject_cast<QDialog*>(w)) dlg->reject();
  });
  pressAltOne();
  Settle();
  EXPECT_TRUE(ran.contains(ID_RELOGIN)) << "Alt+1 ran nothing with no window open";

  // Opened by a key, and Alt+1 typed at once after it.
  Settle();
  auto* doc = qobject_cast<CWtywDoc*>(OpenFeeWindow(220));
  ASSERT_TRUE(doc);
  pressAltOne();
  EXPECT_FALSE(ran.contains(ID_RELOGIN)) << "Alt+1 ran with 收费业务 open";
  Settle();
  EXPECT_TRUE(owned->GetAccountSet()->IsOpen());
  EXPECT_EQ(doc->GetFrames().size(), 1);
}
