/*
 * Keeps the log-in servers as numbered values under a per-user settings key and builds the dialogs
 * that ask for a server and for its password. What is typed for a new server goes from the edits
 * into strings, then through MakeLocator, and comes out as a locator that has been parsed back.
 * The list functions hold no state between calls: a change reads the stored list, alters it in
 * memory and writes it back whole.
 */
#include "app/kvserverdlg.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include "app/kvapp.h"
#include "data/kvdatabase.h"
#include "framework/kvmessagebox.h"
#include "ui/kvedit.h"
#include "util/kvlocation.h"
#include "util/kvregkey.h"

namespace {

QString ServersKey() {
  CKvApp* app = GetKvApp();
  const QString product = app ? app->GetProductCode() : QStringLiteral("Kvwt");
  const QString version = app ? app->GetVersionKey() : QStringLiteral("A4.6");
  return KvVaRazidKeyPath(product, version) + QStringLiteral("\\Servers");
}

// Values are named "1", "2" and so on in list order. The old ones go first because the new list
// may be shorter: when C is taken off A, B, C, only "1" and "2" are written, and a leftover "3"
// would bring C back at the next read.
void WriteServers(const QStringList& servers) {
  const QString key = ServersKey();
  CKvRegKey::DeleteAllValues(KVREG_CURRENT_USER, key);
  for (int i = 0; i < servers.size(); ++i)
    CKvRegKey::SetString(KVREG_CURRENT_USER, key, QString::number(i + 1), servers[i]);
}

}  // namespace

// ---- The list of servers ---------------------------------------------------------

QStringList KvReadLoginServers() {
  QStringList names, values, servers;
  CKvRegKey::EnumValuesSorted(KVREG_CURRENT_USER, ServersKey(), names, values, 2);
  for (const QString& v : values) {
    // Only a server, never a year or anything else that found its way in.
    CKvServerLocator loc;
    if (!KvIsServerLocation(v) || !KvParseServerLocation(v, &loc) || !loc.name.isEmpty()) continue;
    // The rebuilt text is what gets compared and returned, so two stored spellings that parse to
    // the same locator are listed once.
    const QString server = loc.ToString();
    if (!servers.contains(server)) servers << server;
  }
  return servers;
}

void KvAddLoginServer(const QString& server) {
  QStringList servers = KvReadLoginServers();
  // The comparison relies on KvLocationKey giving the same text as the ToString() form
  // KvReadLoginServers returns.
  const QString key = KvLocationKey(server);
  if (servers.contains(key)) return;
  servers << key;
  WriteServers(servers);
}

void KvRemoveLoginServer(const QString& server) {
  QStringList servers = KvReadLoginServers();
  servers.removeAll(KvLocationKey(server));
  WriteServers(servers);
}

// ---- Adding a server -----------------------------------------------------------------

CKvServerDlg::CKvServerDlg(QWidget* parent) : CKvDlg(IDD_SERVER, parent) {
  setWindowTitle(QStringLiteral("添加服务器"));
  auto* grid = new QGridLayout;
  auto field = [&](int row, int id, const QString& label) {
    auto* edit = new CKvEdit(this);
    KvSetCtrlId(edit, id);
    grid->addWidget(KvFieldLabel(label, edit, this), row, 0);
    grid->addWidget(edit, row, 1);
    return edit;
  };
  // In reading order: where the server is, then what of it.
  m_pHost = field(0, IDC_SERVER_HOST, QStringLiteral("&H.服务器："));
  m_pPort = field(1, IDC_SERVER_PORT, QStringLiteral("&P.端口："));
  m_pDatabase = field(2, IDC_SERVER_DATABASE, QStringLiteral("&D.数据库："));
  m_pUser = field(3, IDC_SERVER_USER, QStringLiteral("&U.用户名："));
  auto* note = new QLabel(
      QStringLiteral("服务器：计算机名、IP地址或套接字所在的文件夹，空为本机。\n"
                     "端口空为默认端口。口令不在此保存，连接时需要才询问。"),
      this);
  auto* buttons = new QHBoxLayout;
  buttons->addStretch();
  buttons->addWidget(CreateButton(IDOK, QStringLiteral("&O.确定")));
  buttons->addWidget(CreateButton(IDCANCEL, QStringLiteral("&X.取消")));
  auto* layout = new QVBoxLayout(this);
  layout->addLayout(grid);
  layout->addWidget(note);
  layout->addLayout(buttons);
}

