// The report window under runs of ordinary steps, in the real main frame
// with real keys and commands: letters, Enter, arrows, Ctrl+S, Ctrl+Z,
// Ctrl+Y, 窗口 → 拆分, Ctrl+O (the report tree beside the sheet), a second
// report window and back (Ctrl+Tab or 窗口 → its number), 打印 to a PDF
// file, and the mouse among the keys: a click on a report's row in the tree
// and Enter (one more report window), a click on a box of the format bar
// and the keys that leave it. Each step passes its own test elsewhere; what
// goes wrong is the order. After every step:
// - a sheet pane of the active report window has the keyboard, so that the
//   next key goes where the user was;
// - a report whose cells differ from what the data file holds counts as
//   modified, so that closing it asks (asking once too often is harmless,
//   never asking loses what was typed), and of a modified one every cell it
//   has not changed itself shows what the file holds: also where the report
//   is open in two windows, each a document of its own, and the other one
//   saved;
// - no message box came up but the question a save asks when a cell it
//   would write was saved meanwhile by the other window of the report: the
//   step expects it where the window, what it last read or saved and the
//   file say it must come, answers it (是, 否 and 取消 in turn) and checks
//   that it names those cells.
// Two steps depend on the state: Ctrl+O is pressed only while the tree is
// hidden (with the tree shown it opens the tree's report in one more
// window), and the first step to the other window opens report 2 as the
// tree opens a report. "点树1 Enter" opens report 1, open already, in a
// second document.
// Runs with sub tables have four steps more: 子表 opens sub table 1 of
// report 3 as the tree opens it (later it chooses its window from 窗口),
// 母表 goes back to report 1's window by 窗口, and F2 and F3 switch the
// sheet between the master texts and the sub-table texts. Report 3's own
// master table is never opened beside its sub table: master texts typed
// under F2 and saved there are then shown by no other window.
// The runs come from fixed seeds of a small generator, so each is the same
// every time; a run that found a fault is kept below as a named case. On a
// fault the test names the seed and the steps up to it, in the form of the
// named cases.
#include "programfixture.h"
#include "stepsequence.h"
#include "windowmanager.h"

#include <QComboBox>
#include <QFileInfo>
#include <QLineEdit>
#include <QMap>
#include <QMdiSubWindow>
#include <QPrintDialog>
#include <QSet>
#include <QTest>

#include <cstdint>
#include <iterator>
#include <random>

#include "report/view/kvqrframe.h"
#include "report/view/kvqrview.h"
#include "report/view/qrtree.h"
#include "ui/kvprinterpaper.h"

using namespace programtest;

namespace {

// A table of `rows` x `cols` whose cell (c, r) reads "<c><r>", large enough
// to print (two head rows, a tail row, a head and a tail column).
CKvqrData Numbered(int rows, int cols, const QString& name) {
  CKvqrData t = qrtest::MakeTable(rows, cols);
  for (int r = 0; r < rows; ++r)
    for (int c = 0; c < cols; ++c) t.m_arCell[r * cols + c] = QString::number(c) + QString::number(r);
  t.m_sNa = t.m_sTableNa = name;
  return t;
}

// A table with sub tables: labels in the head row, the other cells empty
// in the master and holding "<c><r>" in the sub table, but for the last
// column, left empty there too.
CKvqrData WithSubTexts(int rows, int cols, const QString& name) {
  CKvqrData t = Numbered(rows, cols, name);
  for (int r = 1; r < rows; ++r)
    for (int c = 0; c < cols; ++c) {
      QString& cell = t.m_arCell[r * cols + c];
      const QString sub = c + 1 < cols ? cell : QString();
      cell.clear();
      CKvqrDoc::ReplaceCellPart(cell, sub, EDIT_SUB_TEXT);
    }
  return t;
}

// A run written as a named case is written: {"a", "Ctrl+S", "b"}.
class ReportSequence : public WindowManagedTest {
 protected:
  // The tree opens reports for an operator other than the administrator.
  QString Operator() const override { return QStringLiteral("102"); }

