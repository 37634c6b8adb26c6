#pragma once
// Where a year lives: a data file's path, or a year on an office's
// PostgreSQL server named by a locator,
//
//   postgresql://[USER@][HOST][:PORT]/DATABASE/NAME[?PARAMETERS]
//
// a libpq connection URI with the year's file name ("2027.wtd") as one more
// path element; PARAMETERS are libpq's own ("host=/run/postgresql",
// "sslmode=require"). A locator stands wherever a year file's path stands.
// Code that needs to know which kind it holds asks KvIsServerLocation;
// nothing else parses locators. A locator never holds a password: the
// server's password comes from libpq's own sources or one question per run.
#include <QList>
#include <QPair>
#include <QString>

struct CKvServerLocator {
  QString user;      // empty: libpq's default
  QString host;      // empty: libpq's default (its local socket)
  int port = 0;      // 0: the default port
  QString database;
  QString name;      // the year's (or log's) file name; empty: the server itself
  QList<QPair<QString, QString>> params;  // libpq's parameters, in the order given

  // The locator in its one written form (what settings, trees and the
  // registry of open connections hold).
  QString ToString() const;
  // The server without a name: the folder its years are listed in.
  QString ServerText() const;
  // The same locator naming another year of the same server.
  CKvServerLocator WithName(const QString& name) const;
};

// The one test of the kind: whether `location` is a server locator (by its
// scheme, "postgresql://" or "postgres://", case ignored).
bool KvIsServerLocation(const QString& location);

// Parses a locator; false, with the reason in *pWhy, when it is not one or
// is damaged (a password in it, a missing database, a bad port).
bool KvParseServerLocation(const QString& location, CKvServerLocator* pOut, QString* pWhy = nullptr);

// Path operations that hold for both kinds.
// The folder of a file, or the server of a locator (its ServerText).
QString KvLocationFolder(const QString& location);
// The file name of either ("2027.wtd").
QString KvLocationFileName(const QString& location);
// `name` inside `folder`: a path, or the server's locator naming `name`.
QString KvLocationJoin(const QString& folder, const QString& name);
// The same location written one way (a locator's written form; a path as
// it is), for comparing two locations.
QString KvLocationKey(const QString& location);
