/*
 * Reads and writes the operators of a data file, table OPR for number, name and password and table
 * PWR for rights. A password check sends the stored text through ParseStored, which picks the
 * form, and then compares the typed text in the way that form needs; new values are made in the
 * PBKDF2 form. Older values reach that form along two paths: legacy text can be converted in bulk
 * because it holds the password itself, while a salted hash has to wait until the typed password
 * is at hand. Each write of a password first widens the PSD column in the same transaction. The
 * administration functions write their log entry only after the commit.
 */
#include "app/kvoperator.h"

#include <QCryptographicHash>
#include <QStringList>
#include <QRandomGenerator>

#include "data/kvdatabase.h"
#include "data/kvdbhelpers.h"
#include "data/kvdbset.h"
#include "app/kvapp.h"
#include "app/kvlogtask.h"
#include "util/kvgbk.h"
#include "util/kvpasswordwork.h"
#include "util/numbertext.h"

#include <openssl/evp.h>

#include <algorithm>

namespace {

// Stored forms. The "$" prefix cannot occur in a legacy value: password
// masks admit only digits and lower-case letters.
// Current: "$P2$" + the iterations in decimal + "$" + 32 hex digits of salt +
// "$" + 64 hex digits of PBKDF2-HMAC-SHA256(text, salt, iterations).
const QString kPbkdf2Prefix = QStringLiteral("$P2$");
constexpr int kPbkdf2SaltBytes = 16;
constexpr int kPbkdf2HashBytes = 32;
// Older: "$S1$" + 16 hex digits of salt + "$" + 64 hex digits of
// SHA-256(salt + text), one round.
const QString kHashPrefix = QStringLiteral("$S1$");
constexpr int kSaltHexLength = 16;
constexpr int kHashHexLength = 64;
// 4 + 16 + 1 + 64 = 85 characters: the salt starts at index 4, the second "$" stands at index 20
// and the hash starts at index 21. ParseStored and CheckPassword both cut by these positions.
constexpr int kStoredLength = 4 + kSaltHexLength + 1 + kHashHexLength;
// The longest current form: up to 9 digits of iterations.
constexpr int kMaxStoredLength = 4 + 9 + 1 + 2 * kPbkdf2SaltBytes + 1 + 2 * kPbkdf2HashBytes;

// The salt goes into the hash as its hex characters, not as the bytes they stand for, and the text
// as UTF-8. Changing either would make the stored "$S1$" values fail to match.
QString HashWithSalt(const QString& saltHex, const QString& typed) {
  QCryptographicHash h(QCryptographicHash::Sha256);
  h.addData(saltHex.toLatin1());
  h.addData(typed.toUtf8());
  return QString::fromLatin1(h.result().toHex());
}

// The hex of PBKDF2-HMAC-SHA256; empty when the library fails.
QString Pbkdf2(const QByteArray& salt, const QString& typed, int iterations) {
  const QByteArray text = typed.toUtf8();
  unsigned char out[kPbkdf2HashBytes];
  if (PKCS5_PBKDF2_HMAC(text.constData(), int(text.size()), reinterpret_cast<const unsigned char*>(salt.constData()),
                        int(salt.size()), iterations, EVP_sha256(), kPbkdf2HashBytes, out) != 1)
    return QString();
  return QString::fromLatin1(QByteArray(reinterpret_cast<const char*>(out), kPbkdf2HashBytes).toHex());
}

// Only lower-case digits pass, because the hash is later compared as text with the lower-case
// output of toHex. An upper-case hash could never match, so it counts as damaged rather than as a
// wrong password.
bool IsHex(QStringView s) {
  for (QChar c : s)
    if (!((c >= u'0' && c <= u'9') || (c >= u'a' && c <= u'f'))) return false;
  return true;
}

// What a stored value is. A value with the prefix of a hash that is not
// that hash, or that claims more iterations than the program allows, is
// damaged: it is checked against nothing, and never taken for a legacy
// value (which would make its own text the password).
enum class Form { legacy, sha256, pbkdf2, damaged };

// The iterations, salt and hash are filled for the pbkdf2 form only. For sha256 they stay empty
// and CheckPassword slices the stored text itself.
struct Parsed {
  Form form = Form::legacy;
  int iterations = 0;
  QByteArray salt;
  QString hash;
  QString damage;  // why a damaged value is damaged
};

// Sorts a stored value by its prefix alone before looking at the rest, so a value that starts like
// a hash can end as damaged but not as legacy. An empty value has neither prefix and is legacy.
Parsed ParseStored(const QString& stored) {
  Parsed p;
  if (stored.startsWith(kHashPrefix)) {
    if (stored.size() == kStoredLength && stored.at(4 + kSaltHexLength) == QLatin1Char('$')) {
      p.form = Form::sha256;
    } else {
      p.form = Form::damaged;
      p.damage = QStringLiteral("格式不符");
    }
    return p;
  }
  if (!stored.startsWith(kPbkdf2Prefix)) return p;
  // Damaged is assumed from here on, so each early return below reports it; only a value that
  // passes all the checks is turned into pbkdf2 at the end.
  p.form = Form::damaged;
  p.damage = QStringLiteral("格式不符");
  const QStringList parts = stored.mid(kPbkdf2Prefix.size()).split(u'$');
  if (parts.size() != 3 || parts[1].size() != 2 * kPbkdf2SaltBytes || parts[2].size() != 2 * kPbkdf2HashBytes ||
      !IsHex(parts[1]) || !IsHex(parts[2]))
    return p;
  // The iterations: digits without a leading zero. Their count is judged
  // before anything is computed.
  const QString& count = parts[0];
  // Up to 18 digits always fit a qint64, so toLongLong cannot overflow and the limit below
  // compares the true number.
  if (count.isEmpty() || count.size() > 18 || count.front() == u'0') return p;
  for (QChar c : count)
    if (c < u'0' || c > u'9') return p;
  const qint64 n = count.toLongLong();
  if (n > kKvPasswordMaxIterations) {
    p.damage = QStringLiteral("加密运算%1次，超过本软件允许的%2次").arg(n).arg(kKvPasswordMaxIterations);
    return p;
  }
  p.form = Form::pbkdf2;
  p.damage.clear();
  p.iterations = static_cast<int>(n);
  p.salt = QByteArray::fromHex(parts[1].toLatin1());
  p.hash = parts[2];
  return p;
}

// Legacy values: the text itself, or 0x08 followed by the text.
QString LegacyText(const QString& stored) {
  if (stored.startsWith(QChar(0x08))) return stored.mid(1);
  return stored;
}

}  // namespace

