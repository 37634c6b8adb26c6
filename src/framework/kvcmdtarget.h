#pragma once
// Commands by numeric id.
//
// A menu item, tool button or accelerator carries a command id. When the user
// picks it, the id is offered to a chain of command targets in order; the
// first target that maps the id runs it. In a multiple-document frame the
// chain is: the active view, its document, the child frame, the main frame and
// the application (CKvFrameBase::GetCommandChain). A dialog is its own chain.
//
// At idle time every command the user can see is asked for its state: the
// chain is walked again and the first target with an update handler for the
// id sets it (enabled, checked, text) on a CKvCmdUI. A target that maps the
// command but has no update handler leaves it enabled; a command that no
// target maps is disabled.
//
// A target maps its commands in its constructor:
//   MapCommand(ID_CALCULATOR, [this] { OnCalculator(); });
//   MapUpdate(ID_FILE_SAVE, [this](CKvCmdUI& ui) { ui.Enable(!m_bReadOnly); });
// A derived class maps after its base, and its mapping wins.
#include <QList>
#include <QString>

#include <functional>
#include <vector>

class QWidget;

// The state of one command, filled by an update handler.
class CKvCmdUI {
 public:
  explicit CKvCmdUI(int id) : m_nID(id) {}

  int GetID() const { return m_nID; }
  void Enable(bool on = true) { m_bEnabled = on; }
  // Shows a check mark (a pressed tool button) or none.
  void SetCheck(bool on = true) { m_nCheck = on ? 1 : 0; }
  void SetText(const QString& text) {
    m_strText = text;
    m_bHasText = true;
  }

  bool IsEnabled() const { return m_bEnabled; }
  // -1 when no handler spoke of a check mark.
  int GetCheck() const { return m_nCheck; }
  bool HasText() const { return m_bHasText; }
  const QString& GetText() const { return m_strText; }

 private:
  int m_nID;
  bool m_bEnabled = true;
  int m_nCheck = -1;
  bool m_bHasText = false;
  QString m_strText;
};

class CKvCmdTarget {
 public:
  using CommandHandler = std::function<void()>;
  using RangeHandler = std::function<void(int id)>;
  using UpdateHandler = std::function<void(CKvCmdUI&)>;

  CKvCmdTarget() = default;
  virtual ~CKvCmdTarget() = default;
  CKvCmdTarget(const CKvCmdTarget&) = delete;
  CKvCmdTarget& operator=(const CKvCmdTarget&) = delete;

  // Runs the command when this target maps it; false when it does not.
  // Override to pass commands on to objects of your own (panes, splitters).
  virtual bool OnCmdMsg(int id);
  // Sets the command's state when this target knows the command: through
  // its update handler, or enabled when it only maps the command. False
  // when it knows nothing of it.
  virtual bool OnUpdateCmdUI(CKvCmdUI& ui);

  bool HasCommandHandler(int id) const;

 protected:
  void MapCommand(int id, CommandHandler handler);
  void MapCommandRange(int first, int last, RangeHandler handler);
  void MapUpdate(int id, UpdateHandler handler);
  void MapUpdateRange(int first, int last, UpdateHandler handler);

 private:
  struct Entry {
    int first;
    int last;
    RangeHandler command;
    UpdateHandler update;
  };
  const Entry* FindCommand(int id) const;
  const Entry* FindUpdate(int id) const;
  std::vector<Entry> m_entries;
};

// A chain of command targets, asked in order.
using KvCmdChain = QList<CKvCmdTarget*>;

// Offers the command to the chain; true when a target ran it.
bool KvRouteCommand(const KvCmdChain& chain, int id);
// Asks the chain for the command's state; false (and `ui` disabled) when no
// target knows the command.
bool KvRouteUpdate(const KvCmdChain& chain, CKvCmdUI& ui);

// A window that decides the chain of the commands it and its children
// receive (the main frame, a dialog).
class CKvCmdChainSource {
 public:
  virtual ~CKvCmdChainSource() = default;
  virtual KvCmdChain GetCommandChain() = 0;
};

// The chain for commands raised in `widget` (a context menu, a button): the
// chain of the nearest enclosing CKvCmdChainSource; without one, the command
// targets among the widget and its parents, innermost first, then the
// application.
KvCmdChain KvCommandChainFor(QWidget* widget);
bool KvRouteCommandFrom(QWidget* widget, int id);

// Tests: told the id of every command a target is about to run, whatever
// started it (a menu item, a button, a key, a handler running another
// command: the outer one first). An empty hook stops it. Returns the
// previous hook.
using KvCommandRunHook = std::function<void(int id)>;
KvCommandRunHook KvSetCommandRunHook(KvCommandRunHook hook);

// The application's command target, last in every frame's chain (null: none).
void KvSetAppCmdTarget(CKvCmdTarget* target);
CKvCmdTarget* KvGetAppCmdTarget();

// Control ids: dialogs and bars name their controls by number.
void KvSetCtrlId(QWidget* widget, int id);
// The control id of `widget`; 0 when it has none.
int KvGetCtrlId(const QWidget* widget);
// The first descendant of `parent` with that id; null when none.
QWidget* KvFindCtrl(const QWidget* parent, int id);
