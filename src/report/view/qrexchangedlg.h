#pragma once
// The report exchange dialog (794), in two modes:
// - export (0): the tree shows the catalogue of the yearly data file; its
//   open command adds the selected table to the list; OK writes the listed
//   reports into an exchange file under the reporting numbers of the list
//   (which the sender's catalogue keeps too);
// - load (1): browsing opens an exchange file; the list shows its tables
//   with the reporting numbers they will be stored under (editable in
//   place), the tree where they will land; OK shows the plan, asks once,
//   asks the modify-rights password of every protected report it changes,
//   and loads. The dialog stays open after OK; the same file can be loaded
//   again with other numbers.
// The work itself is report/data/qrexchange.h; tests drive the dialog
// through the operations below (file choice, password and message box are
// answered by the test).
#include <QString>

#include <functional>
#include <memory>

#include "report/data/qrexchange.h"
#include "report/view/qrtree.h"
#include "ui/kvdlg.h"
#include "ui/kvlistctrl.h"

class CKvDatabase;
class CKvEdit;
class CKvqrExchangeDlg;
class CKvqrExchangeList;
class QLineEdit;
class QPushButton;

constexpr int IDD_QR_EXCHANGE = 794;
constexpr int IDC_QR_EXCHANGE_FILE = 1045;
constexpr int IDC_QR_EXCHANGE_UNIT = 1046;
constexpr int IDC_QR_EXCHANGE_TREE = 1094;
constexpr int IDC_QR_EXCHANGE_LIST = 1095;
constexpr int IDC_QR_EXCHANGE_BROWSE = 1096;

// The dialog's tree: the catalogue (export) or the load plan (load).
class CQrExChangeTree : public CKvqrTree {
  Q_OBJECT
 public:
  CQrExChangeTree(CKvqrExchangeDlg* pDlg, QWidget* parent = nullptr);

  void PrepareContextMenu(QMenu* pPopup) override;
  bool IsCommandAllowed(int nID) override;
  void OnOpenItem() override;
  void OnModifyItem() override;
  void Refill() override;
  // The keys of table nNo one level below sSubNo (nNo < 0: the masters)
  // under `parent`, each filled the same way.
  void FillFromKeys(int nNo, const QString& sSubNo, const CKvqrTableKeyArray& keys, QStandardItem* parent);
  // The list row of the selected table becomes the selected one.
  void OnSelChanged();

  int m_nMode = 0;
  CKvqrExchangeList* m_pList = nullptr;

 protected:
  QString CurrentOperatorNo() override;

 private:
  CKvqrExchangeDlg* m_pDlg;
};

// The dialog's list: reporting number, source path, name.
class CKvqrExchangeList : public CKvListCtrl {
  Q_OBJECT
 public:
  explicit CKvqrExchangeList(CKvqrExchangeDlg* pDlg, QWidget* parent = nullptr);

  void PrepareContextMenu(QMenu* pPopup) override;
  bool IsCommandAllowed(int nID) override;
  void GetIconIds(QList<int>& ids) override;
  void OnOpenItem() override;
  void OnModifyItem() override;
  void OnDeleteItem() override;
  // A row became the selected one: the tree follows.
  void OnItemChanged(int row);

  // In-place editing of a row's reporting number. Begin: false when
  // editing is not allowed now. End: false when the new text is refused
  // (the old one stays).
  bool OnBeginLabelEdit(int row);
  bool OnEndLabelEdit(int row, const QString& text);
  // The open in-place editor (null when none).
  QLineEdit* GetLabelEditor() const { return m_pEditor; }

  void AddReport(int nNo, const QString& sSubNo);
  void FillFromTempDatabase();
  bool CheckRow(const QString& source, const QString& rptNo);
  KvqrLoadPlan BuildLoadPlan();
  KvqrExchangeRows Rows() const;
  // Row images after the yearly data file or a row changed (load mode).
  void RecheckRows();

  int m_nMode = 0;
  CQrExChangeTree* m_pTree = nullptr;

 private:
  void FinishEditor(bool bAccept);
  void SelectRow(int row);
  CKvqrExchangeDlg* m_pDlg;
  QLineEdit* m_pEditor = nullptr;
  int m_nEditRow = -1;
};

class CKvqrExchangeDlg : public CKvDlg {
  Q_OBJECT
 public:
  enum { kExport = 0, kLoad = 1 };
  CKvqrExchangeDlg(int nMode, CKvDatabase* pDataFile, QWidget* pParent = nullptr);
  ~CKvqrExchangeDlg() override;

  bool OnInitDialog() override;
  void DoDataExchange(bool saveAndValidate) override;
  void OnCancel() override;
  // Exports or loads; always false: the dialog stays open.
  bool CheckAndApply() override;

  void OnBrowse();
  void OnChangeUnitName();
  bool ExportToFile();
  // The listed reports that open, copied; the others in *pSkipped. Gives
  // the number of tables copied.
  int CopyReportsToTemp(CKvDatabase* pSource, CKvDatabase* pTemp, QList<KvqrSkip>* pSkipped);
  bool OpenExchangeFile();
  bool LoadReports(CKvDatabase* pTemp, CKvDatabase* pDataFile);
  bool CreateTempDatabase();
  void DeleteTempDatabase();
  // The scratch data file (null when none is open).
  CKvDatabase* TempDatabase();

  // The file the browse button proposes before the file dialog shows.
  QString ProposedFile();

  int m_nMode;
  CKvDatabase* m_pDataFile;
  QString m_strFile;
  QString m_strUnitName;
  QString m_strExt = QStringLiteral("qrdata");
  CQrExChangeTree* m_pTree;
  CKvqrExchangeList* m_pList;

  // What the dialog asks of the user; tests replace them. The file dialog:
  // the proposed path in, the chosen one out, false when cancelled.
  std::function<bool(bool bOpen, QString* pPath)> m_chooseFile;
  // A modify-rights password: true when typed right.
  std::function<bool(const QString& name, const QString& stored)> m_askPassword;
  // The operator logged in (the tree offers only a few commands to "101").
  std::function<QString()> m_operatorNo;

 private:
  void ShowError(const QString& text);
  QString SettingValue(int nRow);
  void StoreSetting(int nRow, const QString& caption, const QString& value);

  std::unique_ptr<CKvqrExchangeTemp> m_pTemp;
  CKvEdit* m_pFileEdit;
  CKvEdit* m_pUnitEdit;
  QPushButton* m_pOK;
  bool m_bFilling = false;
};
