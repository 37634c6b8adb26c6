#pragma once
// CKvMainFrm: the program's main window, and CKvTemplateBox: the docking box
// with one tab per registered module.
//
// For now the frame is the framework's main frame (document area, command
// routing, idle updates) with the product's title and the template box docked
// at the left; the toolbar, status bar, menu bar of resource 128, background
// picture, settings menu of the selected module and the stored size of the
// box come with the frame's own work.
#include <QDockWidget>

#include "framework/kvdocview.h"

class CKvApp;
class QTabWidget;

class CKvTemplateBox : public QDockWidget {
  Q_OBJECT
 public:
  explicit CKvTemplateBox(QWidget* parent = nullptr);

  // Lets every module create its pane inside the box and adds one tab per
  // module in list order, then tells the application. False when a module
  // cannot create its pane.
  bool CreateTabs(CKvApp* app);
  int GetTabCount() const;
  // Index of the selected tab; -1 when there is none.
  int GetCurSel() const;
  // Shows and enables the pane of module nIndex, hides and disables the others.
  void SelectModule(int nIndex);
  QTabWidget* GetTabControl() const { return m_pTabs; }

 private:
  QTabWidget* m_pTabs;
  CKvApp* m_pApp = nullptr;
  int m_nCurrent = 0;
};

class CKvMainFrm : public CKvFrameBase {
  Q_OBJECT
 public:
  explicit CKvMainFrm(QWidget* parent = nullptr);
  ~CKvMainFrm() override;

  // Builds the frame of resource `resourceId`: icon, accelerators, the
  // product's title and the template box with the application's modules.
  // False when a module's pane cannot be made.
  bool LoadFrame(int resourceId, CKvApp* app);
  CKvTemplateBox* GetTemplateBox() const { return m_pTemplateBox; }
  // Whether a document window is open and current.
  bool HasActiveDocument() const;

 private:
  CKvTemplateBox* m_pTemplateBox = nullptr;
};
