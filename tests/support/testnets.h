#pragma once
// The nets under every test: what nobody in the test answers fails the test
// that met it, names what it was, and is closed as Esc closes it, so that the
// test goes on to its end instead of waiting at a window nobody sees.
#include <QString>

#include "framework/kvmessagebox.h"

class QWidget;

namespace kvtest {

// Fails the running test at a message box nobody was told to expect and
// returns the answer Esc gives it.
int FailAtUnexpectedBox(const KvMessageBoxCall& call);

// Sets the nets up for the whole process (once, after the application is
// made and before the tests run): the message box handler, the watch over
// modal windows and the check at every test's end.
void InstallTestNets();

// Every modal window still open fails the running test with its name and
// `why`, and is closed as Esc closes it. Returns how many there were.
int CloseModalWindowsLeftOpen(const char* why);

// How long the event loop may wait idle at one modal window, nothing put to
// it, before the window counts as forgotten; however it is driven, a modal
// window up twelve times as long fails the test and is closed too. Returns
// the previous value.
int SetModalPatienceMs(int ms);

// "打印预览" (CKvPreviewDlg): a window as a failure names it.
QString DescribeWindow(const QWidget* w);

}  // namespace kvtest
