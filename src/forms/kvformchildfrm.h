#pragma once
// The child frames of table-form documents, the main frame's bars while such
// windows are open, the menu merge, and the plain table view that shows a
// table-form document until its grid view takes over.
#include <QAbstractTableModel>
#include <QPointer>
#include <QTableView>

#include "app/kvchildfrm.h"
#include "framework/kvdocview.h"

class CKvCommandSet;
class CKvDoc;
class QMainWindow;
class QMenu;
class QMenuBar;
class QStatusBar;
class QToolBar;
struct KvMenuRes;

// Ids of the child frame's own bars and of the main frame's bars.
constexpr int kFormToolBarId = kChildToolBarId;
constexpr int kFormStatusBarId = kChildStatusBarId;
constexpr int kMainToolBarId = 43120;
constexpr int kMainStatusBarId = 43121;
// The document menus the merge takes its popups from.
constexpr int kFormDocMenuId = 307;
constexpr int kMainMenuId = 128;

class CFormChildFrm : public CKvChildFrm {
  Q_OBJECT
 public:
  explicit CFormChildFrm(QWidget* parent = nullptr);

  // The base's window, then the operator's pane.
  bool OnCreateClient(CKvDocumentBase* doc, const std::function<CKvViewBase*()>& newView) override;
  // The operator's pane between the message and "大写" and "数字".
  void AddStatusPanes(QStatusBar* bar) override;
  // Pane 1: "操作：" + operator number + "," + operator name.
  void UpdateOperatorPane();
  // Merges the document menus into the menu bar the main window shows.
  virtual void MergeMenus();
  // Each time the main frame shows its menu for this window.
  void OnMenuShown(QMenuBar* bar) override;
  // The key table of the frame's resource; a resource without one (the
  // operation log) takes the keys of the document menus it merges, so that
  // every key those menus show runs its item's command.
  int GetAcceleratorId() const override;
};

// The merge of the document menus into `bar`, as MergeMenus does it with the
// given settings popup (may be null; the bar takes it) and menu tables
// (either null: only the settings part is done).
void KvMergeFormMenus(QMenuBar* bar, QMenu* settings, const KvMenuRes* docMenu,
                      const KvMenuRes* mainMenu, CKvCommandSet* commands);

bool KvFormMenusMerged(QMenuBar* bar);

// The table of a document's visible columns and rows.
class CKvDocTableModel : public QAbstractTableModel {
  Q_OBJECT
 public:
  explicit CKvDocTableModel(CKvDoc* doc, QObject* parent = nullptr);
  int rowCount(const QModelIndex& parent = {}) const override;
  int columnCount(const QModelIndex& parent = {}) const override;
  QVariant data(const QModelIndex& index, int role) const override;
  QVariant headerData(int section, Qt::Orientation orientation, int role) const override;
  void Reset();

 private:
  QPointer<CKvDoc> m_doc;
};

// A read-only table view of a table-form document.
class CKvDocTableView : public QTableView, public CKvViewBase {
  Q_OBJECT
 public:
  explicit CKvDocTableView(QWidget* parent = nullptr);
  QWidget* GetWidget() override { return this; }
  void OnInitialUpdate() override;
  void OnUpdate(CKvViewBase* sender, int hint, QObject* hintObject) override;

 private:
  CKvDocTableModel* m_pModel = nullptr;
};
