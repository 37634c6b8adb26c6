#pragma once
// CKvBkDib: a .bmp picture held as its header and pixel blocks, read and
// written in the standard format, and drawn tiled, stretched or centred as
// the background of a dialog.
//
// Only bitmaps with the 40-byte info header are read. A file is refused (and
// the picture left empty) when it is no "BM" file, has another header form,
// more than 256 colours, a pixel block that is empty or larger than the rest
// of the file, or pixels that cannot be decoded.
#include <QByteArray>
#include <QImage>
#include <QRect>
#include <QString>

class QIODevice;
class QPainter;

class CKvBkDib {
 public:
  CKvBkDib() = default;
  virtual ~CKvBkDib() = default;

  // Copies the part of the picture that starts at the source rectangle's
  // corner (top row 0) and has the destination's size to the destination,
  // without stretching; returns the rows drawn.
  virtual int DrawRect(QPainter* painter, const QRect& dest, const QRect& src);
  // The whole picture stretched into (x, y, cx, cy), without smoothing.
  virtual void StretchDraw(QPainter* painter, int x, int y, int cx, int cy);
  // The whole picture at its own size.
  virtual void Draw(QPainter* painter, int x, int y);
  // Opens the file and reads it; false (empty picture) when that fails.
  virtual bool Load(const QString& path);
  virtual bool Read(QIODevice* device);
  // Creates the file and writes the picture; false when that fails.
  virtual bool Save(const QString& path);
  virtual bool Write(QIODevice* device);

  bool IsEmpty() const { return m_bits.isEmpty(); }
  void Clear();

  // The rows as stored (bottom row first, each padded to 4 bytes).
  const uchar* GetBits() const;
  int GetWidth() const;
  int GetHeight() const;
  int GetBitCount() const;
  // The colour table: GetColorCount() entries of blue, green, red, 0.
  const uchar* GetColorTable() const;
  int GetColorCount() const;
  // The picture decoded for drawing.
  const QImage& GetImage() const { return m_image; }

 private:
  bool Decode();
  qint32 HeaderInt(int offset) const;
  quint16 HeaderShort(int offset) const;

  // The 40-byte info header followed by room for 256 colour entries.
  QByteArray m_header;
  QByteArray m_bits;
  QImage m_image;
  bool m_bRowsAligned = false;
};
