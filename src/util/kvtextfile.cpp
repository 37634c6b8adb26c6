/*
 * Reads text files line by line and writes them, as GBK or as UTF-16 with a mark. OpenText() fixes
 * the encoding for both directions before any data moves: the mark found by AdjustOpenFlags()
 * selects the reading branch, the caller's bUnicode the writing one. ReadString() takes lines from
 * m_buffer, which Fill() extends in chunks, and m_nBufPos marks the first byte not yet returned.
 * WriteText() bypasses that buffer and goes straight to m_file. The conversion functions at the
 * end work on strings alone and need no open file.
 */
#include "util/kvtextfile.h"

#include <QFileInfo>
#include <QStringConverter>

#include "util/kvgbk.h"

namespace {

constexpr qsizetype kChunk = 64 * 1024;
const QByteArray kBom("\xFF\xFE", 2);

bool IsGbkPage(int codePage) { return codePage == -1 || codePage == 936; }

// Removes one trailing "\r\n", else one trailing "\r" or "\n".
void StripLineBreak(QString& line) {
  // The pair is tested first, otherwise only its "\n" would go. One break at most is removed, so
  // "a\r\r\n" keeps its first "\r".
  if (line.endsWith(QStringLiteral("\r\n"))) line.chop(2);
  else if (line.endsWith(u'\r') || line.endsWith(u'\n')) line.chop(1);
}

QString FromUtf16Le(const char* data, qsizetype bytes) {
  QString s(bytes / 2, Qt::Uninitialized);
  char16_t* out = reinterpret_cast<char16_t*>(s.data());
  // Unsigned bytes are needed: a signed low byte above 0x7F would spread ones into the high byte.
  // Combining them by hand makes the result independent of the machine's byte order (2D 4E gives
  // 0x4E2D).
  const auto* in = reinterpret_cast<const unsigned char*>(data);
  for (qsizetype i = 0; i < bytes / 2; ++i) out[i] = static_cast<char16_t>(in[2 * i] | (in[2 * i + 1] << 8));
  return s;
}

QByteArray ToUtf16Le(const QString& text) {
  QByteArray b(text.size() * 2, Qt::Uninitialized);
  char* out = b.data();
  for (qsizetype i = 0; i < text.size(); ++i) {
    const char16_t u = text.at(i).unicode();
    out[2 * i] = static_cast<char>(u & 0xFF);
    out[2 * i + 1] = static_cast<char>(u >> 8);
  }
  return b;
}

}  // namespace

CKvTextFile::CKvTextFile() = default;

CKvTextFile::~CKvTextFile() { Close(); }

void CKvTextFile::Close() {
  if (m_file.isOpen()) m_file.close();
  // Bytes read ahead belong to the old file; left here they would come back as the first lines of
  // the next one.
  m_buffer.clear();
  m_nBufPos = 0;
  m_bAtStart = true;
}

unsigned CKvTextFile::AdjustOpenFlags(const QString& fileName, unsigned& flags) {
  // Reset first, so that an earlier UTF-16 file does not decide how this one is read.
  m_bUnicodeRead = false;
  const bool text = (flags & typeBinary) == 0;
  // modeRead is 0 and cannot be tested for; reading only means that neither write flag is set.
  const bool write = (flags & (modeWrite | modeReadWrite)) != 0;
  if (text && !(flags & modeCreate) && !write && HasUnicodeBom(fileName)) {
    m_bUnicodeRead = true;
    flags = (flags & ~static_cast<unsigned>(typeText)) | typeBinary;
  }
  m_nOpenFlags = flags;
  return flags;
}

