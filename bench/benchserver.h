#pragma once
// The benchmarks' own PostgreSQL server: made (initdb) and started on first
// use in a folder of its own under /tmp, reached only through a unix socket
// there, and stopped and removed when the run ends. It keeps the durability
// of a real office server (fsync on, every commit flushed to the disk), so
// that a posting's figure holds its commit's true cost; the benchmarks that
// use it say so. As root it runs as the postgres user, who owns the folder.
// A year on it is made through the program (CreateDataFile on a locator);
// the yardsticks speak to it through libpq directly (Raw).
#include <benchmark/benchmark.h>

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QString>

#include <unistd.h>

#include <cstdlib>
#include <memory>

#include "libpq-fe.h"
#include "util/kvlocation.h"

namespace kvbench {

// The figures of a server beside a file over the run: each side's mean
// time of the iterations (`fileMs`, `serverMs` summed) and their ratio.
inline void CountServerBesideFile(benchmark::State& state, double fileMs, double serverMs,
                                  const char* serverName = "server ms", const char* ratioName = "server/file") {
  const double n = state.iterations() > 0 ? double(state.iterations()) : 1.0;
  state.counters["file ms"] = fileMs / n;
  state.counters[serverName] = serverMs / n;
  state.counters[ratioName] = fileMs > 0 ? serverMs / fileMs : 0;
}

class BenchServer {
 public:
  // The run's server, started on first use; null (with the reason in
  // Why()) when it could not be.
  static BenchServer* Get() {
    std::unique_ptr<BenchServer>& server = Instance();
    if (!server) {
      server = std::make_unique<BenchServer>();
      server->Start();
    }
    return server->m_running ? server.get() : nullptr;
  }
  // Stops the server and removes its folder, when one was started (the end
  // of the run).
  static void Shutdown() { Instance().reset(); }
  static QString& Why() {
    static QString why;
    return why;
  }

  BenchServer() = default;
  ~BenchServer() { Stop(); }
  BenchServer(const BenchServer&) = delete;
  BenchServer& operator=(const BenchServer&) = delete;

  // The locator of the year `name` in the benchmarks' database.
  QString Year(const QString& name) const {
    CKvServerLocator loc;
    loc.user = QStringLiteral("qcfee_bench");
    loc.database = QStringLiteral("bench");
    loc.name = name;
    loc.params = {{QStringLiteral("host"), m_dir}, {QStringLiteral("port"), QStringLiteral("5432")}};
    return loc.ToString();
  }
  // A connection of its own to the benchmarks' database (the caller
  // finishes it); the yardsticks' way in.
  PGconn* Raw() const {
    const QByteArray info = "host='" + m_dir.toUtf8() + "' port=5432 user=qcfee_bench dbname=bench";
    PGconn* c = PQconnectdb(info.constData());
    PQsetNoticeProcessor(c, [](void*, const char*) {}, nullptr);
    return c;
  }
  // The CPU time, in ms, that the server's processes (the postmaster's
  // children: the sessions and the writers) have used so far; what a piece
  // of work costs the server is the difference, while the other sessions
  // are idle. A wall-clock figure on this server mixes in the disk's waits,
  // which vary from run to run far more than the server's own work.
  double CpuMs() const {
    QFile pidFile(m_dir + QStringLiteral("/data/postmaster.pid"));
    if (!pidFile.open(QIODevice::ReadOnly)) return 0;
    const QByteArray postmaster = pidFile.readLine().trimmed();
    double ms = 0;
    for (const QString& pid : QDir(QStringLiteral("/proc")).entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
      if (pid.isEmpty() || !pid[0].isDigit()) continue;
      QFile stat(QStringLiteral("/proc/") + pid + QStringLiteral("/stat"));
      if (!stat.open(QIODevice::ReadOnly)) continue;
      const QByteArray line = stat.readAll();
      const int close = line.lastIndexOf(')');  // the command's name may hold blanks
      if (close < 0 || line.mid(close + 2).split(' ').value(1) != postmaster) continue;
      QFile sched(QStringLiteral("/proc/") + pid + QStringLiteral("/schedstat"));  // ns on the CPU
      if (sched.open(QIODevice::ReadOnly)) ms += sched.readAll().split(' ').value(0).toDouble() / 1e6;
    }
    return ms;
  }
  // Runs a statement on a connection; false on failure.
  static bool Exec(PGconn* c, const QByteArray& sql) {
    PGresult* r = PQexec(c, sql.constData());
    const ExecStatusType st = PQresultStatus(r);
    PQclear(r);
    return st == PGRES_COMMAND_OK || st == PGRES_TUPLES_OK;
  }

