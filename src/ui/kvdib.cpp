#include "ui/kvdib.h"

#include <QFile>
#include <QImage>
#include <QtEndian>

#include <new>

#include "framework/kvmessagebox.h"
#include "framework/kvwaitcursor.h"
#include "res/kvresources.h"

namespace {
constexpr int kFileHeaderSize = 14;
constexpr int kHeadersSize = 14 + 40;
}  // namespace

bool CDib::LoadFromFile(const QString& path) {
  QFile file(path);
  if (!file.open(QIODevice::ReadOnly)) {
    KvMessageBox(KvLoadString(IDS_FAILED_TO_OPEN_DOC), QString(), KVMB_OK | KVMB_ICONWARNING);
    return false;
  }
  CKvWaitCursor wait;
  return Load(&file);
}

bool CDib::Load(QIODevice* device) {
  m_data.clear();
  m_nBitCount = 0;
  const qint64 size = device->size() - device->pos();
  QByteArray block;
  try {
    block = QByteArray(qsizetype(size), '\0');
  } catch (const std::bad_alloc&) {
    KvMessageBox(QStringLiteral("不能给位图分配内存！"), QString(), KVMB_OK);
    return false;
  }
  if (device->read(block.data(), size) < size) {
    KvMessageBox(QStringLiteral("读取位图文件时出现错误！"), QString(), KVMB_OK);
    return false;
  }
  // Shorter than its two headers, a file is no bitmap either: the info
  // header would be read from outside the block.
  if (size < kHeadersSize || qFromLittleEndian<quint16>(block.constData()) != 0x4D42) {
    KvMessageBox(QStringLiteral("不是有效的位图文件！"), QString(), KVMB_OK);
    return false;
  }
  m_data = block;
  m_nBitCount = qFromLittleEndian<quint16>(m_data.constData() + kFileHeaderSize + 14);
  return true;
}

bool CDib::Store(QIODevice* device) {
  if (device->write(m_data) != m_data.size()) {
    KvMessageBox(QStringLiteral("写位图文件时出现错误！"), QString(), KVMB_OK);
    return false;
  }
  return true;
}

QPixmap CDib::CreateBitmap(QSize* size) const {
  if (size) *size = QSize(0, 0);
  if (m_data.isEmpty()) return QPixmap();
  QByteArray file = m_data;
  if (m_nBitCount == 1) {
    // The two colour entries become black and white in the copy decoded.
    const quint32 infoSize = qFromLittleEndian<quint32>(file.constData() + kFileHeaderSize);
    const qint64 table = kFileHeaderSize + qint64(infoSize);
    if (table + 8 <= file.size()) {
      char* entries = file.data() + table;
      const char blackWhite[8] = {0, 0, 0, 0, char(0xFF), char(0xFF), char(0xFF), 0};
      std::copy(blackWhite, blackWhite + 8, entries);
    }
  }
  const QImage image = QImage::fromData(file, "BMP");
  if (image.isNull()) return QPixmap();
  if (size) *size = image.size();
  return QPixmap::fromImage(image);
}
