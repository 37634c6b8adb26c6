// A link that goes silent under an open transaction, as a cable pulled
// between a PC and the server: the PC's next statement is the dropped
// connection's message instead of a hang, and the server gives the vanished
// PC's session up, so that another PC writes in the year again.
//
// The cable is the loopback of a private network namespace: the test runs
// itself again under `unshare -n` (root only), starts a server of its own
// there listening on 127.0.0.1, and takes the loopback down under a
// transaction. Packets on the established connection then vanish with no
// answer, at both ends, while the server's unix socket (the other PC's way
// in) keeps working.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QProcess>

#include <unistd.h>

#include <functional>

#include "data/kvdatabase.h"
#include "data/kvdbhelpers.h"
#include "libpq-fe.h"
#include "support/testserver.h"
#include "util/kvlocation.h"

namespace {

// Set in the environment of the test's run inside its own namespace: the
// folder of its server (made by the run outside, which stops a server a
// hung run left behind).
constexpr char kInNamespaceVar[] = "QCFEE_TEST_NETNS_SERVER_DIR";

// Runs a command to its end (60 s at most); its exit code, -1 when it did
// not run or end.
int RunCommand(const QString& program, const QStringList& args, QString* pOut = nullptr) {
  QProcess p;
  p.setProcessChannelMode(QProcess::MergedChannels);
  p.start(program, args);
  if (!p.waitForFinished(60000)) {
    p.kill();
    p.waitForFinished();
    return -1;
  }
  if (pOut) *pOut = QString::fromLocal8Bit(p.readAll());
  return p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
}

// The newest PostgreSQL server installed; empty when there is none.
QString ServerBin() {
  const QStringList versions = QDir("/usr/lib/postgresql").entryList(QDir::Dirs | QDir::NoDotAndDotDot, QDir::Name);
  QString found;
  for (const QString& v : versions) {
    const QString bin = "/usr/lib/postgresql/" + v + "/bin";
    if (QFile::exists(bin + "/initdb") && QFile::exists(bin + "/pg_ctl")) found = bin;
  }
  return found;
}

// Runs a server tool as the postgres user.
int Postgres(const QString& tool, const QStringList& args, QString* pOut = nullptr) {
  return RunCommand("runuser", QStringList{"-u", "postgres", "--", ServerBin() + "/" + tool} + args, pOut);
}

// Stops the server in `dir` (if one runs there) and removes the folder.
void RemoveServer(const QString& dir) {
  if (QFile::exists(dir + "/data/postmaster.pid")) Postgres("pg_ctl", {"-D", dir + "/data", "-m", "immediate", "-w", "stop"});
  QDir(dir).removeRecursively();
}

// A server of the namespace's own in `dir` (owned by the postgres user),
// listening on 127.0.0.1 and on a unix socket there: a database "qcfee"
// owned by "office", a role that is no superuser, as an office's own role.
class PrivateServer {
 public:
  explicit PrivateServer(const QString& dir) : m_dir(dir) {
    QString out;
    if (Postgres("initdb", {"-D", m_dir + "/data", "-U", "admin", "-A", "trust", "--locale=C", "-E", "UTF8",
                            "--no-sync"},
                 &out) != 0) {
      m_why = out;
      return;
    }
    const QString opts = "-c listen_addresses=127.0.0.1 -k " + m_dir + " -p 5432 -c fsync=off";
    if (Postgres("pg_ctl", {"-D", m_dir + "/data", "-l", m_dir + "/server.log", "-w", "-t", "60", "-o", opts, "start"},
                 &out) != 0) {
      m_why = out;
      return;
    }
    m_started = true;
    m_ready = Admin("CREATE ROLE office LOGIN") && Admin("CREATE DATABASE qcfee OWNER office");
  }
  ~PrivateServer() {
    if (m_started) Postgres("pg_ctl", {"-D", m_dir + "/data", "-m", "immediate", "-w", "stop"});
  }
  bool IsReady() const { return m_ready; }
  QString Why() const { return m_why; }
  // The year over TCP, as a PC reaches the office's server; over the unix
  // socket, as another PC whose link stays up.
  QString YearOverTcp() const { return Year({}, "127.0.0.1", 5432); }
  QString YearOverSocket() const { return Year({{"host", m_dir}, {"port", "5432"}}, QString(), 0); }

 private:
  bool Admin(const QByteArray& sql) {
    const QByteArray conninfo = "host=" + m_dir.toLocal8Bit() + " port=5432 user=admin dbname=postgres";
    PGconn* c = PQconnectdb(conninfo.constData());
    PGresult* r = PQexec(c, sql.constData());
    const bool ok = PQresultStatus(r) == PGRES_COMMAND_OK;
    if (!ok) m_why = QString::fromUtf8(PQerrorMessage(c));
    PQclear(r);
    PQfinish(c);
    return ok;
  }
  QString Year(const QList<QPair<QString, QString>>& params, const QString& host, int port) const {
    CKvServerLocator loc;
    loc.user = "office";
    loc.host = host;
    loc.port = port;
    loc.database = "qcfee";
    loc.name = "2026.wtd";
    loc.params = params;
    return loc.ToString();
  }

