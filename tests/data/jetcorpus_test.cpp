// Every statement the program prepares, in the server's dialect. The corpus
// (tests/fixtures/sql/statements.sql) is what the whole test suite prepared,
// recorded with QCFEE_RECORD_SQL=<file> and kept one statement to a line.
// Its tables are made on a year file and on a year schema alike; then each
// statement must prepare on the server exactly when it prepares on the file,
// unless tests/fixtures/sql/fileonly.txt names it with the reason.
#include <gtest/gtest.h>

#include <QFile>
#include <QHash>
#include <QRegularExpression>

#include "data/jetsql.h"
#include "data/kvdatabase.h"
#include "data/kvdbhelpers.h"
#include "data/kvsqlite_p.h"
#include "pgtestserver.h"
#include "sqlite3.h"
#include "support/testsupport.h"

namespace {

QStringList ReadLines(const QString& path) {
  QFile f(path);
  if (!f.open(QIODevice::ReadOnly)) return {};
  QStringList lines;
  for (const QByteArray& line : f.readAll().split('\n'))
    if (!line.trimmed().isEmpty() && !line.startsWith('#')) lines << QString::fromUtf8(line);
  return lines;
}

QString FixturePath(const QString& name) {
  return QString::fromLocal8Bit(qgetenv("QCFEE_TEST_DATA")) + QStringLiteral("/sql/") + name;
}

bool StartsWith(const QString& sql, const char* words) {
  return sql.trimmed().startsWith(QLatin1String(words), Qt::CaseInsensitive);
}

// The column definitions of a CREATE TABLE text, split at its top-level commas.
QStringList ColumnDefinitions(const QString& createTable, QString* table) {
  const qsizetype open = createTable.indexOf(u'(');
  static const QRegularExpression name(QStringLiteral("^\\s*create\\s+table\\s+(\\S+?)\\s*$"),
                                       QRegularExpression::CaseInsensitiveOption);
  const QRegularExpressionMatch m = name.match(createTable.left(open));
  if (open < 0 || !m.hasMatch()) return {};
  *table = m.captured(1);
  QStringList defs;
  int depth = 0;
  QString current;
  for (qsizetype i = open + 1; i < createTable.size(); ++i) {
    const QChar c = createTable[i];
    if (c == u'(') ++depth;
    if (c == u')' && depth-- == 0) break;
    if (c == u',' && depth == 0) {
      defs << current;
      current.clear();
    } else {
      current += c;
    }
  }
  defs << current;
  return defs;
}

class JetCorpusTest : public ::testing::Test {
 protected:
  void SetUp() override {
    PG_TEST_SERVER_OR_SKIP();
    SetDataFilePasswordsForProcess("cur-pw", "prev-pw", "mig-pw");
    ASSERT_TRUE(CreateDataFile(&db, kvtest::NewTempDir("corpus") + "/y.wtd"));
    server = std::make_unique<kvtest::PgTestServer>(QStringLiteral("corpus"));
  }
  void TearDown() override { SetDataFilePasswordsForProcess({}, {}, {}); }

  // Runs a definition on both; false when either refuses it.
  bool Define(const QString& sql, QString* why) {
    try {
      db.Execute(sql);
    } catch (const CKvDbException& e) {
      *why = QStringLiteral("file: ") + e.Message();
      return false;
    }
    try {
      server->Jet(sql);
    } catch (const CKvDbException& e) {
      *why = QStringLiteral("server: ") + e.Message();
      return false;
    } catch (const std::exception& e) {
      *why = QStringLiteral("server: ") + QString::fromUtf8(e.what());
      return false;
    }
    return true;
  }

