// The keyboard after a command, in the real main frame: a save, a print or
// any long piece of work behind the waiting picture leaves the window that
// was active active and the widget that had the keyboard with it, so the
// next key goes where the user was. The activation comes and goes as a
// window manager hands it out: a turn or more after a dialog closed.
#include "programfixture.h"
#include "windowmanager.h"

#include <QDir>
#include <QFileInfo>
#include <QKeySequence>
#include <QLineEdit>
#include <QPrintDialog>
#include <QPushButton>
#include <QTest>

#include "app/kvbackupdlg.h"
#include "app/kvlogtask.h"
#include "app/kvmdbbak.h"
#include "app/kvopendatadlg.h"
#include "app/kvwtapp.h"
#include "app/kvyearenddlg.h"
#include "data/syscsrecord.h"
#include "fee/wtlists.h"
#include "fee/wtywdoc.h"
#include "fee/wtywform.h"
#include "fee/wtywlist.h"
#include "forms/kvforthview.h"
#include "framework/kvcmdtarget.h"
#include "report/data/qrsavetabledlg.h"
#include "report/view/kvqrframe.h"
#include "report/view/kvqrpreview.h"
#include "report/view/kvqrview.h"
#include "report/view/qrexchangedlg.h"
#include "report/view/qrtree.h"
#include "res/kvresid.h"
#include "support/pdftext.h"
#include "ui/kvdlg.h"
#include "ui/kvpreviewdlg.h"
#include "ui/kvprinterpaper.h"
#include "ui/kvsaveasdlg.h"
#include "util/kvpathname.h"

using namespace programtest;

namespace {

constexpr int kSave = 57603;
constexpr int kSplit = 57653;

class KeyboardAfter : public WindowManagedTest {
 protected:
  void SetUp() override {
    WindowManagedTest::SetUp();
    if (HasFatalFailure()) return;
    CKvAppPrinter::Instance().Reset();
  }
  void TearDown() override {
    CKvAppPrinter::Instance().Reset();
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
  // The same window active and the same widget with the keyboard as `before`.
  void ExpectStill(const Place& before, const char* what) {
    Settle();
    EXPECT_TRUE(Here() == before) << what << ": now " << Describe(Here()) << "\nbefore " << Describe(before);
  }
  void Command(int id) {
    CKvIdle::RunNow();
    EXPECT_TRUE(main->RouteCommand(id)) << id;
    Settle();
  }
  // A key as the user presses it: to the widget with the keyboard, else to
  // the active window.
  void Type(const QString& text) {
    QWidget* to = QApplication::focusWidget() ? QApplication::focusWidget() : QApplication::activeWindow();
    ASSERT_TRUE(to);
    QTest::keyClicks(to, text);
    Settle();
  }
  CKvqrChildFrm* ReportFrame() const { return dynamic_cast<CKvqrChildFrm*>(main->MDIGetActive()); }
  // The text of a report's current cell.
  static QString CurrentCell(const CKvqrDoc* doc) {
    const CKvqrData& d = doc->m_qrData;
    return d.m_arCell.value(d.m_nCurRow * d.m_nColNum + d.m_nCurCol);
  }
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
      ExpectStill(before, "保存");
      Type(letter);
      EXPECT_TRUE(CurrentCell(doc).contains(letter)) << CurrentCell(doc).toStdString();
    }
    EXPECT_TRUE(boxes.Texts().isEmpty()) << boxes.Texts().join('|').toStdString();
    CloseAll();
  }
}

