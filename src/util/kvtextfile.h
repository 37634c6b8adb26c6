#pragma once
// Line-oriented text files in either of the two encodings the program's
// files use: the Chinese code page (GBK, "ANSI") or UTF-16 little-endian with
// a byte-order mark (FF FE). Reading recognises the mark by itself; writing
// uses UTF-16 when asked to at opening. Line breaks on disk are CR LF in both
// encodings (a text-mode file of the original platform); reading accepts
// CR LF, LF or CR alone at the end of a line.
//
// Lines are read whole and kept as Unicode, whatever their length and
// whatever characters they hold: a long line of an imported file is one
// line, never several.
//
// Beside it: the conversions between the code page and Unicode, and
// CKvStringArray, a string list that copies by value.
#include <QByteArray>
#include <QFile>
#include <QString>
#include <QStringList>

class CKvTextFile {
 public:
  // Open flags (combined with "|").
  enum OpenFlag : unsigned {
    modeRead = 0x0000,
    modeWrite = 0x0001,
    modeReadWrite = 0x0002,
    modeCreate = 0x1000,      // create, or truncate an existing file
    modeNoTruncate = 0x2000,  // with modeCreate: keep an existing file's contents
    typeText = 0x4000,
    typeBinary = 0x8000,
  };

  CKvTextFile();
  ~CKvTextFile();
  CKvTextFile(const CKvTextFile&) = delete;
  CKvTextFile& operator=(const CKvTextFile&) = delete;

  // Opens the file; with write access and bUnicode the byte-order mark is
  // written at once when the file is empty. False when the open fails
  // (*pError gets the reason); nothing is written then.
  bool OpenText(const QString& fileName, unsigned openFlags, bool bUnicode,
                QString* pError = nullptr);
  void Close();
  bool IsOpen() const { return m_file.isOpen(); }

  // The next line without its line break; false at the end of the file.
  bool ReadString(QString& line);
  // Every remaining line, each followed by "\n".
  QString ReadAllText();
  // Writes the text. With bLineBreaks every "\r\n" and "\r" becomes one line
  // break (CR LF on disk); without, the text is written as it is. UTF-16
  // files get the byte-order mark first when written at position 0; ANSI
  // files get the text in GBK (characters without a GBK form as their
  // GB18030 bytes, so that nothing is lost).
  void WriteText(const QString& text, bool bLineBreaks);

  // The flag adjustment done before opening: a file opened for reading only,
  // in text mode and without creating, that begins with the UTF-16 mark is
  // read as UTF-16 (in binary mode). Remembers and returns the final flags.
  unsigned AdjustOpenFlags(const QString& fileName, unsigned& flags);

  bool IsUnicodeRead() const { return m_bUnicodeRead; }
  bool IsUnicodeWrite() const { return m_bUnicodeWrite; }
  unsigned GetOpenFlags() const { return m_nOpenFlags; }

 private:
  // Fills the read buffer; false when nothing more could be read.
  bool Fill();

  QFile m_file;
  bool m_bUnicodeWrite = false;
  bool m_bUnicodeRead = false;
  unsigned m_nOpenFlags = 0;
  QByteArray m_buffer;  // bytes read ahead and not yet returned
  qsizetype m_nBufPos = 0;
  bool m_bAtStart = true;  // nothing read yet (the mark is still ahead)
};

// True when the file's first two bytes are the UTF-16 little-endian mark;
// false also when it cannot be opened.
bool HasUnicodeBom(const QString& fileName);

// Code-page text to Unicode, composed (NFC). codePage -1 (or 936) is the
// Chinese code page, 65001 UTF-8. False for another code page or bytes that
// are no text of the code page.
bool AnsiToWide(const QByteArray& text, QString* pOut, int codePage = -1);
// Unicode to the code page (-1 or 936: GBK; 65001: UTF-8). A character that
// has no form in the code page becomes "#". Composed first (NFC).
QByteArray WideToAnsi(const QString& text, int codePage = -1);

// A string list that copies by value, element by element.
class CKvStringArray : public QStringList {
 public:
  CKvStringArray() = default;
  CKvStringArray(const CKvStringArray& other) = default;
  CKvStringArray& operator=(const CKvStringArray& other) = default;
  CKvStringArray(const QStringList& list) : QStringList(list) {}  // NOLINT: converts on purpose
  // Replaces the contents with a copy of the source's elements.
  void CopyFrom(const CKvStringArray& other) { QStringList::operator=(other); }
  // Every element becomes empty; the count stays.
  void ClearAll();
};

// Every element of `list` becomes `text`; the count stays.
void SetAllTexts(QStringList& list, const QString& text);
