// A report table leaves the program as a text file or as a workbook.
#include <QApplication>

#include <cmath>

#include "app/kvapp.h"
#include "framework/kvmessagebox.h"
#include "report/data/kvqrdata.h"
#include "ui/kvexcel.h"
#include "ui/kvsaveasdlg.h"
#include "ui/kvwaitsplash.h"
#include "util/kvnumtext.h"
#include "util/kvreporttool.h"
#include "util/numbertext.h"
#include "util/textfuncs.h"

std::function<bool(QString*, int*)> CKvqrData::s_exportFileHook;

namespace {

QString PlainText(QString text) {
  if (!text.contains(QChar(27))) return text;
  int width = 0x7fffffff;
  CKvReportTool::StripFormatCodes(text, width);
  return text;
}

// The part a cell exports, with its codes: its master text, or part nPart
// when the master text shows nothing.
QString ExportedPart(const QString& cell, const QString& master, int nPart) {
  QString probe = PlainText(master);
  return IsBlankText(probe, 0) ? GetDelimitedField(cell, nPart, CKvqrData::kPartSep, 0) : master;
}

// The exported text of a cell whose master text (with its codes) is given.
QString CellText(const QString& cell, const QString& master, int nPart) {
  return PlainText(ExportedPart(cell, master, nPart));
}

// The value of a cell that the sheet shows as a number: the text after its
// leading codes is a number text (a "-", digits and one "." at most), which
// its number format reads. Anything else the sheet shows as typed ("1e5",
// "12,345", " 42", "+5"), and so does the workbook.
bool ShownNumber(const QString& part, double* pValue) {
  QString probe = part;
  int width = 0;
  const QString body = part.mid(CKvReportTool::StripFormatCodes(probe, width));
  if (body.isEmpty() || !IsNumberText(body)) return false;
  bool ok = false;
  *pValue = kvnum::FromText(body, &ok);
  return ok && std::isfinite(*pValue);
}

}  // namespace

QString CKvqrData::ExportCellText(int nCol, int nRow, int nPart) const {
  const QString& cell = m_arCell[nRow * m_nColNum + nCol];
  return CellText(cell, GetDelimitedField(cell, 0, kPartSep, 0), nPart);
}

bool CKvqrData::ExportText(const QString& sPath, int nPart) const {
  if (!CheckShape(true).isEmpty()) return false;
  return KvExportRowsToText(
      sPath, m_nRowNum,
      [this, nPart](int row, QStringList& cells) {
        for (int c = 0; c < m_nColNum; ++c) cells.append(ExportCellText(c, row, nPart));
      },
      false);
}

namespace {

void SetEdge(CExcelRange& range, int edge, int style) {
  if (style <= 0 || style > 3) return;
  CExcelBorders b = range.GetBorders().GetItem(edge);
  b.SetLineStyle(static_cast<qint16>(style == 3 ? xlDot : xlDouble));
  b.SetWeight(static_cast<qint16>(style == 2 ? xlThick : xlThin));
}

}  // namespace

