#pragma once
// CKvQrGrid: the application calculator's copy of one report's cell texts,
// also used by the report summary to add reports together.
//
// A grid is loaded from a report file (".QJR" master table, ".QZN" sub
// table) or from a report kept in a data file (a report path without an
// extension), through the report module's CKvReportSource.
#include <QList>
#include <QString>
#include <QStringList>

#include <utility>

class CKvDatabase;

class CKvQrGrid {
 public:
  // The working date is today's local date.
  CKvQrGrid();
  // Without a working date, for a grid that is assigned a copy at once.
  struct NoDate {};
  explicit CKvQrGrid(NoDate) {}
  virtual ~CKvQrGrid() = default;
  CKvQrGrid(const CKvQrGrid&) = default;
  CKvQrGrid& operator=(const CKvQrGrid&) = default;

  // Loads the report `name` (the yearly database of the formula host serves
  // report paths without a data file). False, and the grid unchanged, when
  // the extension is neither ".QJR", ".QZN" nor none, the file does not
  // exist, or the report module cannot read it.
  bool Load(const QString& name);
  // Marks the grid loaded with these counts and cells.
  void Assign(const QString& name, int rows, int cols, const QStringList& cells);
  // Not loaded, empty name, no rows and columns. The working date stays.
  void Reset();
  void CopyFrom(const CKvQrGrid& other) { *this = other; }

  // Adds `other` (loaded) into this grid: over the rows and columns both
  // grids have, every cell of `other` whose index (col + other's columns x
  // row) has a non-negative first integer in `pairs` and whose text is a
  // plain number adds value x 10^-scale to this grid's cell when that holds a
  // plain number or nothing; the sum is written with at most `decimals`
  // decimals, no separators.
  void AddValues(const CKvQrGrid& other, const QList<std::pair<int, int>>& pairs, int scale, int decimals);
  // For a ".QJR" grid: the master text of a cell string without its inline
  // format codes. Texts of other grids are left as they are.
  void StripCellCodes(QString& text) const;

  // The cell string at 0-based column and row; empty outside the grid.
  QString CellText(int col, int row) const;

  bool IsLoaded() const { return m_bLoaded; }
  const QString& GetName() const { return m_strName; }
  int GetRows() const { return m_nRows; }
  int GetCols() const { return m_nCols; }
  const QStringList& GetCells() const { return m_cells; }

  bool m_bLoaded = false;
  // Working date: an owner may set it before its formulas (the data
  // relation check sets the year of the data file, the month it checks, day 1).
  int m_nYear = 0;
  int m_nMonth = 0;
  int m_nDay = 0;
  QString m_strName;
  QStringList m_cells;
  int m_nRows = 0;
  int m_nCols = 0;
};
