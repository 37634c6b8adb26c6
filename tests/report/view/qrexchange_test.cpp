// Report exchange: export from one yearly data file, load into another, the
// load plan, the reporting-number edits, the refusals, cut exchange files,
// the dialog's tree and menus, and the report tree's commands.
#include <gtest/gtest.h>

#include <QApplication>
#include <QFile>
#include <QLineEdit>
#include <QMenu>
#include <QStandardItem>
#include <QStandardItemModel>
#include <QTest>
#include <QTimer>

#include "app/yearfixture.h"
#include "data/syscsrecord.h"
#include "framework/kvcommands.h"
#include "framework/kvmessagebox.h"
#include "report/data/kvqrdata.h"
#include "report/data/qrexchange.h"
#include "report/data/qrfixture.h"
#include "report/view/qrdatatype.h"
#include "report/view/qrexchangedlg.h"
#include "report/view/qrtree.h"
#include "res/kvresid.h"
#include "util/kvpathname.h"

namespace {

class ExchangeTest : public yeartest::YearFileTest {
 protected:
  void SetUp() override {
    YearFileTest::SetUp();
    module = new CQrDataType;
    module->Initialize();
    ASSERT_TRUE(OpenDataFile(&sender, yeartest::MakeYearFile(app, dir, 2025, "send.wtd")));
    ASSERT_TRUE(OpenDataFile(&receiver, yeartest::MakeYearFile(app, dir, 2026, "receive.wtd")));
    // Master 5 with texts, a variable and a password; its sub table 3.
    CKvqrData master = qrtest::MakeTable(2, 2);
    master.m_sNa = master.m_sTableNa = "收入表";
    master.m_arCell = {"a", "b\x01" "=1", "c", "d"};
    master.m_arColWidth = {300, 410};
    master.m_sWritePsd = CKvqrData::MakeReportPassword("pw");
    master.m_varTable.m_nModule = 3;
    master.m_varTable.Add(CKvFormulaVar("#率", "0.5", 4, "税率"));
    master.SaveAllToDb(5, "", false, &sender);
    CKvqrData sub = qrtest::MakeTable(2, 2);
    sub.m_sTableNa = "月";
    sub.m_arCell = {"1", "", "", "4"};
    sub.WriteSubValues(5, "3", true, &sender);
    CKvqrData other = qrtest::MakeTable(1, 1);
    other.m_sNa = other.m_sTableNa = "支出表";
    other.SaveAllToDb(6, "", false, &sender);
    file = dir + "/out.qrdata";
  }

  std::unique_ptr<CKvqrExchangeDlg> Open(int mode, CKvDatabase* db) {
    auto dlg = std::make_unique<CKvqrExchangeDlg>(mode, db);
    dlg->m_chooseFile = [this](bool, QString* path) {
      proposed << *path;
      if (chosen.isEmpty()) return false;
      *path = chosen;
      return true;
    };
    dlg->m_askPassword = [this](const QString& name, const QString&) {
      asked << name;
      return passwordRight;
    };
    dlg->show();
    return dlg;
  }
  static QLineEdit* Unit(CKvqrExchangeDlg& dlg) {
    return qobject_cast<QLineEdit*>(dlg.GetDlgItem(IDC_QR_EXCHANGE_UNIT));
  }
  static QStringList Row(CKvqrExchangeList* list, int row) {
    return {list->GetItemText(row, 0), list->GetItemText(row, 1), list->GetItemText(row, 2),
            QString::number(list->GetModel()->Image(row))};
  }
  // Exports master 5 as 12 and its sub table 3 as 12\7 from unit 东区.
  void Export() {
    auto dlg = Open(CKvqrExchangeDlg::kExport, &sender);
    dlg->m_pList->AddReport(5, "");
    dlg->m_pList->AddReport(5, "3");
    ASSERT_TRUE(dlg->m_pList->OnEndLabelEdit(0, "12"));
    ASSERT_TRUE(dlg->m_pList->OnEndLabelEdit(1, "12\\7"));
    Unit(*dlg)->setText("东区");
    chosen = file;
    dlg->OnBrowse();
    boxes.Clear();
    boxes.Queue(KVID_OK);
    dlg->accept();
    ASSERT_EQ(boxes.Texts(), QStringList{"已成功地将报表卸出到文件：\n\t" + file + "！"});
    boxes.Clear();
  }
  QStringList Keys(CKvDatabase* db) {
    CKvqrTableKeyArray keys;
    CKvqrTableKey::ListKeys("Order By nNo,sSubNo", keys, db);
    QStringList out;
    for (const CKvqrTableKey& k : keys) out << QString("%1|%2|%3|%4").arg(k.nNo).arg(k.sSubNo, k.sNa, k.srptNo);
    return out;
  }

  CQrDataType* module = nullptr;
  CKvDatabase sender, receiver;
  QString file, chosen;
  QStringList proposed, asked;
  bool passwordRight = true;
  kvtest::MessageBoxRecorder boxes;
};

}  // namespace

