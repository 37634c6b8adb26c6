#pragma once
// CDib: a whole .bmp file held in memory and turned into a picture for the
// screen; the main frame tiles it as its background. Loading reports its
// failures to the user; a picture whose loading failed must not be used.
#include <QByteArray>
#include <QPixmap>
#include <QSize>
#include <QString>

class QIODevice;
class QImage;

// Decodes a whole .bmp file. Run-length compressed pictures (RLE8, RLE4) are
// expanded here first, every pixel the stream leaves out being colour 0: Qt's
// reader would leave those pixels uninitialised and use them as colour
// indices. Colour indices beyond the file's colour table show black. A null
// image when the file cannot be decoded.
QImage KvImageFromBmp(const QByteArray& file);

class CDib {
 public:
  CDib() = default;
  virtual ~CDib() = default;

  // Loads the file with the hourglass showing; a file that cannot be opened
  // gives "打开文档失败。". False when loading failed.
  bool LoadFromFile(const QString& path);
  // Reads the whole rest of the device as the picture ("读取位图文件时出现错误！",
  // "不是有效的位图文件！", "不能给位图分配内存！" on failure).
  bool Load(QIODevice* device);
  // Writes the picture ("写位图文件时出现错误！" on failure).
  bool Store(QIODevice* device);

  bool IsEmpty() const { return m_data.isEmpty(); }
  qint64 GetSize() const { return m_data.size(); }
  int GetBitCount() const { return m_nBitCount; }
  const QByteArray& GetData() const { return m_data; }

  // The picture for the screen and its size in *size; a null pixmap and
  // (0, 0) when it is empty or cannot be decoded. A one-bit picture shows
  // colour 0 black and colour 1 white whatever its colour table says; the
  // table itself is left as it is.
  QPixmap CreateBitmap(QSize* size) const;

 private:
  QByteArray m_data;
  int m_nBitCount = 0;
};