  // The file's verdict: empty when the statement prepares there.
  QString PrepareOnFile(const QString& jetSql) {
    QString sql;
    try {
      sql = kvjet::Translate(jetSql);
    } catch (const CKvDbException& e) {
      return e.Message();
    }
    sqlite3* h = kvdata_detail::SqliteHandle(&db);
    sqlite3_stmt* stmt = nullptr;
    const QByteArray utf8 = sql.toUtf8();
    const char* tail = nullptr;
    const int rc = sqlite3_prepare_v2(h, utf8.constData(), -1, &stmt, &tail);
    QString msg = rc == SQLITE_OK ? QString() : QString::fromUtf8(sqlite3_errmsg(h));
    if (rc == SQLITE_OK && tail && QByteArray(tail).trimmed().replace(";", "").size() > 0) msg = QStringLiteral("second statement");
    sqlite3_finalize(stmt);
    return msg;
  }

  CKvDatabase db;
  std::unique_ptr<kvtest::PgTestServer> server;
};

TEST_F(JetCorpusTest, EveryStatementOfTheProgramPreparesOnTheServerAsOnTheFile) {
  const QStringList corpus = ReadLines(FixturePath(QStringLiteral("statements.sql")));
  ASSERT_GT(corpus.size(), 100) << "no corpus at " << FixturePath(QStringLiteral("statements.sql")).toStdString();
  QHash<QString, QString> fileOnly;
  for (const QString& line : ReadLines(FixturePath(QStringLiteral("fileonly.txt")))) {
    const qsizetype tab = line.indexOf(u'\t');
    ASSERT_GT(tab, 0) << "a file-only statement needs its reason: " << line.toStdString();
    fileOnly.insert(line.left(tab), line.mid(tab + 1));
  }

  // The tables, indexes and triggers first, in the order recorded. A table
  // that several tests define differently gains the columns it lacks, so
  // that every statement finds what it names.
  QSet<QString> defined;
  for (const QString& sql : corpus) {
    if (fileOnly.contains(sql)) continue;
    const bool table = StartsWith(sql, "create table");
    if (!(table || StartsWith(sql, "create index") || StartsWith(sql, "create unique") || StartsWith(sql, "create trigger") ||
          StartsWith(sql, "alter table")))
      continue;
    if (!PrepareOnFile(sql).isEmpty() && !table) continue;
    QString why;
    if (Define(sql, &why)) {
      defined << sql;
      continue;
    }
    QString name;
    const QStringList defs = table ? ColumnDefinitions(sql, &name) : QStringList();
    if (!why.contains(QLatin1String("already exists")) || defs.isEmpty()) continue;
    for (const QString& def : defs) {
      QString ignored;
      Define(QStringLiteral("Alter Table %1 Add Column %2").arg(name, def.trimmed()), &ignored);
    }
    defined << sql;
  }

  for (const QString& sql : corpus) {
    SCOPED_TRACE(sql.toStdString());
    if (defined.contains(sql)) continue;
    const QString onFile = PrepareOnFile(sql);
    if (StartsWith(sql, "create") || StartsWith(sql, "drop") || StartsWith(sql, "alter")) {
      // Definitions the file takes translate; the file's refusals are the server's.
      bool translates = true;
      try {
        kvjet::TranslateForServer(sql);
      } catch (const CKvDbException&) {
        translates = false;
      }
      if (fileOnly.contains(sql)) continue;
      // (What the file refuses because the corpus's tables exist already
      // does not count.)
      const bool fileTakes = onFile.isEmpty() || onFile.contains(QLatin1String("already exists")) ||
                             onFile.contains(QLatin1String("duplicate column")) || onFile.contains(QLatin1String("no such"));
      EXPECT_EQ(translates, fileTakes) << onFile.toStdString();
      continue;
    }
    const QString onServer = server->PrepareOnly(sql);
    if (fileOnly.contains(sql)) {
      EXPECT_FALSE(onServer.isEmpty()) << "listed as file-only but prepares on the server";
      continue;
    }
    if (!onFile.isEmpty()) {
      // (An insert without a column list meets a table that several tests
      // define with other columns: the file counts them, the server fills
      // what is missing with its default.)
      if (!onFile.contains(QLatin1String("values were supplied"))) {
        EXPECT_FALSE(onServer.isEmpty()) << "refused on the file (" << onFile.toStdString() << ") but not on the server";
      }
      continue;
    }
    EXPECT_EQ(onServer.toStdString(), "");
  }
}

}  // namespace
