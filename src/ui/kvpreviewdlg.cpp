#include "ui/kvpreviewdlg.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPrinter>
#include <QPushButton>
#include <QVBoxLayout>

#include "framework/kverroredge.h"
#include "ui/kvprintdc.h"
#include "ui/kvprintjob.h"

namespace {

// The page area of the preview: it asks the dialog to draw the page shown.
class PageArea : public QWidget {
 public:
  explicit PageArea(CKvPreviewDlg* dlg) : QWidget(dlg), m_pDlg(dlg) {
    setMinimumSize(420, 560);
    setAttribute(Qt::WA_OpaquePaintEvent);
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter painter(this);
    m_pDlg->DrawPage(painter, rect());
  }

 private:
  CKvPreviewDlg* m_pDlg;
};

}  // namespace

CKvPreviewDlg::CKvPreviewDlg(QPrinter* printer, int pages, PageDrawer draw, QWidget* parent)
    : QDialog(parent), m_pPrinter(printer), m_nPages(qMax(1, pages)), m_draw(std::move(draw)) {
  setWindowTitle(QStringLiteral("打印预览"));
  auto* print = new QPushButton(QStringLiteral("打印(&P)..."), this);
  m_pPrev = new QPushButton(QStringLiteral("上一页(&V)"), this);
  m_pNext = new QPushButton(QStringLiteral("下一页(&N)"), this);
  auto* close = new QPushButton(QStringLiteral("关闭(&C)"), this);
  m_pLabel = new QLabel(this);
  m_pPage = new PageArea(this);
  auto* bar = new QHBoxLayout;
  for (QWidget* w : {static_cast<QWidget*>(print), static_cast<QWidget*>(m_pPrev), static_cast<QWidget*>(m_pNext),
                     static_cast<QWidget*>(close)})
    bar->addWidget(w);
  bar->addStretch();
  bar->addWidget(m_pLabel);
  auto* layout = new QVBoxLayout(this);
  layout->addLayout(bar);
  layout->addWidget(m_pPage, 1);
  connect(print, &QPushButton::clicked, this, [this] { done(kPrintResult); });
  connect(m_pPrev, &QPushButton::clicked, this, [this] { PrevPage(); });
  connect(m_pNext, &QPushButton::clicked, this, [this] { NextPage(); });
  connect(close, &QPushButton::clicked, this, &QDialog::reject);
  resize(KvPreviewWindowSize(parent));
  UpdateControls();
}

void CKvPreviewDlg::SetPage(int page) {
  page = qBound(1, page, m_nPages);
  if (page == m_nPage) return;
  m_nPage = page;
  UpdateControls();
  m_pPage->update();
}

void CKvPreviewDlg::UpdateControls() {
  m_pLabel->setText(QStringLiteral("第 %1 页，共 %2 页").arg(m_nPage).arg(m_nPages));
  m_pPrev->setEnabled(m_nPage > 1);
  m_pNext->setEnabled(m_nPage < m_nPages);
}

void CKvPreviewDlg::DrawPage(QPainter& painter, const QRect& target) {
  painter.fillRect(target, palette().color(QPalette::Mid));
  const KvPageMetrics printer = KvPageMetrics::OfPrinter(m_pPrinter);
  const int pw = printer.caps.physicalWidth, ph = printer.caps.physicalHeight;
  if (pw <= 0 || ph <= 0 || target.width() < 20 || target.height() < 20) return;
  const double s = qMin((target.width() - 16) / double(pw), (target.height() - 16) / double(ph));
  const QSize size(qRound(pw * s), qRound(ph * s));
  const QRect paper(QPoint(target.left() + (target.width() - size.width()) / 2,
                           target.top() + (target.height() - size.height()) / 2),
                    size);
  painter.fillRect(paper, Qt::white);
  painter.save();
  painter.setClipRect(paper);
  // The page is laid out in the printer's dots, as printing lays it out
  // (laid out again in the screen's dots, every row and column would lose
  // its part of a dot on its own), and drawn scaled down: the page
  // painter keeps each line at least a dot wide there.
  painter.translate(paper.topLeft());
  painter.scale(s, s);
  painter.setRenderHint(QPainter::TextAntialiasing);
  ++m_nDrawn;
  m_nLastDrawn = m_nPage;
  KvRunGuarded(QString(), [&] {
    CKvPrintDC dc(&painter, printer);
    if (m_draw) m_draw(&dc, m_nPage);
  });
  painter.restore();
}
