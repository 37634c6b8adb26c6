#pragma once
// The texts of a form's print fields that the system fills, apart from any
// window: page numbers, the unit, the supervisor, the operator and the
// current date; and which pages an odd-only or even-only print prints.
//
// A field's kind is the word its prompt begins with ("页码", "套打页码",
// "主体名", "主管名", "操作员", "当前时间"); any other field keeps its text.
// Page numbers show only in print: a "页码" field in a normal print, a
// "套打页码" field in a print onto a pre-printed form. Their text may hold
// "#pp" (this page) and "#pt" (the pages); an empty one prints "第 #pp 页",
// or the bare number on a pre-printed form.
//
//   KvPrintFieldContext ctx;
//   ctx.bPrinting = true;
//   ctx.nPage = 2;
//   ctx.nPages = 5;
//   KvFillSystemField(&field, ctx);   // "#pp/#pt" -> "2/5"
#include <QList>
#include <QString>

class CFormHeadNote;

// What the fields are filled from.
struct KvPrintFieldContext {
  bool bPrinting = false;  // on paper (or a print preview), not the screen
  bool bOverlay = false;   // printing onto a pre-printed form
  int nPage = 0;           // the page printed, from 1
  int nPages = 0;          // the pages of the print
  QString strUnitName;
  QString strSupervisor;
  QString strOperatorName;
  QString strOperatorNo;
  int nFiscalYear = 0;     // the open data file's year
};

// Pages of `rows` data rows at `rowsPerPage` a page (at least 1), and the
// page that starts at data row `firstRow`.
int KvPageCountOf(int rows, int rowsPerPage);
int KvPageOfRow(int firstRow, int rowsPerPage);

// The page-number text of a field (prompt and own text as given); empty on
// the screen and for a field whose kind the print does not number.
QString KvPageNumberText(const CFormHeadNote& field, const KvPrintFieldContext& ctx);
// The text with "#yy", "#mm", "#dd" replaced by today's year, month and day
// (four and two digits) and "#fy" by the fiscal year.
QString KvCurrentTimeText(const QString& text, int fiscalYear);
// Fills the text of a system field by its prompt's first word.
void KvFillSystemField(CFormHeadNote* pField, const KvPrintFieldContext& ctx);

// Which pages to print of the range from..to (each already within the
// document's pages; to < from runs backwards), for all pages (mode 0), odd
// pages (1) or even pages (2). `n` is the print loop's page counter, which
// runs from `from` towards `to`: the page printed for it, or 0 when the
// print ends there.
int KvOddEvenPage(int mode, int from, int to, int n);
// Every page KvOddEvenPage prints, in order.
QList<int> KvOddEvenPages(int mode, int from, int to);
