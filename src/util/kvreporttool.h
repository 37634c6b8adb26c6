#pragma once
// CKvReportTool: short functions on report files, report paths and report
// cell texts, and the system's default font.
//
// Report files: a master table is a *.QJR file; its sub tables are *.QZN files
// in the folder named after the master table beside it (or below that).
// Extensions compare ignoring case.
//
// A report path names a report kept in a data file: the data file, the table
// number and the sub-table path, e.g. "/data/2016.wtd/3/1/2". "\" and "/" are
// both accepted between the parts; the parts come back with "/" and keep
// their case (the data-file part is a path that gets opened). A path without
// a data file ("5", "4/5") is relative to another report's position.
#include <QString>

#include "util/kvlogfont.h"

class CKvReportTool {
 public:
  CKvReportTool() = default;
  virtual ~CKvReportTool() = default;

  // The default font: face "宋体", height 14, weight 400, character set 134,
  // pitch and family 32, everything else 0.
  static KvLogFont* GetDefaultLogFont(KvLogFont* pFont);
  static KvLogFont DefaultLogFont();

  // The master table file a sub-table file belongs to: Z.QJR beside Z, then
  // Y.QJR beside its folder Y, and so on upwards; "" when there is none.
  static QString FindOwnerReport(const QString& path);
  // The entry of `folder` named `name` without regard to case; "" when none.
  static QString FindEntryIgnoringCase(const QString& folder, const QString& name);
  // folder + "/" + name (no second separator).
  static QString JoinPath(const QString& folder, const QString& name);
  // Whether the master table's sub-table folder holds a *.QZN file anywhere below it.
  static bool HasSubTableFiles(const QString& reportPath);
  // Depth-first search below `folder` for a file matching `pattern` (files
  // first, then sub-folders); on success `folder` holds the file's path.
  // Symbolic links are not followed. False at once for an empty folder or a
  // pattern holding a blank, "#", "%", ";", "/" or "\".
  static bool FindFileRecursive(const QString& pattern, QString& folder);

  // Removes the format codes (ESC + code) from a cell text and cuts the
  // visible text to `width` GBK bytes without splitting a character. `text`
  // and `width` receive the visible text and its length in bytes; the result
  // is the number of source bytes taken, codes included.
  static int StripFormatCodes(QString& text, int& width);

  // 2 for a master table file (*.QJR), 3 for a sub-table file (*.QZN), -2 for
  // a file with another extension (dataFile holds the whole path), 1 for a
  // report path, split into data file ("" when relative), table number and
  // sub-table path.
  static int ParseReportPath(const QString& path, QString& dataFile, int& tableNo,
                             QString& subPath);
  // Makes `path` a full report path; a relative one is resolved against
  // basePath's position ("5" against "/d/2016.wtd/3/1/2" gives
  // "/d/2016.wtd/3/1/5", "4/5" gives "/d/2016.wtd/3/4/5").
  static void ResolveReportPath(QString& path, const QString& basePath);
};
