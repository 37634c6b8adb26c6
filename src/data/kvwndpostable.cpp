#include "data/kvwndpostable.h"

#include "data/kvdatabase.h"
#include "data/syscsrecord.h"
#include "util/kvnumtext.h"

namespace {
constexpr int kGroup = 9001;
}  // namespace

QString CKvWndPosTable::RectText(const QRect& r) {
  // Right and bottom are the first places past the rectangle, counted in 64
  // bits: a rectangle reaching an int's end has them one past it.
  return QStringLiteral("%1 %2 %3 %4")
      .arg(r.left())
      .arg(r.top())
      .arg(qint64(r.right()) + 1)
      .arg(qint64(r.bottom()) + 1);
}

QRect CKvWndPosTable::RectFromText(const QString& text) {
  // Up to four whole numbers; reading stops at the first that is missing.
  int values[4] = {0, 0, 0, 0};
  QStringView rest(text);
  for (int& v : values) {
    int used = 0;
    const int n = kvnum::ScanIntInRange(rest, &used);
    if (used == 0) break;
    v = n;
    rest = rest.mid(used);
  }
  // Each number past an int reads as its nearest end; the last place inside
  // is worked out in 64 bits, so that no pair of ends overflows.
  const auto last = [](int end) { return kvnum::SaturatedInt(qint64(end) - 1); };
  return QRect(QPoint(values[0], values[1]), QPoint(last(values[2]), last(values[3])));
}

int CKvWndPosTable::Load(CKvDatabase* pDb) {
  if (!pDb || !pDb->IsOpen()) return 0;
  Clear();
  QList<CSysCsRecord> rows;
  CSysCsRecord(pDb).SelectAll(kGroup, &rows);
  for (const CSysCsRecord& row : rows) {
    m_ids.append(static_cast<quint32>(row.CsN));
    m_rects.append(RectFromText(row.CsVal));
  }
  return rows.size();
}

int CKvWndPosTable::Find(int nId, QRect* pRect) const {
  const qsizetype i = m_ids.indexOf(static_cast<quint32>(nId));
  if (i < 0) return -1;
  if (pRect) *pRect = m_rects[i];
  return static_cast<int>(i);
}

void CKvWndPosTable::Remember(int nId, const QRect& rect) {
  const int i = Find(nId, nullptr);
  if (i >= 0) {
    m_rects[i] = rect;
  } else {
    m_ids.append(static_cast<quint32>(nId));
    m_rects.append(rect);
  }
}

void CKvWndPosTable::Save(CKvDatabase* pDb) {
  if (!pDb || !pDb->IsOpen()) return;
  const QList<quint32> ids = m_ids;
  const QList<QRect> rects = m_rects;
  Load(pDb);
  CSysCsRecord rec(pDb);
  for (qsizetype i = 0; i < ids.size(); ++i) {
    const QString text = RectText(rects[i]);
    const int nId = static_cast<int>(ids[i]);
    QRect stored;
    const int at = Find(nId, &stored);
    if (at >= 0) {
      // A change of size alone is not written.
      if (stored.left() != rects[i].left() || stored.top() != rects[i].top())
        rec.UpdateValue(kGroup, nId, text);
      m_ids.removeAt(at);
      m_rects.removeAt(at);
    } else {
      CSysCsRecord row;
      row.Set(kGroup, nId, QString(), text);
      rec.Insert(row);
    }
  }
}
