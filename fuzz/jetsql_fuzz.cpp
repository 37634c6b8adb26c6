// The Jet SQL dialect: translation (for the file and for a server), then a
// query read on a small data file, or a statement run inside a transaction
// that is rolled back.
#include <QDir>
#include <QTemporaryDir>

#include <cstdint>
#include <memory>

#include "data/jetsql.h"
#include "data/kvdatabase.h"
#include "data/kvdbhelpers.h"
#include "fuzzsupport.h"

namespace {

CKvDatabase* Db() {
  static std::unique_ptr<QTemporaryDir> dir;
  static std::unique_ptr<CKvDatabase> db;
  if (!db) {
    dir = std::make_unique<QTemporaryDir>();
    db = std::make_unique<CKvDatabase>();
    db->Create(dir->path() + "/f.wtd", QStringLiteral("fuzz-key"));
    db->Execute("Create Table T(K Char(10),N Long,M Double,B Memo)");
    db->Execute("Create Index T On T(K)");
    db->Execute("Insert Into T(K,N,M,B) Values('Ab',1,1.5,'x')");
    db->Execute("Insert Into T(K,N,M,B) Values('中文',2,-3,Null)");
  }
  return db.get();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  kvfuzz::Input in(data, size);
  const uint8_t mode = in.Take<uint8_t>();
  const QString sql = in.RestText();
  try {
    kvjet::Translate(sql);
  } catch (const CKvDbException&) {
  }
  // The server's form too: the same text reaches it from a server year.
  try {
    kvjet::TranslateForServer(sql);
  } catch (const CKvDbException&) {
  }
  CKvDatabase* db = Db();
  try {
    if (mode & 1) {
      CKvTransaction trans(db);
      db->Execute(sql, (mode & 2) ? dbFailOnError : 0);
    } else if (mode & 2) {
      QueryDouble(db, sql);
    } else {
      QueryText(db, sql);
    }
  } catch (const CKvDbException&) {
  }
  // Typed SQL never changes the key or ends the layer's transactions.
  if (db->TransactionDepth() != 0 || !db->HasKey(QStringLiteral("fuzz-key"))) __builtin_trap();
  return 0;
}