TEST_F(ExchangeTest, ExportThenLoadRoundTripBetweenTwoYearlyFiles) {
  {
    auto dlg = Open(CKvqrExchangeDlg::kExport, &sender);
    EXPECT_EQ(dlg->windowTitle(), "导出报表");
    // The tree's open command adds the selected table, once.
    dlg->m_pTree->m_arSelPath = {"5"};
    dlg->m_pTree->Refill();
    dlg->m_pTree->setFocus();
    QTest::keyClick(dlg->m_pTree, Qt::Key_O, Qt::ControlModifier);
    QTest::keyClick(dlg->m_pTree, Qt::Key_O, Qt::ControlModifier);
    ASSERT_EQ(dlg->m_pList->GetItemCount(), 1);
    EXPECT_EQ(Row(dlg->m_pList, 0), QStringList({"", "5", "收入表", "0"}));
    dlg->m_pList->AddReport(5, "3");
    dlg->m_pList->AddReport(9, "");  // not stored: nothing
    EXPECT_EQ(Row(dlg->m_pList, 1), QStringList({"", "5\\3", "收入表", "0"}));
    EXPECT_TRUE(dlg->m_pList->OnEndLabelEdit(0, " 12\t"));
    EXPECT_TRUE(dlg->m_pList->OnEndLabelEdit(1, "12\\7"));
    // Selecting a row selects its table in the tree and back.
    dlg->m_pList->SelectOnly(1);
    QStringList path;
    dlg->m_pTree->GetItemPath(path);
    EXPECT_EQ(path, QStringList({"5", "3"}));

    Unit(*dlg)->setText("东区");
    dlg->OnBrowse();  // cancelled: nothing changes
    EXPECT_EQ(proposed, QStringList{GetDocumentsFolder() + "/东区报表数据.qrdata"});
    chosen = file;
    dlg->OnBrowse();
    boxes.Queue(KVID_OK);
    dlg->accept();
    EXPECT_EQ(boxes.Texts(), QStringList{"已成功地将报表卸出到文件：\n\t" + file + "！"});
    EXPECT_TRUE(dlg->isVisible());  // OK never closes
    boxes.Clear();
  }
  // The sender's catalogue keeps the reporting numbers; the file holds the
  // two tables under their own numbers, and the unit.
  EXPECT_EQ(Keys(&sender), QStringList({"5||收入表|12", "5|3|月|12\\7", "6||支出表|"}));
  {
    CKvqrExchangeTemp temp;
    QString error;
    ASSERT_TRUE(temp.Create(&error));
    ASSERT_TRUE(temp.ReadExchangeFile(file, nullptr));
    EXPECT_EQ(Keys(temp.Database()), QStringList({"5||收入表|12", "5|3|收入表|12\\7"}));
    EXPECT_EQ(temp.UnitName(), "东区");
  }

  auto dlg = Open(CKvqrExchangeDlg::kLoad, &receiver);
  EXPECT_EQ(dlg->windowTitle(), "载入报表");
  chosen = file;
  boxes.Queue(KVID_OK);  // 已成功打开报表数据文件
  dlg->OnBrowse();
  EXPECT_EQ(boxes.Texts(), QStringList{"已成功打开报表数据文件：\n\t" + file + "，\n请选择要载入的报表！"});
  EXPECT_EQ(Unit(*dlg)->text(), "东区");
  ASSERT_EQ(dlg->m_pList->GetItemCount(), 2);
  EXPECT_EQ(Row(dlg->m_pList, 0), QStringList({"12", "5", "收入表", "0"}));
  EXPECT_EQ(Row(dlg->m_pList, 1), QStringList({"12\\7", "5\\3", "收入表", "1"}));  // no master 12 yet
  boxes.Clear();

  // First OK: master 12 only (its sub table waits for its master).
  boxes.Queue(KVID_YES);
  boxes.Queue(KVID_OK);  // 数据载入完毕！
  dlg->accept();
  ASSERT_EQ(boxes.Texts().size(), 2);
  EXPECT_TRUE(boxes.Texts()[0].contains("5 → 12 收入表")) << boxes.Texts()[0].toStdString();
  EXPECT_FALSE(boxes.Texts()[0].contains("覆盖已有报表"));
  EXPECT_EQ(boxes.Texts()[1], "数据载入完毕！");
  EXPECT_TRUE(dlg->isVisible());
  EXPECT_EQ(Keys(&receiver), QStringList{"12||收入表|"});
  EXPECT_EQ(dlg->m_pList->GetModel()->Image(1), 0);  // loadable now
  CKvqrData loaded, original;
  ASSERT_TRUE(loaded.LoadFromDb(12, "", false, &receiver));
  ASSERT_TRUE(original.LoadFromDb(5, "", false, &sender));
  EXPECT_EQ(loaded.m_arCell, original.m_arCell);
  EXPECT_EQ(loaded.m_arColWidth, original.m_arColWidth);
  EXPECT_EQ(loaded.m_sWritePsd, original.m_sWritePsd);
  EXPECT_EQ(loaded.m_varTable.GetCount(), 1);
  boxes.Clear();

  // Second OK: master 12 again (now overwritten, its password asked) and
  // sub table 12\7 named after the unit.
  boxes.Queue(KVID_YES);
  boxes.Queue(KVID_OK);  // 数据载入完毕！
  dlg->accept();
  ASSERT_EQ(boxes.Texts().size(), 2);
  EXPECT_TRUE(boxes.Texts()[0].contains("覆盖已有报表"));
  EXPECT_EQ(asked, QStringList{"收入表"});
  EXPECT_EQ(Keys(&receiver), QStringList({"12||收入表|", "12|7|东区|"}));
  CKvqrData values;
  ASSERT_TRUE(values.LoadFromDb(12, "7", true, &receiver));
  EXPECT_EQ(values.m_arCell, QStringList({"1", "", "", "4"}));
}

TEST_F(ExchangeTest, LoadPlanKindsMissingLevelsAndOverwrites) {
  // The receiver has master 12 (with sub table 7\1 holding a value) and 30.
  CKvqrData m = qrtest::MakeTable(2, 2);
  m.m_sNa = m.m_sTableNa = "旧表";
  m.SaveAllToDb(12, "", false, &receiver);
  CKvqrData s = qrtest::MakeTable(2, 2);
  s.m_sTableNa = "旧子表";
  s.m_arCell = {"x", "", "", ""};
  s.WriteSubValues(12, "9", true, &receiver);
  Export();
  CKvqrExchangeTemp temp;
  QString error;
  ASSERT_TRUE(temp.Create(&error));
  ASSERT_TRUE(temp.ReadExchangeFile(file, nullptr));

  const KvqrExchangeRows rows = {
      {"12\\7\\2", "5\\3", "收入表"},  // missing level 12\7
      {"12\\9", "5\\3", "收入表"},     // existing sub table: keeps its name
      {"13", "5\\3", "收入表"},        // sub table to a master
      {"12\\8", "5", "收入表"},        // master to a sub table
      {"40\\1", "5\\3", "收入表"},     // master 40 not stored
      {"1x", "5", "收入表"},           // not a reporting number
      {"12", "5", "新名"},
  };
  const KvqrLoadPlan plan = QrBuildLoadPlan(rows, "东区", &receiver);
  QStringList targets, sources;
  for (const CKvqrTableKey& k : plan.targets) targets << QString("%1|%2|%3|%4").arg(k.nNo).arg(k.sSubNo, k.sNa, k.srptNo);
  for (const CKvqrTableKey& k : plan.sources) sources << QString("%1|%2").arg(k.nNo).arg(k.sSubNo);
  EXPECT_EQ(targets, QStringList({"12|7\\2|东区|", "12|9|旧子表|", "12||新名|", "12|7|?|"}));
  EXPECT_EQ(sources, QStringList({"5|3", "5|3", "5|", "0|"}));
  // The tree's keys: the stored master above the targets, then the targets.
  QStringList shown;
  for (const CKvqrTableKey& k : plan.existing) shown << QString("%1|%2").arg(k.nNo).arg(k.sSubNo);
  EXPECT_EQ(shown, QStringList({"12|7\\2", "12|9", "12|", "12|7"}));
  EXPECT_TRUE(QrPlanOverwrites(plan, 1, &receiver));
  EXPECT_FALSE(QrPlanOverwrites(plan, 0, &receiver));

  // Rows that cannot be loaded.
  EXPECT_FALSE(QrCheckExchangeRow("5\\3", "13", &receiver));
  EXPECT_FALSE(QrCheckExchangeRow("5", "12\\8", &receiver));
  EXPECT_FALSE(QrCheckExchangeRow("5", "", &receiver));
  EXPECT_FALSE(QrCheckExchangeRow("5\\3", "40\\1", &receiver));
  EXPECT_TRUE(QrCheckExchangeRow("5\\3", "12\\7\\2", &receiver));
  EXPECT_TRUE(QrCheckExchangeRow("5", "40", &receiver));

  // Passwords guard changes: the modify-rights one, else the read-only one.
  CKvqrData readOnly = qrtest::MakeTable(1, 1);
  readOnly.m_sNa = "只读";
  readOnly.m_sReadPsd = CKvqrData::MakeReportPassword("r");
  readOnly.SaveAllToDb(30, "", false, &receiver);
  const KvqrLoadPlan guarded = QrBuildLoadPlan({{"30", "5", "甲"}, {"31", "5", "乙"}, {"12", "5", "丙"}}, "", &receiver);
  const QList<KvqrProtectedReport> asks = QrProtectedTargets(guarded, &receiver);
  ASSERT_EQ(asks.size(), 1);
  EXPECT_EQ(asks[0].nNo, 30);
  EXPECT_EQ(asks[0].sName, "只读");
  EXPECT_TRUE(CKvqrData::CheckReportPassword(asks[0].sStoredPassword, "r"));

  EXPECT_EQ(QrLoadReports(plan, temp.Database(), &receiver), 4);
  EXPECT_EQ(Keys(&receiver), QStringList({"12||新名|", "12|7|?|", "12|7\\2|东区|", "12|9|旧子表|", "30||只读|"}));
  CKvqrData v;
  ASSERT_TRUE(v.LoadFromDb(12, "7", true, &receiver));
  EXPECT_EQ(v.m_arCell, QStringList({"", "", "", ""}));  // the level has no values
  ASSERT_TRUE(v.LoadFromDb(12, "9", true, &receiver));
  EXPECT_EQ(v.m_arCell, QStringList({"1", "", "", "4"}));  // values replaced
}

