#include "support/testnets.h"

#include <gtest/gtest.h>

#include <QAbstractEventDispatcher>
#include <QApplication>
#include <QDialog>
#include <QElapsedTimer>
#include <QEvent>
#include <QPointer>
#include <QSet>
#include <QTimer>
#include <QWidget>

#include <algorithm>
#include <iostream>

#include "support/testsupport.h"

namespace kvtest {

int FailAtUnexpectedBox(const KvMessageBoxCall& call) {
  const int answer = KvMessageBoxDefaultAnswer(call.type);
  ADD_FAILURE() << "unexpected message box \"" << call.caption.toStdString() << "\": " << call.text.toStdString()
                << " (answered " << answer << ", as Esc answers it)";
  return answer;
}

QString DescribeWindow(const QWidget* w) {
  QString out = QStringLiteral("\"%1\" (%2").arg(w->windowTitle(), QString::fromLatin1(w->metaObject()->className()));
  if (!w->objectName().isEmpty()) out += QStringLiteral(" ") + w->objectName();
  return out + QStringLiteral(")");
}

namespace {

// Closes `w` as Esc closes it; a window that refuses (a dialog that asks
// first and hears No) is hidden, which ends its exec() all the same. A dialog
// hidden while it was still being shown runs its loop unseen and hears no
// more of a hide: it is shown again to be ended.
void CloseAsEsc(QWidget* w) {
  QPointer<QWidget> p(w);
  if (auto* dialog = qobject_cast<QDialog*>(w)) {
    if (!dialog->isVisible()) dialog->show();
    dialog->reject();
  } else {
    w->close();
  }
  if (p && p->isVisible()) p->hide();
}

// The watch over modal windows. A test drives a modal dialog from the event
// loop the dialog runs: a timer it set before exec() (uitest::WhenModal), a
// key it sends, a predicate it waits on. Every one of these either keeps the
// loop busy (qWaitFor and qWait spin processEvents without ever waiting) or
// ends a wait within moments. A dialog that nothing drives leaves the loop
// waiting, woken only by the dialog's own timers (a caret's blink).
//
// So the watch counts the time the loop spends waiting for events
// (QAbstractEventDispatcher::aboutToBlock to the next event it delivers) at
// the same modal window, with no key or mouse event since; work, however
// long, counts nothing. When the waits add up to the patience, the window is
// forgotten: the running test fails naming it and the window is closed as Esc
// closes it, so that exec() returns and the test runs on to its end. A timer
// of its own wakes the loop to look while a modal window is up, and only
// then, so that a loop with no modal window waits exactly as before.
//
// Whatever drives it, a modal window is up for a bounded time: one still up
// after kLimitFactor times the patience fails the test the same way and is
// closed. No driver keeps a window that long, and a watch whose count some
// event reset for good (a driver that never ends, a fault of the count
// itself) ends the window there instead of holding the suite until ctest's
// timeout.
class ModalWatch : public QObject {
 public:
  ModalWatch() {
    tick_.setTimerType(Qt::CoarseTimer);
    connect(&tick_, &QTimer::timeout, this, &ModalWatch::Look);
    auto* dispatcher = QAbstractEventDispatcher::instance();
    connect(dispatcher, &QAbstractEventDispatcher::aboutToBlock, this, &ModalWatch::AboutToWait);
    connect(dispatcher, &QAbstractEventDispatcher::awake, this, &ModalWatch::WaitEnded);
    qApp->installEventFilter(this);
    SetPatience(patience_);
  }

  int SetPatience(int ms) {
    const int old = patience_;
    patience_ = ms;
    tick_.setInterval(std::clamp(ms / 4, 10, 500));
    return old;
  }

  static constexpr int kLimitFactor = 12;

 protected:
  bool eventFilter(QObject*, QEvent* e) override {
    WaitEnded();
    Follow(QApplication::activeModalWidget());
    switch (e->type()) {
      case QEvent::KeyPress:
      case QEvent::KeyRelease:
      case QEvent::ShortcutOverride:
      case QEvent::MouseButtonPress:
      case QEvent::MouseButtonRelease:
      case QEvent::MouseButtonDblClick:
      case QEvent::Wheel:
        waitedMs_ = 0;  // the window is being driven
        break;
      default:
        break;
    }
    return false;
  }

