#include "app/kvmainfrm.h"

#include <QMdiArea>
#include <QTabWidget>

#include "app/kvapp.h"

// Control id of the template box's tab control.
constexpr int kTabControlId = 1300;

CKvTemplateBox::CKvTemplateBox(QWidget* parent) : QDockWidget(parent), m_pTabs(new QTabWidget(this)) {
  setObjectName(QStringLiteral("CKvTemplateBox"));
  m_pTabs->setObjectName(QStringLiteral("tab%1").arg(kTabControlId));
  m_pTabs->setTabPosition(QTabWidget::South);
  setWidget(m_pTabs);
  connect(m_pTabs, &QTabWidget::currentChanged, this, [this](int index) {
    if (index >= 0 && index != m_nCurrent) SelectModule(index);
  });
}

bool CKvTemplateBox::CreateTabs(CKvApp* app) {
  m_pApp = app;
  const QList<CKvDataType*>& modules = app->GetDataTypes();
  for (int i = 0; i < modules.size(); ++i) {
    CKvDataType* module = modules[i];
    if (!module->CreatePane(this)) return false;
    QWidget* pane = module->GetPane();
    if (!pane) {
      pane = new QWidget;
      module->SetPane(pane);
    }
    m_pTabs->blockSignals(true);
    m_pTabs->addTab(pane, module->GetTabLabel());
    m_pTabs->blockSignals(false);
    if (i > 0) pane->setEnabled(false);
  }
  app->OnTemplateBoxCreated(this);
  return true;
}

int CKvTemplateBox::GetTabCount() const { return m_pTabs->count(); }

int CKvTemplateBox::GetCurSel() const { return m_pTabs->currentIndex(); }

void CKvTemplateBox::SelectModule(int nIndex) {
  for (int i = 0; i < m_pTabs->count(); ++i) {
    if (i != nIndex) m_pTabs->widget(i)->setEnabled(false);
  }
  m_nCurrent = nIndex;
  m_pTabs->blockSignals(true);
  m_pTabs->setCurrentIndex(nIndex);
  m_pTabs->blockSignals(false);
  if (QWidget* pane = m_pTabs->widget(nIndex)) {
    pane->setEnabled(true);
    pane->show();
  }
}

CKvMainFrm::CKvMainFrm(QWidget* parent) : CKvFrameBase(parent) {
  setObjectName(QStringLiteral("CKvMainFrm"));
}

CKvMainFrm::~CKvMainFrm() = default;

bool CKvMainFrm::LoadFrame(int resourceId, CKvApp* app) {
  // The frame's menu bar is not among the resources yet: the base's answer
  // about it does not decide the start-up.
  CKvFrameBase::LoadFrame(resourceId);
  SetTitle(app->GetTitle());
  setWindowTitle(app->GetTitle());
  m_pTemplateBox = new CKvTemplateBox(this);
  m_pTemplateBox->setWindowTitle(QString());
  addDockWidget(Qt::LeftDockWidgetArea, m_pTemplateBox);
  return m_pTemplateBox->CreateTabs(app);
}

bool CKvMainFrm::HasActiveDocument() const { return GetMdiArea()->currentSubWindow() != nullptr; }
