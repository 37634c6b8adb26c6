#pragma once
// The daily business window's document without its window: cashier 101's
// day 2026-12-14 at unit 01 on `db`, an empty payment started.
#include "data/kvdatabase.h"
#include "fee/wtywdoc.h"

namespace kvbench {

inline void PrepareBusinessDay(CWtywDoc* doc, CKvDatabase* db) {
  doc->m_bAutoDelete = false;  // it lives with the caller
  doc->m_pDb = db;
  doc->m_strDate = "20261214";
  doc->m_operator.m_strOpno = "101";
  doc->m_unit.m_sKno = "01";
  doc->ResetEntry();
}

}  // namespace kvbench