// Returns false and leaves pOut untouched when there is no such operator. On success m_strOpno is
// the caller's text as given, although the query itself uses it trimmed.
bool CKvOperatorRec::Load(const QString& strOpno, CKvOperatorRec* pOut, CKvDatabase* pDb) {
  KV_Dbset rs(0, 0, 2, pDb);
  rs.m_sTextNames = {QStringLiteral("Expr1000"), QStringLiteral("Expr1001")};
  rs.Open(QStringLiteral("SELECT RTrim(NA),RTrim(PSD) FROM OPR WHERE Trim(OPNO)=?"),
          {strOpno.trimmed()});
  if (rs.IsEOF()) return false;
  pOut->m_strOpno = strOpno;
  pOut->m_strName = rs.m_sValues[0];
  pOut->m_strPassword = rs.m_sValues[1];
  return true;
}

// Appends to pOut without clearing it and returns the number of records added by this call; a
// skipped "101" is not counted.
int CKvOperatorRec::LoadAll(QList<CKvOperatorRec>* pOut, CKvDatabase* pDb, bool bWithAdmin) {
  KV_Dbset rs(0, 0, 3, pDb);
  rs.m_sTextNames = {QStringLiteral("Expr1000"), QStringLiteral("Expr1001"),
                     QStringLiteral("Expr1002")};
  rs.Open(QStringLiteral("SELECT RTrim(Opno),RTrim(Na),RTrim(Psd) FROM Opr Order By Opno"));
  int n = 0;
  for (; !rs.IsEOF(); rs.MoveNext()) {
    if (!bWithAdmin && rs.m_sValues[0] == QLatin1String("101")) continue;
    CKvOperatorRec r;
    r.m_strOpno = rs.m_sValues[0];
    r.m_strName = rs.m_sValues[1];
    r.m_strPassword = rs.m_sValues[2];
    pOut->append(r);
    ++n;
  }
  return n;
}

// Not the opposite of IsLegacyForm: a damaged value gives false in both.
bool CKvOperatorRec::IsHashForm(const QString& stored) {
  const Form form = ParseStored(stored).form;
  return form == Form::sha256 || form == Form::pbkdf2;
}

bool CKvOperatorRec::IsLegacyForm(const QString& stored) { return ParseStored(stored).form == Form::legacy; }

