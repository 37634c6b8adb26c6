#pragma once
// CKvStepEdit: an edit with up and down arrows whose steps go to a handler
// (+1 up, -1 down) instead of changing a value of its own; the handler
// rewrites the text. Losing the focus can be heard as well.
#include <QAbstractSpinBox>
#include <QString>

#include <functional>

class QLineEdit;

class CKvStepEdit : public QAbstractSpinBox {
  Q_OBJECT
 public:
  explicit CKvStepEdit(QWidget* parent = nullptr);
  void stepBy(int steps) override;
  void SetText(const QString& text);
  QLineEdit* GetLineEdit() const { return lineEdit(); }
  std::function<void(int steps)> m_onStep;
  std::function<void()> m_onKillFocus;

 protected:
  StepEnabled stepEnabled() const override { return StepUpEnabled | StepDownEnabled; }
  void focusOutEvent(QFocusEvent* event) override;
};
