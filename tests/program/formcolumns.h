#pragma once
// Checks of an opened table form whose column widths came from outside
// (a structure file, an archive): what the document took within what the
// column editor lets a user type, and the list laid out and painted with it.
#include <gtest/gtest.h>

#include "forms/kvdoc.h"
#include "forms/kvformdefine.h"
#include "forms/kvformtotals.h"
#include "forms/kvsecondview.h"

namespace programtest {

// Every visible column of `doc` within the column editor's widths and
// decimals, the 合计 caption padded for no more than the widest column the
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
    EXPECT_GE(column.m_nWidth, 0);
    EXPECT_LE(column.m_nWidth, kFormColumnWidthMax);
    EXPECT_GE(column.m_nEditWidth, 0);
    EXPECT_LE(column.m_nEditWidth, kFormColumnWidthMax);
    EXPECT_GE(column.m_nMinDecimals, 0);
    EXPECT_LE(column.m_nMinDecimals, kFormDecimalsMax);
    EXPECT_GE(column.m_nDecimals, 0);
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

}  // namespace programtest