// A hash with fewer iterations than the program now uses is not current, so raising that setting
// makes UpgradeStoredPassword renew it. One with more iterations is left alone.
bool CKvOperatorRec::IsCurrentForm(const QString& stored) {
  const Parsed p = ParseStored(stored);
  return p.form == Form::pbkdf2 && p.iterations >= KvPasswordIterations();
}

// pDamaged, when given, is written on every call and is empty for an undamaged value, so a caller
// can tell a wrong password from one that cannot be checked. The noun names the kind of password
// in that message.
bool CKvOperatorRec::CheckPassword(const QString& stored, const QString& typed, QString* pDamaged,
                                   const QString& noun) {
  const Parsed p = ParseStored(stored);
  if (pDamaged)
    *pDamaged = p.damage.isEmpty() ? QString() : QStringLiteral("所存%1已损坏（%2），无法校验！").arg(noun, p.damage);
  switch (p.form) {
    case Form::pbkdf2: {
      // Uses the salt and iterations kept in the value, not the program's present setting, so
      // older hashes still match after the setting changes. An empty result means the computation
      // failed and counts as no match.
      const QString computed = Pbkdf2(p.salt, typed, p.iterations);
      return !computed.isEmpty() && computed == p.hash;
    }
    case Form::sha256:
      return HashWithSalt(stored.mid(4, kSaltHexLength), typed) == stored.mid(4 + kSaltHexLength + 1);
    case Form::damaged: return false;
    case Form::legacy: break;
  }
  return LegacyText(stored) == typed;
}

QString CKvOperatorRec::MakeStoredPassword(const QString& typed) {
  // An empty password is stored like any other: the stored value never
  // tells whether an operator has one.
  QByteArray salt(kPbkdf2SaltBytes, Qt::Uninitialized);
  // The generator fills whole quint32 words, 16 bytes being four of them; kPbkdf2SaltBytes must
  // stay a multiple of 4.
  QRandomGenerator::system()->generate(reinterpret_cast<quint32*>(salt.data()),
                                       reinterpret_cast<quint32*>(salt.data() + salt.size()));
  const int iterations = KvPasswordIterations();
  const QString hash = Pbkdf2(salt, typed, iterations);
  if (hash.isEmpty()) throw CKvException(QStringLiteral("口令加密失败！"));
  return kPbkdf2Prefix + QString::number(iterations) + QLatin1Char('$') + QString::fromLatin1(salt.toHex()) +
         QLatin1Char('$') + hash;
}

// Call this only after CheckPassword has accepted the typed text: nothing here compares the two,
// and the typed text becomes the new password. Returns true also when there was nothing to do.
bool CKvOperatorRec::UpgradeStoredPassword(CKvDatabase* pDb, const QString& strOpno, const QString& stored,
                                           const QString& typed) {
  if (IsCurrentForm(stored)) return true;
  try {
    const QString fresh = MakeStoredPassword(typed);
    CKvTransaction trans(pDb);
    CKvOperatorAdmin::WidenPasswordColumn(pDb);
    pDb->Execute(QStringLiteral("UPDATE OPR SET PSD=? WHERE Trim(OPNO)=?"), {fresh, strOpno.trimmed()});
    trans.Commit();
    return true;
  } catch (const std::exception&) {
    // A file that cannot be written (read-only, in use) keeps its form
    // until a log-in that can.
    return false;
  }
}

// Needs no typed password, since a legacy value contains it. "$S1$" values are skipped because
// their text cannot be recovered; they change at a log-in through UpgradeStoredPassword. Unlike
// there, a failure is passed on to the caller.
void CKvOperatorRec::ConvertLegacyPasswords(CKvDatabase* pDb) {
  QList<CKvOperatorRec> all;
  LoadAll(&all, pDb, true);
  QList<CKvOperatorRec> legacy;
  for (const CKvOperatorRec& r : all) {
    // Empty values (empty text or 0x08 alone) are converted too; a damaged
    // hash stays as it is, refused by every check.
    if (!IsLegacyForm(r.m_strPassword)) continue;
    legacy.append(r);
  }
  // Leaving before the transaction means a file without legacy values is not written to.
  if (legacy.isEmpty()) return;

  CKvTransaction trans(pDb);
  CKvOperatorAdmin::WidenPasswordColumn(pDb);
  for (const CKvOperatorRec& r : legacy) {
    const QString text = LegacyText(r.m_strPassword);
    pDb->Execute(QStringLiteral("UPDATE OPR SET PSD=? WHERE Trim(OPNO)=?"),
                 {MakeStoredPassword(text), r.m_strOpno});
  }
  trans.Commit();
}

