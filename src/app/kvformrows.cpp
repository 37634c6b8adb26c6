#include "app/kvformrows.h"

#include <QVariantList>

#include "data/kvdatabase.h"
#include "data/kvdbhelpers.h"

QString KvFormulaTooLongWords() { return QStringLiteral("公式长度超界！"); }

QString KvDescriptorTooLongText(const QString& descriptor) {
  // The caption is the descriptor's first piece; its line breaks are no
  // part of the column's name.
  const QString name = descriptor.section(u'/', 0, 0).remove(u'\\');
  return QStringLiteral("栏“%1”：%2").arg(name, KvFormulaTooLongWords());
}

QString KvStoredFormTitle(CKvDatabase* pDb, int nFlag, int nForm) {
  QString title =
      QueryText(pDb, QStringLiteral("SELECT Trim(sFna) FROM KvFormList WHERE nFlag=? AND nForm=?"), {nFlag, nForm});
  if (title.startsWith(u'\t')) title.remove(0, 1);
  return title;
}

void KvDeleteFormRows(CKvDatabase* pDb, int nFlag, int nForm) {
  CKvTransaction trans(pDb);
  const QVariantList key{nFlag, nForm};
  pDb->Execute(QStringLiteral("Delete From KvFormList WHERE nFlag=? And nForm=?"), key, dbFailOnError);
  pDb->Execute(QStringLiteral("Delete From KvFormFormula WHERE nFlag=? And nForm=?"), key, dbFailOnError);
  pDb->Execute(QStringLiteral("Delete From KvFormTopWord WHERE nFlag=? And nForm=?"), key, dbFailOnError);
  pDb->Execute(QStringLiteral("Delete From KvFormHeadNote WHERE nFlag=? And nForm=?"), key, dbFailOnError);
  const QVariantList format{nFlag, QString::number(nForm)};
  pDb->Execute(QStringLiteral("DELETE FROM FIELDWIDTH WHERE nFlag=? AND RTrim(SFIELDMODE) = ?"), format,
               dbFailOnError);
  pDb->Execute(QStringLiteral("DELETE FROM KVPAGESET WHERE nFlag=? AND SFIELDMODE=?"), format, dbFailOnError);
  pDb->Execute(QStringLiteral("DELETE FROM KVFONT WHERE nFlag=? AND SFIELDMODE=?"), format, dbFailOnError);
  trans.Commit();
}
