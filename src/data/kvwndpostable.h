#pragma once
// CKvWndPosTable: the stored part of the window-position store, the screen
// rectangle remembered under each window identifier, with its persistent
// form. What moves and places windows is CKvWndPosStore (ui/kvwndposstore.h),
// which the application holds.
//
// Persistent form: group 9001 of SysCsTab, one row per identifier (CsN), the
// rectangle as "left top right bottom" (right and bottom exclusive).
#include <QList>
#include <QRect>
#include <QString>

class CKvDatabase;

class CKvWndPosTable {
 public:
  CKvWndPosTable() = default;
  virtual ~CKvWndPosTable() = default;

  // Replaces the store by the stored rows; 0 when the database is not open.
  int Load(CKvDatabase* pDb);
  // Index of the identifier with its rectangle in *pRect; -1 when absent.
  int Find(int nId, QRect* pRect) const;
  // Takes `rect` (a screen rectangle) under nId, replacing an earlier one.
  void Remember(int nId, const QRect& rect);
  // Writes new identifiers and moved windows (left or top changed) back;
  // nothing when the database is not open. Throws on an engine failure.
  void Save(CKvDatabase* pDb);

  int GetCount() const { return m_ids.size(); }
  void Clear() {
    m_ids.clear();
    m_rects.clear();
  }

  // "left top right bottom" with right and bottom exclusive, and back.
  static QString RectText(const QRect& rect);
  static QRect RectFromText(const QString& text);

 private:
  QList<quint32> m_ids;
  QList<QRect> m_rects;
};
