// Flat buttons, the DIB document and the docking bar.
#include <gtest/gtest.h>

#include <QBuffer>
#include <QFile>
#include <QMainWindow>
#include <QMenu>
#include <QTest>

#include "framework/kvcommands.h"
#include "framework/kvdocview.h"
#include "framework/kvmenus.h"
#include "res/kvresources.h"
#include "support/testsupport.h"
#include "ui/kvbar.h"
#include "ui/kvbutton.h"
#include "ui/kvdib.h"
#include "uitestutil.h"

namespace {

// Sends the enter event straight to the widget, so the hover code runs without moving the real
// pointer. sendEvent returns after the handler has finished, and a check can follow at once.
void Enter(QWidget* w) {
  QEnterEvent e(QPointF(3, 3), w->mapToGlobal(QPointF(3, 3)), w->mapToGlobal(QPointF(3, 3)));
  QApplication::sendEvent(w, &e);
}
void Leave(QWidget* w) {
  QEvent e(QEvent::Leave);
  QApplication::sendEvent(w, &e);
}

// Two buttons side by side in a shown window, which owns and deletes them. Each is 12 x 12, so its
// pixels run from 0 to 11 both ways.
class ButtonTest : public ::testing::Test {
 protected:
  void SetUp() override {
    QCursor::setPos(700, 500);  // the pointer away from the buttons
    host.resize(60, 30);
    a = new CKvButton(&host);
    b = new CKvButton(&host);
    a->setGeometry(2, 2, 12, 12);
    b->setGeometry(20, 2, 12, 12);
    host.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&host));
  }
  // grab() paints the button anew into a picture, so the check sees its present state without
  // waiting for a paint event. The coordinates are the button's own.
  QRgb At(CKvButton* button, int x, int y) { return button->grab().toImage().pixel(x, y); }
  QWidget host;
  CKvButton* a;
  CKvButton* b;
};

TEST_F(ButtonTest, FlatButtonShowsItsFrameOnlyUnderThePointer) {
  const QPalette& pal = a->palette();
  EXPECT_EQ(At(a, 0, 0), pal.button().color().rgb());
  Enter(a);
  EXPECT_EQ(CKvButton::HoverButton(), a);
  EXPECT_EQ(At(a, 0, 0), pal.light().color().rgb());
  // (11, 11) is the last pixel of a 12 x 12 button: light at the top left and dark at the bottom
  // right make a raised frame.
  EXPECT_EQ(At(a, 11, 11), pal.dark().color().rgb());
  // One hover frame at a time.
  Enter(b);
  EXPECT_EQ(CKvButton::HoverButton(), b);
  // No leave event was sent to the first button. Its frame has to go because the second one took
  // over the hover.
  EXPECT_EQ(At(a, 0, 0), pal.button().color().rgb());
  Leave(b);
  EXPECT_EQ(CKvButton::HoverButton(), nullptr);
}

TEST_F(ButtonTest, PressedButtonIsSunkenWithItsIconMoved) {
  a->SetButtonIcon(KvLoadImageStrip(KvLoadBitmap(IDB_BAR_BUTTONS), 13, 0x00FF00).value(0), 13, 13);
  EXPECT_EQ(a->GetIconWidth(), 13);
  // The icon is 13 x 13 and the button 12 x 12, yet the icon's rectangle is the button's own.
  EXPECT_EQ(a->IconRect(), a->rect());
  QTest::mousePress(a, Qt::LeftButton, {}, QPoint(5, 5));
  // Pressing moves the rectangle from (0, 0) to (1, 1) and keeps its size.
  EXPECT_EQ(a->IconRect(), a->rect().translated(1, 1));
  EXPECT_EQ(At(a, 0, 0), a->palette().dark().color().rgb());
  // Released outside: the flat look again, no click.
  bool clicked = false;
  QObject::connect(a, &CKvButton::clicked, [&] { clicked = true; });
  // (40, 20) is in the button's own coordinates, well outside its 12 x 12 area, so the release
  // must not count as a click.
  QTest::mouseMove(a, QPoint(40, 20));
  QTest::mouseRelease(a, Qt::LeftButton, {}, QPoint(40, 20));
  EXPECT_FALSE(clicked);
  EXPECT_EQ(At(a, 0, 0), a->palette().button().color().rgb());
}

