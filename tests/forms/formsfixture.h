#pragma once
// A small table-form module of the tests' own, an application with its main
// frame, and a yearly data file with an operator logged in.
//
// Module 50 has template 501 (copies allowed) with one entry "测试表", an
// editable document of two number columns, a text column and a computed
// column (#c1*#c2), with a head and a tail field, and template 502 (no
// copies) with an open-only entry "固定表". Template 501 shows its documents
// in the grid (GridTestView, formtestmodule.h), template 502 in the plain table.
#include <gtest/gtest.h>

#include <QApplication>
#include <QMdiArea>

#include <memory>

#include "app/kvaccountset.h"
#include "app/kvapp.h"
#include "app/kvlogtask.h"
#include "app/kvmainfrm.h"
#include "app/yearfixture.h"
#include "data/kvdatabase.h"
#include "data/kvdbhelpers.h"
#include "forms/kvdoc.h"
#include "forms/kvdoctemplate.h"
#include "forms/kvformchildfrm.h"
#include "forms/kvtemplatelist.h"
#include "formtestmodule.h"
#include "support/testsupport.h"
#include "ui/kvprintformat.h"
#include "util/kvclock.h"
#include "util/numbertext.h"

namespace formstest {

// What the tests' document does, set by each test.
struct DocScript {
  bool answer = true;  // answer of the open-parameter question
  int asked = 0;
  QList<QStringList> rows;  // rows LoadRows gives (visible columns)
  bool modified = false;
  int saved = 0;
  int visibilityOfId3 = 2;
};
inline DocScript& Script() {
  static DocScript s;
  return s;
}

class TestFormDoc : public CKvDoc {
 public:
  void InitDefaultFormInfo(CFormDefine* d) override {
    d->sTitle = m_entry.sName;
    d->nOpen = 1;
    d->nTopNum = 2;
  }
  void InitDefaultColumns(CFormDefine* d) override {
    auto add = [d](int type, int fact, int more, const QString& desc) {
      CFormFormula f;
      f.Set(type, fact, 0, more, desc);
      d->m_columns.append(f);
    };
    add(101, 1010, 2, QStringLiteral("数量/NUMBER/RIGHT"));
    add(102, 1212, 2, QStringLiteral("单价/NUMBER/RIGHT/10/0"));
    add(103, 2020, 0, QStringLiteral("名称/STRING/LEFT"));
    add(100, 1414, 2, QStringLiteral("金额/NUMBER/RIGHT/12/0/#c1*#c2"));
    CKvDoc::InitDefaultColumns(d);
  }
  int GetColumnVisibility(CFormDefine* d, int j) override {
    return d->m_columns[j].nType % 100 == 3 ? Script().visibilityOfId3 : 2;
  }
  void InitDefaultNotes(CFormDefine* d) override {
    CFormHeadNote n;
    n.Set(0, 0, 1210, 1, 1, QStringLiteral("单位"), QStringLiteral("系统生成"));
    d->m_notes.append(n);
    n.Set(0, 0, 1060, 0, 0, QStringLiteral("页码"), QStringLiteral("第 #pp 页"));
    d->m_notes.append(n);
    n.Set(1, 0, 805, 1, 1, QStringLiteral("制表"), QString());
    d->m_notes.append(n);
  }
  bool IsReadOnly() override { return false; }
  bool AskOpenParameters(bool) override {
    ++Script().asked;
    return Script().answer;
  }
  void LoadRows() override {
    for (const QStringList& r : Script().rows) {
      AddEmptyRow();
      for (int c = 0; c < r.size() && c < m_rows.last().size(); ++c) m_rows.last()[c] = r[c];
    }
  }
  bool GetSavePrompt(QString& prompt) override {
    prompt.clear();
    return Script().modified;
  }
  bool SaveDocument(int) override {
    ++Script().saved;
    return true;
  }
  // The total row: every summed numeric column added up, the caption in the
  // total-label column, the computed columns evaluated on the sums.
  QStringList MakeTotalRow() { return TotalRow(*this); }
};

class TestFormModule : public CFormDataType {
 public:
  explicit TestFormModule(int id = 50) { m_nModuleId = id; }
  void RegisterTemplates() override {
    m_nResourceId = 0;
    m_strTabLabel = QStringLiteral("测试");
    if (m_nModuleId == 50) {
      auto* t = new CKvDocTemplate(
          501, [] { return new TestFormDoc; }, nullptr, [] { return new GridTestView; }, 501, 1);
      t->AddEntry(0, QStringLiteral("测试表"), QString(), 0, QStringLiteral("5001"), 131);
      AddTemplate(t);
      auto* f = new CKvDocTemplate(
          502, [] { return new TestFormDoc; }, nullptr, [] { return new CKvDocTableView; }, 502, 0);
      f->AddEntry(0, QStringLiteral("固定表"), QStringLiteral("固定的表"), 1, QStringLiteral("5002"), 132);
      AddTemplate(f);
    }
    CFormDataType::RegisterTemplates();
  }
};

class FormsApp : public kvtest::ProductApp {
 public:
  FormsApp() {
    module = new TestFormModule;
    module->Initialize();
  }
  void MakeMainFrame() {
    auto* frame = new CKvMainFrm;
    m_pMainFrame = frame;
    ASSERT_TRUE(frame->LoadFrame(128, this));
    frame->resize(900, 600);
    frame->show();
  }
  int GetDataRevision() const override { return 22; }
  TestFormModule* module;
};

class FormsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    KvClock::SetFixed(kvtest::DefaultTestNow());
    Script() = DocScript();
    dir = kvtest::NewTempDir("forms");
    ASSERT_TRUE(app.OpenSettingsDatabase());
    year = yeartest::MakeYearFile(app, dir, 2026);
    ASSERT_FALSE(year.isEmpty());
    ASSERT_TRUE(app.GetAccountSet()->Open(year, "101", false, "wtd"));
    GrantRights({"5001", "5002"});
    ASSERT_TRUE(CKvLogTask::BeginTask("()"));
  }
  void TearDown() override {
    for (CKvDocTemplateBase* t : app.GetDocTemplates()) t->CloseAllDocuments();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  }

  CKvDatabase* Db() { return app.GetYearDatabase(); }
  void GrantRights(const QStringList& codes) {
    Db()->Execute("Delete From PWR Where OPNO='101'");
    Db()->Execute("Insert Into PWR(OPNO,PWR) Values('101','0001')");
    for (const QString& c : codes) Db()->Execute("Insert Into PWR(OPNO,PWR) Values('101',?)", {c});
    ASSERT_TRUE(app.GetAccountSet()->LoadRights());
  }
  // The notes of the run's log entries with that operation code.
  QStringList LogNotes(int code) { return yeartest::LogNotes(app, code); }
  CKvDocTemplate* Template(int moduleId) { return app.module->FindTemplate(moduleId); }
  // A document of entry `entryId` of template 501 prepared as the template
  // does, without a window.
  std::unique_ptr<TestFormDoc> PrepareTestDoc(int entryId = 0) {
    auto doc = std::make_unique<TestFormDoc>();
    CKvDocTemplate* t = Template(501);
    t->AddDocument(doc.get());
    doc->m_bAutoDelete = false;
    doc->m_nDataTypeId = 50;
    doc->m_nModuleId = 501;
    doc->m_entry = t->m_entries.value(t->FindEntryIndex(entryId));
    doc->m_entry.nEntryId = entryId;
    doc->InitDocument();
    doc->BuildColumns();
    return doc;
  }

  FormsApp app;
  QString dir;
  QString year;
};

// Stores a listed form of template `flag` (one number column) with its print format.
inline void Store(CKvDatabase* db, int flag, int form, const QString& title, int width = 9) {
  CFormDefine def;
  def.Bind(db, flag, form);
  def.sTitle = title;
  def.nOpen = 1;
  def.nTopNum = 1;
  CFormFormula c;
  c.Set(101, 1010, 0, 2, "数量/NUMBER/RIGHT");
  def.m_columns.append(c);
  CKvPrintFormat format;
  format.FieldWidths = {width};
  def.StoreForm(&format);
}

}  // namespace formstest