// ---- Operator administration ----------------------------------------------------

int FindOperatorIndex(const QString& strOpno, const CKvOperatorArray* pArray) {
  for (int i = 0; i < pArray->size(); ++i)
    if (pArray->at(i).m_strOpno == strOpno) return i;
  return 0;
}

// The longest value takes 4 + 9 + 1 + 32 + 1 + 64 = 111 characters, so a column of 111 or more is
// kept and a narrower one is rebuilt with 128. The column list given to RebuildTable is the whole
// new layout of OPR, so a column added to that table must be added here too.
void CKvOperatorAdmin::WidenPasswordColumn(CKvDatabase* pDb) {
  const int width = FieldWidth(pDb, QStringLiteral("OPR"), QStringLiteral("PSD"));
  if (width <= 0 || width >= kMaxStoredLength) return;
  RebuildTable(pDb, QStringLiteral("OPR"), QStringLiteral("OPNO CHAR(3),NA CHAR(8),PSD CHAR(128)"));
}

// Returns the number of matching rows, 0 meaning not granted. Operator "101" gets no special
// treatment here, and SetPermission adds no rows for it, so a caller has to handle that number
// itself.
long CKvOperatorAdmin::HasPermission(const QString& strOpno, const QString& strPwr, CKvDatabase* pDb) {
  return QueryLong(pDb, QStringLiteral("SELECT COUNT(*) FROM PWR WHERE Trim(OPNO)=? AND Trim(PWR)=?"),
                   {strOpno.trimmed(), strPwr.trimmed()});
}

// Goes by the largest number and does not fill gaps: 101 and 105 give 106. The administrator is
// loaded too, so with "101" alone the proposal is 102.
QString CKvOperatorAdmin::ProposeNextCode(CKvDatabase* pDb) {
  CKvOperatorArray all;
  CKvOperatorRec::LoadAll(&all, pDb, true);
  long largest = 0;
  for (const CKvOperatorRec& r : all) largest = std::max(largest, TextToLong(r.m_strOpno));
  QString code;
  FormatZeroPadded(static_cast<int>(largest + 1), code, 3, false);
  return code;
}

// Returns the first objection, or an empty text when the entry may be saved; pField then tells
// which input to return to, 0 for the code and 1 for the name. The code is looked up only when it
// is new or changed, otherwise an operator being renamed would collide with its own row.
QString CKvOperatorAdmin::CheckOperator(CKvDatabase* pDb, const QString& strCode, const QString& strName,
                                        bool bNew, const QString& strOrigCode, int* pField) {
  int field = 0;
  QString message;
  CKvOperatorRec existing;
  if (TextToLong(strCode) < 101) {
    message = QStringLiteral("代码应不小于101，请重输！");
  } else if (strName.isEmpty()) {
    message = QStringLiteral("姓名不能为空，请重输！");
    field = 1;
  } else if ((bNew || strCode != strOrigCode) && CKvOperatorRec::Load(strCode, &existing, pDb)) {
    message = QStringLiteral("该代码已存在，请重输！");
  } else if (kvgbk::Length(strName) > 8) {
    // OPR.NA holds 8 bytes: refused here rather than by the engine halfway.
    message = QStringLiteral("姓名最多4个汉字或8个字符，请重输！");
    field = 1;
  }
  if (pField) *pField = field;
  return message;
}

// The new operator starts with the hash of an empty password, so an empty input passes
// CheckPassword until SetPassword is called. Code and name are expected to have passed
// CheckOperator.
void CKvOperatorAdmin::AddOperator(CKvDatabase* pDb, const QString& strCode, const QString& strName) {
  {
    CKvTransaction trans(pDb);
    WidenPasswordColumn(pDb);
    pDb->Execute(QStringLiteral("INSERT INTO OPR(OPNO,NA,PSD) VALUES(?,?,?)"),
                 {strCode, strName, CKvOperatorRec::MakeStoredPassword(QString())});
    trans.Commit();
  }
  CKvLogTask(10, QStringLiteral("增加操作员：") + strName + QLatin1Char('(') + strCode + QLatin1Char(')'));
}

