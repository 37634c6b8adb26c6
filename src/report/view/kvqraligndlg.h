#pragma once
// CKvqrAlignDlg: "对齐格式", the horizontal and vertical alignment of the
// selected cells. A dimension the selection has one code in starts with
// that code marked and is always applied; a mixed dimension starts with no
// choice and is applied only when the user marks one. With areas added by
// Ctrl the spanning choices are unavailable.
#include <functional>

#include "report/view/kvqrdoc.h"
#include "ui/kvdlg.h"

class QRadioButton;

constexpr int IDD_QR_ALIGN = 826;

class CKvqrAlignDlg : public CKvDlg {
  Q_OBJECT
 public:
  // Choices 0-7 are the horizontal codes, 8-11 the vertical codes 0, 1, 2, 4.
  static constexpr int kChoices = 12;
  static constexpr int kFirstId = 1041;  // the choices are controls 1041-1052

  // The selection's codes with their uniform flags and whether areas were
  // added by Ctrl.
  explicit CKvqrAlignDlg(const CKvqrDoc::AlignState& sel, QWidget* parent = nullptr);

  bool OnInitDialog() override;
  // The codes and dimensions to apply; always closes.
  bool CheckAndApply() override;
  void DoDataExchange(bool saveAndValidate) override;

  // A click on choice i (0-11): marks it and clears the others of its group.
  void OnChoice(int i);
  bool IsMarked(int i) const { return m_abChoice[i]; }
  bool IsChoiceEnabled(int i) const;

  int m_nHAlign = -1;
  int m_nVAlign = -1;
  bool m_bApplyH = false;
  bool m_bApplyV = false;
  bool m_bMultiArea = false;

  // Tests answer the dialog here instead of showing it (the cell-layout
  // command): the hook gets the dialog and returns IDOK or IDCANCEL.
  static std::function<int(CKvqrAlignDlg&)> s_runHook;

 private:
  bool m_abChoice[kChoices] = {};
  QRadioButton* m_apChoice[kChoices] = {};
};