  void SetUp() override {
    WindowManagedTest::SetUp();
    if (HasFatalFailure()) return;
    CKvAppPrinter::Instance().Reset();
  }
  void TearDown() override {
    CKvAppPrinter::Instance().Reset();
    ProgramTest::TearDown();
  }


  // The start of every run: reports 1 and 2 stored afresh, report 1 open in
  // its window as the tree opens it, with the keyboard in its sheet; the
  // tree hidden. The reports are written behind the program's back: the
  // tree is filled again, as its 刷新 does, so that it lists them whatever
  // the runs before did.
  bool Start() {
    CloseAll();
    nextAnswer = 0;
    CKvDatabase* db = owned->GetYearDatabase();
    Numbered(6, 5, QStringLiteral("月报")).SaveAllToDb(1, QString(), false, db);
    Numbered(6, 4, QStringLiteral("季报")).SaveAllToDb(2, QString(), false, db);
    CKvqrData withSubs = WithSubTexts(6, 5, QStringLiteral("分报"));
    withSubs.SaveAllToDb(3, QString(), false, db);
    withSubs.SaveAllToDb(3, "1", false, db);
    main->GetTemplateBox()->SelectModule(1);  // 报表: the reports come from its tree
    if (CKvqrTree* tree = GetQrDataType()->GetTree()) tree->Refill();
    auto* doc = qobject_cast<CKvqrDoc*>(GetQrDataType()->OpenReport(QString(), true, 1, QString(), false));
    Settle();
    CKvqrChildFrm* frame = Frame();
    if (!doc || !frame || !frame->GetPanes()) return false;
    frame->GetPanes()->Pane(0, 0)->setFocus();
    Settle();
    boxes.Clear();
    return QApplication::focusWidget() == frame->GetPanes()->Pane(0, 0);
  }

  // The answer to the next question of a save, in turn; the questions
  // asked.
  int nextAnswer = 0;
  int questions = 0;

  CKvqrChildFrm* Frame() const { return dynamic_cast<CKvqrChildFrm*>(main->MDIGetActive()); }
  static CKvqrDoc* DocOf(const CKvqrChildFrm* frame) {
    return frame && frame->GetPanes() && frame->GetPanes()->Pane(0, 0) ? frame->GetPanes()->Pane(0, 0)->GetDocument()
                                                                         : nullptr;
  }
  // The report windows in the order of the window menu.
  QList<CKvqrChildFrm*> ReportFrames() const {
    QList<CKvqrChildFrm*> frames;
    for (QMdiSubWindow* w : main->GetMdiArea()->subWindowList())
      if (auto* f = dynamic_cast<CKvqrChildFrm*>(w)) frames << f;
    return frames;
  }

  // A key as the user presses it: to the open menu, else to the widget with
  // the keyboard, else to the active window.
  void Press(int key, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
    QWidget* to = QApplication::activePopupWidget();
    if (!to) to = QApplication::focusWidget() ? QApplication::focusWidget() : QApplication::activeWindow();
    if (!to) to = main;
    QTest::keyClick(to, Qt::Key(key), modifiers);
    Settle();
  }

  // One step; "" when it did what it says, else what went wrong on the way.
  QString Do(const QString& step) {
    static const QMap<QString, std::pair<int, Qt::KeyboardModifiers>> keys = {
        {"Enter", {Qt::Key_Return, Qt::NoModifier}}, {"Up", {Qt::Key_Up, Qt::NoModifier}},
        {"Down", {Qt::Key_Down, Qt::NoModifier}},    {"Left", {Qt::Key_Left, Qt::NoModifier}},
        {"Right", {Qt::Key_Right, Qt::NoModifier}},  {"Ctrl+S", {Qt::Key_S, Qt::ControlModifier}},
        {"Ctrl+Z", {Qt::Key_Z, Qt::ControlModifier}}, {"Ctrl+Y", {Qt::Key_Y, Qt::ControlModifier}},
        {"Ctrl+O", {Qt::Key_O, Qt::ControlModifier}},
        {"F2", {Qt::Key_F2, Qt::NoModifier}},          {"F3", {Qt::Key_F3, Qt::NoModifier}},
    };
    if (step.size() == 1) {
      QWidget* to = QApplication::focusWidget() ? QApplication::focusWidget() : QApplication::activeWindow();
      QTest::keyClicks(to ? to : main, step);
      Settle();
      return {};
    }
    if (step == "Ctrl+O" && owned->IsTemplateBoxVisible()) return {};  // shown already: it would open the tree's report
    if (step == "Ctrl+S") return Save();
    if (keys.contains(step)) {
      Press(keys[step].first, keys[step].second);
      return {};
    }
    if (step == "拆分") {
      Press(Qt::Key_W, Qt::AltModifier);
      if (!QApplication::activePopupWidget()) return "Alt+W opened no menu";
      Press(Qt::Key_P);
      return {};
    }
    if (step == "Ctrl+Tab" || step == "窗口") return OtherWindow(step == "窗口");
    if (step == "打印") return Print();
    if (step.startsWith(QStringLiteral("点树"))) return ClickTree(step);
    if (step.contains(QStringLiteral("框"))) return ClickBox(step);
    if (step == "子表") return SubTable();
    if (step == "母表") return Master();
    return "no such step";
  }

