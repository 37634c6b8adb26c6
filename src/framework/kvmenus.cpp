#include "framework/kvmenus.h"

#include <QAction>
#include <QActionEvent>
#include <QApplication>
#include <QBitmap>
#include <QKeyEvent>
#include <QKeySequence>
#include <QMenu>
#include <QMenuBar>
#include <QPixmap>
#include <QStyle>
#include <QStyleOptionMenuItem>
#include <QTimer>
#include <QToolBar>
#include <QVariant>

#include <algorithm>

#include "framework/kvcommands.h"
#include "res/kvresources.h"

namespace {

// A menu built from a table: each item shows its text as the menu names it,
// the key after a tab included, and no other key. Qt adds an action's first
// key to a text without a key part; a command's action is one for every
// menu of the window, and a key the window's table gives it is not named
// by every menu that lists it.
class CKvTableMenu : public QMenu {
 public:
  using QMenu::QMenu;

 protected:
  void initStyleOption(QStyleOptionMenuItem* option, const QAction* action) const override {
    QMenu::initStyleOption(option, action);
    if (action && !action->isSeparator()) option->text = action->text();
  }
};

// A letter that several items of a menu share moves to the next of them
// that can be chosen on each press, round the menu, and chooses nothing:
// Enter does. Qt would go to the first item with the letter each time,
// and a greyed one there (it cannot be current) would keep the others out
// of reach. A letter of one item alone is left to Qt, which chooses it.
class CKvSharedLetters : public QObject {
 public:
  explicit CKvSharedLetters(QMenu* menu) : QObject(menu) { menu->installEventFilter(this); }

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    auto* menu = qobject_cast<QMenu*>(watched);
    if (!menu || event->type() != QEvent::KeyPress) return false;
    const auto* key = static_cast<QKeyEvent*>(event);
    // The keys Qt takes as an item's letter: alone, with Shift or with Alt.
    if (key->modifiers() & ~(Qt::ShiftModifier | Qt::AltModifier | Qt::KeypadModifier)) return false;
    if (key->text().size() != 1 || !key->text()[0].isLetterOrNumber()) return false;
    const char16_t letter = key->text()[0].toUpper().unicode();
    const QList<QAction*> items = menu->actions();
    QList<QAction*> sharing;
    for (QAction* a : items) {
      if (a->isSeparator() || !a->isVisible()) continue;
      const QKeySequence mnemonic = QKeySequence::mnemonic(a->text());
      if (!mnemonic.isEmpty() && int(mnemonic[0].key()) == int(letter)) sharing.append(a);
    }
    if (sharing.size() < 2) return false;
    const qsizetype at = items.indexOf(menu->activeAction());  // -1: from the top
    for (qsizetype step = 1; step <= items.size(); ++step) {
      QAction* next = items[(at + step) % items.size()];
      if (sharing.contains(next) && next->isEnabled()) {
        menu->setActiveAction(next);
        break;
      }
    }
    return true;
  }
};

void CycleSharedLetters(QMenu* menu) {
  for (QObject* child : menu->children())
    if (dynamic_cast<CKvSharedLetters*>(child)) return;
  new CKvSharedLetters(menu);
}

// Adds lines[i..] of depth `depth` to `menu`; returns the index after them.
// `make` gives the action of a command id.
template <typename MakeAction>
int FillMenu(QMenu* menu, const KvMenuRes& res, int i, int depth, MakeAction& make) {
  CycleSharedLetters(menu);
  while (i < res.count && res.lines[i].depth >= depth) {
    const KvMenuLine& line = res.lines[i];
    if (line.depth > depth) {  // deeper lines without a popup above them: skip
      ++i;
      continue;
    }
    const QString text = QString::fromUtf8(line.text ? line.text : "");
    if (line.id == kvMenuPopup) {
      QMenu* sub = new CKvTableMenu(text, menu);
      menu->addMenu(sub);
      i = FillMenu(sub, res, i + 1, depth + 1, make);
      continue;
    }
    if (line.id == 0) {
      menu->addSeparator();
    } else {
      QAction* a = make(line.id, text);
      menu->addAction(a);
      KvSetMenuItemText(menu, a, text);
    }
    ++i;
  }
  return i;
}

// The start of popup `index` (a depth-0 popup line); -1 when there is none.
int FindPopup(const KvMenuRes& res, int index) {
  int seen = 0;
  for (int i = 0; i < res.count; ++i) {
    if (res.lines[i].depth != 0 || res.lines[i].id != kvMenuPopup) continue;
    if (seen++ == index) return i;
  }
  return -1;
}