// Printing to a PDF file as the user prints: Ctrl+P and the print dialog's
// 打印; Ctrl+P and the print dialog cancelled; in a report also 打印预览,
// its 打印 and the print dialog's 打印 (three windows come and go). In a
// report, the operation log and the fee lists the window that printed is
// active afterwards, its view has the keyboard, and the next key works
// there: a letter goes into the current cell, an arrow moves it.
TEST_F(KeyboardAfter, PrintingKeepsTheKeyboard) {
  CKvLogTask::WriteEntry(13, "打开文档：收费业务");
  CKvLogTask::WriteEntry(13, "打开文档：客户台账");
  const QString pdf = dir + "/printed.pdf";
  CKvqrDoc* report = nullptr;
  // The current cell of the table form with the keyboard.
  const auto formCell = [] {
    auto* view = dynamic_cast<CForthView*>(QApplication::focusWidget());
    return view ? QStringLiteral("%1,%2").arg(view->m_nColumn).arg(view->m_nRow) : QString();
  };
  // The view that gets the keyboard in the active document window.
  const auto activeView = [this]() -> QWidget* {
    CKvViewBase* view = main->GetActiveView();
    return view ? view->GetWidget() : nullptr;
  };
  const struct {
    const char* name;
    std::function<QWidget*()> open;  // the window opened, its view given the keyboard
    std::function<QString()> state;  // what the keys below change
    QStringList keys;                // one after each print: a text typed, or "Down" and the like
  } windows[] = {
      {"报表",
       [&]() -> QWidget* {
         report = qobject_cast<CKvqrDoc*>(OpenReport(true));
         return report ? ReportFrame()->GetPanes()->Pane(0, 0) : nullptr;
       },
       [&] { return CurrentCell(report); }, {"P", "C", "Q"}},
      {"操作日志",
       [&] {
         CKvIdle::RunNow();
         main->RouteCommand(ID_SYS_VIEW_LOG);
         return activeView();
       },
       formCell, {"Down", "Up"}},
      {"收费明细表", [&] { return OpenFeeWindow(222) ? activeView() : nullptr; }, formCell, {"Right", "Left"}},
      {"欠费客户明细表", [&] { return OpenFeeWindow(223) ? activeView() : nullptr; }, formCell, {"Right", "Left"}},
  };
  const struct {
    const char* name;
    bool preview;  // through 打印预览 and its 打印, else Ctrl+P
    bool print;    // the print dialog's 打印, else 取消
  } ways[] = {
      {"Ctrl+P, 打印", false, true},
      {"Ctrl+P, 取消", false, false},
      {"打印预览, 打印, 打印", true, true},
  };
  for (const auto& w : windows) {
    SCOPED_TRACE(w.name);
    QWidget* view = w.open();
    ASSERT_TRUE(view);
    view->setFocus();
    Settle();
    const Place before = Here();
    ASSERT_EQ(before.focus, view);
    for (qsizetype i = 0; i < w.keys.size(); ++i) {
      const auto& way = ways[i];
      const QString& key = w.keys[i];
      SCOPED_TRACE(way.name);
      QFile::remove(pdf);
      CKvAppPrinter::Instance().SelectPdfFile(pdf);
      bool printDialog = false;
      const auto answerPrintDialog = [&] {
        // Answered once it is active, as a user answers it.
        uitest::WhenModal([&, print = way.print](QWidget* dialog) {
          printDialog = qobject_cast<QPrintDialog*>(dialog);
          auto* d = qobject_cast<QDialog*>(dialog);
          ASSERT_TRUE(d);
          EXPECT_TRUE(QTest::qWaitFor([d] { return QApplication::activeWindow() == d; }));
          print ? d->accept() : d->reject();
        });
      };
      if (way.preview) {
        uitest::WhenModal([&](QWidget* preview) {
          ASSERT_TRUE(preview);
          EXPECT_EQ(preview->windowTitle(), "打印预览");
          EXPECT_TRUE(QTest::qWaitFor([preview] { return QApplication::activeWindow() == preview; }));
          answerPrintDialog();
          for (QPushButton* b : preview->findChildren<QPushButton*>())
            if (b->text().startsWith("打印")) QTest::keyClick(b, Qt::Key_Space);
        });
        Command(ID_FILE_PRINT_PREVIEW);
      } else {
        answerPrintDialog();
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_P, Qt::ControlModifier);
        Settle();
      }
      EXPECT_TRUE(printDialog);
      EXPECT_EQ(QFileInfo(pdf).size() > 0, way.print);
      ExpectStill(before, way.name);
      const QString was = w.state();
      QWidget* to = QApplication::focusWidget() ? QApplication::focusWidget() : QApplication::activeWindow();
      ASSERT_TRUE(to);
      if (key.size() == 1)
        QTest::keyClicks(to, key);
      else
        QTest::keyClick(to, QKeySequence(key)[0].key());
      Settle();
      EXPECT_NE(w.state(), was) << key.toStdString() << " did nothing";
    }
    CloseAll();
  }
}