// Returns false, with nothing written or logged, when neither code nor name differs. The old code
// is bound as given against Trim(OPNO), so it must come without padding. PSD is not touched: the
// salt does not depend on the number, and the password survives a change of code.
bool CKvOperatorAdmin::ModifyOperator(CKvDatabase* pDb, const QString& strOldCode, const QString& strNewCode,
                                      const QString& strName) {
  CKvOperatorRec old;
  const bool found = CKvOperatorRec::Load(strOldCode, &old, pDb);
  if (strOldCode == strNewCode && found && old.m_strName == strName) return false;
  {
    // The operator's number changes everywhere or nowhere.
    CKvTransaction trans(pDb);
    if (strOldCode != strNewCode) {
      pDb->Execute(QStringLiteral("UPDATE PWR SET OPNO=? WHERE Trim(OPNO)=?"), {strNewCode, strOldCode});
      // Without an application object this step is skipped, and only PWR and OPR take the new
      // number.
      if (CKvApp* app = GetKvApp()) app->ReplaceCode(pDb, QStringLiteral("OPR"), strOldCode, strNewCode);
    }
    pDb->Execute(QStringLiteral("UPDATE OPR SET OPNO=?,NA=? WHERE Trim(OPNO)=?"),
                 {strNewCode, strName, strOldCode});
    trans.Commit();
  }
  CKvLogTask(10, QStringLiteral("修改操作员(") + strOldCode + QStringLiteral(")为：") + strName + QLatin1Char('(') +
                     strNewCode + QLatin1Char(')'));
  return true;
}

// The administrator is refused first, then an operator whose code is in use elsewhere; without an
// application object that second check is not made.
CKvOperatorAdmin::DeleteResult CKvOperatorAdmin::DeleteOperator(CKvDatabase* pDb, const QString& strCode,
                                                                const QString& strName) {
  if (strCode == QLatin1String("101")) return refusedAdmin;
  CKvApp* app = GetKvApp();
  if (app && !app->IsCodeUnused(pDb, QStringLiteral("OPR"), strCode)) return referenced;
  {
    CKvTransaction trans(pDb);
    pDb->Execute(QStringLiteral("DELETE FROM OPR WHERE Trim(OPNO)=?"), {strCode});
    // The rights go with the operator, otherwise someone later added under the same code would
    // inherit them.
    pDb->Execute(QStringLiteral("DELETE FROM PWR WHERE Trim(OPNO)=?"), {strCode});
    trans.Commit();
  }
  CKvLogTask(10, QStringLiteral("删除操作员：") + strName + QLatin1Char('(') + strCode + QLatin1Char(')'));
  return deleted;
}

// Returns false for "101", whose rights are not kept through this function. The code is what gets
// stored or removed; the name serves only the log entry.
bool CKvOperatorAdmin::SetPermission(CKvDatabase* pDb, const QString& strOpno, const QString& strCode,
                                     const QString& strName, bool bGrant) {
  if (strOpno == QLatin1String("101")) return false;
  {
    CKvTransaction trans(pDb);
    if (bGrant)
      pDb->Execute(QStringLiteral("INSERT INTO PWR(OPNO,PWR) VALUES(?,?)"), {strOpno, strCode});
    else
      pDb->Execute(QStringLiteral("DELETE FROM PWR WHERE Trim(OPNO)=? AND Trim(PWR)=?"), {strOpno, strCode});
    trans.Commit();
  }
  if (bGrant)
    CKvLogTask(10, QStringLiteral("为操作员(") + strOpno + QStringLiteral(")授权：") + strName);
  else
    CKvLogTask(10, QStringLiteral("取消操作员(") + strOpno + QStringLiteral(")的操作权：") + strName);
  return true;
}

// Returns the stored value so that the caller can refresh a copy it holds; hashing the same text
// again would give a different value because of the new salt.
QString CKvOperatorAdmin::SetPassword(CKvDatabase* pDb, const QString& strOpno, const QString& strTyped) {
  // Hashed before the transaction opens, so a failure here throws with the file untouched and the
  // slow computation does not hold the transaction open.
  const QString stored = CKvOperatorRec::MakeStoredPassword(strTyped);
  {
    CKvTransaction trans(pDb);
    WidenPasswordColumn(pDb);
    pDb->Execute(QStringLiteral("UPDATE OPR SET PSD=? WHERE Trim(OPNO)=?"), {stored, strOpno});
    trans.Commit();
  }
  // Only the log tells a cleared password from a set one, as an empty text is stored as a hash
  // too.
  CKvLogTask(3, QStringLiteral("操作员(") + strOpno +
                    (strTyped.isEmpty() ? QStringLiteral(")取消口令") : QStringLiteral(")设置口令")));
  return stored;
}
