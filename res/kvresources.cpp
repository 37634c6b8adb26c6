#include "res/kvresources.h"

#include <QDir>
#include <QFile>
#include <QFont>
#include <QPainter>
#include <QPen>
#include <QStandardPaths>

#include <span>

// The tables, defined beside their kind.
extern const std::span<const KvMenuRes> kvMenuTables;
extern const std::span<const KvAccelRes> kvAccelTables;
extern const std::span<const KvToolBarRes> kvToolBarTables;
extern const std::span<const KvStringLine> kvStringTable;

static void InitQrc() { Q_INIT_RESOURCE(kvres); }

void KvInitResources() {
  static const bool done = (InitQrc(), true);
  (void)done;
}

template <typename T>
static const T* FindById(std::span<const T> tables, int id) {
  for (const T& t : tables)
    if (t.id == id) return &t;
  return nullptr;
}

const KvMenuRes* KvFindMenu(int id) { return FindById(kvMenuTables, id); }
const KvAccelRes* KvFindAccelerators(int id) { return FindById(kvAccelTables, id); }
const KvToolBarRes* KvFindToolBar(int id) { return FindById(kvToolBarTables, id); }

QString KvLoadString(int id) {
  const KvStringLine* line = FindById(kvStringTable, id);
  return line ? QString::fromUtf8(line->text) : QString();
}

QString KvCommandName(int id) {
  const QString text = KvLoadString(id);
  const qsizetype nl = text.indexOf(u'\n');
  const QString tip = nl >= 0 ? text.mid(nl + 1) : QString();
  if (!tip.isEmpty()) return tip;
  if (!text.isEmpty()) return nl >= 0 ? text.left(nl) : text;
  for (const KvMenuRes& menu : kvMenuTables) {
    for (int i = 0; i < menu.count; ++i) {
      if (menu.lines[i].id != id) continue;
      QString name = QString::fromUtf8(menu.lines[i].text).section(u'\t', 0, 0);
      // "帮助(&H)" -> "帮助", "&Open" -> "Open".
      const qsizetype amp = name.indexOf(u'&');
      if (amp > 0 && amp + 2 < name.size() && name[amp - 1] == u'(' && name[amp + 2] == u')')
        name.remove(amp - 1, 4);
      else
        name.remove(u'&');
      return name.trimmed();
    }
  }
  return QString();
}

QPixmap KvLoadBitmap(int id) {
  KvInitResources();
  return QPixmap(QStringLiteral(":/kvres/bitmap/%1.png").arg(id));
}