TEST_F(ExchangeTest, ReportingNumbersEditedInPlace) {
  boxes.Queue(KVID_OK, 6);  // 上报表号中有非法字符！
  auto dlg = Open(CKvqrExchangeDlg::kExport, &sender);
  CKvqrExchangeList* list = dlg->m_pList;
  list->AddReport(6, "");
  ASSERT_TRUE(list->OnEndLabelEdit(0, "3"));
  for (const char* bad : {"3\\\\1", "\\3", "3\\", "3\\01", "3a", "第3"}) {
    boxes.Clear();
    EXPECT_FALSE(list->OnEndLabelEdit(0, bad)) << bad;
    EXPECT_EQ(boxes.Texts(), QStringList{"上报表号中有非法字符！"}) << bad;
    EXPECT_EQ(list->GetItemText(0, 0), "3");
  }
  boxes.Clear();
  EXPECT_FALSE(list->OnEndLabelEdit(0, "3\r\n"));  // unchanged
  EXPECT_TRUE(list->OnEndLabelEdit(0, "3\\10\\2"));
  EXPECT_TRUE(list->OnEndLabelEdit(0, ""));
  EXPECT_TRUE(boxes.Calls().isEmpty());

  // Ctrl+M opens the editor over the row; Enter takes the text, Escape drops it.
  list->SelectOnly(0);
  list->GetReportView()->setFocus();
  QTest::keyClick(list->GetReportView(), Qt::Key_M, Qt::ControlModifier);
  ASSERT_TRUE(list->GetLabelEditor());
  list->GetLabelEditor()->setText("8\\1");
  QTest::keyClick(list->GetLabelEditor(), Qt::Key_Return);
  EXPECT_EQ(list->GetItemText(0, 0), "8\\1");
  EXPECT_TRUE(dlg->isVisible());
  list->OnModifyItem();
  ASSERT_TRUE(list->GetLabelEditor());
  list->GetLabelEditor()->setText("9");
  QTest::keyClick(list->GetLabelEditor(), Qt::Key_Escape);
  EXPECT_EQ(list->GetItemText(0, 0), "8\\1");
  EXPECT_TRUE(dlg->isVisible());

  // In load mode a new number decides the row's image and the tree's target.
  Export();
  auto load = Open(CKvqrExchangeDlg::kLoad, &receiver);
  chosen = file;
  boxes.Queue(KVID_OK);  // 已成功打开报表数据文件
  load->OnBrowse();
  EXPECT_TRUE(load->m_pList->OnEndLabelEdit(0, "20\\1"));
  EXPECT_EQ(load->m_pList->GetModel()->Image(0), 1);
  EXPECT_TRUE(load->m_pList->OnEndLabelEdit(0, "20"));
  EXPECT_EQ(load->m_pList->GetModel()->Image(0), 0);
  QStringList path;
  load->m_pTree->GetItemPath(path);
  EXPECT_EQ(path, QStringList{"20"});
  // Delete takes the row away; the next becomes the selected one.
  load->m_pList->SelectOnly(0);
  load->m_pList->OnDeleteItem();
  ASSERT_EQ(load->m_pList->GetItemCount(), 1);
  EXPECT_EQ(load->m_pList->GetFirstSelectedItem(), 0);
}

TEST_F(ExchangeTest, RefusalsLeaveEverythingAsItWas) {
  auto exp = Open(CKvqrExchangeDlg::kExport, &sender);
  boxes.Queue(KVID_OK);
  exp->accept();
  EXPECT_EQ(boxes.Texts(), QStringList{"未指定备份件！"});
  boxes.Clear();
  chosen = file;
  exp->OnBrowse();
  boxes.Queue(KVID_OK);
  exp->accept();
  EXPECT_EQ(boxes.Texts(), QStringList{"未选择源报表！"});
  EXPECT_FALSE(QFile::exists(file));
  boxes.Clear();

  auto load = Open(CKvqrExchangeDlg::kLoad, &receiver);
  load->UpdateData(false);
  qobject_cast<QLineEdit*>(load->GetDlgItem(IDC_QR_EXCHANGE_FILE))->setText(file);
  boxes.Queue(KVID_OK);
  load->accept();
  EXPECT_EQ(boxes.Texts(), QStringList{"未未打开指定备份件！"});
  boxes.Clear();

  Export();
  chosen = file;
  boxes.Queue(KVID_OK);  // 已成功打开报表数据文件
  load->OnBrowse();
  boxes.Clear();
  // Every row addresses a missing master or the wrong kind.
  ASSERT_TRUE(load->m_pList->OnEndLabelEdit(0, "12\\1"));
  boxes.Queue(KVID_OK);
  load->accept();
  EXPECT_EQ(boxes.Texts().value(0), "没有可载入的报表！");
  ASSERT_TRUE(load->m_pList->OnEndLabelEdit(0, "12"));
  boxes.Clear();
  // No to the plan, then a wrong password: nothing is written.
  boxes.Queue(KVID_NO);
  load->accept();
  EXPECT_EQ(boxes.Texts().size(), 1);
  EXPECT_TRUE(Keys(&receiver).isEmpty());
  CKvqrData protectedOne = qrtest::MakeTable(1, 1);
  protectedOne.m_sNa = "受保护";
  protectedOne.m_sWritePsd = CKvqrData::MakeReportPassword("x");
  protectedOne.SaveAllToDb(12, "", false, &receiver);
  passwordRight = false;
  boxes.Clear();
  boxes.Queue(KVID_YES);
  load->accept();
  EXPECT_EQ(asked, QStringList{"受保护"});
  EXPECT_EQ(Keys(&receiver), QStringList{"12||受保护|"});
  EXPECT_FALSE(boxes.Texts().contains("数据载入完毕！"));
  EXPECT_TRUE(load->isVisible());
  // The right password lets the load overwrite it.
  passwordRight = true;
  boxes.Clear();
  boxes.Queue(KVID_YES);
  boxes.Queue(KVID_OK);  // 数据载入完毕！
  load->accept();
  EXPECT_EQ(boxes.Texts().value(1), "数据载入完毕！");
  EXPECT_EQ(Keys(&receiver), QStringList({"12||收入表|", "12|7|东区|"}));
}

