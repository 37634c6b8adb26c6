#include "ui/kvcurrentrow.h"

#include <QAbstractItemView>
#include <QEvent>
#include <QFocusEvent>
#include <QItemSelectionModel>

namespace {

class CKvCurrentRowKeeper : public QObject {
 public:
  CKvCurrentRowKeeper(QAbstractItemView* view, KvCurrentRow whenNone) : QObject(view), m_whenNone(whenNone) {}
  KvCurrentRow m_whenNone;

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    // Before the view's own focus handling, which would make its first row
    // current when it sees none.
    if (event->type() == QEvent::FocusIn && static_cast<QFocusEvent*>(event)->reason() != Qt::MouseFocusReason)
      TakeKeyboard(static_cast<QAbstractItemView*>(watched));
    return false;
  }

 private:
  void TakeKeyboard(QAbstractItemView* view) const {
    QItemSelectionModel* selection = view->selectionModel();
    QAbstractItemModel* model = view->model();
    if (!selection || !model || selection->currentIndex().isValid() ||
        view->selectionMode() == QAbstractItemView::NoSelection)
      return;
    const auto rows = view->selectionBehavior() == QAbstractItemView::SelectRows ? QItemSelectionModel::Rows
                                                                                  : QItemSelectionModel::NoUpdate;
    const QModelIndexList selected = selection->selectedIndexes();
    if (!selected.isEmpty()) {
      // The selected row that comes first is the current one.
      QModelIndex first = selected.first();
      for (const QModelIndex& i : selected) {
        const bool before = i.row() < first.row() || (i.row() == first.row() && i.column() < first.column());
        if (i.parent() == first.parent() && before) first = i;
      }
      selection->setCurrentIndex(first, QItemSelectionModel::NoUpdate);
      return;
    }
    const QModelIndex first = model->index(0, 0, view->rootIndex());
    if (m_whenNone == KvCurrentRow::First && first.isValid()) {
      selection->setCurrentIndex(first, QItemSelectionModel::ClearAndSelect | rows);
      view->scrollTo(first);
      return;
    }
    // The view's own current index, set to none, tells it that a current
    // row was given: it makes none of its own.
    view->setCurrentIndex(QModelIndex());
  }
};

}  // namespace

void KvKeepCurrentRowChosen(QAbstractItemView* view, KvCurrentRow whenNone) {
  if (!view) return;
  for (QObject* child : view->children())
    if (auto* keeper = dynamic_cast<CKvCurrentRowKeeper*>(child)) {
      keeper->m_whenNone = whenNone;
      return;
    }
  view->installEventFilter(new CKvCurrentRowKeeper(view, whenNone));
}
