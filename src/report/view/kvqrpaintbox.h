#pragma once
// A control drawn by its dialog (colour swatches, format previews): the
// dialog's paint function is called with the control's rectangle.
#include <QPainter>
#include <QWidget>

#include <functional>

class CKvqrPaintBox : public QWidget {
 public:
  using PaintFn = std::function<void(QPainter&, const QRect&)>;
  CKvqrPaintBox(QWidget* parent, PaintFn paint) : QWidget(parent), m_paint(std::move(paint)) {}

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter painter(this);
    m_paint(painter, rect());
  }

 private:
  PaintFn m_paint;
};
