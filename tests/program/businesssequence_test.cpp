// The daily business window (收费业务) under runs of a cashier's ordinary
// steps, in the real main frame with real keys: payments for customers in
// different states (paid up to last month, paid ahead into the year or into
// the next, behind since last year), deletions, the arrows in the receipt
// list, Ctrl+Q there and Alt+P (打印) in the form, Alt+M and Alt+N between
// browsing and entry, F6 between the panes, the window opened again for
// another unit, for a closed day or under the other payment period, and a
// customer's quantity changed in 客户目录 between payments or while one is
// typed, a customer record gone behind the window's back. Each step passes
// its own test elsewhere; what goes wrong is the order and the state. After
// every step:
// - the message boxes that came up are the ones the step expects;
// - the keyboard is in the entry form or in the receipt list;
// - in browse mode, the form shows what the selected receipt's own record
//   says (the paid-up month before it is the month before its first month,
//   the fee standard is the charge per month), whether its customer is
//   still there or not;
// - the list shows exactly the stored payments of its cashier, unit and
//   date, and its amounts add up to theirs.
// The runs come from fixed seeds of a small generator, so each is the same
// every time; a run that found a fault is kept below as a named case.
#include "programfixture.h"
#include "stepsequence.h"
#include "windowmanager.h"

#include <QDate>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QMap>
#include <QPushButton>

#include <cmath>
#include <cstdint>
#include <memory>
#include <random>

#include "fee/wtkheditdlg.h"
#include "fee/wtmasteredit.h"
#include "fee/wtmasterdlg.h"
#include "fee/wtparams.h"
#include "fee/wtpds.h"
#include "fee/wtywform.h"
#include "fee/wtywlist.h"
#include "res/kvresid.h"
#include "support/pdftext.h"
#include "ui/kvedit.h"
#include "ui/kvprinterpaper.h"
#include "ui/uitestutil.h"

using namespace programtest;

namespace {

// The month before a yyyymm text, counted by the calendar.
QString MonthBefore(const QString& month) {
  const QDate d = QDate(month.left(4).toInt(), month.mid(4, 2).toInt(), 1).addMonths(-1);
  return d.toString("yyyyMM");
}

double Amount(QString text) { return text.remove(',').toDouble(); }

const QString kSaved = QString::fromUtf16(kWtywMsgPrintReceipt);

class BusinessSequence : public WindowManagedTest {
 protected:
  void SetUp() override {
    WindowManagedTest::SetUp();
    if (HasFatalFailure()) return;
    CKvAppPrinter::Instance().Reset();
    CWtywDoc::SetOpenDialogRunner([this](CKvDatabase*, QString* pDate, QString* pUnit) {
      *pDate = date;
      *pUnit = unit;
      return true;
    });
  }
  void TearDown() override {
    CKvAppPrinter::Instance().Reset();
    ProgramTest::TearDown();
  }

  // The start of every run: the customers and the closed day afresh, the
  // window of 2026-12-14 and unit 01 open with quarterly periods, the
  // keyboard in its form.
  bool Start() {
    CloseAll();
    CKvDatabase* db = owned->GetYearDatabase();
    db->Execute("Delete From PDS");
    db->Execute("Delete From KH");
    db->Execute("Delete From OPLOG");
    db->Execute("Delete From SFDW Where KNO='02'");
    db->Execute("Insert Into SFDW(KNO,Na) Values('02','北关所')");
    const struct {
      const char* kno;
      const char* na;
      const char* t0;
      const char* t1;
      int nu;
    } customers[] = {
        {"0001", "张三", "202611", "202611", 1},  // paid up to last month
        {"0002", "李四", "202512", "202703", 2},  // paid ahead into next year
        {"0003", "王五", "202512", "202606", 1},  // behind, paid on the closed day
        {"0004", "赵六", "202512", "202605", 1},  // paid ahead, no payment yet
    };
    for (const auto& c : customers)
      db->Execute("Insert Into KH(KNO,Na,PID,TEL,ADR,LB,T0,T1,XH,NU) Values(?,?,'','1','路','1',?,?,'0',?)",
                  {c.kno, c.na, c.t0, c.t1, c.nu});
    // 2026-12-13, closed: two receipts of 王五's.
    db->Execute("Insert Into PDS(KNO,LB,OPR,SFDW,T,T0,T1,NU,MN,MY,ZN,NCS,DCS) "
                "Values('0003','1','101','01','20261213','202601','202603',1,3,45,0,'1','')");
    db->Execute("Insert Into PDS(KNO,LB,OPR,SFDW,T,T0,T1,NU,MN,MY,ZN,NCS,DCS) "
                "Values('0003','1','101','01','20261213','202604','202606',1,3,45,1.5,'1','')");
    db->Execute("Insert Into OPLOG(SFY,KNO,T,T0,T1) Values('1','101','20261213','20261213080000','20261213170000')");
    db->Execute("Insert Into OPLOG(SFY,KNO,T,T0,T1) Values('2','101','20261213','','20261213180000')");
    date = "20261214";
    unit = "01";
    SetPeriod(1);
    if (!OpenWindow()) return false;
    boxes.Clear();
    return Form() && Form()->isAncestorOf(QApplication::focusWidget());
  }
  // The fee parameters' payment period, as 参数设置 sets it.
  static void SetPeriod(int period) { GetWtDataType()->Params().m_arIntParam[WT_PAY_PERIOD] = period; }

