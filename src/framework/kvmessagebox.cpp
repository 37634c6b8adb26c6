/*
 * Puts a message to the user, or to an installed handler in place of the dialog, and returns the
 * answer as a KVID_ code. The handler and the default caption are process-wide state, each kept in
 * a function-local static. The low four bits of the type choose the buttons, the next four the
 * icon, and the higher bits the default button.
 */
#include "framework/kvmessagebox.h"

#include <QApplication>
#include <QFontMetrics>
#include <QGridLayout>
#include <QMessageBox>
#include <QPushButton>
#include <QSpacerItem>

namespace {
KvMessageBoxHandler& Handler() {
  static KvMessageBoxHandler handler;
  return handler;
}
}  // namespace

namespace {
QString& DefaultCaption() {
  static QString caption;
  return caption;
}

// The window manager draws the title in the box's bar, beside the window's
// icon and its buttons, mostly in a bold face, and cuts what does not fit
// ("晴川…件"): the box is made at least that wide. The box sizes itself to
// its contents when shown, so the width goes in as an empty row of its grid.
void KeepTitleWhole(QMessageBox* box) {
  // Eight times the font height is added for the icon and buttons: a title 120 pixels wide in a
  // font 16 high asks for 120 + 128 = 248.
  QFont font = QApplication::font("QMdiSubWindowTitleBar");
  font.setBold(true);
  const QFontMetrics fm(font);
  const int width = fm.horizontalAdvance(box->windowTitle()) + 8 * fm.height();
  if (auto* grid = qobject_cast<QGridLayout*>(box->layout()))
    grid->addItem(new QSpacerItem(width, 0, QSizePolicy::Minimum, QSizePolicy::Fixed), grid->rowCount(), 0, 1,
                  grid->columnCount());
}
}  // namespace

void KvSetMessageBoxCaption(const QString& caption) { DefaultCaption() = caption; }

QString KvMessageBoxCaption() {
  return DefaultCaption().isEmpty() ? QApplication::applicationDisplayName() : DefaultCaption();
}

KvMessageBoxHandler KvSetMessageBoxHandler(KvMessageBoxHandler handler) {
  // Moved out before the assignment below, which would otherwise destroy the handler the caller
  // gets back.
  KvMessageBoxHandler old = std::move(Handler());
  Handler() = std::move(handler);
  return old;
}

// Only the button bits count: 0x134 gives 4, a yes/no box, and so KVID_NO.
int KvMessageBoxDefaultAnswer(unsigned type) {
  switch (type & 0xF) {
    case KVMB_OKCANCEL:
    case KVMB_YESNOCANCEL:
    case KVMB_RETRYCANCEL:
      return KVID_CANCEL;
    case KVMB_YESNO:
      return KVID_NO;
    case KVMB_ABORTRETRYIGNORE:
      return KVID_ABORT;
    default:
      return KVID_OK;
  }
}

int KvMessageBox(const QString& text, const QString& caption, unsigned type, QWidget* parent) {
  KvMessageBoxCall call{text, caption, type};
  // The handler gets the caption as passed: an empty one is not replaced by the default here.
  if (Handler()) return Handler()(call);

  QMessageBox box(parent ? parent : QApplication::activeWindow());
  box.setText(text);
  box.setWindowTitle(caption.isEmpty() ? KvMessageBoxCaption() : caption);
  switch (type & 0xF0) {
    case KVMB_ICONERROR: box.setIcon(QMessageBox::Critical); break;
    case KVMB_ICONQUESTION: box.setIcon(QMessageBox::Question); break;
    case KVMB_ICONWARNING: box.setIcon(QMessageBox::Warning); break;
    case KVMB_ICONINFORMATION: box.setIcon(QMessageBox::Information); break;
    default: break;
  }
  struct Btn {
    QString label;
    int answer;
  };
  QList<Btn> buttons;
  const QString ok = QStringLiteral("确定"), cancel = QStringLiteral("取消");
  switch (type & 0xF) {
    case KVMB_OKCANCEL: buttons = {{ok, KVID_OK}, {cancel, KVID_CANCEL}}; break;
    case KVMB_ABORTRETRYIGNORE:
      buttons = {{QStringLiteral("中止"), KVID_ABORT}, {QStringLiteral("重试"), KVID_RETRY},
                 {QStringLiteral("忽略"), KVID_IGNORE}};
      break;
    case KVMB_YESNOCANCEL:
      buttons = {{QStringLiteral("是"), KVID_YES}, {QStringLiteral("否"), KVID_NO}, {cancel, KVID_CANCEL}};
      break;
    case KVMB_YESNO: buttons = {{QStringLiteral("是"), KVID_YES}, {QStringLiteral("否"), KVID_NO}}; break;
    case KVMB_RETRYCANCEL: buttons = {{QStringLiteral("重试"), KVID_RETRY}, {cancel, KVID_CANCEL}}; break;
    default: buttons = {{ok, KVID_OK}}; break;
  }
  // The third button wins if both bits are set. For 0x134 the index is 1, the second button; an
  // index past the last button sets no default.
  const int defIndex = (type & KVMB_DEFBUTTON3) ? 2 : (type & KVMB_DEFBUTTON2) ? 1 : 0;
  QList<QPushButton*> made;
  for (const Btn& b : buttons) made.append(box.addButton(b.label, QMessageBox::AcceptRole));
  if (defIndex < made.size()) box.setDefaultButton(made[defIndex]);
  // All buttons share one role, so Qt cannot work out which of several Esc means; it has to be
  // named.
  const int escAnswer = KvMessageBoxDefaultAnswer(type);
  for (int i = 0; i < buttons.size(); ++i)
    if (buttons[i].answer == escAnswer) box.setEscapeButton(made[i]);
  // Measures the box's title, so it must come after setWindowTitle.
  KeepTitleWhole(&box);
  box.exec();
  // `made` and `buttons` run in parallel, so the clicked button's index finds its answer.
  for (int i = 0; i < made.size(); ++i)
    if (box.clickedButton() == made[i]) return buttons[i].answer;
  return escAnswer;
}