bool CKvqrData::ExportExcel(const QString& sPath, int nPart, QString* pNote) const {
  if (pNote) pNote->clear();
  if (!CheckShape().isEmpty()) return false;
  CExcelApplication app;
  CExcelWorkbook book;
  CExcelWorksheet sheet;
  if (!KvStartWorkbook(app, &book, &sheet)) return false;
  const auto cellRange = [&sheet](int col, int row) {
    return sheet.GetRange(GetExcelColumnName(col) + QString::number(row + 1));
  };
  for (int r = 0; r < m_nRowNum; ++r)
    sheet.GetRange(QStringLiteral("A%1").arg(r + 1)).SetRowHeight(m_arRowHeight[r] * 28 / 100);
  for (int c = 0; c < m_nColNum; ++c)
    sheet.GetRange(GetExcelColumnName(c) + QStringLiteral("1")).SetColumnWidth(m_arColWidth[c] * 46 / 1000);

  KvLogFont defaultFont;
  {
    KvColorRef color = 0;
    ApplyFormatCodes(QString(), 0, &defaultFont, &color);
  }
  const int nodeCols = m_nColNum + 1;
  const auto node = [&](int c, int r) { return m_arLineStyle[r * nodeCols + c]; };
  for (int r = 0; r < m_nRowNum; ++r) {
    for (int c = 0; c < m_nColNum; ++c) {
      const int i = r * m_nColNum + c;
      const QString master = GetDelimitedField(m_arCell[i], 0, kPartSep, 0);
      const QString part = ExportedPart(m_arCell[i], master, nPart);
      // The font of the leading codes (the default one without codes).
      KvLogFont font = defaultFont;
      if (master.startsWith(QChar(27))) {
        KvColorRef color = 0;
        ApplyFormatCodes(master, 0, &font, &color);
      }
      int left = node(c, r).first, top = node(c, r).second;
      int bottom = node(c, r + 1).second, right = node(c + 1, r).first;
      CExcelRange range = cellRange(c, r);
      const KvqrPair start = m_arSpanStart[i], end = m_arSpanEnd[i];
      if (start != end) {
        // Only the first cell of a block is written; the block is merged.
        if (start.first != end.first && start.first != c) continue;
        if (start.second != end.second && start.second != r) continue;
        const int rows = end.second - start.second + 1, cols = end.first - start.first + 1;
        range = range.GetResize(rows, cols);
        range.Merge(false);
        if (start.second != end.second) range.SetWrapText(true);
        // Edges of the block's far sides, clamped to the grid.
        right = node(qMin(c + cols, m_nColNum), r).first;
        bottom = node(c, qMin(r + rows, m_nRowNum)).second;
      }
      SetEdge(range, xlEdgeLeft, left);
      SetEdge(range, xlEdgeTop, top);
      SetEdge(range, xlEdgeBottom, bottom);
      SetEdge(range, xlEdgeRight, right);
      const KvqrPair align = m_arAlign[i];
      range.SetVerticalAlignment(align.second == 1 ? xlBottom : align.second == 2 ? xlTop : xlCenter);
      const int h = align.first;
      range.SetHorizontalAlignment(h == 0 || h == 4 ? xlLeft : h == 1 || h == 5 ? xlRight : xlCenter);
      const int minDecimals = m_arNumFormat[i].first;
      if (minDecimals >= 0)
        range.SetNumberFormat(MakeExcelNumberFormat(minDecimals));
      else
        range.SetNumberFormatLocal(QStringLiteral("@"));
      CExcelFont f = range.GetFont();
      f.SetName(font.lfFaceName);
      f.SetSize(font.lfHeight * 3 / 4);
      if (font.lfWeight == 700) f.SetBold(1);
      if (font.lfItalic) f.SetItalic(1);
      if (font.lfUnderline) f.SetUnderline(xlUnderlineStyleSingle);
      // What the sheet shows as a number goes over as its value, so the
      // workbook can calculate with it; anything else stays a string.
      double value = 0;
      if (minDecimals >= 0 && ShownNumber(part, &value))
        range.SetValue(value);
      else
        range.SetValue(PlainText(part));
    }
  }
  const bool saved = book.SaveAs(sPath);
  if (saved && pNote) *pNote = book.AlteredTextsNote();
  book.Close();
  app.GetWorkbooks().Close();
  app.Quit();
  return saved;
}

bool CKvqrData::Export(int nPart) const {
  CKvApp* app = GetKvApp();
  QString name = m_sNa.isEmpty() ? QStringLiteral("晴川宇报表") : m_sNa;
  QString path = name;
  int type = 0, exportType = 0;
  if (s_exportFileHook) {
    if (!s_exportFileHook(&path, &exportType)) return false;
  } else if (!AskExportFileName(&path, &type, &exportType, {CKvSaveAsDlg::kText, CKvSaveAsDlg::kExcel},
                                app ? app->RiRoveKeyPath() : QString(), QApplication::activeWindow())) {
    return false;
  }
  bool written = false;
  QString note;
  {
    CKvWaitSplash splash;
    written = exportType == CKvSaveAsDlg::kExcel ? ExportExcel(path, nPart, &note) : ExportText(path, nPart);
  }
  if (!written) {
    KvMessageBox(QStringLiteral("文件“%1”写入失败！").arg(path), QString(), KVMB_ICONERROR);
    return false;
  }
  if (app) app->LogExport(QStringLiteral("“%1”导出：“%2”").arg(name, path));
  if (!note.isEmpty()) KvMessageBox(KvWorkbookWrittenWithNote(path, note), QString(), KVMB_ICONWARNING);
  return true;
}