TEST_F(ExchangeTest, EveryCutOfAnExchangeFileIsRefused) {
  Export();
  QFile f(file);
  ASSERT_TRUE(f.open(QIODevice::ReadOnly));
  const QByteArray whole = f.readAll();
  f.close();
  ASSERT_GT(whole.size(), 100);
  auto load = Open(CKvqrExchangeDlg::kLoad, &receiver);
  chosen = file;
  boxes.Queue(KVID_OK);  // 已成功打开报表数据文件
  load->OnBrowse();
  ASSERT_EQ(load->m_pList->GetItemCount(), 2);
  CKvDatabase* temp = load->TempDatabase();
  const QString cut = dir + "/cut.qrdata";
  load->m_strFile = cut;
  int refused = 0;
  for (qsizetype n = 0; n < whole.size(); ++n) {
    QFile out(cut);
    ASSERT_TRUE(out.open(QIODevice::WriteOnly | QIODevice::Truncate));
    out.write(whole.left(n));
    out.close();
    boxes.Clear();
    boxes.Queue(KVID_OK);
    if (!load->OpenExchangeFile()) ++refused;
    ASSERT_EQ(boxes.Calls().size(), 1) << n;  // refused with a message
    ASSERT_EQ(boxes.Calls()[0].type & 0xF0, unsigned(KVMB_ICONERROR)) << n;
  }
  EXPECT_EQ(refused, whole.size());
  // Chosen with the browse button, a cut file leaves the opened one named.
  chosen = cut;
  load->m_strFile = file;
  boxes.Queue(KVID_OK);  // the cut file refused
  load->OnBrowse();
  EXPECT_EQ(qobject_cast<QLineEdit*>(load->GetDlgItem(IDC_QR_EXCHANGE_FILE))->text(), file);
  // The list and scratch file of the earlier opening stay.
  EXPECT_EQ(load->m_pList->GetItemCount(), 2);
  EXPECT_EQ(load->TempDatabase(), temp);
  boxes.Clear();
  boxes.Queue(KVID_YES);
  boxes.Queue(KVID_OK);  // 数据载入完毕！
  load->accept();
  EXPECT_EQ(boxes.Texts().value(1), "数据载入完毕！");
}

TEST_F(ExchangeTest, TreeMenusAndRights) {
  auto exp = Open(CKvqrExchangeDlg::kExport, &sender);
  auto texts = [](QMenu* menu) {
    QStringList out;
    for (QAction* a : menu->actions()) out << (a->isSeparator() ? "-" : a->text());
    delete menu;
    return out;
  };
  exp->m_pTree->m_arSelPath = {"5"};
  exp->m_pTree->Refill();
  const QStringList exportMenu = texts(exp->m_pTree->CreateContextMenu());
  ASSERT_FALSE(exportMenu.isEmpty());
  EXPECT_EQ(exportMenu.first(), "此表导出(&o)\tCtrl+O");
  EXPECT_TRUE(exportMenu.contains("刷新"));
  EXPECT_EQ(exportMenu.size(), 6) << exportMenu.join(",").toStdString();
  EXPECT_TRUE(exp->m_pTree->IsCommandEnabled(ID_OPEN_ITEM));
  exp->m_operatorNo = [] { return QString("101"); };
  EXPECT_FALSE(exp->m_pTree->IsCommandEnabled(ID_OPEN_ITEM));
  EXPECT_TRUE(exp->m_pTree->IsCommandEnabled(ID_TREE_REFRESH));

  auto load = Open(CKvqrExchangeDlg::kLoad, &receiver);
  const QStringList loadMenu = texts(load->m_pTree->CreateContextMenu());
  ASSERT_FALSE(loadMenu.isEmpty());
  EXPECT_EQ(loadMenu.first(), "刷新");
  EXPECT_EQ(loadMenu.size(), 4) << loadMenu.join(",").toStdString();
  EXPECT_FALSE(load->m_pTree->IsCommandEnabled(ID_OPEN_ITEM));

  const QStringList listMenu = texts(load->m_pList->CreateContextMenu());
  EXPECT_TRUE(listMenu.contains("编辑上报表号(&M)\tCtrl+M"));
}

TEST_F(ExchangeTest, ReportTreeCommandsOpenTheDialog) {
  struct Tree : CKvqrTree {
    bool HasRight(const QString&) override { return true; }
    QString CurrentOperatorNo() override { return "102"; }
  } tree;
  tree.Create(nullptr, &sender);
  for (const auto& [id, title] : {std::pair{ID_QR_EXPORT_REPORTS, QString("导出报表")},
                                  std::pair{ID_QR_LOAD_REPORTS, QString("载入报表")}}) {
    QString seen;
    QTimer::singleShot(0, [&] {
      if (auto* dlg = qobject_cast<CKvqrExchangeDlg*>(QApplication::activeModalWidget())) {
        seen = dlg->windowTitle();
        dlg->reject();
      }
    });
    tree.OnCmdMsg(id);
    EXPECT_EQ(seen, title);
  }
}

TEST_F(ExchangeTest, ProposalsComeFromTheSettingsAndTheUnitNamesNewSubTables) {
  ASSERT_TRUE(app.OpenSettingsDatabase());
  CSysCsRecord settings(app.GetSettingsDatabase());
  for (int n : {0, 1, 2}) settings.Delete(kQrExchangeCs, n);
  Export();
  EXPECT_EQ(settings.GetValue(kQrExchangeCs, 0), file);
  EXPECT_EQ(settings.GetValue(kQrExchangeCs, 2), "东区");
  {
    // The next export proposes the last unit and file.
    auto dlg = Open(CKvqrExchangeDlg::kExport, &sender);
    EXPECT_EQ(Unit(*dlg)->text(), "东区");
    proposed.clear();
    chosen.clear();
    dlg->OnBrowse();
    EXPECT_EQ(proposed, QStringList{file});
  }
  // A load proposes the unit's default name until a load file is stored.
  CKvqrData m = qrtest::MakeTable(1, 1);
  m.m_sNa = "主表";
  m.SaveAllToDb(12, "", false, &receiver);
  auto load = Open(CKvqrExchangeDlg::kLoad, &receiver);
  proposed.clear();
  load->OnBrowse();
  EXPECT_EQ(proposed, QStringList{GetDocumentsFolder() + "/报表数据.qrdata"});
  chosen = file;
  boxes.Queue(KVID_OK);  // 已成功打开报表数据文件
  load->OnBrowse();
  EXPECT_EQ(settings.GetValue(kQrExchangeCs, 1), file);
  // A new sub table in the tree is named after the unit as typed.
  Unit(*load)->setText("西区");
  QStandardItem* master = load->m_pTree->GetModel()->item(0)->child(0);
  ASSERT_TRUE(master);
  EXPECT_EQ(master->text(), "(12)收入表");
  ASSERT_EQ(master->rowCount(), 1);
  EXPECT_EQ(master->child(0)->text(), "(7)西区");
}

