// The dialogs as the user meets them in the real program: opened from the
// main frame's commands, driven by real key events.
#include "programfixture.h"

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QComboBox>
#include <QDialog>
#include <QDialogButtonBox>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QGroupBox>
#include <QHeaderView>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QStackedWidget>
#include <QStandardItem>
#include <QStandardItemModel>
#include <QStatusBar>
#include <QTest>
#include <QTextEdit>
#include <QThread>
#include <QTimer>

#include <functional>

#include "app/kvbackupdlg.h"
#include "app/kvchildfrm.h"
#include "app/kvformrows.h"
#include "app/kvmdbbak.h"
#include "app/kvopendatadlg.h"
#include "app/kvoperator.h"
#include "data/syscsrecord.h"
#include "formcolumns.h"
#include "framework/kvlockkeys.h"
#include "report/data/qrexchange.h"
#include "report/data/qrpassword.h"
#include "report/view/kvqrnumfmtdlg.h"
#include "report/view/kvqrpagesetupdlg.h"
#include "report/view/qrexchangedlg.h"
#include "report/view/qrtree.h"
#include "res/kvresources.h"
#include "ui/kvdlg.h"
#include "ui/kvedit.h"
#include "ui/kvfolderdlg.h"
#include "ui/kvlistctrl.h"
#include "util/kvgbk.h"
#include "util/kvpasswordwork.h"

namespace {

// What names a field in a finding: its class and control id.
QString FieldName(QWidget* field) {
  return QStringLiteral("%1 %2").arg(field->metaObject()->className()).arg(KvGetCtrlId(field));
}

// The fields of `dlg` the keyboard can reach: for a control made of parts
// (a drop-down box with an edit field, a list of views) the whole control.
QList<QWidget*> KeyboardFields(QWidget* dlg) {
  QList<QWidget*> fields;
  for (QWidget* w : dlg->findChildren<QWidget*>()) {
    if (w->window() != dlg || !w->isVisibleTo(dlg) || !w->isEnabled() || !(w->focusPolicy() & Qt::TabFocus) ||
        w->focusProxy())
      continue;
    QWidget* field = w;
    for (QWidget* p = w->parentWidget(); p && p != dlg; p = p->parentWidget()) {
      QWidget* proxy = p->focusProxy();
      while (proxy && proxy->focusProxy()) proxy = proxy->focusProxy();
      if (proxy == w) field = p;
    }
    if (!fields.contains(field)) fields << field;
  }
  return fields;
}

// The fields of `dlg` that look the same with the keyboard and without it.
QStringList FieldsNotShowingTheKeyboard(QWidget* dlg) {
  QStringList unseen;
  QApplication::setActiveWindow(dlg);
  const QList<QWidget*> fields = KeyboardFields(dlg);
  for (QWidget* field : fields) {
    QWidget* elsewhere = fields.value(field == fields.value(0) ? 1 : 0);
    if (!elsewhere) break;
    elsewhere->setFocus();
    const QImage without = field->grab().toImage();
    field->setFocus();
    if (field->hasFocus() && field->grab().toImage() == without)
      unseen << FieldName(field);
  }
  return unseen;
}

// The boxes that group fields apart from their neighbours: a group box and
// the page of a tab widget are read whole, each where it stands.
bool IsGroup(QWidget* w) {
  return qobject_cast<QGroupBox*>(w) || (w->parentWidget() && qobject_cast<QStackedWidget*>(w->parentWidget()));
}

// The group boxes around `field` from the outermost, then the field.
QList<QWidget*> Units(QWidget* dlg, QWidget* field) {
  QList<QWidget*> units{field};
  for (QWidget* p = field->parentWidget(); p && p != dlg; p = p->parentWidget())
    if (IsGroup(p)) units.prepend(p);
  return units;
}

// Whether `a` comes before `b` as the user reads the dialog: on one line
// left before right, else the line above first. Two fields in different
// groups are read as their groups are.
bool ReadBefore(QWidget* dlg, QWidget* a, QWidget* b) {
  const QList<QWidget*> ua = Units(dlg, a), ub = Units(dlg, b);
  qsizetype i = 0;
  while (i + 1 < ua.size() && i + 1 < ub.size() && ua[i] == ub[i]) ++i;
  const QRect ra(ua[i]->mapTo(dlg, QPoint(0, 0)), ua[i]->size());
  const QRect rb(ub[i]->mapTo(dlg, QPoint(0, 0)), ub[i]->size());
  const int overlap = qMin(ra.bottom(), rb.bottom()) - qMax(ra.top(), rb.top());
  if (overlap * 2 > qMin(ra.height(), rb.height())) return ra.center().x() < rb.center().x();
  return ra.center().y() < rb.center().y();
}

// The fields of `dlg` (its buttons aside) that Tab reaches before one that
// is read before them: "first ... then ..." for each such pair of
// neighbours in the focus chain.
QStringList FieldsOutOfReadingOrder(QWidget* dlg) {
  QList<QWidget*> fields;
  for (QWidget* field : KeyboardFields(dlg))
    if (!qobject_cast<QPushButton*>(field) && !qobject_cast<QDialogButtonBox*>(field->parentWidget())) fields << field;
  // The fields in the order Tab visits them.
  QList<QWidget*> chain;
  QWidget* w = dlg->nextInFocusChain();
  for (int guard = 0; w && w != dlg && guard < 100000; ++guard, w = w->nextInFocusChain()) {
    QWidget* field = nullptr;
    for (QWidget* f : fields)
      if ((f == w || f->isAncestorOf(w)) && (!field || field->isAncestorOf(f))) field = f;
    if (field && !chain.contains(field)) chain << field;
  }
  QStringList out;
  for (qsizetype i = 0; i + 1 < chain.size(); ++i)
    if (ReadBefore(dlg, chain[i + 1], chain[i]))
      out << QStringLiteral("first %1 then %2").arg(FieldName(chain[i]), FieldName(chain[i + 1]));
  return out;
}

// The multi-line text fields of `dlg` that Tab does not leave: it types a
// tab character into them instead of moving on, as it does in every other
// field.
QStringList TextFieldsKeepingTab(QWidget* dlg) {
  QStringList kept;
  QApplication::setActiveWindow(dlg);
  for (QWidget* field : KeyboardFields(dlg)) {
    auto* plain = qobject_cast<QPlainTextEdit*>(field);
    auto* rich = qobject_cast<QTextEdit*>(field);
    if ((!plain || plain->isReadOnly()) && (!rich || rich->isReadOnly())) continue;
    field->setFocus(Qt::TabFocusReason);
    const QString before = plain ? plain->toPlainText() : rich->toPlainText();
    QTest::keyClick(field, Qt::Key_Tab);
    const QString after = plain ? plain->toPlainText() : rich->toPlainText();
    if (field->hasFocus() || after != before) kept << FieldName(field);
  }
  return kept;
}

// Runs `work` on the dialog `d`, which shows now, once it runs its own event
// loop: not while its opening still works (behind a wait splash, whose
// repaints let timers run before the dialog's loop, where closing it would
// leave that loop waiting for nothing). At the latest after `tries` turns.
void WhenItsLoopRuns(QDialog* d, std::function<void()> work, int level = -1, int tries = 100) {
  if (level < 0) level = QThread::currentThread()->loopLevel();
  QTimer::singleShot(0, d, [d, work, level, tries] {
    if (QThread::currentThread()->loopLevel() <= level && tries > 0)
      WhenItsLoopRuns(d, work, level, tries - 1);
    else
      work();
  });
}

// Looks at every dialog as it shows and closes it again at once: which
// dialogs showed, and the labels of the program's own dialogs that mark a
// mnemonic but name no field (or, with `focus`, their fields that do not
// show when they have the keyboard).
class DialogWatcher : public QObject {
 public:
  enum Look { kMnemonics, kFocusShown, kFieldOrder };
  explicit DialogWatcher(Look look = kMnemonics) : m_look(look) { qApp->installEventFilter(this); }
  ~DialogWatcher() override { qApp->removeEventFilter(this); }
  QStringList seen;
  QStringList findings;

 protected:
  bool eventFilter(QObject* o, QEvent* e) override {
    auto* d = qobject_cast<QDialog*>(o);
    if (e->type() != QEvent::Show || !d || !d->isWindow()) return false;
    seen << d->windowTitle();
    if (qobject_cast<CKvDlg*>(d) && m_look == kMnemonics)
      for (const QString& label : uitest::LabelsWithoutBuddy(d)) findings << d->windowTitle() + ": " + label;
    WhenItsLoopRuns(d, [this, d] {
      if (qobject_cast<CKvDlg*>(d) && m_look == kFocusShown)
        for (const QString& field : FieldsNotShowingTheKeyboard(d)) findings << d->windowTitle() + ": " + field;
      if (qobject_cast<CKvDlg*>(d) && m_look == kFieldOrder) {
        for (const QString& pair : FieldsOutOfReadingOrder(d)) findings << d->windowTitle() + ": " + pair;
        for (const QString& field : TextFieldsKeepingTab(d)) findings << d->windowTitle() + ": Tab stays in " + field;
      }
      d->reject();
      if (d->isVisible()) d->done(QDialog::Rejected);  // one that refuses Cancel in its state
    });
    return false;
  }

 private:
  Look m_look;
};

class ProgramDialogs : public programtest::ProgramTest {
 protected:
  void SetUp() override {
    ProgramTest::SetUp();
    if (HasFatalFailure()) return;
    // The tests meet the open dialogs themselves.
    StopAnsweringOpenDialogs();
    main->show();
    QApplication::setActiveWindow(main);
    owned->GetYearDatabase()->Execute("Insert Into KHLB(KNO,Na,DSM) Values('2','VIP商户',15)");
  }
  // The administrator holds none of the fee rights.
  QStringList FeeRights() const override { return {}; }
  // A clerk who may exchange reports (the administrator may not).
  void PrepareYearFile(CKvDatabase* db) override {
    CKvOperatorAdmin::AddOperator(db, "102", "李四");
    CKvOperatorAdmin::SetPermission(db, "102", ModuleRightCode(QR_MODULE_ID, "03"), "导出报表", true);
  }

