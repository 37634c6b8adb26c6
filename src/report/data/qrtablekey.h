#pragma once
// The catalogue of stored reports: table qrInfo7 of a yearly data file, one
// row per master table (empty sub-table number) and per sub table, each with
// its name and reporting number.
//
// Sub-table numbers are levels of digits separated by backslashes ("3",
// "3\1"), at most 15 characters; no level but the first begins with "0".
// The parent of "3\1" is "3", of "3" the master. Every statement that picks
// a table with its descendants matches the number itself or the number
// followed by a backslash and anything (the dialect's Like, in which a
// backslash stands for itself).
//
// CKvqrTableKey mirrors one qrInfo7 row. Its operations take the database
// they work on; engine errors reach the caller. Every renumbering, deletion
// and copy is one transaction (a savepoint inside the caller's): a refusal
// or a failure leaves the catalogue and the report tables as they were.
#include <QList>
#include <QString>
#include <QtGlobal>
#include <QVariantList>

class CKvDatabase;
class CKvqrTableKey;

using CKvqrTableKeyArray = QList<CKvqrTableKey>;

// The widest sub-table number (the width of qrInfo7.sSubNo).
constexpr int kQrSubNoMaxLength = 15;

class CKvqrTableKey {
 public:
  CKvqrTableKey() = default;
  CKvqrTableKey(int no, const QString& subNo, const QString& name = QString(), const QString& rptNo = QString())
      : nNo(no), sSubNo(subNo), sNa(name), srptNo(rptNo) {}
  virtual ~CKvqrTableKey() = default;
  CKvqrTableKey(const CKvqrTableKey&) = default;
  CKvqrTableKey& operator=(const CKvqrTableKey&) = default;

  // Number 0 and three empty texts.
  void Empty();
  // All four fields equal (texts exactly).
  bool IsEqual(const CKvqrTableKey& other) const;

  // Appends one key per qrInfo7 row selected by `condition` (a whole clause
  // beginning with "Where", with its own ordering; values in it as `?`
  // parameters), in the order returned, leaving out rows numbered beyond an
  // int; returns the array's size.
  static int ListKeys(const QString& condition, CKvqrTableKeyArray& keys, CKvDatabase* pDb,
                      const QVariantList& params = {});
  // Takes the row (no, subNo); false (key unchanged) when there is none.
  bool Load(int no, const QString& subNo, CKvDatabase* pDb);
  // Whether any sub table of report `no` holds values.
  static bool HasSubValues(int no, CKvDatabase* pDb);
  // Index of the first key with that number and sub-table number (exactly),
  // whose values this key takes; -1 when there is none.
  int FindInArray(int no, const QString& subNo, const CKvqrTableKeyArray& keys);
  // "7\3\1" gives 7 and "3\1"; "" gives -1 and ""; a text without a
  // backslash is the table number alone.
  static void SplitTablePath(const QString& text, int* pNo, QString* pSubNo);

  // Gives the table named by `old` this key's number, sub-table number,
  // name and reporting number (a master: its report moves with its
  // variables; a sub table: its descendants and values move with it).
  // False, with nothing written, when the keys are not of one kind (a master
  // for a sub table, another report's number for a sub table). Refusals
  // (CKvRefusal, nothing changed): "该报表已存在！", "该子表已存在！",
  // "修改成目标表号后表号超长！".
  bool Modify(const CKvqrTableKey& old, CKvDatabase* pDb) const;
  // Deletes a master table with everything of its report (variables too),
  // or a sub table with its descendants and their values.
  static void Delete(int no, const QString& subNo, CKvDatabase* pDb);
  // Copies report `srcNo` of pSrc whole (master, variables, every sub table
  // with its values) into pDst: under its own number when that is free in
  // pDst, else under the next free number with "复件_" before its name (once).
  // *pNewNo gets the number; false when the source report cannot be read.
  static bool CopyReport(int srcNo, const QString& srcSubNo, int* pNewNo, QString* pNewSubNo, CKvDatabase* pDst,
                         CKvDatabase* pSrc);
  // Copies the catalogue rows of the sub tables below (srcNo, srcSubNo) of
  // pSrc to below (*pTargetNo, *pTargetSubNo) of pDst: names and reporting
  // numbers, no values. A number that would grow past 15 characters is left
  // out; an existing row takes the source's name and reporting number.
  static bool CopySubStructure(int srcNo, const QString& srcSubNo, int* pTargetNo, QString* pTargetSubNo,
                               CKvDatabase* pDst, CKvDatabase* pSrc);

  int nNo = 0;
  QString sSubNo;
  QString sNa;
  QString srptNo;
};

// ---- Sub-table numbers ----------------------------------------------------------

// Digits in levels separated by single backslashes, no empty level, no level
// after the first beginning with "0". "" is not valid.
bool QrIsValidSubNo(const QString& subNo);
// The number less its last level ("" for a first-level number).
QString QrParentSubNo(const QString& subNo);
// The dialect's Like pattern of every descendant of `subNo`: the number
// (its pattern characters taken literally), a backslash, anything.
QString QrDescendantPattern(const QString& subNo);
// The children of (no, parentSubNo) in the catalogue, in the order stored.
CKvqrTableKeyArray QrListChildren(int no, const QString& parentSubNo, CKvDatabase* pDb);
// 1 + the greatest last level among those children (1 when there are none).
int QrNextChildNo(int no, const QString& parentSubNo, CKvDatabase* pDb);
// Whether a stored table number is one of this program's: within an int.
// Catalogue rows numbered beyond it are left out of every listing and count.
bool QrIsTableNoInRange(qint64 no);
// 1 + the greatest table number of `table` (qrInfo or qrInfo7) within an
// int; 1 when there is none. One past an int when the int's greatest
// number is taken: the caller refuses rather than reuse a number.
qint64 QrNextTableNo(CKvDatabase* pDb, const QString& table);
