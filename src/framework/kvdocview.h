#pragma once
// Documents, views, document templates and frames of the multiple-document
// window.
//
// A document (CKvDocumentBase) owns data and is shown by one or more views
// (CKvViewBase). A view lives in a child frame (CKvChildFrameBase, a window
// of the main frame's QMdiArea). A document template (CKvDocTemplateBase)
// makes the three of them: OpenDocumentFile creates the document, a frame
// with its views, loads or initialises the document and shows the frame. The
// main frame (CKvFrameBase) routes commands to the active view, its
// document, the child frame, itself and the application, refreshes command
// states and titles at idle time, and shows the menu of the active child
// frame's template.
//
// Lifetimes: closing a child frame asks its document (CanCloseFrame) and
// then deletes the frame with its views; a document whose last view goes
// away closes itself (OnCloseDocument) and is deleted, unless m_bAutoDelete
// was cleared.
#include <QList>
#include <QMainWindow>
#include <QMdiSubWindow>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QWidget>

#include <functional>

#include "framework/kvcmdtarget.h"

class CKvChildFrameBase;
class CKvCommandSet;
class CKvDocTemplateBase;
class CKvFrameBase;
class CKvViewBase;
class QMdiArea;
class QMenu;
class QMenuBar;

// ---- Document ----------------------------------------------------------------
class CKvDocumentBase : public QObject, public CKvCmdTarget {
  Q_OBJECT
 public:
  explicit CKvDocumentBase(QObject* parent = nullptr);
  ~CKvDocumentBase() override;

  const QString& GetTitle() const { return m_strTitle; }
  virtual void SetTitle(const QString& title);
  const QString& GetPathName() const { return m_strPathName; }
  // Stores the path and makes its file name the title.
  virtual void SetPathName(const QString& path);
  bool IsModified() const { return m_bModified; }
  virtual void SetModifiedFlag(bool modified = true) { m_bModified = modified; }
  CKvDocTemplateBase* GetDocTemplate() const { return m_pDocTemplate; }

  const QList<CKvViewBase*>& GetViews() const { return m_views; }
  void AddView(CKvViewBase* view);
  void RemoveView(CKvViewBase* view);
  // Calls OnUpdate of every view but `sender`.
  void UpdateAllViews(CKvViewBase* sender, int hint = 0, QObject* hintObject = nullptr);
  // The child frames that show this document's views.
  QList<CKvChildFrameBase*> GetFrames() const;
  // The frames that show the same title as this document's, in the order of
  // their numbers: with more than one, each frame's title ends in ":1",
  // ":2", … so that the user can tell them apart. Here this document's
  // frames; a document of which two can show one storage adds the frames
  // of the others.
  virtual QList<CKvChildFrameBase*> GetTitleFrames() const { return GetFrames(); }

  // A new, empty document: DeleteContents, not modified. True to go on.
  virtual bool OnNewDocument();
  // Loads the document from `path`: here DeleteContents, not modified, true.
  virtual bool OnOpenDocument(const QString& path);
  // Writes the document to `path`: here nothing is written; not modified, true.
  virtual bool OnSaveDocument(const QString& path);
  // Closes every frame of the document, empties it and deletes it (later,
  // from the event loop) when m_bAutoDelete is set.
  virtual void OnCloseDocument();
  // Frees the document's data; here nothing.
  virtual void DeleteContents();
  // Asked before the document's last frame closes; false keeps it open.
  // Here true: a document with something to save overrides it.
  virtual bool SaveModified();
  // True when `frame` may close: when it is the document's last frame,
  // the answer of SaveModified.
  virtual bool CanCloseFrame(CKvChildFrameBase* frame);
  // After a view came or went: a document without views closes itself.
  virtual void OnChangedViewList();

  bool m_bAutoDelete = true;

 signals:
  void titleChanged(const QString& title);

 private:
  friend class CKvDocTemplateBase;
  CKvDocTemplateBase* m_pDocTemplate = nullptr;
  QList<CKvViewBase*> m_views;
  QString m_strTitle;
  QString m_strPathName;
  bool m_bModified = false;
  bool m_bClosing = false;
};

// ---- View --------------------------------------------------------------------
// The view part of a widget: a view class derives from a widget class and
// from this, and returns itself from GetWidget (CKvWidgetView does so for a
// plain QWidget).
class CKvViewBase : public CKvCmdTarget {
 public:
  CKvViewBase() = default;
  // Leaves its document.
  ~CKvViewBase() override;

  virtual QWidget* GetWidget() = 0;
  CKvDocumentBase* GetDocument() const { return m_pDocument; }
  // The child frame that holds the view's widget; null when none.
  CKvChildFrameBase* GetParentFrame();

