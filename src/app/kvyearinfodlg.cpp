/*
 * Shows and edits the details of the open year's file: names, identification code, log switch and
 * backup settings. The constructor loads the values into members, and DoDataExchange moves them
 * between members and controls in either direction. CheckAndApply works on the members, not on the
 * controls, so DoDataExchange(true) must have run before it. It then writes to the Systab table,
 * to the account set's copies, to the log and its switch, and last to the backup settings.
 */
#include "app/kvyearinfodlg.h"

#include <QButtonGroup>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

#include "app/kvaccountset.h"
#include "app/kvapp.h"
#include "app/kvlogtask.h"
#include "data/kvdatabase.h"
#include "data/syscsrecord.h"
#include "framework/kverroredge.h"
#include "framework/kvmessagebox.h"
#include "ui/kvedit.h"
#include "ui/kvfolderdlg.h"
#include "util/textfuncs.h"

namespace {

constexpr int kDialogId = 816;
constexpr int kUnitNameId = 1105;
constexpr int kSupervisorId = 1150;
constexpr int kIdCodeId = 1151;
constexpr int kLegalRepId = 1152;
constexpr int kFileId = 1147;
constexpr int kYearId = 1148;
constexpr int kLogOnId = 1067;
constexpr int kLogOffId = 1068;
constexpr int kAutoId = 1069;
constexpr int kManualId = 1070;
constexpr int kIntervalId = 1113;
constexpr int kBakPathId = 1097;
constexpr int kBrowseId = 1099;
constexpr int kLogYearInfo = 2;
// The log switch in the settings database: present with "0" = off.
constexpr int kLogSwitchCs = 0;
constexpr int kLogSwitchCsN = 0;

// Text made up of nothing but spaces, tabs and line breaks counts as missing.
bool IsBlankName(const QString& text) { return TrimChars(text, QStringLiteral(" \r\n\t")).isEmpty(); }

void StoreLogSwitchOff(CKvDatabase* settings, bool bOff) {
  if (!settings || !settings->IsOpen()) return;
  CSysCsRecord rec(settings);
  // The old row goes first in both cases. On is expressed by having no row, and for off the insert
  // below can't meet an older row with the same key. When the settings database is absent or
  // closed nothing is stored, and the switch lives only in the application object.
  rec.Delete(kLogSwitchCs, kLogSwitchCsN);
  if (bOff) {
    // This record has no database; it only carries the values for the insert.
    CSysCsRecord row;
    row.Set(kLogSwitchCs, kLogSwitchCsN, QStringLiteral("日志开关"), QStringLiteral("0"));
    rec.Insert(row);
  }
}

}  // namespace

