#include "ui/kvpreviewdlg.h"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPainter>
#include <QPrinter>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QVBoxLayout>

#include "framework/kverroredge.h"
#include "ui/kvprintdc.h"
#include "ui/kvprintjob.h"

namespace {

// Room round the paper, in the page widget's pixels.
constexpr int kBorder = 16;

// The page area of the preview: it asks the dialog to draw the page shown.
class PageArea : public QWidget {
 public:
  explicit PageArea(CKvPreviewDlg* dlg) : QWidget(dlg), m_pDlg(dlg) { setAttribute(Qt::WA_OpaquePaintEvent); }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter painter(this);
    m_pDlg->DrawPage(painter, rect());
  }

 private:
  CKvPreviewDlg* m_pDlg;
};

// The scale that shows `paper` whole in `area` with its border.
double FitScale(const QSize& paper, const QSize& area) {
  if (paper.isEmpty()) return 0;
  return qMax(0.0, qMin((area.width() - kBorder) / double(paper.width()),
                        (area.height() - kBorder) / double(paper.height())));
}

}  // namespace

CKvPreviewDlg::CKvPreviewDlg(QPrinter* printer, int pages, PageDrawer draw, QWidget* parent)
    : QDialog(parent), m_pPrinter(printer), m_nPages(qMax(1, pages)), m_draw(std::move(draw)) {
  setWindowTitle(QStringLiteral("打印预览"));
  auto* print = new QPushButton(QStringLiteral("打印(&P)..."), this);
  m_pPrev = new QPushButton(QStringLiteral("上一页(&V)"), this);
  m_pNext = new QPushButton(QStringLiteral("下一页(&N)"), this);
  m_pZoomIn = new QPushButton(QStringLiteral("放大(&I)"), this);
  m_pZoomOut = new QPushButton(QStringLiteral("缩小(&O)"), this);
  auto* close = new QPushButton(QStringLiteral("关闭(&C)"), this);
  m_pLabel = new QLabel(this);
  m_pPage = new PageArea(this);
  // The page scrolls when it is larger than the window; the keyboard stays
  // with the buttons, and the page keys turn the pages.
  m_pScroll = new QScrollArea(this);
  m_pScroll->setFocusPolicy(Qt::NoFocus);
  m_pScroll->setAlignment(Qt::AlignCenter);
  m_pScroll->setWidget(m_pPage);
  m_pScroll->setWidgetResizable(true);
  m_pScroll->viewport()->installEventFilter(this);
  auto* bar = new QHBoxLayout;
  for (QPushButton* b : {print, m_pPrev, m_pNext, m_pZoomIn, m_pZoomOut, close}) {
    bar->addWidget(b);
    b->installEventFilter(this);
  }
  bar->addStretch();
  bar->addWidget(m_pLabel);
  auto* layout = new QVBoxLayout(this);
  layout->addLayout(bar);
  layout->addWidget(m_pScroll, 1);
  connect(print, &QPushButton::clicked, this, [this] { done(kPrintResult); });
  connect(m_pPrev, &QPushButton::clicked, this, [this] { PrevPage(); });
  connect(m_pNext, &QPushButton::clicked, this, [this] { NextPage(); });
  connect(m_pZoomIn, &QPushButton::clicked, this, [this] { ZoomIn(); });
  connect(m_pZoomOut, &QPushButton::clicked, this, [this] { ZoomOut(); });
  connect(close, &QPushButton::clicked, this, &QDialog::reject);
  // What the window needs besides the page: the buttons' row, the margins
  // and the spacing of the layout, the scroll area's frame.
  const QMargins margins = layout->contentsMargins();
  const int frame = 2 * m_pScroll->frameWidth();
  const QSize chrome(margins.left() + margins.right() + frame,
                     margins.top() + margins.bottom() + layout->spacing() + bar->sizeHint().height() + frame);
  resize(KvPreviewWindowSize(parent, PaperDots(), chrome + QSize(kBorder, kBorder)));
  UpdateControls();
}

QSize CKvPreviewDlg::PaperDots() const {
  const KvPageMetrics printer = KvPageMetrics::OfPrinter(m_pPrinter);
  const QSize dots(printer.caps.physicalWidth, printer.caps.physicalHeight);
  return dots.width() > 0 && dots.height() > 0 ? dots : QSize();
}

QWidget* CKvPreviewDlg::PageWindow() const { return m_pScroll->viewport(); }

void CKvPreviewDlg::SetPage(int page) {
  page = qBound(1, page, m_nPages);
  if (page == m_nPage) return;
  m_nPage = page;
  UpdateControls();
  m_pPage->update();
}