// An exchange file from another office whose report rows lie outside their
// tables loads like any other: those rows are ignored, the rest of the
// report arrives. This program's files keep whole-number columns in 32 bits;
// a file written elsewhere may give the coordinates as texts, which arrive
// whole (products that wrap past 64 bits, onto the first cell or far before
// the arrays).
TEST_F(ExchangeTest, RowsOutsideTheirTablesInAnExchangeFileAreIgnored) {
  CKvqrData wide = qrtest::MakeTable(2, 14);
  wide.m_sNa = wide.m_sTableNa = "宽表";
  wide.m_arCell[0] = "甲";
  wide.SaveAllToDb(8, "", false, &sender);
  CKvqrData values = qrtest::MakeTable(2, 14);
  values.m_sTableNa = "月";
  values.m_arCell[1] = "5";
  values.WriteSubValues(8, "3", true, &sender);
  {
    CKvqrExchangeTemp out;
    QString error;
    ASSERT_TRUE(out.Create(&error));
    ASSERT_EQ(QrCopyReportsToTemp({{"12", "8", "宽表"}, {"12\\7", "8\\3", "宽表"}}, "东区", &sender, out.Database()), 2);
    CKvDatabase* db = out.Database();
    // The coordinates as texts, as another writer may give them.
    for (const char* t : {"qrInfo4", "qrInfo5", "qrInfo6"}) {
      const QString table = QString::fromLatin1(t);
      const QString key = table == "qrInfo6" ? "sSubNo Char(15)" : "sFlg Char(1)";
      db->Execute("Create Table Kept(nNo Long," + key + ",nx Long,ny Long,sValue Char(250))");
      db->Execute("Insert Into Kept Select * From " + table);
      db->Execute("Drop Table " + table);
      db->Execute("Create Table " + table + "(nNo Long," + key + ",nx Char(20),ny Char(20),sValue Char(250))");
      db->Execute("Insert Into " + table + " Select * From Kept");
      db->Execute("Drop Table Kept");
    }
    for (const char* sql : {
             "Insert Into qrInfo4(nNo,sFlg,nx,ny,sValue) Values(8,'6','1','1317624576693539302','3 3')",
             "Insert Into qrInfo4(nNo,sFlg,nx,ny,sValue) Values(8,'2','1','1317623320108821943','255')",
             "Insert Into qrInfo4(nNo,sFlg,nx,ny,sValue) Values(8,'3','3','1317624576693539402','2 2')",
             "Insert Into qrInfo4(nNo,sFlg,nx,ny,sValue) Values(8,'0','-9223372036854775808','1','2 2')",
             "Insert Into qrInfo5(nNo,sFlg,nx,ny,sValue) Values(8,'0','3','1317624576693539402','乙')",
             "Insert Into qrInfo6(nNo,sSubNo,nx,ny,sValue) Values(8,'3','3','1317624576693539402','9')",
             "Insert Into qrInfo6(nNo,sSubNo,nx,ny,sValue) Values(8,'3','1','1317623320108821943','9')",
         })
      db->Execute(QString::fromUtf8(sql));
    ASSERT_TRUE(out.WriteExchangeFile(file, [](const QString& e) { ADD_FAILURE() << e.toStdString(); }));
  }
  {
    // The rows travel whole.
    CKvqrExchangeTemp in;
    QString error;
    ASSERT_TRUE(in.Create(&error));
    ASSERT_TRUE(in.ReadExchangeFile(file, nullptr));
    EXPECT_EQ(QueryLong(in.Database(), "Select Count(*) From qrInfo4 Where nNo=8 And ny=1317624576693539302"), 1);
    EXPECT_EQ(QueryLong(in.Database(), "Select Count(*) From qrInfo6 Where nNo=8 And ny=1317623320108821943"), 1);
  }
  auto load = Open(CKvqrExchangeDlg::kLoad, &receiver);
  chosen = file;
  boxes.Queue(KVID_OK);  // 已成功打开报表数据文件
  load->OnBrowse();
  // The master first; a second load brings the sub table under it.
  for (int pass = 0; pass < 2; ++pass) {
    boxes.Clear();
    boxes.Queue(KVID_YES);
    boxes.Queue(KVID_OK);  // 数据载入完毕！
    load->accept();
    EXPECT_EQ(boxes.Texts().value(1), "数据载入完毕！") << pass;
  }
  EXPECT_EQ(Keys(&receiver), QStringList({"12||宽表|", "12|7|东区|"}));
  CKvqrData master;
  ASSERT_TRUE(master.LoadFromDb(12, "", false, &receiver));
  EXPECT_TRUE(master.IsAttributesEqual(&wide));
  EXPECT_EQ(master.m_arCell[0], "甲\x01\x01");
  CKvqrData sub;
  ASSERT_TRUE(sub.LoadFromDb(12, "7", true, &receiver));
  QStringList expected(28);
  expected[1] = "5";
  EXPECT_EQ(sub.m_arCell, expected);
}

// The parts of a cell in an exchange file arrive each as one part: a
// separator inside a part shifts nothing, and no part keeps a cut-off code.
TEST_F(ExchangeTest, EachPartInAnExchangeFileArrivesAsOnePart) {
  {
    CKvqrExchangeTemp out;
    QString error;
    ASSERT_TRUE(out.Create(&error));
    ASSERT_EQ(QrCopyReportsToTemp({{"12", "5", "收入表"}, {"12\\7", "5\\3", "收入表"}}, "东区", &sender, out.Database()), 2);
    CKvDatabase* db = out.Database();
    db->Execute("Update qrInfo5 Set sValue=? Where nNo=5 And sFlg='0' And nx=1 And ny=1", {QString("a\x01" "b")});
    db->Execute("Insert Into qrInfo5(nNo,sFlg,nx,ny,sValue) Values(5,'1',1,1,?)", {QString("=f\x1b")});
    db->Execute("Insert Into qrInfo5(nNo,sFlg,nx,ny,sValue) Values(5,'2',1,1,'g>0')");
    db->Execute("Update qrInfo6 Set sValue=? Where nNo=5 And nx=1 And ny=1", {QString("v\x01\x1b中w")});
    ASSERT_TRUE(out.WriteExchangeFile(file, [](const QString& e) { ADD_FAILURE() << e.toStdString(); }));
  }
  auto load = Open(CKvqrExchangeDlg::kLoad, &receiver);
  chosen = file;
  boxes.Queue(KVID_OK);  // 已成功打开报表数据文件
  load->OnBrowse();
  for (int pass = 0; pass < 2; ++pass) {  // the master, then its sub table under it
    boxes.Clear();
    boxes.Queue(KVID_YES);
    boxes.Queue(KVID_OK);  // 数据载入完毕！
    load->accept();
    EXPECT_EQ(boxes.Texts().value(1), "数据载入完毕！") << pass;
  }
  CKvqrData sub;
  ASSERT_TRUE(sub.LoadFromDb(12, "7", false, &receiver));
  EXPECT_EQ(sub.m_arCell[0], "ab\x01=f\x01g>0\x01v中w");
  // Saved again, every part stays.
  sub.SaveToDb(nullptr, false, 12, "7", &receiver);
  CKvqrData again;
  ASSERT_TRUE(again.LoadFromDb(12, "7", false, &receiver));
  EXPECT_EQ(again.m_arCell, sub.m_arCell);
}

