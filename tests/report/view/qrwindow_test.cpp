// A report window as the user has it: opened from the report module in the
// real main frame, its menu on the main menu bar, its keys, its tool and
// format bars routed through the active pane, and a report made, calculated
// and saved through those commands alone.
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QFileInfo>
#include <QMdiArea>
#include <QMenu>
#include <QMenuBar>
#include <QTest>
#include <QRegularExpression>
#include <QStandardItem>
#include <QPushButton>
#include <QToolBar>

#include "app/kvaccountset.h"
#include "app/kvmainfrm.h"
#include "app/kvopendatadlg.h"
#include "app/yearfixture.h"
#include "framework/kvcommands.h"
#include "framework/kvdocview.h"
#include "report/data/qrfixture.h"
#include "report/data/qrsavetabledlg.h"
#include "report/view/kvqrcalcdlg.h"
#include "report/view/kvqrdoc.h"
#include "report/view/kvqrdoctemplate.h"
#include "report/view/kvqrframe.h"
#include "report/view/kvqrpreview.h"
#include "report/view/kvqrrowcoldlg.h"
#include "report/view/kvqrview.h"
#include "report/view/qrdatatype.h"
#include "report/view/qrtree.h"
#include "ui/kvedit.h"
#include "ui/uitestutil.h"

namespace {

class QrWindowTest : public yeartest::YearFileTest {
 protected:
  void SetUp() override {
    YearFileTest::SetUp();
    module = new CQrDataType;
    module->Initialize();
    const QString path = yeartest::MakeYearFile(app, dir, 2026);
    ASSERT_TRUE(yeartest::LogInThroughDialog(app, path));
    main = app.MakeMainFrame();
    main->resize(1000, 700);
    module->RefreshPane();
  }
  void TearDown() override {
    CKvqrRowColDlg::s_runHook = nullptr;
    CKvqrDoc::s_saveTableHook = nullptr;
    for (CKvDocTemplateBase* t : app.GetDocTemplates()) t->CloseAllDocuments();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    YearFileTest::TearDown();
  }

  // A new report from the tree's "new", as Ctrl+N in the tree does.
  CKvqrDoc* NewReport() {
    module->NewEntry();
    QApplication::processEvents();
    for (CKvDocTemplateBase* t : app.GetDocTemplates())
      if (dynamic_cast<CKvqrDocTemplate*>(t) && !t->GetDocuments().isEmpty())
        return qobject_cast<CKvqrDoc*>(t->GetDocuments().last());
    return nullptr;
  }
  CKvqrChildFrm* Frame(CKvqrDoc* doc) {
    return doc && !doc->GetFrames().isEmpty() ? qobject_cast<CKvqrChildFrm*>(doc->GetFrames().first()) : nullptr;
  }
  CKvCommandSet* Commands() { return main->GetCommands(); }
  bool Enabled(int id) {
    CKvIdle::RunNow();
    Commands()->Update(id);
    return Commands()->Action(id)->isEnabled();
  }
  QStringList MenuTitles() {
    QStringList titles;
    for (QAction* a : main->menuBar()->actions()) titles << a->text();
    return titles;
  }
  // The buttons of a bar (separators and boxes left out).
  static QList<QAction*> Buttons(QToolBar* bar) {
    QList<QAction*> buttons;
    for (QAction* a : bar->actions())
      if (!a->isSeparator() && KvActionId(a) != 0) buttons << a;
    return buttons;
  }
  // Answers dialog 825 with a start row, column and counts.
  void AnswerRowCol(int row, int col, int rows, int cols) {
    CKvqrRowColDlg::s_runHook = [=](CKvqrRowColDlg& dlg) {
      dlg.GetEdit(CKvqrRowColDlg::kStartRow)->setText(QString::number(row));
      dlg.GetEdit(CKvqrRowColDlg::kStartCol)->setText(QString::number(col));
      dlg.GetEdit(CKvqrRowColDlg::kRowCount)->setText(QString::number(rows));
      dlg.GetEdit(CKvqrRowColDlg::kColCount)->setText(QString::number(cols));
      return dlg.CheckAndApply();
    };
  }

