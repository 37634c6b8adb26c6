/*
 * Works out the texts and page numbers a form print needs, with no state of its own.
 * KvFillSystemField picks a text by how the prompt begins and uses KvPageNumberText or
 * KvCurrentTimeText for placeholders; KvOddEvenPages collects pages by calling KvOddEvenPage until
 * it returns 0.
 */
#include "forms/kvprintfields.h"

#include "forms/kvformdefine.h"
#include "util/kvdates.h"
#include "util/textfuncs.h"

namespace {
// A print dialog's open end: the pages run on until the document ends.
constexpr int kOpenLastPage = 65535;
}  // namespace

int KvPageCountOf(int rows, int rowsPerPage) {
  if (rowsPerPage < 1) return 0;
  // Rounds up: 21 rows at 10 a page give 20 / 10 + 1 = 3, and 20 rows give 2.
  return (rows - 1) / rowsPerPage + 1;
}

int KvPageOfRow(int firstRow, int rowsPerPage) {
  if (rowsPerPage < 1) return 1;
  return firstRow / rowsPerPage + 1;
}

QString KvPageNumberText(const CFormHeadNote& field, const KvPrintFieldContext& ctx) {
  if (!ctx.bPrinting) return QString();
  const QString kind = ctx.bOverlay ? QStringLiteral("套打页码") : QStringLiteral("页码");
  // The two kinds never overlap, since "套打页码" does not begin with "页码"; a field of the other kind
  // comes out empty.
  if (!field.sNote.startsWith(kind)) return QString();
  QString text = field.sWords;
  if (text.isEmpty()) text = ctx.bOverlay ? QStringLiteral("#pp") : QStringLiteral("第 #pp 页");
  text = ReplaceAll(text, QStringLiteral("#pp"), QString::number(ctx.nPage));
  return ReplaceAll(text, QStringLiteral("#pt"), QString::number(ctx.nPages));
}

QString KvCurrentTimeText(const QString& text, int fiscalYear) {
  QString out = ReplaceAll(text, QStringLiteral("#yy"), FormatNow(QStringLiteral("%Y")));
  out = ReplaceAll(out, QStringLiteral("#mm"), FormatNow(QStringLiteral("%m")));
  out = ReplaceAll(out, QStringLiteral("#dd"), FormatNow(QStringLiteral("%d")));
  return ReplaceAll(out, QStringLiteral("#fy"), QString::number(fiscalYear));
}

void KvFillSystemField(CFormHeadNote* pField, const KvPrintFieldContext& ctx) {
  // The result overwrites the placeholders in sWords, so each page must start from a field that
  // still has its own text.
  const QString& note = pField->sNote;
  if (note.startsWith(QStringLiteral("页码")) || note.startsWith(QStringLiteral("套打页码")))
    pField->sWords = KvPageNumberText(*pField, ctx);
  else if (note.startsWith(QStringLiteral("主体名")))
    pField->sWords = ctx.strUnitName;
  else if (note.startsWith(QStringLiteral("主管名")))
    pField->sWords = ctx.strSupervisor;
  else if (note.startsWith(QStringLiteral("操作员")))
    pField->sWords = ctx.strOperatorName + u'(' + ctx.strOperatorNo + u')';
  else if (note.startsWith(QStringLiteral("当前时间")))
    pField->sWords = KvCurrentTimeText(pField->sWords, ctx.nFiscalYear);
}

int KvOddEvenPage(int mode, int from, int to, int n) {
  if (mode != 1 && mode != 2) return n;
  const int step = to >= from ? 1 : -1;
  // The bound is exclusive; an open end stays at 65535 itself.
  const int end = to == kOpenLastPage ? kOpenLastPage : to + step;
  const bool wanted = (from % 2 != 0) == (mode == 1);
  const int first = wanted ? from : from + step;
  // Moves two pages per count: even pages of 1..5 give 2 for n = 1, 4 for n = 2, then 6 reaches
  // the bound and yields 0.
  const int page = first + 2 * (n - from);
  if (step > 0 ? page >= end : page <= end) return 0;
  return page;
}

QList<int> KvOddEvenPages(int mode, int from, int to) {
  QList<int> pages;
  const int step = to >= from ? 1 : -1;
  for (int n = from; n != to + step; n += step) {
    const int page = KvOddEvenPage(mode, from, to, n);
    if (page == 0) break;
    pages.append(page);
  }
  return pages;
}
