#pragma once
// Helpers of the fuzz targets: reading typed values from the front of the
// input, the rest as text.
#include <QByteArray>
#include <QString>

#include <cstddef>
#include <cstdint>
#include <cstring>

namespace kvfuzz {

class Input {
 public:
  Input(const uint8_t* data, size_t size) : m_data(data), m_size(size) {}

  template <typename T>
  T Take() {
    T value{};
    const size_t n = m_size < sizeof(T) ? m_size : sizeof(T);
    if (n) std::memcpy(&value, m_data, n);
    m_data += n;
    m_size -= n;
    return value;
  }
  bool Empty() const { return m_size == 0; }
  // The rest as UTF-8 text (invalid bytes become replacement characters).
  QString RestText() const { return QString::fromUtf8(reinterpret_cast<const char*>(m_data), qsizetype(m_size)); }
  QByteArray RestBytes() const { return QByteArray(reinterpret_cast<const char*>(m_data), qsizetype(m_size)); }
  // Text up to the first NUL (consumed with it), for a second text argument.
  QString TakeText() {
    size_t n = 0;
    while (n < m_size && m_data[n] != 0) ++n;
    const QString s = QString::fromUtf8(reinterpret_cast<const char*>(m_data), qsizetype(n));
    const size_t used = n < m_size ? n + 1 : n;
    m_data += used;
    m_size -= used;
    return s;
  }

 private:
  const uint8_t* m_data;
  size_t m_size;
};

}  // namespace kvfuzz