  // Once, when the frame is shown first: here OnUpdate(nullptr, 0, nullptr).
  virtual void OnInitialUpdate();
  // The document changed (UpdateAllViews): here the widget is repainted.
  virtual void OnUpdate(CKvViewBase* sender, int hint, QObject* hintObject);
  // The view became (activate) or stopped being the frame's active view.
  virtual void OnActivateView(bool activate, CKvViewBase* activated, CKvViewBase* deactivated);

  // The field that takes the keyboard when the view gets it and had none
  // of its fields focused before: here the view's widget when it takes the
  // keyboard itself, else the first field of its tab order that can; null
  // when none can. A view whose typing starts elsewhere overrides it.
  virtual QWidget* GetFirstField();
  // Gives the view the keyboard: back to the field of the view that had it
  // last, else to GetFirstField. Never to a widget that takes no keys (a
  // form's panel), where typing would go nowhere and nothing shows the focus.
  void TakeKeyboard(Qt::FocusReason reason = Qt::OtherFocusReason);

 private:
  friend class CKvDocumentBase;
  CKvDocumentBase* m_pDocument = nullptr;
};

class CKvWidgetView : public QWidget, public CKvViewBase {
  Q_OBJECT
 public:
  explicit CKvWidgetView(QWidget* parent = nullptr) : QWidget(parent) {}
  QWidget* GetWidget() override { return this; }
};

// ---- Child frame -------------------------------------------------------------
class CKvChildFrameBase : public QMdiSubWindow, public CKvCmdTarget {
  Q_OBJECT
 public:
  explicit CKvChildFrameBase(QWidget* parent = nullptr);
  ~CKvChildFrameBase() override;

  // Creates the frame's views for `doc` (here one view from `newView`, which
  // fills the frame); a frame with splitters overrides it. False fails the
  // frame's creation.
  virtual bool OnCreateClient(CKvDocumentBase* doc, const std::function<CKvViewBase*()>& newView);
  // Makes the view's widget fill the frame and the view active.
  void SetView(CKvViewBase* view);

  CKvViewBase* GetActiveView() const;
  void SetActiveView(CKvViewBase* view);
  // The next (or previous) of the frame's views becomes active with the
  // keyboard focus, round the frame (commands 57680 and 57681, F6 and
  // Shift+F6; greyed with one view).
  void ActivateNextView(bool forward);
  CKvDocumentBase* GetActiveDocument() const;
  // The views of the frame's documents that lie in this frame.
  QList<CKvViewBase*> GetViews() const;

  // Idle: the title becomes the document's title (":n" when the document has
  // several frames).
  virtual void OnUpdateFrameTitle();

  // While this frame is the active one, the main frame shows this menu table
  // and routes the keys of this accelerator table (both: the active
  // document's template resource; 0 or an id without a table: the main
  // frame's own).
  virtual int GetMenuId() const;
  virtual int GetAcceleratorId() const;
  // The main frame has just shown its menu bar for this frame (rebuilt or
  // not): a frame that adds popups of its own to it does so here.
  virtual void OnMenuShown(QMenuBar* bar);

 protected:
  void closeEvent(QCloseEvent* event) override;

 private:
  void OnFocusChanged(QWidget* old, QWidget* now);
  QMetaObject::Connection m_focusConnection;
  CKvViewBase* m_pActiveView = nullptr;
  QPointer<QWidget> m_activeWidget;
  QPointer<CKvDocumentBase> m_document;
};

// ---- Main frame --------------------------------------------------------------
class CKvFrameBase : public QMainWindow, public CKvCmdTarget, public CKvCmdChainSource {
  Q_OBJECT
 public:
  explicit CKvFrameBase(QWidget* parent = nullptr);
  ~CKvFrameBase() override;

  // The first main frame still alive; null when none.
  static CKvFrameBase* GetMain();

  // Menu bar, accelerators and icon of resource `resourceId`, and the title
  // from its string (the text before the first "\n"). False when it has no menu.
  virtual bool LoadFrame(int resourceId);
  int GetResourceId() const { return m_nResourceId; }

  QMdiArea* GetMdiArea() const { return m_pMdiArea; }
  CKvCommandSet* GetCommands() const { return m_pCommands; }

  // Adds a child frame to the multiple-document area.
  void AddChildFrame(CKvChildFrameBase* frame);
  CKvChildFrameBase* MDIGetActive() const;
  // The active child frame while it is shown; null when none is (the last
  // one is closing).
  CKvChildFrameBase* GetShownChild() const;
  // Shows the menu and keys of the shown child frame (or the frame's own
  // when there is none) after windows opened or closed.
  void FollowActiveChild();
  CKvViewBase* GetActiveView() const;
  CKvDocumentBase* GetActiveDocument() const;

  // Active view, its document, the active child frame, this frame, the application.
  KvCmdChain GetCommandChain() override;
  bool RouteCommand(int id);

