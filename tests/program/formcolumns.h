#pragma once
// Checks of an opened table form whose column widths came from outside
// (a structure file, an archive): what the document took within what the
// column editor lets a user type, and the list laid out and painted with it.
#include <gtest/gtest.h>

#include "data/kvdatabase.h"
#include "forms/kvdoc.h"
#include "forms/kvformdefine.h"
#include "forms/kvformtotals.h"
#include "forms/kvsecondview.h"

namespace programtest {

// Every visible column of `doc` within the column editor's widths (1..) and
// decimals (the fewest no more than the most), the 合计 caption padded for no more than the widest column the
// editor takes, and the list painted and laid out for paper. widest: every
// column was stored past the editor's width, so the label column is the
// widest the editor takes. A caller checks HasFatalFailure() after it.
inline void ExpectColumnsWithinTheColumnEditor(CKvDocumentBase* doc, bool widest) {
  auto* form = dynamic_cast<CKvDoc*>(doc);
  ASSERT_TRUE(form);
  const QList<CKvColumn> columns = form->GetVisibleColumns();
  ASSERT_FALSE(columns.isEmpty());
  for (const CKvColumn& column : columns) {
    SCOPED_TRACE(column.m_strTitle.toStdString());
    EXPECT_GE(column.m_nWidth, 1);
    EXPECT_LE(column.m_nWidth, kFormColumnWidthMax);
    EXPECT_GE(column.m_nEditWidth, 1);
    EXPECT_LE(column.m_nEditWidth, kFormColumnWidthMax);
    EXPECT_GE(column.m_nMinDecimals, 0);
    EXPECT_LE(column.m_nMinDecimals, column.m_nDecimals);
    EXPECT_LE(column.m_nDecimals, kFormDecimalsMax);
  }
  const int label = form->GetTotalLabelColumn();
  ASSERT_GE(label, 0);
  const int width = form->GetVisibleColumn(label).m_nWidth;
  EXPECT_LE(KvTotalCaptionGap(width).size(), (kFormColumnWidthMax - 4) / 3);
  if (widest) {
    EXPECT_EQ(width, kFormColumnWidthMax);
    EXPECT_EQ(KvTotalCaptionGap(width).size(), (kFormColumnWidthMax - 4) / 3);
  }
  auto* view = dynamic_cast<CSecondView*>(doc->GetViews().value(0));
  ASSERT_TRUE(view);
  view->grab();
  view->SetPrinterScales(600, 600, 0, 0);
  EXPECT_GE(view->GetRowsPerPage(true), 0);
}

// The table forms' column descriptors of `db` allowed past the
// kKvDescriptorBytes the program's own schema stores, as a file from
// elsewhere may hold them: the stored rows kept.
inline void UnboundFormDescriptors(CKvDatabase* db) {
  const QString columns = "(nFlag Long,nForm Long,nCol Long,nType Long,nFact Long,nLess Long,nMore Long,sFormula Char(400))";
  db->Execute("Create Table KvFormFormulaKept" + columns);
  db->Execute("Insert Into KvFormFormulaKept Select * From KvFormFormula");
  db->Execute("Drop Table KvFormFormula");
  db->Execute("Create Table KvFormFormula" + columns);
  db->Execute("Insert Into KvFormFormula Select * From KvFormFormulaKept");
  db->Execute("Drop Table KvFormFormulaKept");
}

// The statement that makes the descriptor of 收费明细表's 金额合计 266 bytes,
// past kKvDescriptorBytes: its formula a sum of forty ranges.
inline QString SheetTotalPastTheDescriptorBound() {
  return "Update KvFormFormula Set sFormula='金额合计/NUMBER/RIGHT/12/0/" + QString("#c1:7+").repeated(40).chopped(1) +
         "' Where nFlag=222 And sFormula Like '金额合计*'";
}

// The statement that makes the descriptor of 收费明细表's 金额合计 exactly
// kKvDescriptorBytes (200) long, the most a stored one holds and the column
// editor takes: its formula a sum of the first column.
inline QString SheetTotalAtTheDescriptorBound() {
  const QString descriptor = "金额合计/NUMBER/RIGHT/12/0/#c1" + QString("+#c1").repeated(42) + "+0";
  return "Update KvFormFormula Set sFormula='" + descriptor + "' Where nFlag=222 And sFormula Like '金额合计*'";
}

}  // namespace programtest
