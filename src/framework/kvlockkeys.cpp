/*
 * Reads the Caps Lock and Num Lock state and shows it in two permanent status bar labels. A
 * reading comes from the replaceable hook when one is set, otherwise from the X server if XKB
 * support is built in and the application runs on X11. The labels refresh on the idle signal, not
 * on key events.
 */
#include "framework/kvlockkeys.h"

#include <QGuiApplication>
#include <QLabel>
#include <QStatusBar>

#include "framework/kvcommands.h"

#ifdef QCFEE_HAVE_XKB
#include <X11/XKBlib.h>
#include <X11/keysym.h>
#endif

namespace {

KvLockKeysHook& Hook() {
  static KvLockKeysHook hook;
  return hook;
}

#ifdef QCFEE_HAVE_XKB
// The locked modifiers of the core keyboard; Num Lock is whichever modifier
// the server maps its key to.
KvLockKeys ReadXkb(Display* display) {
  KvLockKeys keys;
  XkbStateRec state;
  if (XkbGetState(display, XkbUseCoreKbd, &state) != Success) return keys;
  const unsigned numMask = XkbKeysymToModifiers(display, XK_Num_Lock);
  keys.known = true;
  keys.capsLock = (state.locked_mods & LockMask) != 0;
  // If Num Lock maps to 0x10, locked_mods of 0x12 sets both flags, LockMask being 0x02. A zero
  // mask means no modifier carries Num Lock.
  keys.numLock = numMask != 0 && (state.locked_mods & numMask) != 0;
  return keys;
}
#endif

KvLockKeys ReadKeyboard() {
#ifdef QCFEE_HAVE_XKB
  if (auto* x11 = qGuiApp ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr)
    if (Display* display = x11->display()) return ReadXkb(display);
#endif
  return {};
}

}  // namespace

KvLockKeys KvReadLockKeys() { return Hook() ? Hook()() : ReadKeyboard(); }

KvLockKeysHook KvSetLockKeysHook(KvLockKeysHook hook) {
  // The old hook is moved out before being replaced, so a caller can restore it by passing the
  // result back.
  KvLockKeysHook previous = std::move(Hook());
  Hook() = std::move(hook);
  return previous;
}

void KvAddLockKeyPanes(QStatusBar* bar) {
  const QString capsText = QStringLiteral("大写"), numText = QStringLiteral("数字");
  auto* caps = new QLabel(bar);
  auto* num = new QLabel(bar);
  // As wide as their texts whether shown or not, so that nothing moves.
  for (QLabel* l : {caps, num}) l->setFixedWidth(l->fontMetrics().horizontalAdvance(capsText) + 8);
  bar->addPermanentWidget(caps);
  bar->addPermanentWidget(num);
  // With caps as context object, the connection ends when that label is destroyed.
  QObject::connect(CKvIdle::Instance(), &CKvIdle::idle, caps, [caps, num, capsText, numText] {
    const KvLockKeys keys = KvReadLockKeys();
    const QString c = keys.known && keys.capsLock ? capsText : QString();
    const QString n = keys.known && keys.numLock ? numText : QString();
    if (caps->text() != c) caps->setText(c);
    if (num->text() != n) num->setText(n);
  });
}