bool CKvTextFile::OpenText(const QString& fileName, unsigned openFlags, bool bUnicode, QString* pError) {
  Close();
  m_bUnicodeWrite = bUnicode;
  unsigned flags = openFlags;
  // Must come before the open, as it may switch the flags and sets the encoding that ReadString()
  // follows.
  AdjustOpenFlags(fileName, flags);

  QIODevice::OpenMode mode;
  if (flags & modeReadWrite) mode = QIODevice::ReadWrite;
  else if (flags & modeWrite) mode = QIODevice::WriteOnly;
  else mode = QIODevice::ReadOnly;
  const bool write = mode != QIODevice::ReadOnly;
  if (write) {
    if (!(flags & modeCreate)) {
      // Without "create" the file must be there already.
      if (!QFileInfo(fileName).isFile()) {
        if (pError) *pError = QStringLiteral("文件不存在：%1").arg(fileName);
        return false;
      }
      // Keeps the open from creating the file should it vanish after the check above.
      mode |= QIODevice::ExistingOnly;
    } else if (flags & modeNoTruncate) {
      mode |= QIODevice::Append;  // an existing file's contents stay; writing goes to its end
    } else {
      mode |= QIODevice::Truncate;
    }
  }
  m_file.setFileName(fileName);
  if (!m_file.open(mode)) {
    if (pError) *pError = m_file.errorString();
    return false;
  }
  if (write && bUnicode) {
    // An empty text puts out at most the mark, and that only at position 0, so appending to a file
    // with contents adds none.
    WriteText(QString(), false);
    m_file.flush();
  }
  return true;
}

// Moves the unread bytes to the front before reading behind them, so positions in m_buffer change.
// Callers therefore keep their scan position as an offset from m_nBufPos. A read error counts as
// the end of the file.
bool CKvTextFile::Fill() {
  if (m_nBufPos > 0) {
    m_buffer.remove(0, m_nBufPos);
    m_nBufPos = 0;
  }
  const qsizetype before = m_buffer.size();
  m_buffer.resize(before + kChunk);
  const qint64 got = m_file.read(m_buffer.data() + before, kChunk);
  m_buffer.resize(before + (got > 0 ? got : 0));
  return got > 0;
}

bool CKvTextFile::ReadString(QString& line) {
  line.clear();
  if (!m_file.isOpen()) return false;
  if (m_bUnicodeRead) {
    if (m_bAtStart) {  // the mark is skipped, never returned
      m_bAtStart = false;
      // One read may deliver a single byte, so this repeats until two are there or the file ends.
      while (m_buffer.size() - m_nBufPos < 2 && Fill()) {
      }
      if (m_buffer.mid(m_nBufPos, 2) == kBom) m_nBufPos += 2;
    }
    qsizetype scan = m_nBufPos;
    for (;;) {
      // A line feed is the unit 0x000A at an even distance from the start.
      for (; scan + 1 < m_buffer.size(); scan += 2) {
        // Both bytes are compared because 0x0A alone may be half of another character, such as
        // U+010A (0A 01).
        if (m_buffer[scan] == '\n' && m_buffer[scan + 1] == '\0') {
          line = FromUtf16Le(m_buffer.constData() + m_nBufPos, scan + 2 - m_nBufPos);
          m_nBufPos = scan + 2;
          StripLineBreak(line);
          return true;
        }
      }
      // Scanning resumes where it stopped and stays on even distances; a single byte left at the
      // end of the buffer meets its partner after the next Fill().
      const qsizetype offset = scan - m_nBufPos;
      if (!Fill()) break;
      scan = m_nBufPos + offset;
    }
    const qsizetype rest = m_buffer.size() - m_nBufPos;
    if (rest < 2) {  // nothing left (an odd last byte is no character)
      m_nBufPos = m_buffer.size();
      return false;
    }
    line = FromUtf16Le(m_buffer.constData() + m_nBufPos, rest);
    m_nBufPos = m_buffer.size();
    StripLineBreak(line);
    return true;
  }

  m_bAtStart = false;
  qsizetype scan = m_nBufPos;
  for (;;) {
    // Searching the raw bytes cannot split a character, as 0x0A is never a later byte of a GBK or
    // GB18030 character.
    const qsizetype nl = m_buffer.indexOf('\n', scan);
    if (nl >= 0) {
      line = kvgbk::Decode(m_buffer.mid(m_nBufPos, nl + 1 - m_nBufPos));
      m_nBufPos = nl + 1;
      StripLineBreak(line);
      return true;
    }
    // The unread bytes hold no line feed, so the next search starts behind them.
    const qsizetype offset = m_buffer.size() - m_nBufPos;
    if (!Fill()) break;
    scan = m_nBufPos + offset;
  }
  // A file ending in a line feed yields no extra empty line; bytes without one form the last line.
  if (m_nBufPos >= m_buffer.size()) return false;
  line = kvgbk::Decode(m_buffer.mid(m_nBufPos));
  m_nBufPos = m_buffer.size();
  StripLineBreak(line);
  return true;
}

