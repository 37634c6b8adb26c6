#pragma once
// CKvPrintFormat: the page setup of a printable table-form document: page
// range choices, paper size and orientation, margins, line spacing, colours
// and fonts of the four text areas (title, page head, body text, page foot)
// and the widths of the document's columns.
//
// Stored in three tables of the yearly data file (KVPAGESET, KVFONT and
// FIELDWIDTH) under a key chosen by the caller: an integer nFlag and a text
// sFieldMode of at most 20 bytes. Lengths are in 0.1 mm; colours are stored
// as 0x00BBGGRR. The page is held as printed (turned for landscape) and
// stored in portrait form.
#include <QList>
#include <QString>

#include <functional>

#include "util/kvlogfont.h"

class CKvDatabase;

class CKvPrintFormat {
 public:
  // Fonts of the four text areas, by number.
  enum { fontTitle = 0, fontHead = 1, fontText = 2, fontTail = 3, fontCount = 4 };
  // What a stored value is read into: a length (paper, margins, line
  // spacing; 0.1 mm) 0..kMaxLength, a font height -kMaxFontHeight..
  // kMaxFontHeight, a column width (characters) 0..kMaxFieldWidth.
  static constexpr int kMaxLength = 10000;
  static constexpr int kMaxFontHeight = 1000;
  static constexpr int kMaxFieldWidth = 1000;

  // The defaults (without the application's hook); no field mode, no widths.
  CKvPrintFormat();
  CKvPrintFormat(const CKvPrintFormat&) = default;
  CKvPrintFormat& operator=(const CKvPrintFormat&) = default;
  virtual ~CKvPrintFormat() = default;

  // True when a page setting, the widths or a font field differs (faces
  // compared with case); the field mode is not compared.
  bool operator!=(const CKvPrintFormat& other) const;
  bool operator==(const CKvPrintFormat& other) const { return !(*this != other); }

  // The defaults, then whatever the application's modules set for the key.
  void ResetToDefault(int nFlag, const QString& sFieldMode);

  // Create KVFONT, and KVPAGESET then FIELDWIDTH. Engine errors reach the caller.
  static void CreateFontTable(CKvDatabase* pDb);
  static void CreatePageSetTables(CKvDatabase* pDb);

  // Reads the key's page settings (the defaults when it has none), fonts and
  // widths. The lengths, font heights and widths are read within the
  // bounds below, so that a stored number from outside cannot make the
  // layout's arithmetic overflow. Engine errors reach the caller.
  void Load(CKvDatabase* pDb, int nFlag, const QString& sFieldMode);
  // Replaces every row of the key by this record. No transaction of its own.
  void Save(CKvDatabase* pDb, int nFlag, const QString& sFieldMode) const;

  // The application's hook into ResetToDefault (set once at start).
  using DefaultsHook = std::function<void(int nFlag, const QString& sFieldMode, CKvPrintFormat*)>;
  static void SetDefaultsHook(DefaultsHook hook);

  int AllPage = 1;
  int SelectPage = 0;
  int MaxPage = 5;
  int FromPage = 1;
  int ToPage = 1;
  int PageRow = 25;
  int PageWidth = 2100;
  int PageLength = 2970;
  int PageLeft = 200;
  int PageTop = 200;
  int PageRight = 200;
  int PageBottom = 200;
  int PageCopies = 1;  // orientation: 1 portrait, 0 landscape
  quint32 TopicColor = 0;
  quint32 HeadColor = 0;
  quint32 TextColor = 0;
  quint32 TailColor = 0;
  quint32 OutBox = 0;
  quint32 FormLine = 0;
  KvLogFont Fonts[fontCount];
  QString sFieldMode;
  QList<int> FieldWidths;

 private:
  void SetDefaults();
};
