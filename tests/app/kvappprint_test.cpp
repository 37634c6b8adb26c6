#include <gtest/gtest.h>

#include <QFile>

#include "app/kvapp.h"
#include "support/testsupport.h"
#include "ui/kvprinterpaper.h"
#include "ui/kvprintjob.h"

namespace {

TEST(AppPrinting, PrintsSetTheirPaperUpThroughTheApplication) {
  CKvAppPrinter::Instance().Reset();
  kvtest::MessageBoxRecorder boxes;
  boxes.Queue(KVID_OK);  // 宽×长(mm)	名称
  const QString path = kvtest::NewTempDir("appprint") + "/receipt.pdf";
  {
    CKvApp app;
    // No printer chosen yet: the default one, the PDF writer on a machine without printers.
    PAPER_SPEC spec;
    spec[0] = 2100;
    spec[1] = 2970;
    spec[4] = spec[5] = spec[6] = spec[7] = -1;
    app.m_nPaperOffsetX = app.m_nPaperOffsetY = 77;
    ASSERT_TRUE(app.PreparePrinterPaper(&spec, nullptr));
    EXPECT_TRUE(CKvAppPrinter::Instance().HasPrinter());
    EXPECT_EQ(app.m_nPaperOffsetX, spec[4]);
    EXPECT_EQ(app.m_nPaperOffsetY, spec[5]);

    // A failed setup keeps the offsets and leaves no printer settings.
    app.m_nPaperOffsetX = 77;
    PAPER_SPEC list;
    list[0] = list[1] = -1;
    EXPECT_FALSE(app.PreparePrinterPaper(&list, nullptr));
    EXPECT_EQ(app.m_nPaperOffsetX, 77);
    EXPECT_FALSE(CKvAppPrinter::Instance().DevMode());

    // A print job goes through the application object.
    CKvAppPrinter::Instance().SelectPdfFile(path);
    CKvPrintJob job;
    EXPECT_TRUE(job.Print(ID_FILE_PRINT_DIRECT));
    EXPECT_EQ(app.m_nPaperOffsetX, 0);
    EXPECT_TRUE(QFile::exists(path));
  }
  // Without an application object printing still works.
  QFile::remove(path);
  CKvPrintJob job;
  EXPECT_TRUE(job.Print(ID_FILE_PRINT_DIRECT));
  EXPECT_TRUE(QFile::exists(path));
  EXPECT_EQ(boxes.Calls().size(), 1);  // the paper list only
  CKvAppPrinter::Instance().Reset();
}

}  // namespace
