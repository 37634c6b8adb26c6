// The keyboard after a command, in the real main frame: a save, a print or
// any long piece of work behind the waiting picture leaves the window that
// was active active and the widget that had the keyboard with it, so the
// next key goes where the user was.
#include "programfixture.h"

#include <QFileInfo>
#include <QLineEdit>
#include <QTest>

#include "fee/wtlists.h"
#include "framework/kvcmdtarget.h"
#include "report/data/qrsavetabledlg.h"
#include "report/view/kvqrframe.h"
#include "report/view/kvqrview.h"
#include "res/kvresid.h"
#include "ui/kvdlg.h"
#include "ui/kvprinterpaper.h"

using namespace programtest;

namespace {

constexpr int kSave = 57603;
constexpr int kSplit = 57653;

class KeyboardAfter : public ProgramTest {
 protected:
  void SetUp() override {
    ProgramTest::SetUp();
    if (HasFatalFailure()) return;
    main->resize(1000, 760);
    main->show();
    main->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(main));
    CKvAppPrinter::Instance().Reset();
    Settle();
  }
  void TearDown() override {
    CKvAppPrinter::Instance().Reset();
    boxes.fallback = KVID_NO;
    ProgramTest::TearDown();
  }

  // Where the keys go: the active window, its active document window and
  // the widget with the keyboard.
  struct Place {
    QWidget* window = nullptr;
    QWidget* document = nullptr;
    QWidget* focus = nullptr;
    bool operator==(const Place&) const = default;
  };
  Place Here() const {
    return {QApplication::activeWindow(), main->MDIGetActive(), QApplication::focusWidget()};
  }
  static std::string Describe(const Place& p) {
    auto name = [](QWidget* w) -> std::string {
      if (!w) return "none";
      return (QString(w->metaObject()->className()) + " " + w->windowTitle()).toStdString();
    };
    return "window " + name(p.window) + ", document " + name(p.document) + ", keyboard " + name(p.focus);
  }
  void Command(int id) {
    CKvIdle::RunNow();
    EXPECT_TRUE(main->RouteCommand(id)) << id;
    Settle();
  }
  // A key as the user presses it: to the widget with the keyboard, else to
  // the active window.
  static void Type(const QString& text) {
    QWidget* to = QApplication::focusWidget() ? QApplication::focusWidget() : QApplication::activeWindow();
    ASSERT_TRUE(to);
    QTest::keyClicks(to, text);
    Settle();
  }
  CKvqrChildFrm* ReportFrame() const { return dynamic_cast<CKvqrChildFrm*>(main->MDIGetActive()); }
};

// The first save of a new report names it in the real 保存母表 dialog.
void AnswerSaveMaster(const QString& name) {
  uitest::WhenModal([name](QWidget* w) {
    auto* dlg = qobject_cast<CKvDlg*>(w);
    ASSERT_TRUE(dlg);
    EXPECT_EQ(dlg->windowTitle(), "保存母表");
    auto* field = qobject_cast<QLineEdit*>(dlg->GetDlgItem(IDC_QR_MASTER_NA));
    ASSERT_TRUE(field);
    field->setText(name);
    QTest::keyClick(dlg->GetDlgItem(IDOK), Qt::Key_Space);
  });
}

// A report saved into the year file, the first time through 保存母表 and then
// twice more, with one pane and with four, while 收费业务 is open too: after
// each save the report window is active, its pane has the keyboard, and a
// letter typed lands in the current cell.
TEST_F(KeyboardAfter, ASavedReportKeepsTheKeyboard) {
  for (int panes : {1, 4}) {
    SCOPED_TRACE(panes);
    main->GetTemplateBox()->SelectModule(1);  // 报表, where new reports are made
    ASSERT_TRUE(OpenFeeWindow(220));  // another window to jump to
    Settle();
    auto* doc = qobject_cast<CKvqrDoc*>(OpenReport(true));
    ASSERT_TRUE(doc);
    Settle();
    if (panes == 4)
      for (int i = 0; i < 3; ++i) Command(kSplit);  // 1 x 2, 2 x 1, 2 x 2
    CKvqrChildFrm* frame = ReportFrame();
    ASSERT_TRUE(frame && frame->GetPanes());
    CKvqrView* pane = frame->GetPanes()->Pane(0, 0);
    ASSERT_TRUE(pane);
    pane->setFocus();
    Settle();
    const Place before = Here();
    ASSERT_EQ(before.focus, pane);
    ASSERT_EQ(before.window, main);

    for (int save = 0; save < 3; ++save) {
      SCOPED_TRACE(save);
      const QString letter(QChar(u'A' + save));
      if (save == 0) AnswerSaveMaster(QStringLiteral("表%1").arg(panes));
      Command(kSave);
      EXPECT_TRUE(doc->m_nTableNo >= 0);
      EXPECT_TRUE(Here() == before) << "now " << Describe(Here()) << "\nbefore " << Describe(before);
      Type(letter);
      const int current = doc->m_qrData.m_nCurRow * doc->m_qrData.m_nColNum + doc->m_qrData.m_nCurCol;
      EXPECT_TRUE(doc->m_qrData.m_arCell.value(current).contains(letter))
          << doc->m_qrData.m_arCell.value(current).toStdString();
    }
    EXPECT_TRUE(boxes.Texts().isEmpty()) << boxes.Texts().join('|').toStdString();
    CloseAll();
  }
}

// Printing to a PDF file, from a report and from a fee list (收费明细表):
// the window that printed is active afterwards and its view has the
// keyboard.
TEST_F(KeyboardAfter, PrintingKeepsTheKeyboard) {
  const QString pdf = dir + "/printed.pdf";
  {
    SCOPED_TRACE("a report");
    auto* doc = qobject_cast<CKvqrDoc*>(OpenReport(true));
    ASSERT_TRUE(doc);
    CKvqrView* pane = ReportFrame()->GetPanes()->Pane(0, 0);
    pane->setFocus();
    Settle();
    const Place before = Here();
    ASSERT_EQ(before.focus, pane);
    CKvAppPrinter::Instance().SelectPdfFile(pdf);
    Command(ID_FILE_PRINT_DIRECT);
    EXPECT_GT(QFileInfo(pdf).size(), 0);
    EXPECT_TRUE(Here() == before) << "now " << Describe(Here()) << "\nbefore " << Describe(before);
    Type("P");
    const int current = doc->m_qrData.m_nCurRow * doc->m_qrData.m_nColNum + doc->m_qrData.m_nCurCol;
    EXPECT_TRUE(doc->m_qrData.m_arCell.value(current).contains("P"));
    CloseAll();
  }
  {
    SCOPED_TRACE("收费明细表");
    QFile::remove(pdf);
    CKvDocumentBase* doc = OpenFeeWindow(222);
    ASSERT_TRUE(doc);
    Settle();
    QWidget* view = doc->GetViews().value(0) ? doc->GetViews().value(0)->GetWidget() : nullptr;
    ASSERT_TRUE(view);
    view->setFocus();
    Settle();
    const Place before = Here();
    ASSERT_TRUE(before.focus);
    CKvAppPrinter::Instance().SelectPdfFile(pdf);
    Command(ID_FILE_PRINT_DIRECT);
    EXPECT_GT(QFileInfo(pdf).size(), 0);
    EXPECT_TRUE(Here() == before) << "now " << Describe(Here()) << "\nbefore " << Describe(before);
  }
}

}  // namespace