// The texts a menu gives its items, by command: the action of a command is
// one for every menu, bar and key of the window, while each menu names it in
// the words of its own table.
const char* const kItemTextsProperty = "kvItemTexts";

void ShowOwnTexts(QMenu* menu) {
  const QVariantHash texts = menu->property(kItemTextsProperty).toHash();
  if (texts.isEmpty()) return;
  for (QAction* a : menu->actions()) {
    const auto it = texts.constFind(QString::number(KvActionId(a)));
    // Setting a text tells every menu and button of the action: only when
    // it is another one.
    if (it != texts.constEnd() && a->text() != it->toString()) a->setText(it->toString());
  }
}

void RefreshOnShow(QMenu* menu, CKvCommandSet* commands) {
  QObject::connect(menu, &QMenu::aboutToShow, commands, [menu, commands] {
    ShowOwnTexts(menu);
    commands->UpdateMenu(menu);
  });
  for (QMenu* sub : menu->findChildren<QMenu*>(Qt::FindDirectChildrenOnly)) RefreshOnShow(sub, commands);
}

// The maker of menu items that are the set's shared actions.
auto SetAction(CKvCommandSet* commands) {
  return [commands](int id, const QString& text) {
    QAction* a = commands->Action(id);
    a->setText(text);
    return a;
  };
}

}  // namespace

CKvMenuBar::CKvMenuBar(QWidget* parent) : QMenuBar(parent) {
  m_focusConnection = connect(qApp, &QApplication::focusChanged, this, &CKvMenuBar::OnFocusChanged);
}

// Cut before QWidget's destructor moves the focus: the slot must never run
// on a bar whose own parts are gone.
CKvMenuBar::~CKvMenuBar() { disconnect(m_focusConnection); }

void CKvMenuBar::OnFocusChanged(QWidget* old, QWidget* now) {
  if (now != this) return;
  // The widget of this window the keyboard came from; not the bar's own
  // menus, nor a dialog the keyboard came back from.
  if (old && old != this && old->window() == window()) m_returnTo = old;
  // Back from a dialog a command opened, the window gives the keyboard to
  // the bar if the bar had it when the command was chosen.
  GiveKeyboardBackLater();
}

bool CKvMenuBar::event(QEvent* event) {
  // Qt's shortcut map hands a key several titles share to the next of them
  // on every press, and remembers where it was from one use of the bar to
  // the next: a fresh Alt+F would open 文件 once and 格式 the next time.
  if (event->type() == QEvent::Shortcut) {
    const auto* shortcut = static_cast<QShortcutEvent*>(event);
    if (shortcut->isAmbiguous() && OpenTitleOfSharedLetter(shortcut->key())) return true;
  }
  return QMenuBar::event(event);
}

bool CKvMenuBar::OpenTitleOfSharedLetter(const QKeySequence& letter) {
  if (letter.isEmpty()) return false;
  QList<QAction*> titles;
  for (QAction* a : actions())
    if (a->isVisible() && a->isEnabled() && !a->isSeparator() && QKeySequence::mnemonic(a->text()) == letter)
      titles.append(a);
  if (titles.isEmpty()) return false;
  const qsizetype current = titles.indexOf(activeAction());
  QAction* const target = titles[current < 0 ? 0 : (current + 1) % titles.size()];
  if (QApplication::activePopupWidget()) {
    setActiveAction(target);
    return true;
  }
  // With no menu open the bar's own letter key does it as Alt with a letter
  // of one title does: the first with the letter when none is current, else
  // the next after the current one, its menu open at its first item.
  const QString text = QString(QChar(int(letter[0].key()))).toLower();
  QKeyEvent press(QEvent::KeyPress, letter[0].key(), Qt::AltModifier, text);
  QMenuBar::keyPressEvent(&press);
  if (activeAction() != target) setActiveAction(target);
  return true;
}

void CKvMenuBar::keyPressEvent(QKeyEvent* event) {
  QMenuBar::keyPressEvent(event);
  GiveKeyboardBackIfIdle();
}

void CKvMenuBar::actionEvent(QActionEvent* event) {
  QMenuBar::actionEvent(event);
  // A menu closed, with a command or without: once the command has run,
  // the keyboard goes back unless the bar holds it on purpose.
  if (event->type() == QEvent::ActionAdded)
    if (QMenu* menu = event->action()->menu())
      connect(menu, &QMenu::aboutToHide, this, &CKvMenuBar::GiveKeyboardBackLater, Qt::UniqueConnection);
}

void CKvMenuBar::GiveKeyboardBackLater() {
  QTimer::singleShot(0, this, &CKvMenuBar::GiveKeyboardBackIfIdle);
}

