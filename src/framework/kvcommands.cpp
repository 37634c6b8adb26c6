#include "framework/kvcommands.h"

#include <QAbstractEventDispatcher>
#include <QAction>
#include <QCoreApplication>
#include <QEvent>
#include <QMenu>

namespace {
const char kActionIdProperty[] = "kvCommandId";
}

int KvActionId(const QAction* action) {
  return action ? action->property(kActionIdProperty).toInt() : 0;
}

void KvSetActionId(QAction* action, int id) {
  if (action) action->setProperty(kActionIdProperty, id);
}

// ---- CKvIdle ----

CKvIdle* CKvIdle::Instance() {
  static CKvIdle* instance = new CKvIdle;
  instance->Hook();
  return instance;
}

CKvIdle::CKvIdle() = default;

// The dispatcher of the user-interface thread exists once the application
// object does; before that nothing can be idle, so hooking waits for it.
void CKvIdle::Hook() {
  if (m_bHooked || !QCoreApplication::instance()) return;
  if (QAbstractEventDispatcher* d = QAbstractEventDispatcher::instance(QCoreApplication::instance()->thread())) {
    connect(d, &QAbstractEventDispatcher::aboutToBlock, this, &CKvIdle::Emit);
    QCoreApplication::instance()->installEventFilter(this);
    m_bHooked = true;
  }
}

namespace {
// Events that only show a change already made (most of them the idle work's
// own): they never make the idle work run again.
bool IsEchoEvent(QEvent::Type type) {
  switch (type) {
    case QEvent::Paint:
    case QEvent::UpdateRequest:
    case QEvent::UpdateLater:
    case QEvent::LayoutRequest:
    case QEvent::Move:
    case QEvent::Resize:
    case QEvent::Expose:
    case QEvent::WindowTitleChange:
    case QEvent::WindowIconChange:
    case QEvent::IconTextChange:
    case QEvent::ModifiedChange:
    case QEvent::ActionAdded:
    case QEvent::ActionChanged:
    case QEvent::ActionRemoved:
    case QEvent::EnabledChange:
    case QEvent::ReadOnlyChange:
    case QEvent::FontChange:
    case QEvent::PaletteChange:
    case QEvent::StyleChange:
    case QEvent::ChildAdded:
    case QEvent::ChildPolished:
    case QEvent::ChildRemoved:
    case QEvent::Polish:
    case QEvent::PolishRequest:
    case QEvent::DynamicPropertyChange:
    case QEvent::ToolTipChange:
    case QEvent::StatusTip:
    case QEvent::ZOrderChange:
    case QEvent::ShowToParent:
    case QEvent::HideToParent:
    case QEvent::PlatformSurface:
      return true;
    default:
      return false;
  }
}
}  // namespace

bool CKvIdle::eventFilter(QObject* watched, QEvent* event) {
  if (!m_bRunning && !m_bPending && !IsEchoEvent(event->type())) m_bPending = true;
  return QObject::eventFilter(watched, event);
}

void CKvIdle::Emit() {
  // Idle work may itself spin the loop (a repaint); never nest.
  if (m_bRunning || !m_bPending) return;
  m_bRunning = true;
  m_bPending = false;
  ++m_nRuns;
  emit idle();
  m_bRunning = false;
}

void CKvIdle::RunNow() {
  CKvIdle* idle = Instance();
  idle->m_bPending = true;
  idle->Emit();
}

quint64 CKvIdle::RunCount() { return Instance()->m_nRuns; }

// ---- CKvCommandSet ----

CKvCommandSet::CKvCommandSet(ChainProvider chain, QObject* parent)
    : QObject(parent), m_chain(std::move(chain)) {
  SetAutoUpdate(true);
}

CKvCommandSet::~CKvCommandSet() { disconnect(m_idle); }

void CKvCommandSet::SetAutoUpdate(bool on) {
  disconnect(m_idle);
  if (on) m_idle = connect(CKvIdle::Instance(), &CKvIdle::idle, this, &CKvCommandSet::UpdateAll);
}

QAction* CKvCommandSet::FindAction(int id) const { return m_actions.value(id); }

QAction* CKvCommandSet::Action(int id) {
  if (QAction* a = m_actions.value(id)) return a;
  auto* a = new QAction(this);
  KvSetActionId(a, id);
  connect(a, &QAction::triggered, this, [this, id] { ExecuteIfEnabled(id); });
  m_actions.insert(id, a);
  return a;
}

bool CKvCommandSet::Execute(int id) {
  const bool done = KvRouteCommand(m_chain(), id);
  // The command may have changed what is enabled; show it without waiting.
  Update(id);
  return done;
}

bool CKvCommandSet::ExecuteIfEnabled(int id) {
  // An action shows the state of the last idle pass; keys typed quickly
  // (a window opened by one key, a command of the main frame by the next)
  // arrive before the next pass. Asked again now, a command that is greyed
  // in the state it would run in does not run.
  CKvCmdUI ui(id);
  KvRouteUpdate(m_chain(), ui);
  if (!ui.IsEnabled()) {
    if (QAction* action = m_actions.value(id)) Apply(action, ui);
    return false;
  }
  return Execute(id);
}

void CKvCommandSet::Apply(QAction* action, const CKvCmdUI& ui) {
  // Only real changes are written, so that idle updates settle.
  if (action->isEnabled() != ui.IsEnabled()) action->setEnabled(ui.IsEnabled());
  if (ui.GetCheck() >= 0) {
    if (!action->isCheckable()) action->setCheckable(true);
    if (action->isChecked() != (ui.GetCheck() == 1)) action->setChecked(ui.GetCheck() == 1);
  }
  if (ui.HasText() && action->text() != ui.GetText()) action->setText(ui.GetText());
}

void CKvCommandSet::Update(int id) {
  QAction* action = m_actions.value(id);
  if (!action) return;
  CKvCmdUI ui(id);
  KvRouteUpdate(m_chain(), ui);
  Apply(action, ui);
}

void CKvCommandSet::UpdateAll() {
  if (m_actions.isEmpty()) return;
  const KvCmdChain chain = m_chain();
  for (auto it = m_actions.begin(); it != m_actions.end(); ++it) {
    CKvCmdUI ui(it.key());
    KvRouteUpdate(chain, ui);
    Apply(it.value(), ui);
  }
}

void CKvCommandSet::UpdateMenu(QMenu* menu) {
  emit menuOpening(menu);
  const KvCmdChain chain = m_chain();
  for (QAction* action : menu->actions()) {
    const int id = KvActionId(action);
    if (id <= 0 || m_actions.value(id) != action) continue;
    CKvCmdUI ui(id);
    KvRouteUpdate(chain, ui);
    Apply(action, ui);
  }
}