TEST_F(ButtonTest, ButtonThatIsNotFlatAlwaysHasItsFrame) {
  a->SetFlat(false);
  const QPalette& pal = a->palette();
  // No enter event is sent here: the frame has to show without the pointer.
  EXPECT_EQ(At(a, 0, 0), pal.light().color().rgb());
  // The bottom right edge is two pixels deep, shadow outside at 11 and dark inside at 10; the flat
  // button has dark at 11.
  EXPECT_EQ(At(a, 11, 11), pal.shadow().color().rgb());
  EXPECT_EQ(At(a, 10, 10), pal.dark().color().rgb());
}

TEST(Dib, LoadsAndShowsPictures) {
  kvtest::MessageBoxRecorder boxes;
  const QString dir = kvtest::NewTempDir();
  // Seven pixels at 24 bits make 21 bytes, which a BMP pads to 24 a row, so the comparison of
  // bytes below covers the padding too.
  uitest::SaveBmp(dir + "/c.bmp", QSize(7, 5), [](int x, int) { return x < 3 ? QColor(Qt::red) : QColor(Qt::green); });
  CDib dib;
  ASSERT_TRUE(dib.LoadFromFile(dir + "/c.bmp"));
  EXPECT_EQ(dib.GetBitCount(), 24);
  QSize size;
  const QImage img = dib.CreateBitmap(&size).toImage();
  EXPECT_EQ(size, QSize(7, 5));
  EXPECT_EQ(img.pixelColor(1, 1), QColor(Qt::red));
  QBuffer out;
  out.open(QIODevice::WriteOnly);
  EXPECT_TRUE(dib.Store(&out));
  QFile f(dir + "/c.bmp");
  f.open(QIODevice::ReadOnly);
  // Store must give back the file byte for byte, headers included, not just a picture that looks
  // the same.
  EXPECT_EQ(out.data(), f.readAll());
  EXPECT_TRUE(boxes.Calls().isEmpty());
}

TEST(Dib, OneBitPicturesShowBlackAndWhite) {
  const QString path = kvtest::NewTempDir() + "/m.bmp";
  // A two-colour picture whose colour table says red and blue.
  QImage mono(4, 2, QImage::Format_Mono);
  mono.setColorTable({qRgb(255, 0, 0), qRgb(0, 0, 255)});
  mono.fill(0);
  // Every pixel has index 0 but this one, which has index 1. By the colour table they would be red
  // and blue.
  mono.setPixel(3, 1, 1);
  ASSERT_TRUE(mono.save(path, "BMP"));
  CDib dib;
  ASSERT_TRUE(dib.LoadFromFile(path));
  EXPECT_EQ(dib.GetBitCount(), 1);
  // Taken before the bitmap is made, to show that drawing in black and white leaves the loaded
  // bytes, with their red and blue table, as they were.
  const QByteArray before = dib.GetData();
  const QImage shown = dib.CreateBitmap(nullptr).toImage();
  EXPECT_EQ(shown.pixelColor(0, 0), QColor(Qt::black));
  EXPECT_EQ(shown.pixelColor(3, 1), QColor(Qt::white));
  EXPECT_EQ(dib.GetData(), before);
}