// The print preview of a table form (the operation log and a fee list) by
// keys, as the report's: 下一页 and 上一页 by their letters; 打印 by its
// letter prints through the print dialog, as 打印 does, every page into the
// PDF file; 关闭 by its letter prints nothing. The keyboard is back in the
// list afterwards.
TEST_F(KeyboardAfter, ATableFormsPreviewPagesPrintsAndClosesByKeys) {
  for (int i = 0; i < 150; ++i) CKvLogTask::WriteEntry(13, QStringLiteral("打开文档：收费业务%1").arg(i));
  const QString pdf = dir + "/preview.pdf";
  const auto activeView = [this]() -> QWidget* {
    CKvViewBase* view = main->GetActiveView();
    return view ? view->GetWidget() : nullptr;
  };
  const struct {
    const char* name;
    std::function<QWidget*()> open;
    bool pages;    // several pages to go through
    Qt::Key move;  // a key that moves the current cell (or, at the end, its way back)
  } windows[] = {
      {"操作日志",
       [&] {
         CKvIdle::RunNow();
         main->RouteCommand(ID_SYS_VIEW_LOG);
         return activeView();
       },
       true, Qt::Key_Down},
      {"欠费客户明细表", [&] { return OpenFeeWindow(223) ? activeView() : nullptr; }, false, Qt::Key_Right},
  };
  for (const auto& w : windows) {
    SCOPED_TRACE(w.name);
    QWidget* view = w.open();
    ASSERT_TRUE(view);
    view->setFocus();
    Settle();
    const Place before = Here();
    ASSERT_EQ(before.focus, view);
    for (const bool print : {true, false}) {
      SCOPED_TRACE(print ? "打印" : "关闭");
      QFile::remove(pdf);
      CKvAppPrinter::Instance().SelectPdfFile(pdf);
      int pages = 0;
      QList<int> shown;
      bool printDialog = false;
      uitest::WhenModal([&](QWidget* w) {
        auto* preview = qobject_cast<CKvPreviewDlg*>(w);
        ASSERT_TRUE(preview);
        EXPECT_EQ(preview->windowTitle(), "打印预览");
        ASSERT_TRUE(QTest::qWaitFor([preview] { return QApplication::activeWindow() == preview; }));
        // A button's letter presses it as a click does, a moment later.
        const auto key = [preview](Qt::Key k) {
          QWidget* to = QApplication::focusWidget();
          QTest::keyClick(to && to->window() == preview ? to : preview, k, Qt::AltModifier);
        };
        pages = preview->PageCount();
        shown << preview->CurrentPage();
        if (pages > 1) {
          key(Qt::Key_N);  // 下一页
          QTest::qWaitFor([&] { return preview->CurrentPage() != shown.last(); });
          shown << preview->CurrentPage();
          key(Qt::Key_V);  // 上一页
          QTest::qWaitFor([&] { return preview->CurrentPage() != shown.last(); });
          shown << preview->CurrentPage();
        }
        key(print ? Qt::Key_P : Qt::Key_C);
        EXPECT_TRUE(QTest::qWaitFor([preview] { return !preview->isVisible(); }));
        if (print)
          uitest::WhenModal([&](QWidget* dialog) {
            printDialog = qobject_cast<QPrintDialog*>(dialog);
            auto* d = qobject_cast<QDialog*>(dialog);
            ASSERT_TRUE(d);
            EXPECT_TRUE(QTest::qWaitFor([d] { return QApplication::activeWindow() == d; }));
            d->accept();
          });
      });
      Command(ID_FILE_PRINT_PREVIEW);
      if (w.pages) {
        EXPECT_GE(pages, 2);
        EXPECT_EQ(shown, QList<int>({1, 2, 1}));
      } else {
        EXPECT_GE(pages, 1);
      }
      EXPECT_EQ(printDialog, print);
      if (print) {
        const kvtest::PdfText text = kvtest::ReadPdfText(pdf);
        EXPECT_TRUE(text.ok);
        EXPECT_EQ(int(text.pages.size()), pages);
      } else {
        EXPECT_FALSE(QFile::exists(pdf));
      }
      ExpectStill(before, print ? "打印预览, 打印" : "打印预览, 关闭");
      auto* grid = dynamic_cast<CKvFormView*>(QApplication::focusWidget());
      ASSERT_TRUE(grid);
      const QPoint cell(grid->m_nColumn, grid->m_nRow);
      const Qt::Key back = w.move == Qt::Key_Down ? Qt::Key_Up : Qt::Key_Left;
      QTest::keyClick(grid, print ? w.move : back);
      Settle();
      EXPECT_NE(QPoint(grid->m_nColumn, grid->m_nRow), cell) << "a key did not move the cell";
    }
    CloseAll();
  }
  EXPECT_TRUE(boxes.Texts().isEmpty()) << boxes.Texts().join('|').toStdString();
}