bool CKvServerDlg::OnInitDialog() {
  CKvDlg::OnInitDialog();
  m_pHost->setMaxLength(255);
  m_pPort->SetInputMask(QStringLiteral("STRING DIGIT"));
  // Five digits hold 65535 but also admit 99999, so MakeLocator still checks the range.
  m_pPort->setMaxLength(5);
  m_pDatabase->setMaxLength(63);
  m_pUser->setMaxLength(63);
  m_pHost->setFocus();
  return true;
}

// CheckAndApply works on these strings, not on the edits, so the saving pass has to run before it.
// Trimming makes a field of blanks count as empty: such a database name is refused, and such a
// port means the default.
void CKvServerDlg::DoDataExchange(bool saveAndValidate) {
  if (saveAndValidate) {
    m_strHost = m_pHost->text().trimmed();
    m_strPort = m_pPort->text().trimmed();
    m_strDatabase = m_pDatabase->text().trimmed();
    m_strUser = m_pUser->text().trimmed();
  } else {
    m_pHost->setText(m_strHost);
    m_pPort->setText(m_strPort);
    m_pDatabase->setText(m_strDatabase);
    m_pUser->setText(m_strUser);
  }
}

QString CKvServerDlg::MakeLocator(const QString& host, const QString& port, const QString& database,
                                  const QString& user, QString* pWhy) {
  auto fail = [pWhy](const QString& why) {
    if (pWhy) *pWhy = why;
    return QString();
  };
  if (database.isEmpty()) return fail(QStringLiteral("数据库名不能为空！"));
  CKvServerLocator loc;
  loc.database = database;
  loc.user = user;
  // Zero stays for an empty port and stands for the default, while a typed "0" is refused. "5433"
  // passes; "70000" converts but fails the range.
  int nPort = 0;
  if (!port.isEmpty()) {
    bool ok = false;
    nPort = port.toInt(&ok);
    if (!ok || nPort < 1 || nPort > 65535) return fail(QStringLiteral("端口应为1～65535之间的数！"));
  }
  // A socket's folder stands in the host's place, percent-encoded, as libpq
  // reads it there: a locator then holds no parameters, so a report path can
  // put its table numbers behind it as behind a file's path.
  loc.host = host;
  loc.port = nPort;
  // Read back the way every locator is read: what would not parse is no server.
  QString why;
  CKvServerLocator check;
  if (!KvParseServerLocation(loc.ToString(), &check, &why)) return fail(why);
  return check.ToString();
}

bool CKvServerDlg::CheckAndApply() {
  QString why;
  // An empty result is the failure signal. It also overwrites an earlier locator, so GetLocator()
  // gives "" after a refused attempt.
  m_strLocator = MakeLocator(m_strHost, m_strPort, m_strDatabase, m_strUser, &why);
  if (m_strLocator.isEmpty()) {
    KvMessageBox(why, QString(), KVMB_ICONWARNING);
    (m_strDatabase.isEmpty() ? m_pDatabase : m_pPort)->setFocus();
    return false;
  }
  return true;
}

// ---- The server's password -----------------------------------------------------------

CKvServerPasswordDlg::CKvServerPasswordDlg(const QString& server, QWidget* parent)
    : CKvDlg(IDD_SERVER_PASSWORD, parent) {
  setWindowTitle(QStringLiteral("服务器口令"));
  m_pPassword = new CKvEdit(this);
  KvSetCtrlId(m_pPassword, IDC_SERVER_PASSWORD);
  m_pPassword->setEchoMode(QLineEdit::Password);
  auto* buttons = new QHBoxLayout;
  buttons->addStretch();
  buttons->addWidget(CreateButton(IDOK, QStringLiteral("&O.确定")));
  buttons->addWidget(CreateButton(IDCANCEL, QStringLiteral("&X.取消")));
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(new QLabel(QStringLiteral("服务器“%1”要求口令：").arg(server), this));
  layout->addWidget(KvFieldLabel(QStringLiteral("&P.口令："), m_pPassword, this));
  layout->addWidget(m_pPassword);
  layout->addLayout(buttons);
  m_bEnterMovesFocus = false;  // Enter gives the password
}

QString CKvServerPasswordDlg::Password() const { return m_pPassword->text(); }

void KvInstallServerPasswordQuestion() {
  KvSetServerPasswordQuestion([](const QString& server, QString* password) {
    // Looked up at each question, not at installation, so the dialog gets the main window of that
    // moment as its parent.
    CKvApp* app = GetKvApp();
    CKvServerPasswordDlg dlg(server, app ? app->GetMainWindow() : nullptr);
    // On cancel *password is left untouched, and false tells the caller that none was given.
    if (dlg.DoModal() != IDOK) return false;
    *password = dlg.Password();
    return true;
  });
}