  static void CollectMenu(QMenu* menu, QList<QAction*>* out) {
    for (QAction* a : menu->actions()) {
      if (a->menu()) CollectMenu(a->menu(), out);
      else if (KvActionId(a) > 0) out->append(a);
    }
  }
  // Every enabled item of the menu bar that opens a dialog ("..."), but the
  // new log-in (which would end the session the test runs in).
  void OpenEveryDialog() {
    QList<QAction*> items;
    for (QAction* a : main->menuBar()->actions())
      if (a->menu()) CollectMenu(a->menu(), &items);
    for (QAction* a : items) {
      const int id = KvActionId(a);
      if (!a->text().contains(QStringLiteral("...")) || id == ID_RELOGIN) continue;
      CKvIdle::RunNow();
      if (!a->isEnabled()) continue;
      // 年终结转 in a file with no earlier year says so instead of opening.
      if (id == ID_SYS_YEAR_END) boxes.Queue(KVID_OK);
      main->RouteCommand(id);
      QApplication::processEvents();
    }
  }
  // Every dialog the menus open in the main frame, in each fee window and in
  // a report window, and the fee windows' open dialogs.
  void OpenEveryDialogEverywhere() {
    OpenEveryDialog();
    for (int id : {220, 221, 222, 223}) EXPECT_FALSE(OpenFeeWindow(id)) << id;  // each open dialog cancelled
    // The fee windows, their open dialogs answered.
    AnswerFeeOpenDialogs();
    for (int id : {220, 221, 222, 223}) {
      ASSERT_TRUE(OpenFeeWindow(id)) << id << boxes.Texts().join("|").toStdString();
      OpenEveryDialog();
      CloseAll();
    }
    StopAnsweringOpenDialogs();

    ASSERT_TRUE(OpenReportWithCells());
    OpenEveryDialog();
    CloseAll();
  }
  CKvDocumentBase* OpenFeeWindow(int templateId) {
    CKvDocTemplate* t = GetWtDataType() ? GetWtDataType()->FindTemplate(templateId) : nullptr;
    if (!t || t->m_entries.isEmpty()) return nullptr;
    CKvDocumentBase* doc = t->OpenEntry(t->m_entries[0], true, true, false);
    QApplication::processEvents();
    return doc;
  }
  CKvqrDoc* OpenReportWithCells() { return qobject_cast<CKvqrDoc*>(OpenReport(true)); }
};

// Ctrl+F in the category list, a name typed into the editable combo box,
// one Enter: the dialog is gone and the list shows the row found. The second
// time the text typed is the start of one searched before: still one Enter,
// and the text searched is the one typed.
TEST_F(ProgramDialogs, OneEnterInTheListFindDialogSearchesAndCloses) {
  QList<bool> closedByOneEnter;
  QStringList found, history;
  uitest::WhenModal([&](QWidget* master) {
    ASSERT_TRUE(master);
    auto* list = master->findChild<CKvListCtrl*>();
    ASSERT_TRUE(list);
    for (const char* text : {"VIP", "V"}) {
      QApplication::setActiveWindow(master);  // as the window manager does
      list->setFocus();
      list->ClearSelection();
      uitest::WhenModal([&](QWidget* find) {
        ASSERT_TRUE(qobject_cast<CKvListFindDlg*>(find));
        QApplication::setActiveWindow(find);  // as the window manager does
        ASSERT_TRUE(qobject_cast<QComboBox*>(QApplication::focusWidget()));
        QTest::keyClicks(QApplication::focusWidget(), text);
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
        closedByOneEnter << !find->isVisible();
        if (find->isVisible()) static_cast<QDialog*>(find)->reject();
      });
      ASSERT_TRUE(list->isAncestorOf(QApplication::focusWidget()));
      QTest::keyClick(QApplication::focusWidget(), Qt::Key_F, Qt::ControlModifier);
      found << (list->GetSelectedCount() == 1 ? list->GetItemText(list->GetFirstSelectedItem(), 1) : QString());
    }
    history = CKvListFindDlg::LoadHistory(CKvListFindDlg::HistoryKey(master->windowTitle()));
    static_cast<QDialog*>(master)->reject();
  });
  main->RouteCommand(ID_WT_CATEGORIES);
  EXPECT_EQ(closedByOneEnter, (QList<bool>{true, true}));
  EXPECT_EQ(found, (QStringList{"VIP商户", "VIP商户"}));
  EXPECT_EQ(history, (QStringList{"VIP", "V"}));
  EXPECT_TRUE(boxes.Texts().isEmpty()) << boxes.Texts().join("|").toStdString();
}

// Every dialog the menus open, in the main frame, a fee list and a report
// window (and the fee windows' open dialogs): a label that marks a mnemonic
// names the field its letter leads to.
TEST_F(ProgramDialogs, EveryLabelWithAMnemonicNamesItsField) {
  DialogWatcher watcher;
  OpenEveryDialogEverywhere();
  if (HasFatalFailure()) return;
  EXPECT_TRUE(watcher.seen.contains(QString::fromUtf8(CKvqrPageSetupDlg::kCaption)))
      << watcher.seen.join("|").toStdString();
  EXPECT_GT(watcher.seen.size(), 20) << watcher.seen.join("|").toStdString();
  EXPECT_TRUE(watcher.findings.isEmpty()) << watcher.findings.join("\n").toStdString();
}

// Every dialog the menus open, as in the test above: every field shows
// when it has the keyboard.
TEST_F(ProgramDialogs, EveryFieldShowsWhenItHasTheKeyboard) {
  DialogWatcher watcher(DialogWatcher::kFocusShown);
  OpenEveryDialogEverywhere();
  if (HasFatalFailure()) return;
  EXPECT_GT(watcher.seen.size(), 20) << watcher.seen.join("|").toStdString();
  EXPECT_TRUE(watcher.findings.isEmpty()) << watcher.findings.join("\n").toStdString();
}

// Every dialog the menus open, as in the tests above: Tab and Enter go
// from field to field in the order the user reads them, line by line and
// left to right, a group of fields read whole where it stands; Tab leaves a
// multi-line text field too, typing nothing into it.
TEST_F(ProgramDialogs, TabGoesThroughTheFieldsInReadingOrder) {
  DialogWatcher watcher(DialogWatcher::kFieldOrder);
  OpenEveryDialogEverywhere();
  if (HasFatalFailure()) return;
  // A stored report's sub table, where the summary opens too.
  CKvqrData table = qrtest::MakeTable(4, 3);
  table.m_sNa = table.m_sTableNa = QStringLiteral("月报");
  table.SaveAllToDb(7, QString(), false, owned->GetYearDatabase());
  table.SaveAllToDb(7, "1", false, owned->GetYearDatabase());
  ASSERT_TRUE(GetQrDataType()->OpenReport(QString(), true, 7, "1", false));
  QApplication::processEvents();
  OpenEveryDialog();
  CloseAll();
  for (const char* title : {"行、栏操作", "行高列宽设置", "字体", "晴川宇软件--页面设置", "操作日志", "报表汇总"})
    EXPECT_TRUE(watcher.seen.contains(QString::fromUtf8(title))) << title;
  EXPECT_TRUE(watcher.findings.isEmpty()) << watcher.findings.join("\n").toStdString();
}

// The report's page setup: Alt with a label's letter moves to its field.
TEST_F(ProgramDialogs, PageSetupLettersLeadToTheirFields) {
  ASSERT_TRUE(OpenReportWithCells());
  QList<int> reached;
  uitest::WhenModal([&](QWidget* dlg) {
    ASSERT_TRUE(qobject_cast<CKvqrPageSetupDlg*>(dlg));
    QApplication::setActiveWindow(dlg);
    for (Qt::Key key : {Qt::Key_W, Qt::Key_E, Qt::Key_T, Qt::Key_B, Qt::Key_L, Qt::Key_R, Qt::Key_V, Qt::Key_H,
                        Qt::Key_Z}) {
      QTest::keyClick(dlg, key, Qt::AltModifier);
      QWidget* at = QApplication::focusWidget();
      while (at && at != dlg && !KvGetCtrlId(at)) at = at->parentWidget();
      reached << (at ? KvGetCtrlId(at) : 0);
    }
    static_cast<QDialog*>(dlg)->reject();
  });
  main->RouteCommand(ID_FILE_PAGE_SETUP);
  using D = CKvqrPageSetupDlg;
  EXPECT_EQ(reached, (QList<int>{D::IDC_PAPER_WIDTH, D::IDC_PAPER_LENGTH, D::IDC_TOP, D::IDC_BOTTOM, D::IDC_LEFT,
                                 D::IDC_RIGHT, D::IDC_ROW_MARKS, D::IDC_COL_MARKS, D::IDC_ZOOM}));
}

// 单元格数值格式: a digit typed into 最多保留 or 至少保留 sets it, as
// far as the least stays within 0 and the most and the most within 6.
TEST_F(ProgramDialogs, NumberFormatDecimalsTakeTypedDigits) {
  CKvqrDoc* report = OpenReportWithCells();
  ASSERT_TRUE(report);
  kvtest::BeepCounter beeps;
  QStringList shown;
  uitest::WhenModal([&](QWidget* dlg) {
    ASSERT_TRUE(qobject_cast<CKvqrNumFormatDlg*>(dlg));
    QApplication::setActiveWindow(dlg);
    auto* minField = qobject_cast<QLineEdit*>(static_cast<CKvDlg*>(dlg)->GetDlgItem(CKvqrNumFormatDlg::kMinFieldId));
    auto* maxField = qobject_cast<QLineEdit*>(static_cast<CKvDlg*>(dlg)->GetDlgItem(CKvqrNumFormatDlg::kMaxFieldId));
    QTest::mouseClick(maxField, Qt::LeftButton);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_4);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_7);  // more than 6
    shown << maxField->text();
    QTest::mouseClick(minField, Qt::LeftButton);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_5);  // more than the most
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_3);
    shown << minField->text();
    static_cast<CKvDlg*>(dlg)->OnOK();
  });
  main->RouteCommand(43318);  // 单元格数值格式
  EXPECT_EQ(shown, (QStringList{"4 位小数", "3 位小数"}));
  EXPECT_EQ(beeps.beeps, 2);
  bool uniform = false;
  EXPECT_EQ(report->GetSelectionNumFormat(&uniform), (KvqrPair{3, 4}));
}

// 数据备份: the copy goes to the documents folder unless another is chosen;
// the folder picker opens on that folder, shows the highlighted folder in
// its field, and a click on a folder puts that one there.
TEST_F(ProgramDialogs, BackupProposesTheDocumentsFolderAndThePickerShowsTheHighlightedFolder) {
  const QString documents = QDir::homePath() + "/Documents";
  ASSERT_TRUE(QDir().mkpath(documents + "/U盘"));
  QString target, pickerField, highlighted, clickedField, clicked;
  uitest::WhenModal([&](QWidget* w) {
    auto* dlg = qobject_cast<CKvBackupDlg*>(w);
    ASSERT_TRUE(dlg);
    EXPECT_FALSE(dlg->m_pTarget->isEnabled());  // nothing to copy yet
    QTest::mouseClick(dlg->m_pOK, Qt::LeftButton);  // 卸出数据
    EXPECT_TRUE(dlg->m_pTarget->isEnabled());
    target = dlg->m_pTarget->text();
    uitest::WhenModal([&](QWidget* picker) {
      ASSERT_TRUE(qobject_cast<CKvFolderDlg*>(picker));
      auto* field = qobject_cast<QLineEdit*>(static_cast<CKvDlg*>(picker)->GetDlgItem(IDC_FOLDER_PATH));
      auto* tree = qobject_cast<CKvFolderTree*>(static_cast<CKvDlg*>(picker)->GetDlgItem(IDC_FOLDER_TREE));
      pickerField = field->text();
      highlighted = CKvFolderTree::ItemPath(tree->currentItem());
      QTreeWidgetItem* sub = tree->currentItem() ? tree->currentItem()->child(0) : nullptr;
      ASSERT_TRUE(sub);
      tree->scrollToItem(sub);
      QTest::mouseClick(tree->viewport(), Qt::LeftButton, {}, tree->visualItemRect(sub).center());
      clickedField = field->text();
      clicked = CKvFolderTree::ItemPath(sub);
      static_cast<CKvDlg*>(picker)->OnOK();
    });
    QTest::mouseClick(dlg->m_pBrowse, Qt::LeftButton);  // 浏览
    EXPECT_EQ(dlg->m_pTarget->text(), documents + "/U盘/" + dlg->m_strDefaultName);
    dlg->reject();
  });
  main->RouteCommand(ID_SYS_BACKUP);
  EXPECT_TRUE(target.startsWith(documents + "/")) << target.toStdString();
  EXPECT_EQ(pickerField, documents + "/");
  EXPECT_EQ(highlighted, documents);
  EXPECT_EQ(clicked, documents + "/U盘");
  EXPECT_EQ(clickedField, clicked);
}

// 数据恢复 lists the archives of the folder chosen last at once.
TEST_F(ProgramDialogs, RestoreListsTheArchivesOfTheRememberedFolderAtOnce) {
  const QString media = dir + "/media";
  ASSERT_TRUE(QDir().mkpath(media));
  ASSERT_TRUE(CKvMDBBak(owned->GetYearDatabase()).Backup(media + "/测试20261214_2026_wtd.bak"));
  CSysCsRecord(owned->GetSettingsDatabase()).Store(9006, 1, QString(), media + "/");
  QStringList listed;
  bool canRestore = false;
  uitest::WhenModal([&](QWidget* w) {
    auto* dlg = qobject_cast<CKvBackupDlg*>(w);
    ASSERT_TRUE(dlg);
    for (int i = 0; i < dlg->m_pArchives->count(); ++i) listed << dlg->m_pArchives->itemText(i);
    canRestore = dlg->m_pOK->isEnabled();
    EXPECT_TRUE(dlg->m_pBrowse->isEnabled());  // another folder can still be chosen
    dlg->reject();
  });
  main->RouteCommand(ID_SYS_RESTORE);
  EXPECT_EQ(listed, QStringList{media + "/测试20261214_2026_wtd.bak"});
  EXPECT_TRUE(canRestore);
}