// A load writes nothing that would not open again, and names what it left
// out: a master whose header row the exchange file lacks, sub tables whose
// master in the yearly file lacks its header row or is damaged.
TEST_F(ExchangeTest, ALoadNamesTheTablesThatDidNotArrive) {
  CKvqrData values = qrtest::MakeTable(2, 2);
  values.m_sTableNa = "季";
  values.m_arCell = {"9", "", "", ""};
  values.WriteSubValues(5, "4", true, &sender);
  for (int no : {20, 21}) {
    CKvqrData m = qrtest::MakeTable(2, 2);
    m.m_sNa = m.m_sTableNa = "旧表";
    m.SaveAllToDb(no, "", false, &receiver);
  }
  receiver.Execute("Delete From qrInfo Where nNo=20");
  receiver.Execute("Update qrInfo1 Set nScrFact=5000 Where nNo=21");  // a zoom no report has
  {
    CKvqrExchangeTemp out;
    QString error;
    ASSERT_TRUE(out.Create(&error));
    ASSERT_EQ(QrCopyReportsToTemp({{"12", "5", "收入表"}, {"13", "6", "支出表"}, {"20\\1", "5\\3", "收入表"},
                                   {"21\\1", "5\\4", "收入表"}},
                                  "东区", &sender, out.Database()),
              4);
    out.Database()->Execute("Delete From qrInfo Where nNo=6");
    ASSERT_TRUE(out.WriteExchangeFile(file, [](const QString& e) { ADD_FAILURE() << e.toStdString(); }));
  }
  auto load = Open(CKvqrExchangeDlg::kLoad, &receiver);
  chosen = file;
  boxes.Queue(KVID_OK);  // 已成功打开报表数据文件
  load->OnBrowse();
  ASSERT_EQ(load->m_pList->GetItemCount(), 4);
  boxes.Clear();
  boxes.Queue(KVID_YES);
  boxes.Queue(KVID_OK);  // the tables that did not arrive
  load->accept();
  ASSERT_EQ(boxes.Calls().size(), 2);
  EXPECT_EQ(boxes.Calls()[1].type & 0xF0, unsigned(KVMB_ICONWARNING));
  QStringList lines = boxes.Texts()[1].split('\n');
  ASSERT_EQ(lines.size(), 5) << boxes.Texts()[1].toStdString();
  EXPECT_EQ(lines.takeFirst(), "下列报表未能载入（原表号 → 上报表号）：");
  EXPECT_EQ(lines.takeLast(), "其余报表已载入。");
  lines.sort();
  EXPECT_EQ(lines, QStringList({"\t5\\3 → 20\\1 东区（母表不存在或不能打开）", "\t5\\4 → 21\\1 东区（母表不存在或不能打开）",
                                "\t6 → 13 支出表（报表数据不完整）"}));
  EXPECT_EQ(Keys(&receiver), QStringList({"12||收入表|", "20||旧表|", "21||旧表|"}));
}

// A load takes every report of the exchange file that opens: a master the
// open refuses (a zoom no report has, a row count past the limits) is left
// out and named with the open's words, and the rest arrive.
TEST_F(ExchangeTest, ALoadLeavesOutTheReportsTheOpenRefuses) {
  CKvqrData third = qrtest::MakeTable(1, 1);
  third.m_sNa = third.m_sTableNa = "第三表";
  third.SaveAllToDb(7, "", false, &sender);
  {
    CKvqrExchangeTemp out;
    QString error;
    ASSERT_TRUE(out.Create(&error));
    ASSERT_EQ(QrCopyReportsToTemp({{"12", "5", "收入表"}, {"13", "6", "支出表"}, {"14", "7", "第三表"}}, "东区", &sender,
                                  out.Database()),
              3);
    out.Database()->Execute("Update qrInfo1 Set nScrFact=999 Where nNo=6");
    out.Database()->Execute("Update qrInfo Set nRowNum=-901 Where nNo=7");
    ASSERT_TRUE(out.WriteExchangeFile(file, [](const QString& e) { ADD_FAILURE() << e.toStdString(); }));
  }
  auto load = Open(CKvqrExchangeDlg::kLoad, &receiver);
  chosen = file;
  boxes.Queue(KVID_OK);  // 已成功打开报表数据文件
  load->OnBrowse();
  ASSERT_EQ(load->m_pList->GetItemCount(), 3);
  boxes.Clear();
  boxes.Queue(KVID_YES);
  boxes.Queue(KVID_OK);  // the tables that did not arrive
  load->accept();
  ASSERT_EQ(boxes.Calls().size(), 2) << boxes.Texts().join("|").toStdString();
  EXPECT_EQ(boxes.Calls()[1].type & 0xF0, unsigned(KVMB_ICONWARNING));
  EXPECT_EQ(boxes.Texts()[1], "下列报表未能载入（原表号 → 上报表号）：\n"
                              "\t6 → 13 支出表（打开文档失败）\n"
                              "\t7 → 14 第三表（报表的行数或列数超出范围）\n"
                              "其余报表已载入。");
  EXPECT_EQ(Keys(&receiver), QStringList{"12||收入表|"});
  CKvqrData loaded;
  EXPECT_TRUE(loaded.LoadFromDb(12, "", false, &receiver));
}

