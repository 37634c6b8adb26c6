#pragma once
// The fee program's identity without start-up, for fixtures and benchmarks
// that make their own application: product 22 with its codes and names, the
// data file type "*.wtd". When it goes, its main frame goes first and the
// yearly file is closed.
#include "app/kvapp.h"
#include "app/kvmainfrm.h"

namespace kvtest {

class ProductApp : public CKvApp {
 public:
  ProductApp() {
    m_nProductNumber = 22;
    m_strVersionKey = "A4.6";
    m_strVersionTag = "A4.6.22";
    m_strDataFileExt = "wtd";
    m_strProductCode = "Kvwt";
    m_strProductName = "晴川宇收费软件";
  }
  ~ProductApp() override {
    if (m_pMainFrame) delete m_pMainFrame.data();
    CloseYearData();
  }
};

}  // namespace kvtest
