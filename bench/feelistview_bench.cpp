// The grid of a real fee list window on a table-form document of 100,000
// rows: the arrears list of a yearly file of 100,000 customers, opened from
// the fee module's template in the program's main frame as the template
// box opens it, its rows read from the file as the view asks for them. A
// page down on the scroll bar and the repaint it causes, 200 times: the
// time per iteration is the mean, "slowest ms" the slowest of the run.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QScrollBar>
#include <QTest>

#include <algorithm>

#include "app/kvaccountset.h"
#include "app/kvapp.h"
#include "app/kvlogtask.h"
#include "app/kvmainfrm.h"
#include "data/kvdatabase.h"
#include "data/kvdbhelpers.h"
#include "fee/wtdatatype.h"
#include "fee/wtlists.h"
#include "fee/wtlistview.h"
#include "fee/wtmodule.h"
#include "support/feeapp.h"
#include "support/testsupport.h"
#include "util/kvclock.h"

namespace {

constexpr int kCustomers = 100000;

// The fee program: its module with the real templates, and its main frame.
class FeeApp : public kvtest::FeeModuleApp {
 public:
  bool MakeMainFrame() {
    auto* frame = new CKvMainFrm;
    m_pMainFrame = frame;
    if (!frame->LoadFrame(128, this)) return false;
    frame->resize(1400, 1000);
    frame->show();
    return QTest::qWaitForWindowExposed(frame);
  }
};

// Counts the paints a widget receives.
class PaintCounter : public QObject {
 public:
  bool eventFilter(QObject*, QEvent* e) override {
    if (e->type() == QEvent::Paint) ++paints;
    return false;
  }
  int paints = 0;
};

// A yearly file of 100,000 customers paid up to the month before the year,
// each owing the whole year at the cut-off month: every one is in the list.
bool FillCustomers(CKvDatabase* db) {
  CKvTransaction trans(db);
  db->Execute("INSERT INTO KHLB(KNO,NA,DSM) VALUES('1','居民',15)");
  CKvBulkInsert kh(db,
                   "INSERT INTO KH(KNO,NA,PID,TEL,ADR,LB,T0,T1,XH,NU) "
                   "VALUES(?,?,'',?,?,'1','202512','202512','0',1)");
  for (int i = 0; i < kCustomers; ++i) {
    const QByteArray kno = QString::asprintf("%06d", i).toUtf8();
    const QByteArray na = QStringLiteral("客户%1").arg(i % 977).toUtf8();
    const QByteArray tel = QString::asprintf("8888%04d", i % 10000).toUtf8();
    const QByteArray adr = QStringLiteral("城关镇人民路%1号").arg(i % 500).toUtf8();
    kh.BindUtf8(0, kno.constData(), kno.size());
    kh.BindUtf8(1, na.constData(), na.size());
    kh.BindUtf8(2, tel.constData(), tel.size());
    kh.BindUtf8(3, adr.constData(), adr.size());
    kh.Insert();
  }
  trans.Commit();
  return true;
}

void BM_FeeListRepaintAfterPageScroll(benchmark::State& state) {
  KvClock::SetFixed(kvtest::DefaultTestNow());
  SetDataFilePasswordsForProcess("bench-pw", "bench-prev", "bench-mig");
  const QString dir = kvtest::NewTempDir("bench_feelist");
  const QString year = dir + "/2026.wtd";
  FeeApp app;
  {
    CKvDatabase db;
    if (!CreateDataFile(&db, year)) {
      state.SkipWithError("no data file");
      return;
    }
    app.CreateSystemTables(&db);
    app.InsertInitialRows(&db, 2026);
    FillCustomers(&db);
  }
  if (!app.OpenSettingsDatabase() || !app.GetAccountSet()->Open(year, "101", false, "wtd")) {
    state.SkipWithError("cannot log in");
    return;
  }
  CKvDatabase* db = app.GetYearDatabase();
  db->Execute("Delete From PWR Where OPNO='101'");
  db->Execute("Insert Into PWR(OPNO,PWR) Values('101','1211')");
  app.GetAccountSet()->LoadRights();
  CKvLogTask::BeginTask("()");
  app.type->ReloadParams(db);
  if (!app.MakeMainFrame()) {
    state.SkipWithError("no main frame");
    return;
  }
  CWtQfDoc::SetOpenDialogRunner([](QString* cutoff) {
    *cutoff = "202612";
    return true;
  });
  CKvDocTemplate* t = app.type->FindTemplate(223);
  auto* doc = t && !t->m_entries.isEmpty() ? qobject_cast<CWtQfDoc*>(t->OpenEntry(t->m_entries[0], true, true, false))
                                           : nullptr;
  CWtQfDoc::SetOpenDialogRunner({});
  QApplication::processEvents();
  CWtFeeListView* view = nullptr;
  if (doc)
    for (CKvViewBase* v : doc->GetViews())
      if ((view = dynamic_cast<CWtFeeListView*>(v))) break;
  if (!view || doc->GetRowCount() != kCustomers) {
    state.SkipWithError("the arrears list did not open with every customer");
    return;
  }
  view->setFocus();
  QApplication::processEvents();
  PaintCounter counter;
  view->viewport()->installEventFilter(&counter);
  QScrollBar* bar = view->verticalScrollBar();
  double slowestMs = 0;
  int unpainted = 0;
  for (auto _ : state) {
    const int paints = counter.paints;
    QElapsedTimer timer;
    timer.start();
    const int before = view->GetFirstRow();
    bar->triggerAction(QAbstractSlider::SliderPageStepAdd);
    if (view->GetFirstRow() == before) bar->triggerAction(QAbstractSlider::SliderToMinimum);
    view->viewport()->repaint();
    slowestMs = std::max(slowestMs, timer.nsecsElapsed() / 1e6);
    if (counter.paints == paints) ++unpainted;
  }
  view->viewport()->removeEventFilter(&counter);
  if (unpainted > 0) state.SkipWithError("a page down painted nothing");
  state.counters["rows a page"] = view->GetRowsPerPage(false);
  state.counters["slowest ms"] = slowestMs;
  state.counters["pane w"] = view->viewport()->width();
  state.counters["pane h"] = view->viewport()->height();
}
BENCHMARK(BM_FeeListRepaintAfterPageScroll)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(200);

}  // namespace