// Both print previews, the table form's and the report's, by keys: 放大 and
// 缩小 by their letters enlarge the page past the window (which then moves
// the page on Down) and bring it back whole, each greyed at its end;
// PageDown, PageUp, End and Home turn the pages.
TEST_F(KeyboardAfter, BothPreviewsZoomByTheirLettersAndTurnPagesByThePageKeys) {
  for (int i = 0; i < 150; ++i) CKvLogTask::WriteEntry(13, QStringLiteral("打开文档：收费业务%1").arg(i));
  CKvAppPrinter::Instance().SelectPdfFile(dir + "/preview.pdf");
  struct Seen {
    QList<int> zoom, pages;
    bool zoomOutAtLeast = false, zoomInAtMost = false, larger = false, wholeAgain = false, moved = false;
    int count = 0;
  };
  // Works the preview by keys, then closes it by 关闭's letter.
  const auto work = [](CKvPreviewDlg* preview, Seen* seen) {
    ASSERT_TRUE(QTest::qWaitFor([preview] { return QApplication::activeWindow() == preview; }));
    const auto press = [preview](Qt::Key k, Qt::KeyboardModifiers modifiers) {
      QWidget* to = QApplication::focusWidget();
      QTest::keyClick(to && to->window() == preview ? to : preview, k, modifiers);
      QApplication::processEvents();
    };
    // A button's letter presses it as a click does, a moment later.
    const auto zoomBy = [&](Qt::Key letter) {
      const int was = preview->ZoomLevel();
      press(letter, Qt::AltModifier);
      QTest::qWaitFor([&] { return preview->ZoomLevel() != was; });
      seen->zoom << preview->ZoomLevel();
    };
    const auto enabled = [preview](const char* caption) {
      for (QPushButton* b : preview->findChildren<QPushButton*>())
        if (b->text() == QString::fromUtf8(caption)) return b->isEnabled();
      ADD_FAILURE() << "no button " << caption;
      return false;
    };
    const QRect whole = preview->PaperRect();
    seen->zoom << preview->ZoomLevel();
    seen->zoomOutAtLeast = !enabled("缩小(&O)");
    for (int i = 1; i < CKvPreviewDlg::kZoomSteps; ++i) zoomBy(Qt::Key_I);  // 放大
    seen->zoomInAtMost = !enabled("放大(&I)");
    const QRect large = preview->PaperRect();
    seen->larger = large.height() > preview->PageWindow()->height() && large.width() > whole.width() * 3;
    QWidget* page = preview->PageWidget();
    const int top = page->mapTo(preview->PageWindow(), QPoint(0, 0)).y();
    press(Qt::Key_Down, Qt::NoModifier);
    seen->moved = page->mapTo(preview->PageWindow(), QPoint(0, 0)).y() < top;
    for (int i = 1; i < CKvPreviewDlg::kZoomSteps; ++i) zoomBy(Qt::Key_O);  // 缩小
    seen->wholeAgain = preview->PaperRect() == whole;
    seen->count = preview->PageCount();
    seen->pages << preview->CurrentPage();
    for (Qt::Key k : {Qt::Key_PageDown, Qt::Key_PageDown, Qt::Key_PageUp, Qt::Key_End, Qt::Key_Home}) {
      press(k, Qt::NoModifier);
      seen->pages << preview->CurrentPage();
    }
    press(Qt::Key_C, Qt::AltModifier);  // 关闭
    EXPECT_TRUE(QTest::qWaitFor([preview] { return !preview->isVisible(); }));
  };
  const QList<int> zoomed({0, 1, 2, 1, 0});

  // The table form: the operation log, several pages.
  CKvIdle::RunNow();
  ASSERT_TRUE(main->RouteCommand(ID_SYS_VIEW_LOG));
  Settle();
  Seen form;
  uitest::WhenModal([&](QWidget* w) {
    auto* preview = qobject_cast<CKvPreviewDlg*>(w);
    ASSERT_TRUE(preview);
    work(preview, &form);
  });
  Command(ID_FILE_PRINT_PREVIEW);
  EXPECT_EQ(form.zoom, zoomed);
  EXPECT_TRUE(form.zoomOutAtLeast && form.zoomInAtMost) << "缩小 or 放大 enabled at its end";
  EXPECT_TRUE(form.larger) << "放大 did not enlarge the page past the window";
  EXPECT_TRUE(form.moved) << "Down did not move the enlarged page";
  EXPECT_TRUE(form.wholeAgain);
  ASSERT_GE(form.count, 3);
  EXPECT_EQ(form.pages, QList<int>({1, 2, 3, 2, form.count, 1}));
  CloseAll();

  // The report: one page, which the page keys keep.
  auto* report = qobject_cast<CKvqrDoc*>(OpenReport(true));
  ASSERT_TRUE(report);
  auto* sheet = dynamic_cast<CKvqrView*>(report->GetViews().value(0));
  ASSERT_TRUE(sheet);
  Seen qr;
  CKvqrView::s_previewHook = [&](CKvqrPreviewDlg& dlg) {
    dlg.show();
    QApplication::setActiveWindow(&dlg);
    work(&dlg, &qr);
  };
  EXPECT_TRUE(sheet->PrintPreview());
  CKvqrView::s_previewHook = nullptr;
  EXPECT_EQ(qr.zoom, zoomed);
  EXPECT_TRUE(qr.zoomOutAtLeast && qr.zoomInAtMost) << "缩小 or 放大 enabled at its end";
  EXPECT_TRUE(qr.larger) << "放大 did not enlarge the page past the window";
  EXPECT_TRUE(qr.wholeAgain);
  EXPECT_EQ(qr.pages, QList<int>(6, 1));
  EXPECT_TRUE(boxes.Texts().isEmpty()) << boxes.Texts().join('|').toStdString();
}

