#pragma once
// CKvCellEdit: one state of one cell of a grid view, as its undo and redo
// lists keep it: where the caret was, which cell, and its whole text. The
// text is kept as it is (line breaks and tabs included): the lists never go
// through clipboard text.
#include <QString>

class CKvCellEdit {
 public:
  CKvCellEdit() = default;
  virtual ~CKvCellEdit() = default;
  CKvCellEdit(const CKvCellEdit&) = default;
  CKvCellEdit& operator=(const CKvCellEdit&) = default;

  void Set(int caret, int row, int column, const QString& area, const QString& text) {
    m_nCaret = caret;
    m_nRow = row;
    m_nColumn = column;
    m_strArea = area;
    m_strText = text;
  }
  // All five fields equal.
  bool operator==(const CKvCellEdit& other) const {
    return m_nCaret == other.m_nCaret && m_nRow == other.m_nRow && m_nColumn == other.m_nColumn &&
           m_strArea == other.m_strArea && m_strText == other.m_strText;
  }

  // Caret: a character index into the text.
  int m_nCaret = 0;
  int m_nRow = 0;
  int m_nColumn = 0;
  // "TEXT", "HEAD" or "FOOT".
  QString m_strArea;
  QString m_strText;
};