  bool OpenWindow() {
    CloseAll();
    if (!OpenFeeWindow(220)) return false;
    Settle();
    return Doc() != nullptr;
  }

  CWtywDoc* Doc() const {
    CKvViewBase* view = main->GetActiveView();
    return view ? qobject_cast<CWtywDoc*>(view->GetDocument()) : nullptr;
  }
  CWtywFrmView* Form() const { return Doc() ? dynamic_cast<CWtywFrmView*>(Doc()->FindView(1)) : nullptr; }
  CWtywListView* Receipts() const { return Doc() ? dynamic_cast<CWtywListView*>(Doc()->FindView(0)) : nullptr; }
  CKvListCtrl* List() const { return Receipts() ? Receipts()->GetListCtrl() : nullptr; }
  QString Shown(int id) const {
    QWidget* w = Form()->Control(id);
    if (auto* l = qobject_cast<QLabel*>(w)) return l->text();
    if (auto* e = qobject_cast<QLineEdit*>(w)) return e->text();
    return QString();
  }

  void Press(int key, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
    QWidget* to = QApplication::activePopupWidget();
    if (!to) to = QApplication::focusWidget() ? QApplication::focusWidget() : QApplication::activeWindow();
    if (!to) to = main;
    QTest::keyClick(to, Qt::Key(key), modifiers);
    Settle();
  }
  bool InList() const { return List() && List()->isAncestorOf(QApplication::focusWidget()); }
  // The keyboard to the receipt list as the cashier sends it there.
  void ToList() {
    if (!InList()) Press(Qt::Key_F6);
  }

  // One step; "" when it did what it says, else what went wrong on the way.
  // `expected`: the message boxes the step brings up.
  QString Do(const QString& step, QStringList* expected) {
    if (step.startsWith("收费")) return Pay(step.section(' ', 1, 1), step.section(' ', 2, 2), expected);
    if (step.startsWith("半途改客户")) return PayAcrossAnEdit(step.section(' ', 1, 1), expected);
    if (step == "Up" || step == "Down") {
      ToList();
      Press(step == "Up" ? Qt::Key_Up : Qt::Key_Down);
      return {};
    }
    if (step == "F6") {
      Press(Qt::Key_F6);
      return {};
    }
    if (step == "Alt+M" || step == "Alt+N") {
      Press(step == "Alt+M" ? Qt::Key_M : Qt::Key_N, Qt::AltModifier);
      return {};
    }
    if (step == "Delete") return Delete(expected);
    if (step == "Ctrl+Q" || step == "Alt+P") return PrintReceipt(step == "Ctrl+Q");
    if (step.startsWith("改客户")) return EditCustomer(step.section(' ', 1, 1), expected);
    if (step.startsWith("删客户")) {
      // The customer record gone behind the window's back (another program,
      // the SQL window): 客户目录 itself keeps a customer with payments.
      owned->GetYearDatabase()->Execute("Delete From KH Where KNO=?", {step.section(' ', 1, 1)});
      return {};
    }
    if (step == "另一单位") {
      unit = unit == "01" ? "02" : "01";
      return OpenWindow() ? QString() : QStringLiteral("the window did not open");
    }
    if (step == "另一日") {
      date = date == "20261214" ? "20261213" : "20261214";
      return OpenWindow() ? QString() : QStringLiteral("the window did not open");
    }
    if (step == "按月" || step == "按季") {
      SetPeriod(step == "按月" ? 0 : 1);
      return OpenWindow() ? QString() : QStringLiteral("the window did not open");
    }
    return "no such step";
  }