TEST(Dib, FailuresAreReported) {
  const QString dir = kvtest::NewTempDir();
  // The first file is long enough but has the wrong signature; the second has the right one but
  // ends after 6 bytes, inside the 14-byte file header. Empty bytes mean that no file is written,
  // so opening fails.
  const struct {
    const char* name;
    QByteArray bytes;
    const char* message;
  } cases[] = {
      {"x.bmp", QByteArray("XX") + QByteArray(100, '\0'), "不是有效的位图文件！"},
      {"short.bmp", QByteArray("BM1234"), "不是有效的位图文件！"},
      {"missing.bmp", QByteArray(), "打开文档失败。"},
  };
  for (const auto& c : cases) {
    const QString path = dir + "/" + c.name;
    if (!c.bytes.isEmpty()) {
      // The file object ends with this block, which closes it and puts the bytes on disk before
      // LoadFromFile opens the same path.
      QFile f(path);
      f.open(QIODevice::WriteOnly);
      f.write(c.bytes);
    }
    kvtest::MessageBoxRecorder boxes;
    boxes.Queue(KVID_OK);
    CDib dib;
    EXPECT_FALSE(dib.LoadFromFile(path)) << c.name;
    EXPECT_EQ(boxes.Texts(), QStringList({QString::fromUtf8(c.message)})) << c.name;
    // Starts at a size other than zero, so the check below shows that a failed CreateBitmap sets
    // it to 0 x 0 itself.
    QSize size(9, 9);
    EXPECT_TRUE(dib.CreateBitmap(&size).isNull());
    EXPECT_EQ(size, QSize(0, 0));
  }
}

// ---- Docking bar ----

class Frame : public CKvFrameBase {
 public:
  // Counts the command instead of opening a calculator, so a test can tell whether and how often
  // it arrived.
  Frame() { MapCommand(ID_CALCULATOR, [this] { ++calculator; }); }
  int calculator = 0;
};

// A frame with one bar docked at its left. Adding the bar to the frame makes the frame its parent,
// which deletes it, so the fixture keeps a plain pointer.
class BarTest : public ::testing::Test {
 protected:
  void SetUp() override {
    frame.resize(800, 600);
    bar = new CKvBar;
    bar->SetButtonImageList(KvLoadImageStrip(KvLoadBitmap(IDB_BAR_BUTTONS), 13, 0x00FF00));
    ASSERT_TRUE(bar->CreateBar(&frame, 43101, "文档模板目录", 250, 150));
    bar->setWidget(new QWidget);
    frame.addDockWidget(Qt::LeftDockWidgetArea, bar);
    frame.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&frame));
    Settle();
  }
  // Docking and resizing finish through posted events, and handling one may post another, hence
  // several passes before positions are read.
  static void Settle() {
    for (int i = 0; i < 5; ++i) QCoreApplication::processEvents();
  }
  // Ends floating first, so it works from either state; adding a bar that is already docked moves
  // it to the new side.
  void DockAt(Qt::DockWidgetArea area) {
    bar->setFloating(false);
    frame.addDockWidget(area, bar);
    Settle();
  }
  Frame frame;
  CKvBar* bar;
};

TEST_F(BarTest, DockSidesAndCaptionButtons) {
  EXPECT_EQ(bar->GetDockBarId(), IDW_DOCKBAR_LEFT);
  EXPECT_TRUE(bar->IsVertDocked());
  EXPECT_EQ(bar->windowTitle(), "文档模板目录");
  EXPECT_EQ(KvGetCtrlId(bar), 43101);
  CKvButton* hide = bar->GetHideButton();
  CKvButton* flt = bar->GetFloatButton();
  ASSERT_TRUE(hide->isVisible() && flt->isVisible());
  // Docked at the left: the hide button is the rightmost, the float button to its left.
  EXPECT_EQ(hide->y(), flt->y());
  // 14 is the button's width of 12 and a gap of 2.
  EXPECT_EQ(hide->x() - flt->x(), 14);
  EXPECT_EQ(hide->size(), QSize(12, 12));
  EXPECT_EQ(hide->toolTip(), "Hide Docked Window");
  EXPECT_EQ(flt->toolTip(), "Minimize Docked Window");

  DockAt(Qt::TopDockWidgetArea);
  EXPECT_EQ(bar->GetDockBarId(), IDW_DOCKBAR_TOP);
  EXPECT_TRUE(bar->IsHorzDocked());
  // Docked at the top: the hide button sits above the float button.
  EXPECT_EQ(hide->x(), flt->x());
  EXPECT_EQ(flt->y() - hide->y(), 14);
  // At the top the caption runs down the bar's side instead of across it, which is why the buttons
  // are stacked.
  EXPECT_TRUE(bar->features() & QDockWidget::DockWidgetVerticalTitleBar);

  DockAt(Qt::BottomDockWidgetArea);
  EXPECT_EQ(bar->GetDockBarId(), IDW_DOCKBAR_BOTTOM);
  DockAt(Qt::RightDockWidgetArea);
  EXPECT_EQ(bar->GetDockBarId(), IDW_DOCKBAR_RIGHT);
}