 private:
  static QString Bin() {
    for (int v = 20; v >= 10; --v) {
      const QString d = QStringLiteral("/usr/lib/postgresql/%1/bin").arg(v);
      if (QFile::exists(d + "/initdb")) return d;
    }
    return QString();
  }
  // Runs a server tool, as the postgres user when this is root.
  bool Tool(const QString& tool, const QStringList& args) const {
    QStringList all = args;
    QString program = m_bin + '/' + tool;
    if (::geteuid() == 0) {
      all.prepend(program);
      all.prepend(QStringLiteral("--"));
      all.prepend(QStringLiteral("postgres"));
      all.prepend(QStringLiteral("-u"));
      program = QStringLiteral("runuser");
    }
    QProcess p;
    p.setProcessChannelMode(QProcess::MergedChannels);
    p.start(program, all);
    if (!p.waitForFinished(120000) || p.exitCode() != 0) {
      Why() = tool + ": " + QString::fromLocal8Bit(p.readAll());
      return false;
    }
    return true;
  }
  void Start() {
    m_bin = Bin();
    if (m_bin.isEmpty()) {
      Why() = QStringLiteral("no PostgreSQL server installed (scripts/deps installs it)");
      return;
    }
    // Under /tmp itself: the postgres user must reach the folder, which a
    // private temporary folder of this process would not let it.
    QByteArray tmpl("/tmp/qcfee-bench-pg.XXXXXX");
    if (!::mkdtemp(tmpl.data())) {
      Why() = QStringLiteral("no folder for the server");
      return;
    }
    m_dir = QString::fromUtf8(tmpl);
    if (::geteuid() == 0 && std::system(("chown postgres:postgres '" + tmpl + "'").constData()) != 0) {
      Why() = QStringLiteral("the folder cannot be given to the postgres user");
      return;
    }
    if (!Tool(QStringLiteral("initdb"), {"-D", m_dir + "/data", "-U", "qcfee_bench", "-A", "trust", "--locale=C",
                                         "-E", "UTF8"}))
      return;
    if (!Tool(QStringLiteral("pg_ctl"),
              {"-D", m_dir + "/data", "-l", m_dir + "/server.log", "-w", "-t", "60", "-o",
               "-c listen_addresses='' -k '" + m_dir + "' -p 5432 -c max_connections=100 -c shared_buffers=256MB",
               "start"}))
      return;
    m_running = true;
    PGconn* admin = PQconnectdb(("host='" + m_dir.toUtf8() + "' port=5432 user=qcfee_bench dbname=postgres").constData());
    const bool made = Exec(admin, "CREATE DATABASE bench TEMPLATE template0 ENCODING 'UTF8' LC_COLLATE 'C' LC_CTYPE 'C'");
    PQfinish(admin);
    if (!made) {
      Why() = QStringLiteral("the benchmarks' database could not be made");
      Stop();
    }
  }
  void Stop() {
    if (m_running) Tool(QStringLiteral("pg_ctl"), {"-D", m_dir + "/data", "-m", "fast", "-w", "stop"});
    m_running = false;
    if (!m_dir.isEmpty()) QDir(m_dir).removeRecursively();
    m_dir.clear();
  }

  static std::unique_ptr<BenchServer>& Instance() {
    static std::unique_ptr<BenchServer> server;
    return server;
  }

  QString m_bin;
  QString m_dir;
  bool m_running = false;
};

}  // namespace kvbench
