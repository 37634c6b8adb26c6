#pragma once
// Coded records: master data kept one table per kind, keyed by a
// hierarchical code whose levels are joined by a separator (1, 1-2, 1-2-3).
// A record type describes its table with a marked field list:
//   "#NAME"      key field (part of the WHERE clause)
//   "#-#NAME"    the code field, a key whose value is a code with "-" between levels
//   "?NAME"      the name field (text)
//   "|NAME"      the class field (long): the code's level, 1 at the top
// and the base builds the queries (exact key, a code with everything below
// it, the direct children of a code), loads a record and decides whether a
// code may be deleted.
//
// A record works on the database it is given. A statement the engine
// refuses while loading is reported as a CKvRefusal ("错误1：" and the
// statement, error icon) for the error edge to show; the reference counts
// let engine errors go to the caller.
#include <QList>
#include <QString>
#include <QStringList>

#include <memory>

#include "data/kvdbhelpers.h"

class CKvDatabase;
class KV_Dbset;

struct KvFieldLayout {
  QString table;
  int nLongs = 0;
  int nDoubles = 0;
  int nTexts = 0;
  int codeIndex = -1;   // among the text fields
  int nameIndex = -1;   // among the text fields
  int classIndex = -1;  // among the long fields
  QString sep;
  QList<int> keyFlags;  // one per field: longs, doubles, texts
};

class CKvData {
 public:
  // WHERE modes of the queries.
  enum { modeKey = 0, modeCodeAndBelow = 1, modeChildren = 2 };

  CKvData() = default;
  virtual ~CKvData() = default;
  CKvData(const CKvData&) = delete;
  CKvData& operator=(const CKvData&) = delete;

  // A new, empty record of the same type.
  virtual std::unique_ptr<CKvData> NewSameType() const = 0;

  virtual void ClearValues();
  virtual void GetTableDef(QString* table, QStringList* fields) {}
  virtual void InitValueArrays() {}
  virtual void GetReferenceQueries(QStringList* queries) {}
  virtual void RenameCode(CKvDatabase* db, CKvData* old) {}
  virtual void GetFieldProps(QList<CKvFieldProp>* props) {}
  virtual int ValidateChange(CKvDatabase* db, CKvData* changed, CKvData* previous) { return 0; }
  virtual int CheckDelete(CKvDatabase* db, QString& message);
  virtual bool CompareKeyFields(const CKvData* other) const;
  virtual bool IsEditable(int) { return true; }
  virtual QString BuildWhere(const KvFieldLayout& layout, const QString& sep, const QStringList& names,
                             const QList<int>& flags, int mode);
  virtual QString BuildOrderBy(int codeIndex, const QString& sep, const QStringList& names, int mode);
  virtual bool IsReferenced(CKvDatabase* db) { return IsReferencedExcept(db, {}); }
  virtual bool IsReferencedExcept(CKvDatabase* db, const QStringList& exceptTables);

  void ParseFieldDefs(QString* table, KvFieldLayout* layout, QString* sep, QStringList* names,
                      QList<int>* flags);
  KvFieldLayout Layout();
  int LoadRecord(CKvDatabase* db, int whereMode, bool ordered);
  void CopyValues(const CKvData* source);
  static QString JoinFieldNames(const QStringList& names);
  void SetColumnNames(KV_Dbset* rs, const KvFieldLayout& layout, const QStringList& names);
  // The statement LoadRecord runs.
  QString SelectStatement(int whereMode, bool ordered);

  QList<qint32> m_lValues;
  QList<double> m_dValues;
  QStringList m_sValues;
  QList<unsigned> m_nParams;
};

// The bookkeeping account: table "Subt" ("XM" when its first setting is 0).
class CJxSubt : public CKvData {
 public:
  CJxSubt() { InitValueArrays(); }
  std::unique_ptr<CKvData> NewSameType() const override;
  void GetTableDef(QString* table, QStringList* fields) override;
  void InitValueArrays() override;
  void GetReferenceQueries(QStringList* queries) override;
  void RenameCode(CKvDatabase* db, CKvData* old) override;
  void GetFieldProps(QList<CKvFieldProp>* props) override;
  QString TableName() const;
};
