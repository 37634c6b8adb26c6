#pragma once
// The fee module's master records: customer categories (KHLB), charging
// units (SFDW) and customers (KH). Each table has a plain value record and a
// table class that works on the database it is given.
//
// Codes are digit texts zero-padded to their table's code length (categories
// one digit; units and customers by the fee parameters 0 and 1), compared and
// ordered as text. No index is unique: a code stays unique by the count check
// inside the insert and update transactions.
//
// Writes (Insert, Update, Delete) run their statement and checks inside one
// CKvTransaction of their own (a savepoint inside the caller's, so the
// caller's rollback takes them back): a refused check rolls back and throws
// CKvRefusal with its message (error icon), which the error edge shows as
// worded; an engine failure rolls back and throws CKvDbException. A code
// change is carried into the tables that refer to the code inside the same
// transaction. Reads throw CKvDbException to the caller.
#include <QList>
#include <QString>
#include <QStringList>
#include <QVariantList>

class CKvDatabase;
class KV_Dbset;

// Refusals of the master records.
inline constexpr char16_t kWtMsgCodeUsed[] = u"该代码已被使用！";
inline constexpr char16_t kWtMsgTargetExists[] = u"目标代码已存在！";
inline constexpr char16_t kWtMsgCodeEmpty[] = u"代码不能为空！";
inline constexpr char16_t kWtMsgCodeMissing[] = u"该代码不存在！";
inline constexpr char16_t kWtMsgCategoryUsed[] = u"此类别已在客户目录中被引用！";
inline constexpr char16_t kWtMsgUnitUsed[] = u"此单位已有收费业务！";
inline constexpr char16_t kWtMsgCustomerUsed[] = u"此客户已有收费记录！";

// Customer status (KH.XH).
enum WtCustomerStatus : int { WT_KH_NORMAL = 0, WT_KH_STOPPED = 1, WT_KH_CLOSED = 2 };

// ---- Records ------------------------------------------------------------------

struct CWtKhlbRec {
  QString m_sKno;     // category code, one digit
  QString m_sNa;      // name
  double m_dDsm = 0;  // monthly fee of one charged unit, yuan
  void Clear() { *this = CWtKhlbRec(); }
};

struct CWtSfdwRec {
  QString m_sKno;  // unit code
  QString m_sNa;   // name
  void Clear() { *this = CWtSfdwRec(); }
};

struct CWtKhRec {
  QString m_sKno;  // customer code
  QString m_sNa;
  QString m_sPid;  // identity-card number
  QString m_sTel;
  QString m_sAdr;
  QString m_sLb;   // category code
  QString m_sT[2];  // [0] paid-up month at the end of last year, [1] now (yyyymm)
  bool m_bClosed = false;   // XH 2
  bool m_bStopped = false;  // XH 1
  int m_nNu = 1;            // quantity of charged units
  void Clear() { *this = CWtKhRec(); }

  // XH as stored: stopped + 2 x closed as one digit.
  QString StatusText() const;
  // Reads XH: 2 closed, 1 stopped, anything else neither.
  void SetStatus(const QString& xh);
};

using CWtKhlbArray = QList<CWtKhlbRec>;
using CWtSfdwArray = QList<CWtSfdwRec>;
using CWtKhArray = QList<CWtKhRec>;

// The next free code of a table: the text maximum of its codes read as a
// number, plus one, zero-padded to `width` (only the last `width` digits
// when longer: after category 9 comes 0). An empty table gives 1.
QString WtNextCode(CKvDatabase* pDb, const QString& table, int width);

// ---- Tables -------------------------------------------------------------------

class CWtKhlbTable {
 public:
  explicit CWtKhlbTable(CKvDatabase* pDb) : m_pDb(pDb) {}
  QString GetNextCode() const;
  // Appends every category in code order; returns the array's size.
  int LoadAll(CWtKhlbArray& out) const;
  // False (pRec unchanged) when there is no such code.
  bool Load(const QString& code, CWtKhlbRec* pRec) const;
  void Insert(const CWtKhlbRec& rec);
  // A changed code is carried into KH.LB and PDS.LB.
  void Update(const CWtKhlbRec& rec, const QString& oldCode);
  // Refused while a customer is of the category.
  void Delete(const QString& code);
  // Combo entries in code order: the code left-justified in two characters, then the name.
  QStringList ComboTexts() const;

 private:
  CKvDatabase* m_pDb;
};

class CWtSfdwTable {
 public:
  explicit CWtSfdwTable(CKvDatabase* pDb) : m_pDb(pDb) {}
  // `width`: the charging-unit code length (fee parameter 0).
  QString GetNextCode(int width) const;
  int LoadAll(CWtSfdwArray& out) const;
  bool Load(const QString& code, CWtSfdwRec* pRec) const;
  void Insert(const CWtSfdwRec& rec);
  // A changed code is carried into PDS.SFDW.
  void Update(const CWtSfdwRec& rec, const QString& oldCode);
  // Refused while a payment names the unit.
  void Delete(const QString& code);
  // The code left-justified in width + 1 characters, then the name.
  QStringList ComboTexts(int width) const;

 private:
  CKvDatabase* m_pDb;
};

class CWtKhTable {
 public:
  explicit CWtKhTable(CKvDatabase* pDb) : m_pDb(pDb) {}
  // `width`: the customer code length (fee parameter 1).
  QString GetNextCode(int width) const;
  // Appends the customers of "Select ... From KH <where> <order>" (either
  // may be empty, e.g. "" and "Order By KNO"); values of the where clause go
  // in `params` ("?") or through SqlQuote. Returns the array's size.
  int LoadList(CWtKhArray& out, const QString& where, const QString& order,
               const QVariantList& params = {}) const;
  bool Load(const QString& code, CWtKhRec* pRec) const;
  // Inserts every field, the months and the status included.
  void Insert(const CWtKhRec& rec);
  // Sets every field but the months; the months are set only where the
  // stored T0 is not later than the stored T1. A changed code is carried
  // into PDS.KNO.
  void Update(const CWtKhRec& rec, const QString& oldCode);
  // Refused while the customer has a payment.
  void Delete(const QString& code);

  // The select list of a customer query and the copy of one of its rows.
  static QString SelectList();
  // Declares the columns of SelectList on a recordset (one long, nine texts).
  static void BindColumns(KV_Dbset& rs);
  static void ReadRow(const KV_Dbset& rs, CWtKhRec* pRec);

 private:
  CKvDatabase* m_pDb;
};
