#pragma once
// The save-table dialog ("文件保存"): numbers, names and reporting numbers of
// a master table and of a sub table, in five modes:
//   0 "保存母表"     first save of a master table (master group)
//   1 "新增母、子表" first save of a sub table (both groups)
//   2 "新增子表"     a new sub table below an item of the tree (sub group)
//   3 "修改母表"     renumber or rename a master table (master group)
//   4 "修改子表"     renumber or rename a sub table (sub group)
// Modes 3 and 4 write the catalogue on OK (CKvqrTableKey::Modify); the
// others only hand their keys to the caller. The proposals and checks live
// apart from the window in QrProposeSaveTable and QrCheckSaveTable.
#include <QString>

#include "report/data/qrtablekey.h"
#include "ui/kvdlg.h"

class CKvDatabase;
class CKvEdit;
class QGroupBox;

constexpr int IDD_QR_SAVE_TABLE = 832;
constexpr int IDC_QR_MASTER_NO = 1045;
constexpr int IDC_QR_MASTER_NA = 1046;
constexpr int IDC_QR_MASTER_RPT = 1047;
constexpr int IDC_QR_SUB_NO = 1048;
constexpr int IDC_QR_SUB_NA = 1049;
constexpr int IDC_QR_SUB_RPT = 1050;

enum QrSaveTableMode {
  QR_SAVE_MASTER = 0,
  QR_SAVE_MASTER_AND_SUB = 1,
  QR_NEW_SUB = 2,
  QR_MODIFY_MASTER = 3,
  QR_MODIFY_SUB = 4,
};

// The six fields of the dialog as texts.
struct CKvqrSaveTableFields {
  QString sMasterNo;
  QString sMasterNa;
  QString sMasterRpt;
  QString sSubNo;
  QString sSubNa;
  QString sSubRpt;
};

// The title of a mode.
QString QrSaveTableTitle(int nMode);
// What the dialog proposes for (nMode, nNo, subNo) on pDb (the yearly file):
// the next free table number for a new master, the next child number below
// the item for a new sub table (named "月", or in mode 2 after the greatest
// name among its siblings), and the stored names and numbers otherwise.
CKvqrSaveTableFields QrProposeSaveTable(int nMode, int nNo, const QString& subNo, CKvDatabase* pDb);
// The checks of OK: "" when the fields pass (the keys are then filled),
// else the message and *pFocus the id of the field at fault. A new master
// may not take the number of a stored report ("该报表已存在！").
QString QrCheckSaveTable(int nMode, const CKvqrSaveTableFields& fields,
                         CKvDatabase* pDb, CKvqrTableKey* pMasterKey, CKvqrTableKey* pSubKey, int* pFocus);
// Applies modes 3 and 4 after the checks passed; false when the change was
// not made (the keys are of different kinds). Refusals are thrown.
bool QrApplySaveTable(int nMode, const CKvqrTableKey& given, const CKvqrTableKey& masterKey,
                      const CKvqrTableKey& subKey, CKvDatabase* pDb);

class CKvqrSaveTableDlg : public CKvDlg {
  Q_OBJECT
 public:
  CKvqrSaveTableDlg(int nMode, int nNo, const QString& subNo, CKvDatabase* pDb, QWidget* parent = nullptr);
  bool OnInitDialog() override;
  void DoDataExchange(bool saveAndValidate) override;
  bool CheckAndApply() override;

  int m_nMode;
  CKvqrTableKey m_masterKey;
  CKvqrTableKey m_subKey;
  CKvqrTableKey m_givenKey;
  CKvqrSaveTableFields m_fields;

 private:
  CKvDatabase* m_pDb;
  CKvEdit* m_pEdits[6];
};