// 数据恢复 offers only what its list holds: a browse that finds no archive,
// or an archive that is no longer usable, leaves no button and no prompt of
// the archive shown before; after the restore only the new log-in is left.
TEST_F(ProgramDialogs, RestoreKeepsNoLeftoverOfAnArchiveNoLongerListed) {
  const QString media = dir + "/media", empty = dir + "/empty", other = dir + "/other";
  for (const QString& d : {media, empty, other}) ASSERT_TRUE(QDir().mkpath(d));
  const QString first = media + "/测试20261213_2026_wtd.bak", second = media + "/测试20261214_2026_wtd.bak";
  const QString third = other + "/测试20261214_2026_wtd.bak";
  for (const QString& file : {first, second, third}) ASSERT_TRUE(CKvMDBBak(owned->GetYearDatabase()).Backup(file));
  CSysCsRecord(owned->GetSettingsDatabase()).Store(9006, 1, QString(), media + "/");
  const QString firstPrompt = QStringLiteral(
      "    恢复数据前应当先从存储介质中选择备份文件，请按“浏览”按扭选择备份文件所处的位置（即所处的文件夹）。");
  const auto breakOff = [](const QString& file) {
    QFile f(file);
    return f.open(QIODevice::WriteOnly | QIODevice::Truncate) && f.write("xx") == 2;
  };
  boxes.Queue(KVID_OK, 3);  // two archives broken off, then the restore's success

  // What the dialog offers: the archives listed, OK (enabled, caption),
  // 浏览 enabled, and whether the prompt describes an archive.
  struct Look {
    QStringList listed;
    bool ok;
    QString okText;
    bool browse;
    QString prompt;
  };
  const auto lookOf = [&](CKvBackupDlg* dlg) {
    Look look{{}, dlg->m_pOK->isEnabled(), dlg->m_pOK->text(), dlg->m_pBrowse->isEnabled(), dlg->m_strPrompt};
    for (int i = 0; i < dlg->m_pArchives->count(); ++i) look.listed << dlg->m_pArchives->itemText(i);
    if (look.prompt.startsWith("    这是一个可用备份件：")) look.prompt = "archive";
    return look;
  };
  QList<Look> looks;
  const Look none{{}, false, "&S.拷贝", true, firstPrompt};
  uitest::WhenModal([&](QWidget* w) {
    auto* dlg = qobject_cast<CKvBackupDlg*>(w);
    ASSERT_TRUE(dlg);
    QApplication::setActiveWindow(dlg);
    const auto browseTo = [&](const QString& folder) {
      uitest::WhenModal([&](QWidget* picker) {
        ASSERT_TRUE(qobject_cast<CKvFolderDlg*>(picker));
        qobject_cast<QLineEdit*>(static_cast<CKvDlg*>(picker)->GetDlgItem(IDC_FOLDER_PATH))->setText(folder);
        static_cast<CKvDlg*>(picker)->OnOK();
      });
      QTest::mouseClick(dlg->m_pBrowse, Qt::LeftButton);
    };
    looks << lookOf(dlg);  // the remembered folder's archives
    QTest::keyClick(dlg->m_pArchives, Qt::Key_Down);  // the second one chosen
    looks << lookOf(dlg);
    browseTo(empty);
    looks << lookOf(dlg);
    browseTo(media);
    looks << lookOf(dlg);
    ASSERT_TRUE(breakOff(first));  // the selected archive breaks off
    QTest::mouseClick(dlg->m_pOK, Qt::LeftButton);
    looks << lookOf(dlg);
    ASSERT_TRUE(breakOff(second));
    QTest::mouseClick(dlg->m_pOK, Qt::LeftButton);
    looks << lookOf(dlg);
    browseTo(other);
    QTest::mouseClick(dlg->m_pOK, Qt::LeftButton);  // 恢复数据
    looks << lookOf(dlg);
    const bool canCancel = dlg->m_pCancel->isEnabled(), canChoose = dlg->m_pArchives->isEnabled();
    EXPECT_FALSE(canCancel);
    EXPECT_FALSE(canChoose);
    dlg->done(QDialog::Rejected);  // not the new log-in of OK
  });
  main->RouteCommand(ID_SYS_RESTORE);
  const QList<Look> expected = {
      {{first, second}, true, "&S.恢复数据", true, "archive"},
      {{first, second}, true, "&S.恢复数据", true, "archive"},
      none,
      {{first, second}, true, "&S.恢复数据", false, "archive"},
      {{second}, true, "&S.恢复数据", false, "archive"},
      none,
      {{third}, true, "&S.重新注册", false, "archive"},
  };
  ASSERT_EQ(looks.size(), expected.size());
  for (int i = 0; i < looks.size(); ++i) {
    EXPECT_EQ(looks[i].listed, expected[i].listed) << i;
    EXPECT_EQ(looks[i].ok, expected[i].ok) << i;
    EXPECT_EQ(looks[i].okText, expected[i].okText) << i;
    EXPECT_EQ(looks[i].browse, expected[i].browse) << i;
    EXPECT_EQ(looks[i].prompt, expected[i].prompt) << i;
  }
  EXPECT_EQ(boxes.Texts(), (QStringList{"所选择源文件，不是可用备份件！", "所选择源文件，不是可用备份件！",
                                        "数据恢复成功！\n  请退出重新注册。"}))
      << boxes.Texts().join("|").toStdString();
}

// 数据恢复 of the one archive in the remembered folder, as the user does it:
// the dialog opened from the main frame, 恢复数据 clicked. Gives whether the
// dialog then offered the new log-in.
static bool RestoreThroughTheDialog(CKvMainFrm* main, const QString& archive) {
  CSysCsRecord(GetKvApp()->GetSettingsDatabase()).Store(9006, 1, QString(), QFileInfo(archive).absolutePath() + "/");
  bool restored = false;
  uitest::WhenModal([&](QWidget* w) {
    auto* dlg = qobject_cast<CKvBackupDlg*>(w);
    ASSERT_TRUE(dlg);
    ASSERT_EQ(dlg->m_pArchives->count(), 1);
    QTest::mouseClick(dlg->m_pOK, Qt::LeftButton);  // 恢复数据
    restored = dlg->m_pOK->text() == "&S.重新注册";
    dlg->done(QDialog::Rejected);  // not the new log-in of OK
  });
  main->RouteCommand(ID_SYS_RESTORE);
  return restored;
}

// 数据恢复 refuses an archive whose file nobody could log in to (here its
// environment row holds another year): it says why, and the data file stays
// as it was and takes the next log-in.
TEST_F(ProgramDialogs, RestoreRefusesAnArchiveNobodyCouldLogInTo) {
  const QString media = dir + "/media";
  ASSERT_TRUE(QDir().mkpath(media));
  const QString archive = media + "/测试20261214_2026_wtd.bak";
  {
    CKvDatabase other;
    // (Another year of its own, also where years live on a server.)
    ASSERT_TRUE(OpenDataFile(&other, yeartest::MakeYearFile(*owned, kvtest::NewTempDir("other"), 2026, "other.wtd")));
    other.Execute("Update SYSTAB Set PY=2025");
    ASSERT_TRUE(CKvMDBBak(&other).Backup(archive));
  }
  boxes.Queue(KVID_OK, 2);  // the year refused, the restore failed
  EXPECT_FALSE(RestoreThroughTheDialog(main, archive));
  EXPECT_EQ(boxes.Texts(), (QStringList{"备份件中的账务年度为2025，与当前年度2026不相符，不能恢复！",
                                        "数据恢复失败！\n  系统将试图复原原数据！"}))
      << boxes.Texts().join("|").toStdString();
  CKvDatabase* db = owned->GetYearDatabase();
  ASSERT_TRUE(db->IsOpen());
  EXPECT_EQ(QueryLong(db, "Select PY From SYSTAB"), 2026);
  EXPECT_EQ(QueryText(db, "Select Na From KH Where KNO='0001'"), "张三");
  CKvAccountSet login;
  EXPECT_TRUE(login.Open(year, "101", false, "wtd"));
}

// 数据恢复 takes the backup of the file the program is logged in to, also
// when a typed statement has given its environment table a second row: the
// log-in reads the first, and so does the restore.
TEST_F(ProgramDialogs, RestoreTakesTheBackupOfAFileWithTwoEnvironmentRows) {
  CKvDatabase* db = owned->GetYearDatabase();
  db->Execute("Insert Into SYSTAB(NA,PY,MM) Values('另一行',2025,0)");
  {
    CKvAccountSet login;
    ASSERT_TRUE(login.Open(year, "101", false, "wtd"));
  }
  const QString media = dir + "/media";
  ASSERT_TRUE(QDir().mkpath(media));
  const QString archive = media + "/测试20261214_2026_wtd.bak";
  ASSERT_TRUE(CKvMDBBak(db).Backup(archive));
  db->Execute("Update KH Set Na='李四' Where KNO='0001'");  // changed after the backup
  boxes.Queue(KVID_OK);  // "数据恢复成功！"
  EXPECT_TRUE(RestoreThroughTheDialog(main, archive));
  EXPECT_EQ(boxes.Texts(), QStringList{"数据恢复成功！\n  请退出重新注册。"}) << boxes.Texts().join("|").toStdString();
  db = owned->GetYearDatabase();
  ASSERT_TRUE(db->IsOpen());
  EXPECT_EQ(QueryText(db, "Select Na From KH Where KNO='0001'"), "张三");
  EXPECT_EQ(QueryLong(db, "Select Count(*) From SYSTAB"), 2);
  CKvAccountSet login;
  EXPECT_TRUE(login.Open(year, "101", false, "wtd"));
  EXPECT_EQ(login.GetYear(), 2026);
}

// 数据恢复 takes an archive whose stored password hashes claim far more
// iterations than the program writes (a changed archive): one bad row never
// costs the backup. The checks of those hashes then refuse them at once, in
// words, without computing them: the log-in of the operator and the
// password of the report.
TEST_F(ProgramDialogs, PasswordHashesOfTooManyIterationsFromAnArchiveAreRefusedAtOnce) {
  const QString damaged = "$P2$100000000$" + QString(32, u'0') + "$" + QString(64, u'0');
  const QString words = QString("所存口令已损坏（加密运算100000000次，超过本软件允许的%1次），无法校验！")
                            .arg(kKvPasswordMaxIterations);
  // The report's windows call it 密码.
  const QString reportWords = QString("所存密码已损坏（加密运算100000000次，超过本软件允许的%1次），无法校验！")
                                  .arg(kKvPasswordMaxIterations);
  CKvDatabase* db = owned->GetYearDatabase();
  CKvqrData report = qrtest::MakeTable(2, 2);
  report.m_sNa = report.m_sTableNa = "月报";
  report.m_sWritePsd = damaged;
  report.SaveAllToDb(1, "", false, db);
  db->Execute("Update OPR Set PSD=? Where OPNO='101'", {damaged});
  const QString media = dir + "/media";
  ASSERT_TRUE(QDir().mkpath(media));
  const QString archive = media + "/测试20261214_2026_wtd.bak";
  ASSERT_TRUE(CKvMDBBak(db).Backup(archive));
  db->Execute("Update OPR Set PSD=? Where OPNO='101'", {CKvOperatorRec::MakeStoredPassword("")});
  boxes.Queue(KVID_OK);  // "数据恢复成功！"
  ASSERT_TRUE(RestoreThroughTheDialog(main, archive)) << boxes.Texts().join("|").toStdString();
  db = owned->GetYearDatabase();
  EXPECT_EQ(QueryText(db, "Select PSD From OPR Where OPNO='101'"), damaged);

  // The log-in as that operator.
  QElapsedTimer clock;
  {
    CKvOpenDataDlg login("101", year, dir);
    login.show();
    boxes.Clear();
    boxes.Queue(KVID_OK);  // the damaged password
    clock.start();
    login.GetPasswordEdit()->setText("x");
    login.OnOK();
    EXPECT_LT(clock.elapsed(), 2000);
    EXPECT_NE(login.result(), IDOK);
    EXPECT_EQ(boxes.Texts(), QStringList{words}) << boxes.Texts().join("|").toStdString();
  }
  // The report's modify-rights password, when the report is opened.
  qint64 answered = -1;
  uitest::WhenModal([&](QWidget* w) {
    auto* dlg = qobject_cast<CKvqrPasswordDlg*>(w);
    ASSERT_TRUE(dlg);
    QTest::keyClicks(KvFindCtrl(dlg, IDC_QR_PSW_WRITE), "Key9");
    clock.start();
    qobject_cast<QAbstractButton*>(KvFindCtrl(dlg, IDOK))->click();
    answered = clock.elapsed();
    if (dlg->isVisible()) dlg->reject();
  });
  boxes.Clear();
  boxes.Queue(KVID_OK);  // the damaged password
  boxes.Queue(KVID_NO);  // not read-only either
  EXPECT_FALSE(GetQrDataType()->OpenReport(QString(), true, 1, QString(), false));
  EXPECT_GE(answered, 0);
  EXPECT_LT(answered, 2000);
  EXPECT_EQ(boxes.Texts().value(0), reportWords) << boxes.Texts().join("|").toStdString();
  EXPECT_EQ(QueryText(db, "Select sWritePsd From qrInfo Where nNo=1"), damaged);
}

