#pragma once
// CKvFindDlg (851): the find and replace dialog of the table-form views.
//
// It asks for the text to find and, in replace mode, its replacement, with
// the option "全部匹配" (the whole cell must equal the text). The texts used
// before are offered in the combo boxes' lists. The histories and the option
// live in SysCsTab of the yearly data file the view works on, so that they
// survive between runs and every table view shares them:
//   1000 texts searched with Find, 1001 texts searched with Replace,
//   1002 replacement texts (CsN 0 the newest, at most 51 rows each),
//   1003 / 0 the option at the last OK ("1" or "0").
// On OK the texts and the option go into the view's find state
// (forms/kvcellfind.h); the view then searches.
#include <QString>

#include "forms/kvcellfind.h"
#include "ui/kvdlg.h"

class CKvDatabase;
class QCheckBox;
class QComboBox;
class QLabel;

class CKvFindDlg : public CKvPosDlg {
  Q_OBJECT
 public:
  enum { IDD = 851 };
  // Control ids.
  enum { IDC_FIND = 1000, IDC_REPLACE = 1001, IDC_WHOLE_CELL = 1004, IDC_REPLACE_LABEL = 1005 };
  // SysCsTab groups.
  enum { kFindHistory = 1000, kReplaceFindHistory = 1001, kReplaceWithHistory = 1002, kWholeCellOption = 1003 };
  // The most texts a combo box takes.
  static constexpr int kMaxTextLength = 200;

  // pDb: the view's yearly data file; pState: the view's find state, written
  // on OK; selectedText: the view's selected text (the current cell's text
  // or its selected characters), the first find text and, in replace mode,
  // the first replacement text.
  CKvFindDlg(CKvDatabase* pDb, KvFindState* pState, const QString& selectedText, bool bFindOnly);

  bool OnInitDialog() override;
  void DoDataExchange(bool saveAndValidate) override;
  // An empty find text keeps the dialog open without a message. Otherwise
  // the histories, the view's state and the option row are written.
  bool CheckAndApply() override;

  // Fills the combo's list with the group's texts, newest first.
  void FillHistory(int nGroup, QComboBox* pCombo);
  // Puts `text` at the head of the group's history unless the combo's list
  // holds it already (letter case ignored): then the list keeps its order.
  void AddHistory(int nGroup, const QString& text, QComboBox* pCombo);

  bool IsFindOnly() const { return m_bFindOnly; }
  QComboBox* GetFindCombo() const { return m_pFind; }
  QComboBox* GetReplaceCombo() const { return m_pReplace; }
  QCheckBox* GetWholeCellBox() const { return m_pWholeCell; }

  QString m_strFind;
  QString m_strReplace;

 private:
  CKvDatabase* m_pDb;
  KvFindState* m_pState;
  bool m_bFindOnly;
  QComboBox* m_pReplace;
  QComboBox* m_pFind;
  QLabel* m_pLabel;
  QCheckBox* m_pWholeCell;
};
