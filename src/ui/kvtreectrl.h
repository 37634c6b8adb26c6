#pragma once
// CKvTreeCtrl: the base of the hierarchical lists (account-set folders at
// log-in, the report tree, the exchange tree).
//
// The items live in a QStandardItemModel shown by this QTreeView. Every tree
// gets: the context menu 302 (new, open, modify, delete, cut, copy, paste,
// help, calculator) enabled by IsCommandEnabled; the same operations from the
// keyboard, each only when enabled; check boxes that carry their state down
// to the whole subtree (by click or space); a double click that opens leaves
// only; a right click that selects the item before the menu; an item shown
// as current only where it is the selected one (ui/kvcurrentrow.h); and copy, cut
// and paste of an item as its path from the root in the record clipboard text
// of the lists ("复制"/"剪切", the source name, one line per level).
//
// A derived tree overrides the virtual operations; it never maps commands.
#include <QIcon>
#include <QList>
#include <QString>
#include <QStringList>
#include <QTreeView>

#include "framework/kvcmdtarget.h"

class QMenu;
class QStandardItem;
class QStandardItemModel;

class CKvTreeCtrl : public QTreeView, public CKvCmdTarget {
  Q_OBJECT
 public:
  explicit CKvTreeCtrl(QWidget* parent = nullptr);
  ~CKvTreeCtrl() override;

  // ---- Items ----
  QStandardItemModel* GetModel() const { return m_pModel; }
  // Appends an item under `parent` (null: a root item). nImage and
  // nSelectedImage index the normal and selected image lists (-1: none).
  QStandardItem* InsertItem(const QString& text, QStandardItem* parent = nullptr, int nImage = -1,
                            int nSelectedImage = -1);
  void SetItemImage(QStandardItem* item, int nImage, int nSelectedImage);
  void DeleteAllItems();
  QStandardItem* GetSelectedItem() const;
  void SelectItem(QStandardItem* item);
  QStandardItem* ItemAt(const QPoint& viewportPos) const;
  // Check boxes on every item inserted from now on.
  void SetCheckBoxes(bool on) { m_bCheckBoxes = on; }
  bool GetCheck(QStandardItem* item) const;
  // Sets a check box without calling OnItemCheckChanged.
  void SetCheck(QStandardItem* item, bool bCheck);

  // ---- Virtual operations ----
  virtual void OnCalculator();
  // Takes the clipboard format and source name, then loads the image lists.
  virtual void InitTree();
  virtual void LoadImageLists();
  virtual unsigned GetClipboardFormat();
  virtual QString GetClipboardName();
  virtual void GetIconIds(QList<int>& normal, QList<int>& selected);
  virtual void PrepareContextMenu(QMenu* pPopup);
  virtual bool IsCommandEnabled(int nID);
  virtual bool IsCommandAllowed(int nID);
  // The texts from the root down to the item (null: the selected item);
  // returns the count, 0 when there is no item.
  virtual int GetItemPath(QStringList& path, QStandardItem* item = nullptr);
  virtual bool GetSelectedText(QString& s);
  virtual void CopyToClipboard(bool bCut);
  // True when record text of the tree's format was read, with or without lines.
  virtual bool ReadClipboard(QStringList& out, bool* pbCut);
  // A user's click or space changed the item's check box; the default
  // gives every descendant the same state.
  virtual void OnItemCheckChanged(QStandardItem* item, bool bChecked);
  virtual void CheckChildren(QStandardItem* item, bool bCheck);
  virtual void OnDeleteItem();
  virtual void OnNewItem();
  virtual void OnModifyItem();
  virtual void OnOpenItem();
  virtual void OnCopy();
  virtual void OnCut();
  virtual void OnPaste();

  // ---- Context menu ----
  // Menu 302 as it would show now.
  QMenu* CreateContextMenu();
  void ShowContextMenu(const QPoint& globalPos);

  const QList<QIcon>& GetNormalImages() const { return m_normalImages; }
  const QList<QIcon>& GetSelectedImages() const { return m_selectedImages; }

  unsigned m_nClipFormat = 512;
  QString m_sSourceName;
  QString m_sPasteSource;

 protected:
  // Shows the popup and returns the chosen command (0: none). Tests answer it.
  virtual int TrackContextMenu(QMenu* menu, const QPoint& globalPos);
  void keyPressEvent(QKeyEvent* event) override;
  void mouseDoubleClickEvent(QMouseEvent* event) override;
  void contextMenuEvent(QContextMenuEvent* event) override;
  bool event(QEvent* event) override;

 private:
  void OnModelItemChanged(QStandardItem* item);
  QIcon ItemIcon(int nImage, int nSelectedImage) const;

  QStandardItemModel* m_pModel;
  QList<QIcon> m_normalImages;
  QList<QIcon> m_selectedImages;
  int m_nIconCount = 0;
  bool m_bCheckBoxes = false;
  int m_nSetting = 0;  // program changes of check boxes under way
};
