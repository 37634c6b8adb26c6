#pragma once
// The report summary's program and sums, apart from its dialog.
//
// A summary program names the sub tables to add up: blocks between "开始"
// and "结束" with the values of the keywords "文件" (data-file extension),
// "账套位置" (folders, searched with their sub-folders), "年度" (years or
// ranges "2014:2016"), "母表号" (table numbers or ranges) and "子表号"
// (sub-table patterns; "." is the current sub-table number, "#XH" its last
// level, "*" any text). Lists are separated by ";". "//" and "/* */" are
// comments. Running a block lists the report path of every sub table found.
//
// Paths typed in a program keep their case; a folder or data file is
// matched without regard to case, level by level. The folder search never
// follows a symbolic link and never enters a folder twice.
//
// The stored program (CKvqrData::m_sSumProgram) may begin with a settings
// prefix: scale index, decimals and clear-target digits and ESC.
#include <QList>
#include <QString>
#include <QStringList>

#include <functional>
#include <map>
#include <memory>

#include "formula/kvqrgrid.h"
#include "report/data/kvqrdata.h"

class CKvDatabase;

struct KvqrSummarySettings {
  int nScale = 0;     // a source value is divided by 10^nScale (0-6)
  int nDecimals = 2;  // written with at most this many decimals (0-6)
  bool bClearTarget = true;
  bool operator==(const KvqrSummarySettings&) const = default;
};

// One block of a program: the values of its five keywords and the lines
// (1-based) where each keyword stood.
struct KvqrSummaryBlock {
  enum Key { kFile = 0, kFolders, kYears, kTables, kSubs, kKeyCount };
  QString values[kKeyCount];
  int lines[kKeyCount] = {};
};

class CKvqrSummary {
 public:
  CKvqrSummary();
  ~CKvqrSummary();
  CKvqrSummary(const CKvqrSummary&) = delete;
  CKvqrSummary& operator=(const CKvqrSummary&) = delete;
  // The seven scale names, by index.
  static QString ScaleName(int index);
  // Splits a stored text into its settings and program.
  static void SplitStored(const QString& stored, KvqrSummarySettings* pSettings, QString* pProgram);
  // The stored text: the prefix only when a setting differs from the defaults.
  static QString JoinStored(const KvqrSummarySettings& settings, const QString& program);
  // The program shown for a report without one.
  static QString DefaultProgram(const QString& dataExt);
  // The sources of a typed list, one per line, trimmed, later duplicates
  // (ignoring case) dropped.
  static QStringList ParseSourceList(const QString& text);
  static void RemoveDuplicates(QStringList& list);
  // The folder and every folder below it ("/" or "\" accepted), in the
  // order the file system lists them, once each; a missing folder adds
  // nothing.
  static void AddFolderTree(const QString& folder, QStringList* pFolders);

  // What running a program needs of the report and the application.
  QString m_sDataExt;   // the application's data-file extension ("wtd")
  QString m_sYearFile;  // the open yearly data file
  int m_nTableNo = -1;
  QString m_sSubNo;

  // Reads a program, handing each block to onBlock when its "结束" is read
  // (a false answer ends the reading with false). False with *pError the
  // message naming the line of a syntax error. No files are touched.
  static bool ParseProgram(const QString& text, const std::function<bool(const KvqrSummaryBlock&)>& onBlock,
                           QString* pError);
  // Runs the program, appending report paths to *pPaths. False after an
  // error box naming the line (the paths found so far stay, duplicates
  // included).
  bool RunProgram(const QString& text, QStringList* pPaths);
  // The error of the last run ("" when none), as shown.
  const QString& LastError() const { return m_sError; }

  // Adds one source into the target grid (asks about a source that cannot
  // be opened or whose size differs). False when the user says No. A data
  // file is opened once for all its sources (the key derivation is the
  // cost); CloseFiles lets go of them.
  bool AddSource(const QString& source, CKvQrGrid* pTarget, const QList<KvqrPair>& numFormats,
                 const KvqrSummarySettings& settings);
  void CloseFiles();
  // Empties every number cell of the grid holding a number (or nothing).
  static void ClearNumberCells(CKvQrGrid* pTarget, const QList<KvqrPair>& numFormats);

 private:
  using Block = KvqrSummaryBlock;
  bool RunBlock(const Block& block, QStringList* pPaths);
  bool Fail(const QString& text, int line);
  // The data file opened once; null when it cannot be opened.
  CKvDatabase* OpenFile(const QString& path);
  bool LoadSource(const QString& source, CKvQrGrid* pGrid);
  QString m_sError;
  std::map<QString, std::unique_ptr<CKvDatabase>> m_files;
};