namespace {

// Commands and pictures shown by a picture of the icon theme: the
// freedesktop names, the first one the theme has wins.
struct KvThemePicture {
  int id;
  const char* names;  // separated by ";"
};
const KvThemePicture kThemePictures[] = {
    // Commands of the tool bars.
    {57600, "document-new"}, {57601, "document-open"}, {57603, "document-save"},
    {57604, "document-save-as"}, {57607, "document-print"}, {57609, "document-print-preview"},
    {57634, "edit-copy"}, {57635, "edit-cut"}, {57637, "edit-paste"}, {57643, "edit-undo"},
    {57644, "edit-redo"}, {57636, "edit-find"}, {57641, "edit-find-replace"}, {57642, "edit-select-all"},
    {43002, "accessories-calculator"}, {57664, "help-about"}, {57669, "help-browser"},
    {57670, "help-contents"}, {43012, "go-previous"}, {43013, "go-next"},
    {32787, "format-text-bold"}, {43308, "format-text-italic"}, {43309, "format-text-underline"},
    {43310, "format-justify-left"}, {43311, "format-justify-center"}, {43312, "format-justify-right"},
    {43327, "format-justify-fill"},
    // Pictures of lists and trees.
    {304, "x-office-spreadsheet"}, {600, "folder"}, {601, "folder-open;folder"},
    {625, "x-office-spreadsheet"}, {700, "dialog-warning"}, {609, "x-office-calendar"},
    {655, "accessories-text-editor"}, {668, "x-office-address-book"}, {674, "x-office-spreadsheet"},
    {611, "x-office-spreadsheet-template;x-office-spreadsheet"}, {615, "preferences-system"},
    {686, "system-users"}, {606, "network-workgroup;folder"}, {651, "contact-new;system-users"},
    {858, "dialog-information"}, {673, "appointment-new"}, {644, "emblem-important;dialog-information"},
    {638, "emblem-readonly;dialog-information"}, {701, "system-lock-screen"},
};

// Commands no theme has a picture for: drawn here.
enum class KvDrawn { None, Glyph, Lines, HSpan, VAlign };
struct KvDrawnPicture {
  int id;
  KvDrawn kind;
  const char* glyph;  // the character shown (Glyph)
  int a;              // Lines: edge style, inner style (-1 unchanged); HSpan/VAlign: the place
  int b;
};
const KvDrawnPicture kDrawnPictures[] = {
    // The four edit states and the print states of a report.
    {43313, KvDrawn::Glyph, "母", 0, 0}, {43314, KvDrawn::Glyph, "子", 0, 0},
    {43316, KvDrawn::Glyph, "取", 0, 0}, {43315, KvDrawn::Glyph, "审", 0, 0},
    {43325, KvDrawn::Glyph, "行", 0, 0}, {43326, KvDrawn::Glyph, "栏", 0, 0},
    {43319, KvDrawn::Glyph, "算", 0, 0}, {43320, KvDrawn::Glyph, "核", 0, 0},
    {43323, KvDrawn::Glyph, "Σ", 0, 0},
    // Alignment over spanned columns and rows.
    {43328, KvDrawn::HSpan, nullptr, 0, 0}, {43329, KvDrawn::HSpan, nullptr, 1, 0},
    {43330, KvDrawn::HSpan, nullptr, 2, 0}, {43331, KvDrawn::HSpan, nullptr, 3, 0},
    {43332, KvDrawn::VAlign, nullptr, 0, 0}, {43334, KvDrawn::VAlign, nullptr, 1, 0},
    {43333, KvDrawn::VAlign, nullptr, 2, 0}, {43335, KvDrawn::VAlign, nullptr, 3, 0},
    // Border presets: edge style, inner style (0 none, 1 thin, 2 thick, -1 untouched).
    {43336, KvDrawn::Lines, nullptr, 2, 1}, {43337, KvDrawn::Lines, nullptr, 2, 0},
    {43338, KvDrawn::Lines, nullptr, 1, 1}, {43339, KvDrawn::Lines, nullptr, 2, -1},
    {43340, KvDrawn::Lines, nullptr, 1, -1}, {43341, KvDrawn::Lines, nullptr, -1, 2},
    {43342, KvDrawn::Lines, nullptr, -1, 1}, {43343, KvDrawn::Lines, nullptr, -1, 0},
    {33354, KvDrawn::Lines, nullptr, 0, 0},
};

QPixmap DrawPicture(const KvDrawnPicture& d, int size) {
  QPixmap pm(size, size);
  pm.fill(Qt::transparent);
  QPainter p(&pm);
  p.setRenderHint(QPainter::Antialiasing, false);
  const qreal u = size / 16.0;  // one pixel of the 16-pixel picture
  const QColor ink(0x20, 0x20, 0x20);
  const QColor light(0xA0, 0xA0, 0xA0);
  switch (d.kind) {
    case KvDrawn::Glyph: {
      QFont f(QStringLiteral("Noto Sans CJK SC"));
      f.setPixelSize(qRound(13 * u));
      f.setBold(true);
      p.setFont(f);
      p.setPen(QColor(0x1F, 0x4E, 0x9A));
      p.drawText(QRectF(0, 0, size, size), Qt::AlignCenter, QString::fromUtf8(d.glyph));
      break;
    }
    case KvDrawn::Lines: {
      // A 3 x 3 grid: the edges and the inner lines in their styles; an
      // untouched kind shows grey, "none" shows dotted.
      const QRectF box(1.5 * u, 1.5 * u, 13 * u, 13 * u);
      auto pen = [&](int style) {
        QPen pen(style < 0 ? light : ink);
        pen.setWidthF(style == 2 ? 2 * u : u);
        if (style == 0) {
          pen.setColor(light);
          pen.setStyle(Qt::DotLine);
        }
        return pen;
      };
      p.setPen(pen(d.b));
      for (int i = 1; i < 3; ++i) {
        const qreal x = box.left() + box.width() * i / 3, y = box.top() + box.height() * i / 3;
        p.drawLine(QPointF(x, box.top()), QPointF(x, box.bottom()));
        p.drawLine(QPointF(box.left(), y), QPointF(box.right(), y));
      }
      p.setPen(pen(d.a));
      p.drawRect(box);
      break;
    }
    case KvDrawn::HSpan: {
      // Text lines placed over two columns: left, centre, right, spread.
      p.setPen(QPen(light, u));
      p.drawLine(QPointF(8 * u, u), QPointF(8 * u, 15 * u));
      p.setPen(QPen(ink, 2 * u));
      for (int row = 0; row < 3; ++row) {
        const qreal y = (4 + row * 4) * u;
        const qreal len = d.a == 3 ? 14 : (row == 1 ? 8 : 11);
        const qreal x = d.a == 0 ? u : d.a == 1 ? (16 - len) / 2 * u : d.a == 2 ? (15 - len) * u : u;
        p.drawLine(QPointF(x, y), QPointF(x + len * u, y));
      }
      break;
    }
    case KvDrawn::VAlign: {
      // A block placed in a tall cell: top, centre, bottom, spread.
      p.setPen(QPen(light, u));
      p.drawRect(QRectF(1.5 * u, 0.5 * u, 13 * u, 15 * u));
      p.setPen(QPen(ink, 2 * u));
      const int lines = d.a == 3 ? 4 : 2;
      const qreal top = d.a == 0 ? 3 : d.a == 1 ? 6.5 : d.a == 2 ? 10 : 2.5;
      const qreal step = d.a == 3 ? 3.5 : 3;
      for (int i = 0; i < lines; ++i)
        p.drawLine(QPointF(4 * u, (top + i * step) * u), QPointF(12 * u, (top + i * step) * u));
      break;
    }
    case KvDrawn::None:
      break;
  }
  return pm;
}

// The icon theme scripts/deps installs: asked, from its folders, for what the
// desktop's own theme lacks (Qt's fallback theme is asked only when the
// desktop has no theme at all).
const char* const kOwnIconTheme = "Tango";

QIcon FallbackThemeIcon(const QString& name) {
  QIcon icon;
  const QString theme = QString::fromLatin1(kOwnIconTheme);
  // Qt's search paths, and the icon folders of the system's data folders
  // (some platforms, as the offscreen one, name none).
  QStringList roots = QIcon::themeSearchPaths();
  roots += QStandardPaths::locateAll(QStandardPaths::GenericDataLocation, QStringLiteral("icons"),
                                     QStandardPaths::LocateDirectory);
  roots.removeDuplicates();
  for (const QString& root : std::as_const(roots)) {
    for (int size : {16, 22, 24, 32, 48}) {
      const QDir sized(QStringLiteral("%1/%2/%3x%3").arg(root, theme).arg(size));
      if (!sized.exists()) continue;
      for (const QString& context : sized.entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        const QString file = sized.filePath(context + QLatin1Char('/') + name + QStringLiteral(".png"));
        if (QFile::exists(file)) {
          icon.addFile(file, QSize(size, size));
          break;
        }
      }
    }
    if (!icon.isNull()) break;
  }
  return icon;
}

QIcon ThemeIcon(int id) {
  for (const KvThemePicture& t : kThemePictures) {
    if (t.id != id) continue;
    const QStringList names = QString::fromLatin1(t.names).split(u';');
    // A theme that has the name only as a picture this build cannot draw
    // (a scalable one without the SVG plugin) counts as not having it.
    for (const QString& name : names)
      if (QIcon icon = QIcon::fromTheme(name); !icon.isNull() && !icon.pixmap(16).isNull()) return icon;
    for (const QString& name : names)
      if (QIcon icon = FallbackThemeIcon(name); !icon.isNull()) return icon;
  }
  return QIcon();
}

QIcon DrawnIcon(int id) {
  for (const KvDrawnPicture& d : kDrawnPictures) {
    if (d.id != id) continue;
    QIcon icon;
    for (int size : {16, 32}) icon.addPixmap(DrawPicture(d, size));
    return icon;
  }
  return QIcon();
}

}  // namespace

QIcon KvLoadIcon(int id) {
  KvInitResources();
  QIcon icon;
  for (int size : {16, 32, 48}) {
    const QString path = QStringLiteral(":/kvres/icon/%1-%2.png").arg(id).arg(size);
    if (QFile::exists(path)) icon.addFile(path, QSize(size, size));
  }
  if (icon.isNull()) icon = ThemeIcon(id);
  if (icon.isNull()) icon = DrawnIcon(id);
  return icon;
}
