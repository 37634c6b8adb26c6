/*
 * Proposes, checks and applies the numbers and names under which a report's master and sub tables
 * are saved. The free functions hold the rules and work on plain field texts and keys; the dialog
 * shows the proposal, exchanges texts between m_fields and its edits, and on confirmation runs the
 * check and then the apply step. The mode decides which group is enabled, which checks run and
 * whether anything is written. The six fields keep one order throughout, the three master fields
 * first.
 */
#include "report/data/qrsavetabledlg.h"

#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include "data/kvdatabase.h"
#include "data/kvdbhelpers.h"
#include "framework/kvmessagebox.h"
#include "ui/kvedit.h"
#include "util/kvgbk.h"
#include "util/numbertext.h"
#include "util/textfuncs.h"

namespace {

// Drives both the enabling of the master edits and the master checks, so a group is checked
// exactly when it can be edited. Saving master and sub together belongs to both groups.
bool HasMaster(int mode) {
  return mode == QR_SAVE_MASTER || mode == QR_SAVE_MASTER_AND_SUB || mode == QR_MODIFY_MASTER;
}
bool HasSub(int mode) { return mode == QR_SAVE_MASTER_AND_SUB || mode == QR_NEW_SUB || mode == QR_MODIFY_SUB; }
bool IsNewMaster(int mode) { return mode == QR_SAVE_MASTER || mode == QR_SAVE_MASTER_AND_SUB; }

}  // namespace

QString QrSaveTableTitle(int nMode) {
  switch (nMode) {
    case QR_SAVE_MASTER: return QStringLiteral("保存母表");
    case QR_SAVE_MASTER_AND_SUB: return QStringLiteral("新增母、子表");
    case QR_NEW_SUB: return QStringLiteral("新增子表");
    case QR_MODIFY_MASTER: return QStringLiteral("修改母表");
    case QR_MODIFY_SUB: return QStringLiteral("修改子表");
    default: return QStringLiteral("文件保存");
  }
}

// Later steps overwrite earlier ones: defaults by mode first, then stored names where a key loads.
// A key that does not load leaves its defaults standing.
CKvqrSaveTableFields QrProposeSaveTable(int nMode, int nNo, const QString& subNo, CKvDatabase* pDb) {
  CKvqrSaveTableFields f;
  f.sMasterNo = QString::number(nNo);
  if (IsNewMaster(nMode)) f.sMasterNo = QString::number(QrNextTableNo(pDb, QStringLiteral("qrInfo7")));
  if (nMode == QR_SAVE_MASTER_AND_SUB || nMode == QR_NEW_SUB) {
    f.sSubNa = QStringLiteral("月");
    const int master = TextToInt(f.sMasterNo, 0);
    const int child = QrNextChildNo(master, subNo, pDb);
    // The child number is appended to the item's own path: child 3 below 1\2 gives 1\2\3, and with
    // an empty subNo just 3.
    f.sSubNo = subNo.isEmpty() ? QString::number(child) : subNo + QLatin1Char('\\') + QString::number(child);
    if (nMode == QR_NEW_SUB) {
      // Siblings are usually named in one series: the greatest name is the
      // likeliest start for the next.
      QString greatest;
      // Names are compared by their GBK sort key, and unnamed siblings are skipped; if none has a
      // name, the default set above stays.
      for (const CKvqrTableKey& k : QrListChildren(master, subNo, pDb))
        if (!k.sNa.isEmpty() && (greatest.isEmpty() || kvgbk::SortKey(k.sNa) > kvgbk::SortKey(greatest)))
          greatest = k.sNa;
      if (!greatest.isEmpty()) f.sSubNa = greatest;
    }
  }
  CKvqrTableKey master;
  // Looks up the given nNo, not the proposed number, so a new master starts with the name and
  // reporting number stored under nNo, if there are any.
  if (master.Load(nNo, QString(), pDb)) {
    f.sMasterNa = master.sNa;
    f.sMasterRpt = master.srptNo;
  }
  if (nMode == QR_MODIFY_SUB) {
    CKvqrTableKey sub;
    if (sub.Load(nNo, subNo, pDb)) {
      f.sSubNo = sub.sSubNo;
      f.sSubNa = sub.sNa;
      f.sSubRpt = sub.srptNo;
    }
  }
  return f;
}