  // The parts of the active report a save would write where the file holds
  // neither what the window last read or saved nor what it shows: the
  // cells the question must name.
  QList<KvqrStoredCell> ExpectedConflicts() {
    CKvqrDoc* doc = DocOf(Frame());
    QList<KvqrStoredCell> cells;
    if (!doc || !doc->m_bDatabase || doc->m_nTableNo < 0 || doc->m_bReadOnly) return cells;
    CKvqrData stored;
    if (!stored.LoadFromDb(doc->m_nTableNo, doc->m_strSubNo, false, owned->GetYearDatabase())) return cells;
    const CKvqrData& shown = doc->m_qrData;
    if (stored.m_arCell.size() != shown.m_arCell.size() || doc->m_qrSaved.m_arCell.size() != shown.m_arCell.size())
      return cells;
    for (qsizetype i = 0; i < shown.m_arCell.size(); ++i) {
      const QStringList mine = Parts(shown.m_arCell[i]), base = Parts(doc->m_qrSaved.m_arCell[i]),
                        now = Parts(stored.m_arCell[i]);
      for (int p = 0; p < (doc->m_bSubTable ? 4 : 3); ++p)
        if (mine[p] != base[p] && now[p] != base[p] && now[p] != mine[p]) cells.append({i, p, now[p]});
    }
    return cells;
  }
  // Ctrl+S, with the answer to its question queued where one must come.
  QString Save() {
    const QList<KvqrStoredCell> expected = ExpectedConflicts();
    static const int answers[] = {KVID_YES, KVID_NO, KVID_CANCEL};
    if (!expected.isEmpty()) boxes.Queue(answers[nextAnswer++ % 3]);
    if (!expected.isEmpty()) ++questions;
    const int cols = DocOf(Frame()) ? DocOf(Frame())->m_qrData.m_nColNum : 1;
    Press(Qt::Key_S, Qt::ControlModifier);
    if (expected.isEmpty()) return {};
    if (boxes.Calls().size() != 1) return QStringLiteral("%1 questions, not one").arg(boxes.Calls().size());
    const QString names = CKvqrStoredConflict::CellNames(expected, cols);
    if (!boxes.Calls()[0].text.contains(names)) return "the question does not name " + names + ": " + boxes.Texts()[0];
    boxes.Clear();
    return {};
  }

  // "点树1 Enter", "点树2 Enter": the tree shown (Ctrl+O while it is not), a
  // click on the row of report 1 or 2, and Enter opens it in one more
  // window.
  QString ClickTree(const QString& step) {
    if (!owned->IsTemplateBoxVisible()) Press(Qt::Key_O, Qt::ControlModifier);
    CKvqrTree* tree = GetQrDataType()->GetTree();
    if (!tree || !tree->isVisible()) return "Ctrl+O showed no tree";
    const QModelIndexList rows = tree->model()->match(tree->model()->index(0, 0), Qt::DisplayRole,
                                                      QStringLiteral("(%1)").arg(step.mid(2, 1)), 1,
                                                      Qt::MatchStartsWith | Qt::MatchRecursive);
    if (rows.isEmpty()) return "the tree has no such row";
    tree->scrollTo(rows.first());
    QTest::mouseClick(tree->viewport(), Qt::LeftButton, Qt::NoModifier, tree->visualRect(rows.first()).center());
    Settle();
    if (QApplication::focusWidget() != tree) return "the click left the keyboard in " + Name(QApplication::focusWidget());
    const int windows = static_cast<int>(ReportFrames().size());
    Press(Qt::Key_Return);
    return ReportFrames().size() > windows ? QString() : QStringLiteral("Enter opened no report window");
  }