// An export writes every listed report that opens and names the others
// with the load's words: a master without its header row (its reporting
// number changed in the list or not) with its sub table, and a master whose
// stored values the open refuses with its sub table. Their catalogue rows
// stay as they were.
TEST_F(ExchangeTest, AnExportLeavesOutTheReportsThatDoNotOpenAndSaysSo) {
  boxes.Queue(KVID_OK, 2);  // 下列报表未能卸出（原表号 → 上报表号）：
  CKvqrData broken = qrtest::MakeTable(1, 1);
  broken.m_sNa = broken.m_sTableNa = "无表头";
  broken.SaveAllToDb(8, "", false, &sender);
  broken.m_sNa = broken.m_sTableNa = "无表头二";
  broken.m_srptNo = "30";
  broken.SaveAllToDb(9, "", false, &sender);
  CKvqrData values = qrtest::MakeTable(1, 1);
  values.m_sTableNa = "月";
  values.m_arCell = {"7"};
  values.WriteSubValues(8, "1", true, &sender);
  values.WriteSubValues(6, "1", true, &sender);
  sender.Execute("Delete From qrInfo Where nNo In (8,9)");
  sender.Execute("Update qrInfo1 Set nScrFact=999 Where nNo=6");
  const QStringList keysBefore = Keys(&sender);

  auto dlg = Open(CKvqrExchangeDlg::kExport, &sender);
  const std::pair<int, QString> listed[] = {{5, ""}, {8, ""}, {8, "1"}, {9, ""}, {6, ""}, {6, "1"}};
  for (const auto& [no, sub] : listed) dlg->m_pList->AddReport(no, sub);
  ASSERT_EQ(dlg->m_pList->GetItemCount(), 6);
  ASSERT_TRUE(dlg->m_pList->OnEndLabelEdit(0, "12"));
  ASSERT_TRUE(dlg->m_pList->OnEndLabelEdit(1, "13"));    // another reporting number than stored
  ASSERT_TRUE(dlg->m_pList->OnEndLabelEdit(2, "13\\1"));
  ASSERT_TRUE(dlg->m_pList->OnEndLabelEdit(4, "14"));
  ASSERT_TRUE(dlg->m_pList->OnEndLabelEdit(5, "14\\1"));
  chosen = file;
  dlg->OnBrowse();
  boxes.Clear();
  dlg->accept();
  ASSERT_EQ(boxes.Calls().size(), 1) << boxes.Texts().join("|").toStdString();
  EXPECT_EQ(boxes.Calls()[0].type & 0xF0, unsigned(KVMB_ICONWARNING));
  EXPECT_EQ(boxes.Texts()[0], "下列报表未能卸出（原表号 → 上报表号）：\n"
                              "\t8 → 13 无表头（报表数据不完整）\n"
                              "\t8\\1 → 13\\1 无表头（母表不存在或不能打开）\n"
                              "\t9 → 30 无表头二（报表数据不完整）\n"
                              "\t6 → 14 支出表（打开文档失败）\n"
                              "\t6\\1 → 14\\1 支出表（母表不存在或不能打开）\n"
                              "其余报表已卸出到文件：\n\t" + file + "！");
  // Only the report written takes its new reporting number.
  QStringList keysAfter = keysBefore;
  ASSERT_TRUE(keysAfter.contains("5||收入表|"));
  keysAfter[keysAfter.indexOf("5||收入表|")] = "5||收入表|12";
  EXPECT_EQ(Keys(&sender), keysAfter);
  CKvqrExchangeTemp temp;
  QString error;
  ASSERT_TRUE(temp.Create(&error));
  ASSERT_TRUE(temp.ReadExchangeFile(file, nullptr));
  EXPECT_EQ(Keys(temp.Database()), QStringList{"5||收入表|12"});

  // Nothing that opens: no file is written, and nothing is called a success.
  QFile::remove(file);
  dlg->m_pList->SelectOnly(0);  // the one that opens
  dlg->m_pList->OnDeleteItem();
  ASSERT_EQ(dlg->m_pList->GetItemCount(), 5);
  boxes.Clear();
  dlg->accept();
  ASSERT_EQ(boxes.Calls().size(), 1);
  EXPECT_EQ(boxes.Calls()[0].type & 0xF0, unsigned(KVMB_ICONERROR));
  EXPECT_TRUE(boxes.Texts()[0].startsWith("下列报表未能卸出")) << boxes.Texts()[0].toStdString();
  EXPECT_TRUE(boxes.Texts()[0].endsWith("没有可卸出的报表！")) << boxes.Texts()[0].toStdString();
  EXPECT_FALSE(QFile::exists(file));
  EXPECT_EQ(Keys(&sender), keysAfter);
}

// A master sent to two tables arrives at one and is left out of the other
// as a repeat (master 6 was sent there first): its sub table arrives under
// the table that took its layout and stays out of the other, whose sub
// table keeps its values.
TEST_F(ExchangeTest, ASubTableFollowsItsMasterToEachTableItWasSentTo) {
  for (int no : {12, 13}) {
    CKvqrData old = qrtest::MakeTable(1, 2);
    old.m_sNa = old.m_sTableNa = "旧表";
    old.SaveAllToDb(no, "", false, &receiver);
    old.m_sTableNa = "旧子表";
    old.m_arCell = {"x", "y"};
    old.WriteSubValues(no, "7", true, &receiver);
  }
  CKvqrExchangeTemp temp;
  QString error;
  ASSERT_TRUE(temp.Create(&error));
  ASSERT_EQ(QrCopyReportsToTemp({{"12", "5", "收入表"}, {"13", "6", "支出表"}, {"12\\7", "5\\3", "收入表"}}, "东区",
                                &sender, temp.Database()),
            3);
  const KvqrLoadPlan plan = QrBuildLoadPlan({{"13", "6", "支出表"},
                                             {"12", "5", "收入表"},
                                             {"13", "5", "收入表"},
                                             {"12\\7", "5\\3", "收入表"},
                                             {"13\\7", "5\\3", "收入表"}},
                                            "东区", &receiver);
  ASSERT_EQ(plan.targets.size(), 5);
  QList<KvqrSkip> skipped;
  EXPECT_EQ(QrLoadReports(plan, temp.Database(), &receiver, &skipped), 3);
  EXPECT_EQ(QrLoadResultMessage(plan, skipped), "下列报表未能载入（原表号 → 上报表号）：\n"
                                                "\t5 → 13 收入表（上报表号重复）\n"
                                                "\t5\\3 → 13\\7 旧子表（母表未载入）\n"
                                                "其余报表已载入。");
  CKvqrData sub;
  ASSERT_TRUE(sub.LoadFromDb(12, "7", true, &receiver));
  EXPECT_EQ(sub.m_arCell, QStringList({"1", "", "", "4"}));
  ASSERT_TRUE(sub.LoadFromDb(13, "7", true, &receiver));
  EXPECT_EQ(sub.m_arCell, QStringList({"x"}));
}

