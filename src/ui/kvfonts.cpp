#include "ui/kvfonts.h"

#include <QCoreApplication>
#include <QFile>
#include <QFontDatabase>
#include <QFontMetricsF>
#include <QGuiApplication>
#include <QHash>
#include <QMutex>

#include <fontconfig/fontconfig.h>

#include <algorithm>
#include <climits>
#include <cmath>
#include <memory>
#include <vector>

#include "ui/kvsfnt.h"

namespace {

struct Substitution {
  const char* stored;
  const char* installed;
};
constexpr Substitution kSubstitutions[] = {
    {"宋体", "Noto Serif CJK SC"},
    {"黑体", "Noto Sans CJK SC"},
    {"楷体_GB2312", "AR PL UKai CN"},
    {"仿宋_GB2312", "AR PL UMing CN"},
};

struct FaceFile {
  QString path;
  int index = 0;
};

// The files (and faces in them) of every style of an installed family.
std::vector<FaceFile> FaceFilesOf(const QString& family) {
  std::vector<FaceFile> out;
  FcPattern* pattern = FcPatternCreate();
  FcObjectSet* objects = FcObjectSetBuild(FC_FILE, FC_INDEX, nullptr);
  if (pattern && objects) {
    const QByteArray name = family.toUtf8();
    FcPatternAddString(pattern, FC_FAMILY, reinterpret_cast<const FcChar8*>(name.constData()));
    if (FcFontSet* set = FcFontList(nullptr, pattern, objects)) {
      for (int i = 0; i < set->nfont; ++i) {
        FcChar8* file = nullptr;
        int index = 0;
        if (FcPatternGetString(set->fonts[i], FC_FILE, 0, &file) != FcResultMatch || !file) continue;
        if (FcPatternGetInteger(set->fonts[i], FC_INDEX, 0, &index) != FcResultMatch) index = 0;
        if (index < 0 || index > 0xFFFF) continue;  // a named instance of a variable font
        out.push_back({QString::fromUtf8(reinterpret_cast<const char*>(file)), index});
      }
      FcFontSetDestroy(set);
    }
  }
  if (objects) FcObjectSetDestroy(objects);
  if (pattern) FcPatternDestroy(pattern);
  return out;
}

}  // namespace

QList<int> KvLoadTextFaithfulFaces(const QString& installed, const QString& family) {
  // The files stay mapped for as long as the process runs: the font
  // database and FreeType read the faces from these mappings.
  static auto* mapped = new std::vector<std::unique_ptr<QFile>>;
  QList<int> ids;
  for (const FaceFile& face : FaceFilesOf(installed)) {
    auto file = std::make_unique<QFile>(face.path);
    if (!file->open(QIODevice::ReadOnly)) continue;
    const qint64 size = file->size();
    // A private mapping: the rewrite touches a few pages of this process's
    // copy; the rest is shared with the file in the page cache.
    uchar* bytes = size > 0 ? file->map(0, size, QFileDevice::MapPrivateOption) : nullptr;
    if (!bytes) continue;
    char* data = reinterpret_cast<char*>(bytes);
    const int id = KvSfntMakeOneCharPerGlyph(data, size, face.index, family)
                       ? QFontDatabase::addApplicationFontFromData(QByteArray::fromRawData(data, size))
                       : -1;
    if (id < 0) {
      file->unmap(bytes);
      continue;
    }
    mapped->push_back(std::move(file));
    ids << id;
  }
  return ids;
}

void KvSetFontSubstitutions() {
  for (const Substitution& s : kSubstitutions)
    QFont::insertSubstitution(QString::fromUtf8(s.stored), QString::fromUtf8(s.installed));
  // The text-faithful faces, once; the substitutions stay for a face that
  // could not be made.
  static bool loaded = false;
  if (!loaded && qobject_cast<QGuiApplication*>(QCoreApplication::instance())) {
    loaded = true;
    for (const Substitution& s : kSubstitutions)
      KvLoadTextFaithfulFaces(QString::fromUtf8(s.installed), QString::fromUtf8(s.stored));
  }
}

namespace {

// Cell height (ascent + descent) per pixel of em height of a face; the
// fonts of a print job are made again and again from the same few faces.
double CellPerEm(const QFont& font) {
  static QHash<QString, double> ratios;
  const QString key = font.family() + QLatin1Char('|') + QString::number(font.weight()) +
                      (font.italic() ? QLatin1String("|i") : QLatin1String("|n"));
  auto it = ratios.constFind(key);
  if (it != ratios.constEnd()) return *it;
  QFont probe(font);
  probe.setPixelSize(1000);
  const QFontMetricsF fm(probe);
  double ratio = (fm.ascent() + fm.descent()) / 1000.0;
  if (!(ratio > 0.1 && ratio < 10)) ratio = 1.0;
  ratios.insert(key, ratio);
  return ratio;
}

}  // namespace

QFont KvCreateFont(const KvLogFont& lf) {
  // Grids and sheets ask for the same few fonts for every cell they paint:
  // the fonts made last are handed out again, copies of one font, which
  // also keep the glyphs Qt found for it.
  // Kept for the whole run and never destroyed: a font must not outlive
  // the application object.
  struct Made {
    KvLogFont lf;
    QFont font;
  };
  static QMutex lock;
  static QList<Made>* made = new QList<Made>;
  const QMutexLocker locker(&lock);
  for (const Made& m : std::as_const(*made))
    if (m.lf == lf) return m.font;
  QFont font(lf.lfFaceName);
  if (lf.lfWeight > 0) font.setWeight(static_cast<QFont::Weight>(std::clamp(lf.lfWeight, 1, 1000)));
  font.setItalic((lf.lfItalic & 0xFF) != 0);
  font.setUnderline((lf.lfUnderline & 0xFF) != 0);
  font.setStrikeOut((lf.lfStrikeOut & 0xFF) != 0);
  // Heights come from report files too: the smallest int, which has no
  // positive counterpart, is as large an em height as an int holds.
  if (lf.lfHeight < 0) {
    font.setPixelSize(lf.lfHeight == INT_MIN ? INT_MAX : -lf.lfHeight);
  } else if (lf.lfHeight > 0) {
    font.setPixelSize(int(std::clamp<long>(std::lround(lf.lfHeight / CellPerEm(font)), 1, INT_MAX)));
  }
  if (made->size() >= 16) made->removeFirst();
  made->append({lf, font});
  return font;
}