  // "字体框 Esc", "字号框 Alt+Down Esc", "比例框 Esc" and the like: a click
  // on the format bar's face, size or zoom box (the zoom box opens its list
  // on it), then the keys after the name.
  QString ClickBox(const QString& step) {
    CKvqrChildFrm* frame = Frame();
    CKvqrFormatBar* bar = frame ? frame->GetFormatBar() : nullptr;
    if (!bar) return "no report window is active";
    QStringList keys = step.split(' ');
    const QString name = keys.takeFirst();
    QComboBox* box = name == QStringLiteral("字体框")   ? bar->FontNameBox()
                     : name == QStringLiteral("字号框") ? bar->FontSizeBox()
                                                        : bar->ZoomBox();
    QWidget* at = box->isEditable() ? static_cast<QWidget*>(box->lineEdit()) : box;
    QTest::mouseClick(at, Qt::LeftButton, Qt::NoModifier, QPoint(5, at->height() / 2));
    Settle();
    if (QApplication::focusWidget() != box && !QApplication::activePopupWidget())
      return "the click left the keyboard in " + Name(QApplication::focusWidget());
    static const QMap<QString, std::pair<int, Qt::KeyboardModifiers>> boxKeys = {
        {"Esc", {Qt::Key_Escape, Qt::NoModifier}},
        {"Enter", {Qt::Key_Return, Qt::NoModifier}},
        {"Alt+Down", {Qt::Key_Down, Qt::AltModifier}},
    };
    for (const QString& key : keys) {
      if (!boxKeys.contains(key)) return "no such key: " + key;
      QWidget* popup = QApplication::activePopupWidget();
      if (popup && popup->focusWidget()) {
        QTest::keyClick(popup->focusWidget(), Qt::Key(boxKeys[key].first), boxKeys[key].second);
        Settle();
      } else {
        Press(boxKeys[key].first, boxKeys[key].second);
      }
    }
    return QApplication::activePopupWidget() ? QStringLiteral("a list is still open") : QString();
  }

  // A report window made active by its number in the window menu.
  QString ByWindowMenu(CKvqrChildFrm* frame) {
    Press(Qt::Key_W, Qt::AltModifier);
    if (!QApplication::activePopupWidget()) return "Alt+W opened no menu";
    Press(Qt::Key_1 + int(ReportFrames().indexOf(frame)));
    return Frame() == frame ? QString() : QStringLiteral("the window chosen from 窗口 is not active");
  }
  // The sub table's window made active; the first time sub table 1 of
  // report 3 is opened, as the tree opens a report.
  QString SubTable() {
    for (CKvqrChildFrm* f : ReportFrames())
      if (const CKvqrDoc* doc = DocOf(f); doc && doc->m_bSubTable) return ByWindowMenu(f);
    if (!GetQrDataType()->OpenReport(QString(), true, 3, "1", false)) return "sub table 1 of report 3 did not open";
    Settle();
    const CKvqrDoc* doc = DocOf(Frame());
    return doc && doc->m_bSubTable ? QString() : QStringLiteral("the sub table's window is not active");
  }
  // Back to report 1's window.
  QString Master() {
    for (CKvqrChildFrm* f : ReportFrames())
      if (const CKvqrDoc* doc = DocOf(f); doc && doc->m_nTableNo == 1 && !doc->m_bSubTable) return ByWindowMenu(f);
    return "report 1 has no window";
  }

