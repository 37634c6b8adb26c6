#pragma once
// Actions by command id and the idle-time refresh of their state.
//
// A CKvCommandSet holds one QAction per command id for one window (the main
// frame). Menus, tool bars and accelerators built from the resource tables
// (kvmenus.h) share these actions. Triggering an action routes its id
// through the window's command chain (kvcmdtarget.h); at idle time, and just
// before a menu opens, every action asks the chain for its state.
#include <QHash>
#include <QList>
#include <QObject>

#include <functional>

#include "framework/kvcmdtarget.h"

class QAction;
class QMenu;

// Emits idle() when the event loop of the user-interface thread has nothing
// left to do and is about to wait, once after each event that can change
// what the idle work shows (input, activation, timers, queued calls). The
// echoes of the idle work itself (repaints, layout, title and action
// changes) do not start it again, so a loop that settles stays asleep. Idle
// work must be cheap and must not block.
class CKvIdle : public QObject {
  Q_OBJECT
 public:
  static CKvIdle* Instance();
  // Runs the idle work now (tests, or after a change that must show at once).
  static void RunNow();
  // How many times the idle work ran (tests read it to see the loop settle).
  static quint64 RunCount();

 signals:
  void idle();

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  CKvIdle();
  void Hook();
  void Emit();
  bool m_bHooked = false;
  bool m_bRunning = false;
  bool m_bPending = true;
  quint64 m_nRuns = 0;
};

class CKvCommandSet : public QObject {
  Q_OBJECT
 public:
  using ChainProvider = std::function<KvCmdChain()>;

  // `chain` gives the targets to ask; it is called for every command.
  explicit CKvCommandSet(ChainProvider chain, QObject* parent = nullptr);
  ~CKvCommandSet() override;

  // The action of a command, made on first use.
  QAction* Action(int id);
  // The action of a command; null when none was made.
  QAction* FindAction(int id) const;
  QList<int> Ids() const { return m_actions.keys(); }

  // Routes the command through the chain; true when a target ran it.
  bool Execute(int id);
  // The same, for a command the user gave (its action triggered by a key,
  // a menu item or a button): only when the chain enables it now.
  bool ExecuteIfEnabled(int id);
  // Asks the chain for the state of the command and shows it on its action.
  void Update(int id);
  // Updates every action; runs at idle time while auto update is on (the default).
  void UpdateAll();
  // Updates the actions of one menu (called as it opens).
  void UpdateMenu(QMenu* menu);
  void SetAutoUpdate(bool on);

 signals:
  // A menu of the set's actions is opening: whoever adds entries of their
  // own to it (the window menu's list of windows) does so now.
  void menuOpening(QMenu* menu);

 private:
  void Apply(QAction* action, const CKvCmdUI& ui);
  ChainProvider m_chain;
  QHash<int, QAction*> m_actions;
  QMetaObject::Connection m_idle;
};

// The command id an action stands for (set by CKvCommandSet and the menu
// builders); 0 for other actions.
int KvActionId(const QAction* action);
void KvSetActionId(QAction* action, int id);
