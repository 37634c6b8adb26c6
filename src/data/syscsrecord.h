#pragma once
// The parameter store: rows of table SysCsTab addressed by a group (Cs) and a
// number inside the group (CsN), with a caption (CsNa) and a value (CsVal).
// The table exists in the settings database and in every yearly data file.
//
// The operations throw CKvDbException when the engine refuses a statement
// (the data layer's rule); Store, which reports success, never throws.
#include <QList>
#include <QString>
#include <QStringList>

class CKvDatabase;

class CSysCsRecord {
 public:
  CSysCsRecord() = default;
  explicit CSysCsRecord(CKvDatabase* pDb) : m_pDb(pDb) {}
  // Copy and assignment agree: both take the four values, and the database
  // goes along only to a record that has none. A copy is bound where its
  // original is (as a default record assigned from it would be); assignment
  // to a bound record keeps the target's own database.
  CSysCsRecord(const CSysCsRecord& other) : m_pDb(other.m_pDb) { CopyValues(other); }
  CSysCsRecord& operator=(const CSysCsRecord& other) {
    if (!m_pDb) m_pDb = other.m_pDb;
    CopyValues(other);
    return *this;
  }
  void CopyValues(const CSysCsRecord& other) {
    Cs = other.Cs;
    CsN = other.CsN;
    CsNa = other.CsNa;
    CsVal = other.CsVal;
  }

  void Set(int nCs, int nCsN, const QString& sCsNa, const QString& sCsVal) {
    Cs = nCs;
    CsN = nCsN;
    CsNa = sCsNa;
    CsVal = sCsVal;
  }
  void Clear() { Set(0, 0, QString(), QString()); }
  CKvDatabase* Database() const { return m_pDb; }
  void SetDatabase(CKvDatabase* pDb) { m_pDb = pDb; }

  // The value of (nCs, nCsN) in the record's database; "" when missing.
  QString GetValue(int nCs, int nCsN) const;
  // GetValue as a number: -1 when empty or missing, 0 when it does not start with a number.
  double GetDouble(int nCs, int nCsN) const;
  void Delete(int nCs, int nCsN, CKvDatabase* pDb = nullptr) const;
  // Inserts one row. nOptions 0 skips a row the engine refuses instead of throwing.
  void Insert(const CSysCsRecord& rec, CKvDatabase* pDb = nullptr, int nOptions = 0) const;
  // 1 and the row in *pOut; 0 when missing; -1 without a database.
  int Select(int nCs, int nCsN, CSysCsRecord* pOut, CKvDatabase* pDb = nullptr) const;
  // Appends the group's rows in ascending CsN; the count, -1 without a database.
  int SelectAll(int nCs, QList<CSysCsRecord>* pArray, CKvDatabase* pDb = nullptr) const;
  void UpdateValue(int nCs, int nCsN, const QString& sVal, CKvDatabase* pDb = nullptr) const;

  // Stores one value the way every writer does: the pair's rows are replaced
  // by one row, in one transaction. Never throws: false (and the old value
  // kept) when the engine refuses or there is no database.
  bool Store(int nCs, int nCsN, const QString& sCsNa, const QString& sCsVal,
             CKvDatabase* pDb = nullptr) const;
  // The same replacement for a writer that reports failures by exception
  // (inside its caller's transaction, a savepoint): throws CKvDbException.
  void Write(int nCs, int nCsN, const QString& sCsNa, const QString& sCsVal, CKvDatabase* pDb) const;

  // String lists stored under (Cs, CsN, key): one row per element.
  int ReadList(int nCs, int nCsN, int nKey, QStringList* pList, CKvDatabase* pDb = nullptr) const;
  void WriteList(int nCs, int nCsN, int nKey, const QStringList& list, CKvDatabase* pDb) const;
  void DeleteList(int nCs, int nCsN, int nKey, CKvDatabase* pDb = nullptr) const;

  // History lists (groups 1000 to 1002): `text` becomes number 0, the others
  // move down one, at most 51 remain.
  void PushHistory(int nCs, const QString& text, CKvDatabase* pDb = nullptr) const;

  int Cs = 0;
  int CsN = 0;
  QString CsNa;
  QString CsVal;

 private:
  CKvDatabase* m_pDb = nullptr;
};

using CSysCsRecordArray = QList<CSysCsRecord>;

// Creates table SysCsTab and its index when missing.
void CreateSysCsTable(CKvDatabase* pDb);