void CKvMenuBar::GiveKeyboardBackIfIdle() {
  // The bar holds the keyboard on purpose only with a title current (after
  // Alt, or Esc out of a menu) or while one of its menus is open.
  if (!hasFocus() || activeAction() || QApplication::activePopupWidget()) return;
  QWidget* to = m_returnTo;
  if (to && to->window() == window() && to->isVisible() && to->isEnabled())
    to->setFocus(Qt::MenuBarFocusReason);
  else
    clearFocus();  // the keys go to the window and its shortcuts
}

void CKvMenuBar::initStyleOption(QStyleOptionMenuItem* option, const QAction* action) const {
  QMenuBar::initStyleOption(option, action);
  // The styles draw a title highlighted only while its menu is open
  // ("sunken"); with the keyboard on the bar the current title is drawn so
  // too.
  if (action && action == activeAction() && hasFocus()) option->state |= QStyle::State_Sunken;
}

bool KvBuildMenuBar(QMenuBar* bar, int menuId, CKvCommandSet* commands) {
  const KvMenuRes* res = KvFindMenu(menuId);
  if (!res) return false;
  KvBuildMenuBar(bar, *res, commands);
  return true;
}

int KvMenuBarGeneration(const QMenuBar* bar) { return bar ? bar->property("kvMenuGeneration").toInt() : 0; }

void KvBuildMenuBar(QMenuBar* bar, const KvMenuRes& menuRes, CKvCommandSet* commands) {
  const KvMenuRes* res = &menuRes;
  // The menus the bar holds go with their titles (later: one of them may be
  // the menu whose command is building the bar anew). Cleared titles alone
  // would leave them behind, a set of menus for every window opened.
  for (QAction* a : bar->actions())
    if (QMenu* menu = a->menu(); menu && menu->parent() == bar) menu->deleteLater();
  bar->clear();
  bar->setProperty("kvMenuGeneration", KvMenuBarGeneration(bar) + 1);
  auto make = SetAction(commands);
  for (int i = 0; i < res->count;) {
    const KvMenuLine& line = res->lines[i];
    if (line.depth != 0) {
      ++i;
      continue;
    }
    if (line.id != kvMenuPopup) {  // a command directly on the bar
      if (line.id != 0) bar->addAction(make(line.id, QString::fromUtf8(line.text)));
      ++i;
      continue;
    }
    QMenu* menu = new CKvTableMenu(QString::fromUtf8(line.text), bar);
    bar->addMenu(menu);
    i = FillMenu(menu, *res, i + 1, 1, make);
    RefreshOnShow(menu, commands);
  }
}

QMenu* KvBuildPopup(int menuId, int index, CKvCommandSet* commands, QWidget* parent) {
  const KvMenuRes* res = KvFindMenu(menuId);
  if (!res) return nullptr;
  const int start = FindPopup(*res, index);
  if (start < 0) return nullptr;
  auto make = SetAction(commands);
  QMenu* menu = new CKvTableMenu(QString::fromUtf8(res->lines[start].text), parent);
  FillMenu(menu, *res, start + 1, 1, make);
  RefreshOnShow(menu, commands);
  return menu;
}

QMenu* KvCreatePopupMenu(int menuId, int index, QWidget* parent) {
  const KvMenuRes* res = KvFindMenu(menuId);
  if (!res) return nullptr;
  const int start = FindPopup(*res, index);
  if (start < 0) return nullptr;
  auto* menu = new QMenu(QString::fromUtf8(res->lines[start].text), parent);
  auto make = [menu](int id, const QString& text) {
    auto* a = new QAction(text, menu);
    KvSetActionId(a, id);
    return a;
  };
  FillMenu(menu, *res, start + 1, 1, make);
  return menu;
}

void KvSetMenuItemText(QMenu* menu, QAction* action, const QString& text) {
  if (!menu || !action) return;
  if (action->text() != text) action->setText(text);
  QVariantHash texts = menu->property(kItemTextsProperty).toHash();
  texts.insert(QString::number(KvActionId(action)), text);
  menu->setProperty(kItemTextsProperty, texts);
}

void KvRemoveMenuEntries(QMenu* menu, std::initializer_list<int> ids) {
  for (QAction* a : menu->actions())
    if (const int id = KvActionId(a); id && std::find(ids.begin(), ids.end(), id) != ids.end()) menu->removeAction(a);
}

QAction* KvInsertMenuEntry(QMenu* menu, QAction* before, int id, const QString& text) {
  auto* a = new QAction(text, menu);
  KvSetActionId(a, id);
  menu->insertAction(before, a);
  return a;
}

int KvTrackPopupMenu(QMenu* menu, const QPoint& globalPos) {
  if (!menu) return 0;
  QAction* chosen = menu->exec(globalPos);
  return KvActionId(chosen);
}

