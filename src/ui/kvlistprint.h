#pragma once
// List printing: every list (CKvListCtrl, CKvListView) prints its rows as a
// ruled table with a title, page head lines, the column headings and page
// foot lines with page numbers.
//
// What is printed, how big, in which fonts and colours and on which paper is
// the list's print format CKvListPrintFormat, stored per list (a key chosen
// by the list) in SysCsTab group 9002 of the database the list belongs to,
// and edited in the page setup dialog CKvListPageSetupDlg. Lengths are in
// 0.1 mm until CKvListPrintJob::OnBeginPrinting turns them into device units.
//
// Printing a list without a dialog into a PDF file:
//   CKvAppPrinter::Instance().SelectPdfFile(path);
//   KvPrintList(list, list->m_sSourceName, nKey, title, ID_FILE_PRINT_DIRECT);
#include <QList>
#include <QString>
#include <QStringList>

#include "data/kvdatabase.h"
#include "ui/kvdlg.h"
#include "ui/kvfontdlg.h"
#include "ui/kvprintjob.h"
#include "util/kvlogfont.h"

class CKvListCtrl;
class CKvListModel;
class CKvEdit;
class CKvTextEdit;
class QComboBox;
class QFont;
class QRadioButton;

// The SysCsTab group of list print formats.
inline constexpr int KV_LIST_PRINT_CS = 9002;

class CKvListPrintFormat {
 public:
  // Areas of the fonts, colours and row heights.
  enum { kTitle = 0, kHead = 1, kFoot = 2, kBody = 3, kAreas = 4 };
  // Margins.
  enum { kLeft = 0, kTop = 1, kRight = 2, kBottom = 3 };

  CKvListPrintFormat();

  // The font of an area as a new format has it.
  static KvLogFont DefaultFont(int area);

  // Applies the stored rows of m_nKey over the current values; the paper is
  // turned when the landscape flag is set. A table row height of 0 or less
  // reads as the default (it divides the page into rows). Engine errors
  // reach the caller.
  void Load(CKvDatabase* pDb);
  // Replaces the stored rows of m_nKey in one transaction: the three texts
  // always, every other value only when it differs from the default. The
  // paper is written as it is held (portrait form). Engine errors reach the
  // caller; nothing is changed then.
  void Save(CKvDatabase* pDb) const;

  QString m_strTitle;
  QString m_strHead;  // lines separated by CR LF
  QString m_strFoot = QStringLiteral("   第 %0/%1 页");
  KvLogFont m_fonts[kAreas];
  KvColorRef m_colors[kAreas] = {0, 0, 0, 0};
  int m_nRowHeights[kAreas] = {120, 80, 80, 80};
  int m_nMargins[4] = {200, 200, 200, 200};
  int m_nPaperWidth = 2100;
  int m_nPaperLength = 2970;
  int m_nLandscape = 0;
  int m_nKey = 0;
};

class CKvListPrintJob : public CKvPrintJob {
 public:
  CKvListPrintJob();
  ~CKvListPrintJob() override;

  // The rows and columns printed (not owned): the list's model and its
  // column descriptors (titles, widths, alignments).
  void SetModel(const CKvListModel* pModel) { m_pModel = pModel; }
  void SetList(const CKvListCtrl* pList);

  // Loads the format from the job's database and takes the columns from the
  // model's descriptors and the head and foot lines.
  void PrepareColumns();
  // The rows, the page count and the paper; false (after a message) when
  // no row fits or the printer cannot take the paper.
  bool OnPreparePrinting(CKvPrintInfo* pInfo) override;
  // The format in device units of pDC.
  void OnBeginPrinting(CKvPrintDC* pDC, CKvPrintInfo* pInfo) override;
  void OnPrint(CKvPrintDC* pDC, CKvPrintInfo* pInfo) override;

  // "%0" becomes nPage, "%1" nPages; any other "%" is dropped.
  static QString ReplacePageFields(const QString& text, int nPage, int nPages);
  // The texts between CR LF pairs (an empty text is one empty line).
  static QStringList SplitLines(const QString& text);
  // Table rows per page in the format's lengths; 0 when not even one fits.
  int ComputeRowsPerPage() const;

