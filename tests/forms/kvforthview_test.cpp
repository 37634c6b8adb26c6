#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QFile>
#include <QMenu>

#include "forms/kvcarddoc.h"
#include "forms/kvdoc.h"
#include "forms/kvdocexchange.h"
#include "forms/kvformviewdlgs.h"
#include "forms/kvforthview.h"
#include "formsfixture.h"
#include "framework/kvcommands.h"
#include "res/kvresid.h"
#include "support/pdftext.h"
#include "support/testsupport.h"
#include "ui/uitestutil.h"
#include "ui/kvpreviewdlg.h"
#include "ui/kvprinterpaper.h"
#include "ui/kvsaveasdlg.h"
#include "util/kvgbk.h"
#include "util/numbertext.h"

namespace {

class ViewDoc : public CKvDoc {
 public:
  bool IsReadOnly() override { return false; }
};

// A view with `totalRows` total rows, as the fee lists set theirs.
class TotalsView : public CForthView {
 public:
  explicit TotalsView(int totalRows) : m_nTotalRows(totalRows) {}
  void InitLayout() override {
    m_nFormFootRows = m_nTotalRows;
    CForthView::InitLayout();
  }
  int m_nTotalRows;
};

CKvColumn Col(const QString& title, const QString& type, int width, int align, int sum = 0) {
  CKvColumn c(title, width, align);
  c.m_strType = type;
  c.m_nSum = sum;
  c.m_nEditWidth = width;
  c.m_nDecimals = 2;
  return c;
}

// The name of row i (from 1): letters only, which the PDF's text keeps as
// written (a digit after a letter may be shaped into a glyph of its own).
QString RowName(int i) { return QStringLiteral("n") + QChar(u'a' + i % 26) + QChar(u'a' + i / 26 % 26); }

// A document of `rows` rows: 名称 RowName(i), 数量 i, 单价 "" (a number column
// without sum); a title, a header block per column, a page-number print
// field in the tail, a system head field with its cell and a plain head
// text printed only on plain paper.
std::unique_ptr<ViewDoc> MakeDoc(int rows) {
  auto doc = std::make_unique<ViewDoc>();
  doc->m_bAutoDelete = false;
  CFormDefine& d = doc->m_define;
  d.nFlag = 501;
  d.sTitle = QStringLiteral("收费明细表");
  d.nTopNum = 1;
  for (int i = 0; i < 3; ++i) {
    CFormFormula f;
    f.Set(101 + i, 1010, 0, 2, QStringLiteral("x"));
    d.m_columns.append(f);
  }
  CFormTopWord b;
  b.Set(1, 1, 1, 1, QStringLiteral("名称"));
  d.m_blocks.append(b);
  b.Set(2, 1, 2, 1, QStringLiteral("数量"));
  d.m_blocks.append(b);
  b.Set(3, 1, 3, 1, QStringLiteral("单价\\\\元"));
  d.m_blocks.append(b);
  CFormHeadNote n;
  n.Set(1, 0, 1080, 1, 0, QStringLiteral("页码"), QStringLiteral("#pp/#pt"));
  d.m_notes.append(n);
  n.Set(0, 0, 1210, 1, 1, QStringLiteral("单位"), QString());
  d.m_notes.append(n);
  n.Set(0, 0, 1060, 0, 0, QStringLiteral("说明"), QStringLiteral("白纸专用"));
  d.m_notes.append(n);
  doc->SetColumns({Col("名称", "STRING", 6, LVCFMT_LEFT), Col("数量", "NUMBER", 10, LVCFMT_RIGHT, 1),
                   Col("单价", "NUMBER", 10, LVCFMT_RIGHT, 0)});
  doc->m_headCells = {{1}};
  doc->m_headTexts = {{QStringLiteral("晴川物业")}};
  for (int i = 1; i <= rows; ++i) {
    doc->AddEmptyRow();
    doc->m_rows.last() = QStringList{RowName(i), QString::number(i), QString()};
  }
  return doc;
}

class ForthViewTest : public ::testing::Test {
 protected:
  void SetUp() override { dir = kvtest::NewTempDir("forthview"); }
  void TearDown() override {
    CKvAppPrinter::Instance().Reset();
    if (view) {
      if (doc) doc->RemoveView(view.get());
      view.reset();
    }
  }