// Stops at the first failing check. Both keys are built before the checks, so filled keys alone do
// not mean success; only an empty message does.
QString QrCheckSaveTable(int nMode, const CKvqrSaveTableFields& fields,
                         CKvDatabase* pDb, CKvqrTableKey* pMasterKey, CKvqrTableKey* pSubKey, int* pFocus) {
  const int master = TextToInt(fields.sMasterNo, 0);
  *pMasterKey = CKvqrTableKey(master, QString(), fields.sMasterNa, fields.sMasterRpt);
  *pSubKey = CKvqrTableKey(master, fields.sSubNo, fields.sSubNa, fields.sSubRpt);
  *pFocus = IDC_QR_MASTER_NO;
  if (HasMaster(nMode)) {
    if (fields.sMasterNo.isEmpty()) return QStringLiteral("母表号不能为空！");
    if (master < 1) return QStringLiteral("母表号应为大于 0 的数！");
    if (fields.sMasterNa.isEmpty()) {
      *pFocus = IDC_QR_MASTER_NA;
      return QStringLiteral("母表名不能为空！");
    }
    // A new master under the number of a stored report would overwrite it.
    if (IsNewMaster(nMode)) {
      CKvqrTableKey stored;
      // The number counts as taken if its master key loads or qrInfo has a row for it; either is
      // enough.
      if (stored.Load(master, QString(), pDb) ||
          QueryLong(pDb, QStringLiteral("Select Count(*) From qrInfo Where nNo=?"), {master}) > 0)
        return QStringLiteral("该报表已存在！");
    }
  }
  if (HasSub(nMode)) {
    *pFocus = IDC_QR_SUB_NO;
    if (fields.sSubNo.isEmpty()) return QStringLiteral("子表号不能为空！");
    if (!QrIsValidSubNo(fields.sSubNo) || fields.sSubNo.size() > kQrSubNoMaxLength)
      return QStringLiteral("子表号不正确！");
    // A sub table needs its parent stored under the same master number. A top-level one has an
    // empty parent and skips the lookup.
    const QString parent = QrParentSubNo(fields.sSubNo);
    CKvqrTableKey parentKey;
    if (!parent.isEmpty() && !parentKey.Load(master, parent, pDb)) return QStringLiteral("该子表无父级！");
  }
  *pFocus = 0;
  return QString();
}

bool QrApplySaveTable(int nMode, const CKvqrTableKey& given, const CKvqrTableKey& masterKey,
                      const CKvqrTableKey& subKey, CKvDatabase* pDb) {
  // The edited key is the receiver and the stored one the argument. The sub number is left empty
  // here because the given key may carry one, while a master is identified by its number alone.
  if (nMode == QR_MODIFY_MASTER) return masterKey.Modify(CKvqrTableKey(given.nNo, QString()), pDb);
  if (nMode == QR_MODIFY_SUB) return subKey.Modify(CKvqrTableKey(given.nNo, given.sSubNo), pDb);
  return true;
}

// ---- The window ------------------------------------------------------------------

