#pragma once
// Menus, tool bars and accelerators built from the resource tables
// (res/kvresources.h).
//
// A window that routes commands through a chain (the main frame) builds them
// with its CKvCommandSet, so that one action per id serves the menu item, the
// tool button and the key. A window that handles the chosen command itself
// (a dialog's context menu) takes a popup with actions of its own and reads
// the chosen id (KvTrackPopupMenu).
//
// In every menu built here a letter that several items share moves to the
// next of them that can be chosen on each press, round the menu, as Windows
// menus do; Enter chooses it. A letter of one item chooses it at once.
#include <QIcon>
#include <QList>
#include <QMenuBar>
#include <QPoint>
#include <QPointer>

#include <initializer_list>

class CKvCommandSet;
struct KvAccelRes;
struct KvMenuRes;
struct KvToolBarRes;
class QAction;
class QActionEvent;
class QKeyEvent;
class QMenu;
class QPixmap;
class QStyleOptionMenuItem;
class QString;
class QToolBar;
class QWidget;

// The main frame's menu bar. While it holds the keyboard (after Alt, or
// after Esc closed one of its menus) its current title shows highlighted,
// as it does while that title's menu is open: the user sees that the keys
// go to the bar until Esc gives them back.
//
// Once the bar holds the keyboard no more (Esc, a command chosen, a menu
// closed), the widget that had the keyboard before the bar took it has it
// again. Qt's bar remembers that widget itself, but takes itself for it
// when Alt with a letter comes while it already holds the keyboard (Alt+F,
// Esc, Alt+E): it would then keep the keys, with no title current, and
// arrows and the window's keys would go nowhere until a click.
class CKvMenuBar : public QMenuBar {
  Q_OBJECT
 public:
  explicit CKvMenuBar(QWidget* parent = nullptr);
  ~CKvMenuBar() override;

 protected:
  void initStyleOption(QStyleOptionMenuItem* option, const QAction* action) const override;
  bool event(QEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
  void actionEvent(QActionEvent* event) override;

 private:
  // Alt with a letter several titles share: the first of them when the bar
  // is not in keyboard mode, else the next after the current one.
  bool OpenTitleOfSharedLetter(const QKeySequence& letter);
  void OnFocusChanged(QWidget* old, QWidget* now);
  // The keyboard back to the widget that had it, when the bar has it with
  // no title current and none of its menus open (now, or once the work
  // under way is done).
  void GiveKeyboardBackIfIdle();
  void GiveKeyboardBackLater();

  QPointer<QWidget> m_returnTo;
  QMetaObject::Connection m_focusConnection;
};

// Fills `bar` with the popups of menu table `menuId` (clearing it first);
// false when there is no such table.
bool KvBuildMenuBar(QMenuBar* bar, int menuId, CKvCommandSet* commands);
void KvBuildMenuBar(QMenuBar* bar, const KvMenuRes& menu, CKvCommandSet* commands);
// How many times KvBuildMenuBar filled `bar`: what was added to a bar after
// one filling is gone once the number moved on.
int KvMenuBarGeneration(const QMenuBar* bar);

// Popup `index` of menu table `menuId` with the set's actions; null when the
// table or the popup does not exist. The menu refreshes its items' state as
// it opens.
QMenu* KvBuildPopup(int menuId, int index, CKvCommandSet* commands, QWidget* parent);

// Popup `index` of menu table `menuId` with actions of its own, each carrying
// its command id (KvActionId); null when the table or popup does not exist.
QMenu* KvCreatePopupMenu(int menuId, int index, QWidget* parent);

// Gives `action` the text `text` in `menu`: now, and each time the menu
// opens. A command's action is one for every menu of the window (and its
// buttons and key), and each menu built from a table names it in its own
// table's words (a context menu, the main frame's menu and a document
// window's name one command three ways): the menu that opens shows its own.
// The menus built from the tables do this for every item, and show each
// item's text alone: never a key the text does not name after a tab.
void KvSetMenuItemText(QMenu* menu, QAction* action, const QString& text);

// Removes the entries of these command ids from `menu`.
void KvRemoveMenuEntries(QMenu* menu, std::initializer_list<int> ids);
// Inserts an entry for command `id` before `before` (at the end when null).
QAction* KvInsertMenuEntry(QMenu* menu, QAction* before, int id, const QString& text);

// Shows the popup at a screen position and returns the id of the chosen
// command, 0 when none was chosen.
int KvTrackPopupMenu(QMenu* menu, const QPoint& globalPos);

// Gives the set's actions the keys of accelerator table `accelId` and makes
// them work anywhere in `window`; false when there is no such table.
bool KvInstallAccelerators(QWidget* window, int accelId, CKvCommandSet* commands);
void KvInstallAccelerators(QWidget* window, const KvAccelRes& accels, CKvCommandSet* commands);

// Fills `bar` with the buttons of tool-bar table `toolBarId` (clearing it
// first): the set's actions with their images, and tips from the string
// table (the text after "\n" of the command's string); false when there is
// no such table.
bool KvBuildToolBar(QToolBar* bar, int toolBarId, CKvCommandSet* commands);
void KvBuildToolBar(QToolBar* bar, const KvToolBarRes& toolBar, CKvCommandSet* commands);

// Adds the set's action of command `id` to `bar` as a button: `picture`, or
// when null the command's picture (KvLoadIcon), and its tip from the string
// table or its menu name. The action routes through the set's chain.
QAction* KvAddToolButton(QToolBar* bar, int id, CKvCommandSet* commands, const QIcon& picture = QIcon());

// Shows `bar`'s own pictures on its buttons again. A command's action is one
// for every window, and each window's bar gives it the picture of its own
// table: the window that becomes active calls this for its bars.
void KvShowToolBarIcons(QToolBar* bar);

// Cuts a picture that holds images side by side, `imageWidth` pixels each,
// into icons; `maskRgb` (0xRRGGBB, or -1 for none) becomes transparent.
QList<QIcon> KvLoadImageStrip(const QPixmap& strip, int imageWidth, int maskRgb);