  void Open(int rows, int totalRows) {
    doc = MakeDoc(rows);
    view = std::make_unique<TotalsView>(totalRows);
    doc->AddView(view.get());
    view->resize(900, 600);
    view->OnInitialUpdate();
  }
  // Rows of a printed page, with the printer scales of a PDF.
  int PrintedRowsPerPage() {
    view->SetPrinterScales(600, 600);
    return view->GetRowsPerPage(true);
  }
  kvtest::PdfText PrintTo(const QString& name) {
    const QString pdf = dir + "/" + name;
    CKvAppPrinter::Instance().SelectPdfFile(pdf);
    EXPECT_TRUE(view->Print(ID_FILE_PRINT_DIRECT));
    return kvtest::ReadPdfText(pdf);
  }
  QStringList PageWords(const kvtest::PdfText& pdf, int page) { return pdf.TextsOfPage(page); }

  QString dir;
  kvtest::MessageBoxRecorder boxes;
  std::unique_ptr<ViewDoc> doc;
  std::unique_ptr<TotalsView> view;
};

QString Sum(int from, int to) {  // rows from..to inclusive, values = row numbers
  return FormatNumber(double(from + to) * (to - from + 1) / 2, 0, 0, 0, false);
}

TEST_F(ForthViewTest, LayoutComesFromTheDocument) {
  Open(5, 1);
  EXPECT_TRUE(view->m_bHasDefinition);
  EXPECT_TRUE(view->m_bEditMode);
  EXPECT_EQ(view->m_nTextRows, 5);
  EXPECT_EQ(view->m_nColumns, 3);
  EXPECT_EQ(view->m_columnWidths, (QList<int>{6, 10, 10}));
  EXPECT_EQ(view->m_nFormHeadRows, 1);
  EXPECT_EQ(view->m_nFormFootRows, 1);
  ASSERT_EQ(view->m_headCells.size(), 1);
  ASSERT_EQ(view->m_headCells[0].size(), 1);
  EXPECT_EQ(view->m_headCells[0][0].nPos, 100);  // the system field became the cell at 10 %
  EXPECT_EQ(view->m_headCells[0][0].nLength, 12);
  EXPECT_EQ(view->m_nFootRows, 1);
  EXPECT_FALSE(view->m_bLinesThroughHeadFoot);
  QString text, type;
  int width = 0, decimals = 0;
  view->GetCellValue(0, 0, "HEAD", text, type, width, decimals);
  EXPECT_EQ(text, QStringLiteral("晴川物业"));
  view->GetCellValue(99, 0, "TEXT", text, type, width, decimals);  // beyond the rows: empty, no crash
  EXPECT_EQ(text, QString());
  EXPECT_FALSE(view->grab().isNull());
}

// The screen shows one total of all rows; repainting and scrolling add
// nothing up again; an edit is seen.
TEST_F(ForthViewTest, ScreenTotalsAreCachedPerDocumentVersion) {
  Open(200, 2);
  view->grab();
  const qint64 added = view->Totals().RowsAdded();
  EXPECT_EQ(added, 200);
  EXPECT_EQ(view->Totals().DisplayTexts(0, 200)[1], Sum(1, 200));
  view->ScrollRows(CKvFormGrid::SB_PAGEDOWN);
  view->grab();
  view->grab();
  EXPECT_EQ(view->Totals().RowsAdded(), added);
  view->SetCellValue(0, 1, "TEXT", "1001");
  view->grab();
  EXPECT_EQ(view->Totals().DisplayTexts(0, 200)[1], FormatNumber(20100 + 1000, 0, 0, 0, false));
}

// 2.5 pages printed: one total row runs on; two total rows give the page's
// own sum and the running total; the page-number field counts the pages.
TEST_F(ForthViewTest, PrintedPagesCarryRunningAndPageTotals) {
  for (int totalRows : {1, 2}) {
    SCOPED_TRACE(totalRows);
    view.reset();
    Open(1, totalRows);
    const int r = PrintedRowsPerPage();
    ASSERT_GT(r, 3);
    const int rows = 2 * r + r / 2;
    view.reset();
    Open(rows, totalRows);
    const kvtest::PdfText pdf = PrintTo(QStringLiteral("totals%1.pdf").arg(totalRows));
    ASSERT_EQ(pdf.pages.size(), 3u);
    for (int page = 0; page < 3; ++page) {
      const QStringList words = PageWords(pdf, page);
      const int first = page * r + 1;
      const int last = std::min(rows, (page + 1) * r);
      EXPECT_TRUE(words.contains(Sum(1, last))) << words.join(' ').toStdString();
      EXPECT_TRUE(words.contains(QStringLiteral("累计")));
      EXPECT_EQ(words.contains(QStringLiteral("合计")), totalRows == 2);
      if (totalRows == 2) EXPECT_TRUE(words.contains(Sum(first, last)));
      EXPECT_TRUE(words.contains(QStringLiteral("%1/3").arg(page + 1)));
      EXPECT_TRUE(words.contains(QStringLiteral("收费明细表")));
      EXPECT_TRUE(words.contains(QStringLiteral("白纸专用")));
    }
  }
  EXPECT_TRUE(boxes.Calls().isEmpty());
}

TEST_F(ForthViewTest, PerPageOptionPrintsEachPagesOwnSum) {
  Open(1, 1);
  const int r = PrintedRowsPerPage();
  view.reset();
  Open(2 * r, 1);
  doc->m_define.bPerPage = 1;
  const kvtest::PdfText pdf = PrintTo("perpage.pdf");
  ASSERT_EQ(pdf.pages.size(), 2u);
  EXPECT_TRUE(PageWords(pdf, 1).contains(Sum(r + 1, 2 * r)));
  EXPECT_TRUE(PageWords(pdf, 1).contains(QStringLiteral("合计")));
  EXPECT_FALSE(PageWords(pdf, 1).contains(QStringLiteral("累计")));
}

// Onto pre-printed forms: values and the marked fields only.
TEST_F(ForthViewTest, OverlayPrintShowsValuesOnly) {
  Open(4, 1);
  view->m_bOverlay = true;
  const kvtest::PdfText pdf = PrintTo("overlay.pdf");
  view->m_bOverlay = false;
  ASSERT_EQ(pdf.pages.size(), 1u);
  const QStringList words = PageWords(pdf, 0);
  EXPECT_TRUE(words.contains(RowName(4)));
  EXPECT_TRUE(words.contains(Sum(1, 4)));
  EXPECT_TRUE(words.contains(QStringLiteral("晴川物业")));  // a head cell marked for overlay
  EXPECT_FALSE(words.contains(QStringLiteral("收费明细表")));
  EXPECT_FALSE(words.contains(QStringLiteral("合计")));
  EXPECT_FALSE(words.contains(QStringLiteral("白纸专用")));
  EXPECT_FALSE(words.contains(QStringLiteral("1/1")));  // "页码" is not an overlay page number
}

// The overlay preview shows the pages while the overlay flag holds, and
// clears it when the preview closes.
TEST_F(ForthViewTest, OverlayPreview) {
  Open(4, 1);
  CKvAppPrinter::Instance().SelectPdfFile(dir + "/preview.pdf");
  bool shown = false, overlay = false;
  uitest::WhenModal([&](QWidget* w) {
    shown = qobject_cast<CKvPreviewDlg*>(w) != nullptr;
    overlay = view->m_bOverlay;
    if (w) w->close();
  });
  view->OnCmdMsg(43408);
  EXPECT_TRUE(shown);
  EXPECT_TRUE(overlay);
  EXPECT_FALSE(view->m_bOverlay);
  EXPECT_TRUE(boxes.Calls().isEmpty());
}

TEST_F(ForthViewTest, OddPagesOnly) {
  Open(1, 1);
  const int r = PrintedRowsPerPage();
  view.reset();
  Open(2 * r + 1, 1);
  view->OnCmdMsg(43412);
  EXPECT_EQ(view->m_nPrintPages, 1);
  const kvtest::PdfText pdf = PrintTo("odd.pdf");
  ASSERT_EQ(pdf.pages.size(), 2u);
  EXPECT_TRUE(PageWords(pdf, 0).contains("1/3"));
  EXPECT_TRUE(PageWords(pdf, 1).contains("3/3"));
  EXPECT_TRUE(PageWords(pdf, 1).contains(RowName(2 * r + 1)));
  view->OnCmdMsg(43412);
  EXPECT_EQ(view->m_nPrintPages, 0);
}

TEST_F(ForthViewTest, ContextMenuStatesAndChecks) {
  Open(3, 0);
  view->OnCmdMsg(43413);
  QApplication::clipboard()->setText("7");
  std::unique_ptr<QMenu> menu(view->BuildContextMenu());
  ASSERT_TRUE(menu);
  QMap<int, QAction*> byId;
  QList<int> order;
  for (QAction* a : menu->actions())
    if (KvActionId(a)) {
      byId[KvActionId(a)] = a;
      order << KvActionId(a);
    }
  EXPECT_EQ(order, (QList<int>{43412, 43413, 57635, 57634, 57637, 43401, 43402, 43403, 43404, 43007, 57642, 57636,
                               57640, 57641}));
  EXPECT_FALSE(byId[43412]->isChecked());
  EXPECT_TRUE(byId[43413]->isChecked());
  EXPECT_FALSE(byId[57634]->isEnabled());  // nothing selected
  EXPECT_TRUE(byId[57637]->isEnabled());
  EXPECT_TRUE(byId[43402]->isEnabled());
  EXPECT_FALSE(byId[57640]->isEnabled());  // no find text yet
  view->m_bEditMode = false;
  menu.reset(view->BuildContextMenu());
  for (QAction* a : menu->actions())
    if (KvActionId(a) == 43401 || KvActionId(a) == 43403 || KvActionId(a) == 57641) EXPECT_FALSE(a->isEnabled());
}

TEST_F(ForthViewTest, FillColumnSkipsEmptyRowsAndPasteNeedsOneField) {
  Open(4, 0);
  doc->m_rows[2] = QStringList{"", "", ""};
  view->m_nRow = view->m_nAnchorRow = 0;
  view->m_nColumn = view->m_nAnchorColumn = 2;
  view->SetCellValue(0, 2, "TEXT", "3.5");
  view->OnCmdMsg(43402);
  EXPECT_EQ(doc->m_rows[1][2], "3.5");
  EXPECT_EQ(doc->m_rows[3][2], "3.5");
  EXPECT_EQ(doc->m_rows[2][2], "");
  EXPECT_TRUE(view->m_bModified);

  view->m_nAnchorRow = 3;
  view->m_nAnchorColumn = 1;
  QApplication::clipboard()->setText("8\t9");
  view->OnCmdMsg(43401);
  EXPECT_EQ(doc->m_rows[3][1], "4");  // two fields: nothing
  QApplication::clipboard()->setText("8\r\n");
  view->OnCmdMsg(43401);
  for (int r = 0; r <= 3; ++r)
    for (int c = 1; c <= 2; ++c) EXPECT_EQ(doc->m_rows[r][c], "8") << r << c;
  QApplication::clipboard()->setText("x");  // not a number: every number cell refuses
  view->OnCmdMsg(43401);
  EXPECT_EQ(doc->m_rows[0][1], "8");
}

TEST_F(ForthViewTest, InsertRowHereAndAfter) {
  Open(3, 0);
  view->m_nRow = view->m_nAnchorRow = 1;
  view->OnCmdMsg(43403);
  EXPECT_EQ(view->m_nTextRows, 4);
  EXPECT_EQ(view->m_nRow, 1);
  EXPECT_EQ(doc->m_rows[1][0], "");
  EXPECT_EQ(doc->m_rows[2][0], RowName(2));
  view->m_nRow = view->m_nAnchorRow = 3;
  view->OnCmdMsg(43404);  // after the last row
  EXPECT_EQ(view->m_nTextRows, 5);
  EXPECT_EQ(view->m_nRow, 4);
  EXPECT_EQ(doc->m_rows.size(), 5);
  EXPECT_EQ(doc->m_rows[3][0], RowName(3));
  EXPECT_EQ(doc->m_rows[4][0], "");
}

// Find next goes through the document's cells, wraps and never stops on
// the current cell.
TEST_F(ForthViewTest, FindNextReadsTheDocument) {
  Open(4, 0);  // names RowName(1..4)
  CKvFormFinder* finder = CKvFormFinder::Of(view.get());
  finder->m_state.m_strFind = "n";
  finder->m_state.m_rcFindRange = KvCellRange{0, 0, 2, 3};
  view->m_nRow = view->m_nAnchorRow = 2;
  view->OnCmdMsg(ID_EDIT_REPEAT);
  EXPECT_EQ(view->m_nRow, 3);
  view->OnCmdMsg(ID_EDIT_REPEAT);
  EXPECT_EQ(view->m_nRow, 0);  // wrapped
  finder->m_state.m_strFind = RowName(2);
  view->m_nRow = view->m_nAnchorRow = 1;
  view->OnCmdMsg(ID_EDIT_REPEAT);
  EXPECT_EQ(view->m_nRow, 1);  // the current cell is never a hit
  finder->m_state.m_strFind = "8";  // a number cell holds "4" at most
  view->OnCmdMsg(ID_EDIT_REPEAT);
  EXPECT_EQ(view->m_nRow, 1);
}

// A card document has no rows and no columns: the view lays out and paints
// around it without reading a cell that is not there.
TEST_F(ForthViewTest, CardDocumentUnderTheTotalsView) {
  CKvCardDoc card;
  card.m_bAutoDelete = false;
  TotalsView v(1);
  card.AddView(&v);
  v.resize(400, 300);
  v.OnInitialUpdate();
  EXPECT_FALSE(v.grab().isNull());
  EXPECT_EQ(v.m_nTextRows, 1);
  QString text, type;
  int width = 0, decimals = 0;
  v.GetCellValue(0, 0, "TEXT", text, type, width, decimals);
  EXPECT_TRUE(text.isEmpty());
  card.RemoveView(&v);
}

}  // namespace

