/*
 * Treats a file path and a PostgreSQL locator alike, so that callers can take the folder, file
 * name or comparison key of either. Each path operation first asks KvIsServerLocation; a locator
 * is then parsed into CKvServerLocator, changed through WithName where needed and written back by
 * ToString, while a path is handled as plain text or through QFileInfo. Parsing splits on the raw
 * separators and decodes each part afterwards, and writing encodes each part before joining, so a
 * separator inside a name survives the round trip.
 */
#include "util/kvlocation.h"

#include <QByteArray>
#include <QDir>
#include <QFileInfo>
#include <QUrl>

namespace {

bool StartsWithScheme(const QString& s, qsizetype* pAfter) {
  for (const char* scheme : {"postgresql://", "postgres://"}) {
    const QLatin1String prefix(scheme);
    if (s.startsWith(prefix, Qt::CaseInsensitive)) {
      if (pAfter) *pAfter = prefix.size();
      return true;
    }
  }
  return false;
}

QString Decode(QStringView part) { return QUrl::fromPercentEncoding(part.toUtf8()); }

// A part of the locator written back: what would end or split it is
// percent-encoded ("/" in a socket folder, "@", ":", "?", "&", "=").
QString Encode(const QString& text, const char* keep = "") {
  return QString::fromLatin1(QUrl::toPercentEncoding(text, keep));
}

}  // namespace

QString CKvServerLocator::ServerText() const {
  QString out = QStringLiteral("postgresql://");
  if (!user.isEmpty()) out += Encode(user) + u'@';
  // The brackets keep the colons of the address apart from the one before the port. A host
  // starting with "/" is a socket folder and is percent-encoded instead, as its slashes would end
  // the authority.
  if (host.contains(u':') && !host.startsWith(u'/')) out += u'[' + host + u']';  // an IPv6 address
  else out += Encode(host, ".");
  if (port > 0) out += u':' + QString::number(port);
  out += u'/' + Encode(database);
  return out;
}

QString CKvServerLocator::ToString() const {
  QString out = ServerText();
  if (!name.isEmpty()) out += u'/' + Encode(name, ".");
  QStringList query;
  // "/" can stay readable in a value because the parser cuts the query off before it looks for
  // slashes. A parameter given without "=" comes back as "key=".
  for (const auto& [k, v] : params) query << Encode(k) + u'=' + Encode(v, "/.");
  if (!query.isEmpty()) out += u'?' + query.join(u'&');
  return out;
}

CKvServerLocator CKvServerLocator::WithName(const QString& n) const {
  CKvServerLocator other = *this;
  other.name = n;
  return other;
}

bool KvIsServerLocation(const QString& location) { return StartsWithScheme(location.trimmed(), nullptr); }

