/*
 * Runs the cell number-format dialog: the constructor builds the controls, OnInitDialog fills them
 * from the given format, the handlers change it, and CheckAndApply settles what GetResult hands
 * out. The two counts live in m_nMinDec and m_nMaxDec; arrows and typed digits both end in
 * SetDecimals once their handler has checked the range, while the fields only show text.
 * DoDataExchange carries values between members and controls, so a handler must have its members
 * right before it calls UpdateData(false). The preview is worked out from the same members at each
 * repaint, and so follows a change before OK.
 */
#include "report/view/kvqrnumfmtdlg.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QFocusEvent>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QPushButton>
#include <QLabel>
#include <QLineEdit>
#include <QRadioButton>
#include <QVBoxLayout>

#include "framework/kvbeep.h"
#include "report/view/kvqrpaintbox.h"
#include "util/numbertext.h"

std::function<int(CKvqrNumFormatDlg&)> CKvqrNumFormatDlg::s_runHook;

namespace {

// A field showing a count of decimals ("2 位小数"): a digit typed into it
// sets the count, through the dialog's rules; its text is never edited as
// text. While its arrows are off the focus passes on through it, backwards
// when it came backwards.
class DecimalsField : public QLineEdit {
 public:
  // The open test is asked afresh at each focus or key, so the field follows EnableSpins without a
  // state of its own. onDigit gets 0 to 9; refusing 7, 8 and 9 is left to the dialog's handlers.
  DecimalsField(QWidget* parent, std::function<bool()> open, std::function<void(int)> onDigit)
      : QLineEdit(parent), m_open(std::move(open)), m_onDigit(std::move(onDigit)) {
    setReadOnly(true);
  }

 protected:
  void focusInEvent(QFocusEvent* event) override {
    QLineEdit::focusInEvent(event);
    // With one fixed direction here, Shift+Tab could not get back past a closed field.
    if (!m_open()) focusNextPrevChild(event->reason() != Qt::BacktabFocusReason);
  }
  void keyPressEvent(QKeyEvent* event) override {
    const QString text = event->text();
    // Keys with Ctrl or Alt go on to QLineEdit, so that copying still works on the read-only text.
    const bool command = event->modifiers() & (Qt::ControlModifier | Qt::AltModifier);
    if (!command && text.size() == 1 && text[0].isDigit()) {
      if (m_open())
        m_onDigit(text[0].digitValue());
      else
        KvBeep();
      event->accept();
      return;
    }
    QLineEdit::keyPressEvent(event);
  }

 private:
  std::function<bool()> m_open;
  std::function<void(int)> m_onDigit;
};

}  // namespace

CKvqrSpinButton::CKvqrSpinButton(QWidget* parent, std::function<void(int)> onDelta)
    : QSpinBox(parent), m_onDelta(std::move(onDelta)) {
  // Only the arrows show: the value lives in the field beside it.
  setButtonSymbols(QAbstractSpinBox::UpDownArrows);
  lineEdit()->hide();
  setFixedWidth(20);
}

// QSpinBox::stepBy is not called, so the box's own value stays put and cannot stop at a limit of
// its own. Qt counts up as positive and the handlers as negative, hence the minus sign.
void CKvqrSpinButton::stepBy(int steps) {
  if (steps != 0) m_onDelta(-steps);
}

