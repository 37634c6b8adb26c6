#pragma once
// Dialog 970 "列表视图打印页面设置": a card's print setup (title, fonts,
// paper, orientation, margins, screen size), checked and saved into the
// settings database on confirm.
#include "forms/kvcardlayout.h"
#include "ui/kvdlg.h"

class CKvEdit;
class QComboBox;
class QLineEdit;
class QRadioButton;

class CKvListPrintDlg : public CKvDlg {
  Q_OBJECT
 public:
  enum { IDD = 970 };
  // The setup's card number and screen size must be set before it shows.
  explicit CKvListPrintDlg(CKvDatabase* pSettings, QWidget* parent = nullptr);

  // Loads the stored setup and shows it (the paper as stored, portrait order).
  bool OnInitDialog() override;
  // The checks in order, then the save.
  bool CheckAndApply() override;

  CKvCardPrintSetup m_setup;
  CKvEdit* m_pTitle;
  QComboBox* m_pPaper;
  QRadioButton* m_pPortrait;
  QRadioButton* m_pLandscape;
  QLineEdit* m_pMargin[4];  // left, top, right, bottom
  QLineEdit* m_pScreenWidth;
  QLineEdit* m_pScreenHeight;

 private:
  void EditFont(bool title);
  CKvDatabase* m_pSettings;
};

// Edits the layout's setup with dialog 970; true (and the layout changed) on OK.
bool KvEditCardSetup(CKvCardLayout* pLayout, CKvDatabase* pSettings, QWidget* parent = nullptr);