namespace {

using formstest::FormsTest;

class TotalsViewOnTemplate : public FormsTest {};

// New and Open close the document and open the same entry again; New on an
// open-only entry (such as the operation log) opens nothing.
TEST_F(TotalsViewOnTemplate, NewAndOpenReopenTheEntry) {
  app.MakeMainFrame();
  for (int id : {501, 502}) {
    SCOPED_TRACE(id);
    CKvDocTemplate* t = Template(id);
    CKvDoc* doc = t->OpenEntry(t->m_entries.first(), true, true, false);
    ASSERT_TRUE(doc);
    auto view = std::make_unique<TotalsView>(1);
    doc->AddView(view.get());
    view->OnInitialUpdate();
    view->OnCmdMsg(57600);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(t->GetDocuments().size(), id == 501 ? 1 : 0);
    EXPECT_FALSE(t->GetDocuments().contains(doc));
    view.reset();
    t->CloseAllDocuments();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  }
  CKvDocTemplate* fixed = Template(502);
  CKvDoc* doc = fixed->OpenEntry(fixed->m_entries.first(), true, true, false);
  ASSERT_TRUE(doc);
  auto view = std::make_unique<TotalsView>(1);
  doc->AddView(view.get());
  view->OnInitialUpdate();
  view->OnCmdMsg(57601);
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  ASSERT_EQ(fixed->GetDocuments().size(), 1);
  EXPECT_NE(fixed->GetDocuments().first(), doc);
}

// The commands of a table-form window as its menus and tool bar reach them:
// routed by the main frame to the active view, then its document.
TEST_F(TotalsViewOnTemplate, WindowCommandsThroughTheMainFrame) {
  app.MakeMainFrame();
  formstest::Script().rows = {{"1", "2", "甲", ""}, {"3", "4", "乙", ""}};
  CKvDocTemplate* t = Template(501);
  CKvDoc* doc = t->OpenEntry(t->m_entries.first(), true, true, false);
  ASSERT_TRUE(doc);
  CKvChildFrameBase* frame = doc->GetFrames().value(0);
  ASSERT_TRUE(frame);
  auto* view = new TotalsView(1);
  doc->AddView(view);
  frame->SetView(view);
  view->OnInitialUpdate();
  QApplication::processEvents();
  auto* main = static_cast<CKvFrameBase*>(app.GetMainWindow());
  auto enabled = [main](int id) {
    main->GetCommands()->Action(id);
    main->GetCommands()->Update(id);
    return main->GetCommands()->FindAction(id)->isEnabled();
  };
  ASSERT_EQ(main->GetActiveView(), view);

  // Save As: only with the export right.
  EXPECT_FALSE(enabled(57604));
  GrantRights({"5001", "0012"});
  EXPECT_TRUE(enabled(57604));

  // Text import: in edit mode, at the current row.
  ASSERT_TRUE(view->m_bEditMode);
  ASSERT_TRUE(enabled(43414));
  const QString file = dir + "/in.txt";
  QFile f(file);
  ASSERT_TRUE(f.open(QIODevice::WriteOnly));
  f.write(kvgbk::Encode(u"5\t6\t丙\r\n"));
  f.close();
  g_kvDocLoadTextHook = [&](const QString&) { return file; };
  EXPECT_TRUE(main->RouteCommand(43414));
  g_kvDocLoadTextHook = nullptr;
  EXPECT_EQ(doc->GetRowCount(), 3);
  EXPECT_EQ(doc->GetRow(0).value(2), "丙");
  view->m_bEditMode = false;
  EXPECT_FALSE(enabled(43414));
  view->m_bEditMode = true;

  // Print preview of the grid's pages.
  CKvAppPrinter::Instance().SelectPdfFile(dir + "/preview.pdf");
  ASSERT_TRUE(enabled(57609));
  bool shown = false;
  uitest::WhenModal([&](QWidget* w) {
    shown = qobject_cast<CKvPreviewDlg*>(w) != nullptr;
    if (w) w->close();
  });
  EXPECT_TRUE(main->RouteCommand(57609));
  EXPECT_TRUE(shown);

  // No help file: every help command is greyed.
  for (int id : {57666, 57667, 57668, 57669, 57670, 57671}) EXPECT_FALSE(enabled(id)) << id;
  CKvAppPrinter::Instance().Reset();
}

// Without a table-form view the document saves its form as stored and
// takes no text.
TEST_F(TotalsViewOnTemplate, PlainTableWindowSavesAsButTakesNoText) {
  app.MakeMainFrame();
  GrantRights({"5002", "0012"});
  formstest::Script().rows = {{"1", "2", "甲", ""}};
  CKvDocTemplate* t = Template(502);
  CKvDoc* doc = t->OpenEntry(t->m_entries.first(), true, true, false);
  ASSERT_TRUE(doc);
  QApplication::processEvents();
  auto* main = static_cast<CKvFrameBase*>(app.GetMainWindow());
  auto enabled = [main](int id) {
    main->GetCommands()->Action(id);
    main->GetCommands()->Update(id);
    return main->GetCommands()->FindAction(id)->isEnabled();
  };
  EXPECT_FALSE(enabled(43414));
  ASSERT_TRUE(enabled(57604));
  const QString file = dir + "/plain.txt";
  CKvSaveAsDlg::s_runHook = [&](CKvSaveAsDlg* dlg) {
    dlg->selectFile(file);
    return int(QDialog::Accepted);
  };
  EXPECT_TRUE(main->RouteCommand(57604));
  CKvSaveAsDlg::s_runHook = nullptr;
  EXPECT_TRUE(kvtest::FileBytes(file).startsWith("1\t2\t"));
}

}  // namespace

// Every layer paints through the grid's one paint function: a current head
// field (a print field the user types into) shows on the screen as the grid's
// current cells do.
TEST_F(ForthViewTest, ACurrentHeadFieldShowsOnTheScreen) {
  Open(5, 1);
  ASSERT_TRUE(view->SetCurrentCell(0, 1, 0, "TEXT", -1, -1, false));
  const QRect cell = view->GetCellRect(0, 0, "HEAD");
  ASSERT_FALSE(cell.isEmpty());
  const QImage before = view->viewport()->grab().toImage().copy(cell.adjusted(-1, -1, 1, 1));
  ASSERT_TRUE(view->SetCurrentCell(0, 0, 0, "HEAD", -1, -1, false));
  const QImage after = view->viewport()->grab().toImage().copy(cell.adjusted(-1, -1, 1, 1));
  EXPECT_NE(before, after);
}