// A backup and a restore give the report back as it was: rows lying far
// outside its table (past 32 bits) stay outside it, never landing on A1 or B1.
TEST_F(ProgramDialogs, RestoredReportKeepsFarRowsOffItsCells) {
  CKvDatabase* db = owned->GetYearDatabase();
  CKvqrData report = qrtest::MakeTable(2, 2);
  report.m_sNa = report.m_sTableNa = "远行";
  report.m_arCell = {"t1", "t2", "t3", "t4"};
  report.SaveAllToDb(1, "", false, db);
  for (const char* row : {"(1,'0',4294967298,1,'FAR-X')", "(1,'0',1,4294967297,'FAR-Y')", "(1,'0',-4294967295,1,'FAR-N')"})
    db->Execute(QString("Insert Into qrInfo5(nNo,sFlg,nx,ny,sValue) Values") + row);
  const QString media = dir + "/media";
  ASSERT_TRUE(QDir().mkpath(media));
  const QString archive = media + "/测试20261214_2026_wtd.bak";
  ASSERT_TRUE(CKvMDBBak(db).Backup(archive));
  boxes.Queue(KVID_OK);  // "数据恢复成功！"
  ASSERT_TRUE(RestoreThroughTheDialog(main, archive)) << boxes.Texts().join("|").toStdString();
  db = owned->GetYearDatabase();
  CKvqrData restored;
  ASSERT_TRUE(restored.LoadFromDb(1, "", false, db));
  EXPECT_EQ(restored.m_arCell, (QStringList{"t1\x01\x01", "t2\x01\x01", "t3\x01\x01", "t4\x01\x01"}));
  EXPECT_EQ(QueryLong(db, "Select Count(*) From qrInfo5 Where nNo=1 And (nx>2 Or nx<1 Or ny>2)"), 3);
}

// 数据恢复: leaving the folder picker of 浏览 without a folder (Esc, 取消 by
// its letter or by the mouse) gives the keyboard back to 浏览.
TEST_F(ProgramDialogs, CancellingABrowseLeavesTheKeyboardOnBrowse) {
  const struct {
    const char* name;
    std::function<void(QDialog*)> cancel;
  } ways[] = {
      {"Esc", [](QDialog*) { QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape); }},
      {"Alt+X",
       [](QDialog*) {
         QTest::keyClick(QApplication::focusWidget(), Qt::Key_X, Qt::AltModifier);
         uitest::WaitForPressedButtons();
       }},
      {"a click on 取消",
       [](QDialog* picker) {
         QTest::mouseClick(static_cast<CKvDlg*>(picker)->GetDlgItem(IDCANCEL), Qt::LeftButton);
       }},
  };
  QStringList after;
  uitest::WhenModal([&](QWidget* w) {
    auto* dlg = qobject_cast<CKvBackupDlg*>(w);
    ASSERT_TRUE(dlg);
    QApplication::setActiveWindow(dlg);
    for (const auto& way : ways) {
      dlg->m_pBrowse->setFocus(Qt::TabFocusReason);
      uitest::WhenModal([&](QWidget* picker) {
        auto* folders = qobject_cast<CKvFolderDlg*>(picker);
        if (!folders) {
          ADD_FAILURE() << way.name << ": no folder picker";
          if (auto* other = qobject_cast<QDialog*>(picker)) other->reject();
          return;
        }
        QApplication::setActiveWindow(folders);
        way.cancel(folders);
        if (folders->isVisible()) {
          ADD_FAILURE() << way.name << ": the picker stayed open";
          folders->reject();
        }
      });
      QTest::keyClick(dlg->m_pBrowse, Qt::Key_Space);  // 浏览
      QApplication::setActiveWindow(dlg);  // as the window manager does when the picker goes
      QApplication::processEvents();
      auto* button = qobject_cast<QAbstractButton*>(QApplication::focusWidget());
      after << QString(way.name) + ": " + (button ? button->text() : QString("no button"));
    }
    dlg->reject();
  });
  main->RouteCommand(ID_SYS_RESTORE);
  EXPECT_EQ(after, (QStringList{"Esc: &B.浏览", "Alt+X: &B.浏览", "a click on 取消: &B.浏览"}));
}

// 数据恢复 the first time, with no folder remembered: the label names the
// documents folder, and the archives listed are those that lie there.
TEST_F(ProgramDialogs, RestoreListsTheFolderItsLabelNamesTheFirstTime) {
  const QString documents = QDir::homePath() + "/Documents";
  ASSERT_TRUE(QDir().mkpath(documents));
  const QString archive = documents + "/测试20261214_2026_wtd.bak";
  ASSERT_TRUE(CKvMDBBak(owned->GetYearDatabase()).Backup(archive));
  CSysCsRecord(owned->GetSettingsDatabase()).Delete(9006, 1);  // nothing remembered
  QString label;
  QStringList listed;
  bool canRestore = false;
  uitest::WhenModal([&](QWidget* w) {
    auto* dlg = qobject_cast<CKvBackupDlg*>(w);
    ASSERT_TRUE(dlg);
    label = static_cast<QLabel*>(dlg->GetDlgItem(1061))->text();
    for (int i = 0; i < dlg->m_pArchives->count(); ++i) listed << dlg->m_pArchives->itemText(i);
    canRestore = dlg->m_pOK->isEnabled();
    dlg->reject();
  });
  main->RouteCommand(ID_SYS_RESTORE);
  QFile::remove(archive);
  EXPECT_EQ(label, documents + "/");
  EXPECT_EQ(listed, QStringList{archive});
  EXPECT_TRUE(canRestore);
}

// Gives each list and tree of `window` the keyboard as Tab gives it: the
// row each then shows as current is a selected one (which Enter and the
// commands act on), or none is current. Returns the views that show an
// unselected row as current. A list of marks (several rows marked, the
// current row where Space marks) has no chosen row and is left out.
QStringList ListsShowingAnUnselectedRowAsCurrent(QWidget* window, int* checked) {
  QStringList findings;
  QApplication::setActiveWindow(window);
  for (QAbstractItemView* view : window->findChildren<QAbstractItemView*>()) {
    const auto mode = view->selectionMode();
    if (view->window() != window || !view->isVisibleTo(window) || !view->isEnabled() ||
        qobject_cast<QHeaderView*>(view) || mode == QAbstractItemView::NoSelection ||
        mode == QAbstractItemView::MultiSelection || !view->model() || view->model()->rowCount() == 0)
      continue;
    view->setFocus(Qt::TabFocusReason);
    QApplication::processEvents();
    ++*checked;
    const QModelIndex current = view->currentIndex();
    if (current.isValid() && !view->selectionModel()->isSelected(current)) {
      QWidget* named = view;
      while (named && named != window && !KvGetCtrlId(named)) named = named->parentWidget();
      findings << QStringLiteral("%1: %2 %3")
                      .arg(window->windowTitle(), view->metaObject()->className())
                      .arg(named ? KvGetCtrlId(named) : 0);
    }
  }
  return findings;
}

// Looks at the lists of every dialog as it shows and closes it.
class CurrentRowWatcher : public QObject {
 public:
  CurrentRowWatcher() { qApp->installEventFilter(this); }
  ~CurrentRowWatcher() override { qApp->removeEventFilter(this); }
  QStringList findings;
  int checked = 0;

 protected:
  bool eventFilter(QObject* o, QEvent* e) override {
    auto* d = qobject_cast<QDialog*>(o);
    if (e->type() != QEvent::Show || !d || !d->isWindow()) return false;
    WhenItsLoopRuns(d, [this, d] {
      findings += ListsShowingAnUnselectedRowAsCurrent(d, &checked);
      d->reject();
      if (d->isVisible()) d->done(QDialog::Rejected);
    });
    return false;
  }
};

// Every list and tree of the program where the user meets it: in every
// dialog the menus open (main frame, fee windows, report window), in the
// template box and in the business window. Where a row looks current, it is
// the selected one Enter and the commands act on.
TEST_F(ProgramDialogs, EveryListShowsAsCurrentOnlyARowItsCommandsActOn) {
  CurrentRowWatcher watcher;
  OpenEveryDialogEverywhere();
  if (HasFatalFailure()) return;
  for (int tab = 0; tab < main->GetTemplateBox()->GetTabCount(); ++tab) {
    main->GetTemplateBox()->SelectModule(tab);
    watcher.findings += ListsShowingAnUnselectedRowAsCurrent(main, &watcher.checked);
  }
  EXPECT_GT(watcher.checked, 10);
  EXPECT_TRUE(watcher.findings.isEmpty()) << watcher.findings.join("\n").toStdString();
}

// 卸出文档结构 and 载入文档结构 of the template box propose a structure file
// in the documents folder, as backup copies and report exchange files are.
TEST_F(ProgramDialogs, StructureFilesAreProposedInTheDocumentsFolder) {
  const QString documents = QDir::homePath() + "/Documents";
  ASSERT_TRUE(QDir().mkpath(documents));
  CWtDataType* fee = GetWtDataType();
  CKvTemplateList* list = fee ? fee->GetTemplateList() : nullptr;
  ASSERT_TRUE(list);
  list->Logic()->SetSelection({0});
  list->PushSelection();
  QStringList offered;
  CKvTemplateList::s_fileHook = [&](bool save, const QString& path) {
    offered << QString(save ? "save:" : "open:") + path;
    return QString();  // cancelled
  };
  EXPECT_TRUE(list->RunCommand(kCmdExportStructures));
  EXPECT_TRUE(list->RunCommand(kCmdImportStructures));
  const QString file = documents + "/" + owned->GetAccountSet()->GetUnitName() + "文档结构.wtdtempl";
  EXPECT_EQ(offered, (QStringList{"save:" + file, "open:" + file})) << offered.join("|").toStdString();

  // A unit whose name holds a folder separator still gets a file in the
  // documents folder.
  owned->GetYearDatabase()->Execute("Update SYSTAB Set NA='东区/二所'");
  owned->GetAccountSet()->GetUnitName(true);
  offered.clear();
  EXPECT_TRUE(list->RunCommand(kCmdExportStructures));
  CKvTemplateList::s_fileHook = nullptr;
  ASSERT_EQ(offered.size(), 1);
  EXPECT_EQ(QFileInfo(offered[0].mid(5)).absolutePath().toStdString(), documents.toStdString());
  EXPECT_TRUE(offered[0].endsWith("文档结构.wtdtempl")) << offered[0].toStdString();
}

// 大写 and 数字 show the keyboard's lock keys, in the main window and in a
// report window alike, and stay empty where the platform cannot tell.
TEST_F(ProgramDialogs, LockKeyPanesFollowTheKeyboard) {
  CKvqrDoc* report = OpenReportWithCells();
  ASSERT_TRUE(report);
  auto* frame = qobject_cast<CKvChildFrm*>(report->GetFrames().value(0));
  ASSERT_TRUE(frame);
  const auto panes = [&] {
    const QList<QLabel*> main = this->main->statusBar()->findChildren<QLabel*>(Qt::FindDirectChildrenOnly);
    return QStringList{main.value(main.size() - 2)->text(), main.last()->text(), frame->GetPaneText(3),
                       frame->GetPaneText(4)};
  };
  const struct {
    KvLockKeys keys;
    QStringList shown;
  } cases[] = {
      {{true, true, false}, {"大写", "", "大写", ""}},
      {{true, false, true}, {"", "数字", "", "数字"}},
      {{true, true, true}, {"大写", "数字", "大写", "数字"}},
      {{false, true, true}, {"", "", "", ""}},  // the platform cannot tell
  };
  for (const auto& c : cases) {
    const KvLockKeys keys = c.keys;
    const KvLockKeysHook previous = KvSetLockKeysHook([keys] { return keys; });
    CKvIdle::RunNow();
    EXPECT_EQ(panes(), c.shown);
    KvSetLockKeysHook(previous);
  }
  CKvIdle::RunNow();  // offscreen: the keyboard's state is unknown
  EXPECT_EQ(panes(), (QStringList{"", "", "", ""}));
}

class ProgramDialogsAsClerk : public ProgramDialogs {
 protected:
  QString Operator() const override { return QStringLiteral("102"); }
};

// 导出报表 proposes an exchange file in the documents folder.
TEST_F(ProgramDialogsAsClerk, ReportExchangeProposesTheDocumentsFolder) {
  const QString documents = QDir::homePath() + "/Documents";
  ASSERT_TRUE(QDir().mkpath(documents));
  auto* tree = main->findChild<CKvqrTree*>();
  ASSERT_TRUE(tree);
  QString proposed, unit;
  uitest::WhenModal([&](QWidget* w) {
    auto* dlg = qobject_cast<CKvqrExchangeDlg*>(w);
    ASSERT_TRUE(dlg);
    dlg->m_chooseFile = [&](bool, QString* pPath) {
      proposed = *pPath;
      return false;
    };
    unit = qobject_cast<QLineEdit*>(dlg->GetDlgItem(IDC_QR_EXCHANGE_UNIT))->text();
    QTest::mouseClick(qobject_cast<QAbstractButton*>(dlg->GetDlgItem(IDC_QR_EXCHANGE_BROWSE)), Qt::LeftButton);
    dlg->reject();
  });
  tree->OnCmdMsg(ID_QR_EXPORT_REPORTS);
  EXPECT_FALSE(unit.isEmpty());
  EXPECT_EQ(proposed, documents + "/" + unit + "报表数据.qrdata");
}

