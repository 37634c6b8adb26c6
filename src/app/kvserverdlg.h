#pragma once
// An office's database server in the log-in dialog: the dialog that adds
// one (host, port, database, user; never a password), the list of servers
// the dialog shows beside the folders, and the question for a server's
// password when libpq's own sources (its password file, the environment)
// have none: asked once per server in a run and kept in memory only.
#include <QString>
#include <QStringList>

#include "ui/kvdlg.h"

class CKvEdit;

class CKvServerDlg : public CKvDlg {
  Q_OBJECT
 public:
  explicit CKvServerDlg(QWidget* parent = nullptr);

  bool OnInitDialog() override;
  void DoDataExchange(bool saveAndValidate) override;
  // The database is named and the port, when given, is one.
  bool CheckAndApply() override;

  // After IDOK: the server as a locator without a year.
  QString GetLocator() const { return m_strLocator; }

  CKvEdit* GetHostEdit() const { return m_pHost; }
  CKvEdit* GetPortEdit() const { return m_pPort; }
  CKvEdit* GetDatabaseEdit() const { return m_pDatabase; }
  CKvEdit* GetUserEdit() const { return m_pUser; }

  // The locator of a server named by its parts (an empty port: the
  // default); "" with the reason in *pWhy when the parts name none.
  static QString MakeLocator(const QString& host, const QString& port, const QString& database,
                             const QString& user, QString* pWhy = nullptr);

 private:
  CKvEdit* m_pHost;
  CKvEdit* m_pPort;
  CKvEdit* m_pDatabase;
  CKvEdit* m_pUser;
  QString m_strHost, m_strPort, m_strDatabase, m_strUser;
  QString m_strLocator;
};

// The password of a server, asked when it wants one; never shown or kept.
class CKvServerPasswordDlg : public CKvDlg {
  Q_OBJECT
 public:
  CKvServerPasswordDlg(const QString& server, QWidget* parent = nullptr);
  QString Password() const;
  CKvEdit* GetPasswordEdit() const { return m_pPassword; }

 private:
  CKvEdit* m_pPassword;
};

// Installs the password question of the program's servers (the application
// calls it at start-up).
void KvInstallServerPasswordQuestion();

// The servers the log-in dialog lists, kept in the settings under the
// product's log-in key ("Servers"), in the order they were added.
QStringList KvReadLoginServers();
// Adds a server to the list (a server already there is not added again).
void KvAddLoginServer(const QString& server);
// Takes a server off the list; its years stay on it.
void KvRemoveLoginServer(const QString& server);