void CKvPreviewDlg::SetZoom(int level) {
  level = qBound(0, level, int(kZoomSteps) - 1);
  if (level == m_nZoom) return;
  // The middle of what is in sight stays in the middle.
  QScrollBar* bars[] = {m_pScroll->horizontalScrollBar(), m_pScroll->verticalScrollBar()};
  double middle[2];
  for (int i = 0; i < 2; ++i) {
    const QScrollBar* b = bars[i];
    const int whole = b->maximum() + b->pageStep();
    middle[i] = whole > 0 ? (b->value() + b->pageStep() / 2.0) / whole : 0.5;
  }
  m_nZoom = level;
  UpdatePageSize();
  for (int i = 0; i < 2; ++i) {
    QScrollBar* b = bars[i];
    b->setValue(qRound(middle[i] * (b->maximum() + b->pageStep()) - b->pageStep() / 2.0));
  }
  UpdateControls();
  m_pPage->update();
}

void CKvPreviewDlg::UpdatePageSize() {
  m_pScroll->setWidgetResizable(m_nZoom == 0);
  if (m_nZoom == 0) return;
  const QSize paper = PaperDots();
  const double s = FitScale(paper, m_pScroll->maximumViewportSize()) * (1 << m_nZoom);
  m_pPage->resize(qRound(paper.width() * s) + kBorder, qRound(paper.height() * s) + kBorder);
}

void CKvPreviewDlg::UpdateControls() {
  m_pLabel->setText(QStringLiteral("第 %1 页，共 %2 页").arg(m_nPage).arg(m_nPages));
  m_pPrev->setEnabled(m_nPage > 1);
  m_pNext->setEnabled(m_nPage < m_nPages);
  m_pZoomIn->setEnabled(m_nZoom < kZoomSteps - 1);
  m_pZoomOut->setEnabled(m_nZoom > 0);
}

bool CKvPreviewDlg::HandleKey(const QKeyEvent* event) {
  const bool plain = (event->modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier;
  QScrollBar* vertical = m_pScroll->verticalScrollBar();
  switch (plain ? event->key() : 0) {
    case Qt::Key_PageDown: NextPage(); return true;
    case Qt::Key_PageUp: PrevPage(); return true;
    case Qt::Key_Home: SetPage(1); return true;
    case Qt::Key_End: SetPage(m_nPages); return true;
    case Qt::Key_Down: vertical->triggerAction(QAbstractSlider::SliderSingleStepAdd); return true;
    case Qt::Key_Up: vertical->triggerAction(QAbstractSlider::SliderSingleStepSub); return true;
    default: return false;
  }
}

void CKvPreviewDlg::keyPressEvent(QKeyEvent* event) {
  if (!HandleKey(event)) QDialog::keyPressEvent(event);
}

bool CKvPreviewDlg::eventFilter(QObject* watched, QEvent* event) {
  // A larger page grows and shrinks with the window, as the whole page does.
  if (watched == m_pScroll->viewport() && event->type() == QEvent::Resize && m_nZoom > 0) UpdatePageSize();
  // The buttons would take Up and Down to move the keyboard between them.
  if (event->type() == QEvent::KeyPress && qobject_cast<QPushButton*>(watched) &&
      HandleKey(static_cast<QKeyEvent*>(event)))
    return true;
  return QDialog::eventFilter(watched, event);
}

double CKvPreviewDlg::PaperScale(const QRect& target) const {
  const QSize paper = PaperDots();
  if (paper.isEmpty() || target.width() < 20 || target.height() < 20) return 0;
  // The whole page fits the target; a larger one is measured on the window.
  const QSize whole = m_nZoom == 0 ? target.size() : m_pScroll->maximumViewportSize();
  return FitScale(paper, whole) * (1 << m_nZoom);
}

QRect CKvPreviewDlg::PaperRect(const QRect& target) const {
  const QSize paper = PaperDots();
  const double s = PaperScale(target);
  if (s <= 0) return QRect();
  const QSize size(qRound(paper.width() * s), qRound(paper.height() * s));
  return QRect(QPoint(target.left() + qMax(0, (target.width() - size.width()) / 2),
                      target.top() + qMax(0, (target.height() - size.height()) / 2)),
               size);
}

QRect CKvPreviewDlg::PaperRect() const { return PaperRect(m_pPage->rect()); }

void CKvPreviewDlg::DrawPage(QPainter& painter, const QRect& target) {
  painter.fillRect(target, palette().color(QPalette::Mid));
  const QRect paper = PaperRect(target);
  const double s = PaperScale(target);
  if (paper.isEmpty()) return;
  const KvPageMetrics printer = KvPageMetrics::OfPrinter(m_pPrinter);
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