// Starts at the current read position. The last line gets its "\n" even when the file has none:
// "a\r\nb" becomes "a\nb\n".
QString CKvTextFile::ReadAllText() {
  QString all, line;
  while (ReadString(line)) {
    all += line;
    all += u'\n';
  }
  return all;
}

void CKvTextFile::WriteText(const QString& text, bool bLineBreaks) {
  if (!m_file.isOpen()) return;
  QString t = text;
  if (bLineBreaks) {
    // Pairs go first, or each CR LF would turn into two breaks.
    t.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    t.replace(u'\r', u'\n');
    // Done here because the UTF-16 branch writes its text as it stands; for ANSI text the loop
    // below adds the CR.
    if (m_bUnicodeWrite) t.replace(QStringLiteral("\n"), QStringLiteral("\r\n"));
  }
  if (m_bUnicodeWrite) {
    // At the start of the file the text begins with the mark, so that what
    // is written there reads back as Unicode; further on (appending) not.
    if (m_file.pos() == 0) m_file.write(kBom);
    if (!t.isEmpty()) m_file.write(ToUtf16Le(t));
    return;
  }
  QByteArray bytes = kvgbk::Encode(t);
  if (!(m_nOpenFlags & typeBinary)) {
    // A text-mode file ends its lines with CR LF on disk.
    QByteArray out;
    out.reserve(bytes.size() + bytes.size() / 16);
    for (qsizetype i = 0; i < bytes.size(); ++i) {
      // A "\n" that already follows "\r" is left alone, so "a\r\nb\n" becomes "a\r\nb\r\n" without
      // doubled CRs.
      if (bytes[i] == '\n' && (i == 0 || bytes[i - 1] != '\r')) out += '\r';
      out += bytes[i];
    }
    bytes = out;
  }
  m_file.write(bytes);
}

bool HasUnicodeBom(const QString& fileName) {
  QFile f(fileName);
  if (!f.open(QIODevice::ReadOnly)) return false;
  // A file shorter than two bytes compares unequal and gives false.
  return f.read(2) == kBom;
}

// *pOut is assigned only on success and keeps its old value on failure.
bool AnsiToWide(const QByteArray& text, QString* pOut, int codePage) {
  if (!pOut) return false;
  QString s;
  if (IsGbkPage(codePage)) {
    QStringDecoder dec("GB18030", QStringDecoder::Flag::Stateless);
    // The decoding happens in this assignment, so hasError() has to be asked afterwards. Being
    // stateless, the decoder also reports a character cut off at the end as an error.
    s = dec.decode(text);
    if (dec.hasError()) return false;
  } else if (codePage == 65001) {
    QStringDecoder dec(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    s = dec.decode(text);
    if (dec.hasError()) return false;
  } else {
    return false;
  }
  *pOut = s.normalized(QString::NormalizationForm_C);
  return true;
}

QByteArray WideToAnsi(const QString& text, int codePage) {
  // Composing first saves characters: "e" with a combining acute accent becomes "é", which GBK
  // has, while the accent alone would end as "#".
  const QString s = text.normalized(QString::NormalizationForm_C);
  if (codePage == 65001) return s.toUtf8();
  // An unknown code page gives the same empty result as an empty text.
  if (!IsGbkPage(codePage)) return QByteArray();
  QByteArray out;
  out.reserve(s.size() * 2);
  for (qsizetype i = 0; i < s.size();) {
    const int units = kvgbk::CharUnits(s, i);
    // Taking whole characters makes a surrogate pair one "#" and not two.
    const QStringView ch = QStringView(s).mid(i, units);
    const QByteArray enc = kvgbk::Encode(ch);
    // GBK has one- and two-byte characters; a four-byte GB18030 form (or a
    // lone surrogate) has no GBK equivalent.
    if (enc.size() <= 2 && !(units == 1 && ch.at(0).isSurrogate())) out += enc;
    else out += '#';
    i += units;
  }
  return out;
}

void CKvStringArray::ClearAll() {
  // The loop detaches the list from copies sharing its data, so those keep their texts.
  for (QString& s : *this) s.clear();
}

void SetAllTexts(QStringList& list, const QString& text) {
  for (QString& s : list) s = text;
}
