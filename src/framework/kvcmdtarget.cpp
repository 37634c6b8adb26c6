#include "framework/kvcmdtarget.h"

#include <QAbstractButton>
#include <QVariant>
#include <QWidget>

#include <utility>

#include "framework/kvactivation.h"
#include "framework/kverroredge.h"
#include "res/kvresources.h"

namespace {
const char kCtrlIdProperty[] = "kvCtrlId";
CKvCmdTarget* g_appTarget = nullptr;

KvCommandRunHook& RunHook() {
  static KvCommandRunHook hook;
  return hook;
}

// What a command does, for the message of a failure: its name from the
// resources, else the text of the target's own button of that id ("&D.删除"
// gives "删除"), else its number.
QString CommandWhat(CKvCmdTarget* target, int id) {
  QString name = KvCommandName(id);
  if (name.isEmpty()) {
    if (auto* button = qobject_cast<QAbstractButton*>(KvFindCtrl(dynamic_cast<QWidget*>(target), id))) {
      name = button->text().remove(u'&');
      if (name.size() > 2 && name[1] == u'.' && name[0].isLetterOrNumber()) name.remove(0, 2);
    }
  }
  if (name.isEmpty()) return QStringLiteral("执行命令 %1").arg(id);
  return QStringLiteral("执行“%1”").arg(name);
}
}  // namespace

void CKvCmdTarget::MapCommand(int id, CommandHandler handler) {
  m_entries.push_back({id, id, [h = std::move(handler)](int) { h(); }, nullptr});
}

void CKvCmdTarget::MapCommandRange(int first, int last, RangeHandler handler) {
  m_entries.push_back({first, last, std::move(handler), nullptr});
}

void CKvCmdTarget::MapUpdate(int id, UpdateHandler handler) {
  m_entries.push_back({id, id, nullptr, std::move(handler)});
}

void CKvCmdTarget::MapUpdateRange(int first, int last, UpdateHandler handler) {
  m_entries.push_back({first, last, nullptr, std::move(handler)});
}

// Later mappings win, so that a derived class overrides its base.
const CKvCmdTarget::Entry* CKvCmdTarget::FindCommand(int id) const {
  for (auto it = m_entries.rbegin(); it != m_entries.rend(); ++it)
    if (it->command && id >= it->first && id <= it->last) return &*it;
  return nullptr;
}

const CKvCmdTarget::Entry* CKvCmdTarget::FindUpdate(int id) const {
  for (auto it = m_entries.rbegin(); it != m_entries.rend(); ++it)
    if (it->update && id >= it->first && id <= it->last) return &*it;
  return nullptr;
}

bool CKvCmdTarget::HasCommandHandler(int id) const { return FindCommand(id) != nullptr; }

bool CKvCmdTarget::OnCmdMsg(int id) {
  const Entry* e = FindCommand(id);
  if (!e) return false;
  // Copy: the handler may remap or destroy this target.
  RangeHandler handler = e->command;
  if (RunHook()) RunHook()(id);
  // The keyboard the command found is the keyboard it leaves, whatever
  // dialogs came and went (noted before the first of them opens).
  CKvKeepKeyboard keyboard;
  // The error edge of every command: a failure is shown, the program goes on.
  KvRunGuarded(CommandWhat(this, id), [&] { handler(id); });
  return true;
}

bool CKvCmdTarget::OnUpdateCmdUI(CKvCmdUI& ui) {
  if (const Entry* e = FindUpdate(ui.GetID())) {
    // Runs at idle time, again and again: a failure disables the command
    // quietly instead of showing a message at every idle pass.
    try {
      e->update(ui);
    } catch (...) {
      ui.Enable(false);
    }
    return true;
  }
  if (FindCommand(ui.GetID())) {
    ui.Enable(true);
    return true;
  }
  return false;
}

bool KvRouteCommand(const KvCmdChain& chain, int id) {
  for (CKvCmdTarget* target : chain)
    if (target && target->OnCmdMsg(id)) return true;
  return false;
}

bool KvRouteUpdate(const KvCmdChain& chain, CKvCmdUI& ui) {
  for (CKvCmdTarget* target : chain)
    if (target && target->OnUpdateCmdUI(ui)) return true;
  ui.Enable(false);
  return false;
}

KvCmdChain KvCommandChainFor(QWidget* widget) {
  KvCmdChain chain;
  for (QWidget* w = widget; w; w = w->parentWidget()) {
    if (auto* source = dynamic_cast<CKvCmdChainSource*>(w)) return source->GetCommandChain();
    if (auto* target = dynamic_cast<CKvCmdTarget*>(w)) chain.append(target);
  }
  if (g_appTarget) chain.append(g_appTarget);
  return chain;
}

bool KvRouteCommandFrom(QWidget* widget, int id) { return KvRouteCommand(KvCommandChainFor(widget), id); }

KvCommandRunHook KvSetCommandRunHook(KvCommandRunHook hook) { return std::exchange(RunHook(), std::move(hook)); }

void KvSetAppCmdTarget(CKvCmdTarget* target) { g_appTarget = target; }
CKvCmdTarget* KvGetAppCmdTarget() { return g_appTarget; }

void KvSetCtrlId(QWidget* widget, int id) {
  if (widget) widget->setProperty(kCtrlIdProperty, id);
}

int KvGetCtrlId(const QWidget* widget) {
  return widget ? widget->property(kCtrlIdProperty).toInt() : 0;
}

QWidget* KvFindCtrl(const QWidget* parent, int id) {
  if (!parent) return nullptr;
  const QList<QWidget*> all = parent->findChildren<QWidget*>();
  for (QWidget* w : all)
    if (KvGetCtrlId(w) == id) return w;
  return nullptr;
}