  void SetTitle(const QString& title) { m_strTitle = title; }
  const QString& GetTitle() const { return m_strTitle; }
  // Idle: the window title is the frame's title, followed by " - " and the
  // active document's title when addToTitle is set.
  virtual void OnUpdateFrameTitle(bool addToTitle);
  bool m_bAddToTitle = true;
  // Forgets the title last set, so that the next update writes it again
  // (the window's title was changed by somebody else).
  void InvalidateFrameTitle() { m_bTitleShown = false; }

 protected:
  // Idle work: command states, frame and child titles.
  virtual void OnIdleUpdate();
  // The active child frame changed (null: none): shows the menu of its
  // template's resource when there is one, else the frame's own, built
  // afresh whenever another window (or none) becomes active.
  virtual void OnActiveChildChanged(CKvChildFrameBase* frame);
  // Closing asks every document shown (SaveModified, in the order their
  // windows opened) before any window closes: one cancel keeps the frame and
  // every window open. Then the documents close without asking again, and
  // the other child frames; one that refuses keeps the frame open.
  void closeEvent(QCloseEvent* event) override;
  // The documents of the child frames still shown, in the order their first
  // windows opened.
  QList<CKvDocumentBase*> GetShownDocuments() const;
  // The keys of the frame's own accelerator table and, taking their keys
  // over, those of the active child's table.
  void InstallKeys(CKvChildFrameBase* frame);
  // A window menu as it opens: below its commands, the shown document
  // windows in the order they were opened ("&1 title", …), the active one
  // checked; choosing one activates it.
  void UpdateWindowMenu(QMenu* menu);

 private:
  QMdiArea* m_pMdiArea;
  CKvCommandSet* m_pCommands;
  int m_nResourceId = 0;
  int m_nMenuShown = 0;
  // The window the menu bar was last built or kept for, and the bar's
  // generation then.
  QPointer<CKvChildFrameBase> m_pMenuFrame;
  bool m_bMenuForFrame = false;
  int m_nMenuGeneration = -1;
  int m_nKeysShown = -1;
  QString m_strTitle;
  QString m_strShownTitle;
  bool m_bTitleShown = false;
};

// Whether `menu` is a window menu: it holds one of the framework's window
// commands (57648-57663: 新建窗口, 层叠, 平铺, 排列图标, 拆分, ...).
bool KvIsWindowMenu(const QMenu* menu);

// ---- Document template -------------------------------------------------------
class CKvDocTemplateBase {
 public:
  using DocumentFactory = std::function<CKvDocumentBase*()>;
  using FrameFactory = std::function<CKvChildFrameBase*()>;
  using ViewFactory = std::function<CKvViewBase*()>;

  // `resourceId` names the template's menu and its string; a null frame
  // factory makes plain CKvChildFrameBase frames.
  CKvDocTemplateBase(int resourceId, DocumentFactory newDocument, FrameFactory newFrame,
                     ViewFactory newView);
  virtual ~CKvDocTemplateBase();
  CKvDocTemplateBase(const CKvDocTemplateBase&) = delete;
  CKvDocTemplateBase& operator=(const CKvDocTemplateBase&) = delete;

  int GetResourceId() const { return m_nResourceId; }
  // Piece `index` of the template's string ("\n"-separated, in the string
  // table under the resource id): 0 window title, 1 document name, 2 new-file
  // name, 3 filter name, 4 filter extension. Empty when absent.
  QString GetDocString(int index) const;

  // The main frame whose area shows the template's frames (default: GetMain()).
  void SetFrame(CKvFrameBase* frame) { m_frame = frame; }
  CKvFrameBase* GetFrame() const;

  const QList<CKvDocumentBase*>& GetDocuments() const { return m_documents; }
  void AddDocument(CKvDocumentBase* doc);
  void RemoveDocument(CKvDocumentBase* doc);

  // An empty `path` makes a new document (OnNewDocument), else opens the file
  // (OnOpenDocument, then SetPathName). The document appears in a new child
  // frame; null (and nothing left behind) when any step fails.
  virtual CKvDocumentBase* OpenDocumentFile(const QString& path, bool makeVisible = true);
  virtual CKvDocumentBase* CreateNewDocument();
  // A frame with the views for `doc`, not yet shown; null on failure.
  virtual CKvChildFrameBase* CreateNewFrame(CKvDocumentBase* doc);
  // Adds the frame to the main frame's area, gives every view its initial
  // update and shows the frame when makeVisible.
  virtual void InitialUpdateFrame(CKvChildFrameBase* frame, CKvDocumentBase* doc, bool makeVisible = true);
  // The title of a new document: the document name and a running number.
  virtual void SetDefaultTitle(CKvDocumentBase* doc);

  // Asks every document (SaveModified); false when one refused.
  bool SaveAllModified();
  // Closes every document without asking.
  void CloseAllDocuments();

 private:
  int m_nResourceId;
  DocumentFactory m_newDocument;
  FrameFactory m_newFrame;
  ViewFactory m_newView;
  QPointer<CKvFrameBase> m_frame;
  QList<CKvDocumentBase*> m_documents;
  int m_nUntitled = 0;
};