// A damaged exchange file of tests/fixtures/report.
QString DamagedExchangeFile(const char* name) {
  QString dir = qEnvironmentVariable("QCFEE_TEST_DATA");
  if (dir.isEmpty()) dir = QFileInfo(QStringLiteral(__FILE__)).absolutePath() + "/../fixtures";
  return dir + "/report/" + QString::fromLatin1(name);
}

// Every stored row of report `no`: its tables and its variables.
QStringList ReportRows(CKvDatabase* db, int no) {
  QStringList rows;
  for (const QString& table : {"qrInfo", "qrInfo1", "qrInfo2", "qrInfo3", "qrInfo4", "qrInfo5", "qrInfo6", "qrInfo7",
                               "KVVAR"}) {
    const int columns = int(db->GetFields(table).size());
    const QString sql = table == "KVVAR" ? "Select * From KVVAR Where nSoft=3 And nNo=?" : "Select * From " + table + " Where nNo=?";
    CKvCursor st = db->PrepareQuery(sql, {no});
    while (st.Next()) {
      QStringList values;
      for (int c = 0; c < columns; ++c) values << st.Text(c);
      rows << table + ':' + values.join('|');
    }
  }
  rows.sort();
  return rows;
}

// The exchange file `file` loaded as the user does it: 载入报表 of the
// report tree, the file opened with 浏览, the list changed by `edit` (when
// given), 载入 pressed and its question answered `answer`. The question and,
// after 是, the load's answer.
QStringList LoadThroughTheTree(CKvMainFrm* main, kvtest::MessageBoxRecorder& boxes, const QString& file,
                               const std::function<void(CKvqrExchangeDlg*)>& edit = {}, int answer = KVID_YES) {
  auto* tree = main->findChild<CKvqrTree*>();
  if (!tree) return {};
  QStringList texts;
  uitest::WhenModal([&](QWidget* w) {
    auto* dlg = qobject_cast<CKvqrExchangeDlg*>(w);
    if (!dlg) {
      if (w) w->close();
      return;
    }
    dlg->m_chooseFile = [&](bool, QString* pPath) {
      *pPath = file;
      return true;
    };
    boxes.Queue(KVID_OK);  // 已成功打开报表数据文件
    QTest::mouseClick(qobject_cast<QAbstractButton*>(dlg->GetDlgItem(IDC_QR_EXCHANGE_BROWSE)), Qt::LeftButton);
    if (edit) edit(dlg);
    boxes.Clear();
    boxes.Queue(answer);
    if (answer == KVID_YES) boxes.Queue(KVID_OK);  // the load's answer
    QTest::mouseClick(qobject_cast<QAbstractButton*>(dlg->GetDlgItem(IDOK)), Qt::LeftButton);
    texts = boxes.Texts();
    dlg->reject();
  });
  tree->OnCmdMsg(ID_QR_LOAD_REPORTS);
  return texts;
}

// The list row of source `source` given the reporting number `rptNo` as a
// user does it: the row selected, Ctrl+M, the number typed, Enter. The
// row's reporting number afterwards.
QString RenumberRow(CKvqrExchangeDlg* dlg, const QString& source, const QString& rptNo) {
  CKvqrExchangeList* list = dlg->m_pList;
  for (int r = 0; r < list->GetItemCount(); ++r) {
    if (list->GetItemText(r, 1) != source) continue;
    list->SelectOnly(r);
    list->GetReportView()->setFocus();
    QTest::keyClick(list->GetReportView(), Qt::Key_M, Qt::ControlModifier);
    if (!list->GetLabelEditor()) return "(no editor)";
    list->GetLabelEditor()->setText(rptNo);
    QTest::keyClick(list->GetLabelEditor(), Qt::Key_Return);
    return list->GetItemText(r, 0);
  }
  return "(no row " + source + ")";
}

// The list row of source `source` taken out of the load as a user does it:
// the row selected, Delete. False when there is no such row.
bool DeleteRow(CKvqrExchangeDlg* dlg, const QString& source) {
  CKvqrExchangeList* list = dlg->m_pList;
  for (int r = 0; r < list->GetItemCount(); ++r) {
    if (list->GetItemText(r, 1) != source) continue;
    const int rows = list->GetItemCount();
    list->SelectOnly(r);
    list->GetReportView()->setFocus();
    QTest::keyClick(list->GetReportView(), Qt::Key_Delete);
    return list->GetItemCount() == rows - 1;
  }
  return false;
}

// A clerk who may load reports as well.
class ProgramReportLoad : public ProgramDialogsAsClerk {
 protected:
  void PrepareYearFile(CKvDatabase* db) override {
    ProgramDialogsAsClerk::PrepareYearFile(db);
    CKvOperatorAdmin::SetPermission(db, "102", ModuleRightCode(QR_MODULE_ID, "04"), "载入报表", true);
  }
  // What the receiver holds before a load: a 2 x 2 report `no` (a b / c d)
  // with a sub table 1 (1 2 / 3 4).
  static void StoreReportWithSubTable(CKvDatabase* db, int no) {
    CKvqrData old = qrtest::MakeTable(2, 2);
    old.m_sNa = old.m_sTableNa = "旧表";
    old.m_arCell = {"a", "b", "c", "d"};
    old.SaveAllToDb(no, "", false, db);
    old.m_sTableNa = "旧子表";
    old.m_arCell = {"1", "2", "3", "4"};
    old.WriteSubValues(no, "1", true, db);
  }
  // The receivers of the damaged exchange files: reports 11 … 14 of `size` x
  // `size`, each with sub tables 1 and 2 holding "s<sub>-<cell>" in every
  // cell.
  static void StoreReceivers(CKvDatabase* db, int size) {
    for (int no : {11, 12, 13, 14}) {
      CKvqrTableKey::Delete(no, "", db);
      CKvqrData old = qrtest::MakeTable(size, size);
      old.m_sNa = old.m_sTableNa = "旧表";
      old.SaveAllToDb(no, "", false, db);
      old.m_sTableNa = "旧子表";
      for (int sub : {1, 2}) {
        for (int c = 0; c < size * size; ++c) old.m_arCell[c] = QString("s%1-%2").arg(sub).arg(c);
        old.WriteSubValues(no, QString::number(sub), true, db);
      }
    }
  }
};

// An exchange file whose master 1 lost its header row, loaded into a file
// that holds a 2 x 2 report 11 with a sub table: master 1 and its sub tables
// 1\1 and 1\2 are left out and named, report 11 and its sub table stay as
// they were (never cut to its cells), and reports 12 and 13 arrive.
TEST_F(ProgramReportLoad, ALoadLeavesOutTheSubTablesOfAMasterItLeftOut) {
  CKvDatabase* db = owned->GetYearDatabase();
  StoreReportWithSubTable(db, 11);
  const QStringList before = ReportRows(db, 11);

  const QStringList texts = LoadThroughTheTree(main, boxes, DamagedExchangeFile("exchange-master-headerless.qrdata"));
  ASSERT_EQ(texts.size(), 2) << texts.join("|").toStdString();
  EXPECT_EQ(texts[1], "下列报表未能载入（原表号 → 上报表号）：\n"
                      "\t1 → 11 收入表（报表数据不完整）\n"
                      "\t1\\1 → 11\\1 旧子表（母表未载入）\n"
                      "\t1\\2 → 11\\2 东区（母表未载入）\n"
                      "其余报表已载入。");
  EXPECT_EQ(ReportRows(db, 11), before);
  EXPECT_EQ(QueryLong(db, "Select Count(*) From qrInfo7 Where nNo In (12,13) And sSubNo=''"), 2);
}

// An exchange file with reports 2 and 3 both sent as report 12: the
// question says the later one is not loaded, the first arrives, the later
// one is named, and the load never says all arrived.
TEST_F(ProgramReportLoad, TwoRowsToOneReportLoadTheFirstAndNameTheOther) {
  const QString file = DamagedExchangeFile("exchange-two-rows-one-number.qrdata");
  const QStringList texts = LoadThroughTheTree(main, boxes, file);
  ASSERT_EQ(texts.size(), 2) << texts.join("|").toStdString();
  // Report 1's sub tables arrive with it.
  EXPECT_EQ(texts[0], "将载入下列报表（原表号 → 上报表号）：\n"
                      "\t1 → 11 收入表\n"
                      "\t1\\1 → 11\\1 东区\n"
                      "\t1\\2 → 11\\2 东区\n"
                      "\t2 → 12 支出表\n"
                      "\t3 → 12 第三表（上报表号重复，不载入）\n"
                      "载入吗？")
      << texts[0].toStdString();
  EXPECT_EQ(texts[1], "下列报表未能载入（原表号 → 上报表号）：\n"
                      "\t3 → 12 第三表（上报表号重复）\n"
                      "其余报表已载入。");
  // Report 12 is report 2 of the file.
  CKvqrExchangeTemp sent;
  QString error;
  ASSERT_TRUE(sent.Create(&error));
  ASSERT_TRUE(sent.ReadExchangeFile(file, nullptr));
  CKvqrData first, loaded;
  ASSERT_TRUE(first.LoadFromDb(2, "", false, sent.Database()));
  ASSERT_TRUE(loaded.LoadFromDb(12, "", false, owned->GetYearDatabase()));
  EXPECT_EQ(loaded.m_sNa, "支出表");
  EXPECT_EQ(loaded.m_arCell, first.m_arCell);
}

// A damaged backup archive of tests/fixtures/archive, put where 数据恢复
// finds it: the one archive of the folder `media`.
QString DamagedArchiveIn(const QString& media, const char* name) {
  QString dir = qEnvironmentVariable("QCFEE_TEST_DATA");
  if (dir.isEmpty()) dir = QFileInfo(QStringLiteral(__FILE__)).absolutePath() + "/../fixtures";
  const QString archive = media + "/测试20261214_2026_wtd.bak";
  if (!QDir().mkpath(media) || !QFile::copy(dir + "/archive/" + QString::fromLatin1(name), archive)) return QString();
  return archive;
}

// The version stamps (SysCsTab 9133/1) of a data file.
QStringList VersionStamps(CKvDatabase* db) {
  QStringList stamps;
  CKvCursor st = db->PrepareQuery("Select CsVal From SysCsTab Where Cs=9133 And CsN=1");
  while (st.Next()) stamps << st.Text(0);
  return stamps;
}

// 数据恢复 of an archive a newer program wrote (stamp "9   22") is refused in
// the log-in's words, and the data file stays as it was, with its stamp.
TEST_F(ProgramDialogs, RestoreRefusesAnArchiveOfANewerProgramAndKeepsTheFile) {
  CKvDatabase* db = owned->GetYearDatabase();
  const QStringList stamps = VersionStamps(db);
  ASSERT_EQ(stamps, QStringList{"7   22"});
  const QString archive = DamagedArchiveIn(dir + "/media", "archive-env-version-stamp-higher.bak");
  ASSERT_FALSE(archive.isEmpty());
  boxes.Queue(KVID_OK, 2);  // the version refused, the restore failed
  EXPECT_FALSE(RestoreThroughTheDialog(main, archive));
  const QStringList texts = boxes.Texts();
  EXPECT_EQ(texts, (QStringList{"这是高版本软件“”创建的数据文件,不能打开！", "数据恢复失败！\n  系统将试图复原原数据！"}))
      << texts.join("|").toStdString();
  db = owned->GetYearDatabase();
  ASSERT_TRUE(db->IsOpen());
  EXPECT_EQ(QueryText(db, "Select Na From KH Where KNO='0001'"), "张三");
  EXPECT_EQ(VersionStamps(db), stamps);
}

// 数据恢复 of an archive an older program wrote (stamp "6   1") restores it
// with its own stamp, so that the new log-in asks before it upgrades the
// data, as for the file itself: No keeps the log-in dialog open, Yes logs in
// and stamps the file with the program's version.
TEST_F(ProgramDialogs, RestoreOfAnOlderProgramsArchiveLeavesTheUpgradeToTheLogIn) {
  const QString archive = DamagedArchiveIn(dir + "/media", "archive-env-version-stamp-lower.bak");
  ASSERT_FALSE(archive.isEmpty());
  boxes.Queue(KVID_OK);  // "数据恢复成功！"
  ASSERT_TRUE(RestoreThroughTheDialog(main, archive)) << boxes.Texts().join("|").toStdString();
  EXPECT_EQ(boxes.Texts(), QStringList{"数据恢复成功！\n  请退出重新注册。"}) << boxes.Texts().join("|").toStdString();
  CKvDatabase* db = owned->GetYearDatabase();
  ASSERT_TRUE(db->IsOpen());
  EXPECT_EQ(VersionStamps(db), QStringList{"6   1"});

  // The new log-in, as 重新注册 starts it.
  QStringList asked;
  bool stayedOnNo = false;
  uitest::WhenModal([&](QWidget* w) {
    auto* dlg = qobject_cast<CKvOpenDataDlg*>(w);
    ASSERT_TRUE(dlg);
    dlg->GetPasswordEdit()->setText("");
    boxes.Clear();
    boxes.Queue(KVID_NO);
    dlg->accept();
    stayedOnNo = dlg->isVisible();
    asked = boxes.Texts();
    boxes.Queue(KVID_YES);
    dlg->accept();
    if (dlg->isVisible()) dlg->reject();
  });
  main->RouteCommand(ID_RELOGIN);
  EXPECT_TRUE(stayedOnNo);
  EXPECT_EQ(asked, QStringList{"这是低版本软件“”创建的数据文件，要升级数据吗？"});
  db = owned->GetYearDatabase();
  ASSERT_TRUE(db->IsOpen());
  EXPECT_EQ(VersionStamps(db), QStringList{"7   22"});
}