// The long commands of the program, each run as the user runs it, its
// dialogs answered: the window that was active is active again and the
// widget that had the keyboard has it (in a dialog the command works from,
// there first, and once it closed where the keyboard was before it opened).
// A receipt saved gives the keyboard to the customer code for the next
// payment, as the form means to.
struct LongCommand {
  const char* name;
  std::function<QWidget*()> prepare;  // gives a widget the keyboard, returns it
  std::function<void()> run;
  std::function<QWidget*()> after = {};  // where the keyboard goes when not back to that widget
};

class KeyboardAfterLongCommands : public KeyboardAfter {
 protected:
  void SetUp() override {
    KeyboardAfter::SetUp();
    if (HasFatalFailure()) return;
    documents = dir + "/Documents";
    ASSERT_TRUE(QDir().mkpath(documents));
    // The folder of backup copies, as if chosen before.
    CSysCsRecord(owned->GetSettingsDatabase()).Store(9006, 1, QString(), documents + "/");
  }
  void TearDown() override {
    CKvSaveAsDlg::s_runHook = nullptr;
    KeyboardAfter::TearDown();
  }
  QStringList FeeRights() const override { return KeyboardAfter::FeeRights() << "0012"; }  // and exports
  void PrepareYearFile(CKvDatabase*) override {
    // Last year's file, for 年终结转.
    CKvwtApp maker;
    RegisterFeeModule(maker);
    RegisterReportModule(maker);
    maker.CreateDataTypes();
    ASSERT_FALSE(yeartest::MakeYearFile(maker, dir, 2025).isEmpty());
  }

  void RunAll(const QList<LongCommand>& commands) {
    for (const LongCommand& c : commands) {
      SCOPED_TRACE(c.name);
      QWidget* field = c.prepare();
      ASSERT_TRUE(field);
      Settle();
      Place before = Here();
      ASSERT_EQ(before.window, main);
      ASSERT_EQ(before.focus, field);
      m_bDialogShown = false;
      c.run();
      if (c.after) before.focus = c.after();
      ExpectStill(before, c.name);
    }
    EXPECT_TRUE(boxes.Texts().filter("失败").isEmpty()) << boxes.Texts().join('|').toStdString();
  }
  // Runs `step` with the dialog that opens next, as the user meets it.
  void InDialog(const std::function<void(QDialog*)>& step) {
    uitest::WhenModal([this, step](QWidget* w) {
      auto* dlg = qobject_cast<QDialog*>(w);
      ASSERT_TRUE(dlg);
      m_bDialogShown = true;
      EXPECT_TRUE(QTest::qWaitFor([dlg] { return QApplication::activeWindow() == dlg; }));
      Settle();
      step(dlg);
      if (dlg->isVisible()) dlg->reject();
    });
  }
  // A button of a dialog pressed with the keyboard on it: the dialog stays
  // active and the button keeps the keyboard.
  void Press(QDialog* dlg, QWidget* button, const char* what) {
    ASSERT_TRUE(button);
    button->setFocus();
    Settle();
    const Place inDialog = Here();
    EXPECT_EQ(inDialog.window, dlg) << what;
    QTest::keyClick(button, Qt::Key_Space);
    ExpectStill(inDialog, what);
  }
  // The template box with the fee module's list, or the report tree,
  // holding the keyboard.
  QWidget* FeeBox() {
    CloseAll();
    main->GetTemplateBox()->SelectModule(0);
    GetWtDataType()->GetTemplateList()->setFocus();
    return QApplication::focusWidget();
  }
  QWidget* ReportTree() {
    CloseAll();
    main->GetTemplateBox()->SelectModule(1);
    GetQrDataType()->GetTree()->setFocus();
    return QApplication::focusWidget();
  }