  QString m_dir, m_why;
  bool m_started = false, m_ready = false;
};

// What a statement threw: its code and words; 0 when it did not throw.
std::pair<int, QString> Failure(const std::function<void()>& statement) {
  try {
    statement();
    return {0, QString()};
  } catch (const CKvDbException& e) {
    return {e.Code(), e.Message()};
  }
}

// The namespace's side: the cable pulled under a write transaction.
void PullTheCableUnderATransaction() {
  ASSERT_EQ(RunCommand("ip", {"link", "set", "lo", "up"}), 0);
  PrivateServer server(qEnvironmentVariable(kInNamespaceVar));
  ASSERT_TRUE(server.IsReady()) << server.Why().toStdString();

  CKvDatabase pc;
  ASSERT_TRUE(CreateDataFile(&pc, server.YearOverTcp()));
  pc.Execute("Create Table T(A Long)");
  pc.Execute("Insert Into T(A) Values(1)");
  pc.BeginTrans();
  pc.Execute("Insert Into T(A) Values(2)");  // the year's lock is held now

  ASSERT_EQ(RunCommand("ip", {"link", "set", "lo", "down"}), 0);
  QElapsedTimer pulled;
  pulled.start();
  // A generous bound against a hang: the parent ends a run that hangs.
  const auto [code, words] = Failure([&] { pc.Execute("Insert Into T(A) Values(3)"); });
  EXPECT_EQ(code, kvdbIoErr) << words.toStdString();
  EXPECT_TRUE(words.startsWith("与服务器的连接已断开")) << words.toStdString();
  EXPECT_LT(pulled.elapsed(), 90000);
  try {
    pc.Rollback();
  } catch (const CKvDbException&) {
  }

  // Another PC, its link up: the server gave the vanished session and its
  // lock up; the write it had not committed is gone.
  CKvDatabase other;
  ASSERT_TRUE(OpenDataFile(&other, server.YearOverSocket()));
  std::pair<int, QString> written;
  do {
    written = Failure([&] { other.Execute("Insert Into T(A) Values(4)"); });
  } while (written.first == kvdbBusy && pulled.elapsed() < 120000);
  EXPECT_EQ(written.first, 0) << written.second.toStdString();
  EXPECT_EQ(QueryLong(&other, "Select Sum(A) From T"), 5);
  other.Close();

  // The cable back in: the next command connects again.
  ASSERT_EQ(RunCommand("ip", {"link", "set", "lo", "up"}), 0);
  EXPECT_EQ(QueryLong(&pc, "Select Sum(A) From T"), 5);
}

TEST(ServerLink, APulledCableUnderATransactionIsAMessageAndTheServerFreesTheYear) {
  if (qEnvironmentVariableIsSet(kInNamespaceVar)) {
    PullTheCableUnderATransaction();
    return;
  }
  if (!kvtest::YearsOnServer()) GTEST_SKIP() << "runs with the server engine";
  if (::geteuid() != 0) GTEST_SKIP() << "a private network namespace needs root";
  if (ServerBin().isEmpty()) GTEST_SKIP() << "no PostgreSQL server installed";
  QString why;
  if (RunCommand("unshare", {"-n", "ip", "link", "set", "lo", "up"}, &why) != 0)
    GTEST_SKIP() << "no private network namespace here: " << why.toStdString();

  QByteArray dir("/tmp/qcfee-link.XXXXXX");
  ASSERT_TRUE(::mkdtemp(dir.data()));
  ASSERT_EQ(RunCommand("chown", {"postgres:", QString::fromLocal8Bit(dir)}), 0);
  struct Remove {
    QString dir;
    ~Remove() { RemoveServer(dir); }
  } remove{QString::fromLocal8Bit(dir)};

  const ::testing::TestInfo* self = ::testing::UnitTest::GetInstance()->current_test_info();
  QProcess child;
  child.setProcessChannelMode(QProcess::MergedChannels);
  QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
  env.insert(kInNamespaceVar, remove.dir);
  child.setProcessEnvironment(env);
  child.start("unshare", {"-n", QCoreApplication::applicationFilePath(),
                          QStringLiteral("--gtest_filter=%1.%2").arg(self->test_suite_name(), self->name())});
  ASSERT_TRUE(child.waitForStarted());
  // Well beyond what the run takes when nothing hangs.
  if (!child.waitForFinished(240000)) {
    child.kill();
    child.waitForFinished();
    FAIL() << "hung with the cable pulled:\n" << child.readAll().toStdString();
  }
  const QString out = QString::fromLocal8Bit(child.readAll());
  EXPECT_TRUE(child.exitStatus() == QProcess::NormalExit && child.exitCode() == 0) << out.toStdString();
  EXPECT_TRUE(out.contains("[  PASSED  ] 1 test")) << out.toStdString();
}

}  // namespace