// 数据恢复 of an archive whose 欠费客户明细表 stores every column's display
// width at 2147483647 and a computed column over #c-2147483648:2147483647
// with its decimals at 2147483647, and whose 收费明细表 computes over
// #c1:2000000000. After the new log-in both lists take widths and decimals
// within what the column editor lets a user type: they open, lay out and
// paint at once without a message, the 合计 caption a few spaces wide, and
// the ranges compute nothing.
TEST_F(ProgramDialogs, RestoredFormsOfRunawayWidthsAndRangesOpenWithinTheColumnEditor) {
  const QString archive = DamagedArchiveIn(dir + "/media", "archive-form-ranges-and-widths-at-int-end.bak");
  ASSERT_FALSE(archive.isEmpty());
  boxes.Queue(KVID_OK);  // "数据恢复成功！"
  ASSERT_TRUE(RestoreThroughTheDialog(main, archive)) << boxes.Texts().join("|").toStdString();
  EXPECT_EQ(boxes.Texts(), QStringList{"数据恢复成功！\n  请退出重新注册。"}) << boxes.Texts().join("|").toStdString();

  // The new log-in, as 重新注册 starts it.
  bool loggedIn = false;
  uitest::WhenModal([&](QWidget* w) {
    auto* dlg = qobject_cast<CKvOpenDataDlg*>(w);
    ASSERT_TRUE(dlg);
    dlg->GetPasswordEdit()->setText("");
    dlg->accept();
    loggedIn = !dlg->isVisible();
    if (dlg->isVisible()) dlg->reject();
  });
  main->RouteCommand(ID_RELOGIN);
  ASSERT_TRUE(loggedIn) << boxes.Texts().join("|").toStdString();
  CKvDatabase* db = owned->GetYearDatabase();
  ASSERT_TRUE(db->IsOpen());
  // The archive's widths arrived as it stores them.
  ASSERT_EQ(QueryLong(db, "Select Count(*) From KvFormFormula Where nFlag=223 And nFact=2147483647"), 7);
  ASSERT_EQ(QueryLong(db, "Select Count(*) From KvFormFormula Where nFlag=223 And nLess=2147483647 And nMore=2147483647"), 1);
  ASSERT_EQ(QueryLong(db, "Select Count(*) From KvFormFormula Where nFlag=222 And sFormula Like '*c1:2000000000'"), 1);
  ASSERT_EQ(QueryLong(db, "Select Count(*) From KvFormFormula Where nFlag=223 And sFormula Like '*c-2147483648:2147483647'"), 1);
  // A customer in arrears at the cut-off and one payment in December: a row in each list.
  db->Execute("Delete From PDS");
  db->Execute("Delete From KH");
  db->Execute("Insert Into KH(KNO,Na,PID,TEL,ADR,LB,T0,T1,XH,NU) Values('0001','张三','','1','路','1','202611','202611','0',1)");
  db->Execute("Insert Into PDS(KNO,LB,OPR,SFDW,T,T0,T1,NU,MN,MY,ZN) "
              "Values('0001','1','101','01','20261214','202612','202612',1,1,15,0)");

  AnswerFeeOpenDialogs();
  for (int flag : {223, 222}) {
    SCOPED_TRACE(flag);
    boxes.Clear();
    QElapsedTimer timer;
    timer.start();
    CKvDocumentBase* doc = OpenFeeWindow(flag);
    ASSERT_TRUE(doc);
    programtest::ExpectColumnsWithinTheColumnEditor(doc, flag == 223);
    if (HasFatalFailure()) return;
    EXPECT_LT(timer.elapsed(), 10000);
    EXPECT_TRUE(boxes.Texts().isEmpty()) << boxes.Texts().join("|").toStdString();
    auto* form = dynamic_cast<CKvDoc*>(doc);
    ASSERT_TRUE(form);
    ASSERT_EQ(form->GetRowCount(), 1);
    const QStringList row = form->GetRow(0);
    // The customer's own cells filled; the range column, computed, empty.
    EXPECT_EQ(row.value(flag == 223 ? 1 : 2), "张三") << row.join('|').toStdString();
    int ranges = 0;
    for (int p = 0; p < form->m_nVisibleCols; ++p) {
      if (form->GetVisibleColumn(p).m_nKind != CKvColumn::kComputed) continue;
      ++ranges;
      EXPECT_EQ(row.value(p), "") << form->GetVisibleColumn(p).m_strFormula.toStdString();
    }
    EXPECT_EQ(ranges, 1);
    CloseAll();
  }
}

// 数据恢复 of an archive whose 收费明细表 holds a column descriptor past the
// bytes a stored one holds: the form could only arrive without that column,
// so it is left out whole and named in the column editor's words, never
// asked about with the statement the engine refused. Everything else
// arrives, and the list starts again from the module's own form.
TEST_F(ProgramDialogs, RestoreLeavesOutWholeAFormWhoseDescriptorCannotBeStored) {
  // The lists' forms are stored as they first open.
  AnswerFeeOpenDialogs();
  for (int id : {222, 223}) ASSERT_TRUE(OpenFeeWindow(id)) << id;
  CloseAll();
  CKvDatabase* db = owned->GetYearDatabase();
  const long arrears = QueryLong(db, "Select Count(*) From KvFormFormula Where nFlag=223");
  ASSERT_GT(arrears, 0);
  programtest::UnboundFormDescriptors(db);
  db->Execute(programtest::SheetTotalPastTheDescriptorBound());
  const QString media = dir + "/media";
  ASSERT_TRUE(QDir().mkpath(media));
  const QString archive = media + "/测试20261214_2026_wtd.bak";
  ASSERT_TRUE(CKvMDBBak(db).Backup(archive));
  boxes.Queue(KVID_OK);
  ASSERT_TRUE(RestoreThroughTheDialog(main, archive)) << boxes.Texts().join("|").toStdString();
  EXPECT_EQ(boxes.Texts(), QStringList{"下列文档结构未恢复：\n\n收费明细表\n\n　　栏“金额合计”：公式长度超界！"
                                       "\n\n其余数据恢复成功！\n  请退出重新注册。"});
  db = owned->GetYearDatabase();
  ASSERT_TRUE(db->IsOpen());
  for (const char* table : {"KvFormList", "KvFormFormula", "KvFormTopWord", "KvFormHeadNote"})
    EXPECT_EQ(QueryLong(db, QString("Select Count(*) From %1 Where nFlag=222").arg(table)), 0) << table;
  EXPECT_EQ(QueryLong(db, "Select Count(*) From KvFormFormula Where nFlag=223"), arrears);
  EXPECT_EQ(QueryText(db, "Select Na From KH Where KNO='0001'"), "张三");
}

// The stored rows of sub table `sub` of report `no`: its values and its
// catalogue row.
QStringList SubTableRows(CKvDatabase* db, int no, const QString& sub) {
  QStringList rows;
  for (const QString& table : {"qrInfo6", "qrInfo7"}) {
    CKvCursor st = db->PrepareQuery("Select * From " + table + " Where nNo=? And sSubNo=?", {no, sub});
    while (st.Next()) {
      QStringList values;
      for (int c = 0; c < st.ColumnCount(); ++c) values << st.Text(c);
      rows << table + ':' + values.join('|');
    }
  }
  rows.sort();
  return rows;
}

// Two masters of an exchange file sent to report 12, and a sub table of the
// one left out as a repeat sent to 12\1, whichever row comes first: the
// first master arrives; the later one and its sub table are left out and
// named, and the receiver's 12\1 keeps its values, never cut to the layout
// of the other master.
TEST_F(ProgramReportLoad, TheSubTableOfAMasterLeftOutAsARepeatIsLeftOutToo) {
  const struct {
    const char* file;
    int first;     // the master that arrives as 12
    int repeated;  // the master left out, whose sub table 1 goes to 12\1
  } cases[] = {
      {"exchange-sub-of-repeated-master.qrdata", 2, 3},
      {"exchange-sub-of-first-master-second-repeats.qrdata", 3, 2},
  };
  for (const auto& c : cases) {
    CKvDatabase* db = owned->GetYearDatabase();
    CKvqrTableKey::Delete(12, "", db);
    StoreReportWithSubTable(db, 12);
    const QStringList before = SubTableRows(db, 12, "1");

    const QString file = DamagedExchangeFile(c.file);
    const QStringList texts = LoadThroughTheTree(main, boxes, file);
    ASSERT_EQ(texts.size(), 2) << c.file << texts.join("|").toStdString();
    const QString result = texts[1];
    EXPECT_TRUE(result.startsWith("下列报表未能载入（原表号 → 上报表号）：\n")) << result.toStdString();
    EXPECT_TRUE(result.contains(QString("\t%1 → 12 ").arg(c.repeated))) << result.toStdString();
    EXPECT_TRUE(result.contains(QString("（上报表号重复）\n\t%1\\1 → 12\\1 旧子表（母表未载入）\n").arg(c.repeated)))
        << result.toStdString();
    EXPECT_TRUE(result.endsWith("其余报表已载入。")) << result.toStdString();
    EXPECT_EQ(SubTableRows(db, 12, "1"), before) << c.file;

    // Report 12 is the first master of the file.
    CKvqrExchangeTemp sent;
    QString error;
    ASSERT_TRUE(sent.Create(&error));
    ASSERT_TRUE(sent.ReadExchangeFile(file, nullptr));
    CKvqrData first, loaded;
    ASSERT_TRUE(first.LoadFromDb(c.first, "", false, sent.Database()));
    ASSERT_TRUE(loaded.LoadFromDb(12, "", false, db));
    EXPECT_EQ(loaded.m_arCell, first.m_arCell) << c.file;
  }
}

// The size of stored report `no`: "rows x columns", "" when it has no header.
QString ReportSize(CKvDatabase* db, int no) {
  CKvqrData header;
  if (!header.ReadHeaderFromDb(no, db)) return QString();
  return QString("%1 x %2").arg(header.m_nRowNum).arg(header.m_nColNum);
}

// A sub table of the exchange file sent under a report that does not take
// its own master's layout in this load is left out: under the target of
// another master of the file (report 3 went to 14, report 2 to 12), under a
// master sent there while its own is not in the file, and, its master not in
// the file, under the receiver's 2 x 2 master that holds 4 of its 16
// values. The question and the answer name it, and the receiver's sub table
// keeps its values; the masters arrive.
TEST_F(ProgramReportLoad, ASubTableIsLeftOutWhereItsValuesWouldNotStandUnderTheirMaster) {
  const struct {
    const char* file;
    int target;  // the report whose sub table 1 the file's 3\1 goes to
    QStringList arrived;  // the masters that arrive, with their sizes
  } cases[] = {
      {"exchange-sub-under-another-masters-target.qrdata", 12, {"12: 3 x 3", "14: 4 x 4"}},
      {"exchange-sub-without-master-under-a-sent-one.qrdata", 12, {"12: 3 x 3"}},
      {"exchange-sub-without-master-larger-than-receivers.qrdata", 11, {"12: 3 x 3"}},
  };
  CKvDatabase* db = owned->GetYearDatabase();
  for (const auto& c : cases) {
    SCOPED_TRACE(c.file);
    for (int no : {11, 12, 13, 14}) {
      CKvqrTableKey::Delete(no, "", db);
      StoreReportWithSubTable(db, no);
    }
    const QStringList before = SubTableRows(db, c.target, "1");

    const QStringList texts = LoadThroughTheTree(main, boxes, DamagedExchangeFile(c.file));
    ASSERT_EQ(texts.size(), 2) << texts.join("|").toStdString();
    const QString line = QString("\t3\\1 → %1\\1 旧子表").arg(c.target);
    EXPECT_TRUE(texts[0].contains(line + "（母表未载入，不载入）\n")) << texts[0].toStdString();
    EXPECT_EQ(texts[1], "下列报表未能载入（原表号 → 上报表号）：\n" + line + "（母表未载入）\n其余报表已载入。");
    EXPECT_EQ(SubTableRows(db, c.target, "1"), before);
    for (const QString& master : c.arrived) {
      const int no = master.section(':', 0, 0).toInt();
      EXPECT_EQ(QString::number(no) + ": " + ReportSize(db, no), master);
    }
  }
}