  CQrDataType* module = nullptr;
  CKvMainFrm* main = nullptr;
  kvtest::MessageBoxRecorder boxes;
};

TEST_F(QrWindowTest, TheWindowBringsItsMenuKeysAndActivePane) {
  const QStringList mainMenu = MenuTitles();
  CKvqrDoc* doc = NewReport();
  ASSERT_TRUE(doc);
  CKvqrChildFrm* frame = Frame(doc);
  ASSERT_TRUE(frame);
  CKvIdle::RunNow();
  // The commands reach the active pane and its document.
  EXPECT_EQ(main->GetActiveView(), frame->GetPanes()->Pane(0, 0));
  EXPECT_EQ(main->GetActiveDocument(), doc);
  EXPECT_EQ(frame->windowTitle(), "新报表");
  EXPECT_EQ(MenuTitles(), QStringList({"文件(&F)", "编辑(&E)", "查看(&V)", "格式(&F)", "填制(&R)", "窗口(&W)",
                                       "帮助(&H)"}));
  // The report's keys are on its commands while it is active.
  auto hasKey = [&](int id, const char* key) {
    return Commands()->Action(id)->shortcuts().contains(QKeySequence(QString::fromLatin1(key)));
  };
  EXPECT_TRUE(hasKey(43319, "F5"));
  EXPECT_TRUE(hasKey(57603, "Ctrl+S"));
  EXPECT_TRUE(hasKey(43002, "F12"));
  EXPECT_TRUE(hasKey(43313, "F2"));
  EXPECT_TRUE(hasKey(57643, "Ctrl+Z"));
  EXPECT_TRUE(hasKey(57643, "Alt+Backspace"));

  doc->OnCloseDocument();
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  QApplication::processEvents();
  EXPECT_EQ(MenuTitles(), mainMenu);
  EXPECT_FALSE(hasKey(43319, "F5"));  // no key of a closed window stays
  EXPECT_FALSE(hasKey(43313, "F2"));
}

TEST_F(QrWindowTest, EveryButtonIsACommandWithAPictureAndAChineseTip) {
  CKvqrDoc* doc = NewReport();
  CKvqrChildFrm* frame = Frame(doc);
  ASSERT_TRUE(frame);
  const QList<QAction*> tools = Buttons(frame->GetToolBar());
  const QList<QAction*> formats = Buttons(frame->GetFormatBar());
  EXPECT_EQ(tools.size(), 28);
  EXPECT_EQ(formats.size(), 18);
  for (QAction* a : tools + formats) {
    const int id = KvActionId(a);
    SCOPED_TRACE(id);
    EXPECT_EQ(Commands()->FindAction(id), a);  // routed like the menu
    EXPECT_FALSE(a->icon().pixmap(16).isNull());
    EXPECT_FALSE(a->toolTip().isEmpty());
    bool number = false;
    a->toolTip().toInt(&number);
    EXPECT_FALSE(number);
    EXPECT_TRUE(a->toolTip().contains(QRegularExpression("[\\x{4e00}-\\x{9fff}]"))) << a->toolTip().toStdString();
  }
  EXPECT_EQ(frame->GetFormatBar()->ActionOf(43331)->toolTip(), "跨栏分散居中");
  // The bars' toggles are the view menu's items.
  for (int id : {59392, 43306, 59393}) {
    SCOPED_TRACE(id);
    EXPECT_TRUE(Enabled(id));
    EXPECT_TRUE(Commands()->Action(id)->isChecked());
    main->RouteCommand(id);
    CKvIdle::RunNow();
    EXPECT_FALSE(Commands()->Action(id)->isChecked());
    main->RouteCommand(id);
    CKvIdle::RunNow();
    EXPECT_TRUE(Commands()->Action(id)->isChecked());
  }
}

TEST_F(QrWindowTest, AReportIsMadeSavedAndCalculatedThroughTheWindowsCommands) {
  boxes.Queue(KVID_OK);  // 报表没有可打印的页：固定的行、栏占满了整张表格，或纸张放不下一行、一栏。
  CKvqrDoc* doc = NewReport();
  CKvqrChildFrm* frame = Frame(doc);
  ASSERT_TRUE(frame);
  auto* pane = frame->GetPanes()->Pane(0, 0);
  // A new report has no cells: adding rows and columns is offered, saving not.
  EXPECT_TRUE(Enabled(43302));
  EXPECT_FALSE(Enabled(57603));
  AnswerRowCol(1, 1, 3, 2);
  EXPECT_TRUE(main->RouteCommand(43302));
  ASSERT_EQ(doc->m_qrData.m_nRowNum, 3);
  ASSERT_EQ(doc->m_qrData.m_nColNum, 2);

  // Its fixed rows and columns (1, 2, 1, 1 by default) take the whole
  // table: printing says so instead of ending without a word.
  boxes.Clear();
  bool previewed = false;
  CKvqrView::s_previewHook = [&](CKvqrPreviewDlg&) { previewed = true; };
  EXPECT_TRUE(Enabled(57609));
  EXPECT_TRUE(main->RouteCommand(57609));
  EXPECT_FALSE(previewed);
  ASSERT_EQ(boxes.Texts().size(), 1);
  EXPECT_TRUE(boxes.Texts()[0].startsWith("报表没有可打印的页")) << boxes.Texts()[0].toStdString();
  // A body row and column more: a page to preview.
  AnswerRowCol(2, 2, 1, 1);
  EXPECT_TRUE(main->RouteCommand(43302));
  ASSERT_EQ(doc->m_qrData.m_nRowNum, 4);
  EXPECT_TRUE(main->RouteCommand(57609));
  CKvqrView::s_previewHook = nullptr;
  EXPECT_TRUE(previewed);

  // Typed into the focused pane: A1 and A2.
  pane->setFocus();
  QTest::keyClicks(pane, "12");
  QTest::keyClick(pane, Qt::Key_Down);
  QTest::keyClicks(pane, "30");
  EXPECT_EQ(doc->GetCellText(0, 0, 0), "12");
  EXPECT_EQ(doc->GetCellText(0, 1, 0), "30");

  // Bold from the format bar's button at the caret after "30": what is
  // typed there next is bold.
  QAction* bold = frame->GetFormatBar()->ActionOf(32787);
  ASSERT_TRUE(bold);
  EXPECT_TRUE(Enabled(32787));
  bold->trigger();
  EXPECT_EQ(doc->GetCellText(0, 1, 0), "30");
  QTest::keyClicks(pane, "5");
  EXPECT_EQ(doc->GetCellText(0, 1, 0), "30\x1bG5");

  // Ctrl+S's command saves into the yearly file under a new number.
  CKvqrDoc::s_saveTableHook = [](CKvqrSaveTableDlg& dlg) {
    dlg.m_fields.sMasterNo = "5";
    dlg.m_fields.sMasterNa = "收支表";
    return dlg.CheckAndApply();
  };
  EXPECT_TRUE(Enabled(57603));
  EXPECT_TRUE(main->RouteCommand(57603));
  EXPECT_EQ(doc->GetTitle(), "(5)收支表");
  EXPECT_EQ(QueryLong(app.GetYearDatabase(), "Select Count(*) From qrInfo Where nNo=5"), 1);
  EXPECT_FALSE(doc->IsModified());
  EXPECT_FALSE(Enabled(43319));  // calculation fills sub tables

  // A sub table of it: a fetch formula typed in state F4, F5 calculates.
  doc->OnCloseDocument();
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  // Its first month's sub table, as the tree opens it.
  auto* sub = qobject_cast<CKvqrDoc*>(module->OpenReport(QString(), true, 5, "1", false));
  ASSERT_TRUE(sub);
  ASSERT_TRUE(sub->m_bSubTable);
  CKvqrView* subPane = Frame(sub)->GetPanes()->Pane(0, 0);
  subPane->setFocus();
  EXPECT_TRUE(main->RouteCommand(43316));
  EXPECT_EQ(sub->m_nEditState, 1);
  QTest::keyClick(subPane, Qt::Key_Down);
  QTest::keyClick(subPane, Qt::Key_Down);
  QTest::keyClicks(subPane, "6*7");
  QTest::keyClick(subPane, Qt::Key_Up);
  EXPECT_TRUE(Enabled(43319));
  uitest::WhenModal([](QWidget* w) {
    auto* dlg = qobject_cast<CKvqrCalcDlg*>(w);
    ASSERT_TRUE(dlg);
    auto* button = static_cast<QPushButton*>(dlg->GetDlgItem(IDC_QRCALC_MAIN));
    button->click();  // 开始: the whole table
    button->click();  // 确认
    if (dlg->isVisible()) dlg->reject();
  });
  EXPECT_TRUE(main->RouteCommand(43319));
  EXPECT_EQ(sub->GetCellDisplayText(0, 2, false, false), "42.00");
}

TEST_F(QrWindowTest, SplittingGivesPanesThatEachScrollAndTakeTheCommands) {
  CKvqrDoc* doc = NewReport();
  CKvqrChildFrm* frame = Frame(doc);
  ASSERT_TRUE(frame);
  doc->m_qrData = qrtest::MakeTable(60, 10);
  for (CKvViewBase* v : doc->GetViews()) v->OnInitialUpdate();
  EXPECT_TRUE(Enabled(57653));
  EXPECT_TRUE(main->RouteCommand(57653));
  CKvqrPaneContainer* panes = frame->GetPanes();
  ASSERT_EQ(panes->Panes().size(), 2);
  EXPECT_TRUE(main->RouteCommand(57653));
  EXPECT_TRUE(main->RouteCommand(57653));
  ASSERT_EQ(panes->Panes().size(), 4);
  // The focused pane becomes the active one; a pane in another row scrolls
  // on its own.
  CKvqrView* lower = panes->Pane(1, 1);
  lower->setFocus();
  QApplication::processEvents();
  EXPECT_EQ(main->GetActiveView(), lower);
  lower->OnVScroll(CKvqrSheetGeometry::SB_PAGEDOWN);
  EXPECT_GT(lower->Geometry().FirstRow(), 0);
  EXPECT_EQ(panes->Pane(0, 0)->Geometry().FirstRow(), 0);
  EXPECT_TRUE(main->RouteCommand(57653));  // back to one pane
  EXPECT_EQ(panes->Panes().size(), 1);
  EXPECT_EQ(main->GetActiveView(), panes->Pane(0, 0));
}

}  // namespace
