// The opt-in record of the statements the program prepares: with
// QCFEE_RECORD_SQL=<file> in the environment every distinct Jet text is
// appended to that file once per process, one statement to a line, so that
// a run of the test suite collects what the program sends to an engine.
#include <QByteArray>
#include <QRegularExpression>
#include <QSet>
#include <QString>

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <mutex>

#include "data/jetsql.h"

namespace kvjet {

namespace {

// One line per statement: every run of blanks, tabs and line breaks becomes
// one blank, and a text literal keeps only its kind ('' empty, '0' a
// number, 'x' any other text): the record is for preparing the statements,
// not for running them with their values, and holds no user's data or paths.
QString OneLine(const QString& sql) {
  const QString s = sql.simplified();
  QString out;
  out.reserve(s.size());
  for (qsizetype i = 0; i < s.size(); ++i) {
    if (s[i] != u'\'') {
      out += s[i];
      continue;
    }
    qsizetype j = i + 1;
    QString body;
    for (; j < s.size(); ++j) {
      if (s[j] != u'\'') {
        body += s[j];
      } else if (j + 1 < s.size() && s[j + 1] == u'\'') {
        body += u'\'';
        ++j;
      } else {
        break;
      }
    }
    if (j >= s.size()) {  // unterminated: kept as it stands
      out += s.mid(i);
      break;
    }
    static const QRegularExpression number(QStringLiteral("^[+-]?[0-9]+(\\.[0-9]*)?$"));
    out += body.isEmpty() ? QStringLiteral("''") : number.match(body).hasMatch() ? QStringLiteral("'0'") : QStringLiteral("'x'");
    i = j;
  }
  return out;
}

}  // namespace

void RecordStatement(const QString& jetSql) {
  static const QByteArray path = qgetenv("QCFEE_RECORD_SQL");
  if (path.isEmpty()) return;
  static std::mutex lock;
  static QSet<QString> seen;
  const QString line = OneLine(jetSql);
  if (line.isEmpty()) return;
  {
    const std::lock_guard<std::mutex> hold(lock);
    if (seen.contains(line)) return;
    seen.insert(line);
  }
  const QByteArray bytes = line.toUtf8() + '\n';
  const int fd = ::open(path.constData(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0644);
  if (fd < 0) return;
  // Test executables run side by side: one whole line per locked write.
  ::flock(fd, LOCK_EX);
  qsizetype done = 0;
  while (done < bytes.size()) {
    const ssize_t n = ::write(fd, bytes.constData() + done, static_cast<size_t>(bytes.size() - done));
    if (n <= 0) break;
    done += n;
  }
  ::flock(fd, LOCK_UN);
  ::close(fd);
}

}  // namespace kvjet
