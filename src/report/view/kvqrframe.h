#pragma once
// The report window: its frame with the report's own status bar, tool bar
// and format bar, and the container of up to two by two sheet panes.
#include <QComboBox>
#include <QList>
#include <QToolBar>
#include <QWidget>

#include <functional>

#include "app/kvchildfrm.h"
#include "framework/kvdocview.h"

class CKvCommandSet;
class CKvqrDoc;
class CKvqrView;
class QMainWindow;
class QSplitter;
class QStatusBar;

// Up to 2 x 2 panes of the sheet, each a CKvqrView of the same document.
// The container knows its pane rows and columns: panes of one row share
// their first row and their height, panes of one column their first column
// and their width.
class CKvqrPaneContainer : public QWidget {
  Q_OBJECT
 public:
  using ViewFactory = std::function<CKvqrView*()>;
  CKvqrPaneContainer(CKvqrDoc* doc, ViewFactory newView, QWidget* parent = nullptr);
  ~CKvqrPaneContainer() override;

  // Splits into rows x columns panes (1 or 2 each). New panes start at row
  // 0, column 0 unless they share a row or column with a kept pane.
  void Split(int rows, int cols);
  int RowCount() const { return m_nRows; }
  int ColumnCount() const { return m_nCols; }
  CKvqrView* Pane(int row, int col) const;
  QList<CKvqrView*> Panes() const { return m_panes; }

 private:
  void Follow(CKvqrView* source, bool vertical);
  // The other rows of panes take the column widths of `source`'s.
  void AlignColumns(QSplitter* source);

  CKvqrDoc* m_pDoc;
  ViewFactory m_newView;
  QSplitter* m_pRows = nullptr;
  QList<QSplitter*> m_rowSplitters;
  QList<CKvqrView*> m_panes;  // row major
  int m_nRows = 0;
  int m_nCols = 0;
};

// One item of the format bar.
struct KvqrFormatItem {
  int id;
  enum Kind { Separator, CheckBox, Button } kind;
  int imageOrWidth;  // image number, or the separator's width in pixels
  const char* tip;   // UTF-8; null for separators
};
// The 28 items in order.
extern const KvqrFormatItem kQrFormatItems[28];

// A box of the format bar. It takes the keyboard only from a click (the
// focus chain passes it by, so that a window made active again never hands
// it the keyboard), and it tells when the user is done with it: its list
// closed, however (a choice, Esc, a click elsewhere), and Esc or Enter typed
// in the box with the list closed. The sheet takes the keyboard back then,
// and what was typed and not chosen gives way to the box's entry.
class CKvqrFormatBox : public QComboBox {
  Q_OBJECT
 public:
  // An editable box takes typed text (the face and size boxes); the zoom
  // box is a drop-down list.
  CKvqrFormatBox(bool editable, QWidget* parent);
  void showPopup() override;
  void hidePopup() override;

 signals:
  void closedUp();
  void left();

 protected:
  void keyPressEvent(QKeyEvent* event) override;

 private:
  void ShowEntry();

  bool m_bListShown = false;
};

// The format bar (control id 43306): the font-name, font-size and zoom combo
// boxes (1070, 1071, 1072) and the style, alignment and border buttons.
class CKvqrFormatBar : public QToolBar {
  Q_OBJECT
 public:
  // The buttons are the actions of `commands` (the main frame's), so that
  // they route like the menu; without a set they are inert actions.
  explicit CKvqrFormatBar(CKvCommandSet* commands, QWidget* parent = nullptr);
  QComboBox* FontNameBox() const { return m_cbFontName; }
  QComboBox* FontSizeBox() const { return m_cbFontSize; }
  QComboBox* ZoomBox() const { return m_cbZoom; }
  // The action of a button or check box; null for another id.
  QAction* ActionOf(int id) const;

 private:
  QComboBox* m_cbFontName = nullptr;
  QComboBox* m_cbFontSize = nullptr;
  QComboBox* m_cbZoom = nullptr;
};

// The child frame of a report window: tool bar 304 and the keys and menu of
// resource 304 (the base builds them), the status bar with the current
// cell's pane, the format bar, and the panes.
class CKvqrChildFrm : public CKvChildFrm {
  Q_OBJECT
 public:
  explicit CKvqrChildFrm(QWidget* parent = nullptr);
  // The base's window, then the format bar.
  bool OnCreateClient(CKvDocumentBase* doc, const std::function<CKvViewBase*()>& newView) override;
  // The pane container with its first pane active.
  QWidget* CreateClientWidget(CKvDocumentBase* doc, const std::function<CKvViewBase*()>& newView) override;

  CKvqrFormatBar* GetFormatBar() const { return m_pFormatBar; }
  CKvqrPaneContainer* GetPanes() const { return m_pPanes; }

 protected:
  // Panes 1 and 2 (2: the current cell) before "大写" and "数字".
  void AddStatusPanes(QStatusBar* bar) override;

 private:
  bool CreateFormatBar();

  CKvqrPaneContainer* m_pPanes = nullptr;
  CKvqrFormatBar* m_pFormatBar = nullptr;
};