  // The other report window made active; the first time report 2 is opened,
  // as the tree opens a report.
  QString OtherWindow(bool bByMenu) {
    const QList<CKvqrChildFrm*> frames = ReportFrames();
    if (frames.size() < 2) {
      if (!GetQrDataType()->OpenReport(QString(), true, 2, QString(), false)) return "report 2 did not open";
      Settle();
      return {};
    }
    CKvqrChildFrm* const before = Frame();
    CKvqrChildFrm* other = frames[0] == before ? frames[1] : frames[0];
    if (bByMenu) {
      Press(Qt::Key_W, Qt::AltModifier);
      if (!QApplication::activePopupWidget()) return "Alt+W opened no menu";
      Press(Qt::Key_1 + int(frames.indexOf(other)));
    } else {
      Press(Qt::Key_Tab, Qt::ControlModifier);
      if (frames.size() > 2 && Frame() != before) return {};
    }
    // Among more than two windows Ctrl+Tab goes to the next one in the
    // document area's own order.
    const bool reached = bByMenu || frames.size() == 2 ? Frame() == other : Frame() && Frame() != before;
    return reached ? QString() : QStringLiteral("the other report window is not active");
  }

  // Ctrl+P and the print dialog's 打印 once it is active, into a PDF file.
  QString Print() {
    const QString pdf = dir + "/printed.pdf";
    QFile::remove(pdf);
    CKvAppPrinter::Instance().SelectPdfFile(pdf);
    bool dialog = false;
    uitest::WhenModal([&dialog](QWidget* w) {
      auto* d = qobject_cast<QPrintDialog*>(w);
      if (!d) return;
      dialog = true;
      static_cast<void>(QTest::qWaitFor([d] { return QApplication::activeWindow() == d; }, 10000));
      d->accept();
    });
    Press(Qt::Key_P, Qt::ControlModifier);
    if (!dialog) return "Ctrl+P showed no print dialog";
    return QFileInfo(pdf).size() > 0 ? QString() : QStringLiteral("nothing was printed");
  }

  // Who has the keyboard, for a message.
  static QString Name(const QWidget* w) {
    if (!w) return "nobody";
    const QString name = w->metaObject()->className();
    for (const QWidget* p = w->parentWidget(); p; p = p->parentWidget())
      if (QString(p->metaObject()->className()).startsWith("CKv")) return name + " in " + p->metaObject()->className();
    return name;
  }

  // A cell string with its part separators shown.
  static QString Readable(QString cell) { return cell.replace(QChar(1), u'¦'); }
  // The four parts of a cell string; a missing part reads as empty (a sub
  // table comes back from the data file with all four).
  static QStringList Parts(const QString& cell) {
    QStringList parts = cell.split(QChar(1));
    while (parts.size() < 4) parts << QString();
    return parts;
  }

  // What is wrong after a step; "" when all holds.
  QString Fault() {
    if (!boxes.Texts().isEmpty()) return "a message box: " + boxes.Texts().join(" | ");
    CKvqrChildFrm* frame = Frame();
    if (QApplication::activeWindow() != main) return "the main window is not active";
    if (!frame || !frame->GetPanes()) return "no report window is active";
    QWidget* focus = QApplication::focusWidget();
    auto* pane = dynamic_cast<CKvqrView*>(focus);
    if (!pane || !frame->GetPanes()->Panes().contains(pane))
      return "the keyboard is in " + Name(focus) + ", not in a sheet pane of the active report";
    // A report the tree opened once more is a document of its own, read
    // from the data file then: a document that is not modified shows what
    // the file holds, a modified one too in every part it has not changed
    // since it last read or saved it.
    QList<CKvqrDoc*> docs;
    for (CKvqrChildFrm* f : ReportFrames())
      if (CKvqrDoc* doc = DocOf(f); doc && !docs.contains(doc)) docs << doc;
    for (CKvqrDoc* doc : std::as_const(docs)) {
      CKvqrData stored;
      if (!stored.LoadFromDb(doc->m_nTableNo, doc->m_strSubNo, false, owned->GetYearDatabase()))
        return QStringLiteral("report %1 cannot be read back").arg(doc->m_nTableNo);
      const CKvqrData& shown = doc->m_qrData;
      const bool modified = doc->IsModified();
      if (shown.m_nRowNum != stored.m_nRowNum || shown.m_nColNum != stored.m_nColNum) {
        if (modified) continue;
        return QStringLiteral("report %1 does not count as modified, but its size differs from the stored one")
            .arg(doc->m_nTableNo);
      }
      for (qsizetype i = 0; i < shown.m_arCell.size(); ++i) {
        const QStringList mine = Parts(shown.m_arCell[i]), now = Parts(stored.m_arCell.value(i)),
                          base = Parts(doc->m_qrSaved.m_arCell.value(i));
        for (int p = 0; p < 4; ++p) {
          if (mine[p] == now[p] || (modified && mine[p] != base[p])) continue;
          return QStringLiteral("report %1%2 %3 cell %4 shows \"%5\", stored \"%6\"")
              .arg(doc->m_nTableNo)
              .arg(doc->m_bSubTable ? "\\" + doc->m_strSubNo : QString(),
                   modified ? QStringLiteral("has not changed its") : QStringLiteral("does not count as modified, but"))
              .arg(i)
              .arg(Readable(shown.m_arCell[i]), Readable(stored.m_arCell.value(i)));
        }
      }
    }
    return {};
  }

