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