  // A payment typed as the cashier types it: into entry mode by Alt+N, a
  // click into the customer code, the code, Enter, the periods, Alt+S, and
  // No to the receipt. Nothing where the day admits no entry.
  QString Pay(const QString& code, const QString& periods, QStringList* expected) {
    if (!Doc()->m_bEntryMode) Press(Qt::Key_N, Qt::AltModifier);
    if (!Doc()->m_bEntryMode) return {};  // a closed day
    auto* edit = qobject_cast<QLineEdit*>(Form()->Control(WTYW_CUSTOMER));
    QTest::mouseClick(edit, Qt::LeftButton);
    edit->selectAll();
    QTest::keyClicks(QApplication::focusWidget(), code);
    Press(Qt::Key_Return);
    if (QApplication::focusWidget() != Form()->Control(WTYW_PERIODS)) return "Enter did not lead to the periods";
    QTest::keyClicks(QApplication::focusWidget(), periods);
    CWtKhRec kh;
    CWtKhTable(owned->GetYearDatabase()).Load(code, &kh);
    const long before = QueryLong(owned->GetYearDatabase(), "Select Count(*) From PDS");
    boxes.Queue(KVID_NO);
    *expected << kSaved;
    Press(Qt::Key_S, Qt::AltModifier);
    if (QueryLong(owned->GetYearDatabase(), "Select Count(*) From PDS Where KNO=? And T=? And T0=?",
                  {code, date, CWtPdsRec::AddMonths(kh.m_sT[1], 1)}) != 1 ||
        QueryLong(owned->GetYearDatabase(), "Select Count(*) From PDS") != before + 1)
      return "the payment was not stored";
    return {};
  }

  // A payment typed, its customer's quantity changed in 客户目录 before
  // Alt+S: the amounts are computed again and shown for another look, the
  // keyboard back in the periods; the second Alt+S stores them.
  QString PayAcrossAnEdit(const QString& code, QStringList* expected) {
    if (!Doc()->m_bEntryMode) Press(Qt::Key_N, Qt::AltModifier);
    if (!Doc()->m_bEntryMode) return {};
    auto* edit = qobject_cast<QLineEdit*>(Form()->Control(WTYW_CUSTOMER));
    QTest::mouseClick(edit, Qt::LeftButton);
    edit->selectAll();
    QTest::keyClicks(QApplication::focusWidget(), code);
    Press(Qt::Key_Return);
    QTest::keyClicks(QApplication::focusWidget(), "1");
    QString fault = EditCustomer(code, expected);
    if (!fault.isEmpty()) return fault;
    if (QApplication::focusWidget() != Form()->Control(WTYW_PERIODS))
      return "after 客户目录 the keyboard is in " + Name(QApplication::focusWidget()) + ", not in the periods";
    boxes.Queue(KVID_OK);
    *expected << QString::fromUtf16(kWtywMsgRecomputed).arg(QString::fromUtf16(kWtywWordQuantity));
    Press(Qt::Key_S, Qt::AltModifier);
    if (QApplication::focusWidget() != Form()->Control(WTYW_PERIODS)) return "the recomputed payment is not at its periods";
    const long nu = QueryLong(owned->GetYearDatabase(), "Select NU From KH Where KNO=?", {code});
    if (Shown(WTYW_QUANTITY) != QString::number(nu)) return "the form's quantity is " + Shown(WTYW_QUANTITY);
    const long before = QueryLong(owned->GetYearDatabase(), "Select Count(*) From PDS");
    boxes.Queue(KVID_NO);
    *expected << kSaved;
    Press(Qt::Key_S, Qt::AltModifier);
    if (QueryLong(owned->GetYearDatabase(), "Select Count(*) From PDS Where KNO=? And T=? And NU=?",
                  {code, date, qlonglong(nu)}) < 1 ||
        QueryLong(owned->GetYearDatabase(), "Select Count(*) From PDS") != before + 1)
      return "the payment was not stored with the new quantity";
    return {};
  }