bool KvInstallAccelerators(QWidget* window, int accelId, CKvCommandSet* commands) {
  const KvAccelRes* res = KvFindAccelerators(accelId);
  if (!res) return false;
  KvInstallAccelerators(window, *res, commands);
  return true;
}

void KvInstallAccelerators(QWidget* window, const KvAccelRes& accels, CKvCommandSet* commands) {
  const KvAccelRes* res = &accels;
  for (int i = 0; i < res->count; ++i) {
    QAction* a = commands->Action(res->lines[i].command);
    const QKeySequence key(QString::fromLatin1(res->lines[i].key), QKeySequence::PortableText);
    // The table takes the key over from another command of the set: two
    // actions with one key in one window would both stay silent.
    for (int other : commands->Ids())
      if (QAction* o = commands->FindAction(other); o && o != a && o->shortcuts().contains(key)) {
        QList<QKeySequence> keys = o->shortcuts();
        keys.removeAll(key);
        o->setShortcuts(keys);
      }
    QList<QKeySequence> keys = a->shortcuts();
    if (!keys.contains(key)) keys.append(key);
    a->setShortcuts(keys);
    a->setShortcutContext(Qt::WindowShortcut);
    if (!window->actions().contains(a)) window->addAction(a);
  }
}

QList<QIcon> KvLoadImageStrip(const QPixmap& strip, int imageWidth, int maskRgb) {
  QList<QIcon> icons;
  if (strip.isNull() || imageWidth <= 0) return icons;
  QPixmap all = strip;
  if (maskRgb >= 0) all.setMask(all.createMaskFromColor(QColor::fromRgb(QRgb(maskRgb)), Qt::MaskInColor));
  for (int x = 0; x + imageWidth <= all.width(); x += imageWidth)
    icons.append(QIcon(all.copy(x, 0, imageWidth, all.height())));
  return icons;
}

bool KvBuildToolBar(QToolBar* bar, int toolBarId, CKvCommandSet* commands) {
  const KvToolBarRes* res = KvFindToolBar(toolBarId);
  if (!res) return false;
  KvBuildToolBar(bar, *res, commands);
  return true;
}

void KvBuildToolBar(QToolBar* bar, const KvToolBarRes& toolBar, CKvCommandSet* commands) {
  const KvToolBarRes* res = &toolBar;
  bar->clear();
  const QList<QIcon> icons = KvLoadImageStrip(KvLoadBitmap(res->picture), res->imageWidth, res->maskRgb);
  int image = 0;
  for (int i = 0; i < res->count; ++i) {
    const int id = res->buttons[i];
    if (id == 0) {
      bar->addSeparator();
      continue;
    }
    KvAddToolButton(bar, id, commands, image < icons.size() ? icons[image] : QIcon());
    ++image;
  }
}

namespace {
QByteArray ButtonIconProperty(int id) { return QByteArrayLiteral("kvButtonIcon") + QByteArray::number(id); }
}  // namespace

void KvShowToolBarIcons(QToolBar* bar) {
  if (!bar) return;
  for (QAction* a : bar->actions()) {
    const QVariant kept = bar->property(ButtonIconProperty(KvActionId(a)).constData());
    if (!kept.isValid()) continue;
    const QIcon icon = kept.value<QIcon>();
    // Setting an icon tells every button and menu of the action: only when
    // it is another one.
    if (a->icon().cacheKey() != icon.cacheKey()) a->setIcon(icon);
  }
}

QAction* KvAddToolButton(QToolBar* bar, int id, CKvCommandSet* commands, const QIcon& picture) {
  QAction* a = commands->Action(id);
  // The bar's own picture, else the command's picture of the resources or
  // the icon theme.
  const QIcon icon = picture.isNull() ? KvLoadIcon(id) : picture;
  if (!icon.isNull()) {
    a->setIcon(icon);
    // Bars of other windows show the same action with pictures of their
    // own: the bar keeps its picture to show again (KvShowToolBarIcons).
    bar->setProperty(ButtonIconProperty(id).constData(), QVariant::fromValue(icon));
  }
  // The tip: the text after "\n" of the command's string, else the name the
  // user knows it by from the menus; never the bare number.
  const QString text = KvLoadString(id);
  const qsizetype nl = text.indexOf(QLatin1Char('\n'));
  QString tip = nl >= 0 ? text.mid(nl + 1) : QString();
  if (tip.isEmpty()) tip = KvCommandName(id);
  if (!tip.isEmpty()) {
    a->setToolTip(tip);
    if (a->text().isEmpty()) a->setText(tip);
  }
  bar->addAction(a);
  return a;
}