CKvqrSaveTableDlg::CKvqrSaveTableDlg(int nMode, int nNo, const QString& subNo, CKvDatabase* pDb, QWidget* parent)
    : CKvDlg(IDD_QR_SAVE_TABLE, parent),
      m_nMode(nMode),
      m_givenKey(nNo, ReplaceAll(subNo, QStringLiteral("/"), QStringLiteral("\\"))),
      m_pDb(pDb) {
  setWindowTitle(QrSaveTableTitle(nMode));
  // The order matters: i / 3 picks the group and i % 3 the row, so entry 4, the sub table's name,
  // lands in the second group's middle row. OnInitDialog and DoDataExchange index m_pEdits the
  // same way.
  static const struct {
    int id;
    const char* label;
    const char* mask;
    int limit;
  } kFields[6] = {
      {IDC_QR_MASTER_NO, "&1.表    号：", "STRING DIGIT", 4},
      {IDC_QR_MASTER_NA, "&2.表    名：", "MDBSTRING", 60},
      {IDC_QR_MASTER_RPT, "&3.上报表号：", "MDBSTRING", 20},
      {IDC_QR_SUB_NO, "&A.表    号：", "STRING 0123456789\\", 15},
      {IDC_QR_SUB_NA, "&B.表    名：", "MDBSTRING", 60},
      {IDC_QR_SUB_RPT, "&C.上报表号：", "STRING 0123456789\\", 15},
  };
  QGroupBox* groups[2] = {new QGroupBox(QStringLiteral("母表"), this), new QGroupBox(QStringLiteral("子表"), this)};
  QGridLayout* grids[2] = {new QGridLayout(groups[0]), new QGridLayout(groups[1])};
  for (int i = 0; i < 6; ++i) {
    auto* edit = new CKvEdit(this);
    KvSetCtrlId(edit, kFields[i].id);
    edit->SetInputMask(QString::fromUtf8(kFields[i].mask), kFields[i].limit);
    auto* label = new QLabel(QString::fromUtf8(kFields[i].label), this);
    // The buddy makes the label's mnemonic move the focus to this edit.
    label->setBuddy(edit);
    grids[i / 3]->addWidget(label, i % 3, 0);
    grids[i / 3]->addWidget(edit, i % 3, 1);
    m_pEdits[i] = edit;
  }
  auto* buttons = new QHBoxLayout;
  buttons->addStretch();
  buttons->addWidget(CreateButton(IDOK, QStringLiteral("&S.确认")));
  buttons->addWidget(CreateButton(IDCANCEL, QStringLiteral("&X.取消")));
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(groups[0]);
  layout->addWidget(groups[1]);
  layout->addLayout(buttons);
}

bool CKvqrSaveTableDlg::OnInitDialog() {
  CKvDlg::OnInitDialog();
  // Must come before UpdateData(false), which shows what m_fields holds.
  m_fields = QrProposeSaveTable(m_nMode, m_givenKey.nNo, m_givenKey.sSubNo, m_pDb);
  for (int i = 0; i < 3; ++i) m_pEdits[i]->setEnabled(HasMaster(m_nMode));
  for (int i = 3; i < 6; ++i) m_pEdits[i]->setEnabled(HasSub(m_nMode));
  UpdateData(false);
  // With the master group disabled, the focus starts on the sub table's number.
  for (CKvEdit* edit : m_pEdits) {
    if (edit->isEnabled()) {
      edit->setFocus();
      break;
    }
  }
  return true;
}

void CKvqrSaveTableDlg::DoDataExchange(bool saveAndValidate) {
  // Same order as kFields, since the loop pairs values and edits by index.
  QString* values[6] = {&m_fields.sMasterNo, &m_fields.sMasterNa, &m_fields.sMasterRpt,
                        &m_fields.sSubNo,    &m_fields.sSubNa,    &m_fields.sSubRpt};
  for (int i = 0; i < 6; ++i) {
    if (saveAndValidate)
      *values[i] = m_pEdits[i]->text();
    else
      m_pEdits[i]->setText(*values[i]);
  }
}

// Checks m_fields rather than the edits, so the texts must have been exchanged before. Nothing is
// written unless the message is empty.
bool CKvqrSaveTableDlg::CheckAndApply() {
  int focus = 0;
  const QString message = QrCheckSaveTable(m_nMode, m_fields, m_pDb, &m_masterKey, &m_subKey, &focus);
  if (!message.isEmpty()) {
    KvMessageBox(message, QString(), KVMB_OK | KVMB_ICONERROR, this);
    if (QWidget* w = GetDlgItem(focus)) w->setFocus();
    return false;
  }
  // A refusal of the change goes to the error edge, which shows it and
  // keeps the dialog open.
  return QrApplySaveTable(m_nMode, m_givenKey, m_masterKey, m_subKey, m_pDb);
}
