/*
 * Logs operator 101 into a newly made year file and checks what follows from it: the rights that
 * are granted or refused, the database the application hands out, and the log entry an export
 * leaves. The file must be opened before the rights are loaded, and a log task begun before the
 * export is logged, because the entries are read back by that task's number.
 */
#include <gtest/gtest.h>

#include <algorithm>

#include "app/kvaccountset.h"
#include "app/kvlogtask.h"
#include "yearfixture.h"

namespace {

using yeartest::YearFileTest;

TEST_F(YearFileTest, RightsOfTheLoggedInOperator) {
  const QString path = yeartest::MakeYearFile(app, dir, 2026);
  ASSERT_FALSE(path.isEmpty());
  ASSERT_TRUE(app.GetAccountSet()->Open(path, "101", false, "wtd"));
  ASSERT_TRUE(app.GetAccountSet()->LoadRights());
  ASSERT_TRUE(app.GetPermissionText().contains("0001"));
  EXPECT_TRUE(HasRightCode("0001"));
  EXPECT_TRUE(HasModuleRight(0, "01"));
  // The same code is granted for module 0 and refused for module 12, so a right counts per module.
  EXPECT_FALSE(HasModuleRight(12, "01"));
  EXPECT_FALSE(app.HasExportRight());
  EXPECT_EQ(app.GetYearDatabase(), app.GetAccountSet()->GetDatabase());
  EXPECT_EQ(GetYearDatabase(), app.GetYearDatabase());  // the free accessor of the running application
}

TEST_F(YearFileTest, ExportIsLoggedAsOperation29) {
  const QString path = yeartest::MakeYearFile(app, dir, 2026);
  ASSERT_TRUE(app.GetAccountSet()->Open(path, "101", false, "wtd"));
  ASSERT_TRUE(CKvLogTask::BeginTask("()"));
  app.LogExport("收费明细表.xlsx");
  CKvLogEntryArray entries;
  CKvLogTask::ReadEntries(app.GetLogTask()->nTask, &entries, app.GetLogDatabase());
  const auto it = std::find_if(entries.begin(), entries.end(),
                               [](const CKvLogEntry& e) { return e.nTaskID == 29; });
  ASSERT_NE(it, entries.end());
  EXPECT_EQ(it->sNote, "收费明细表.xlsx");
}

}  // namespace
