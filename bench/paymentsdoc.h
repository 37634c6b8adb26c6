#pragma once
// A read-only table-form document shaped like the payment detail sheet, for
// the table-form benchmarks: title, one header block per column, five
// columns (two texts, three numbers summed) and `rows` rows of made-up
// payments.
#include <QStringList>

#include <memory>

#include "forms/kvdoc.h"

namespace benchdocs {

class PaymentsDoc : public CKvDoc {
 public:
  bool IsReadOnly() override { return true; }
};

inline CKvColumn Col(const QString& title, const QString& type, int width, int align, int sum, int decimals) {
  CKvColumn c(title, width, align);
  c.m_strType = type;
  c.m_nSum = sum;
  c.m_nDecimals = c.m_nMinDecimals = decimals;
  return c;
}

inline const QStringList& PaymentTitles() {
  static const QStringList titles = {QStringLiteral("户号"), QStringLiteral("姓名"), QStringLiteral("月数"),
                                     QStringLiteral("收费"), QStringLiteral("滞纳金")};
  return titles;
}

// The document with its header blocks, columns and rows; the caller adds
// what its benchmark needs to the definition (print fields, formulas).
inline std::unique_ptr<PaymentsDoc> MakePaymentsDoc(int rows) {
  auto doc = std::make_unique<PaymentsDoc>();
  doc->m_bAutoDelete = false;
  CFormDefine& d = doc->m_define;
  d.sTitle = QStringLiteral("收费明细表");
  d.nTopNum = 1;
  const QStringList& titles = PaymentTitles();
  for (int i = 0; i < titles.size(); ++i) {
    CFormTopWord b;
    b.Set(i + 1, 1, i + 1, 1, titles[i]);
    d.m_blocks.append(b);
  }
  doc->SetColumns({Col(titles[0], "STRING", 8, LVCFMT_LEFT, 0, 0), Col(titles[1], "STRING", 10, LVCFMT_LEFT, 0, 0),
                   Col(titles[2], "NUMBER", 6, LVCFMT_RIGHT, 1, 0), Col(titles[3], "NUMBER", 12, LVCFMT_RIGHT, 1, 2),
                   Col(titles[4], "NUMBER", 10, LVCFMT_RIGHT, 1, 2)});
  doc->m_rows.reserve(rows);
  for (int i = 0; i < rows; ++i) {
    doc->AddEmptyRow();
    doc->m_rows.last() = QStringList{QString::number(100000 + i), QStringLiteral("住户%1").arg(i % 977),
                                     QString::number(1 + i % 12), QStringLiteral("%1.50").arg(20 + i % 80),
                                     QStringLiteral("%1.25").arg(i % 9)};
  }
  return doc;
}

}  // namespace benchdocs
