// The grid view's dialog commands: page setup stores the print format of
// the view and logs it; find, find next and replace go over the view's cells
// through its cell operations.
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

#include "data/syscsrecord.h"
#include "forms/kvfinddlg.h"
#include "forms/kvformview.h"
#include "forms/kvformviewdlgs.h"
#include "forms/kvpagesetupdlg.h"
#include "formsfixture.h"
#include "ui/uitestutil.h"

namespace {

using formstest::FormsTest;

// A view over a small grid of texts: columns 0 and 1 text, column 2 numbers
// (its input check refuses letters); row 3 read-only.
class GridView : public CKvFormView {
 public:
  GridView() { cells = {{"甲一", "x", "1"}, {"乙一", "ab", "2"}, {"丙一", "a", "3"}, {"甲一", "a", "4"}}; }
  void InitLayout() override {
    SetAreaRows(int(cells.size()), 1, 0, 0, 0);
    SetColumns({10, 10, 10});
  }
  void GetCellValue(int row, int column, const QString& area, QString& text, QString& type, int& editWidth,
                    int& decimals, int) override {
    text = area == "TEXT" && row < cells.size() && column < 3 ? cells[row][column] : QString();
    type = column == 2 ? QStringLiteral("NUMBER") : QStringLiteral("STRING");
    editWidth = 10;
    decimals = 0;
  }
  void SetCellValue(int row, int column, const QString&, const QString& text) override { cells[row][column] = text; }
  bool CanEditCell(int row, int, const QString&) override { return row != 3; }
  void OnCellChanged(const QString& text, int row, int column, const QString&) override {
    changed << QStringLiteral("%1,%2=%3").arg(row).arg(column).arg(text);
  }
  void Select(int anchorCol, int anchorRow, int col, int row) {
    m_nAnchorColumn = anchorCol;
    m_nAnchorRow = anchorRow;
    m_nColumn = col;
    m_nRow = row;
    m_strArea = m_strAnchorArea = "TEXT";
    m_nCaret = m_nAnchorCaret = 0;
  }
  KvCellPos Current() const { return {m_nColumn, m_nRow}; }
  bool Enabled(int id) {
    CKvCmdUI ui(id);
    OnUpdateCmdUI(ui);
    return ui.IsEnabled();
  }
  QList<QStringList> cells;
  QStringList changed;
};

class FormViewDlgsTest : public FormsTest {
 protected:
  void SetUp() override {
    FormsTest::SetUp();
    doc.m_bAutoDelete = false;
    doc.SetTitle(QStringLiteral("测试文档"));
    view = std::make_unique<GridView>();
    view->m_nPrintFormatKey = 777;
    doc.AddView(view.get());
    view->resize(600, 400);
    view->ResetState();
  }
  void TearDown() override {
    view.reset();
    FormsTest::TearDown();
  }
  // Answers the next find dialog: the texts typed over the proposed ones, the option, OK.
  void AnswerFind(const QString& find, const QString& with = QString(), bool whole = false, QString* proposed = nullptr) {
    uitest::WhenModal([=](QWidget* w) {
      auto* dlg = qobject_cast<CKvFindDlg*>(w);
      ASSERT_TRUE(dlg);
      if (proposed) *proposed = dlg->GetFindCombo()->currentText();
      dlg->GetFindCombo()->setEditText(find);
      if (!dlg->IsFindOnly()) dlg->GetReplaceCombo()->setEditText(with);
      dlg->GetWholeCellBox()->setChecked(whole);
      QTest::mouseClick(static_cast<QPushButton*>(dlg->GetDlgItem(IDOK)), Qt::LeftButton);
    });
  }

