#pragma once
// CKvButton: the small icon button of the docking bars' captions. A flat
// button (the default) shows no frame until the pointer is over it, then a
// raised frame; at most one button of the program shows that hover frame at
// a time. Pressed, it is sunken and its icon moves one pixel right and down.
// A button that is not flat always has the raised frame of a push button.
// With the keyboard it shows the style's focus mark inside its frame.
#include <QAbstractButton>
#include <QIcon>
#include <QPointer>

class CKvButton : public QAbstractButton {
  Q_OBJECT
 public:
  explicit CKvButton(QWidget* parent = nullptr);

  // The button's icon; cx and cy are kept for the owner, the icon is always
  // stretched over the button.
  virtual void SetButtonIcon(const QIcon& icon, int cx, int cy);
  int GetIconWidth() const { return m_nIconWidth; }
  int GetIconHeight() const { return m_nIconHeight; }

  void SetFlat(bool flat);
  bool IsFlat() const { return m_bFlat; }
  // The button whose hover frame shows (null: none).
  static CKvButton* HoverButton();
  // Where the icon is drawn: the whole button, moved by (1, 1) while it is held down.
  QRect IconRect() const;

  QSize sizeHint() const override { return QSize(12, 12); }

 protected:
  void paintEvent(QPaintEvent* event) override;
  void enterEvent(QEnterEvent* event) override;
  void leaveEvent(QEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;

 private:
  int m_nIconWidth = 0;
  int m_nIconHeight = 0;
  bool m_bFlat = true;
  static QPointer<CKvButton> s_hover;
};