CKvYearInfoDlg::CKvYearInfoDlg(CKvAccountSet* pSet, QWidget* parent)
    : CKvDlg(kDialogId, parent), m_pSet(pSet) {
  setWindowTitle(QStringLiteral("年度文件信息"));
  auto* layout = new QVBoxLayout(this);
  auto* grid = new QGridLayout;
  int row = 0;
  // Both lambdas share row by reference, so the order of the calls is the order of the lines on
  // screen.
  auto addRow = [&](const QString& caption, QWidget* w) {
    grid->addWidget(new QLabel(caption, this), row, 0);
    grid->addWidget(w, row++, 1);
  };
  m_pFile = new QLabel(this);
  KvSetCtrlId(m_pFile, kFileId);
  addRow(QStringLiteral("文    件:"), m_pFile);
  m_pYear = new QLabel(this);
  KvSetCtrlId(m_pYear, kYearId);
  addRow(QStringLiteral("年    度:"), m_pYear);
  auto makeEdit = [&](int id, const QString& caption) {
    auto* edit = new CKvEdit(this);
    KvSetCtrlId(edit, id);
    addRow(caption, edit);
    return edit;
  };
  m_pUnitName = makeEdit(kUnitNameId, QStringLiteral("单位名称:"));
  m_pLegalRep = makeEdit(kLegalRepId, QStringLiteral("法人代表:"));
  m_pSupervisor = makeEdit(kSupervisorId, QStringLiteral("业务主管:"));
  m_pIdCode = makeEdit(kIdCodeId, QStringLiteral("标 识 码:"));

  auto* logRow = new QHBoxLayout;
  m_pLogOn = new QRadioButton(QStringLiteral("开"), this);
  KvSetCtrlId(m_pLogOn, kLogOnId);
  m_pLogOff = new QRadioButton(QStringLiteral("关"), this);
  KvSetCtrlId(m_pLogOff, kLogOffId);
  // Each pair of radio buttons has its own group, so a choice in one pair leaves the other alone.
  auto* logGroup = new QButtonGroup(this);
  logGroup->addButton(m_pLogOn);
  logGroup->addButton(m_pLogOff);
  logRow->addWidget(m_pLogOn);
  logRow->addWidget(m_pLogOff);
  logRow->addStretch();
  grid->addWidget(new QLabel(QStringLiteral("日志开关:"), this), row, 0);
  grid->addLayout(logRow, row++, 1);
  layout->addLayout(grid);

  auto* backup = new QGroupBox(QStringLiteral("数据备份"), this);
  auto* bgrid = new QGridLayout(backup);
  m_pAuto = new QRadioButton(QStringLiteral("自动"), backup);
  KvSetCtrlId(m_pAuto, kAutoId);
  m_pManual = new QRadioButton(QStringLiteral("手动"), backup);
  KvSetCtrlId(m_pManual, kManualId);
  auto* bakGroup = new QButtonGroup(this);
  bakGroup->addButton(m_pAuto);
  bakGroup->addButton(m_pManual);
  m_pInterval = new QComboBox(backup);
  KvSetCtrlId(m_pInterval, kIntervalId);
  // The position is the stored value: 0 for daily, 1 for weekly, 2 for monthly. Reordering the
  // entries would change the meaning of settings already saved.
  m_pInterval->addItems({QStringLiteral("每天一次"), QStringLiteral("每周一次"), QStringLiteral("每月一次")});
  bgrid->addWidget(m_pAuto, 0, 0);
  bgrid->addWidget(m_pManual, 0, 1);
  bgrid->addWidget(m_pInterval, 0, 2);
  bgrid->addWidget(new QLabel(QStringLiteral("位置："), backup), 1, 0);
  m_pBakPath = new CKvEdit(backup);
  KvSetCtrlId(m_pBakPath, kBakPathId);
  bgrid->addWidget(m_pBakPath, 1, 1, 1, 2);
  m_pBrowse = new QPushButton(QStringLiteral("…"), backup);
  KvSetCtrlId(m_pBrowse, kBrowseId);
  bgrid->addWidget(m_pBrowse, 1, 3);
  layout->addWidget(backup);

  auto* buttons = new QHBoxLayout;
  buttons->addStretch();
  buttons->addWidget(CreateButton(IDOK, QStringLiteral("&S.确认")));
  buttons->addWidget(CreateButton(IDCANCEL, QStringLiteral("&X.取消")));
  layout->addLayout(buttons);

  // A change fires toggled on both buttons, the one going off and the one going on. Acting only on
  // the latter runs OnBackupMode once, with the new mode.
  connect(m_pAuto, &QRadioButton::toggled, this, [this](bool on) {
    if (on) OnBackupMode(true);
  });
  connect(m_pManual, &QRadioButton::toggled, this, [this](bool on) {
    if (on) OnBackupMode(false);
  });
  connect(m_pBrowse, &QPushButton::clicked, this, [this] { OnBrowse(); });

  // The edits' lengths are the widths of their SYSTAB columns (GBK bytes).
  m_pUnitName->SetInputMask(QStringLiteral("MDBSTRING"), 40);
  // Counted in GBK bytes, where a Chinese character takes two: 8 leaves room for four of them, and
  // the unit name's 40 for twenty.
  m_pLegalRep->SetInputMask(QStringLiteral("MDBSTRING"), 8);
  m_pSupervisor->SetInputMask(QStringLiteral("MDBSTRING"), 8);
  m_pIdCode->SetInputMask(QStringLiteral("MDBSTRING"), 10);
  m_pBakPath->SetInputMask(QStringLiteral("STRING NOT *?\"<>|"), 260);

  // The values shown at opening.
  if (m_pSet) {
    m_pFile->setText(m_pSet->GetFilePath());
    m_pYear->setText(QString::number(m_pSet->GetYear()));
    m_strUnitName = m_pSet->GetUnitName();
    m_strLegalRep = m_pSet->GetLegalRep();
    m_strSupervisor = m_pSet->GetSupervisor();
    m_strIdCode = m_pSet->GetIdCode();
    m_pSet->ReadBackupSettings(&m_nBakMode, &m_nBakDays, &m_strBakPath);
  }
  CKvApp* app = GetKvApp();
  m_bLogOn = app ? app->IsLogOn() : false;
  // Comes after the connections and the input masks, so the controls are filled with both already
  // in force.
  DoDataExchange(false);
}

bool CKvYearInfoDlg::OnInitDialog() {
  CKvDlg::OnInitDialog();
  DoDataExchange(false);
  return true;
}

void CKvYearInfoDlg::DoDataExchange(bool saveAndValidate) {
  if (saveAndValidate) {
    m_strUnitName = m_pUnitName->text();
    m_strLegalRep = m_pLegalRep->text();
    m_strSupervisor = m_pSupervisor->text();
    m_strIdCode = m_pIdCode->text();
    m_bLogOn = m_pLogOn->isChecked();
    m_nBakMode = m_pAuto->isChecked() ? 1 : 0;
    // Gives -1 when no entry is chosen.
    m_nBakDays = m_pInterval->currentIndex();
    m_strBakPath = m_pBakPath->text();
    return;
  }
  m_pUnitName->setText(m_strUnitName);
  m_pLegalRep->setText(m_strLegalRep);
  m_pSupervisor->setText(m_strSupervisor);
  m_pIdCode->setText(m_strIdCode);
  (m_bLogOn ? m_pLogOn : m_pLogOff)->setChecked(true);
  (m_nBakMode == 1 ? m_pAuto : m_pManual)->setChecked(true);
  // A stored value outside the list shows as no choice instead of a wrong one: with three entries,
  // 3 becomes -1. The next exchange back then puts -1 in the member.
  m_pInterval->setCurrentIndex(m_nBakDays >= 0 && m_nBakDays < m_pInterval->count() ? m_nBakDays : -1);
  m_pBakPath->setText(m_strBakPath);
  // Called directly because setChecked emits no toggled signal when the button is already in that
  // state, and the backup controls would then keep their old enabling.
  OnBackupMode(m_nBakMode == 1);
}

