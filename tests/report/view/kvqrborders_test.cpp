// Border lines and backgrounds: reading them from the selection, writing
// them on the grid nodes, the border dialog and its preview.
#include <gtest/gtest.h>

#include <QPainter>
#include <QRadioButton>
#include <QTest>

#include "report/data/qrfixture.h"
#include "report/view/kvqrborderdlg.h"
#include "report/view/kvqrdoc.h"
#include "report/view/qrselection.h"
#include "res/kvresid.h"
#include "ui/kvfontdlg.h"

namespace {

using Borders = CKvqrDoc::BorderSet;
enum { kL = 0, kT = 1, kR = 2, kB = 3 };

struct BorderFixture {
  CKvqrDoc doc;
  CKvqrData& d = doc.m_qrData;
  BorderFixture() {
    doc.m_bAutoDelete = false;
    d = qrtest::MakeTable(7, 6);
    d.m_arLineColor.fill(KvqrColorPair{0xC0C0C0, 0xC0C0C0});
  }
  KvqrPair& Style(int c, int r) { return d.m_arLineStyle[r * (d.m_nColNum + 1) + c]; }
  KvqrColorPair& Color(int c, int r) { return d.m_arLineColor[r * (d.m_nColNum + 1) + c]; }
  KvColorRef& Back(int c, int r) { return d.m_arBkColor[r * d.m_nColNum + c]; }
  void Area(int c0, int r0, int c1, int r1) { qrtest::SelectArea(d, c0, r0, c1, r1); }
  Borders Read() {
    Borders b;
    EXPECT_TRUE(doc.GetSelectionBorders(&b));
    return b;
  }
  // The nodes whose styles differ from a fresh table's (1, 1): (c, r, which).
  QList<std::tuple<int, int, int>> Changed() {
    QList<std::tuple<int, int, int>> out;
    for (int r = 0; r <= d.m_nRowNum; ++r)
      for (int c = 0; c <= d.m_nColNum; ++c) {
        if (Style(c, r).first != 1) out.append({c, r, 0});
        if (Style(c, r).second != 1) out.append({c, r, 1});
      }
    return out;
  }
};

Borders Nothing() { return Borders{}; }

TEST(QrBorders, OneCellHasFourEdgesAndNoGrid) {
  BorderFixture f;
  f.d.m_nCurCol = 2;
  f.d.m_nCurRow = 3;
  f.Style(2, 3) = {2, 3};  // left thick, top dotted
  f.Style(3, 3).first = 0;
  f.Style(2, 4).second = 2;
  f.Color(2, 3).second = 0xFF;
  f.Back(2, 3) = 0x00FF00;
  const Borders b = f.Read();
  EXPECT_EQ((std::vector<int>{b.edgeStyle[0], b.edgeStyle[1], b.edgeStyle[2], b.edgeStyle[3]}),
            (std::vector<int>{2, 3, 0, 2}));
  EXPECT_EQ(b.edgeColor[kT], 0xFFu);
  for (int e = 0; e < 4; ++e) EXPECT_TRUE(b.edgeStyleSet[e] && b.edgeColorSet[e]);
  EXPECT_EQ(b.innerStyle, 1);
  EXPECT_EQ(b.innerColor, 0xC0C0C0u);
  EXPECT_FALSE(b.innerStyleSet || b.innerColorSet);
  EXPECT_EQ(b.back, 0x00FF00u);
  EXPECT_TRUE(b.backSet);
}

TEST(QrBorders, TheInnerLinesAreReadOnlyFromThreeRowsOrColumns) {
  const struct {
    KvqrRect area;
    bool innerRead;
  } cases[] = {{{1, 1, 2, 2}, false}, {{1, 1, 2, 3}, true}, {{1, 1, 3, 2}, true}, {{1, 1, 1, 3}, true}};
  for (const auto& t : cases) {
    BorderFixture f;
    f.Area(t.area.left, t.area.top, t.area.right, t.area.bottom);
    const Borders b = f.Read();
    EXPECT_EQ(b.innerStyleSet, t.innerRead);
    EXPECT_EQ(b.innerColorSet, t.innerRead);
  }
  // Three rows: the line under the first row is the representative.
  BorderFixture f;
  f.Area(1, 1, 2, 3);
  for (int r = 2; r <= 3; ++r)
    for (int c = 1; c <= 2; ++c) f.Style(c, r).second = 3;
  f.Style(2, 1).first = 3;
  f.Style(2, 2).first = 3;
  f.Style(2, 3).first = 3;
  Borders b = f.Read();
  EXPECT_EQ(b.innerStyle, 3);
  EXPECT_TRUE(b.innerStyleSet);
  // One inner line of another colour makes the colour mixed, not the style.
  f.Color(2, 2).first = 0x112233;
  b = f.Read();
  EXPECT_TRUE(b.innerStyleSet);
  EXPECT_FALSE(b.innerColorSet);
  // A different background in one cell, a different right edge in one row.
  f.Back(2, 3) = 0;
  f.Style(3, 2).first = 2;
  b = f.Read();
  EXPECT_FALSE(b.backSet);
  EXPECT_FALSE(b.edgeStyleSet[kR]);
  EXPECT_TRUE(b.edgeColorSet[kR]);
  EXPECT_TRUE(b.edgeStyleSet[kL] && b.edgeStyleSet[kT] && b.edgeStyleSet[kB]);
}

TEST(QrBorders, WritesTouchOnlyTheTargetsLines) {
  const struct {
    const char* what;
    std::function<void(Borders&)> set;
    QList<std::tuple<int, int, int>> changed;  // (c, r, 0 vertical / 1 horizontal)
  } cases[] = {
      {"top thick",
       [](Borders& b) {
         b.edgeStyle[kT] = 2;
         b.edgeStyleSet[kT] = true;
       },
       {{1, 2, 1}, {2, 2, 1}, {3, 2, 1}}},
      {"right thick",
       [](Borders& b) {
         b.edgeStyle[kR] = 2;
         b.edgeStyleSet[kR] = true;
       },
       {{4, 2, 0}, {4, 3, 0}, {4, 4, 0}}},
      {"bottom and left none",
       [](Borders& b) {
         b.edgeStyle[kB] = b.edgeStyle[kL] = 0;
         b.edgeStyleSet[kB] = b.edgeStyleSet[kL] = true;
       },
       {{1, 2, 0}, {1, 3, 0}, {1, 4, 0}, {1, 5, 1}, {2, 5, 1}, {3, 5, 1}}},
      {"no grid",
       [](Borders& b) {
         b.innerStyle = 0;
         b.innerStyleSet = true;
       },
       {{2, 2, 0}, {3, 2, 0}, {1, 3, 1}, {2, 3, 0}, {2, 3, 1}, {3, 3, 0}, {3, 3, 1}, {1, 4, 1}, {2, 4, 0},
        {2, 4, 1}, {3, 4, 0}, {3, 4, 1}}},
  };
  for (const auto& t : cases) {
    BorderFixture f;
    f.Area(3, 4, 1, 2);  // L = 1, T = 2, R = 3, B = 4
    Borders b = Nothing();
    t.set(b);
    f.doc.ApplyBorders(b);
    EXPECT_EQ(f.Changed(), t.changed) << t.what;
  }
}

TEST(QrBorders, ColoursAndBackgroundsAreWrittenOnlyWhenApplied) {
  BorderFixture f;
  f.Area(1, 1, 2, 2);
  f.Back(1, 1) = 0x0000FF;
  Borders b = Nothing();
  b.edgeColor[kT] = 0x123456;
  b.edgeColorSet[kT] = true;
  b.innerColor = 0;
  b.innerColorSet = true;
  f.doc.ApplyBorders(b);
  EXPECT_EQ(f.Color(1, 1).second, 0x123456u);
  EXPECT_EQ(f.Color(2, 1).second, 0x123456u);
  EXPECT_EQ(f.Color(1, 1).first, 0xC0C0C0u);  // the left edge kept its colour
  EXPECT_EQ(f.Color(2, 1).first, 0u);         // the inner line between the columns
  EXPECT_EQ(f.Color(1, 2).second, 0u);        // and between the rows
  EXPECT_EQ(f.Back(1, 1), 0x0000FFu);         // kept
  b = Nothing();
  b.back = 0x00FFFF;
  b.backSet = true;
  f.doc.ApplyBorders(b);
  for (int r = 1; r <= 2; ++r)
    for (int c = 1; c <= 2; ++c) EXPECT_EQ(f.Back(c, r), 0x00FFFFu);
  EXPECT_EQ(f.Back(3, 1), 0xFFFFFFu);
}

TEST(QrBorders, SeveralAreasAnEmptyTableAndReadOnlyReportsChangeNothing) {
  BorderFixture f;
  f.Area(1, 1, 2, 2);
  f.d.m_arSelAreas = {KvqrRect{4, 4, 4, 4}};
  Borders b = Nothing();
  b.innerStyle = 0;
  b.innerStyleSet = b.edgeStyleSet[kT] = true;
  b.edgeStyle[kT] = 2;
  EXPECT_FALSE(f.doc.GetSelectionBorders(&b));
  f.doc.ApplyBorders(b);
  EXPECT_FALSE(f.doc.ApplyBordersRecorded(b));
  EXPECT_TRUE(f.Changed().isEmpty());
  f.d.m_arSelAreas.clear();
  f.doc.m_bReadOnly = true;
  f.doc.ApplyBorders(b);
  EXPECT_TRUE(f.Changed().isEmpty());
  f.doc.m_bReadOnly = false;
  f.d.m_nColNum = 0;
  EXPECT_FALSE(f.doc.GetSelectionBorders(&b));
}

TEST(QrBorders, OneUndoRecordOnlyWhenSomethingChanged) {
  BorderFixture f;
  f.Area(0, 0, 2, 2);
  Borders b = Nothing();
  b.innerStyle = 1;  // already so
  b.innerStyleSet = true;
  EXPECT_FALSE(f.doc.ApplyBordersRecorded(b));
  EXPECT_TRUE(f.doc.m_undoStack.isEmpty());
  b.innerStyle = 0;
  EXPECT_TRUE(f.doc.ApplyBordersRecorded(b));
  ASSERT_EQ(f.doc.m_undoStack.size(), 1);
  EXPECT_EQ(f.doc.m_undoStack[0].nKind, UNDO_LINES);
  ASSERT_TRUE(f.doc.UndoStep(true));
  EXPECT_TRUE(f.Changed().isEmpty());
  ASSERT_TRUE(f.doc.UndoStep(false));
  EXPECT_EQ(f.Style(1, 0).first, 0);
}

// ---- The dialog --------------------------------------------------------------------------

QAbstractButton* Button(CKvqrBorderDlg& dlg, int id) { return qobject_cast<QAbstractButton*>(dlg.GetDlgItem(id)); }

TEST(QrBorderDlg, StartsFromTheSelectionAndHandsBackTheEdgesInOrder) {
  BorderFixture f;
  f.Area(1, 1, 2, 2);  // two by two: the grid is at 保持原状
  f.Style(1, 1) = {2, 3};
  f.Style(1, 2).first = 2;  // left thick throughout
  f.Style(1, 3).second = 0;
  f.Style(2, 3).second = 0;
  f.Color(3, 1).first = 0x0000FF;  // the right edge's colours differ
  Borders sel;
  ASSERT_TRUE(f.doc.GetSelectionBorders(&sel));
  CKvqrBorderDlg dlg(sel);
  dlg.show();
  // Type order: top, bottom, left, right, grid.
  EXPECT_EQ(dlg.GetStyle(CKvqrBorderDlg::kTop), -1);  // top is mixed: 3 then 1
  EXPECT_EQ(dlg.GetStyle(CKvqrBorderDlg::kBottom), 0);
  EXPECT_EQ(dlg.GetStyle(CKvqrBorderDlg::kLeft), 2);
  EXPECT_EQ(dlg.GetStyle(CKvqrBorderDlg::kRight), 1);
  EXPECT_EQ(dlg.GetStyle(CKvqrBorderDlg::kGrid), -1);
  EXPECT_FALSE(dlg.IsLineColorSet(CKvqrBorderDlg::kRight));
  EXPECT_TRUE(dlg.IsLineColorSet(CKvqrBorderDlg::kLeft));
  EXPECT_FALSE(dlg.IsLineColorSet(CKvqrBorderDlg::kGrid));
  EXPECT_TRUE(Button(dlg, 1021)->isChecked());
  EXPECT_TRUE(Button(dlg, 1025)->isChecked());  // the top edge's 保持原状

  // OK without a change keeps everything mixed as it is.
  Borders same = dlg.GetResult();
  EXPECT_FALSE(same.edgeStyleSet[kT] || same.innerStyleSet || same.innerColorSet || same.edgeColorSet[kR]);
  EXPECT_TRUE(same.edgeStyleSet[kL] && same.edgeStyleSet[kB] && same.edgeStyleSet[kR]);
  EXPECT_EQ(same.edgeStyle[kL], 2);
  EXPECT_EQ(same.edgeStyle[kB], 0);

  // The type buttons switch the style buttons' column.
  Button(dlg, 1023)->click();  // 外框左边
  EXPECT_EQ(dlg.CurrentType(), CKvqrBorderDlg::kLeft);
  EXPECT_FALSE(Button(dlg, 1021)->isChecked());
  EXPECT_TRUE(Button(dlg, 1004)->isChecked());
  Button(dlg, 1005)->click();  // dotted
  Button(dlg, 1005)->click();  // stays marked
  EXPECT_TRUE(Button(dlg, 1005)->isChecked());
  Button(dlg, 1020)->click();  // 网格线
  Button(dlg, 1002)->click();  // none
  EXPECT_FALSE(Button(dlg, 1005)->isChecked());
  dlg.ApplyLinePicker(IDOK, true, 0x00FF00);
  dlg.ApplyBackPicker(IDOK, true, 0xFFFF00);
  Button(dlg, 1024)->click();  // 外框右边
  dlg.ApplyLinePicker(IDCANCEL, true, 0x123456);         // cancel changes nothing
  EXPECT_FALSE(dlg.IsLineColorSet(CKvqrBorderDlg::kRight));
  const Borders r = dlg.GetResult();
  EXPECT_EQ(r.edgeStyle[kL], 3);
  EXPECT_TRUE(r.innerStyleSet);
  EXPECT_EQ(r.innerStyle, 0);
  EXPECT_TRUE(r.innerColorSet);
  EXPECT_EQ(r.innerColor, 0x00FF00u);
  EXPECT_TRUE(r.backSet);
  EXPECT_EQ(r.back, 0xFFFF00u);
  f.doc.ApplyBorders(r);
  EXPECT_EQ(f.Style(1, 2).first, 3);
  EXPECT_EQ(f.Style(2, 1).first, 0);
  EXPECT_EQ(f.Color(2, 1).first, 0x00FF00u);
  EXPECT_EQ(f.Style(1, 1).second, 3);  // top kept as it was (mixed)
  EXPECT_EQ(f.Style(2, 1).second, 1);
  EXPECT_EQ(f.Back(2, 2), 0xFFFF00u);
  EXPECT_EQ(f.Color(3, 1).first, 0x0000FFu);  // kept
}

TEST(QrBorderDlg, SwatchesShowKeepAndThePreviewDrawsTheStyles) {
  Borders sel = Nothing();
  for (int e = 0; e < 4; ++e) {
    sel.edgeStyle[e] = 2;
    sel.edgeStyleSet[e] = true;
    sel.edgeColor[e] = 0xFF0000;  // blue
    sel.edgeColorSet[e] = true;
  }
  CKvqrBorderDlg dlg(sel);
  dlg.show();
  // The background is kept: its swatch is white with the text.
  const QImage back = dlg.GetDlgItem(CKvqrBorderDlg::kBackSwatchId)->grab().toImage();
  EXPECT_EQ(back.pixelColor(back.width() - 4, back.height() - 4), QColor(Qt::white));
  const QImage line = dlg.GetDlgItem(CKvqrBorderDlg::kLineSwatchId)->grab().toImage();
  EXPECT_EQ(line.pixelColor(line.width() / 2, line.height() / 2), QColor(0, 0, 255));
  // After the picker's 保持原状 the swatch shows it.
  dlg.ApplyLinePicker(IDOK, false, 0);
  const QImage kept = dlg.GetDlgItem(CKvqrBorderDlg::kLineSwatchId)->grab().toImage();
  EXPECT_EQ(kept.pixelColor(kept.width() - 4, kept.height() - 4), QColor(Qt::white));
  EXPECT_FALSE(dlg.GetResult().edgeColorSet[kT]);

  // The preview: a thick blue left edge three pixels wide, one pixel left of
  // its place; the grid at 保持原状 as a thin grey line.
  QImage img(200, 120, QImage::Format_RGB32);
  img.fill(Qt::black);
  {
    QPainter p(&img);
    dlg.DrawPreview(p, QRect(0, 0, 200, 120));
  }
  // Frame shrunk by 2, then 20 x 10, then 4: the edges' rectangle is
  // (26, 16) to (173, 103).
  const int left = 26, midY = (16 + 103) / 2;
  EXPECT_EQ(img.pixelColor(left - 2, 40), QColor(0, 0, 255));
  EXPECT_EQ(img.pixelColor(left, 40), QColor(0, 0, 255));
  EXPECT_NE(img.pixelColor(left + 1, 40), QColor(0, 0, 255));
  EXPECT_NE(img.pixelColor(left - 3, 40), QColor(0, 0, 255));
  EXPECT_EQ(img.pixelColor(60, midY), QColor(0xC0, 0xC0, 0xC0));
}

TEST(QrBorderDlg, EditingTheSelectionRunsTheDialog) {
  Borders set = Nothing();
  CKvqrBorderDlg::s_runHook = [](CKvqrBorderDlg& dlg) {
    dlg.OnType(CKvqrBorderDlg::kGrid);
    dlg.OnStyle(2);
    dlg.OnOK();
    return dlg.result();
  };
  EXPECT_TRUE(KvqrEditBorders(&set, nullptr));
  EXPECT_TRUE(set.innerStyleSet);
  EXPECT_EQ(set.innerStyle, 2);
  CKvqrBorderDlg::s_runHook = [](CKvqrBorderDlg& dlg) {
    dlg.OnStyle(0);
    dlg.OnCancel();
    return dlg.result();
  };
  Borders before = set;
  EXPECT_FALSE(KvqrEditBorders(&set, nullptr));
  EXPECT_EQ(set.edgeStyle[kT], before.edgeStyle[kT]);
  CKvqrBorderDlg::s_runHook = nullptr;
}

}  // namespace
