#include "res/kvresources.h"

#include <QFile>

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

QIcon KvLoadIcon(int id) {
  KvInitResources();
  QIcon icon;
  for (int size : {16, 32, 48}) {
    const QString path = QStringLiteral(":/kvres/icon/%1-%2.png").arg(id).arg(size);
    if (QFile::exists(path)) icon.addFile(path, QSize(size, size));
  }
  return icon;
}