// The user changes a master's reporting number in the load list and leaves
// its sub table's: report 3 of the file, sent as 12 with its sub table 3\1 as
// 12\1, now goes to 14 while report 2 goes to 12. Its sub table stays out of
// 12\1, named before and after the load, and 12\1 keeps its values. Sent
// with its master to 12 (report 2 moved to 13), all 16 of its values arrive.
TEST_F(ProgramReportLoad, ASubTableFollowsTheReportingNumberOfItsMasterInTheList) {
  const auto renumber = [](CKvqrExchangeDlg* dlg, const QString& source, const QString& rptNo) {
    EXPECT_EQ(RenumberRow(dlg, source, rptNo), rptNo);
  };
  const QString file = DamagedExchangeFile("exchange-sub-of-repeated-master.qrdata");
  CKvDatabase* db = owned->GetYearDatabase();
  for (int no : {12, 13, 14}) CKvqrTableKey::Delete(no, "", db);
  StoreReportWithSubTable(db, 12);
  const QStringList before = SubTableRows(db, 12, "1");

  QStringList texts = LoadThroughTheTree(main, boxes, file, [&](CKvqrExchangeDlg* dlg) { renumber(dlg, "3", "14"); });
  ASSERT_EQ(texts.size(), 2) << texts.join("|").toStdString();
  EXPECT_TRUE(texts[0].contains("\t3\\1 → 12\\1 旧子表（母表未载入，不载入）\n")) << texts[0].toStdString();
  EXPECT_EQ(texts[1], "下列报表未能载入（原表号 → 上报表号）：\n"
                      "\t3\\1 → 12\\1 旧子表（母表未载入）\n"
                      "其余报表已载入。");
  EXPECT_EQ(SubTableRows(db, 12, "1"), before);
  EXPECT_EQ(ReportSize(db, 12), "3 x 3");
  EXPECT_EQ(ReportSize(db, 14), "4 x 4");

  for (int no : {12, 13, 14}) CKvqrTableKey::Delete(no, "", db);
  StoreReportWithSubTable(db, 12);
  texts = LoadThroughTheTree(main, boxes, file, [&](CKvqrExchangeDlg* dlg) { renumber(dlg, "2", "13"); });
  ASSERT_EQ(texts.size(), 2) << texts.join("|").toStdString();
  EXPECT_EQ(texts[1], "数据载入完毕！");
  EXPECT_EQ(ReportSize(db, 12), "4 x 4");
  CKvqrData sub;
  ASSERT_TRUE(sub.LoadFromDb(12, "1", true, db));
  QStringList values;
  for (int v = 0; v < 16; ++v) values << QString("d3s%1").arg(v);
  EXPECT_EQ(sub.m_arCell, values);
}

// A catalogue row numbered past 32 bits (a file written elsewhere, a typed
// statement) is no report of the tree: report 3 is listed once, as itself,
// never with the far row's name under its number.
TEST_F(ProgramDialogsAsClerk, ACatalogueRowPast32BitsIsNotListedAsASmallNumber) {
  CKvDatabase* db = owned->GetYearDatabase();
  CKvqrData three = qrtest::MakeTable(2, 2);
  three.m_sNa = three.m_sTableNa = "三";
  three.SaveAllToDb(3, "", false, db);
  db->Execute("Insert Into qrInfo7(nNo,sSubNo,sNa,srptNo) Values(4294967299,'','远三','')");
  db->Execute("Insert Into qrInfo7(nNo,sSubNo,sNa,srptNo) Values(4294967299,'1','远子','')");
  auto* tree = main->findChild<CKvqrTree*>();
  ASSERT_TRUE(tree);
  tree->OnCmdMsg(ID_TREE_REFRESH);
  QStandardItem* root = tree->GetModel()->item(0);
  ASSERT_TRUE(root);
  QStringList shown;
  for (int r = 0; r < root->rowCount(); ++r) {
    shown << root->child(r)->text();
    for (int c = 0; c < root->child(r)->rowCount(); ++c) shown << root->child(r)->child(c)->text();
  }
  EXPECT_EQ(shown, QStringList{"(3)三"});
}

// The values of sub table `sub` of report `no` as a report window shows
// them (read under its master, row by row), and the stored ones lying
// outside that master: what a save of the window would take away.
QStringList ShownSubValues(CKvDatabase* db, int no, const QString& sub) {
  CKvqrData shown;
  if (!shown.LoadFromDb(no, sub, true, db)) return {"(no report)"};
  QStringList values;
  for (const QString& cell : shown.m_arCell)
    if (!cell.isEmpty()) values << cell;
  return values;
}
int StoredSubValues(CKvDatabase* db, int no, const QString& sub) {
  return int(QueryLong(db, "Select Count(*) From qrInfo6 Where nNo=? And sSubNo=?", {no, sub}));
}

// A load that gives a master fewer rows or columns names, before it
// writes, each of the receiver's sub tables of it that it leaves as they
// are and that would lose values, with how many: 否 leaves every report as
// it was; 是 loads, and those sub tables keep the values within the new
// master, as shown and as stored. Report 2 of the file goes to the 4 x 4
// report 12 as 3 x 3 (its sub table 3\1 is left out with its master); the
// headerless file's report 3 goes to the 2 x 2 report 13 as 1 x 1.
TEST_F(ProgramReportLoad, ALoadThatCutsAMasterNamesTheSubTablesThatLoseValues) {
  const struct {
    const char* file;
    int size;  // the receivers'
    int no;    // the report cut
    int rows, cols;
  } cases[] = {
      {"exchange-sub-of-repeated-master.qrdata", 4, 12, 3, 3},
      {"exchange-master-headerless.qrdata", 2, 13, 1, 1},
  };
  CKvDatabase* db = owned->GetYearDatabase();
  for (const auto& c : cases) {
    SCOPED_TRACE(c.file);
    StoreReceivers(db, c.size);
    QStringList before;
    for (int no : {11, 12, 13, 14}) before << ReportRows(db, no);
    const int lost = c.size * c.size - c.rows * c.cols;
    QString named = "母表的行列数将改变，下列子表中新母表行列以外的数值将被删除：\n";
    for (int sub : {1, 2})
      named += QString("\t%1\\%2 旧子表（%3行%4栏以外的%5个数值）\n").arg(c.no).arg(sub).arg(c.rows).arg(c.cols).arg(lost);
    named += "载入吗？";

    QStringList texts = LoadThroughTheTree(main, boxes, DamagedExchangeFile(c.file), {}, KVID_NO);
    ASSERT_EQ(texts.size(), 1) << texts.join("|").toStdString();
    EXPECT_TRUE(texts[0].endsWith(named)) << texts[0].toStdString();
    QStringList after;
    for (int no : {11, 12, 13, 14}) after << ReportRows(db, no);
    EXPECT_EQ(after, before);

    texts = LoadThroughTheTree(main, boxes, DamagedExchangeFile(c.file));
    ASSERT_EQ(texts.size(), 2) << texts.join("|").toStdString();
    EXPECT_TRUE(texts[0].endsWith(named)) << texts[0].toStdString();
    EXPECT_EQ(ReportSize(db, c.no), QString("%1 x %2").arg(c.rows).arg(c.cols));
    for (int sub : {1, 2}) {
      QStringList kept;
      for (int r = 0; r < c.rows; ++r)
        for (int col = 0; col < c.cols; ++col) kept << QString("s%1-%2").arg(sub).arg(r * c.size + col);
      EXPECT_EQ(ShownSubValues(db, c.no, QString::number(sub)), kept) << sub;
      EXPECT_EQ(StoredSubValues(db, c.no, QString::number(sub)), kept.size()) << sub;
    }
  }
}

// The values d3s0 … d3s15 of report 3's sub table in the damaged files, row
// by row.
QStringList SentSubValues() {
  QStringList values;
  for (int v = 0; v < 16; ++v) values << QString("d3s%1").arg(v);
  return values;
}

// A sub table arrives with its own master wherever that master goes in the
// load, at a number the receiver does not have too: reports 2 and 3 go to
// new reports 15 and 16, and 3\1 to 16\1 under its master. The list shows
// it loadable, the question names it, and all its values arrive.
TEST_F(ProgramReportLoad, ASubTableArrivesWithItsMasterAtANewNumber) {
  CKvDatabase* db = owned->GetYearDatabase();
  StoreReceivers(db, 2);
  QList<int> images;
  const QStringList texts = LoadThroughTheTree(
      main, boxes, DamagedExchangeFile("exchange-masters-to-new-reports-sub-with-its-own.qrdata"),
      [&](CKvqrExchangeDlg* dlg) {
        for (int r = 0; r < dlg->m_pList->GetItemCount(); ++r) images << dlg->m_pList->GetModel()->Image(r);
      });
  EXPECT_EQ(images, QList<int>({0, 0, 0}));
  ASSERT_EQ(texts.size(), 2) << texts.join("|").toStdString();
  EXPECT_EQ(texts[0], "将载入下列报表（原表号 → 上报表号）：\n\t2 → 15 丁二\n\t3 → 16 丁三\n\t3\\1 → 16\\1 东区\n载入吗？");
  EXPECT_EQ(texts[1], "数据载入完毕！");
  EXPECT_EQ(ReportSize(db, 16), "4 x 4");
  EXPECT_EQ(ShownSubValues(db, 16, "1"), SentSubValues());
}

// A sub table whose master is in the exchange file but not in this load (a
// user took the master's row out, to keep the master as edited since it
// first arrived): it arrives where the receiver's master has the rows and
// columns of its own master in the file, with the levels above it made;
// under a master of other rows and columns it is left out and named.
TEST_F(ProgramReportLoad, ASubTableWhoseMasterIsNotInTheLoadArrivesUnderItsOwnLayout) {
  CKvDatabase* db = owned->GetYearDatabase();
  StoreReceivers(db, 2);
  const QString file = DamagedExchangeFile("exchange-masters-to-new-reports-sub-with-its-own.qrdata");
  // The masters first, alone.
  QStringList texts = LoadThroughTheTree(main, boxes, file, [](CKvqrExchangeDlg* dlg) {
    EXPECT_TRUE(DeleteRow(dlg, "3\\1"));
  });
  ASSERT_EQ(texts.size(), 2) << texts.join("|").toStdString();
  EXPECT_EQ(texts[1], "数据载入完毕！");
  ASSERT_EQ(ReportSize(db, 16), "4 x 4");

  // Then the sub table alone, its masters' rows taken out of the list, sent
  // to `rptNo`: a level deeper under 16.
  const auto subTableAlone = [&](const QString& rptNo) {
    return LoadThroughTheTree(main, boxes, file, [rptNo](CKvqrExchangeDlg* dlg) {
      EXPECT_TRUE(DeleteRow(dlg, "2"));
      EXPECT_TRUE(DeleteRow(dlg, "3"));
      EXPECT_EQ(RenumberRow(dlg, "3\\1", rptNo), rptNo);
    });
  };
  texts = subTableAlone("16\\9\\2");
  ASSERT_EQ(texts.size(), 2) << texts.join("|").toStdString();
  EXPECT_EQ(texts[0], "将载入下列报表（原表号 → 上报表号）：\n\t3\\1 → 16\\9\\2 东区\n\t（空子表） → 16\\9 ?\n载入吗？");
  EXPECT_EQ(texts[1], "数据载入完毕！");
  EXPECT_EQ(ShownSubValues(db, 16, "9\\2"), SentSubValues());
  EXPECT_EQ(QueryText(db, "Select sNa From qrInfo7 Where nNo=16 And sSubNo='9'"), "?");

  // Under the receiver's 2 x 2 report 12: named, and 12\1 keeps its values.
  const QStringList kept = SubTableRows(db, 12, "1");
  texts = subTableAlone("12\\1");
  ASSERT_EQ(texts.size(), 2) << texts.join("|").toStdString();
  EXPECT_EQ(texts[0], "将载入下列报表（原表号 → 上报表号）：\n\t3\\1 → 12\\1 旧子表（母表未载入，不载入）\n载入吗？");
  EXPECT_EQ(texts[1], "下列报表未能载入（原表号 → 上报表号）：\n\t3\\1 → 12\\1 旧子表（母表未载入）\n");
  EXPECT_EQ(SubTableRows(db, 12, "1"), kept);
}