void CKvYearInfoDlg::OnBackupMode(bool bAutomatic) {
  m_nBakMode = bAutomatic ? 1 : 0;
  // Manual mode only greys these controls. Their contents stay, are still read by DoDataExchange
  // and are saved with the rest.
  m_pInterval->setEnabled(bAutomatic);
  m_pBakPath->setEnabled(bAutomatic);
  m_pBrowse->setEnabled(bAutomatic);
}

void CKvYearInfoDlg::OnBrowse() {
  CKvFolderDlg dlg(m_pBakPath->text(), this);
  if (dlg.DoModal() == IDOK) m_pBakPath->setText(dlg.GetFolder());
}

bool CKvYearInfoDlg::SetLogSwitch(bool bOn) {
  CKvApp* app = GetKvApp();
  // An unchanged switch touches neither the settings database nor the running log task.
  if (!app || app->IsLogOn() == bOn) return true;
  CKvDatabase* settings = app->GetSettingsDatabase();
  // Set before the task calls below, since EndTask depends on the log being off already; a failed
  // start takes it back.
  app->SetLogOn(bOn);
  if (!bOn) {
    StoreLogSwitchOff(settings, true);
    // The log is off already: the task gets its end time, no closing entry.
    CKvLogTask::EndTask(QString());
    return true;
  }
  // Stored as on before the task begins, so the failure path has to undo two things, the
  // application's flag and the stored row.
  StoreLogSwitchOff(settings, false);
  if (CKvLogTask::BeginTask(QString())) return true;
  // The log database cannot be used: the reason has been shown and the log
  // stays off, for this run and as stored; the program and its open
  // documents carry on.
  app->SetLogOn(false);
  StoreLogSwitchOff(settings, true);
  return false;
}

bool CKvYearInfoDlg::CheckAndApply() {
  const struct {
    // The table refers to the members instead of copying them and lives only for this call. The
    // identification code isn't in it and may stay blank.
    const QString& text;
    const char* caption;
    CKvEdit* edit;
  } names[] = {{m_strUnitName, "主体", m_pUnitName},
               {m_strLegalRep, "法人代表", m_pLegalRep},
               {m_strSupervisor, "业务主管", m_pSupervisor}};
  for (const auto& n : names) {
    // The first blank name in table order stops the check: its message is shown, its edit gets the
    // focus and nothing has been written yet.
    if (!IsBlankName(n.text)) continue;
    KvMessageBox(QStringLiteral("%1名不能为空！").arg(QString::fromUtf8(n.caption)), QString(),
                 KVMB_OK | KVMB_ICONERROR, this);
    n.edit->setFocus();
    return false;
  }
  // Without an account set there is nowhere to save, so the dialog stays open.
  if (!m_pSet) return false;

  try {
    // There is no Where clause, so each row of Systab is updated. The values bind by position: NA
    // is the unit name, AN the identification code, KJ the supervisor and T1 the legal
    // representative.
    m_pSet->GetDatabase()->Execute(QStringLiteral("Update Systab Set NA=?,AN=?,KJ=?,T1=?"),
                                   {m_strUnitName, m_strIdCode, m_strSupervisor, m_strLegalRep},
                                   dbFailOnError);
    // Follows the update so that the copies in memory change only once the database has accepted
    // the values. The argument order differs from the statement's, and T13 is handed back as it
    // was.
    m_pSet->SetSysTabTexts(m_strUnitName, m_strSupervisor, m_strLegalRep, m_pSet->GetT13());
    m_pSet->SetIdCode(m_strIdCode);
    CKvLogTask(kLogYearInfo,
               QStringLiteral("修改主体及主管名为：") + m_strUnitName + QStringLiteral(" 和 ") + m_strSupervisor);
    // Comes after the log entry, so the entry falls under the switch as it stood before this
    // dialog. The result isn't used: if the log can't be started, the names are still saved and
    // the dialog closes with the log off.
    SetLogSwitch(m_bLogOn);
  } catch (const CKvDbException&) {
    KvShowException(QString(), std::current_exception(), this);
    return false;
  }
  // Reached only when none of the steps above raised a database error.
  m_pSet->WriteBackupSettings(m_nBakMode, m_nBakDays, m_strBakPath);
  return true;
}