bool KvParseServerLocation(const QString& location, CKvServerLocator* pOut, QString* pWhy) {
  auto fail = [pWhy](const QString& why) {
    if (pWhy) *pWhy = why;
    return false;
  };
  const QString text = location.trimmed();
  qsizetype at = 0;
  if (!StartsWithScheme(text, &at)) return fail(QStringLiteral("不是服务器地址"));
  // Filled locally and copied to *pOut only at the end, so a failed parse leaves the caller's
  // locator as it was.
  CKvServerLocator loc;
  QStringView rest = QStringView(text).mid(at);
  // The parameters after "?".
  const qsizetype question = rest.indexOf(u'?');
  if (question >= 0) {
    for (QStringView pair : rest.mid(question + 1).split(u'&', Qt::SkipEmptyParts)) {
      const qsizetype eq = pair.indexOf(u'=');
      const QString key = Decode(eq < 0 ? pair : pair.left(eq));
      const QString value = eq < 0 ? QString() : Decode(pair.mid(eq + 1));
      // The key is compared after decoding, so a percent-encoded spelling of it is refused too.
      if (key.compare(QLatin1String("password"), Qt::CaseInsensitive) == 0)
        return fail(QStringLiteral("服务器地址中不能含有口令"));
      loc.params.append({key, value});
    }
    // The query has to be gone before the authority and path are split, or the slashes in
    // "host=/run/postgresql" would count as path separators.
    rest = rest.left(question);
  }
  // The authority up to the first "/".
  const qsizetype slash = rest.indexOf(u'/');
  QStringView authority = slash < 0 ? rest : rest.left(slash);
  QStringView path = slash < 0 ? QStringView() : rest.mid(slash + 1);
  const qsizetype atSign = authority.lastIndexOf(u'@');
  if (atSign >= 0) {
    const QStringView userInfo = authority.left(atSign);
    // Tested on the raw text: a bare ":" would introduce a password, while "%3A" is part of the
    // user name and is accepted.
    if (userInfo.contains(u':')) return fail(QStringLiteral("服务器地址中不能含有口令"));
    loc.user = Decode(userInfo);
    authority = authority.mid(atSign + 1);
  }
  QStringView hostPart = authority;
  QStringView portPart;
  if (authority.startsWith(u'[')) {
    const qsizetype close = authority.indexOf(u']');
    if (close < 0) return fail(QStringLiteral("服务器地址不正确"));
    hostPart = authority.mid(1, close - 1);
    QStringView after = authority.mid(close + 1);
    if (after.startsWith(u':')) portPart = after.mid(1);
    else if (!after.isEmpty()) return fail(QStringLiteral("服务器地址不正确"));
  } else {
    const qsizetype colon = authority.lastIndexOf(u':');
    if (colon >= 0) {
      hostPart = authority.left(colon);
      portPart = authority.mid(colon + 1);
    }
  }
  loc.host = Decode(hostPart);
  // An empty port, as in "srv:", leaves loc.port at 0, the default.
  if (!portPart.isEmpty()) {
    bool ok = false;
    const int port = portPart.toInt(&ok);
    if (!ok || port <= 0 || port > 65535) return fail(QStringLiteral("服务器端口不正确"));
    loc.port = port;
  }
  // DATABASE[/NAME]
  const QList<QStringView> elements = path.split(u'/', Qt::SkipEmptyParts);
  if (elements.isEmpty()) return fail(QStringLiteral("服务器地址中没有数据库名"));
  if (elements.size() > 2) return fail(QStringLiteral("服务器地址不正确"));
  loc.database = Decode(elements[0]);
  if (elements.size() == 2) loc.name = Decode(elements[1]);
  if (loc.database.isEmpty()) return fail(QStringLiteral("服务器地址中没有数据库名"));
  if (pOut) *pOut = loc;
  if (pWhy) pWhy->clear();
  return true;
}

QString KvLocationFolder(const QString& location) {
  if (KvIsServerLocation(location)) {
    CKvServerLocator loc;
    if (!KvParseServerLocation(location, &loc)) return QString();
    // Keeps the parameters, which ServerText would drop, so that joining a name onto this folder
    // still carries settings such as "sslmode=require".
    return loc.WithName(QString()).ToString();
  }
  return QFileInfo(location).absolutePath();
}

QString KvLocationFileName(const QString& location) {
  if (KvIsServerLocation(location)) {
    CKvServerLocator loc;
    if (!KvParseServerLocation(location, &loc)) return QString();
    return loc.name;
  }
  return QFileInfo(location).fileName();
}

QString KvLocationJoin(const QString& folder, const QString& name) {
  if (KvIsServerLocation(folder)) {
    CKvServerLocator loc;
    if (!KvParseServerLocation(folder, &loc)) return QString();
    return loc.WithName(name).ToString();
  }
  if (folder.endsWith(u'/')) return folder + name;
  return folder + u'/' + name;
}

QString KvLocationKey(const QString& location) {
  if (KvIsServerLocation(location)) {
    CKvServerLocator loc;
    if (KvParseServerLocation(location, &loc)) return loc.ToString();
  }
  return location;
}
