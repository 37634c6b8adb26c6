#pragma once
// CKvqrRowColDlg (825, "行、栏操作"): where and how many rows and columns
// to insert or delete. One class for both commands, its mode given at
// construction. The dialog shows rows from 1 and columns as letters; it
// returns the start row and column from 0 and the two counts.
//
// The checks of OK and the spin steps are static functions that a test
// calls without a window.
#include <QString>

#include <functional>

#include "ui/kvdlg.h"
#include "ui/kvstepedit.h"

class CKvEdit;
class QLabel;

// The up-down control of a field whose edit is a data-entry edit (the
// column letters take an input mask).
class CKvqrSpinEdit : public CKvStepEdit {
  Q_OBJECT
 public:
  explicit CKvqrSpinEdit(CKvEdit* edit, QWidget* parent = nullptr);
};

class CKvqrRowColDlg : public CKvDlg {
  Q_OBJECT
 public:
  enum { IDD = 825 };
  enum {
    IDC_START_ROW = 1025,
    IDC_START_ROW_SPIN = 1026,
    IDC_START_COL = 1027,
    IDC_START_COL_SPIN = 1028,
    IDC_ROW_COUNT = 1029,
    IDC_ROW_COUNT_SPIN = 1030,
    IDC_COL_COUNT = 1031,
    IDC_COL_COUNT_SPIN = 1032,
    IDC_ROW_TEXT = 1047,
    IDC_COL_TEXT = 1048,
  };
  // The four fields, in the order of their control ids; the dialog reads
  // them as start row, number of rows, start column, number of columns.
  enum Field { kStartRow = 0, kStartCol, kRowCount, kColCount, kFields };
  static constexpr const char* kMessageCaption = "晴川宇软件";

  CKvqrRowColDlg(bool bInsert, QWidget* parent = nullptr);

  // Given before the dialog runs: the report's counts and current cell.
  int m_nRows = 0;
  int m_nCols = 0;
  int m_nCurRow = 0;
  int m_nCurCol = 0;
  // What OK leaves: starts from 0, counts.
  int m_nStartRow = 0;
  int m_nStartCol = 0;
  int m_nRowCount = 0;
  int m_nColCount = 0;

  bool IsInsert() const { return m_bInsert; }
  bool OnInitDialog() override;
  // The checks; the first that fails shows its message (warning icon,
  // caption "晴川宇软件"), focuses its edit and keeps the dialog open.
  bool CheckAndApply() override;
  // A spin step of a field: +1 up (raises), -1 down.
  void OnStep(int field, int steps);
  CKvEdit* GetEdit(int field) const { return m_pEdits[field]; }

  // ---- Without a window ----
  struct Result {
    int nStartRow = 0;
    int nStartCol = 0;
    int nRowCount = 0;
    int nColCount = 0;
  };
  // The texts by the mode: 1047 and 1048.
  static QString RowText(bool bInsert);
  static QString ColText(bool bInsert);
  // The checks of OK on the four texts: "" and *pResult filled when they
  // pass, else the message with *pFocus the id of the edit at fault.
  static QString Check(bool bInsert, int nRows, int nCols, const QString texts[kFields], Result* pResult,
                       int* pFocus);
  // One spin step of a field's text: true with the new text, false (a beep)
  // when the value is at its limit.
  static bool Step(int field, bool bUp, int nRows, int nCols, QString* pText);

  // Tests answer the dialog here instead of showing it: the dialog after
  // OnInitDialog; true for OK (with the results filled).
  static std::function<bool(CKvqrRowColDlg&)> s_runHook;
  // Shows the dialog (or asks the hook); true on OK.
  bool Run();

 private:
  bool m_bInsert;
  CKvEdit* m_pEdits[kFields] = {};
  QLabel* m_pRowText = nullptr;
  QLabel* m_pColText = nullptr;
};
