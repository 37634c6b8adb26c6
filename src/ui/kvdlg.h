#pragma once
// CKvDlg: the base of the program's dialogs; CKvPosDlg adds a remembered
// screen position.
//
// A dialog lays out its controls in its constructor, gives the ones it must
// find again an id (KvSetCtrlId, or CreateButton for push buttons) and
// overrides:
//   OnInitDialog    once, before the dialog is first shown (call the base first);
//   DoDataExchange  copies between controls and members (UpdateData);
//   CheckAndApply   checks and stores the data when the user confirms; false
//                   keeps the dialog open after telling the user why. It may
//                   let a CKvDbException (any exception) go: OK catches it,
//                   shows it and keeps the dialog open (framework/kverroredge.h);
//                   open the CKvTransaction inside it, so that it rolls back.
// Every dialog gets: the application icon; Enter moving from field to field
// (m_bEnterMovesFocus, default on) except on a push button, where it presses
// it (and in the last field before OK, where it is OK); drop-down boxes
// with an edit field that take the text as typed, without completion; a background picture per dialog id; a context menu (301) with help,
// calculator and change of background; buttons whose ids are commands (1 OK,
// 2 Cancel, others through the dialog's own command map).
//
// Background pictures are looked for under the name "<program>_Dlg<id>.bmp",
// then the shared "<program>_Dlg.bmp", each first in the user's data folder
// and then beside the program. "Change background" copies the chosen file to
// the dialog's own name in the user's data folder.
#include <QDialog>
#include <QHash>
#include <QPalette>
#include <QPointer>
#include <QString>

#include "framework/kvcmdtarget.h"
#include "res/kvresid.h"
#include "ui/kvbkdib.h"

class CKvWndPosStore;
class QLabel;
class QMenu;
class QPushButton;

// A label naming `field`: the letter after its "&" shows underlined and
// Alt with that letter moves the focus to the field. (A label with no field
// shows its "&" as it stands.)
QLabel* KvFieldLabel(const QString& text, QWidget* field, QWidget* parent);

// Asks for a bitmap file to use as a background picture; "" when cancelled.
QString KvChooseBitmapFile(QWidget* parent, const QString& caption, const QString& initialPath);

class CKvDlg : public QDialog, public CKvCmdTarget, public CKvCmdChainSource {
  Q_OBJECT
 public:
  // Background modes.
  enum { kTile = 0, kStretch = 1, kCentre = 2 };

  CKvDlg(int nIDTemplate, QWidget* parent = nullptr, int nIDIcon = IDR_MAINFRAME);
  ~CKvDlg() override;

  int GetTemplateId() const { return m_nIDTemplate; }

  // Runs the dialog modally; IDOK or IDCANCEL (or the code given to EndDialog).
  int DoModal();
  void EndDialog(int result);

  // ---- Overridables ----
  // Called once before the dialog is first shown. The base sets the icon
  // and loads the background picture. Returns true.
  virtual bool OnInitDialog();
  // OK: UpdateData(true), completeness of the fields (a date must be whole),
  // CheckAndApply; closes with IDOK only when all agree.
  virtual void OnOK();
  virtual void OnCancel();
  // Checks and stores the dialog's data; false keeps the dialog open. Default true.
  virtual bool CheckAndApply();
  // Before the context menu shows: add, remove or rename entries.
  virtual void PrepareContextMenu(QMenu* popup);
  // Whether a context-menu entry is enabled. Default true.
  virtual bool IsContextCommandEnabled(int id);
  // Copies controls to members (saveAndValidate) or members to controls. Default nothing.
  virtual void DoDataExchange(bool saveAndValidate);
  bool UpdateData(bool saveAndValidate = true);

  // ---- Background ----
  // Sets the mode and loads the picture; false (no picture) when the file is
  // no readable bitmap.
  bool SetBackground(const QString& path, int mode);
  const CKvBkDib& GetBackground() const { return m_bkDib; }
  // The picture file the dialog shows: its own, else the shared one; "" when none.
  QString FindBackgroundFile() const;
  // Where "change background" puts this dialog's picture.
  QString OwnBackgroundPath() const;

  // ---- Controls ----
  QWidget* GetDlgItem(int id) const { return KvFindCtrl(this, id); }
  // A push button whose click is command `id`.
  QPushButton* CreateButton(int id, const QString& text);
  // The command Enter gives outside a push button: IDC_ENTERKEY (the
  // default: move on or OK), or the id of a button to press.
  void SetDefaultId(int id);
  int GetDefaultId() const { return m_nDefId; }

  KvCmdChain GetCommandChain() override { return {this}; }

  bool m_bEnterMovesFocus = true;
  int m_nBkMode = kTile;

 protected:
  // Enter outside a push button with the default id IDC_ENTERKEY.
  void OnEnterKey();
  void OnCalculator();
  void OnChangeBackground();
  // Asks for the picture file to use (the open-file dialog); "" when cancelled.
  virtual QString ChooseBackgroundFile(const QString& initialPath);
  // The context menu as it would show, entries enabled by IsContextCommandEnabled.
  QMenu* CreateContextMenu();
  // Checks that every data-entry field holds a finished value; tells the
  // user and focuses the field when one does not.
  bool CheckInputsComplete();
  // OK without closing: UpdateData, completeness, CheckAndApply, under the
  // error edge (an exception is shown and gives false).
  bool ValidateAndApply();

  void keyPressEvent(QKeyEvent* event) override;
  void contextMenuEvent(QContextMenuEvent* event) override;
  void paintEvent(QPaintEvent* event) override;
  void showEvent(QShowEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;

 public slots:
  void accept() override { OnOK(); }
  void reject() override { OnCancel(); }

 private:
  void PaintBackground(QPainter* painter, const QRect& area);
  void ApplyControlColours();
  int m_nIDTemplate;
  int m_nIDIcon;
  int m_nDefId = IDC_ENTERKEY;
  bool m_bInitDone = false;
  CKvBkDib m_bkDib;
  struct SavedLook {
    QPalette palette;
    bool autoFill;
  };
  QHash<QWidget*, SavedLook> m_touched;
};

class CKvPosDlg : public CKvDlg {
  Q_OBJECT
 public:
  CKvPosDlg(int nIDTemplate, QWidget* parent = nullptr, int nIDIcon = IDR_MAINFRAME);

  // Restores the remembered position (or places the dialog by
  // m_nPlaceMode); a dialog whose centre or top-left corner would lie off
  // the screens' work areas is centred on its owner.
  bool OnInitDialog() override;
  // Remembers the position when the dialog closes by OK (after
  // CheckAndApply agreed) or, with m_bSaveOnCancel, by Cancel.
  void OnOK() override;
  void OnCancel() override;

  // 0: restore the remembered position; other modes go to the store's Place.
  int m_nPlaceMode = 0;
  bool m_bSaveOnCancel = true;

  // The application's window-position store (null: positions are not kept).
  static void SetWndPosStore(CKvWndPosStore* store);
  static CKvWndPosStore* GetWndPosStore();
};