// Every row of the list a load leaves out is named in the question and in
// the result with why: a sub table sent to report 99, which the receiver
// does not have; and, from the files whose report 3 counts 2 rows or none
// while its cells and its sub table fill 4 x 4, report 3, which would arrive
// cut, with its sub table. Report 14 and its sub tables stay as they were;
// the rest arrives.
TEST_F(ProgramReportLoad, EveryRowALoadLeavesOutIsNamedWithWhy) {
  const struct {
    const char* file;
    QStringList leftOut;  // the lines of the question and the result, "（why" …
  } cases[] = {
      {"exchange-sub-to-a-report-the-receiver-lacks.qrdata", {"\t3\\1 → 99\\1 丁三（母表不存在"}},
      {"exchange-master-rows-counted-2-of-4.qrdata",
       {"\t3 → 14 丁三（报表数据超出行列范围", "\t3\\1 → 14\\1 旧子表（母表未载入"}},
      {"exchange-master-rows-counted-0.qrdata",
       {"\t3 → 14 丁三（报表数据超出行列范围", "\t3\\1 → 14\\1 旧子表（母表未载入"}},
  };
  CKvDatabase* db = owned->GetYearDatabase();
  for (const auto& c : cases) {
    SCOPED_TRACE(c.file);
    StoreReceivers(db, 2);
    const QStringList before = ReportRows(db, 14);
    const QStringList texts = LoadThroughTheTree(main, boxes, DamagedExchangeFile(c.file));
    ASSERT_EQ(texts.size(), 2) << texts.join("|").toStdString();
    QString asked, answered = "下列报表未能载入（原表号 → 上报表号）：\n";
    for (const QString& line : c.leftOut) {
      asked += line + "，不载入）\n";
      answered += line + "）\n";
    }
    EXPECT_TRUE(texts[0].contains(asked)) << texts[0].toStdString();
    EXPECT_EQ(texts[1], answered + "其余报表已载入。");
    EXPECT_EQ(ReportSize(db, 12), "3 x 3");
    if (c.leftOut.size() > 1) {
      EXPECT_EQ(ReportRows(db, 14), before);
    }
    EXPECT_EQ(QueryLong(db, "Select Count(*) From qrInfo7 Where nNo=99"), 0);
  }
}

// Reporting numbers that name no report, "0" and one past an int, are
// refused in the list as its other invalid numbers are, typed or sent in
// the file: the question and the result name such rows, and no report 0
// or 2147483647 is made.
TEST_F(ProgramReportLoad, ReportingNumbersOfNoReportAreRefused) {
  CKvDatabase* db = owned->GetYearDatabase();
  StoreReceivers(db, 2);
  const QString sent = DamagedExchangeFile("exchange-sub-to-a-report-the-receiver-lacks.qrdata");
  QStringList typed;
  QStringList texts = LoadThroughTheTree(main, boxes, sent, [&](CKvqrExchangeDlg* dlg) {
    for (const QString& number : {QString("0"), QString("99999999999")}) {
      boxes.Clear();
      boxes.Queue(KVID_OK);  // 上报表号中有非法字符！
      const QString kept = RenumberRow(dlg, "2", number);
      typed << kept + "|" + boxes.Texts().join("|");
    }
  });
  EXPECT_EQ(typed, QStringList({"12|上报表号中有非法字符！", "12|上报表号中有非法字符！"}));
  ASSERT_EQ(texts.size(), 2) << texts.join("|").toStdString();

  // The same numbers in a file, its sub table sent to the 2 x 2 report 12.
  const QString file = dir + "/numbers.qrdata";
  {
    CKvqrExchangeTemp temp;
    QString error;
    ASSERT_TRUE(temp.Create(&error));
    ASSERT_TRUE(temp.ReadExchangeFile(sent, nullptr));
    temp.Database()->Execute("Update qrInfo7 Set srptNo='0' Where nNo=2");
    temp.Database()->Execute("Update qrInfo7 Set srptNo='99999999999' Where nNo=3 And sSubNo=''");
    temp.Database()->Execute("Update qrInfo7 Set srptNo='12\\1' Where nNo=3 And sSubNo='1'");
    ASSERT_TRUE(temp.WriteExchangeFile(file, nullptr));
  }
  StoreReceivers(db, 2);
  texts = LoadThroughTheTree(main, boxes, file);
  ASSERT_EQ(texts.size(), 2) << texts.join("|").toStdString();
  EXPECT_EQ(texts[0], "将载入下列报表（原表号 → 上报表号）：\n"
                      "\t3\\1 → 12\\1 旧子表（母表未载入，不载入）\n"
                      "\t2 → 0 丁二（上报表号中有非法字符，不载入）\n"
                      "\t3 → 99999999999 丁三（上报表号中有非法字符，不载入）\n"
                      "载入吗？");
  EXPECT_EQ(texts[1], "下列报表未能载入（原表号 → 上报表号）：\n"
                      "\t3\\1 → 12\\1 旧子表（母表未载入）\n"
                      "\t2 → 0 丁二（上报表号中有非法字符）\n"
                      "\t3 → 99999999999 丁三（上报表号中有非法字符）\n");
  EXPECT_EQ(QueryLong(db, "Select Count(*) From qrInfo7 Where nNo=0 Or nNo=2147483647"), 0);
}

// One damaged byte of an exchange file (a column of its variables' table
// renamed) leaves the rows of that table with no place in the scratch file.
// The report they belong to is refused whole in the program's words, with
// its sub table, never asked about with a statement; the other report
// arrives.
TEST_F(ProgramReportLoad, AReportWhoseRowsADamagedByteSpoilsIsRefusedInWords) {
  CKvDatabase* db = owned->GetYearDatabase();
  StoreReceivers(db, 2);
  const QString file = dir + "/damaged.qrdata";
  {
    CKvqrExchangeTemp temp;
    QString error;
    ASSERT_TRUE(temp.Create(&error));
    ASSERT_TRUE(temp.ReadExchangeFile(DamagedExchangeFile("exchange-masters-to-new-reports-sub-with-its-own.qrdata"),
                                      nullptr));
    temp.Database()->Execute("Delete From KVVAR Where nSoft=3 And nNo=2");  // report 2 keeps no variables
    ASSERT_TRUE(temp.WriteExchangeFile(file, nullptr));
  }
  QFile f(file);
  ASSERT_TRUE(f.open(QIODevice::ReadWrite));
  QByteArray bytes = f.readAll();
  const qsizetype block = bytes.indexOf("KVVAR(");
  ASSERT_GE(block, 0);
  const qsizetype column = bytes.indexOf("SEXP", block);
  ASSERT_GT(column, block);
  bytes[column + 3] = 'Q';
  ASSERT_TRUE(f.seek(0));
  ASSERT_EQ(f.write(bytes), bytes.size());
  f.close();

  QStringList opened;
  const QStringList texts = LoadThroughTheTree(main, boxes, file, [&](CKvqrExchangeDlg*) { opened = boxes.Texts(); });
  ASSERT_EQ(opened.size(), 1) << opened.join("|").toStdString();
  EXPECT_TRUE(opened[0].startsWith("已成功打开报表数据文件")) << opened[0].toStdString();
  ASSERT_EQ(texts.size(), 2) << texts.join("|").toStdString();
  EXPECT_EQ(texts[0], "将载入下列报表（原表号 → 上报表号）：\n"
                      "\t2 → 15 丁二\n"
                      "\t3 → 16 丁三（报表数据不完整，不载入）\n"
                      "\t3\\1 → 16\\1 东区（母表未载入，不载入）\n"
                      "载入吗？");
  EXPECT_EQ(texts[1], "下列报表未能载入（原表号 → 上报表号）：\n"
                      "\t3 → 16 丁三（报表数据不完整）\n"
                      "\t3\\1 → 16\\1 东区（母表未载入）\n"
                      "其余报表已载入。");
  EXPECT_EQ(ReportSize(db, 15), "3 x 3");
  EXPECT_EQ(QueryLong(db, "Select Count(*) From qrInfo7 Where nNo=16"), 0);
}

// 数据恢复 of an archive whose table of form columns names a column the
// schema does not have (nFlag renamed, one damaged name): no form of the
// archive can be read whole, so each is left out whole and named, never
// asked about with a statement, and the form the current file has under its
// key stays as it was (收费明细表 was renamed since the backup). The rest of
// the archive arrives.
TEST_F(ProgramDialogs, RestoreKeepsTheCurrentFormsWhereTheArchivesCannotBeRead) {
  AnswerFeeOpenDialogs();
  for (int id : {221, 222, 223}) ASSERT_TRUE(OpenFeeWindow(id)) << id;
  CloseAll();
  CKvDatabase* db = owned->GetYearDatabase();
  const QString media = dir + "/media";
  ASSERT_TRUE(QDir().mkpath(media));
  const QString archive = media + "/测试20261214_2026_wtd.bak";
  ASSERT_TRUE(CKvMDBBak(db).Backup(archive));
  {
    QFile f(archive);
    ASSERT_TRUE(f.open(QIODevice::ReadWrite));
    QByteArray bytes = f.readAll();
    const qsizetype at = bytes.indexOf("KvFormFormula(nFlag,");
    ASSERT_GE(at, 0);
    bytes[at + int(strlen("KvFormFormula(nFla"))] = 'X';
    ASSERT_TRUE(f.seek(0));
    ASSERT_EQ(f.write(bytes), bytes.size());
  }
  // The forms of the archive, as its list rows name them.
  QString named;
  {
    CKvCursor st = db->PrepareQuery("Select nFlag,nForm From KvFormList Order By nFlag,nForm");
    while (st.Next())
      named += KvStoredFormTitle(db, int(st.Long(0)), int(st.Long(1))) +
               "\n\n　　栏的定义已损坏！\n　　保留当前的文档结构。\n\n";
  }
  ASSERT_FALSE(named.isEmpty());
  db->Execute("Update KvFormList Set sFna='本单位收费明细表' Where nFlag=222");
  db->Execute("Delete From KvFormFormula Where nFlag=222 And nCol=9");
  db->Execute("Update KH Set Na='李四' Where KNO='0001'");
  QStringList current;
  for (const char* table : {"KvFormList", "KvFormFormula", "KvFormTopWord", "KvFormHeadNote"})
    current << QString::number(QueryLong(db, QString("Select Count(*) From %1").arg(table)));
  current << QueryText(db, "Select sFna From KvFormList Where nFlag=222");

  boxes.Queue(KVID_OK);
  ASSERT_TRUE(RestoreThroughTheDialog(main, archive)) << boxes.Texts().join("|").toStdString();
  EXPECT_EQ(boxes.Texts(), QStringList{"下列文档结构未恢复：\n\n" + named + "其余数据恢复成功！\n  请退出重新注册。"});
  db = owned->GetYearDatabase();
  ASSERT_TRUE(db->IsOpen());
  QStringList restored;
  for (const char* table : {"KvFormList", "KvFormFormula", "KvFormTopWord", "KvFormHeadNote"})
    restored << QString::number(QueryLong(db, QString("Select Count(*) From %1").arg(table)));
  restored << QueryText(db, "Select sFna From KvFormList Where nFlag=222");
  EXPECT_EQ(restored, current);
  EXPECT_EQ(QueryText(db, "Select Na From KH Where KNO='0001'"), "张三");
}

// 数据恢复 of an archive holding a column descriptor of exactly the bytes a
// stored one holds, as the column editor takes it: the form arrives whole.
TEST_F(ProgramDialogs, RestoreTakesADescriptorOfTheMostBytesAStoredOneHolds) {
  AnswerFeeOpenDialogs();
  ASSERT_TRUE(OpenFeeWindow(222));
  CloseAll();
  CKvDatabase* db = owned->GetYearDatabase();
  db->Execute(programtest::SheetTotalAtTheDescriptorBound());
  const QString total = "Select sFormula From KvFormFormula Where nFlag=222 And sFormula Like '金额合计*'";
  const QString descriptor = QueryText(db, total);
  ASSERT_EQ(kvgbk::Length(descriptor), kKvDescriptorBytes);
  const QString media = dir + "/media";
  ASSERT_TRUE(QDir().mkpath(media));
  const QString archive = media + "/测试20261214_2026_wtd.bak";
  ASSERT_TRUE(CKvMDBBak(db).Backup(archive));
  db->Execute("Update KvFormFormula Set sFormula='金额合计/NUMBER/RIGHT/12/0/#c1' Where nFlag=222 And sFormula Like '金额合计*'");
  boxes.Queue(KVID_OK);
  ASSERT_TRUE(RestoreThroughTheDialog(main, archive)) << boxes.Texts().join("|").toStdString();
  EXPECT_EQ(boxes.Texts(), QStringList{"数据恢复成功！\n  请退出重新注册。"});
  db = owned->GetYearDatabase();
  ASSERT_TRUE(db->IsOpen());
  EXPECT_EQ(QueryText(db, total), descriptor);
}

}  // namespace