  // Delete in the receipt list: Yes to the question; a receipt that is not
  // its customer's last is refused.
  QString Delete(QStringList* expected) {
    ToList();
    if (!InList() || !Doc()->m_bCanPost || List()->GetSelectedCount() != 1) {
      Press(Qt::Key_Delete);
      return {};
    }
    const int item = List()->GetFirstSelectedItem();
    const QString kno = List()->GetItemText(item, 0);
    const QString t0 = List()->GetItemText(item, 4);
    const QString last = QueryText(owned->GetYearDatabase(), "Select T1 From KH Where KNO=?", {kno});
    const QString t1 = QueryText(owned->GetYearDatabase(), "Select T1 From PDS Where KNO=? And T=? And T0=?",
                                 {kno, date, t0});
    boxes.Queue(KVID_YES);
    *expected << QStringLiteral("真的要删除<%1>的收费单吗？").arg(List()->GetItemText(item, 1));
    if (t1 != last) {
      boxes.Queue(KVID_OK);
      *expected << QString::fromUtf16(kWtMsgPdsNotLast);
    }
    Press(Qt::Key_Delete);
    const long left = QueryLong(owned->GetYearDatabase(), "Select Count(*) From PDS Where KNO=? And T=? And T0=?",
                                {kno, date, t0});
    if (left != (t1 != last ? 1 : 0)) return "the receipt was " + QString(left ? "kept" : "deleted");
    return {};
  }

  // The selected receipt onto the receipt form, into a PDF file: Ctrl+Q in
  // the receipt list, or Alt+P (&P.打印) for the receipt the form shows in
  // browse mode. It prints the month before its first month as the paid-up
  // month. In entry mode the form's payment is new and empty: nothing prints.
  QString PrintReceipt(bool bFromList) {
    const QString pdf = dir + "/receipt.pdf";
    QFile::remove(pdf);
    CKvAppPrinter::Instance().SelectPdfFile(pdf);
    if (bFromList) ToList();
    const bool one = List()->GetSelectedCount() == 1 && (bFromList || !Doc()->m_bEntryMode);
    const QString t0 = one ? List()->GetItemText(List()->GetFirstSelectedItem(), 4) : QString();
    if (bFromList)
      Press(Qt::Key_Q, Qt::ControlModifier);
    else
      Press(Qt::Key_P, Qt::AltModifier);
    if (!one) return QFile::exists(pdf) ? QStringLiteral("a receipt printed with none shown") : QString();
    if (!QFile::exists(pdf)) return "nothing printed";
    const QString before = MonthBefore(t0);
    const QString line = QStringLiteral("上次交费截止时间：%1年").arg(before.left(4));
    QString words;
    for (const kvtest::PdfWord& w : kvtest::ReadPdfText(pdf).words) words += w.text + u' ';
    if (!words.contains(line + u' ' + before.mid(4) + QStringLiteral("月")))
      return "the receipt of " + t0 + " does not print " + before + ": " + words;
    return {};
  }

  // 客户目录: the customer's row, 修改, one more in 数量, OK; the list closed.
  // A customer whose paid-up month lies past the months paid (set ahead,
  // nothing or less paid since) is asked about on every save: Yes.
  QString EditCustomer(const QString& code, QStringList* expected) {
    CKvDatabase* db = owned->GetYearDatabase();
    CWtKhRec kh;
    CWtKhTable(db).Load(code, &kh);
    QString paid = QueryText(db, "Select Max(T1) From PDS Where KNO=?", {code});
    if (paid.isEmpty()) paid = kh.m_sT[0];
    if (kh.m_sT[1] > paid) {
      boxes.Queue(KVID_YES);
      *expected << QString::fromUtf16(kWtMsgMonthGap).arg(paid, paid, kh.m_sT[1]);
    }
    // Shared with the dialogs' handlers, which outlive the step when a
    // dialog does not come.
    auto fault = std::make_shared<QString>(QStringLiteral("no customer edit dialog"));
    uitest::WhenModal([fault, code](QWidget* w) {
      auto* dlg = qobject_cast<CWtKhDlg*>(w);
      if (!dlg) {
        *fault = "no customer list";
        if (auto* other = qobject_cast<QDialog*>(w)) other->reject();
        return;
      }
      QApplication::setActiveWindow(dlg);
      CKvListCtrl* list = dlg->GetList();
      for (int i = 0; i < list->GetItemCount(); ++i)
        if (list->GetItemText(i, 0) == code) list->SelectOnly(i);
      CKvIdle::RunNow();  // 修改 follows the selection
      uitest::WhenModal([fault](QWidget* e) {
        auto* edit = qobject_cast<CWtKhEditDlg*>(e);
        if (!edit) return;
        QApplication::setActiveWindow(edit);
        CKvEdit* quantity = edit->GetEdit(IDC_WT_KH_QUANTITY);
        quantity->setText(QString::number(quantity->text().toInt() % 3 + 1));
        QTest::mouseClick(qobject_cast<QPushButton*>(edit->GetDlgItem(IDOK)), Qt::LeftButton);
        fault->clear();
        if (edit->isVisible()) {
          *fault = "the change of 数量 was not saved";
          edit->reject();
        }
      });
      QTest::mouseClick(dlg->GetOkButton(), Qt::LeftButton);  // &M.修改
      dlg->reject();
    });
    CKvIdle::RunNow();
    main->RouteCommand(ID_WT_CUSTOMERS);
    Settle();
    return *fault;
  }

