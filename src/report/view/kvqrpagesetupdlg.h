#pragma once
// CKvqrPageSetupDlg (831, "晴川宇软件--页面设置"): the print settings of a
// report: paper as fed into the printer, the unit of the lengths shown
// (millimetres or centimetres), margins, fixed head and tail rows and
// columns, marked row and column page ends, print zoom, orientation and
// page order, with the table's printed size, a picture of the paper and a
// picture of the page order.
//
// The dialog works on copies: nothing reaches the report before OK, when
// the caller stores GetValues() into it. Every opening starts in
// millimetres. Lengths are report units (0.1 mm) in the values and texts
// in the current unit in the edits; a text that is no number reads as 0,
// and a length is truncated toward zero when read.
//
// The handlers are public so that a test drives the dialog without showing
// it; the checks of OK and the mark checks are static.
#include <QHash>
#include <QList>
#include <QPixmap>
#include <QString>

#include <functional>

#include "ui/kvdlg.h"
#include "ui/kvstepedit.h"

class CKvqrData;
class QComboBox;
class QListWidget;
class QRadioButton;
class QLabel;

// The print settings of a report as the dialog shows them.
struct KvqrPageSetupValues {
  bool columnsFirst = false;  // page order "先栏后行"
  bool landscape = false;
  QList<int> colMarks;  // 0-based, ascending
  QList<int> rowMarks;
  int left = 0, top = 0, right = 0, bottom = 0;  // margins
  int headCols = 0, headRows = 0, tailCols = 0, tailRows = 0;
  int paperWidth = 0, paperLength = 0;  // as fed: landscape turns the stored page
  int zoom = 100;

  static KvqrPageSetupValues FromReport(const CKvqrData& d);
  // Into the report: the page turned back for landscape.
  void Store(CKvqrData& d) const;
};

class CKvqrPageSetupDlg : public CKvDlg {
  Q_OBJECT
 public:
  enum { IDD = 831 };
  enum {
    IDC_PAPER_WIDTH = 1005,
    IDC_PAPER_LENGTH = 1007,
    IDC_SPIN_PAPER_WIDTH = 1006,
    IDC_SPIN_PAPER_LENGTH = 1016,
    IDC_MM = 1036,
    IDC_CM = 1035,
    IDC_TOP = 1008,
    IDC_BOTTOM = 1009,
    IDC_LEFT = 1010,
    IDC_RIGHT = 1011,
    IDC_SPIN_TOP = 1012,
    IDC_SPIN_BOTTOM = 1013,
    IDC_SPIN_LEFT = 1014,
    IDC_SPIN_RIGHT = 1015,
    IDC_HEAD_ROWS = 1017,
    IDC_TAIL_ROWS = 1018,
    IDC_HEAD_COLS = 1019,
    IDC_TAIL_COLS = 1020,
    IDC_SPIN_HEAD_ROWS = 1021,
    IDC_SPIN_TAIL_ROWS = 1022,
    IDC_SPIN_HEAD_COLS = 1023,
    IDC_SPIN_TAIL_COLS = 1024,
    IDC_ROW_MARKS = 1032,
    IDC_COL_MARKS = 1033,
    IDC_ZOOM = 1190,
    IDC_PORTRAIT = 1037,
    IDC_LANDSCAPE = 1038,
    IDC_ROWS_FIRST = 1025,
    IDC_COLS_FIRST = 1026,
    IDC_WIDTH_LINE = 1048,
    IDC_LENGTH_LINE = 1049,
    IDC_PREVIEW_FRAME = 1043,
  };
  static constexpr const char* kCaption = "晴川宇软件--页面设置";

  explicit CKvqrPageSetupDlg(const CKvqrData& data, QWidget* parent = nullptr);
  // The edits losing their focus while the dialog goes away are not heard.
  ~CKvqrPageSetupDlg() override;

  bool OnInitDialog() override;
  void DoDataExchange(bool saveAndValidate) override;
  // The twenty checks; the first that fails says why and takes the focus.
  bool CheckAndApply() override;
  // The values as OK read them.
  const KvqrPageSetupValues& GetValues() const { return m_v; }

  // How the view runs the dialog: tests answer it here (IDOK or IDCANCEL).
  static std::function<int(CKvqrPageSetupDlg&)> s_runHook;