  QString documents;
  bool m_bDialogShown = false;
};

TEST_F(KeyboardAfterLongCommands, EachLeavesTheKeyboardWhereItWas) {
  const QString pdf = dir + "/receipt.pdf";
  CWtywFrmView* form = nullptr;
  // 收费业务 with the entry form's periods or the receipt list holding the
  // keyboard.
  const auto business = [&](bool list) -> QWidget* {
    CloseAll();
    auto* doc = qobject_cast<CWtywDoc*>(OpenFeeWindow(220));
    form = doc ? dynamic_cast<CWtywFrmView*>(doc->FindView(1)) : nullptr;
    if (!form) return nullptr;
    Settle();
    if (list) {
      auto* receipts = dynamic_cast<CWtywListView*>(doc->FindView(0));
      if (!receipts || receipts->GetListCtrl()->GetItemCount() == 0) return nullptr;
      receipts->GetListCtrl()->SelectOnly(0);
      receipts->GetListCtrl()->GetReportView()->setFocus();
      return receipts->GetListCtrl()->GetReportView();
    }
    form->Control(WTYW_CUSTOMER)->setFocus();
    Type("0001");
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);  // "…"
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);  // the periods
    Type("1");
    return form->Control(WTYW_PERIODS);
  };
  RunAll({
      {"数据整理", [&] { return FeeBox(); },
       [&] {
         boxes.Queue(KVID_OK);  // the sizes before and after
         Command(ID_SYS_COMPACT_DATA);
         EXPECT_TRUE(boxes.Texts().value(boxes.Texts().size() - 1).startsWith("当前年度文件："));
       }},
      {"压缩日志", [&] { return FeeBox(); },
       [&] {
         boxes.Queue(KVID_OK);  // the sizes before and after
         Command(ID_SYS_COMPACT_LOG);
         EXPECT_TRUE(boxes.Texts().value(boxes.Texts().size() - 1).startsWith("当前日志文件："));
       }},
      {"数据备份", [&] { return FeeBox(); },
       [&] {
         InDialog([&](QDialog* w) {
           auto* dlg = qobject_cast<CKvBackupDlg*>(w);
           ASSERT_TRUE(dlg);
           Press(dlg, dlg->m_pOK, "卸出数据");
           Press(dlg, dlg->m_pOK, "拷贝");
         });
         Command(ID_SYS_BACKUP);
         EXPECT_TRUE(m_bDialogShown);
         EXPECT_FALSE(QDir(documents).entryList({"*.bak"}, QDir::Files).isEmpty());
       }},
      {"年终结转", [&] { return FeeBox(); },
       [&] {
         InDialog([&](QDialog* w) {
           auto* dlg = qobject_cast<CKvYearEndDlg*>(w);
           ASSERT_TRUE(dlg);
           auto* list = dlg->findChild<CKvYearEndList*>();
           ASSERT_TRUE(list);
           list->GetReportView()->selectAll();
           boxes.Queue(KVID_OK);  // "结转完毕！"
           Press(dlg, dlg->GetDlgItem(IDOK), "结转");
         });
         Command(ID_SYS_YEAR_END);
         EXPECT_TRUE(m_bDialogShown);
         EXPECT_TRUE(boxes.Texts().contains("结转完毕！")) << boxes.Texts().join('|').toStdString();
       }},
      {"收费明细表 另存为 Excel",
       [&]() -> QWidget* {
         CloseAll();
         CKvDocumentBase* doc = OpenFeeWindow(222);
         QWidget* view = doc ? doc->GetViews().value(0)->GetWidget() : nullptr;
         if (view) view->setFocus();
         return view;
       },
       [&] {
         const QString xlsx = dir + "/明细.xlsx";
         CKvSaveAsDlg::s_runHook = [&](CKvSaveAsDlg* dlg) {
           dlg->selectNameFilter(dlg->nameFilters().value(1));
           dlg->OnTypeChange(dlg->selectedNameFilter());
           dlg->selectFile(xlsx);
           return int(QDialog::Accepted);
         };
         Command(57604);  // 另存为
         EXPECT_TRUE(QFileInfo::exists(xlsx));
       }},
      {"收据: 确认 and 套打", [&] { return business(false); },
       [&] {
         CKvAppPrinter::Instance().SelectPdfFile(pdf);
         boxes.Queue(KVID_YES);  // "存盘成功，要套打收据吗？"
         QTest::keyClick(QApplication::focusWidget(), Qt::Key_S, Qt::AltModifier);
         EXPECT_GT(QFileInfo(pdf).size(), 0);
       },
       [&] { return form->Control(WTYW_CUSTOMER); }},
      {"收据 printed again from the list", [&] { return business(true); },
       [&] {
         QFile::remove(pdf);
         CKvAppPrinter::Instance().SelectPdfFile(pdf);
         Command(ID_WTYW_OVERLAY_PRINT);
         EXPECT_GT(QFileInfo(pdf).size(), 0);
       }},
      // Last: the restored file asks for a new log-in, which is left out.
      {"数据恢复", [&] { return FeeBox(); },
       [&] {
         InDialog([&](QDialog* w) {
           auto* dlg = qobject_cast<CKvBackupDlg*>(w);
           ASSERT_TRUE(dlg);
           ASSERT_GT(dlg->m_pArchives->count(), 0);
           boxes.Queue(KVID_OK);  // "数据恢复成功！"
           Press(dlg, dlg->m_pOK, "恢复数据");
           dlg->done(QDialog::Rejected);
         });
         Command(ID_SYS_RESTORE);
         EXPECT_TRUE(m_bDialogShown);
         EXPECT_TRUE(boxes.Texts().contains("数据恢复成功！\n  请退出重新注册。"));
       }},
  });
}

