#pragma once
// The program's style: the desktop's own style, with the keyboard's place in
// sight in every window.
//
// Qt's styles draw the focus of a push button, a check box, a radio button or
// a drop-down list only once the Tab key has moved the focus in that window
// (State_KeyboardFocusChange). The program's users work by Enter, which moves
// the focus from field to field through code (CKvDlg), and dialogs put the
// focus on their first field themselves: the focus would stay invisible. So
// with this style a window shows its focus from the moment a field takes
// the keyboard, however it came there. Besides:
//   - a push button with the keyboard shows the focus rectangle, also the
//     default button, whose default frame alone looks the same with and
//     without the focus;
//   - a list, a tree and a text box with the keyboard are framed as an edit
//     with the keyboard is, also when they hold no row or no caret shows.
#include <QProxyStyle>

class CKvStyle : public QProxyStyle {
  Q_OBJECT
 public:
  // Takes ownership of `base` (null: the desktop's default style).
  explicit CKvStyle(QStyle* base = nullptr);

  void drawPrimitive(PrimitiveElement element, const QStyleOption* option, QPainter* painter,
                     const QWidget* widget = nullptr) const override;
  void drawControl(ControlElement element, const QStyleOption* option, QPainter* painter,
                   const QWidget* widget = nullptr) const override;

 protected:
  // The application hands every focus change to the style of the widget
  // that takes the focus.
  bool event(QEvent* event) override;
};

// Puts CKvStyle over the style in use as the application's style: at
// start-up, and in the test programs' main. Once it is in place, calling
// again does nothing.
void KvSetApplicationStyle();
