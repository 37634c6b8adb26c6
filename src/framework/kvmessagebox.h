#pragma once
// The one message-box function of the program. Every message the program
// shows goes through KvMessageBox, so that a test can read its text and
// answer it (KvSetMessageBoxHandler) without a window ever appearing.
#include <QString>

#include <functional>

class QWidget;

// Button sets, icons and default buttons, combined with "|" as one `type`.
enum KvMbType : unsigned {
  KVMB_OK = 0x0,
  KVMB_OKCANCEL = 0x1,
  KVMB_ABORTRETRYIGNORE = 0x2,
  KVMB_YESNOCANCEL = 0x3,
  KVMB_YESNO = 0x4,
  KVMB_RETRYCANCEL = 0x5,
  KVMB_ICONERROR = 0x10,
  KVMB_ICONQUESTION = 0x20,
  KVMB_ICONWARNING = 0x30,
  KVMB_ICONINFORMATION = 0x40,
  KVMB_DEFBUTTON2 = 0x100,
  KVMB_DEFBUTTON3 = 0x200,
};

// Answers.
enum KvMbAnswer : int {
  KVID_OK = 1,
  KVID_CANCEL = 2,
  KVID_ABORT = 3,
  KVID_RETRY = 4,
  KVID_IGNORE = 5,
  KVID_YES = 6,
  KVID_NO = 7,
};

struct KvMessageBoxCall {
  QString text;
  QString caption;
  unsigned type = KVMB_OK;
};

// Shows a modal message box and returns the button pressed. An empty caption
// shows the product's name (KvSetMessageBoxCaption), else the program's.
int KvMessageBox(const QString& text, const QString& caption = QString(), unsigned type = KVMB_OK,
                 QWidget* parent = nullptr);

// The caption of message boxes that name none: the product's name, set at
// start-up.
void KvSetMessageBoxCaption(const QString& caption);
QString KvMessageBoxCaption();

// Replaces the dialog by `handler` (tests); an empty handler restores the
// dialog. Returns the previous handler.
using KvMessageBoxHandler = std::function<int(const KvMessageBoxCall&)>;
KvMessageBoxHandler KvSetMessageBoxHandler(KvMessageBoxHandler handler);

// The default answer of a type when nobody can answer (Esc): Cancel or No
// where present, else OK.
int KvMessageBoxDefaultAnswer(unsigned type);