  static QString Name(const QWidget* w) { return w ? w->metaObject()->className() : QStringLiteral("nobody"); }

  // What is wrong after a step; "" when all holds.
  QString Fault(const QStringList& expected) {
    if (boxes.Texts() != expected)
      return "the message boxes were {" + boxes.Texts().join(" | ") + "}, expected {" + expected.join(" | ") + "}";
    if (QApplication::activeWindow() != main) return "the main window is not active";
    CWtywDoc* doc = Doc();
    if (!doc || !Form() || !List()) return "no business window is active";
    QWidget* focus = QApplication::focusWidget();
    if (!focus || !(Form()->isAncestorOf(focus) || List()->isAncestorOf(focus)))
      return "the keyboard is in " + Name(focus) + ", not in the form or the receipt list";
    if (!focus->isEnabled()) return "the keyboard is in a greyed " + Name(focus);

    // The list: the stored payments of its cashier, unit and date.
    CKvDatabase* db = owned->GetYearDatabase();
    CWtPdsArray stored;
    CWtPdsRec::LoadAll("Where T=? And OPR='101' And SFDW=?", "Order By KNO,T0", stored, db, {date, unit});
    if (List()->GetItemCount() != stored.size())
      return QStringLiteral("the list shows %1 receipts, %2 are stored").arg(List()->GetItemCount()).arg(stored.size());
    double my = 0, zn = 0, total = 0;
    for (int i = 0; i < List()->GetItemCount(); ++i) {
      const CWtPdsRec& p = stored[i];
      if (List()->GetItemText(i, 0) != p.m_sKno || List()->GetItemText(i, 4) != p.m_sT0 ||
          List()->GetItemText(i, 5) != QString::number(p.m_nMn))
        return QStringLiteral("row %1 shows %2 %3, stored %4 %5").arg(i).arg(List()->GetItemText(i, 0),
                                                                        List()->GetItemText(i, 4), p.m_sKno, p.m_sT0);
      my += Amount(List()->GetItemText(i, 6));
      zn += Amount(List()->GetItemText(i, 7));
      total += Amount(List()->GetItemText(i, 8));
    }
    const double storedMy = QueryDouble(db, "Select Sum(MY) From PDS Where T=? And OPR='101' And SFDW=?", {date, unit});
    const double storedZn = QueryDouble(db, "Select Sum(ZN) From PDS Where T=? And OPR='101' And SFDW=?", {date, unit});
    if (std::abs(my - storedMy) > 0.005 || std::abs(zn - storedZn) > 0.005 ||
        std::abs(total - storedMy - storedZn) > 0.005)
      return QStringLiteral("the list adds up to %1 + %2 = %3, stored %4 + %5").arg(my).arg(zn).arg(total).arg(
          storedMy).arg(storedZn);

    // Browse mode: the form shows the selected receipt as stored, its fee
    // standard as its receipt prints it (the charge per month, the quantity
    // included).
    if (doc->m_bEntryMode) return {};
    if (List()->GetSelectedCount() > 1) return {};
    if (List()->GetSelectedCount() == 0)
      return Shown(WTYW_CUSTOMER).isEmpty() ? QString() : "the form shows " + Shown(WTYW_CUSTOMER) + ", none selected";
    const CWtPdsRec& p = stored[List()->GetFirstSelectedItem()];
    const QStringList shown = {Shown(WTYW_DATE),     Shown(WTYW_CUSTOMER), Shown(WTYW_PAID_UP),
                               Shown(WTYW_QUANTITY), Shown(WTYW_MONTHS),   QString::number(Amount(Shown(WTYW_CHARGE))),
                               QString::number(Amount(Shown(WTYW_TOTAL))), QString::number(Amount(Shown(WTYW_FEE_STANDARD)))};
    const QStringList own = {p.m_sT,
                             p.m_sKno,
                             MonthBefore(p.m_sT0),
                             QString::number(p.m_nNu),
                             QString::number(p.m_nMn),
                             QString::number(std::round(p.m_dMy * 100) / 100),
                             QString::number(std::round((p.m_dMy + p.m_dZn) * 100) / 100),
                             QString::number(std::round(p.m_dMy / p.m_nMn * 100) / 100)};
    if (shown != own)
      return "the form shows {" + shown.join(", ") + "}, the receipt of " + p.m_sT0 + " says {" + own.join(", ") + "}";
    return {};
  }