TEST_F(BarTest, FloatingBarHasNoCaptionStrip) {
  bar->GetFloatButton()->click();
  Settle();
  EXPECT_TRUE(bar->isFloating());
  EXPECT_TRUE(bar->IsUndocked());
  EXPECT_EQ(bar->GetDockBarId(), 0);
  EXPECT_FALSE(bar->GetHideButton()->isVisible());
  EXPECT_FALSE(bar->GetFloatButton()->isVisible());
  // The floating size is the 250 x 150 given to CreateBar.
  EXPECT_EQ(bar->size(), QSize(250, 150));
  // The same command that floats a bar docks it again, on the side it left.
  bar->OnCmdMsg(ID_BAR_FLOAT);
  Settle();
  EXPECT_EQ(bar->GetDockBarId(), IDW_DOCKBAR_LEFT);
  EXPECT_TRUE(bar->GetHideButton()->isVisible());
}

TEST_F(BarTest, HideButtonHidesTheBar) {
  bar->GetHideButton()->click();
  EXPECT_FALSE(bar->isVisible());
}

TEST_F(BarTest, EachStateKeepsItsOwnSize) {
  // While docked at a side only the width of 250 counts; at the top, further down, only the height
  // of 150 does.
  EXPECT_EQ(bar->width(), 250);
  frame.resizeDocks({bar}, {300}, Qt::Horizontal);  // the user drags the edge
  Settle();
  EXPECT_EQ(bar->width(), 300);
  EXPECT_EQ(bar->m_szVert.width(), 300);

  DockAt(Qt::TopDockWidgetArea);
  EXPECT_EQ(bar->height(), 150);
  frame.resizeDocks({bar}, {120}, Qt::Vertical);
  Settle();
  EXPECT_EQ(bar->m_szHorz.height(), 120);
  // The height dragged at the top must not disturb the width kept for the sides, so docking left
  // again gives 300, not the first 250.
  EXPECT_EQ(bar->m_szVert.width(), 300);

  DockAt(Qt::LeftDockWidgetArea);
  EXPECT_EQ(bar->width(), 300);
  // Never below the minimum.
  frame.resizeDocks({bar}, {5}, Qt::Horizontal);
  Settle();
  EXPECT_GE(bar->width(), 32);
}

TEST_F(BarTest, GripperLeavesRoomForTheButtons) {
  QWidget* caption = bar->titleBarWidget();
  ASSERT_NE(caption, nullptr);
  const int w = caption->width();
  const QColor face = caption->palette().button().color(), light = caption->palette().light().color();
  // With buttons the gripper stops short of this pixel and the plain face shows; at x = 10 its
  // light line is there. Without buttons the line runs on through this pixel too.
  EXPECT_EQ(caption->grab().toImage().pixelColor(w - 33, 6), face);
  EXPECT_EQ(caption->grab().toImage().pixelColor(10, 6), light);
  bar->m_bCaptionButtons = false;
  DockAt(Qt::LeftDockWidgetArea);
  caption->update();
  EXPECT_EQ(caption->grab().toImage().pixelColor(w - 33, 6), light);
}

TEST_F(BarTest, ContextMenuCommandsGoToTheFrame) {
  bar->m_nContextMenuId = IDM_DIALOG_CONTEXT;
  // Set up before the event is sent, because the menu runs its own loop while the event is
  // handled. The callback closes the menu, which ends that loop.
  uitest::MenuWatch watch([](QMenu* menu) {
    for (QAction* a : menu->actions())
      if (KvActionId(a) == ID_CALCULATOR) a->trigger();
    menu->close();
  });
  QContextMenuEvent event(QContextMenuEvent::Keyboard, QPoint(0, 0), QPoint(0, 0));
  QApplication::sendEvent(bar, &event);
  EXPECT_TRUE(watch.Seen());
  EXPECT_EQ(frame.calculator, 1);
}

}  // namespace