  CKvListPrintFormat m_format;
  QList<int> m_columnWidths;   // the columns' widths (pixels on screen), then device units
  QList<int> m_columnFormats;  // LVCFMT_LEFT, LVCFMT_RIGHT or LVCFMT_CENTER
  QStringList m_headings;
  QStringList m_headLines;
  QStringList m_footLines;
  // Rows on each page, computed once for the page count and the drawing.
  int m_nRowsPerPage = 0;
  CKvDatabase m_db;  // opened by the caller on the list's database

 private:
  const CKvListModel* m_pModel = nullptr;
  int m_nItems = 0;
  QList<QFont> m_fonts;
};

// The page setup dialog (947) of a list's print format.
class CKvListPageSetupDlg : public CKvDlg {
  Q_OBJECT
 public:
  // Control ids.
  enum {
    IDC_TITLE = 1015,
    IDC_HEAD = 1016,
    IDC_FOOT = 1017,
    IDC_PAPER = 1019,
    IDC_TITLE_HEIGHT = 1021,
    IDC_HEAD_HEIGHT = 1022,
    IDC_LEFT = 1023,
    IDC_TOP = 1024,
    IDC_BOTTOM = 1025,
    IDC_RIGHT = 1026,
    IDC_OK = 1027,
    IDC_FONT_TITLE = 1028,
    IDC_FONT_HEAD = 1029,
    IDC_FONT_BODY = 1030,
    IDC_FONT_FOOT = 1031,
    IDC_BODY_HEIGHT = 1032,
    IDC_FOOT_HEIGHT = 1033,
    IDC_PORTRAIT = 1034,
    IDC_LANDSCAPE = 1035,
  };

  explicit CKvListPageSetupDlg(QWidget* parent = nullptr);

  // Loads the format (key and default title set before) and fills the controls.
  bool OnInitDialog() override;
  void DoDataExchange(bool saveAndValidate) override;
  // Reads the paper, checks paper and margins, saves the format.
  bool CheckAndApply() override;

  // The paper box's entries.
  static QStringList PaperNames();
  // Reads "width x length ..." into *pnWidth and *pnLength (the length stays
  // when the text has no second number). 0 when it reads, else the control
  // to focus after the message in *psMessage.
  static int ParsePaperText(const QString& text, int* pnWidth, int* pnLength, QString* psMessage);
  // The checks of OK on a format in portrait form: 0 when they pass, else
  // the control to focus after the message in *psMessage.
  static int CheckFormat(const CKvListPrintFormat& format, QString* psMessage);
  // Edits the font and colour of an area with the font dialog.
  void EditFont(int area);
  // Runs the font dialog; true and the choice on OK. Tests answer it.
  virtual bool RunFontDialog(KvLogFont* pFont, KvColorRef* pColor);

  CKvDatabase m_db;  // opened by the caller on the list's database
  CKvListPrintFormat m_format;
  QString m_strPaper;

  QComboBox* GetPaperBox() const { return m_pPaper; }

 private:
  CKvEdit* m_pTitle;
  CKvTextEdit* m_pHead;
  CKvTextEdit* m_pFoot;
  QComboBox* m_pPaper;
  CKvEdit* m_pHeights[CKvListPrintFormat::kAreas];
  CKvEdit* m_pMargins[4];
  QRadioButton* m_pPortrait;
  QRadioButton* m_pLandscape;
};

// Prints `list` with its format stored under nKey in the data file sPath;
// sTitle is the title when none is stored. nCmdID ID_FILE_PRINT asks with
// the print dialog, ID_FILE_PRINT_DIRECT prints on the application's
// printer. False when nothing was printed (after a message where the user
// must know why).
bool KvPrintList(const CKvListModel* list, const QString& sPath, int nKey, const QString& sTitle,
                 int nCmdID = ID_FILE_PRINT);
// The same for a list control's rows.
bool KvPrintList(const CKvListCtrl* list, const QString& sPath, int nKey, const QString& sTitle,
                 int nCmdID = ID_FILE_PRINT);
// Runs the page setup dialog of that format; true when it was saved.
bool KvRunListPageSetup(QWidget* parent, const QString& sPath, int nKey, const QString& sTitle);