CKvqrNumFormatDlg::CKvqrNumFormatDlg(int nMin, int nMax, bool bUniform, QWidget* parent)
    : CKvDlg(IDD_QR_NUMFORMAT, parent),
      m_nMinDec(nMin),
      m_nMaxDec(nMax),
      m_bUniform(bUniform),
      m_bNumeric(nMin >= 0),
      m_bText(nMin < 0) {
  setWindowTitle(QStringLiteral("晴川宇软件"));
  // Seven texts, for 0 to 6 decimals. The array size, the qBound calls and the limits of 6 in the
  // handlers have to change together.
  for (int i = 0; i < 7; ++i) m_astrDecimals[i] = QStringLiteral("%1 位小数").arg(i);
  // Text arrives as a negative minimum. The counts become 0 here, so that a change to numeric
  // starts from no decimals; CheckAndApply puts the -1 back.
  if (m_bText) m_nMinDec = m_nMaxDec = 0;

  auto* heading = new QLabel(QStringLiteral("单 元 数 据 格 式"), this);
  heading->setAlignment(Qt::AlignCenter);
  m_pKeep = new QCheckBox(QStringLiteral("保持原状"), this);
  KvSetCtrlId(m_pKeep, kKeepId);
  m_pNumeric = new QRadioButton(QStringLiteral("&N.数值型"), this);
  KvSetCtrlId(m_pNumeric, kNumericId);
  m_pText = new QRadioButton(QStringLiteral("&C.文字型"), this);
  KvSetCtrlId(m_pText, kTextId);
  auto* kinds = new QButtonGroup(this);
  kinds->addButton(m_pNumeric);
  kinds->addButton(m_pText);

  auto* range = new QGroupBox(QStringLiteral("小数范围"), this);
  // The lambda reads m_pMinSpin only when a focus or a key arrives, so it may be written before
  // the button is made. The same holds for the most field below.
  m_pMin = new DecimalsField(range, [this] { return m_pMinSpin->isEnabled(); }, [this](int n) { OnMinTyped(n); });
  KvSetCtrlId(m_pMin, kMinFieldId);
  m_pMinSpin = new CKvqrSpinButton(range, [this](int d) { OnMinSpin(d); });
  KvSetCtrlId(m_pMinSpin, kMinSpinId);
  m_pMax = new DecimalsField(range, [this] { return m_pMaxSpin->isEnabled(); }, [this](int n) { OnMaxTyped(n); });
  KvSetCtrlId(m_pMax, kMaxFieldId);
  m_pMaxSpin = new CKvqrSpinButton(range, [this](int d) { OnMaxSpin(d); });
  KvSetCtrlId(m_pMaxSpin, kMaxSpinId);
  auto* rangeLayout = new QGridLayout(range);
  rangeLayout->addWidget(new QLabel(QStringLiteral("至少保留"), range), 0, 0);
  rangeLayout->addWidget(m_pMin, 0, 1);
  rangeLayout->addWidget(m_pMinSpin, 0, 2);
  rangeLayout->addWidget(new QLabel(QStringLiteral("最多保留"), range), 1, 0);
  rangeLayout->addWidget(m_pMax, 1, 1);
  rangeLayout->addWidget(m_pMaxSpin, 1, 2);

  auto* previewBox = new QGroupBox(QStringLiteral("格式预览"), this);
  m_pPreview = new CKvqrPaintBox(previewBox, [this](QPainter& p, const QRect& r) { DrawPreview(p, r); });
  KvSetCtrlId(m_pPreview, kPreviewId);
  m_pPreview->setMinimumSize(200, 110);
  (new QVBoxLayout(previewBox))->addWidget(m_pPreview);

  auto* left = new QVBoxLayout;
  left->addWidget(m_pKeep);
  left->addWidget(m_pNumeric);
  left->addWidget(m_pText);
  left->addWidget(range);
  auto* middle = new QHBoxLayout;
  middle->addLayout(left);
  middle->addWidget(previewBox, 1);
  auto* buttons = new QHBoxLayout;
  buttons->addStretch();
  buttons->addWidget(CreateButton(IDOK, QStringLiteral("确认")));
  buttons->addWidget(CreateButton(IDCANCEL, QStringLiteral("取消")));
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(heading);
  layout->addLayout(middle);
  layout->addLayout(buttons);

  // clicked comes from the user and not from setChecked, so the writes in DoDataExchange do not
  // call these handlers again.
  connect(m_pKeep, &QCheckBox::clicked, this, [this] { OnKeep(); });
  connect(m_pNumeric, &QRadioButton::clicked, this, [this] { OnTypeChoice(); });
  connect(m_pText, &QRadioButton::clicked, this, [this] { OnTypeChoice(); });
  UpdateData(false);
}

void CKvqrNumFormatDlg::DoDataExchange(bool saveAndValidate) {
  if (saveAndValidate) {
    m_bKeep = m_pKeep->isChecked();
    m_bNumeric = m_pNumeric->isChecked();
    m_bText = m_pText->isChecked();
    return;
  }
  m_pKeep->setChecked(m_bKeep);
  m_pNumeric->setChecked(m_bNumeric);
  m_pText->setChecked(m_bText);
  // The two count texts go outwards only: the fields are read-only and the members hold the
  // counts.
  m_pMin->setText(m_strMinDec);
  m_pMax->setText(m_strMaxDec);
}

// This also opens or closes both fields to digits, since their open test asks whether the button
// is enabled.
void CKvqrNumFormatDlg::EnableSpins(bool on) {
  m_pMinSpin->setEnabled(on);
  m_pMaxSpin->setEnabled(on);
}

bool CKvqrNumFormatDlg::OnInitDialog() {
  CKvDlg::OnInitDialog();
  // A mixed selection has no format to show: the count texts stay empty until OnKeep fills them.
  // qBound keeps the index inside the seven texts whatever counts were given.
  if (m_bUniform) {
    m_strMinDec = m_astrDecimals[qBound(0, m_nMinDec, 6)];
    m_strMaxDec = m_astrDecimals[qBound(0, m_nMaxDec, 6)];
  }
  EnableSpins(!m_bText && m_bUniform);
  m_bKeep = !m_bUniform;
  UpdateData(false);
  return true;
}

void CKvqrNumFormatDlg::OnKeep() {
  // Flips the member instead of reading the box, then writes it out. The member and the box must
  // therefore agree before each call.
  m_bKeep = !m_bKeep;
  EnableSpins(!m_bKeep);
  if (!m_bKeep) {
    m_strMinDec = m_astrDecimals[qBound(0, m_nMinDec, 6)];
    m_strMaxDec = m_astrDecimals[qBound(0, m_nMaxDec, 6)];
  }
  UpdateData(false);
  focusNextChild();
}