  void Run(const std::string& name, const QStringList& steps) {
    SCOPED_TRACE(name);
    ASSERT_TRUE(Start()) << "the start";
    RunSteps(name, steps, [this](const QString& step) {
      boxes.Clear();
      QStringList expected;
      const QString fault = Do(step, &expected);
      return fault.isEmpty() ? Fault(expected) : fault;
    });
  }

  // The steps of a seed: mostly payments and moving about the list, now
  // and then a deletion, a print, a mode, another window or a customer's
  // change.
  static QStringList Generate(std::uint32_t seed, int count) {
    static const WeightedStep table[] = {
        {"收费", 12}, {"Up", 5},      {"Down", 6},     {"F6", 3},     {"Alt+M", 5},  {"Alt+N", 3},
        {"Delete", 4}, {"Ctrl+Q", 2}, {"Alt+P", 2}, {"改客户", 3}, {"半途改客户", 2},   {"另一单位", 1}, {"另一日", 1}, {"按月", 1},
        {"按季", 1},
    };
    static const char* const codes[] = {"0001", "0002", "0003", "0004"};
    return DrawSteps(seed, count, table, std::size(table), [](QString step, std::mt19937& rng) {
      if (step == "收费") step += QStringLiteral(" %1 %2").arg(codes[rng() % 4]).arg(1 + rng() % 3);
      if (step == "改客户" || step == "半途改客户") step += QStringLiteral(" %1").arg(codes[rng() % 4]);
      return step;
    });
  }

  QString date = "20261214";
  QString unit = "01";
};

// Sequences that once showed a wrong month or refused a save.
TEST_F(BusinessSequence, TheSequencesThatFoundAFault) {
  const struct {
    const char* name;
    QStringList steps;
  } found[] = {
      // A receipt that is not its customer's last shows the month before
      // its own first month, not the customer's month less its months.
      {"seed 6: browsing to the first of two payments of the day", {"收费 0003 1", "收费 0003 2", "Alt+M", "Up"}},
      {"seed 2: browsing the closed day's first receipt after a payment today",
       {"收费 0003 1", "另一日", "Alt+M", "Down", "Up"}},
      // A customer set up paid ahead keeps last year's month through a change
      // of its quantity after a payment.
      {"a quantity changed after a payment of a customer paid ahead", {"收费 0004 1", "改客户 0004"}},
      {"a quantity changed after a payment of a customer paid into next year", {"收费 0002 2", "改客户 0002"}},
      // The fee standard of a receipt for two units: twice the category's.
      {"browsing a receipt of quantity 2", {"收费 0002 1", "Alt+M", "Up", "Down"}},
      // A receipt keeps its own paid-up month when its customer is gone.
      {"browsing receipts whose customer is gone", {"收费 0001 1", "收费 0003 1", "删客户 0001", "删客户 0003", "Alt+M", "Up", "Down", "另一日", "Alt+M", "Down"}},
  };
  for (const auto& c : found) Run(c.name, c.steps);
}

TEST_F(BusinessSequence, RunsFromFixedSeedsKeepTheFormTheKeyboardAndTheSums) {
  for (std::uint32_t seed = 1; seed <= 8; ++seed) Run("seed " + std::to_string(seed), Generate(seed, 40));
}

}  // namespace
