// A server that cannot be reached: no server at the socket, a server that
// takes the connection and never answers, a server that refuses the
// password. Opening a year there fails with the program's message and the
// server's own words within 5 seconds, never a hang.
#include <gtest/gtest.h>

#include <QDir>
#include <QElapsedTimer>
#include <QFile>

#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <atomic>
#include <cstring>
#include <thread>
#include <vector>

#include "data/kvdatabase.h"
#include "data/kvdbhelpers.h"
#include "support/testsupport.h"
#include "util/kvlocation.h"

namespace {

// What the stand-in server does with a connection.
enum class Answer { Nothing, RefusesThePassword };

// A stand-in for a server on a unix socket in a folder of its own, speaking
// just enough of the server's protocol for a log-in to meet it.
class StandInServer {
 public:
  StandInServer(const QString& folder, Answer answer) : m_answer(answer) {
    m_fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un addr{};
    addr.sun_family = AF_UNIX;
    const QByteArray path = QFile::encodeName(folder + "/.s.PGSQL.5432");
    std::strncpy(addr.sun_path, path.constData(), sizeof addr.sun_path - 1);
    if (::bind(m_fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0 || ::listen(m_fd, 8) != 0) {
      ::close(m_fd);
      m_fd = -1;
      return;
    }
    m_thread = std::thread([this] { Serve(); });
  }
  ~StandInServer() {
    m_stop = true;
    if (m_fd >= 0) ::shutdown(m_fd, SHUT_RDWR);
    if (m_thread.joinable()) m_thread.join();
    for (int c : m_held) ::close(c);
    if (m_fd >= 0) ::close(m_fd);
  }
  bool IsListening() const { return m_fd >= 0; }
  int Connections() const { return m_connections; }

 private:
  void Serve() {
    while (!m_stop) {
      const int c = ::accept(m_fd, nullptr, nullptr);
      if (c < 0) return;
      ++m_connections;
      if (m_answer == Answer::Nothing) {
        m_held.push_back(c);  // taken, never answered
        continue;
      }
      // The start-up packet, then "a password in clear, please".
      if (!Skip(c)) {
        ::close(c);
        continue;
      }
      const char askPassword[] = {'R', 0, 0, 0, 8, 0, 0, 0, 3};
      ::send(c, askPassword, sizeof askPassword, MSG_NOSIGNAL);
      char type = 0;
      if (::recv(c, &type, 1, MSG_WAITALL) == 1 && type == 'p' && Skip(c)) {
        QByteArray fields;
        fields += QByteArray("SFATAL") + '\0' + QByteArray("VFATAL") + '\0' + QByteArray("C28P01") + '\0' +
                  QByteArray("Mpassword authentication failed for user \"office\"") + '\0' + '\0';
        QByteArray error("E");
        const quint32 len = quint32(fields.size() + 4);
        for (int shift : {24, 16, 8, 0}) error += char((len >> shift) & 0xFF);
        error += fields;
        ::send(c, error.constData(), size_t(error.size()), MSG_NOSIGNAL);
      }
      ::close(c);
    }
  }
  // Reads one length-prefixed part of a message; false when it does not come.
  static bool Skip(int c) {
    unsigned char len[4];
    if (::recv(c, len, 4, MSG_WAITALL) != 4) return false;
    const quint32 n = (quint32(len[0]) << 24 | quint32(len[1]) << 16 | quint32(len[2]) << 8 | len[3]);
    if (n < 4 || n > 10000) return false;
    std::vector<char> rest(n - 4);
    return rest.empty() || ::recv(c, rest.data(), rest.size(), MSG_WAITALL) == ssize_t(rest.size());
  }

  Answer m_answer;
  int m_fd = -1;
  std::thread m_thread;
  std::atomic<bool> m_stop{false};
  std::atomic<int> m_connections{0};
  std::vector<int> m_held;
};

QString YearAt(const QString& socketFolder) {
  CKvServerLocator loc;
  loc.user = "office";
  loc.database = "qcfee";
  loc.name = "2026.wtd";
  loc.params = {{"host", socketFolder}, {"port", "5432"}};
  return loc.ToString();
}

class UnreachableServer : public ::testing::Test {
 protected:
  void TearDown() override { KvSetServerPasswordQuestion({}); }
};

TEST_F(UnreachableServer, OpeningAYearFailsInWordsWithinFiveSeconds) {
  struct Case {
    const char* what;
    bool listening;
    Answer answer;
    const char* serversWords;
    int questions;  // how often the password is asked for
  };
  const Case cases[] = {
      {"no server at the socket", false, Answer::Nothing, "No such file or directory", 0},
      {"a server that never answers", true, Answer::Nothing, "timeout", 0},
      {"a wrong password", true, Answer::RefusesThePassword, "password authentication failed", 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const QString folder = kvtest::NewTempDir("unreachable");
    std::unique_ptr<StandInServer> server;
    if (c.listening) {
      server = std::make_unique<StandInServer>(folder, c.answer);
      ASSERT_TRUE(server->IsListening());
    }
    int questions = 0;
    KvSetServerPasswordQuestion([&](const QString&, QString* password) {
      ++questions;
      *password = "not-the-password";
      return true;
    });
    const QString year = YearAt(folder);
    // As the log-in opens a year.
    QElapsedTimer t;
    t.start();
    CKvDatabase db;
    EXPECT_FALSE(OpenDataFile(&db, year));
    EXPECT_LT(t.elapsed(), 5000);
    EXPECT_EQ(questions, c.questions);
    // The words the log-in shows.
    t.restart();
    try {
      db.Open(year, QString());
      ADD_FAILURE() << "opened";
    } catch (const CKvDbException& e) {
      EXPECT_EQ(e.Code(), kvdbCantOpen);
      EXPECT_TRUE(e.Message().startsWith("无法连接服务器")) << e.Message().toStdString();
      EXPECT_TRUE(e.Message().contains(c.serversWords)) << e.Message().toStdString();
    }
    EXPECT_LT(t.elapsed(), 5000);
  }
}

}  // namespace