void CKvqrNumFormatDlg::OnTypeChoice() {
  // Read first: EnableSpins and the preview must see the new choice, not the one before the click.
  UpdateData(true);
  EnableSpins(m_bNumeric && !m_bKeep);
  UpdateData(false);
  m_pPreview->update();
}

// n indexes the seven texts unchecked, so callers must have held it to 0 to 6 and the least count
// at or below the most.
void CKvqrNumFormatDlg::SetDecimals(bool bLeast, int n) {
  (bLeast ? m_nMinDec : m_nMaxDec) = n;
  (bLeast ? m_strMinDec : m_strMaxDec) = m_astrDecimals[n];
  UpdateData(false);
  m_pPreview->update();
}

void CKvqrNumFormatDlg::OnMinSpin(int nDelta) {
  if (nDelta == 0) return;
  // The least count stops at the most: with 2 and 2 the up arrow is refused until the most has
  // been raised. Only the sign of nDelta matters, so a larger step still moves by one.
  if (nDelta < 0 ? (m_nMinDec >= 6 || m_nMinDec >= m_nMaxDec) : m_nMinDec <= 0)
    KvBeep();
  else
    SetDecimals(true, m_nMinDec + (nDelta < 0 ? 1 : -1));
}

void CKvqrNumFormatDlg::OnMaxSpin(int nDelta) {
  if (nDelta == 0) return;
  // The most count stops at 6 going up and at the least count going down, so with 2 and 2 the down
  // arrow is refused.
  if (nDelta < 0 ? m_nMaxDec >= 6 : m_nMaxDec <= m_nMinDec)
    KvBeep();
  else
    SetDecimals(false, m_nMaxDec + (nDelta < 0 ? 1 : -1));
}

void CKvqrNumFormatDlg::OnMinTyped(int n) {
  if (n < 0 || n > 6 || n > m_nMaxDec)
    KvBeep();
  else
    SetDecimals(true, n);
}

void CKvqrNumFormatDlg::OnMaxTyped(int n) {
  // No test for a negative n is needed: the least count is at least 0, and a smaller n fails
  // against it.
  if (n > 6 || n < m_nMinDec)
    KvBeep();
  else
    SetDecimals(false, n);
}

bool CKvqrNumFormatDlg::CheckAndApply() {
  UpdateData(true);
  // While "保持原状" is ticked the counts are left as they stand. Nothing is refused here, because the
  // handlers have already checked each change.
  if (!m_bKeep && m_bText) {
    m_nMinDec = -1;
    m_nMaxDec = 0;
  }
  return true;
}

QString CKvqrNumFormatDlg::FormatPreviewLine(int nDecimals) const {
  // Four characters are "123.", the rest decimals: 2 gives "123.12". The sample has seven
  // decimals, enough for a most count of 6 and the one beyond it.
  const QString sample = QStringLiteral("123.1234567").left(nDecimals + 4);
  return sample + QStringLiteral("-->") + FormatNumber(sample.toDouble(), 0, m_nMinDec, m_nMaxDec, false);
}

QStringList CKvqrNumFormatDlg::PreviewLines() const {
  if (m_bText) return {QStringLiteral("晴川宇软件公司")};
  const int lo = m_nMinDec, hi = m_nMaxDec;
  QStringList lines{QStringLiteral("123 --> ") + FormatNumber(123, 0, lo, hi, false)};
  // The samples are counts of decimals around the two limits, ending one past the most to show the
  // cut. For 1 and 3 they are 1, 2, 3 and 4. A least count of 0 is left out, since the "123" line
  // shows it, and neighbouring limits drop lo + 1, which would repeat hi.
  QList<int> samples;
  if (lo == 0 && hi == 0)
    lines << QStringLiteral("123.1 --> 123");
  else if (lo == hi)
    samples = {lo, lo + 1};
  else if (hi == lo + 1)
    samples = lo == 0 ? QList<int>{hi, hi + 1} : QList<int>{lo, hi, hi + 1};
  else
    samples = lo == 0 ? QList<int>{hi, hi + 1} : QList<int>{lo, lo + 1, hi, hi + 1};
  for (int k : samples) lines << FormatPreviewLine(k);
  return lines;
}

void CKvqrNumFormatDlg::DrawPreview(QPainter& painter, const QRect& frame) const {
  QRect r = frame.adjusted(2, 2, -2, -2);
  painter.fillRect(r, palette().color(QPalette::Base));
  r.adjust(2, 1, -2, -1);
  // PreviewLines gives at most five lines: the "123" line and four samples. A frame 110 high
  // leaves 104 after both insets, so each line gets 20.
  const int lineHeight = r.height() / 5;
  painter.setPen(palette().color(QPalette::Text));
  int y = r.top();
  for (const QString& line : PreviewLines()) {
    painter.drawText(QRect(r.left(), y, r.width(), lineHeight), Qt::AlignLeft | Qt::AlignTop | Qt::TextSingleLine, line);
    y += lineHeight;
  }
}