// 数据恢复 to its end: after "数据恢复成功！" only "&S.重新注册" is left and it
// has the keyboard, wherever the keyboard was when Alt+S restored (a button
// that stays, one greyed by the success), so that Enter runs the new
// log-in and opens no file window.
TEST_F(KeyboardAfterLongCommands, AfterARestoreOnlyTheNewLogInIsLeftAndEnterRunsIt) {
  {
    CKvMDBBak bak(owned->GetYearDatabase());
    ASSERT_TRUE(bak.Backup(documents + "/2026.wtd.bak"));
  }
  const struct {
    const char* name;
    std::function<QWidget*(CKvBackupDlg*)> field;
  } starts[] = {
      {"文件框", [](CKvBackupDlg* dlg) { return dlg->GetDlgItem(4); }},
      {"取消", [](CKvBackupDlg* dlg) { return static_cast<QWidget*>(dlg->m_pCancel); }},
      {"the archive list", [](CKvBackupDlg* dlg) { return static_cast<QWidget*>(dlg->m_pArchives); }},
  };
  for (const auto& start : starts) {
    SCOPED_TRACE(start.name);
    boxes.Clear();
    QStringList opened;  // the windows that opened after the restore's
    bool accepted = false;
    InDialog([&](QDialog* w) {
      auto* dlg = qobject_cast<CKvBackupDlg*>(w);
      ASSERT_TRUE(dlg);
      ASSERT_GT(dlg->m_pArchives->count(), 0);
      QWidget* field = start.field(dlg);
      ASSERT_TRUE(field && field->isEnabled());
      field->setFocus();
      Settle();
      boxes.Queue(KVID_OK);  // "数据恢复成功！"
      QTest::keyClick(QApplication::focusWidget(), Qt::Key_S, Qt::AltModifier);
      uitest::WaitForPressedButtons();
      Settle();
      ASSERT_TRUE(boxes.Texts().contains("数据恢复成功！\n  请退出重新注册。")) << boxes.Texts().join('|').toStdString();
      EXPECT_EQ(dlg->m_pOK->text(), "&S.重新注册");
      EXPECT_EQ(QApplication::focusWidget(), dlg->m_pOK);
      for (QPushButton* other : dlg->findChildren<QPushButton*>())
        if (other != dlg->m_pOK) EXPECT_FALSE(other->isEnabled()) << other->text().toStdString();
      EXPECT_FALSE(dlg->m_pArchives->isEnabled());
      // Whatever opens next is named and closed; the new log-in is answered.
      // It may open once this dialog's function has returned: the dialog is
      // held by value.
      uitest::WhenModal([&opened, dlg](QWidget* next) {
        if (!next || next == dlg) return;  // nothing opened: the restore's dialog is closed below
        opened << next->metaObject()->className();
        if (auto* logIn = qobject_cast<CKvOpenDataDlg*>(next)) {
          logIn->GetPasswordEdit()->setText("");
          logIn->accept();
        }
        if (auto* d = qobject_cast<QDialog*>(next); d && d->isVisible()) d->reject();
      });
      QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
      accepted = !dlg->isVisible() && dlg->result() == QDialog::Accepted;
      if (dlg->isVisible()) dlg->done(QDialog::Rejected);
    });
    Command(ID_SYS_RESTORE);
    EXPECT_TRUE(m_bDialogShown);
    EXPECT_TRUE(accepted);
    EXPECT_EQ(opened.join('|'), "CKvOpenDataDlg");
    EXPECT_TRUE(owned->GetAccountSet()->IsOpen());
  }
}

