#include <gtest/gtest.h>

#include "app/kvaccountset.h"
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
  EXPECT_FALSE(HasModuleRight(12, "01"));
  EXPECT_FALSE(app.HasExportRight());
  EXPECT_EQ(app.GetYearDatabase(), app.GetAccountSet()->GetDatabase());
}

}  // namespace
