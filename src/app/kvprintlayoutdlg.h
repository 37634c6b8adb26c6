#pragma once
// Special print settings: the layouts of text items printed onto pre-printed
// paper (such as the fee receipt), one SysCsTab group per layout in the
// yearly data file (row 0 the paper size, one row per item). The modules name
// their layouts (templates) and write their defaults; the dialog lists the
// templates, shows the chosen one's items, lets the user add, change and
// delete items and set the paper size, restores the module's defaults and
// prints a coordinate chart on which the items' coordinates can be read.
#include <QAbstractTableModel>
#include <QList>
#include <QString>
#include <QTableView>

#include <functional>

#include "ui/kvdlg.h"
#include "ui/kvprintjob.h"

class CKvDatabase;
class CKvEdit;
class QCheckBox;
class QComboBox;
class QPushButton;
class CKvSpecialPrintDlg;

namespace kvspecial {
enum : int { kPrintChart = 43019, kRestoreDefaults = 43203 };
}

// The rows of the item list, one per print item.
class CKvPrintItemModel : public QAbstractTableModel {
  Q_OBJECT
 public:
  explicit CKvPrintItemModel(QObject* parent = nullptr) : QAbstractTableModel(parent) {}
  int rowCount(const QModelIndex& parent = {}) const override;
  int columnCount(const QModelIndex& parent = {}) const override;
  QVariant data(const QModelIndex& index, int role) const override;
  QVariant headerData(int section, Qt::Orientation orientation, int role) const override;
  void SetItems(const QList<CKvPrintItem>& items);
  const QList<CKvPrintItem>& Items() const { return m_items; }
  // The texts of one row: number, name, "(x,y)", height, weight, 是/否,
  // 有/无, face, wrap width.
  static QStringList RowTexts(const CKvPrintItem& item);

 private:
  QList<CKvPrintItem> m_items;
};

class CKvPrintFieldDlg : public CKvPosDlg {
  Q_OBJECT
 public:
  enum {
    kDialogId = 821,
    kNoId = 1005,
    kNameId = 1006,
    kHeightId = 1007,
    kWeightId = 1008,
    kXId = 1009,
    kYId = 1010,
    kFaceId = 1011,
    kItalicId = 1012,
    kUnderlineId = 1013,
    kWrapId = 1014,
  };
  CKvPrintFieldDlg(CKvDatabase* pDb, int nTemplate, int nItem, bool bNew, QWidget* parent = nullptr);

  // Fills the fields before each showing: a new item gets the next number
  // (at least 1000) and keeps the other values of the item entered before;
  // a changed item is read; false (after "该字域不存在！") when it is gone.
  bool Prepare();
  void DoDataExchange(bool saveAndValidate) override;
  bool CheckAndApply() override;

  // The four face names offered.
  static QStringList FaceNames();

  CKvDatabase* m_pDb;
  int m_nTemplate;
  int m_nItem;
  bool m_bNew;
  CKvPrintItem m_item;
  QString m_strNo, m_strX, m_strY, m_strHeight, m_strWeight, m_strName, m_strWrap;

  CKvEdit* m_pNo;
  CKvEdit* m_pX;
  CKvEdit* m_pY;
  CKvEdit* m_pHeight;
  CKvEdit* m_pWeight;
  CKvEdit* m_pName;
  CKvEdit* m_pWrap;
  QComboBox* m_pFace;
  QCheckBox* m_pItalic;
  QCheckBox* m_pUnderline;
};

class CKvPrintItemList : public QTableView {
  Q_OBJECT
 public:
  CKvPrintItemList(CKvSpecialPrintDlg* pDlg, QWidget* parent = nullptr);

  // Shows the items of the current template; a template without items gets
  // its module's default layout first. Then the paper size.
  void Refill();
  bool IsCommandAllowed(int id) const;
  bool RunCommand(int id);

  void OnNewItem();
  void OnModifyItem();
  void OnDeleteItem();
  void OnPrintChart();
  void OnRestoreDefaults();

  QList<int> SelectedRows() const;
  void SelectRow(int row);
  int RowOfNumber(int no) const;
  CKvPrintItemModel* Model() const { return m_model; }
  QString GetClipboardName() const;

  CKvDatabase* m_pDb = nullptr;
  int m_nTemplate = -1;

 protected:
  void contextMenuEvent(QContextMenuEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
  void mouseDoubleClickEvent(QMouseEvent* event) override;

 private:
  CKvSpecialPrintDlg* m_pDlg;
  CKvPrintItemModel* m_model;
};

class CKvSpecialPrintDlg : public CKvDlg {
  Q_OBJECT
 public:
  enum {
    kDialogId = 819,
    kTemplateId = 1000,
    kListId = 1004,
    kPaperBoxId = 1008,
    kPaperButtonId = 1009,
    kPaperCancelId = 1010,
  };
  CKvSpecialPrintDlg(CKvDatabase* pDb, QWidget* parent = nullptr);

  bool OnInitDialog() override;
  // Enter: changes the selected item unless the paper size is being
  // edited; always false.
  bool CheckAndApply() override;

  // The template chosen in the box (-1 when none); refills the list when
  // it changed.
  void ReadTemplate();
  void OnTemplateCloseUp();
  void OnPaperButton();
  void OnPaperCancel();
  // Shows a paper size as "%d x %d": the box's entry that begins with it,
  // else followed by " 自定义".
  void ShowPaper(int width, int length);

  // Reads a typed paper size: "2100 x 2970", "2100x2970". The message of a
  // refused text, or "" when width and length were read.
  static QString ParsePaperText(const QString& text, int* pWidth, int* pLength);
  // The eight paper sizes offered.
  static QStringList PaperSizes();
  // "%d x %d", and the index of the offered size that begins with it (-1: custom).
  static QString PaperSizeText(int width, int length, int* pIndex);

  CKvDatabase* m_pDb;
  bool m_bEditingPaper = false;
  QString m_strPaper;
  QList<int> m_templateIds;

  CKvPrintItemList* m_pList;
  QComboBox* m_pTemplates;
  QComboBox* m_pPaper;
  QPushButton* m_pPaperButton;
  QPushButton* m_pPaperCancel;

  // Runs the print field dialog; tests replace it. Default: DoModal.
  std::function<int(CKvPrintFieldDlg&)> m_runFieldDialog;

 private:
  void EnableForEditing();
};

// The coordinate chart: a 5 mm grid with scales every 20 mm, drawn in 0.1 mm
// so that the items' coordinates can be read off it.
class CKvCoordChartPrint : public CKvPrintJob {
 public:
  CKvCoordChartPrint() = default;
  ~CKvCoordChartPrint() override = default;
  void OnPrint(CKvPrintDC* pDC, CKvPrintInfo* pInfo) override;
};
