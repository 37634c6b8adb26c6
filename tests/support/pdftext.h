#pragma once
// What a printed PDF holds, as poppler's pdftotext -bbox and pdffonts read
// it: the pages with their size and every word with its box, in points and
// converted to 0.1 mm.
#include <QProcess>
#include <QRegularExpression>
#include <QString>
#include <QStringList>

#include <vector>

namespace kvtest {

struct PdfWord {
  int page = 0;  // from 0
  QString text;
  double xMin = 0, yMin = 0, xMax = 0, yMax = 0;  // points from the page's top-left
  // Left and top edge in 0.1 mm.
  double Left() const { return xMin * 254.0 / 72.0; }
  double Top() const { return yMin * 254.0 / 72.0; }
  double Bottom() const { return yMax * 254.0 / 72.0; }
};

struct PdfPage {
  double width = 0, height = 0;  // points
  double WidthTenths() const { return width * 254.0 / 72.0; }
  double HeightTenths() const { return height * 254.0 / 72.0; }
};

struct PdfText {
  bool ok = false;
  std::vector<PdfPage> pages;
  std::vector<PdfWord> words;

  // The first word with that text; null when none.
  const PdfWord* Find(const QString& text) const {
    for (const PdfWord& w : words)
      if (w.text == text) return &w;
    return nullptr;
  }
  QStringList TextsOfPage(int page) const {
    QStringList out;
    for (const PdfWord& w : words)
      if (w.page == page) out << w.text;
    return out;
  }
};

inline QString RunTool(const QString& program, const QStringList& args, bool* ok = nullptr) {
  QProcess p;
  p.start(program, args);
  const bool done = p.waitForFinished(60000) && p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0;
  if (ok) *ok = done;
  return QString::fromUtf8(p.readAllStandardOutput());
}

inline PdfText ReadPdfText(const QString& path) {
  PdfText out;
  bool ok = false;
  const QString html = RunTool(QStringLiteral("pdftotext"), {QStringLiteral("-bbox"), path, QStringLiteral("-")}, &ok);
  if (!ok) return out;
  out.ok = true;
  static const QRegularExpression tag(
      QStringLiteral("<page width=\"([0-9.]+)\" height=\"([0-9.]+)\">|<word xMin=\"([0-9.]+)\" yMin=\"([0-9.]+)\" "
                     "xMax=\"([0-9.]+)\" yMax=\"([0-9.]+)\">([^<]*)</word>"));
  auto it = tag.globalMatch(html);
  while (it.hasNext()) {
    const auto m = it.next();
    if (!m.captured(1).isEmpty()) {
      out.pages.push_back({m.captured(1).toDouble(), m.captured(2).toDouble()});
    } else {
      PdfWord w;
      w.page = int(out.pages.size()) - 1;
      w.xMin = m.captured(3).toDouble();
      w.yMin = m.captured(4).toDouble();
      w.xMax = m.captured(5).toDouble();
      w.yMax = m.captured(6).toDouble();
      w.text = m.captured(7);
      w.text.replace(QStringLiteral("&amp;"), QStringLiteral("&"))
          .replace(QStringLiteral("&lt;"), QStringLiteral("<"))
          .replace(QStringLiteral("&gt;"), QStringLiteral(">"))
          .replace(QStringLiteral("&quot;"), QStringLiteral("\""));
      out.words.push_back(w);
    }
  }
  return out;
}

// The names of the fonts a PDF embeds (pdffonts).
inline QString PdfFontList(const QString& path) { return RunTool(QStringLiteral("pdffonts"), {path}); }

}  // namespace kvtest