 private:
  // The modal window up now becomes the watched one: its waits and its time
  // up count from here.
  void Follow(QWidget* modal) {
    if (modal == watched_) return;
    watched_ = modal;
    waitedMs_ = 0;
    upFor_.start();
    if (modal && !tick_.isActive()) tick_.start();
  }

  void AboutToWait() {
    QWidget* modal = QApplication::activeModalWidget();
    Follow(modal);
    if (!modal) {
      tick_.stop();
      waitingSince_.invalidate();
      return;
    }
    if (!tick_.isActive()) tick_.start();
    waitingSince_.start();
  }

  void WaitEnded() {
    if (!waitingSince_.isValid()) return;
    waitedMs_ += waitingSince_.elapsed();
    waitingSince_.invalidate();
  }

  void Look() {
    QWidget* modal = QApplication::activeModalWidget();
    if (!modal || modal != watched_) return;
    const qint64 limit = qint64(patience_) * kLimitFactor;
    const bool overLimit = upFor_.elapsed() >= limit;
    if (!overLimit && waitedMs_ < patience_) return;
    waitedMs_ = 0;
    watched_ = nullptr;
    if (overLimit)
      ADD_FAILURE() << "modal window " << DescribeWindow(modal).toStdString() << " still open after " << limit
                    << " ms, however it was driven (closed as Esc closes it)";
    else
      ADD_FAILURE() << "modal window " << DescribeWindow(modal).toStdString() << " waited at with nobody to close it"
                    << " (closed as Esc closes it)";
    CloseAsEsc(modal);
  }

  QTimer tick_;
  QPointer<QWidget> watched_;
  QElapsedTimer upFor_;
  QElapsedTimer waitingSince_;
  qint64 waitedMs_ = 0;
  int patience_ = 5000;
};

ModalWatch*& Watch() {
  static ModalWatch* watch = nullptr;
  return watch;
}

// At every test's end, before its result is printed (listeners hear of a
// test's end last added first), a modal window the test left open fails it.
class ModalWindowsAtTestEnd : public ::testing::EmptyTestEventListener {
  void OnTestEnd(const ::testing::TestInfo&) override { CloseModalWindowsLeftOpen("left open at the test's end"); }
};

}  // namespace

int CloseModalWindowsLeftOpen(const char* why) {
  int closed = 0;
  QSet<QWidget*> tried;
  while (QWidget* w = QApplication::activeModalWidget()) {
    if (tried.contains(w)) break;  // it would not close
    tried.insert(w);
    ADD_FAILURE() << "modal window " << DescribeWindow(w).toStdString() << " " << why << " (closed as Esc closes it)";
    CloseAsEsc(w);
    ++closed;
  }
  return closed;
}

int SetModalPatienceMs(int ms) { return Watch() ? Watch()->SetPatience(ms) : ms; }

void InstallTestNets() {
  KvSetMessageBoxHandler(FailAtUnexpectedBox);
  if (!Watch()) Watch() = new ModalWatch;
  ::testing::UnitTest::GetInstance()->listeners().Append(new ModalWindowsAtTestEnd);
}

}  // namespace kvtest

namespace kvtest {

MessageBoxRecorder::MessageBoxRecorder() {
  previous_ = KvSetMessageBoxHandler([this](const KvMessageBoxCall& call) {
    calls_.append(call);
    if (!answers_.isEmpty()) return answers_.takeFirst();
    if (fallback == kEscAnswer) return KvMessageBoxDefaultAnswer(call.type);
    return fallback >= 0 ? fallback : FailAtUnexpectedBox(call);
  });
}

MessageBoxRecorder::~MessageBoxRecorder() {
  KvSetMessageBoxHandler(std::move(previous_));
  // An answer left over was queued for a box that never came: said, not
  // failed, as a test may queue for a box it only meets on some paths.
  if (!answers_.isEmpty())
    std::cerr << "note: " << answers_.size() << " message box answer(s) queued and never asked for\n";
}

QStringList MessageBoxRecorder::Texts() const {
  QStringList out;
  for (const auto& c : calls_) out.append(c.text);
  return out;
}

}  // namespace kvtest
