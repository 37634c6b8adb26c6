// The dialog base: backgrounds, control colours over pictures, Enter, the
// context menu, change of background, CheckAndApply and remembered positions.
#include <gtest/gtest.h>

#include <QAction>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QTest>
#include <QVBoxLayout>

#include "ui/kvwndposstore.h"
#include "framework/kvcommands.h"
#include "support/testsupport.h"
#include "ui/kvdlg.h"
#include "ui/kvedit.h"
#include "util/kvpathname.h"
#include "uitestutil.h"

namespace {

constexpr int kId = 990;

QString Stem() { return QFileInfo(QCoreApplication::applicationFilePath()).completeBaseName(); }
// With suffix "990" this is the picture of dialog 990 alone; with an empty suffix it is the one
// shared by all dialogs.
QString UserPicture(const QString& suffix) { return GetUserDataFolder() + "/" + Stem() + "_Dlg" + suffix + ".bmp"; }

// A dialog with two fields and OK/Cancel; CheckAndApply answers as told.
class TestDlg : public CKvDlg {
 public:
  explicit TestDlg(int id = kId) : CKvDlg(id) {
    first = new CKvEdit(this);
    second = new CKvEdit(this);
    ok = CreateButton(IDOK, "&S.确认");
    cancel = CreateButton(IDCANCEL, "&X.取消");
    auto* layout = new QVBoxLayout(this);
    for (QWidget* w : {static_cast<QWidget*>(first), static_cast<QWidget*>(second), static_cast<QWidget*>(ok),
                       static_cast<QWidget*>(cancel)})
      layout->addWidget(w);
    resize(200, 160);
  }
  // Counts the calls, so a test can tell an OK that was refused earlier from one that got as far
  // as this check.
  bool CheckAndApply() override {
    ++checks;
    return accept;
  }
  bool IsContextCommandEnabled(int id) override { return id != disabledId; }
  // Answers without opening a file dialog and keeps the path it was offered as a start.
  QString ChooseBackgroundFile(const QString& initial) override {
    offered = initial;
    return chosen;
  }
  CKvEdit* first;
  CKvEdit* second;
  QPushButton* ok;
  QPushButton* cancel;
  int checks = 0;
  bool accept = true;
  int disabledId = 0;
  QString chosen, offered;
};

// Removes the own picture of both dialog numbers and the shared one before each test, since a file
// left by an earlier test would change which background is found.
class DlgTest : public ::testing::Test {
 protected:
  void SetUp() override {
    QDir().mkpath(GetUserDataFolder());
    for (const QString& s : {QString::number(kId), QString(), QString::number(kId + 1)}) QFile::remove(UserPicture(s));
  }
};

// The window is made active because the focus checks depend on it. A failed ASSERT here leaves
// this helper only; the calling test goes on.
void ShowAndWait(QWidget* w) {
  w->show();
  QApplication::setActiveWindow(w);
  ASSERT_TRUE(QTest::qWaitForWindowExposed(w));
}

TEST_F(DlgTest, OwnPictureBeforeSharedOneBeforeNone) {
  {
    // Each block makes a new dialog, so the search for a picture starts afresh after the files
    // have changed.
    TestDlg dlg;
    ShowAndWait(&dlg);
    EXPECT_TRUE(dlg.GetBackground().IsEmpty());
    EXPECT_EQ(dlg.FindBackgroundFile(), "");
  }
  ASSERT_TRUE(uitest::SaveSolidBmp(UserPicture(""), QSize(8, 8), Qt::green));
  {
    TestDlg dlg;
    ShowAndWait(&dlg);
    EXPECT_EQ(dlg.FindBackgroundFile(), UserPicture(""));
    EXPECT_EQ(dlg.m_nBkMode, CKvDlg::kStretch);
    // (3, 3) lies in the margin around the layout, where no field covers the background.
    EXPECT_EQ(dlg.grab().toImage().pixelColor(3, 3), QColor(Qt::green));
  }
  ASSERT_TRUE(uitest::SaveSolidBmp(UserPicture(QString::number(kId)), QSize(8, 8), Qt::red));
  {
    TestDlg dlg;
    ShowAndWait(&dlg);
    EXPECT_EQ(dlg.grab().toImage().pixelColor(3, 3), QColor(Qt::red));
    TestDlg other(kId + 1);  // another dialog still shows the shared one
    ShowAndWait(&other);
    EXPECT_EQ(other.grab().toImage().pixelColor(3, 3), QColor(Qt::green));
  }
  // A file that is no bitmap: no picture, no message.
  QFile f(UserPicture(QString::number(kId)));
  ASSERT_TRUE(f.open(QIODevice::WriteOnly));
  f.write("not a bitmap");
  // Closed before the dialog is made, so the text is on disk when the picture is looked for.
  f.close();
  kvtest::MessageBoxRecorder boxes;
  TestDlg dlg;
  ShowAndWait(&dlg);
  EXPECT_TRUE(dlg.GetBackground().IsEmpty());
  EXPECT_TRUE(boxes.Calls().isEmpty());
}

TEST_F(DlgTest, PictureBesideTheProgramWhenTheUserHasNone) {
  const QString beside = QCoreApplication::applicationDirPath() + "/" + Stem() + "_Dlg" + QString::number(kId) + ".bmp";
  ASSERT_TRUE(uitest::SaveSolidBmp(beside, QSize(4, 4), Qt::blue));
  TestDlg dlg;
  ShowAndWait(&dlg);
  // Removed before the check, so a failure leaves nothing beside the program. It also shows that
  // the picture is drawn from memory once the dialog is up.
  QFile::remove(beside);
  EXPECT_EQ(dlg.grab().toImage().pixelColor(3, 3), QColor(Qt::blue));
}

TEST_F(DlgTest, TiledAndCentredPictures) {
  const QString path = kvtest::NewTempDir() + "/p.bmp";
  // 10 x 10, red but for a blue top-left pixel.
  uitest::SaveBmp(path, QSize(10, 10), [](int x, int y) { return x == 0 && y == 0 ? QColor(Qt::blue) : QColor(Qt::red); });
  // The plain base class has no controls here, so every pixel of the grab belongs to the
  // background.
  CKvDlg dlg(kId);
  dlg.resize(200, 160);
  ShowAndWait(&dlg);
  dlg.SetBackground(path, CKvDlg::kTile);
  QImage img = dlg.grab().toImage();
  // Tiles start at multiples of 10, so (20, 30) is the blue corner of one and (21, 30) its red
  // neighbour.
  EXPECT_EQ(img.pixelColor(20, 30), QColor(Qt::blue));
  EXPECT_EQ(img.pixelColor(21, 30), QColor(Qt::red));
  dlg.SetBackground(path, CKvDlg::kCentre);
  img = dlg.grab().toImage();
  // For a 200 x 160 dialog this gives (95, 75).
  const int x0 = (dlg.width() - 10) / 2, y0 = (dlg.height() - 10) / 2;
  EXPECT_EQ(img.pixelColor(x0, y0), QColor(Qt::blue));
  EXPECT_EQ(img.pixelColor(x0 + 5, y0 + 5), QColor(Qt::red));
  // Centring does not repeat the picture: around it the window colour stays.
  EXPECT_EQ(img.pixelColor(1, 1), dlg.palette().window().color());
}

TEST_F(DlgTest, PlainLabelsShowThePictureOthersTakeTheColourAtTheirCorner) {
  const QString path = kvtest::NewTempDir() + "/p.bmp";
  // Stripes: red on the left 30 pixels, blue after.
  uitest::SaveBmp(path, QSize(200, 160), [](int x, int) { return x < 30 ? QColor(Qt::red) : QColor(Qt::blue); });
  CKvDlg dlg(kId);
  dlg.resize(200, 160);
  auto* plain = new QLabel(&dlg);
  auto* value = new QLabel(&dlg);
  // The control number is what sets this label apart from the plain one.
  KvSetCtrlId(value, 1050);
  auto* readOnly = new QLineEdit(&dlg);
  readOnly->setReadOnly(true);
  auto* editable = new QLineEdit(&dlg);
  // All four start at x = 20, over the red stripe, and reach into the blue. At x = 60 a control
  // that lets the picture through is blue, while one filled with the colour at its corner is red.
  plain->setGeometry(20, 10, 60, 20);
  value->setGeometry(20, 40, 60, 20);
  readOnly->setGeometry(20, 70, 60, 20);
  editable->setGeometry(20, 100, 60, 20);
  ShowAndWait(&dlg);
  dlg.SetBackground(path, CKvDlg::kStretch);
  const QImage img = dlg.grab().toImage();
  EXPECT_EQ(img.pixelColor(60, 20), QColor(Qt::blue));  // through the plain label
  EXPECT_EQ(img.pixelColor(60, 50), QColor(Qt::red));   // the label's own colour
  EXPECT_EQ(readOnly->palette().base().color(), QColor(Qt::red));
  EXPECT_NE(editable->palette().base().color(), QColor(Qt::red));
  // Without a picture the usual looks come back.
  dlg.SetBackground(kvtest::NewTempDir() + "/none.bmp", CKvDlg::kStretch);
  EXPECT_FALSE(value->autoFillBackground());
  EXPECT_NE(readOnly->palette().base().color(), QColor(Qt::red));
}

TEST_F(DlgTest, EnterMovesOnExceptOnAButton) {
  TestDlg dlg;
  ShowAndWait(&dlg);
  dlg.first->setFocus();
  // Enter in a field moves the focus and must not reach CheckAndApply; on the OK button, below, it
  // presses the button.
  QTest::keyClick(dlg.first, Qt::Key_Return);
  EXPECT_TRUE(dlg.second->hasFocus());
  EXPECT_EQ(dlg.checks, 0);
  dlg.ok->setFocus();
  QTest::keyClick(dlg.ok, Qt::Key_Return);
  EXPECT_EQ(dlg.checks, 1);
  EXPECT_EQ(dlg.result(), IDOK);
}

TEST_F(DlgTest, WithoutFocusMovingEnterIsOk) {
  TestDlg dlg;
  dlg.m_bEnterMovesFocus = false;
  dlg.accept = false;
  ShowAndWait(&dlg);
  dlg.first->setFocus();
  // The Enter key of the number pad has its own key code and modifier, so it is tried besides
  // Return.
  QTest::keyClick(dlg.first, Qt::Key_Enter, Qt::KeypadModifier);
  EXPECT_EQ(dlg.checks, 1);
  EXPECT_TRUE(dlg.isVisible());  // CheckAndApply said no
  dlg.accept = true;
  QTest::keyClick(dlg.first, Qt::Key_Return);
  EXPECT_FALSE(dlg.isVisible());
  EXPECT_EQ(dlg.result(), IDOK);
}

TEST_F(DlgTest, OkRefusesAnIncompleteDate) {
  kvtest::MessageBoxRecorder boxes;
  boxes.Queue(KVID_OK);  // 日期输入不完整！
  TestDlg dlg;
  dlg.second->SetInputMask("TIMESTRING", 111, -1);
  ShowAndWait(&dlg);
  // Six digits give year and month; the day is still missing.
  QTest::keyClicks(dlg.second, "200603");
  EXPECT_EQ(dlg.second->text(), "200603");
  // Moves the focus away, so finding it in the second field afterwards shows that OK put it back
  // there.
  dlg.first->setFocus();
  dlg.ok->click();
  EXPECT_TRUE(dlg.isVisible());
  // The dates are looked at before CheckAndApply, which therefore never sees half a date.
  EXPECT_EQ(dlg.checks, 0);
  EXPECT_EQ(boxes.Texts(), QStringList({"日期输入不完整！"}));
  EXPECT_TRUE(dlg.second->hasFocus());
  // Puts the cursor behind the six digits, so 15 is added to make 20060315 and replaces nothing.
  QTest::keyClick(dlg.second, Qt::Key_End);
  QTest::keyClicks(dlg.second, "15");
  dlg.ok->click();
  EXPECT_EQ(dlg.result(), IDOK);
}

TEST_F(DlgTest, OnlyDatesTheUserCanFinishHoldOkBack) {
  kvtest::MessageBoxRecorder boxes;
  TestDlg dlg;
  // A read-only date the program left unfinished, and a text that was there
  // before its field got a mask: neither is the user's to finish.
  dlg.first->SetInputMask("TIMESTRING", 111, -1);
  dlg.first->setText("200603");
  dlg.first->setReadOnly(true);
  dlg.second->setText("abc");
  dlg.second->SetInputMask("STRING DIGIT", -1, -1);
  ShowAndWait(&dlg);
  dlg.ok->click();
  EXPECT_TRUE(boxes.Calls().isEmpty());
  // One call shows that OK went past the date check with both odd fields still in place.
  EXPECT_EQ(dlg.checks, 1);
  EXPECT_EQ(dlg.result(), IDOK);
}

TEST_F(DlgTest, CancelAndEscapeCloseWithCancel) {
  TestDlg dlg;
  ShowAndWait(&dlg);
  QTest::keyClick(&dlg, Qt::Key_Escape);
  EXPECT_FALSE(dlg.isVisible());
  EXPECT_EQ(dlg.result(), IDCANCEL);
  // Cancelling must not check or apply what was typed.
  EXPECT_EQ(dlg.checks, 0);
}

TEST_F(DlgTest, ContextMenuEntriesAndTheirState) {
  TestDlg dlg;
  dlg.disabledId = ID_CHANGE_BACKGROUND;
  ShowAndWait(&dlg);
  QStringList texts;
  QList<bool> enabled;
  {
    // Watches before the event is sent, because the menu's loop runs inside sendEvent. Texts and
    // states are copied while the menu is open, and the block ends this watch before the next one
    // starts.
    uitest::MenuWatch watch([&](QMenu* shown) {
      for (QAction* a : shown->actions()) {
        texts << a->text();
        enabled << a->isEnabled();
      }
      // Without this the menu's loop would go on and sendEvent would not return.
      shown->close();
    });
    QContextMenuEvent inside(QContextMenuEvent::Mouse, QPoint(5, 5), dlg.mapToGlobal(QPoint(5, 5)));
    QApplication::sendEvent(&dlg, &inside);
    ASSERT_TRUE(watch.Seen());
  }
  EXPECT_EQ(texts, QStringList({"帮助(&H)\tF1", "计算器\tF12", "改变背景图案..."}));
  // Help is greyed: there is no help file.
  EXPECT_EQ(enabled, QList<bool>({false, true, false}));

  // From the keyboard, or outside the dialog's area: no menu. A menu the
  // dialog shows runs its loop inside the event's handling.
  uitest::MenuWatch none([](QMenu* shown) { shown->close(); });
  QContextMenuEvent keyboard(QContextMenuEvent::Keyboard, QPoint(5, 5), QPoint(5, 5));
  QApplication::sendEvent(&dlg, &keyboard);
  QContextMenuEvent outside(QContextMenuEvent::Mouse, QPoint(-5, -5), dlg.mapToGlobal(QPoint(-5, -5)));
  QApplication::sendEvent(&dlg, &outside);
  EXPECT_FALSE(none.Seen());
  EXPECT_EQ(QApplication::activePopupWidget(), nullptr);
}

TEST_F(DlgTest, CalculatorFromTheContextMenuCommand) {
  TestDlg dlg;
  ShowAndWait(&dlg);
  QString title;
  // Starts as true, so the check at the end also fails if the callback never ran.
  bool sendEnabled = true;
  // Arranged beforehand, because the command opens a modal dialog and returns after it has closed.
  // The callback reads what it needs, then rejects the dialog to let the command finish.
  uitest::WhenModal([&](QWidget* w) {
    ASSERT_NE(w, nullptr);
    title = w->windowTitle();
    sendEnabled = KvFindCtrl(w, IDC_CALC_SEND)->isEnabled();
    static_cast<QDialog*>(w)->reject();
  });
  dlg.OnCmdMsg(ID_CALCULATOR);
  EXPECT_EQ(title, "晴川宇计算器");
  EXPECT_FALSE(sendEnabled);
}

TEST_F(DlgTest, ChangeBackgroundCopiesIntoTheUsersFolder) {
  kvtest::MessageBoxRecorder boxes;
  const QString source = kvtest::NewTempDir() + "/chosen.bmp";
  uitest::SaveSolidBmp(source, QSize(6, 6), Qt::yellow);
  TestDlg dlg;
  ShowAndWait(&dlg);
  dlg.chosen = source;
  dlg.OnCmdMsg(ID_CHANGE_BACKGROUND);
  const QString own = UserPicture(QString::number(kId));
  // The dialog's own path is offered even though no file is there yet.
  EXPECT_EQ(dlg.offered, own);
  ASSERT_TRUE(QFile::exists(own));
  EXPECT_EQ(dlg.m_nBkMode, CKvDlg::kStretch);
  EXPECT_EQ(dlg.grab().toImage().pixelColor(3, 3), QColor(Qt::yellow));
  // The picture is copied, not moved.
  EXPECT_TRUE(QFile::exists(source));

  // Choosing the dialog's own file again copies nothing.
  const QDateTime before = QFileInfo(own).lastModified();
  // Lets the clock move on, so a second copy would show as a later file time.
  QTest::qWait(20);
  dlg.chosen = own;
  dlg.OnCmdMsg(ID_CHANGE_BACKGROUND);
  EXPECT_EQ(QFileInfo(own).lastModified(), before);
  EXPECT_TRUE(boxes.Calls().isEmpty());
}

TEST_F(DlgTest, FailedCopyKeepsTheOldPicture) {
  kvtest::MessageBoxRecorder boxes;
  boxes.Queue(KVID_OK);  // 拷贝文件失败！
  const QString own = UserPicture(QString::number(kId));
  // The subfolder keeps the folder from being empty, so it cannot simply be removed to make way
  // for the copy.
  QDir().mkpath(own + "/blocked");  // a folder where the picture would go
  const QString dir = kvtest::NewTempDir();
  uitest::SaveSolidBmp(dir + "/old.bmp", QSize(6, 6), Qt::blue);
  uitest::SaveSolidBmp(dir + "/chosen.bmp", QSize(6, 6), Qt::yellow);
  TestDlg dlg;
  ShowAndWait(&dlg);
  dlg.SetBackground(dir + "/old.bmp", CKvDlg::kStretch);
  dlg.chosen = dir + "/chosen.bmp";
  dlg.OnCmdMsg(ID_CHANGE_BACKGROUND);
  EXPECT_TRUE(QFileInfo(own).isDir());
  // Cleared away before the ASSERT, which may end the test. SetUp removes files and could not
  // remove this folder, so it would block the later tests.
  QDir(own).removeRecursively();
  ASSERT_EQ(boxes.Calls().size(), 1);
  EXPECT_EQ(boxes.Calls()[0].text, "拷贝文件失败！");
  EXPECT_EQ(boxes.Calls()[0].type & 0xF0, unsigned(KVMB_ICONERROR));
  // The picture set before the failed change is still the one drawn.
  EXPECT_EQ(dlg.grab().toImage().pixelColor(3, 3), QColor(Qt::blue));
}

// Adds a store of window positions that all position dialogs share through a static setting, new
// for each test.
class PosDlgTest : public DlgTest {
 protected:
  void SetUp() override {
    DlgTest::SetUp();
    CKvPosDlg::SetWndPosStore(&store);
  }
  // The store dies with the fixture, so the shared setting must not go on pointing to it.
  void TearDown() override { CKvPosDlg::SetWndPosStore(nullptr); }
  CKvWndPosStore store;
};

class PosDlg : public CKvPosDlg {
 public:
  // Each one has the same number, so the place saved by one is found by the next.
  PosDlg() : CKvPosDlg(kId) { resize(200, 100); }
};

TEST_F(PosDlgTest, ReopensWhereItWasClosed) {
  {
    PosDlg dlg;
    ShowAndWait(&dlg);
    dlg.move(100, 80);
    // OK saves the position; the block then destroys the dialog, so the next one can know the
    // place from the store alone.
    dlg.OnOK();
  }
  QRect r;
  // A result below 0 would mean that nothing is stored under this number.
  ASSERT_GE(store.Find(kId, &r), 0);
  PosDlg again;
  ShowAndWait(&again);
  EXPECT_EQ(again.pos(), QPoint(100, 80));
  // Cancel remembers too, unless told not to.
  again.move(120, 90);
  again.OnCancel();
  store.Find(kId, &r);
  EXPECT_EQ(r.topLeft(), QPoint(120, 90));
  PosDlg third;
  third.m_bSaveOnCancel = false;
  ShowAndWait(&third);
  third.move(10, 10);
  third.OnCancel();
  store.Find(kId, &r);
  // Still the place of the second dialog: the third was moved to (10, 10) but did not save it.
  EXPECT_EQ(r.topLeft(), QPoint(120, 90));
}

TEST_F(PosDlgTest, APositionHalfOffTheScreenOpensCentred) {
  const QRect screen = QGuiApplication::primaryScreen()->availableGeometry();
  {
    PosDlg dlg;
    ShowAndWait(&dlg);
    // Of the 200 x 100 dialog about 51 columns and 31 rows stay on the screen, too little to
    // reopen it there.
    dlg.move(screen.right() - 50, screen.bottom() - 30);
    dlg.OnOK();
  }
  PosDlg again;
  ShowAndWait(&again);
  // Centre and top left corner must both be on the screen, so the title can be reached again.
  EXPECT_TRUE(screen.contains(again.geometry().center()));
  EXPECT_TRUE(screen.contains(again.geometry().topLeft()));
}

// A monitor that is gone: the dialog opens centred, not pushed to an edge.
TEST_F(PosDlgTest, APositionOffEveryScreenOpensCentred) {
  const QRect screen = QGuiApplication::primaryScreen()->availableGeometry();
  {
    PosDlg dlg;
    ShowAndWait(&dlg);
    dlg.move(screen.right() + 3000, screen.bottom() + 2000);
    dlg.OnOK();
  }
  PosDlg again;
  ShowAndWait(&again);
  const QPoint centre = again.geometry().center();
  // One pixel of play, because halving odd sizes rounds.
  EXPECT_LE(qAbs(centre.x() - screen.center().x()), 1);
  EXPECT_LE(qAbs(centre.y() - screen.center().y()), 1);
}

}  // namespace
