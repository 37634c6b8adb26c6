// The program's style: every kind of control the dialogs use looks different
// while it has the keyboard, however the focus came there.
#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QImage>
#include <QPushButton>
#include <QRadioButton>
#include <QTabBar>
#include <QToolButton>
#include <QTreeWidget>
#include <QVBoxLayout>

#include <functional>

#include "support/testsupport.h"
#include "ui/kvbutton.h"
#include "ui/kvdlg.h"
#include "ui/kvedit.h"
#include "ui/kvlistctrl.h"
#include "ui/kvstepedit.h"
#include "ui/kvstyle.h"
#include "ui/uitestutil.h"

namespace {

// Holds a way to make the control rather than the control itself, since each one is made twice,
// once per dialog. The dialog passed in becomes the parent and so deletes it.
struct Control {
  const char* kind;
  std::function<QWidget*(QWidget*)> make;
};

// With rows, the first one is selected, so the focus has to show beside an existing selection.
// Without rows there is no item to mark, and the list itself has to look different.
QWidget* List(QWidget* parent, bool withRows) {
  auto* list = new CKvListCtrl(parent);
  list->InsertColumns({60, 100}, {"代码", "名称"});
  if (withRows) {
    list->AppendRow({"1", "居民"});
    list->AppendRow({"2", "商户"});
    list->SelectItem(0);
  }
  return list;
}

// Each control is grabbed with the keyboard elsewhere and again once it has
// it, moved there as Enter and the dialogs move it (not by the Tab key), on
// the plain dialog and on a background picture.
TEST(ProgramStyle, EveryKindOfControlShowsThatItHasTheKeyboard) {
  // The test programs' main sets the style up as the program's start-up does.
  ASSERT_TRUE(qobject_cast<CKvStyle*>(QApplication::style()));
  const Control controls[] = {
      {"edit", [](QWidget* p) { return new CKvEdit(p); }},
      {"drop-down list",
       [](QWidget* p) {
         auto* box = new QComboBox(p);
         box->addItems({"1 居民", "2 商户"});
         return box;
       }},
      {"drop-down box with an edit field",
       [](QWidget* p) {
         auto* box = new QComboBox(p);
         // An editable box holds a line edit, so it is painted differently from the plain
         // drop-down list above.
         box->setEditable(true);
         box->addItems({"居民", "商户"});
         return box;
       }},
      {"check box", [](QWidget* p) { return new QCheckBox("销    户：", p); }},
      {"check box with its text on the left",
       [](QWidget* p) {
         auto* box = new QCheckBox("停    费：", p);
         // The reversed layout direction is what puts the text on the left of the box.
         box->setLayoutDirection(Qt::RightToLeft);
         return box;
       }},
      {"radio button", [](QWidget* p) { return new QRadioButton("需要", p); }},
      {"push button", [](QWidget* p) { return new QPushButton("&X.取消", p); }},
      {"default push button",
       [](QWidget* p) {
         auto* button = new QPushButton("&S.确认", p);
         // A default button may already stand out without the focus, so the focus has to add
         // something to that look.
         button->setDefault(true);
         return button;
       }},
      {"list with rows", [](QWidget* p) { return List(p, true); }},
      {"empty list", [](QWidget* p) { return List(p, false); }},
      {"tree",
       [](QWidget* p) {
         auto* tree = new QTreeWidget(p);
         new QTreeWidgetItem(tree, QStringList{"home"});
         return tree;
       }},
      {"read-only text box",
       [](QWidget* p) {
         auto* text = new CKvTextEdit(p);
         text->setPlainText("    恢复数据前应当先从存储介质中选择备份文件。");
         text->setReadOnly(true);
         return text;
       }},
      {"step edit", [](QWidget* p) { return new CKvStepEdit(p); }},
      {"tab bar",
       [](QWidget* p) {
         auto* tabs = new QTabBar(p);
         tabs->addTab("粗体");
         tabs->addTab("斜体");
         tabs->setFocusPolicy(Qt::StrongFocus);
         return tabs;
       }},
      {"tool button",
       [](QWidget* p) {
         auto* button = new QToolButton(p);
         // Only an arrow is drawn, so there is no caption on which the focus could show.
         button->setArrowType(Qt::DownArrow);
         button->setFocusPolicy(Qt::StrongFocus);
         return button;
       }},
      {"bar button", [](QWidget* p) { return new CKvButton(p); }},
  };
  const QString picture = kvtest::NewTempDir("style") + "/back.bmp";
  ASSERT_TRUE(uitest::SaveSolidBmp(picture, QSize(8, 8), QColor(250, 240, 200)));
  // Each pass builds its own dialog and controls, so no background or focus carries over from the
  // plain pass to the picture pass.
  for (bool onPicture : {false, true}) {
    CKvDlg dlg(999);
    auto* layout = new QVBoxLayout(&dlg);
    auto* elsewhere = new CKvEdit(&dlg);
    layout->addWidget(elsewhere);
    // Kept in the order of controls, because the messages below take the name of made[i] from
    // controls[i].
    QList<QWidget*> made;
    for (const Control& c : controls) {
      made << c.make(&dlg);
      layout->addWidget(made.last());
    }
    dlg.show();
    if (onPicture) ASSERT_TRUE(dlg.SetBackground(picture, CKvDlg::kStretch));
    // A widget has the keyboard only while its window is the active one; without this the hasFocus
    // check below could fail for every control.
    QApplication::setActiveWindow(&dlg);
    for (qsizetype i = 0; i < made.size(); ++i) {
      QWidget* control = made[i];
      elsewhere->setFocus();
      // Lets pending focus and paint work finish, so the picture does not catch the control
      // halfway between two states.
      QApplication::processEvents();
      // Both pictures come from the same widget with the same content, so the focus is the only
      // thing the test changes between them.
      const QImage without = control->grab().toImage();
      control->setFocus();
      QApplication::processEvents();
      // Had the control not taken the focus, both pictures could be alike and the next check would
      // wrongly blame the drawing.
      ASSERT_TRUE(control->hasFocus()) << controls[i].kind;
      EXPECT_TRUE(control->grab().toImage() != without) << controls[i].kind << (onPicture ? " on a picture" : "");
    }
  }
}

}  // namespace
