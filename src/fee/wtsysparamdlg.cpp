#include "fee/wtsysparamdlg.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableView>
#include <QVBoxLayout>

#include "data/kvdatabase.h"
#include "framework/kverroredge.h"
#include "res/kvresources.h"
#include "ui/kvedit.h"

// ---- CWtSysParamModel ------------------------------------------------------------

void CWtSysParamModel::SetRows(const QList<WtParamRow>& rows) {
  beginResetModel();
  m_rows = rows;
  endResetModel();
}

int CWtSysParamModel::rowCount(const QModelIndex& parent) const {
  return parent.isValid() ? 0 : static_cast<int>(m_rows.size());
}

int CWtSysParamModel::columnCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : 2; }

QVariant CWtSysParamModel::data(const QModelIndex& index, int role) const {
  if (!index.isValid() || index.row() >= m_rows.size()) return QVariant();
  const WtParamRow& row = m_rows[index.row()];
  if (role == Qt::DisplayRole) return index.column() == 0 ? row.name : row.value;
  if (role == Qt::DecorationRole && index.column() == 0) return KvLoadIcon(IDI_WT_PARAM);
  return QVariant();
}

QVariant CWtSysParamModel::headerData(int section, Qt::Orientation orientation, int role) const {
  if (orientation != Qt::Horizontal || role != Qt::DisplayRole) return QVariant();
  return section == 0 ? QStringLiteral("参数名") : QStringLiteral("参数值");
}

// ---- CWtSysParamEditDlg -------------------------------------------------------------

CWtSysParamEditDlg::CWtSysParamEditDlg(int nKind, int nIndex, const QString& sName,
                                       const QString& sValue, CKvDatabase* pDb, CWtParams* pParams,
                                       QWidget* parent)
    : CKvPosDlg(IDD_WT_SYSPARAM_EDIT, parent),
      m_nKind(nKind),
      m_nIndex(nIndex),
      m_sName(sName),
      m_sValue(sValue),
      m_pDb(pDb),
      m_pParams(pParams) {
  setWindowTitle(QStringLiteral("修改系统参数"));
  m_pName = new QLineEdit(this);
  m_pName->setReadOnly(true);
  KvSetCtrlId(m_pName, IDC_WT_PARAM_NAME);
  m_pValue = new CKvEdit(this);
  KvSetCtrlId(m_pValue, IDC_WT_PARAM_VALUE);
  QPushButton* ok = CreateButton(IDOK, QStringLiteral("&S.确认"));
  QPushButton* cancel = CreateButton(IDCANCEL, QStringLiteral("&X.取消"));

  auto* buttons = new QHBoxLayout;
  buttons->addStretch();
  buttons->addWidget(ok);
  buttons->addWidget(cancel);
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(new QLabel(QStringLiteral("参数名："), this));
  layout->addWidget(m_pName);
  layout->addWidget(new QLabel(QStringLiteral("参数值："), this));
  layout->addWidget(m_pValue);
  layout->addLayout(buttons);
  m_pName->setMinimumWidth(360);
}

bool CWtSysParamEditDlg::OnInitDialog() {
  CKvPosDlg::OnInitDialog();
  if (m_nKind == WT_PARAM_INT)
    m_pValue->SetInputMask(QStringLiteral("STRING 0123456789-"), 8, -1);
  else if (m_nKind == WT_PARAM_DOUBLE)
    m_pValue->SetInputMask(QStringLiteral("NUMBER"), 8, -1);
  else
    m_pValue->SetInputMask(QStringLiteral("MDBSTRING"), 200, -1);
  UpdateData(false);
  m_pValue->setFocus();
  m_pValue->selectAll();
  return true;
}

void CWtSysParamEditDlg::DoDataExchange(bool saveAndValidate) {
  if (saveAndValidate) {
    m_sValue = m_pValue->text();
  } else {
    m_pName->setText(m_sName);
    m_pValue->setText(m_sValue);
  }
}

bool CWtSysParamEditDlg::CheckAndApply() {
  CWtParamEditor editor(m_pDb, m_pParams);
  editor.m_bShowWait = true;
  const bool done = editor.CheckAndApply(m_nKind, m_nIndex, m_sValue);
  if (!done) m_pValue->setFocus();
  return done;
}

// ---- CWtSysParamDlg ---------------------------------------------------------------

CWtSysParamDlg::CWtSysParamDlg(CKvDatabase* pDb, CWtParams* pParams, QWidget* parent)
    : CKvDlg(IDD_WT_SYSPARAM, parent), m_pDb(pDb), m_pParams(pParams) {
  setWindowTitle(QStringLiteral("系统参数表"));
  m_pModel = new CWtSysParamModel(this);
  m_pList = new QTableView(this);
  KvSetCtrlId(m_pList, IDC_WT_PARAM_LIST);
  m_pList->setModel(m_pModel);
  m_pList->setSelectionBehavior(QAbstractItemView::SelectRows);
  m_pList->setSelectionMode(QAbstractItemView::ExtendedSelection);
  m_pList->setEditTriggers(QAbstractItemView::NoEditTriggers);
  m_pList->setShowGrid(true);
  m_pList->verticalHeader()->hide();
  m_pList->setColumnWidth(0, 450);
  m_pList->setColumnWidth(1, 120);
  connect(m_pList, &QTableView::doubleClicked, this, [this] { OnModifyItem(); });

  QPushButton* modify = CreateButton(IDOK, QStringLiteral("&M.修改"));
  QPushButton* close = CreateButton(IDCANCEL, QStringLiteral("&X.关闭"));
  auto* buttons = new QHBoxLayout;
  buttons->addStretch();
  buttons->addWidget(modify);
  buttons->addWidget(close);
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(m_pList);
  layout->addLayout(buttons);
  resize(640, 360);
  SetDefaultId(IDOK);
}

bool CWtSysParamDlg::OnInitDialog() {
  CKvDlg::OnInitDialog();
  Refill();
  return true;
}

bool CWtSysParamDlg::CheckAndApply() {
  OnModifyItem();
  return false;
}

void CWtSysParamDlg::Refill() {
  m_pParams->SetDefaults();
  // Unreadable values show their defaults, after the engine's message.
  KvRunGuarded(QString(), [&] {
    if (m_pDb && m_pDb->IsOpen()) m_pParams->Load(m_pDb);
  });
  m_pModel->SetRows(WtParamRows(*m_pParams));
}

void CWtSysParamDlg::OnModifyItem() {
  const QModelIndexList selected = m_pList->selectionModel()->selectedRows();
  if (selected.size() != 1) return;
  const int row = selected.first().row();
  Refill();
  const QList<WtParamRow>& rows = m_pModel->Rows();
  if (row >= rows.size()) return;
  const WtParamRow item = rows[row];
  CWtSysParamEditDlg dlg(item.kind, item.index, item.name, item.value, m_pDb, m_pParams, this);
  const int result = RunEditDialog(dlg);
  // Refill rebuilt the model: the row is selected again either way.
  if (result == IDOK) Refill();
  const QModelIndex index = m_pModel->index(row, 0);
  m_pList->scrollTo(index);
  m_pList->selectionModel()->select(index, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
  m_pList->setCurrentIndex(index);
}

int CWtSysParamDlg::RunEditDialog(CWtSysParamEditDlg& dlg) { return dlg.DoModal(); }
