#pragma once
// The fee program with its fee module and the module's real templates (no
// report module, no start-up), for fixtures and benchmarks that open fee
// windows in a main frame of their own. Its document windows close before
// the main frame goes.
#include <QCoreApplication>
#include <QEvent>

#include "fee/wtdatatype.h"
#include "fee/wtmodule.h"
#include "support/productapp.h"

namespace kvtest {

class FeeModuleApp : public ProductApp {
 public:
  FeeModuleApp() {
    SetWtTemplateFactory(MakeFeeTemplate);
    type = new CWtDataType;
    type->Initialize();
    SetWtTemplateFactory({});
  }
  ~FeeModuleApp() override {
    for (CKvDocTemplateBase* t : GetDocTemplates()) t->CloseAllDocuments();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  }
  int GetDataRevision() const override { return 22; }
  CWtDataType* type;
};

}  // namespace kvtest