  CKvDocumentBase doc;
  std::unique_ptr<GridView> view;
};

TEST_F(FormViewDlgsTest, PageSetupStoresTheFormatUnderTheViewsKeyAndLogs) {
  // Cancelled: nothing changes, nothing is stored or logged.
  uitest::WhenModal([](QWidget* w) {
    auto* dlg = qobject_cast<CKvPageSetupDlg*>(w);
    ASSERT_TRUE(dlg);
    static_cast<CKvStepEdit*>(dlg->GetDlgItem(CKvPageSetupDlg::IDC_WIDTH))->SetText("200");
    dlg->OnCancel();
  });
  EXPECT_TRUE(view->OnCmdMsg(ID_FILE_PAGE_SETUP));
  EXPECT_EQ(view->GetPrintFormat().PageWidth, 2100);
  EXPECT_TRUE(LogNotes(16).isEmpty());

  uitest::WhenModal([](QWidget* w) {
    auto* dlg = qobject_cast<CKvPageSetupDlg*>(w);
    ASSERT_TRUE(dlg);
    EXPECT_EQ(dlg->windowTitle(), QStringLiteral("晴川宇软件－页面设置"));
    static_cast<CKvStepEdit*>(dlg->GetDlgItem(CKvPageSetupDlg::IDC_WIDTH))->SetText("200");
    static_cast<QAbstractButton*>(dlg->GetDlgItem(CKvPageSetupDlg::IDC_LANDSCAPE))->setChecked(true);
    QTest::mouseClick(static_cast<QPushButton*>(dlg->GetDlgItem(IDOK)), Qt::LeftButton);
  });
  EXPECT_TRUE(view->OnCmdMsg(ID_FILE_PAGE_SETUP));
  // Held as printed: landscape turns the page.
  EXPECT_EQ(view->GetPrintFormat().PageCopies, 0);
  EXPECT_EQ(view->GetPrintFormat().PageWidth, 2970);
  EXPECT_EQ(view->GetPrintFormat().PageLength, 2000);
  CKvPrintFormat stored;
  stored.Load(Db(), 777, "0");
  EXPECT_EQ(stored.PageWidth, 2970);
  EXPECT_EQ(stored.PageLength, 2000);
  EXPECT_EQ(stored.FieldWidths, (QList<int>{10, 10, 10}));
  EXPECT_EQ(LogNotes(16), QStringList{QStringLiteral("设置了“测试文档”的页面属性")});
}

TEST_F(FormViewDlgsTest, FindProposesTheSelectedTextAndFindNextGoesOn) {
  CKvFormFinder* finder = CKvFormFinder::Of(view.get());
  EXPECT_EQ(CKvFormFinder::Of(view.get()), finder);
  EXPECT_TRUE(view->Enabled(ID_EDIT_FIND));
  EXPECT_FALSE(view->Enabled(ID_EDIT_REPEAT));

  // Characters selected in the current cell are proposed alone.
  view->Select(0, 1, 0, 1);
  view->m_nAnchorCaret = 1;
  view->m_nCaret = 2;
  EXPECT_EQ(finder->GetSelectedText(), QStringLiteral("一"));
  view->m_nAnchorCaret = 0;
  EXPECT_EQ(finder->GetSelectedText(), QStringLiteral("乙一"));

  // From (0, 1) the next "甲" is (0, 3); find next wraps to (0, 0), then back.
  QString proposed;
  AnswerFind(QStringLiteral("甲"), QString(), false, &proposed);
  EXPECT_TRUE(view->OnCmdMsg(ID_EDIT_FIND));
  EXPECT_EQ(proposed, QStringLiteral("乙一"));
  EXPECT_EQ(view->Current(), (KvCellPos{0, 3}));
  EXPECT_EQ((KvCellPos{view->m_nAnchorColumn, view->m_nAnchorRow}), (KvCellPos{0, 3}));  // one cell selected
  EXPECT_TRUE(view->Enabled(ID_EDIT_REPEAT));
  EXPECT_TRUE(view->OnCmdMsg(ID_EDIT_REPEAT));
  EXPECT_EQ(view->Current(), (KvCellPos{0, 0}));
  EXPECT_TRUE(finder->FindCell(false));
  EXPECT_EQ(view->Current(), (KvCellPos{0, 3}));

  // The whole cell must match with the option: "a" is not found in "ab".
  view->Select(1, 1, 1, 1);
  AnswerFind("a", QString(), true);
  EXPECT_TRUE(finder->FindCell(true));
  EXPECT_EQ(view->Current(), (KvCellPos{1, 2}));
  EXPECT_TRUE(finder->m_state.m_bWholeCell);
  // Not found: the current cell stays.
  AnswerFind("zz");
  EXPECT_FALSE(finder->FindCell(true));
  EXPECT_EQ(view->Current(), (KvCellPos{1, 2}));
}

TEST_F(FormViewDlgsTest, FindOverASelectedRangeLooksAtEveryCellOfIt) {
  CKvFormFinder* finder = CKvFormFinder::Of(view.get());
  // Range (1, 1)-(2, 3), selected from its last cell back to its first.
  view->Select(2, 3, 1, 1);
  KvCellRange range;
  ASSERT_TRUE(finder->GetSelectedRange(&range));
  EXPECT_EQ(range, (KvCellRange{1, 1, 2, 3}));
  // "4" stands only in the range's last cell: it is found too.
  AnswerFind("4");
  EXPECT_TRUE(finder->FindCell(true));
  EXPECT_EQ(view->Current(), (KvCellPos{2, 3}));
  // Find next stays in the range: from its last cell to its first.
  finder->m_state.m_strFind = "a";
  EXPECT_TRUE(view->OnCmdMsg(ID_EDIT_REPEAT));
  EXPECT_EQ(view->Current(), (KvCellPos{1, 1}));
  EXPECT_TRUE(view->OnCmdMsg(ID_EDIT_REPEAT));
  EXPECT_EQ(view->Current(), (KvCellPos{1, 2}));
  // The first match of the range comes first; the cell outside is not searched.
  view->Select(2, 3, 1, 1);
  AnswerFind("a");
  EXPECT_TRUE(finder->FindCell(true));
  EXPECT_EQ(view->Current(), (KvCellPos{1, 1}));
  view->Select(2, 3, 1, 1);
  AnswerFind("x");
  EXPECT_FALSE(finder->FindCell(true));
}

TEST_F(FormViewDlgsTest, ReplaceChangesEditableCellsThatAcceptTheText) {
  EXPECT_FALSE(view->Enabled(57641));  // not in edit mode
  view->m_bEditMode = true;
  EXPECT_TRUE(view->Enabled(57641));
  // Whole table: "a" in the text columns; row 3 is read-only.
  view->Select(0, 0, 0, 0);
  AnswerFind("a", "b");
  EXPECT_TRUE(view->OnCmdMsg(57641));
  EXPECT_EQ(view->cells[1][1], "bb");
  EXPECT_EQ(view->cells[2][1], "b");
  EXPECT_EQ(view->cells[3][1], "a");
  EXPECT_TRUE(view->m_bModified);
  EXPECT_EQ(view->changed, (QStringList{"1,1=bb", "2,1=b"}));
  // A number column refuses letters.
  view->changed.clear();
  view->Select(2, 0, 2, 2);
  AnswerFind("1", "q");
  EXPECT_EQ(CKvFormFinder::Of(view.get())->OnEditReplace(), 0);
  EXPECT_EQ(view->cells[0][2], "1");
  EXPECT_TRUE(view->changed.isEmpty());
  // Separate histories: the replace texts are not in the find history.
  QList<CSysCsRecord> rows;
  CSysCsRecord(Db()).SelectAll(CKvFindDlg::kReplaceFindHistory, &rows, Db());
  EXPECT_EQ(rows.size(), 2);
  rows.clear();
  CSysCsRecord(Db()).SelectAll(CKvFindDlg::kFindHistory, &rows, Db());
  EXPECT_TRUE(rows.isEmpty());
}

}  // namespace
