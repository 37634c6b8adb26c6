#include "app/kvoperator.h"

#include <QCryptographicHash>
#include <QRandomGenerator>

#include "data/kvdatabase.h"
#include "data/kvdbhelpers.h"
#include "data/kvdbset.h"

namespace {

// "$S1$" + 16 hex digits of salt + "$" + 64 hex digits of SHA-256(salt + text).
// The "$" prefix cannot occur in a legacy value: password masks admit only
// digits and lower-case letters.
const QString kHashPrefix = QStringLiteral("$S1$");
constexpr int kSaltHexLength = 16;
constexpr int kHashHexLength = 64;
constexpr int kStoredLength = 4 + kSaltHexLength + 1 + kHashHexLength;

QString HashWithSalt(const QString& saltHex, const QString& typed) {
  QCryptographicHash h(QCryptographicHash::Sha256);
  h.addData(saltHex.toLatin1());
  h.addData(typed.toUtf8());
  return QString::fromLatin1(h.result().toHex());
}

// Legacy values: the text itself, or 0x08 followed by the text.
QString LegacyText(const QString& stored) {
  if (stored.startsWith(QChar(0x08))) return stored.mid(1);
  return stored;
}

}  // namespace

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

bool CKvOperatorRec::IsHashForm(const QString& stored) {
  if (stored.size() != kStoredLength || !stored.startsWith(kHashPrefix)) return false;
  return stored.at(4 + kSaltHexLength) == QLatin1Char('$');
}

bool CKvOperatorRec::CheckPassword(const QString& stored, const QString& typed) {
  if (IsHashForm(stored)) {
    const QString salt = stored.mid(4, kSaltHexLength);
    return HashWithSalt(salt, typed) == stored.mid(4 + kSaltHexLength + 1);
  }
  return LegacyText(stored) == typed;
}

QString CKvOperatorRec::MakeStoredPassword(const QString& typed) {
  if (typed.isEmpty()) return QString();
  quint64 salt = QRandomGenerator::system()->generate64();
  const QString saltHex = QStringLiteral("%1").arg(salt, kSaltHexLength, 16, QLatin1Char('0'));
  return kHashPrefix + saltHex + QLatin1Char('$') + HashWithSalt(saltHex, typed);
}

void CKvOperatorRec::ConvertLegacyPasswords(CKvDatabase* pDb) {
  QList<CKvOperatorRec> all;
  LoadAll(&all, pDb, true);
  QList<CKvOperatorRec> legacy;
  for (const CKvOperatorRec& r : all) {
    // An empty password (empty text or 0x08 alone) stays empty.
    if (IsHashForm(r.m_strPassword)) continue;
    if (r.m_strPassword.isEmpty()) continue;
    legacy.append(r);
  }
  if (legacy.isEmpty()) return;

  CKvTransaction trans(pDb);
  int width = 0;
  for (const CKvFieldInfo& f : pDb->GetFields(QStringLiteral("OPR")))
    if (f.name.compare(QLatin1String("PSD"), Qt::CaseInsensitive) == 0) width = f.size;
  if (width > 0 && width < kStoredLength) {
    // The engine cannot widen a column in place: rebuild the table.
    pDb->Execute(QStringLiteral("CREATE TABLE OPR_WIDEN(OPNO CHAR(3),NA CHAR(8),PSD CHAR(128))"));
    pDb->Execute(QStringLiteral("INSERT INTO OPR_WIDEN(OPNO,NA,PSD) SELECT OPNO,NA,PSD FROM OPR"));
    pDb->Execute(QStringLiteral("DROP TABLE OPR"));
    pDb->Execute(QStringLiteral("CREATE TABLE OPR(OPNO CHAR(3),NA CHAR(8),PSD CHAR(128))"));
    pDb->Execute(QStringLiteral("INSERT INTO OPR(OPNO,NA,PSD) SELECT OPNO,NA,PSD FROM OPR_WIDEN"));
    pDb->Execute(QStringLiteral("DROP TABLE OPR_WIDEN"));
  }
  for (const CKvOperatorRec& r : legacy) {
    const QString text = LegacyText(r.m_strPassword);
    pDb->Execute(QStringLiteral("UPDATE OPR SET PSD=? WHERE Trim(OPNO)=?"),
                 {MakeStoredPassword(text), r.m_strOpno});
  }
  trans.Commit();
}