// A load leaves out the sub tables of a master it leaves out, wherever their
// rows stand in the list, the level it would have made above a deep one
// too: the receiver's master and its sub tables stay as they were, never cut
// to the old master's cells.
TEST_F(ExchangeTest, TheSubTablesOfAMasterALoadLeavesOutStayOut) {
  CKvqrData old = qrtest::MakeTable(1, 2);
  old.m_sNa = old.m_sTableNa = "旧表";
  old.SaveAllToDb(12, "", false, &receiver);
  old.m_sTableNa = "旧子表";
  old.m_arCell = {"x", "y"};
  old.WriteSubValues(12, "7", true, &receiver);
  const QStringList keysBefore = Keys(&receiver);
  CKvqrExchangeTemp temp;
  QString error;
  ASSERT_TRUE(temp.Create(&error));
  ASSERT_EQ(QrCopyReportsToTemp({{"12", "5", "收入表"}, {"12\\7", "5\\3", "收入表"}}, "东区", &sender, temp.Database()), 2);
  temp.Database()->Execute("Delete From qrInfo Where nNo=5");  // the header row lost on the way

  const KvqrLoadPlan plan =
      QrBuildLoadPlan({{"12\\7", "5\\3", "收入表"}, {"12\\9\\1", "5\\3", "收入表"}, {"12", "5", "收入表"}}, "东区", &receiver);
  ASSERT_EQ(plan.targets.size(), 4);  // 12\9 is made as a level
  QList<KvqrSkip> skipped;
  EXPECT_EQ(QrLoadReports(plan, temp.Database(), &receiver, &skipped), 0);
  EXPECT_EQ(QrLoadResultMessage(plan, skipped), "下列报表未能载入（原表号 → 上报表号）：\n"
                                                "\t5\\3 → 12\\7 旧子表（母表未载入）\n"
                                                "\t5\\3 → 12\\9\\1 东区（母表未载入）\n"
                                                "\t5 → 12 收入表（报表数据不完整）\n"
                                                "\t（空子表） → 12\\9 ?（母表未载入）\n");
  EXPECT_EQ(Keys(&receiver), keysBefore);
  CKvqrData sub;
  ASSERT_TRUE(sub.LoadFromDb(12, "7", true, &receiver));
  EXPECT_EQ(sub.m_arCell, QStringList({"x", "y"}));
}

// A sub table's values are laid out by its own master: it arrives only under
// a table whose master came from that very master in this load, or, when the
// file does not hold its master, under the receiver's master when every
// value lies within it. Otherwise the question and the load name it, and the
// receiver's sub table keeps its values. Sent: master 5 (2 x 2, sub table
// 5\3 holding 1 at the first cell and 4 at the last), master 6 (1 x 1). The
// receiver's 12 has a sub table 12\7 holding x.
TEST_F(ExchangeTest, ASubTableArrivesOnlyUnderItsOwnMastersLayout) {
  // The stored values of 12\7, "column|row|value".
  const QStringList kept = {"1|1|x"};
  const QStringList own = {"1|1|1", "2|2|4"};
  const struct {
    const char* what;
    int rows, cols;          // the receiver's 12
    KvqrExchangeRows sent;   // what the file holds
    KvqrExchangeRows load;   // the list as loaded
    QString leftOut;         // the lines the load names, "" when all arrive
    bool rest;               // and whether others arrived
    QStringList values;      // 12\7 afterwards
  } cases[] = {
      {"another master of the file sent to its table", 2, 2,
       {{"12", "6", "支出表"}, {"14", "5", "收入表"}, {"12\\7", "5\\3", "收入表"}}, {},
       "\t5\\3 → 12\\7 旧子表（母表未载入）\n", true, kept},
      {"its master's target changed in the list, its own left", 2, 2,
       {{"12", "5", "收入表"}, {"12\\7", "5\\3", "收入表"}}, {{"14", "5", "收入表"}, {"12\\7", "5\\3", "收入表"}},
       "\t5\\3 → 12\\7 旧子表（母表未载入）\n", true, kept},
      {"its master a repeat, its table not sent", 3, 3,
       {{"13", "6", "支出表"}, {"13", "5", "收入表"}, {"12\\7", "5\\3", "收入表"}}, {},
       "\t5 → 13 收入表（上报表号重复）\n\t5\\3 → 12\\7 旧子表（母表未载入）\n", true, kept},
      {"its master in the file, not in the list", 2, 2,
       {{"12", "5", "收入表"}, {"12\\7", "5\\3", "收入表"}}, {{"12\\7", "5\\3", "收入表"}},
       "\t5\\3 → 12\\7 旧子表（母表未载入）\n", false, kept},
      {"its master not in the file, another one sent to its table", 2, 2,
       {{"12", "6", "支出表"}, {"12\\7", "5\\3", "收入表"}}, {},
       "\t5\\3 → 12\\7 旧子表（母表未载入）\n", true, kept},
      {"its master not in the file, the receiver's smaller", 1, 2, {{"12\\7", "5\\3", "收入表"}}, {},
       "\t5\\3 → 12\\7 旧子表（母表未载入）\n", false, kept},
      {"its master not in the file, the receiver's larger", 3, 3, {{"12\\7", "5\\3", "收入表"}}, {}, "", true, own},
      {"its master not in the file, the receiver's the same", 2, 2, {{"12\\7", "5\\3", "收入表"}}, {}, "", true, own},
      {"its master sent to its table", 1, 2, {{"12", "5", "收入表"}, {"12\\7", "5\\3", "收入表"}}, {}, "", true, own},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    for (int no : {12, 13, 14}) CKvqrTableKey::Delete(no, "", &receiver);
    CKvqrData old = qrtest::MakeTable(c.rows, c.cols);
    old.m_sNa = old.m_sTableNa = "旧表";
    old.SaveAllToDb(12, "", false, &receiver);
    old.m_sTableNa = "旧子表";
    old.m_arCell[0] = "x";
    old.WriteSubValues(12, "7", true, &receiver);
    CKvqrData other = qrtest::MakeTable(1, 1);
    other.m_sNa = other.m_sTableNa = "旧表";
    other.SaveAllToDb(13, "", false, &receiver);

    CKvqrExchangeTemp temp;
    QString error;
    ASSERT_TRUE(temp.Create(&error));
    ASSERT_EQ(QrCopyReportsToTemp(c.sent, "东区", &sender, temp.Database()), c.sent.size());
    const KvqrLoadPlan plan = QrBuildLoadPlan(c.load.isEmpty() ? c.sent : c.load, "东区", &receiver);
    const QString question = QrLoadPlanQuestion(plan, temp.Database(), &receiver);
    const QString subLine = "\t5\\3 → 12\\7 旧子表（";
    if (c.leftOut.isEmpty())
      EXPECT_TRUE(question.contains(subLine + "覆盖已有报表）\n")) << question.toStdString();
    else
      EXPECT_TRUE(question.contains(subLine + "母表未载入，不载入）\n")) << question.toStdString();

    QList<KvqrSkip> skipped;
    QrLoadReports(plan, temp.Database(), &receiver, &skipped);
    const QString result = QrLoadResultMessage(plan, skipped);
    if (c.leftOut.isEmpty())
      EXPECT_EQ(result.toStdString(), "数据载入完毕！");
    else
      EXPECT_EQ(result.toStdString(), ("下列报表未能载入（原表号 → 上报表号）：\n" + c.leftOut +
                                       (c.rest ? "其余报表已载入。" : "")).toStdString());
    QStringList values;
    CKvCursor st = receiver.PrepareQuery("Select nx,ny,sValue From qrInfo6 Where nNo=12 And sSubNo='7' Order By ny,nx");
    while (st.Next()) values << QString("%1|%2|%3").arg(st.Long(0)).arg(st.Long(1)).arg(st.Text(2));
    EXPECT_EQ(values.join(' ').toStdString(), c.values.join(' ').toStdString());
    EXPECT_EQ(QueryText(&receiver, "Select sNa From qrInfo7 Where nNo=12 And sSubNo='7'"), "旧子表");
  }
}