// 导出报表 and 载入报表 of the report tree, as the operator whose commands
// they are.
class KeyboardAfterLongCommandsAsClerk : public KeyboardAfterLongCommands {
 protected:
  QString Operator() const override { return QStringLiteral("102"); }
};

TEST_F(KeyboardAfterLongCommandsAsClerk, TheReportExchangeLeavesTheKeyboardWhereItWas) {
  const QString exchange = dir + "/exchange.qrdata";
  {
    CKvqrData t = qrtest::MakeTable(3, 2);
    t.m_sNa = t.m_sTableNa = QStringLiteral("月报");
    t.SaveAllToDb(1, QString(), false, owned->GetYearDatabase());
  }
  CKvqrTree* tree = GetQrDataType()->GetTree();
  const auto chooseExchangeFile = [&](CKvqrExchangeDlg* dlg) {
    dlg->m_chooseFile = [&](bool, QString* path) {
      *path = exchange;
      return true;
    };
  };
  RunAll({
      {"导出报表", [&] { return ReportTree(); },
       [&] {
         InDialog([&](QDialog* w) {
           auto* dlg = qobject_cast<CKvqrExchangeDlg*>(w);
           ASSERT_TRUE(dlg);
           chooseExchangeFile(dlg);
           Press(dlg, dlg->GetDlgItem(IDC_QR_EXCHANGE_BROWSE), "浏览");
           dlg->m_pList->AddReport(1, QString());
           boxes.Queue(KVID_OK);  // "已成功地将报表卸出到文件：…"
           Press(dlg, dlg->GetDlgItem(IDOK), "导出");
         });
         tree->OnCmdMsg(ID_QR_EXPORT_REPORTS);
         EXPECT_TRUE(m_bDialogShown);
         EXPECT_TRUE(QFileInfo::exists(exchange));
       }},
      {"载入报表", [&] { return ReportTree(); },
       [&] {
         InDialog([&](QDialog* w) {
           auto* dlg = qobject_cast<CKvqrExchangeDlg*>(w);
           ASSERT_TRUE(dlg);
           chooseExchangeFile(dlg);
           boxes.Queue(KVID_OK);  // "已成功打开报表数据文件：…"
           Press(dlg, dlg->GetDlgItem(IDC_QR_EXCHANGE_BROWSE), "打开");
           ASSERT_GT(dlg->m_pList->GetItemCount(), 0);
           ASSERT_TRUE(dlg->m_pList->OnEndLabelEdit(0, "7"));  // as report 7
           dlg->m_pList->SelectOnly(0);
           boxes.Queue(KVID_YES);  // the load's question
           boxes.Queue(KVID_OK);   // "数据载入完毕！"
           Press(dlg, dlg->GetDlgItem(IDOK), "载入");
           // Loaded again with the keyboard in the dialog's tree, which the
           // load greys while it fills it anew: Alt+S from there.
           dlg->m_pTree->setFocus();
           Settle();
           const Place inTree = Here();
           ASSERT_EQ(inTree.focus, dlg->m_pTree);
           const qsizetype told = boxes.Texts().size();
           boxes.Queue(KVID_YES);  // the load's question, now of a report it overwrites
           boxes.Queue(KVID_OK);   // "数据载入完毕！"
           QTest::keyClick(dlg->m_pTree, Qt::Key_S, Qt::AltModifier);
           QTRY_VERIFY(boxes.Texts().size() >= told + 2);  // the question and the result
           ExpectStill(inTree, "载入 from the tree");
         });
         tree->OnCmdMsg(ID_QR_LOAD_REPORTS);
         EXPECT_TRUE(m_bDialogShown);
         EXPECT_EQ(QueryLong(owned->GetYearDatabase(), "Select Count(*) From qrInfo7 Where nNo=7"), 1);
       }},
  });
}

}  // namespace