  // ---- Without a window ----
  // The checks of OK in order: "" when all pass, else the message and the
  // control to focus.
  static QString CheckValues(const KvqrPageSetupValues& v, int rowCount, int colCount, int* pFocusId);
  // Two neighbouring marks; marks inside the head or tail part.
  static bool CheckBreaksApart(const QList<int>& marks);
  static bool CheckHeadUnmarked(const QList<int>& marks, int headCount);
  static bool CheckTailUnmarked(const QList<int>& marks, int count, int tailCount);
  // A zoom entry's text ("%3d％") and its number.
  static QString ZoomText(int zoom);
  static int ZoomOfText(const QString& text);
  // A length text in the unit (millimetres or centimetres) in report units,
  // truncated toward zero.
  static int ReadLength(const QString& text, bool millimetres);

  // ---- What the controls do ----
  void OnDeltaPosPaper(int spinId, bool up);
  void OnDeltaPosMargin(int spinId, bool up);
  void OnDeltaPosFixed(int spinId, bool up);
  void OnKillFocusPaperWidth();
  void OnKillFocusPaperLength();
  void OnKillFocusVertMargin();
  void OnKillFocusHorzMargin();
  void OnMillimetres();
  void OnCentimetres();
  void OnRowsFirst();
  void OnColumnsFirst();
  void OnSelChangeZoom();
  void OnSetFocusRowBreaks() { m_nFocusList = 1; }
  void OnSetFocusColBreaks() { m_nFocusList = 2; }
  // A key in one of the mark lists: Ctrl with an arrow inverts the mark at
  // the list's caret before the list moves on.
  void OnVKeyToItem(int key, Qt::KeyboardModifiers modifiers);
  // Reads the controls: the paper and margins, and with bAll the fixed
  // counts, the marks and the zoom.
  void ReadControls(bool bAll);
  void CheckSizes(bool bStrict);
  // The paper picture inside `frame`, and the page order picture (a picture
  // of the other order, as the pages come out).
  void DrawPreview(QPainter& painter, const QRect& frame);
  static QPixmap OrderPicture(bool columnsFirst);

  QString Text(int id) const { return m_texts.value(id); }
  void SetText(int id, const QString& text) { m_texts[id] = text; }
  bool IsMillimetres() const { return m_bMm; }
  bool WidthFits() const { return m_bWidthFits; }
  bool LengthFits() const { return m_bLengthFits; }
  int FocusList() const { return m_nFocusList; }
  QListWidget* RowList() const { return m_pRowList; }
  QListWidget* ColList() const { return m_pColList; }
  QComboBox* ZoomBox() const { return m_pZoom; }
  QWidget* PreviewBox() const { return m_pPreview; }

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  CKvStepEdit* AddEdit(int id, int spinId);
  QString WidthLine(double cm) const;
  QString LengthLine(double cm) const;
  void RedrawPreview();
  static QString Mm(double v) { return QString::asprintf("%.2f", v); }

  KvqrPageSetupValues m_v;
  int m_nRowCount = 0;
  int m_nColCount = 0;
  qint64 m_nTotalWidth = 0;
  qint64 m_nTotalHeight = 0;
  bool m_bMm = true;              // the unit of the length texts
  bool m_bOrderColsFirst = false; // the order the picture shows
  bool m_bWidthFits = true;
  bool m_bLengthFits = true;
  int m_nFocusList = -1;
  QHash<int, QString> m_texts;  // edits and size lines by id

  QHash<int, CKvStepEdit*> m_edits;
  QLabel* m_pWidthLine = nullptr;
  QLabel* m_pLengthLine = nullptr;
  QRadioButton* m_pMm = nullptr;
  QRadioButton* m_pCm = nullptr;
  QRadioButton* m_pPortrait = nullptr;
  QRadioButton* m_pLandscape = nullptr;
  QRadioButton* m_pRowsFirst = nullptr;
  QRadioButton* m_pColsFirst = nullptr;
  QListWidget* m_pRowList = nullptr;
  QListWidget* m_pColList = nullptr;
  QComboBox* m_pZoom = nullptr;
  QWidget* m_pPreview = nullptr;
  QLabel* m_pOrder = nullptr;
};
