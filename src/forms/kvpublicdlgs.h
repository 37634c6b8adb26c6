#pragma once
// The editors of one element of a form definition that the document
// properties hold: a column (CKvFormulaDlg, 854), a column-header cell block
// (CKvTopWordDlg, 856) and a head or tail print field (CKvHeadNoteDlg, 858).
//
// Each borrows the edited definition and changes it only in CheckAndApply,
// when every check of kvpublicedit.h has passed: Cancel leaves it as it was.
// In new mode an editor appends or inserts an element, in edit mode it
// changes the element at its index.
#include <QString>

#include "forms/kvpublicedit.h"
#include "ui/kvdlg.h"

class CKvDoc;
class CKvEdit;
class QComboBox;
class QRadioButton;
class QSpinBox;

class CKvHeadNoteDlg : public CKvPosDlg {
  Q_OBJECT
 public:
  enum { IDD = 858 };
  CKvHeadNoteDlg(bool newMode, QWidget* parent = nullptr);

  bool OnInitDialog() override;
  bool CheckAndApply() override;

  CKvDoc* m_pDoc = nullptr;
  CFormDefine* m_pDefine = nullptr;
  int m_nIndex = -1;
  bool m_bNew = true;

  QSpinBox* m_pRow;
  QSpinBox* m_pPos;
  QSpinBox* m_pLength;
  CKvEdit* m_pPrompt;
  CKvEdit* m_pContent;
  QRadioButton* m_pHead;
  QRadioButton* m_pTail;
  QRadioButton* m_pOverlay;
  QRadioButton* m_pNoOverlay;
};

class CKvTopWordDlg : public CKvPosDlg {
  Q_OBJECT
 public:
  enum { IDD = 856 };
  explicit CKvTopWordDlg(QWidget* parent = nullptr);

  // New mode with every cell covered: tells the user and cancels itself.
  bool OnInitDialog() override;
  bool CheckAndApply() override;

  CFormDefine* m_pDefine = nullptr;
  bool m_bNew = true;
  int m_nIndex = -1;

  CKvEdit* m_pCaption;
  QSpinBox* m_pCol1;
  QSpinBox* m_pRow1;
  QSpinBox* m_pCol2;
  QSpinBox* m_pRow2;
};

class CKvFormulaDlg : public CKvPosDlg {
  Q_OBJECT
 public:
  enum { IDD = 854 };
  // `position`: the column to edit or to insert at (0-based).
  explicit CKvFormulaDlg(int position, QWidget* parent = nullptr);

  bool OnInitDialog() override;
  bool CheckAndApply() override;
  // Enables the decimals, scale and sum for 数值, disables them for 文字.
  void DoDataExchange(bool saveAndValidate) override;

  // After OK: the 1-based position where the column ended.
  int GetPosition() const { return m_nPosition; }

  bool m_bNew = true;
  CKvDoc* m_pDoc = nullptr;
  CFormDefine* m_pDefine = nullptr;

  CKvEdit* m_pName;
  CKvEdit* m_pFormula;
  QComboBox* m_pType;
  QComboBox* m_pScale;
  QComboBox* m_pSum;
  QSpinBox* m_pOrder;
  QSpinBox* m_pDisplay;
  QSpinBox* m_pEditWidth;
  QSpinBox* m_pLess;
  QSpinBox* m_pMore;
  QRadioButton* m_pNumber;
  QRadioButton* m_pText;
  QRadioButton* m_pLeft;
  QRadioButton* m_pMid;
  QRadioButton* m_pRight;

 private:
  void LoadColumn();
  int m_nPosition;
};
