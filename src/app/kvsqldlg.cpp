/*
 * Lets the operator edit, load, save and run SQL text against the database passed to the
 * constructor. m_strSql is the text that gets run and saved, and the editor is its view, so the
 * editor has to be copied into it before ExecuteSql is called. Execution goes through
 * CheckAndApply, which returns false whatever the outcome, since ExecuteSql has already dealt with
 * the operator.
 */
#include "app/kvsqldlg.h"

#include <QFile>
#include <QFileDialog>
#include <QHBoxLayout>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "app/kvaccountset.h"
#include "app/kvapp.h"
#include "data/kvdatabase.h"
#include "framework/kverroredge.h"
#include "framework/kvmessagebox.h"
#include "ui/kvedit.h"
#include "ui/kvwaitsplash.h"
#include "util/kvgbk.h"

CKvSqlDlg::CKvSqlDlg(CKvDatabase* pDb, QWidget* parent) : CKvDlg(kDialogId, parent), m_pDb(pDb) {
  setWindowTitle(QStringLiteral("SQL语言数据维护"));
  auto* layout = new QVBoxLayout(this);
  // A statement is typed over several lines: Enter starts a new line, and
  // Tab moves on to the next field as in every other field.
  auto* edit = new CKvTextEdit(this);
  edit->SetWantReturn(true);
  m_pEdit = edit;
  m_pEdit->setLineWrapMode(QPlainTextEdit::WidgetWidth);
  KvSetCtrlId(m_pEdit, kEditId);
  layout->addWidget(m_pEdit, 1);
  auto* buttons = new QHBoxLayout;
  QPushButton* read = CreateButton(kReadId, QStringLiteral("&R.读取SQL"));
  QPushButton* save = CreateButton(kSaveId, QStringLiteral("&W.保存SQL"));
  QPushButton* run = CreateButton(IDOK, QStringLiteral("&E.执行SQL"));
  QPushButton* close = CreateButton(IDCANCEL, QStringLiteral("&X.关闭"));
  for (QPushButton* b : {read, save, run, close}) buttons->addWidget(b);
  layout->addLayout(buttons);
  run->setDefault(true);
  MapCommand(kReadId, [this] { OnReadSql(); });
  MapCommand(kSaveId, [this] { OnSaveSql(); });
  resize(560, 360);
}

// Setting the text resets the editor's cursor and undo history, so an unchanged text is not set
// again.
void CKvSqlDlg::DoDataExchange(bool saveAndValidate) {
  if (saveAndValidate) m_strSql = m_pEdit->toPlainText();
  else if (m_pEdit->toPlainText() != m_strSql) m_pEdit->setPlainText(m_strSql);
}

bool CKvSqlDlg::CheckAndApply() {
  ExecuteSql();
  return false;
}

int CKvSqlDlg::ExecuteSql() {
  CKvWaitSplash splash;
  if (!m_pDb) return kFailed;
  try {
    CKvTransaction trans(m_pDb);
    try {
      m_pDb->Execute(m_strSql, dbFailOnError);
    } catch (const CKvDbException&) {
      // Rolled back before the message is shown, so the transaction does not stay open while the
      // operator reads. If the rollback itself throws, the outer handler takes over.
      trans.Rollback();
      splash.Hide();
      KvShowException(QString(), std::current_exception(), this);
      return kFailed;
    }
    splash.Hide();
    // The transaction is still open during this question; an answer other than Yes ends in the
    // rollback below.
    if (KvMessageBox(QStringLiteral("SQL语句处理完毕！提交吗？"), QString(), KVMB_YESNO | KVMB_ICONQUESTION,
                     this) == KVID_YES) {
      trans.Commit();
      return kCommitted;
    }
    trans.Rollback();
    return kRolledBack;
  } catch (const CKvDbException&) {
    // Beginning, committing or rolling back failed: the guard has rolled
    // back what it could.
    splash.Hide();
    KvShowException(QString(), std::current_exception(), this);
    return kFailed;
  }
}

bool CKvSqlDlg::ReadSqlFile(const QString& path, QString* pText) {
  QFile file(path);
  if (!file.open(QIODevice::ReadOnly)) return false;
  QString text = kvgbk::Decode(file.readAll());
  text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
  *pText = text;
  return true;
}

bool CKvSqlDlg::WriteSqlFile(const QString& path, const QString& text) {
  QFile file(path);
  if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate)) return false;
  QString crlf = text;
  // Existing CR LF pairs are reduced first; otherwise "a\r\nb" would become "a\r\r\nb" in the next
  // step.
  crlf.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
  crlf.replace(u'\n', QStringLiteral("\r\n"));
  const QByteArray bytes = kvgbk::Encode(crlf);
  // A short write counts as failure, and the flush brings out errors that buffering would hide
  // until the file closes.
  return file.write(bytes) == bytes.size() && file.flush();
}

QString CKvSqlDlg::ChooseFile(bool save) {
  QString initial;
  if (CKvApp* app = GetKvApp()) initial = app->GetAccountSet()->GetUnitName();
  // A replacement chooser gets the same suggested name as the file dialog: the unit's name, or ""
  // without an application.
  if (m_chooseFile) return m_chooseFile(save, initial);
  QFileDialog dlg(this);
  dlg.setAcceptMode(save ? QFileDialog::AcceptSave : QFileDialog::AcceptOpen);
  dlg.setFileMode(save ? QFileDialog::AnyFile : QFileDialog::ExistingFile);
  dlg.setDefaultSuffix(QStringLiteral("sql"));
  dlg.setNameFilter(QStringLiteral("SQL语句(*.sql)"));
  dlg.selectFile(initial);
  if (dlg.exec() != QDialog::Accepted || dlg.selectedFiles().isEmpty()) return QString();
  return dlg.selectedFiles().first();
}

void CKvSqlDlg::OnReadSql() {
  const QString path = ChooseFile(false);
  if (path.isEmpty()) return;
  QString text;
  if (!ReadSqlFile(path, &text)) return;
  m_strSql = text;
  m_pEdit->setPlainText(m_strSql);
  m_pEdit->setFocus();
}

void CKvSqlDlg::OnSaveSql() {
  // Taken straight from the editor, so the file gets what is on screen even if it was never run.
  m_strSql = m_pEdit->toPlainText();
  if (m_strSql.isEmpty()) return;
  const QString path = ChooseFile(true);
  if (path.isEmpty()) return;
  if (WriteSqlFile(path, m_strSql)) m_pEdit->setFocus();
}