  // Runs the steps from the start; at the first fault the test fails with
  // the steps up to it.
  void Run(const std::string& name, const QStringList& steps) {
    SCOPED_TRACE(name);
    ASSERT_TRUE(Start()) << "the start";
    RunSteps(name, steps, [this](const QString& step) {
      const QString fault = Do(step);
      return fault.isEmpty() ? Fault() : fault;
    });
  }

  // The steps of a seed: mostly typing and moving, now and then a save,
  // undo and redo, the window commands and a print; with sub tables also
  // the sub table, the way back and the edit states.
  static QStringList Generate(std::uint32_t seed, int count, bool bSubTables = false) {
    static const WeightedStep table[] = {
        {"", 30},  // a letter
        {"Enter", 8},  {"Up", 4},     {"Down", 4},   {"Left", 4},  {"Right", 4},    {"Ctrl+S", 10},
        {"Ctrl+Z", 8}, {"Ctrl+Y", 6}, {"拆分", 5},   {"Ctrl+O", 4}, {"Ctrl+Tab", 4}, {"窗口", 4},
        {"打印", 2},
        // The mouse among the keys.
        {"点树1 Enter", 3}, {"点树2 Enter", 1}, {"字体框 Alt+Down Esc", 1}, {"字体框 Esc", 1},
        {"字号框 Enter", 1}, {"字号框 Alt+Down Esc", 1}, {"比例框 Esc", 1},
        // Only in runs with sub tables, which weigh them in.
        {"子表", 10},  {"母表", 2},   {"F2", 2},     {"F3", 4},
    };
    constexpr std::size_t kSubTableSteps = 4;
    const std::size_t used = std::size(table) - (bSubTables ? 0 : kSubTableSteps);
    return DrawSteps(seed, count, table, used, [](const QString& step, std::mt19937& rng) {
      return step.isEmpty() ? QString(QChar(u'a' + int(rng() % 26))) : step;
    });
  }
};

// Sequences that once lost a letter or the keyboard.
TEST_F(ReportSequence, TheSequencesThatFoundAFault) {
  const struct {
    const char* name;
    QStringList steps;
  } found[] = {
      // Letters typed on in the same cell after a save belong to what the
      // save has not stored.
      {"a letter after Ctrl+S in the same cell", {"a", "Ctrl+S", "b"}},
      {"seed 8: a letter in the same cell after Ctrl+S and a visit to the other window",
       {"Ctrl+Y", "h", "Right", "Up", "Ctrl+Z", "t", "窗口", "Ctrl+Y", "Enter", "x", "Ctrl+S", "窗口", "Ctrl+S",
        "Ctrl+Tab", "i"}},
      // The tree refilled by the save stays beside the sheet; the keyboard
      // stays in the sheet.
      {"Ctrl+S with the tree shown", {"Ctrl+O", "a", "Ctrl+S"}},
      {"seed 2: Ctrl+S with the tree shown beside a split window", {"j", "Ctrl+O", "拆分", "Down", "Ctrl+S"}},
      // Back in a window split in two rows, the sheet has the keyboard, not
      // the format bar.
      {"back by Ctrl+Tab to a window split in two rows", {"拆分", "拆分", "Ctrl+Tab", "Ctrl+Tab"}},
      {"back by 窗口 → 1 to a window split in two rows", {"拆分", "拆分", "窗口", "窗口"}},
      // Back from a report the tree opened after a click on its row, the
      // sheet has the keyboard, not the size box; a box's list closed by Esc
      // gives it back too.
      {"a click in the tree, Enter, and back by Ctrl+Tab", {"点树2 Enter", "Ctrl+Tab", "a"}},
      {"a click in the tree, Enter, and back by 窗口 → 1 to a split window",
       {"拆分", "拆分", "拆分", "Down", "点树1 Enter", "窗口", "b"}},
      {"the face box's list opened and closed by Esc", {"字体框 Alt+Down Esc", "c"}},
      // Undone past the save and changed anew, the report is neither what
      // was stored nor anything undo leads back to.
      {"undo past a save, then a letter", {"a", "Enter", "Ctrl+S", "Ctrl+Z", "b"}},
      {"seed 1: undo past a save in a split window, then a letter",
       {"Ctrl+S", "q", "t", "h", "z", "拆分", "Ctrl+S", "Ctrl+Z", "l"}},
      // In a sub table only the sub-table texts' counter moves.
      {"undo past a save in a sub table, then a letter",
       {"子表", "Down", "a", "Enter", "Ctrl+S", "Ctrl+Z", "b"}},
      {"seed 5: undo twice past a save, redo once, then a letter",
       {"Ctrl+S", "j", "c", "s", "Ctrl+Z", "y", "Ctrl+O", "Ctrl+Y", "Down", "打印", "Ctrl+Y", "Ctrl+Y", "Enter",
        "Left", "窗口", "Enter", "打印", "窗口", "n", "Ctrl+Z", "Up", "r", "Ctrl+Y", "Ctrl+S", "m", "窗口",
        "Ctrl+Tab", "f", "Enter", "Enter", "x", "d", "Ctrl+S", "Ctrl+Z", "Enter", "Ctrl+Z", "Ctrl+Y", "k"}},
  };
  for (const auto& c : found) Run(c.name, c.steps);
}

// Report 1 in two windows, each a document of its own: cells of their own
// saved in turn, one cell changed in both and saved in turn (the later save
// asks: 是, 否, 取消 and again 是), and a change undone after the other
// window saved the cell.
TEST_F(ReportSequence, TwoWindowsOfOneReport) {
  const struct {
    const char* name;
    QStringList steps;
  } runs[] = {
      {"a cell each, saved in turn", {"点树1 Enter", "Down", "b", "窗口", "a", "Ctrl+S", "窗口", "Ctrl+S", "Up", "c"}},
      {"one cell in both, saved in turn",
       {"点树1 Enter", "x", "窗口", "y", "Ctrl+S", "窗口", "Ctrl+S", "w", "窗口", "v", "Ctrl+S", "窗口", "Ctrl+S",
        "u", "窗口", "t", "Ctrl+S", "窗口", "Ctrl+S", "Ctrl+S"}},
      {"a change undone after the other window saved its cell",
       {"点树1 Enter", "x", "窗口", "y", "Ctrl+S", "窗口", "Ctrl+Z", "Ctrl+Y", "Ctrl+S"}},
  };
  for (const auto& r : runs) Run(r.name, r.steps);
  EXPECT_EQ(questions, 4);
}

TEST_F(ReportSequence, RunsFromFixedSeedsKeepTheKeyboardAndTheModifiedState) {
  for (std::uint32_t seed = 1; seed <= 16; ++seed) {
    const QStringList steps = Generate(seed, 60);
    Run("seed " + std::to_string(seed), steps);
  }
}

// The same through a sub table: typed into in both edit states, saved,
// undone and redone there, and left for report 1 and come back to.
TEST_F(ReportSequence, RunsThroughASubTableKeepTheKeyboardAndTheModifiedState) {
  for (std::uint32_t seed = 1; seed <= 16; ++seed) {
    const QStringList steps = Generate(seed, 60, true);
    Run("sub tables, seed " + std::to_string(seed), steps);
  }
}

}  // namespace
