#pragma once
// Paths, folders and the desktop's file association.
//
// Paths may be written with "/" or "\" between their elements; the functions
// here accept both and give paths back with "/", so that what they return can
// be opened. Comparisons of extensions ignore case.
#include <QString>

// ---- Path texts ---------------------------------------------------------------
// The folder holding the path's last element: one trailing separator is
// dropped, then the text before the last separator is returned ("/" for an
// element directly under the root). Empty when there is no separator, when
// the text still ends with one after the drop, or for the root itself.
QString GetParentFolder(const QString& path);
// The upper-cased text after the last "." of the last element; empty when
// there is none (a "." in a folder name does not count).
QString GetPathExt(const QString& path);
// The last element without its extension.
QString GetPathTitle(const QString& path);

// ---- Path checker ---------------------------------------------------------------
class CKvPathName {
 public:
  // Status codes (GetStatusText gives their messages).
  enum : int {
    kEmpty = 0,             // "文件名为空！"
    kOk = 1,                // "文件名正确！"
    kFileExists = 2,        // "文件名已存在！"
    kNotLocal = 3,          // "非本机文件名！"
    kBadRoot = 4,           // "文件名中含有无效驱动器名！"
    kNoShare = 5,           // "文件名无驱动器名！"
    kFolderExists = 6,      // "此文件夹已经存在！"
    kBadChars = -1,         // "文件名不能包含以下字母！..."
    kNoCurrentPath = -2,    // "当前路径不存在！"
    kNoParent = -3,         // "此文件夹的父文件夹不存在！"
    kSyntax = -4,           // "文件名语法出错！"
    kNoSpace = -5,          // "磁盘空间不够！"
    kIsFile = -20,          // "不是一个文件夹而是一个已存在的文件！"
    kCreateFailed = -21,    // "创建文件夹失败！"
  };

  CKvPathName() = default;
  explicit CKvPathName(const QString& path) { SetPath(path); }
  virtual ~CKvPathName() = default;

  // Stores and checks the path; status 1 when it passed.
  void SetPath(const QString& path);
  // Splits off the root ("/", "./", "../", "c:/", "//server/share/") and
  // sets the status when the path is refused or its root does not exist.
  void SplitRoot(const QString& path, QString& root, QString& rest);
  // Status 2 when the status is 1 and the stored path is an existing file.
  void CheckFileExists();
  // Creates every missing folder of the path; status -21 when one cannot be made.
  void CreateFolderPath(const QString& path);
  // The status, with its message in `text` (empty for an unknown code).
  int GetStatusText(QString& text) const;
  static QString StatusText(int status);

  int GetStatus() const { return m_nStatus; }
  void SetStatus(int status) { m_nStatus = status; }
  const QString& GetPath() const { return m_strPath; }
  const QString& GetExtension() const { return m_strExt; }
  const QString& GetTitle() const { return m_strTitle; }
  const QString& GetDrive() const { return m_strDrive; }
  const QString& GetServer() const { return m_strServer; }

 private:
  QString m_strPath;
  QString m_strExt;
  QString m_strTitle;
  QString m_strDrive;
  QString m_strServer;
  int m_nStatus = 0;
};

// ---- Folders --------------------------------------------------------------------
// The program's folder in the user's data location (~/.local/share/qcfee).
QString GetUserDataFolder();
// The program's folder in the user's config location (~/.config/qcfee).
QString GetUserConfigFolder();
// The default data folder: "晴川宇数据" in the user's data folder.
QString GetDefaultDataFolder();
// Where files for another computer are proposed by default (backup copies,
// report exchange files, document-structure files): the user's documents
// folder, or his home folder when there is none.
QString GetDocumentsFolder();
// Whether two paths name the same file: by their real paths when both
// exist (links followed), else by their absolute forms. Case counts.
bool IsSamePath(const QString& a, const QString& b);
// Copies `from` over `to` through a file beside the target and a rename, so
// the target is replaced only by a complete copy; missing folders of `to` are
// made. False (and the target unchanged) on failure or when both name the
// same file.
bool CopyFileOver(const QString& from, const QString& to);
// Renames `from` to `to`, replacing a file there in one step: the old file
// stays until the new one takes its name, and a failed rename keeps it.
bool RenameFileOver(const QString& from, const QString& to);
// Free text (a unit name) made fit to stand in a file name: separators,
// characters file names cannot carry and control characters become "_".
QString MakeFileNameSafe(QString text);
// Special folders: 3 desktop, 4 start menu and 5 programs (the user's
// application entries), 6 temporary folder, 7 current folder. The Windows,
// system, program-files and common-files folders (0, 1, 2, 8) do not exist
// here and give "", as does any other kind.
QString GetSpecialFolder(unsigned kind);

// ---- Desktop and system ---------------------------------------------------------
// Associates files with the extension `ext` with the program: a per-user
// shared-mime-info type "application/x-qcfee-<ext>" (glob *.<ext>, comment
// typeText), a per-user desktop entry qcfee.desktop that opens such a file
// with `exePath` and shows the picture "qcfee", and the default application
// for the type. Nothing is written when skipTag is "3.5" or begins with
// "S"/"s". Files are rewritten only when their contents change. True when
// every write succeeded.
bool RegisterFileType(const QString& ext, const QString& typeText, const QString& exePath,
                      const QString& skipTag, const QString& reserved);
// The picture "qcfee" that the desktop entry names, `size` pixels square, as
// a PNG in the user's icon theme folder; rewritten only when it changes.
bool RegisterAppIcon(const QByteArray& png, int size);
// The computer's name, at most 15 characters; "" when it cannot be read.
QString QueryComputerName();
// The logged-on user's name; "" when it cannot be read.
QString QueryUserName();
