#pragma once
// CKvSqlDlg: SQL maintenance of the open yearly data file. The administrator
// types (or loads from a "*.sql" file) one statement of the program's SQL
// dialect and runs it; the statement runs inside a transaction and the
// operator then decides whether to commit it. Running what was typed is the
// purpose of the dialog; the data layer still refuses a text holding more
// than one statement, an empty text and what its fence forbids.
//
// The dialog stays open after every execution; only "&X.关闭" closes it.
#include <QString>

#include <functional>

#include "ui/kvdlg.h"

class CKvDatabase;
class QPlainTextEdit;

class CKvSqlDlg : public CKvDlg {
  Q_OBJECT
 public:
  enum { kDialogId = 795, kEditId = 1000, kReadId = 1063, kSaveId = 1064 };
  // Results of ExecuteSql.
  enum { kFailed = -1, kRolledBack = 0, kCommitted = 1 };

  explicit CKvSqlDlg(CKvDatabase* pDb, QWidget* parent = nullptr);

  void DoDataExchange(bool saveAndValidate) override;
  // "&E.执行SQL": runs the text; always false, the dialog stays open.
  bool CheckAndApply() override;

  // "&R.读取SQL" and "&W.保存SQL".
  void OnReadSql();
  void OnSaveSql();

  // Runs m_strSql as one statement in a transaction, then asks
  // "SQL语句处理完毕！提交吗？": Yes commits, No rolls back. An engine error
  // rolls back and shows the engine's message.
  int ExecuteSql();

  // SQL files are GBK text with CR LF line ends; in memory lines end with LF.
  // False when the file cannot be opened (nothing is changed then).
  static bool ReadSqlFile(const QString& path, QString* pText);
  static bool WriteSqlFile(const QString& path, const QString& text);

  // Asks for the file to read (save false) or to write (save true),
  // starting with `initialName`; "" when cancelled. Tests replace it.
  std::function<QString(bool save, const QString& initialName)> m_chooseFile;

  QString m_strSql;
  QPlainTextEdit* m_pEdit;
  CKvDatabase* m_pDb;

 private:
  QString ChooseFile(bool save);
};
