/*
 * Shows rows of texts, icons, check boxes and numbers as a details tree or an icon/list view, and
 * runs the list's commands: clipboard, printing, find, type-ahead and context menu. One model and
 * one selection model are shared by two stacked views, and the model is moved to the view in use,
 * so switching style keeps rows and selection. Keys and mouse events of the active view arrive
 * through an event filter and become command ids, which are checked for enabling and then
 * dispatched to handlers mapped in the constructor. Clipboard, icon and print-source settings are
 * filled by InitList, which has to run before those features are used. The find dialog at the end
 * feeds FindNext and keeps its own history in the settings.
 */
#include "ui/kvlistctrl.h"

#include <QAction>
#include <QClipboard>
#include <QComboBox>
#include <QContextMenuEvent>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QListView>
#include <QMenu>
#include <QPainter>
#include <QPushButton>
#include <QStyledItemDelegate>
#include <QScrollBar>
#include <QStackedLayout>
#include <QTreeView>
#include <QVBoxLayout>

#include <algorithm>
#include <numeric>
#include <cmath>

#include "framework/kvcommands.h"
#include "framework/kvdocview.h"
#include "framework/kvmenus.h"
#include "framework/kvmessagebox.h"
#include "res/kvresources.h"
#include "ui/kvcalcdlg.h"
#include "ui/kvcurrentrow.h"
#include "ui/kvlistprint.h"
#include "util/kvclipboard.h"
#include "util/kvgbk.h"
#include "util/kvnumtext.h"
#include "util/kvpinyin.h"
#include "util/numbertext.h"
#include "util/kvregkey.h"


namespace {

// GetPinyinInitials of a text, one character at a time through a table of
// the characters met so far: each character's initial depends on it alone,
// and a long list holds few distinct characters, so each is encoded once.
QString PinyinInitialsCached(const QString& text) {
  // 0: not yet known; 1: the character is dropped; else the character kept.
  static std::vector<char16_t> table(0x10000, 0);
  QString out;
  out.reserve(text.size());
  for (qsizetype i = 0; i < text.size(); ++i) {
    const char16_t c = text[i].unicode();
    if (c < 0x80) {
      out += QChar(c);
      continue;
    }
    if (QChar::isSurrogate(c)) continue;  // outside the BMP: never an initial
    char16_t& known = table[c];
    if (known == 0) {
      const QString one = GetPinyinInitials(QString(QChar(c)));
      // An empty answer is stored as 1 and not left at 0, since 0 means "never asked" and the
      // character would be looked up again at each meeting.
      known = one.isEmpty() ? char16_t(1) : one[0].unicode();
    }
    if (known != 1) out += QChar(known);
  }
  return out;
}

// Grid lines of the details view (LVS_EX_GRIDLINES): the right and bottom
// edge of every cell.
class GridDelegate : public QStyledItemDelegate {
 public:
  using QStyledItemDelegate::QStyledItemDelegate;
  // The lines come after the base painting, whose background would otherwise cover them. The
  // painter is shared with the cells drawn next, so the pen is put back by save and restore.
  void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override {
    QStyledItemDelegate::paint(painter, option, index);
    painter->save();
    painter->setPen(option.palette.color(QPalette::Midlight));
    painter->drawLine(option.rect.topRight(), option.rect.bottomRight());
    painter->drawLine(option.rect.bottomLeft(), option.rect.bottomRight());
    painter->restore();
  }
};

}  // namespace

// ============================================================================
// CKvListModel
// ============================================================================

CKvListModel::CKvListModel(QObject* parent) : QAbstractTableModel(parent) {}

int CKvListModel::rowCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : Count(); }

// At least one column is reported even before SetColumns, so that rows appended early still have a
// column to be shown in.
int CKvListModel::columnCount(const QModelIndex& parent) const {
  return parent.isValid() ? 0 : std::max(1, GetColumnCount());
}

// A row may hold fewer texts than there are columns; the missing ones read as empty, as does a row
// or column out of range.
QString CKvListModel::Text(int row, int column) const {
  if (row < 0 || row >= Count() || column < 0) return QString();
  const QStringList& texts = m_rows[size_t(row)].texts;
  return column < texts.size() ? texts[column] : QString();
}

QVariant CKvListModel::data(const QModelIndex& index, int role) const {
  if (!index.isValid() || index.row() >= Count()) return {};
  const Row& r = m_rows[size_t(index.row())];
  switch (role) {
    case Qt::DisplayRole:
    case Qt::EditRole:
      return index.column() < r.texts.size() ? r.texts[index.column()] : QString();
    case Qt::DecorationRole:
      // Icons belong to the first column. An image number outside the loaded list, -1 included,
      // simply shows no icon.
      if (index.column() == 0 && r.image >= 0 && r.image < m_images.size()) return m_images[r.image];
      return {};
    case Qt::CheckStateRole:
      if (m_bCheckBoxes && index.column() == 0) return r.checked ? Qt::Checked : Qt::Unchecked;
      return {};
    case Qt::TextAlignmentRole: {
      const int fmt = Column(index.column()).m_nAlign;
      const Qt::Alignment h = fmt == LVCFMT_RIGHT    ? Qt::AlignRight
                              : fmt == LVCFMT_CENTER ? Qt::AlignHCenter
                                                     : Qt::AlignLeft;
      return QVariant::fromValue(h | Qt::AlignVCenter);
    }
    default:
      return {};
  }
}

// This is the path of a user's click on a check box. The hook is asked before anything changes and
// may refuse; a refusal returns false and leaves the row as it was. Program code calling
// SetChecked does not pass the hook.
bool CKvListModel::setData(const QModelIndex& index, const QVariant& value, int role) {
  if (!index.isValid() || index.row() >= Count()) return false;
  if (role == Qt::CheckStateRole && m_bCheckBoxes && index.column() == 0) {
    const bool checked = value.toInt() == Qt::Checked;
    if (checked == m_rows[size_t(index.row())].checked) return false;
    if (m_checkHook && !m_checkHook(index.row(), checked)) return false;
    SetChecked(index.row(), checked);
    return true;
  }
  return false;
}

QVariant CKvListModel::headerData(int section, Qt::Orientation orientation, int role) const {
  if (orientation != Qt::Horizontal) return {};
  if (role == Qt::DisplayRole) return Column(section).m_strTitle;
  if (role == Qt::TextAlignmentRole) {
    const int fmt = Column(section).m_nAlign;
    return QVariant::fromValue((fmt == LVCFMT_RIGHT    ? Qt::AlignRight
                                : fmt == LVCFMT_CENTER ? Qt::AlignHCenter
                                                       : Qt::AlignLeft) |
                               Qt::AlignVCenter);
  }
  return {};
}

Qt::ItemFlags CKvListModel::flags(const QModelIndex& index) const {
  if (!index.isValid()) return Qt::NoItemFlags;
  Qt::ItemFlags f = Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemNeverHasChildren;
  if (m_bCheckBoxes && index.column() == 0) f |= Qt::ItemIsUserCheckable;
  return f;
}

void CKvListModel::SetColumns(const QList<CKvColumn>& columns) {
  beginResetModel();
  m_columns = columns;
  // Remembered so that lists made up of texts alone skip the number work in CompleteRow and
  // SetRows.
  m_bHasNumbers = std::any_of(m_columns.begin(), m_columns.end(), [](const CKvColumn& c) { return c.IsNumber(); });
  // -1 matches no real column, so the next PinyinText call rebuilds its cache from scratch.
  m_nPinyinColumn = -1;
  // Values follow the new types; the texts stay as they were.
  for (Row& r : m_rows) {
    // With no values given, CompleteRow reads the numbers from the texts. Values kept here would
    // belong to the former column types. A value finer than its shown text is thereby reduced to
    // what the text says.
    r.values.clear();
    CompleteRow(r);
  }
  endResetModel();
}

// A column out of range yields one shared default column, so callers such as data and headerData
// need no check of their own. The reference to a real column lasts until the columns are replaced.
const CKvColumn& CKvListModel::Column(int column) const {
  static const CKvColumn none;
  return column >= 0 && column < GetColumnCount() ? m_columns[column] : none;
}

void CKvListModel::SetColumnWidth(int column, int width) {
  if (column >= 0 && column < GetColumnCount()) m_columns[column].m_nWidth = width;
}

QString CKvListModel::FormatValue(int column, double value) const {
  const CKvColumn& c = Column(column);
  return FormatNumber(value, 0, c.m_nMinDecimals, c.m_nDecimals, false);
}

namespace {
// The number a shown amount stands for: "," groups and blanks left out; 0
// when it is no number.
double ReadShownNumber(const QString& text) {
  if (text.isEmpty()) return 0;
  bool ok = false;
  // For example "1,234.50" loses its comma and reads as 1234.5. Commas are removed wherever they
  // stand, but blanks only at the two ends.
  const double v = kvnum::FromText(QString(text).remove(u',').trimmed(), &ok);
  return ok && std::isfinite(v) ? v : 0;
}
}  // namespace

// Brings texts and values of a row into step. A value the caller supplied wins, and fills in the
// text if that is empty; a value not supplied is read from the text. With a text column and a
// number column, texts {"A"} and values {0, 12.5} get a second text made from 12.5, while texts
// {"A", "1,200"} without values get 1200 as the second value.
void CKvListModel::CompleteRow(Row& r) const {
  if (!m_bHasNumbers) return;
  const int n = GetColumnCount();
  // Taken before the resize, which makes the list as long as the columns and would hide how many
  // values really came from the caller.
  const int given = static_cast<int>(r.values.size());
  r.values.resize(n);
  for (int c = 0; c < n; ++c) {
    if (!m_columns[c].IsNumber()) continue;
    if (c < given) {
      // A NaN compares false with everything, which breaks the ordering std::stable_sort relies on
      // in Sort, and a single one would turn the whole Total into NaN.
      if (!std::isfinite(r.values[c])) r.values[c] = 0;  // keeps the order total
      if (c >= r.texts.size() || r.texts[c].isEmpty()) {
        while (r.texts.size() <= c) r.texts.append(QString());
        r.texts[c] = FormatValue(c, r.values[c]);
      }
    } else {
      r.values[c] = ReadShownNumber(c < r.texts.size() ? r.texts[c] : QString());
    }
  }
}

double CKvListModel::Value(int row, int column) const {
  if (row < 0 || row >= Count() || !IsNumberColumn(column)) return 0;
  return m_rows[size_t(row)].values.value(column);
}

// SetText runs first because it creates the text and signals the views, but it also stores the
// number read back from that text. If 1.239 shows as "1.24", the value is 1.24 after SetText, and
// the last line puts 1.239 back.
void CKvListModel::SetValue(int row, int column, double value) {
  if (row < 0 || row >= Count() || !IsNumberColumn(column)) return;
  const double v = std::isfinite(value) ? value : 0;
  SetText(row, column, FormatValue(column, v));
  m_rows[size_t(row)].values[column] = v;  // the value itself, not the rounded text's
}

// Adds the stored values, not the shown texts, so the sum may differ in its last digit from one
// made by adding up the rounded figures on screen. Checked and selected states play no part.
double CKvListModel::Total(int column) const {
  if (!IsNumberColumn(column)) return 0;
  double sum = 0;
  for (const Row& r : m_rows) sum += r.values.value(column);
  return sum;
}

void CKvListModel::SetImages(const QList<QIcon>& images) {
  m_images = images;
  // Only the first column carries icons, so the signal spans that column alone. An empty list has
  // no valid index to name and is skipped.
  if (Count() > 0) emit dataChanged(index(0, 0), index(Count() - 1, 0), {Qt::DecorationRole});
}

void CKvListModel::SetCheckBoxes(bool on) {
  if (m_bCheckBoxes == on) return;
  // The check state and the flags of each row change together, so the views are made to read
  // everything anew.
  beginResetModel();
  m_bCheckBoxes = on;
  endResetModel();
}

// Adds the row at the end and returns its number. The row is completed before endInsertRows, so
// the views never see a number without its text.
int CKvListModel::Append(const Row& row) {
  const int at = Count();
  beginInsertRows(QModelIndex(), at, at);
  m_rows.push_back(row);
  CompleteRow(m_rows.back());
  // While a pinyin column is in use, the two cache vectors must stay as long as m_rows, as
  // PinyinText indexes them by row without a check. The new entry starts invalid and is worked out
  // when first asked for.
  if (m_nPinyinColumn >= 0) {
    m_pinyin.emplace_back();
    m_pinyinValid.push_back(false);
  }
  endInsertRows();
  return at;
}

// Replaces the whole content under one reset, far cheaper for a long list than appending row by
// row. The reset also makes the selection model drop its selection and current row.
void CKvListModel::SetRows(std::vector<Row> rows) {
  beginResetModel();
  m_rows = std::move(rows);
  if (m_bHasNumbers)
    for (Row& r : m_rows) CompleteRow(r);
  m_nPinyinColumn = -1;
  m_pinyin.clear();
  m_pinyinValid.clear();
  endResetModel();
}

void CKvListModel::RemoveRow(int row) {
  if (row < 0 || row >= Count()) return;
  beginRemoveRows(QModelIndex(), row, row);
  m_rows.erase(m_rows.begin() + row);
  // The cache entries go with the row; otherwise the rows below it, which move up by one, would be
  // searched under their neighbours' initials.
  if (m_nPinyinColumn >= 0) {
    m_pinyin.erase(m_pinyin.begin() + row);
    m_pinyinValid.erase(m_pinyinValid.begin() + row);
  }
  endRemoveRows();
}

void CKvListModel::Clear() { SetRows({}); }

// Changes one cell and signals it. A row with fewer texts is filled up with empty ones as far as
// the column.
void CKvListModel::SetText(int row, int column, const QString& text) {
  if (row < 0 || row >= Count() || column < 0) return;
  QStringList& texts = m_rows[size_t(row)].texts;
  while (texts.size() <= column) texts.append(QString());
  texts[column] = text;
  // Indexing is in range because CompleteRow made the values as long as the columns when the row
  // came in. The text sets the number here; SetValue overrides it afterwards with the exact one.
  if (IsNumberColumn(column)) m_rows[size_t(row)].values[column] = ReadShownNumber(text);
  // Only this row's entry is marked stale, so editing one cell does not cost the initials of the
  // whole column.
  if (column == m_nPinyinColumn) m_pinyinValid[size_t(row)] = false;
  const QModelIndex i = index(row, column);
  emit dataChanged(i, i, {Qt::DisplayRole});
}

int CKvListModel::Image(int row) const { return row >= 0 && row < Count() ? m_rows[size_t(row)].image : -1; }

bool CKvListModel::IsChecked(int row) const { return row >= 0 && row < Count() && m_rows[size_t(row)].checked; }

// Setting the state a row already has returns early without a signal. The check hook is not asked
// here, so a program can set states that a user's click might be refused.
void CKvListModel::SetChecked(int row, bool checked) {
  if (row < 0 || row >= Count() || m_rows[size_t(row)].checked == checked) return;
  m_rows[size_t(row)].checked = checked;
  const QModelIndex i = index(row, 0);
  emit dataChanged(i, i, {Qt::CheckStateRole});
}

// Caches the initials for one column at a time; asking for another column throws the cache away.
// The row must be in range, unlike with Text. The reference points into the cache, so it must not
// be kept across a call that changes the rows or the column.
const QString& CKvListModel::PinyinText(int row, int column) const {
  if (column != m_nPinyinColumn) {
    m_nPinyinColumn = column;
    m_pinyin.assign(m_rows.size(), QString());
    m_pinyinValid.assign(m_rows.size(), false);
  }
  if (!m_pinyinValid[size_t(row)]) {
    m_pinyin[size_t(row)] = PinyinInitialsCached(Text(row, column));
    m_pinyinValid[size_t(row)] = true;
  }
  return m_pinyin[size_t(row)];
}

// Sorts number columns by value and others by their GBK sort key. The new order is worked out on
// row numbers first; the rows are moved afterwards, once, between the two layout signals. Sorting
// is a single act: rows appended later go to the end, not to their sorted place.
void CKvListModel::Sort(int column, bool ascending) {
  const int n = Count();
  if (n < 2) return;
  std::vector<int> order(static_cast<size_t>(n));
  std::iota(order.begin(), order.end(), 0);
  if (IsNumberColumn(column)) {
    std::vector<double> values(static_cast<size_t>(n));
    for (int i = 0; i < n; ++i) values[size_t(i)] = m_rows[size_t(i)].values.value(column);
    // Both directions use a strict comparison, so equal rows keep their present order either way.
    // Values 5, 3, 5 sorted downwards give rows 0, 2, 1; descending is therefore not the ascending
    // order reversed.
    std::stable_sort(order.begin(), order.end(), [&](int a, int b) {
      return ascending ? values[size_t(a)] < values[size_t(b)] : values[size_t(a)] > values[size_t(b)];
    });
  } else {
    // Keys once per row: the texts' GBK bytes.
    std::vector<QByteArray> keys(static_cast<size_t>(n));
    for (int i = 0; i < n; ++i) {
      const QStringList& texts = m_rows[size_t(i)].texts;
      // A row without a text in this column gets an empty key and is not indexed past its end.
      keys[size_t(i)] = kvgbk::SortKey(column < texts.size() ? QStringView(texts.at(column)) : QStringView());
    }
    std::stable_sort(order.begin(), order.end(), [&](int a, int b) {
      return ascending ? keys[size_t(a)] < keys[size_t(b)] : keys[size_t(b)] < keys[size_t(a)];
    });
  }

  // Has to precede the moving of rows: listeners use this moment to store what they hold as
  // persistent indexes, which are still the old positions here.
  emit layoutAboutToBeChanged({}, QAbstractItemModel::VerticalSortHint);
  std::vector<int> newPos(static_cast<size_t>(n));
  // order gives the old row for each new place; newPos is its inverse. With order {2, 0, 1}, old
  // row 2 goes to place 0, row 0 to 1 and row 1 to 2, so newPos is {1, 2, 0}.
  for (int i = 0; i < n; ++i) newPos[size_t(order[size_t(i)])] = i;
  std::vector<Row> rows;
  rows.reserve(size_t(n));
  for (int i = 0; i < n; ++i) rows.push_back(std::move(m_rows[size_t(order[size_t(i)])]));
  m_rows = std::move(rows);
  // The cached initials still lie in the old order. Forgetting the column is enough, as PinyinText
  // refills both vectors when the column differs.
  m_nPinyinColumn = -1;
  const QModelIndexList from = persistentIndexList();
  QModelIndexList to;
  to.reserve(from.size());
  // Each persistent index is pointed at its row's new place, so the selection and the current row
  // follow their rows and do not stay at the old row numbers.
  for (const QModelIndex& i : from) to.append(index(newPos[size_t(i.row())], i.column()));
  changePersistentIndexList(from, to);
  emit layoutChanged({}, QAbstractItemModel::VerticalSortHint);
}

// ============================================================================
// CKvListCtrl
// ============================================================================

CKvListCtrl::CKvListCtrl(QWidget* parent)
    : QWidget(parent),
      m_pModel(new CKvListModel(this)),
      m_pSelection(new QItemSelectionModel(m_pModel, this)),
      m_pTree(new QTreeView(this)),
      m_pList(new QListView(this)),
      m_pStack(new QStackedLayout(this)) {
  m_pStack->setContentsMargins(0, 0, 0, 0);
  m_pStack->addWidget(m_pTree);
  m_pStack->addWidget(m_pList);
  setFocusProxy(m_pTree);

  m_pTree->setRootIsDecorated(false);
  m_pTree->setItemsExpandable(false);
  // Lets the tree measure one row and reuse the height, which matters for long lists.
  m_pTree->setUniformRowHeights(true);
  m_pTree->setAllColumnsShowFocus(true);
  m_pTree->header()->setStretchLastSection(false);
  m_pTree->header()->setSectionsMovable(false);
  m_pList->setUniformItemSizes(true);
  // Items are laid out in batches between events, so a long list does not block the window while
  // it is built.
  m_pList->setLayoutMode(QListView::Batched);
  m_pList->setResizeMode(QListView::Adjust);
  for (QAbstractItemView* v : {static_cast<QAbstractItemView*>(m_pTree), static_cast<QAbstractItemView*>(m_pList)}) {
    v->setSelectionBehavior(QAbstractItemView::SelectRows);
    v->setSelectionMode(QAbstractItemView::ExtendedSelection);
    v->setEditTriggers(QAbstractItemView::NoEditTriggers);
    v->setContextMenuPolicy(Qt::DefaultContextMenu);
    // Keys are delivered to the view itself, mouse events to its viewport, so eventFilter has to
    // watch both.
    v->installEventFilter(this);
    v->viewport()->installEventFilter(this);
    KvKeepCurrentRowChosen(v);
  }
  // The model knows nothing of the control; through this hook setData reaches OnItemCheckChanging.
  m_pModel->m_checkHook = [this](int row, bool checked) { return OnItemCheckChanging(row, checked); };
  // The model's widths follow the user's: printing divides the paper by them.
  connect(m_pTree->header(), &QHeaderView::sectionResized, this,
          [this](int section, int, int size) { m_pModel->SetColumnWidth(section, size); });
  // Until here neither view has a model. This gives the tree the model and the shared selection;
  // the list view gets them when SetViewStyle first asks for it.
  AttachView(m_pTree);

  // Both signals lead to itemChanged, since the current row can move without the selection
  // changing and the other way round. One click may therefore emit it twice, and slots should bear
  // repeated calls. -1 stands for no current row.
  connect(m_pSelection, &QItemSelectionModel::currentRowChanged, this,
          [this](const QModelIndex& now) { emit itemChanged(now.isValid() ? now.row() : -1); });
  connect(m_pSelection, &QItemSelectionModel::selectionChanged, this,
          [this] { emit itemChanged(GetFocusedItem()); });

  MapCommand(ID_NEW_ITEM, [this] { OnNewItem(); });
  MapCommand(ID_OPEN_ITEM, [this] { OnOpenItem(); });
  MapCommand(ID_MODIFY_ITEM, [this] { OnModifyItem(); });
  MapCommand(ID_DELETE_ITEM, [this] { OnDeleteItem(); });
  MapCommand(ID_EDIT_CUT, [this] { OnCut(); });
  MapCommand(ID_EDIT_COPY, [this] { OnCopy(); });
  MapCommand(ID_EDIT_PASTE, [this] { OnPaste(); });
  MapCommand(ID_EDIT_SELECT_ALL, [this] { OnSelectAll(); });
  MapCommand(ID_INVERT_SELECTION, [this] { OnInvertSelection(); });
  MapCommand(ID_EDIT_FIND, [this] { OnFind(); });
  MapCommand(ID_EDIT_REPEAT, [this] { FindNext(); });
  MapCommand(ID_CALCULATOR, [this] { OnCalculator(); });
  MapCommand(ID_FILE_PRINT, [this] { OnPrint(); });
  MapCommand(ID_FILE_PAGE_SETUP, [this] { OnPageSetup(); });
  MapCommand(ID_FILE_PRINT_SETUP, [this] { OnPrintSetup(); });
  MapCommand(ID_LIST_LEFT, [this] { OnCommand43012(); });
  MapCommand(ID_LIST_RIGHT, [this] { OnCommand43013(); });
  MapCommand(ID_VIEW_LARGEICON, [this] { SetViewStyle(LVS_ICON); });
  MapCommand(ID_VIEW_SMALLICON, [this] { SetViewStyle(LVS_SMALLICON); });
  MapCommand(ID_VIEW_LIST, [this] { SetViewStyle(LVS_LIST); });
  MapCommand(ID_VIEW_DETAILS, [this] { SetViewStyle(LVS_REPORT); });
  // These two are greyed in menus by the same test the keyboard and the context menu use.
  for (int id : {ID_EDIT_FIND, ID_EDIT_REPEAT})
    MapUpdate(id, [this](CKvCmdUI& ui) { ui.Enable(IsCommandEnabled(ui.GetID())); });
}

CKvListCtrl::~CKvListCtrl() { RemoveEventFilters(); }

// The views are child widgets, destroyed by the base class after this class's own destructor has
// run. Taking the filters off first keeps their last events from coming back to an object already
// partly gone.
void CKvListCtrl::RemoveEventFilters() {
  for (QAbstractItemView* v : {static_cast<QAbstractItemView*>(m_pTree), static_cast<QAbstractItemView*>(m_pList)}) {
    v->removeEventFilter(this);
    v->viewport()->removeEventFilter(this);
  }
}

// ---- Views ---------------------------------------------------------------------

QAbstractItemView* CKvListCtrl::GetActiveView() const {
  return m_nStyle == LVS_REPORT ? static_cast<QAbstractItemView*>(m_pTree) : m_pList;
}

// Hands the model over to one view and takes it from the other, so that a hidden view does no work
// on changes. Rows, selection and current row live outside the views and survive the switch.
// Calling it for the view already attached only brings it to the front.
void CKvListCtrl::AttachView(QAbstractItemView* view) {
  QAbstractItemView* other = view == m_pTree ? static_cast<QAbstractItemView*>(m_pList) : m_pTree;
  // Read before the stack switches, because hiding the other view takes its focus away.
  const bool hadFocus = other->hasFocus();
  if (other->model() == m_pModel) {
    // Leave the shared selection alone: the view's own is what it drops.
    other->setModel(nullptr);
  }
  if (view->model() != m_pModel) {
    view->setModel(m_pModel);
    // setModel gives the view a selection model of its own. It is replaced by the shared one and
    // has to be deleted here, as Qt leaves the replaced one alive.
    QItemSelectionModel* own = view->selectionModel();
    view->setSelectionModel(m_pSelection);
    if (own && own != m_pSelection) own->deleteLater();
    // The header's sections are made anew: they take the model's widths.
    if (view == m_pTree)
      for (int i = 0; i < m_pModel->GetColumnCount(); ++i)
        if (m_pModel->Column(i).m_nWidth > 0) m_pTree->header()->resizeSection(i, m_pModel->Column(i).m_nWidth);
  }
  m_pStack->setCurrentWidget(view);
  setFocusProxy(view);
  if (hadFocus) view->setFocus();
  const QModelIndex cur = m_pSelection->currentIndex();
  if (cur.isValid()) view->scrollTo(cur);
}

void CKvListCtrl::SetViewStyle(int style) {
  m_nStyle = style;
  switch (style) {
    case LVS_ICON:
      m_pList->setViewMode(QListView::IconMode);
      m_pList->setIconSize(QSize(32, 32));
      m_pList->setFlow(QListView::LeftToRight);
      m_pList->setWrapping(true);
      // Icon mode would otherwise let the user drag the icons about.
      m_pList->setMovement(QListView::Static);
      AttachView(m_pList);
      break;
    case LVS_SMALLICON:
      m_pList->setViewMode(QListView::ListMode);
      m_pList->setIconSize(QSize(16, 16));
      m_pList->setFlow(QListView::LeftToRight);
      m_pList->setWrapping(true);
      AttachView(m_pList);
      break;
    case LVS_LIST:
      m_pList->setViewMode(QListView::ListMode);
      m_pList->setIconSize(QSize(16, 16));
      // Fills a column downwards and then starts the next to its right, while the small-icon style
      // fills rows from left to right.
      m_pList->setFlow(QListView::TopToBottom);
      m_pList->setWrapping(true);
      AttachView(m_pList);
      break;
    default:
      // Any style not listed above counts as details. GetActiveView compares m_nStyle with
      // LVS_REPORT, so an unknown number left in it would name the list view while the tree is on
      // show.
      m_nStyle = LVS_REPORT;
      m_pTree->setIconSize(QSize(16, 16));
      AttachView(m_pTree);
      break;
  }
}

void CKvListCtrl::SetCurrentRowOnFocus(KvCurrentRow whenNone) {
  KvKeepCurrentRowChosen(m_pTree, whenNone);
  KvKeepCurrentRowChosen(m_pList, whenNone);
}

// The flag is kept besides the views' mode because IsCommandEnabled reads it to grey "select all"
// and "invert selection".
void CKvListCtrl::SetSingleSelection(bool on) {
  m_bSingleSel = on;
  const auto mode = on ? QAbstractItemView::SingleSelection : QAbstractItemView::ExtendedSelection;
  m_pTree->setSelectionMode(mode);
  m_pList->setSelectionMode(mode);
}

// Bits are only added; no call takes a style off again. Grid lines apply to the tree alone.
void CKvListCtrl::AddExtendedStyle(unsigned bits) {
  m_nExStyle |= bits;
  if (bits & LVS_EX_CHECKBOXES) m_pModel->SetCheckBoxes(true);
  if (bits & LVS_EX_GRIDLINES) m_pTree->setItemDelegate(new GridDelegate(m_pTree));
}

// ---- Set-up --------------------------------------------------------------------

void CKvListCtrl::InitList() {
  // CopyToClipboard, ReadClipboard and GetPrintKey work from these two fields. With the source
  // name left empty, GetPrintKey refuses and printing stays disabled.
  m_nClipFormat = GetClipboardFormat();
  m_sSourceName = GetClipboardName();
  LoadImageLists();
}

void CKvListCtrl::LoadImageLists() {
  QList<int> ids;
  GetIconIds(ids);
  // A list that names no icons keeps whatever images it already has.
  if (ids.isEmpty()) return;
  m_images.clear();
  for (int id : ids) m_images.append(KvLoadIcon(id));
  m_nIconCount = static_cast<int>(ids.size());
  ApplyImages();
}

void CKvListCtrl::ApplyImages() { m_pModel->SetImages(m_images); }

void CKvListCtrl::InsertColumns(const QList<int>& widths, const QStringList& titles) {
  QList<CKvColumn> columns;
  // The widths decide how many columns there are; a missing title becomes an empty one and surplus
  // titles are ignored.
  for (int i = 0; i < widths.size(); ++i) columns.append(CKvColumn(titles.value(i), widths[i], GetColumnFormat(i)));
  InsertColumns(columns);
}

void CKvListCtrl::InsertColumns(const QList<CKvColumn>& columns) {
  // The model comes first, since the header has sections to resize only once the model reports
  // columns. If the tree is not the attached view, AttachView applies the widths later from the
  // model.
  m_pModel->SetColumns(columns);
  m_nColumns = static_cast<int>(columns.size());
  for (int i = 0; i < columns.size(); ++i) m_pTree->header()->resizeSection(i, columns[i].m_nWidth);
}

// Returns the new row's number, or -1 for an empty list of texts, which adds nothing. The image is
// an index into the icons loaded by LoadImageLists.
int CKvListCtrl::AppendRow(const QStringList& texts, int nImage) {
  if (texts.isEmpty()) return -1;
  CKvListModel::Row row;
  row.texts = texts;
  row.image = nImage;
  return m_pModel->Append(row);
}

void CKvListCtrl::SetRows(std::vector<CKvListModel::Row> rows) { m_pModel->SetRows(std::move(rows)); }

void CKvListCtrl::DeleteItem(int nItem) {
  // Asked before the removal, because afterwards the current index has already moved to a
  // neighbouring row.
  const bool wasCurrent = nItem >= 0 && GetFocusedItem() == nItem;
  m_pModel->RemoveRow(nItem);
  // The row the view makes current in the removed one's place is not
  // selected: it is no choice of the user's, and none looks current.
  if (wasCurrent && !IsItemSelected(GetFocusedItem()))
    m_pSelection->setCurrentIndex(QModelIndex(), QItemSelectionModel::NoUpdate);
}

void CKvListCtrl::DeleteAllItems() { m_pModel->Clear(); }

// ---- Selection -----------------------------------------------------------------

bool CKvListCtrl::IsItemSelected(int nItem) const {
  return nItem >= 0 && nItem < GetItemCount() && m_pSelection->isRowSelected(nItem, QModelIndex());
}

// Gives the selected rows in ascending order without repeats. The selection is a set of ranges in
// the order they were made: selecting 5-6 and then 2-3 collects 5, 6, 2, 3, which is sorted to 2,
// 3, 5, 6. Ranges may also share a row, hence the unique step.
QList<int> CKvListCtrl::GetSelectedItems() const {
  QList<int> rows;
  for (const QItemSelectionRange& r : m_pSelection->selection())
    for (int i = r.top(); i <= r.bottom(); ++i) rows.append(i);
  std::sort(rows.begin(), rows.end());
  rows.erase(std::unique(rows.begin(), rows.end()), rows.end());
  return rows;
}

int CKvListCtrl::GetSelectedCount() const { return static_cast<int>(GetSelectedItems().size()); }

// The ranges are unordered, so the smallest top is sought. No row list is built, which makes this
// the cheap test for "is anything selected" in IsCommandEnabled.
int CKvListCtrl::GetFirstSelectedItem() const {
  int first = -1;
  for (const QItemSelectionRange& r : m_pSelection->selection())
    if (first < 0 || r.top() < first) first = r.top();
  return first;
}

int CKvListCtrl::GetFocusedItem() const {
  const QModelIndex cur = m_pSelection->currentIndex();
  return cur.isValid() ? cur.row() : -1;
}

// Adds a row to the selection or takes it out, leaving the other rows as they are; SelectOnly is
// the one that drops them. With bFocus the row also becomes the current one, in the same call.
void CKvListCtrl::SelectItem(int nItem, bool bSelect, bool bFocus) {
  if (nItem < 0 || nItem >= GetItemCount()) return;
  const QModelIndex i = m_pModel->index(nItem, 0);
  const auto flags = (bSelect ? QItemSelectionModel::Select : QItemSelectionModel::Deselect) |
                     QItemSelectionModel::Rows;
  if (bFocus)
    m_pSelection->setCurrentIndex(i, flags);
  else
    m_pSelection->select(i, flags);
}

void CKvListCtrl::SelectOnly(int nItem) {
  if (nItem < 0 || nItem >= GetItemCount()) return;
  m_pSelection->setCurrentIndex(m_pModel->index(nItem, 0),
                                QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
  EnsureVisible(nItem);
}

void CKvListCtrl::ClearSelection() {
  m_pSelection->clearSelection();
  // A row left current without its selection would look chosen to no effect.
  m_pSelection->setCurrentIndex(QModelIndex(), QItemSelectionModel::NoUpdate);
}

void CKvListCtrl::EnsureVisible(int nItem) {
  if (nItem < 0 || nItem >= GetItemCount()) return;
  GetActiveView()->scrollTo(m_pModel->index(nItem, 0), QAbstractItemView::EnsureVisible);
}

// Finds a row by its first column, scrolls to it and adds it to the selection; returns -1 if there
// is none. The exact search stops at the first equal text. The nearest search takes the first row
// whose GBK bytes are not below the text's, so it presumes rows sorted upwards by that column:
// among A, C, E the text D gives E, and Z gives the last row.
int CKvListCtrl::SelectItemByText(const QString& sText, bool bNearest) {
  const int n = GetItemCount();
  if (n == 0) return -1;
  const QByteArray key = kvgbk::Encode(sText);
  int found = -1;
  for (int i = 0; i < n; ++i) {
    const QString t = GetItemText(i, 0);
    if (!bNearest) {
      if (t == sText) {
        found = i;
        break;
      }
    } else if (kvgbk::Encode(t) >= key || i == n - 1) {
      found = i;
      break;
    }
  }
  if (found < 0) return -1;
  EnsureVisible(found);
  SelectItem(found, true, true);
  return found;
}

// Each text accounts for one row and is then struck from the list, so duplicates count. Texts {A,
// A} against rows A, B, A select rows 0 and 2 and return 2. Rows selected before stay selected.
int CKvListCtrl::SelectItemsByTexts(const QStringList& texts) {
  QStringList left = texts;
  int struck = 0;
  for (int i = 0; i < GetItemCount() && !left.isEmpty(); ++i) {
    const qsizetype at = left.indexOf(GetItemText(i, 0));
    if (at < 0) continue;
    EnsureVisible(i);
    SelectItem(i, true, true);
    left.removeAt(at);
    ++struck;
  }
  return struck;
}

// The point is in this widget's coordinates and is mapped to the viewport, which excludes the
// header. A point on no row gives -1.
int CKvListCtrl::HitTest(const QPoint& pos) const {
  QAbstractItemView* v = GetActiveView();
  const QModelIndex i = v->indexAt(v->viewport()->mapFrom(this, pos));
  return i.isValid() ? i.row() : -1;
}

// ---- Default operations --------------------------------------------------------

int CKvListCtrl::GetSelectedTexts(QStringList& out) {
  // The first column serves as the record's key: this is what goes to the clipboard.
  out.clear();
  for (int row : GetSelectedItems()) out.append(GetItemText(row, 0));
  return static_cast<int>(out.size());
}

void CKvListCtrl::PrepareContextMenu(QMenu*) {}
bool CKvListCtrl::IsCommandAllowed(int) { return true; }
unsigned CKvListCtrl::GetClipboardFormat() { return 512; }
QString CKvListCtrl::GetClipboardName() { return QString(); }
int CKvListCtrl::GetColumnFormat(int) { return LVCFMT_LEFT; }
void CKvListCtrl::GetIconIds(QList<int>&) {}

// Returning false says the list has no print id of its own, and GetPrintKey then turns to the
// dialog around it.
bool CKvListCtrl::GetPrintInfo(int* pnId, QString* psTitle) {
  if (pnId) *pnId = 0;
  if (psTitle) psTitle->clear();
  return false;
}

void CKvListCtrl::OnNewItem() {}
void CKvListCtrl::OnOpenItem() {}
void CKvListCtrl::OnModifyItem() {}
void CKvListCtrl::OnDeleteItem() {}
// Cutting removes no row here; it only marks the clipboard text as cut, and the mark is read back
// by KvReadRecordClipboard.
void CKvListCtrl::OnCut() { CopyToClipboard(true); }
void CKvListCtrl::OnCopy() { CopyToClipboard(false); }
void CKvListCtrl::OnPaste() {}
void CKvListCtrl::OnCommand43012() {}
void CKvListCtrl::OnCommand43013() {}
bool CKvListCtrl::OnItemCheckChanging(int, bool) { return true; }

void CKvListCtrl::OnSelectAll() {
  const int n = GetItemCount();
  if (n == 0) return;
  const QModelIndex focus = m_pSelection->currentIndex();
  // The Rows flag widens the range to full rows, so naming the first column is enough.
  m_pSelection->select(QItemSelection(m_pModel->index(0, 0), m_pModel->index(n - 1, 0)),
                       QItemSelectionModel::Select | QItemSelectionModel::Rows);
  // The current row is set only if there is none, and with NoUpdate, so that it does not alter the
  // selection just made.
  if (!focus.isValid()) m_pSelection->setCurrentIndex(m_pModel->index(0, 0), QItemSelectionModel::NoUpdate);
}

void CKvListCtrl::OnInvertSelection() {
  const int n = GetItemCount();
  if (n == 0) return;
  m_pSelection->select(QItemSelection(m_pModel->index(0, 0), m_pModel->index(n - 1, 0)),
                       QItemSelectionModel::Toggle | QItemSelectionModel::Rows);
}

void CKvListCtrl::OnCalculator() {
  CKvCalcDlg calc(false, QString(), this);
  calc.DoModal();
}

// Printing and page setup of the list's print format, stored under the
// print key in the list's database.
void CKvListCtrl::OnPrint() {
  int id = 0;
  QString title;
  if (!GetPrintKey(&id, &title)) return;
  KvPrintList(this, m_sSourceName, id, title, ID_FILE_PRINT);
}

void CKvListCtrl::OnPageSetup() {
  int id = 0;
  QString title;
  if (!GetPrintKey(&id, &title)) return;
  KvRunListPageSetup(this, m_sSourceName, id, title);
}

void CKvListCtrl::OnPrintSetup() {
  // The application's printer setup, reached through the main window.
  if (CKvFrameBase* main = CKvFrameBase::GetMain()) main->RouteCommand(ID_FILE_PRINT_SETUP);
}

// Finds the id and title under which the list's print format is kept. A list without a source name
// has none; otherwise its own GetPrintInfo comes first, then the template id and title of the
// dialog holding it. Either pointer may be null, as CanPrint needs only the yes or no.
bool CKvListCtrl::GetPrintKey(int* pnId, QString* psTitle) {
  if (m_sSourceName.isEmpty()) return false;
  int id = 0;
  QString title;
  if (GetPrintInfo(&id, &title)) {
    if (pnId) *pnId = id;
    if (psTitle) *psTitle = title;
    return true;
  }
  if (auto* dlg = qobject_cast<CKvDlg*>(parentWidget() ? parentWidget()->window() : nullptr)) {
    if (pnId) *pnId = dlg->GetTemplateId();
    if (psTitle) *psTitle = dlg->windowTitle();
    return true;
  }
  return false;
}

bool CKvListCtrl::CanPrint() { return GetPrintKey(nullptr, nullptr); }

// ---- Command enabling ------------------------------------------------------------

bool CKvListCtrl::IsCommandEnabled(int nID) {
  // There is no help file.
  if (KvIsHelpCommand(nID)) return false;
  // The general rules below are combined with IsCommandAllowed at the end, so a particular list
  // can forbid more but cannot enable what is refused here. A command without a case counts as
  // enabled.
  const int n = GetItemCount();
  bool ok = true;
  switch (nID) {
    case ID_OPEN_ITEM:
    case ID_MODIFY_ITEM:
    case ID_DELETE_ITEM:
    case ID_EDIT_COPY:
    case ID_EDIT_CUT: ok = GetFirstSelectedItem() >= 0; break;
    case ID_LIST_RIGHT: ok = GetSelectedCount() == 1; break;
    case ID_INVERT_SELECTION:
    case ID_EDIT_SELECT_ALL: ok = n > 0 && !m_bSingleSel; break;
    case ID_FILE_PAGE_SETUP:
    case ID_FILE_PRINT: ok = CanPrint(); break;
    case ID_EDIT_PASTE: ok = IsClipboardFormatAvailable(m_nClipFormat); break;
    case ID_EDIT_FIND: ok = n > 0; break;
    case ID_EDIT_REPEAT: ok = !m_sFindText.isEmpty() && n > 0; break;
    default: break;
  }
  return ok && IsCommandAllowed(nID);
}

// ---- Clipboard -------------------------------------------------------------------

void CKvListCtrl::CopyToClipboard(bool bCut) {
  // The text is a two-character mark, the source name, a line break, and then each key with its
  // own line break. Copying keys A and B from source Db gives "复制Db", "A" and "B", each ended by a
  // break. An empty selection leaves the clipboard as it was.
  QStringList keys;
  if (GetSelectedTexts(keys) == 0) return;
  QString text = bCut ? QStringLiteral("剪切") : QStringLiteral("复制");
  text += m_sSourceName + QLatin1Char('\n');
  for (const QString& k : keys) text += k + QLatin1Char('\n');
  SetClipboardText(text, m_nClipFormat);
}

// Takes apart the text CopyToClipboard writes. Returns false for a missing format, an unknown mark
// or an unusable source name; out is then empty, and *pbCut and *pSource keep what the caller had
// in them.
bool KvReadRecordClipboard(unsigned format, QStringList& out, bool* pbCut, QString* pSource) {
  out.clear();
  QString text;
  if (!GetClipboardText(text, format)) return false;
  bool cut;
  if (text.startsWith(QStringLiteral("复制")))
    cut = false;
  else if (text.startsWith(QStringLiteral("剪切")))
    cut = true;
  else
    return false;
  // Both marks are two characters long, so what follows begins at 2 in either case.
  const QString rest = text.mid(2);
  const qsizetype nl = rest.indexOf(QLatin1Char('\n'));
  if (nl < 0) return false;
  const QString source = rest.left(nl);
  // A source name shorter than two bytes names no database.
  if (kvgbk::Length(source) < 2) return false;
  if (pSource) *pSource = source;
  if (pbCut) *pbCut = cut;
  // After "Db" the break is at 2, so the keys start at 3; each turn takes the piece up to the next
  // break and steps over it.
  qsizetype from = nl + 1;
  for (;;) {
    const qsizetype end = rest.indexOf(QLatin1Char('\n'), from);
    if (end < 0) break;  // a piece without its line break is no key
    out.append(rest.mid(from, end - from));
    from = end + 1;
  }
  // Cut records are moved once: the clipboard does not offer them again.
  if (cut)
    if (QClipboard* cb = QGuiApplication::clipboard()) cb->clear();
  return true;
}

int CKvListCtrl::ReadClipboard(QStringList& out, bool* pbCut) {
  // 0 covers both an unreadable clipboard and a readable one without keys. Cut records are gone
  // from the clipboard after this call, so the caller has to deal with the keys it received.
  if (!KvReadRecordClipboard(m_nClipFormat, out, pbCut, &m_sPasteSource)) return 0;
  return static_cast<int>(out.size());
}

// ---- Find ------------------------------------------------------------------------

void CKvListCtrl::FindNext() {
  const int n = GetItemCount();
  if (n == 0) return;
  // Starts after the last hit and wraps round. The double remainder keeps the start in range for a
  // position of -1 and for a list that has shrunk since: position 9 in 4 rows starts at 2. With 5
  // rows and position 3 the order is 4, 0, 1, 2, 3, so the last hit is looked at again at the end.
  const int start = ((m_nFindItem + 1) % n + n) % n;
  for (int k = 0, i = start; k < n; ++k, i = (i + 1 == n ? 0 : i + 1)) {
    // One branch is a reference and the other a value, so the expression makes a temporary
    // QString; binding it to a const reference keeps it alive for this turn of the loop.
    const QString& text =
        m_bPinyinFind ? m_pModel->PinyinText(i, m_nFindColumn) : m_pModel->Text(i, m_nFindColumn);
    if (!text.contains(m_sFindText, Qt::CaseSensitive)) continue;
    m_nFindItem = i;
    SelectOnly(i);
    return;
  }
  KvMessageBox(QStringLiteral("没有查找到含 “") + m_sFindText + QStringLiteral("”的项！"), QString(), KVMB_OK,
               this);
}

int CKvListCtrl::ColumnAtMenuPoint() const { return ColumnAtPoint(m_ptMenu); }

int CKvListCtrl::ColumnAtPoint(const QPoint& globalPos) const {
  if (m_nColumns <= 0) return -1;
  QAbstractItemView* v = GetActiveView();
  int x = v->viewport()->mapFromGlobal(globalPos).x();
  // Adds the horizontal scroll, as the section widths are counted from the left end of the header
  // and not from the visible edge.
  if (v == m_pTree) x += m_pTree->header()->offset();
  int right = 0;
  for (int i = 0; i < m_nColumns; ++i) {
    right += m_pTree->header()->sectionSize(i);
    // With widths 100 and 80, x = 130 passes the first edge at 100 and stops at the second, 180,
    // giving column 1. A point right of the last column gives -1.
    if (right > x) return i;
  }
  return -1;
}

bool CKvListCtrl::RunFindDialog(int nColumn, QString* pText) {
  CKvListFindDlg dlg(nColumn, this);
  if (dlg.DoModal() != IDOK) return false;
  *pText = dlg.m_sFindText;
  return true;
}

void CKvListCtrl::OnFind() {
  // Leaves type-ahead and clears the text before the dialog opens. Cancelling therefore leaves
  // nothing to repeat, and ID_EDIT_REPEAT is disabled until a new search.
  m_bPinyinFind = false;
  m_sFindText.clear();
  // The column under the mouse is taken only when the menu was opened by mouse. For the keyboard
  // the stored menu point says nothing, and the column searched last is kept.
  if (m_bMenuByMouse) {
    const int col = ColumnAtMenuPoint();
    m_nFindColumn = col < 0 ? 0 : col;
  }
  const int first = GetFirstSelectedItem();
  // FindNext begins with the row after this one.
  m_nFindItem = first < 0 ? 0 : first;
  QString text;
  if (!RunFindDialog(m_nFindColumn, &text)) return;
  m_sFindText = text;
  FindNext();
}

// ---- Context menu ----------------------------------------------------------------

QMenu* CKvListCtrl::CreateContextMenu() {
  QMenu* menu = KvCreatePopupMenu(IDM_LIST_CONTEXT, 0, this);
  if (!menu) return nullptr;
  // Runs before the loop below, so that entries added or changed here are enabled or greyed too.
  PrepareContextMenu(menu);
  for (QAction* a : menu->actions())
    if (const int id = KvActionId(a)) a->setEnabled(IsCommandEnabled(id));
  return menu;
}

int CKvListCtrl::TrackContextMenu(QMenu* menu, const QPoint& globalPos) { return KvTrackPopupMenu(menu, globalPos); }

void CKvListCtrl::ShowContextMenu(const QPoint& globalPos, bool byMouse) {
  // Stored before the menu opens, because OnFind reads both to learn which column was clicked.
  m_ptMenu = globalPos;
  m_bMenuByMouse = byMouse;
  QMenu* menu = CreateContextMenu();
  const int id = TrackContextMenu(menu, globalPos);
  delete menu;
  // An entry a derived list added without mapping it goes to the window
  // holding the list (a pane's "修改模块标签标题" to the main frame).
  if (id && !OnCmdMsg(id)) KvRouteCommandFrom(this, id);
}

// ---- Keyboard and mouse ----------------------------------------------------------

int CKvListCtrl::CommandOfKey(const QKeyEvent* e) const {
  // Drops the keypad modifier, which would otherwise be carried along by keys of the number pad. 0
  // is returned for a key that means no command.
  const Qt::KeyboardModifiers m = e->modifiers() & (Qt::ShiftModifier | Qt::ControlModifier | Qt::AltModifier);
  const bool ctrl = m & Qt::ControlModifier;
  const bool shift = m & Qt::ShiftModifier;
  const bool alt = m & Qt::AltModifier;
  switch (e->key()) {
    case Qt::Key_F12: return ID_CALCULATOR;
    // With Ctrl the arrows are no list command and are left to the view.
    case Qt::Key_Left: return ctrl ? 0 : ID_LIST_LEFT;
    case Qt::Key_Right: return ctrl ? 0 : ID_LIST_RIGHT;
    case Qt::Key_Delete: return shift ? ID_EDIT_CUT : ID_DELETE_ITEM;
    // Shift+Insert pastes, Ctrl+Insert copies, as in every Windows list.
    case Qt::Key_Insert: return shift ? ID_EDIT_PASTE : (ctrl ? ID_EDIT_COPY : 0);
    case Qt::Key_F3: return ID_EDIT_REPEAT;
    default: break;
  }
  // The letters below need Ctrl alone; combined with Alt they give no command.
  if (!ctrl || alt) return 0;
  switch (e->key()) {
    case Qt::Key_X: return ID_EDIT_CUT;
    case Qt::Key_C: return ID_EDIT_COPY;
    case Qt::Key_V: return ID_EDIT_PASTE;
    case Qt::Key_A: return ID_EDIT_SELECT_ALL;
    case Qt::Key_R: return ID_INVERT_SELECTION;
    case Qt::Key_F: return ID_EDIT_FIND;
    case Qt::Key_N: return ID_NEW_ITEM;
    case Qt::Key_O: return ID_OPEN_ITEM;
    case Qt::Key_M: return ID_MODIFY_ITEM;
    case Qt::Key_P: return ID_FILE_PRINT;
    default: return 0;
  }
}

// True when the key must not reach the view (its default would do something
// of its own, such as Qt's text copy or its own type-ahead).
bool CKvListCtrl::HandleKeyPress(QKeyEvent* e) {
  // A key press ends the meaning of the last mouse menu, so Ctrl+F searches the column used before
  // and not the one under an old click.
  m_bMenuByMouse = false;
  const int id = CommandOfKey(e);
  // The calculator does not depend on rows or selection and is run without the enabling test.
  if (id && (id == ID_CALCULATOR || IsCommandEnabled(id))) OnCmdMsg(id);
  const int key = e->key();
  const bool ctrl = e->modifiers() & Qt::ControlModifier;
  const bool alt = e->modifiers() & Qt::AltModifier;
  const QString text = e->text();
  const bool letter = !ctrl && !alt && text.size() == 1 && text[0].unicode() < 0x80 && text[0].isLetter();
  if (letter) {
    HandleText(text);
    return true;  // the list's type-ahead replaces the view's own
  }
  // Any other character (digits, blanks, Enter) ends the typed text; a
  // shortcut is no character.
  if (!text.isEmpty() && !ctrl && !alt) m_sFindText.clear();
  // Enter and a double click call OnOpenItem directly, without IsCommandEnabled, so a handler must
  // cope with nothing being selected.
  if (key == Qt::Key_Return || key == Qt::Key_Enter) {
    OnOpenItem();
    return true;
  }
  // Such a key is swallowed even when its command was disabled: Ctrl+C with nothing selected
  // copies nothing, but Qt's own copy does not run either. Arrows, F3 and F12 return false and go
  // on to the view, so Left and Right keep their usual effect as well.
  return id && (ctrl || key == Qt::Key_Delete || key == Qt::Key_Insert);
}

// Collects typed letters into a search on pinyin initials, searching again after each one: Z, then
// ZG. The text must not be empty.
void CKvListCtrl::HandleText(const QString& text) {
  const QChar c = text[0];
  if (c.unicode() < 0x80 && c.isLetter()) {
    // A text left by the find dialog belongs to another kind of search, so the first letter typed
    // after it starts afresh.
    if (!m_bPinyinFind) m_sFindText.clear();
    m_bPinyinFind = true;
    m_sFindText += c;
    // FindNext compares case-sensitively, so typed letters are brought to capitals whether or not
    // Shift was held.
    m_sFindText = m_sFindText.toUpper();
    FindNext();
  } else {
    m_sFindText.clear();
  }
}

bool CKvListCtrl::eventFilter(QObject* watched, QEvent* event) {
  QAbstractItemView* view = GetActiveView();
  const bool isView = watched == view;
  const bool isViewport = watched == view->viewport();
  // Events of the view not in use are passed over, though its filters stay installed.
  if (!isView && !isViewport) return QWidget::eventFilter(watched, event);
  switch (event->type()) {
    case QEvent::ShortcutOverride: {
      // The list's own keys win over the window's shortcuts while it has the focus.
      auto* e = static_cast<QKeyEvent*>(event);
      // Accepting this event tells Qt to deliver the key as an ordinary press instead of firing a
      // shortcut; the work is done when that KeyPress arrives. Returning false lets the view see
      // it too.
      if (CommandOfKey(e) || e->key() == Qt::Key_Return || e->key() == Qt::Key_Enter) e->accept();
      return false;
    }
    case QEvent::KeyPress:
      if (isView) return HandleKeyPress(static_cast<QKeyEvent*>(event));
      return false;
    case QEvent::ContextMenu: {
      auto* e = static_cast<QContextMenuEvent*>(event);
      const bool byMouse = e->reason() == QContextMenuEvent::Mouse;
      // A menu opened by key has no useful mouse position, so it is placed near the viewport's top
      // left corner.
      const QPoint at = byMouse ? e->globalPos() : view->viewport()->mapToGlobal(QPoint(5, 5));
      ShowContextMenu(at, byMouse);
      return true;
    }
    case QEvent::MouseButtonDblClick:
      if (isViewport && static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton) {
        OnOpenItem();
        // Stops the event here, so the view does not add its own double-click handling.
        return true;
      }
      return false;
    default:
      return false;
  }
}

// ============================================================================
// CKvListFindDlg
// ============================================================================

CKvListFindDlg::CKvListFindDlg(int nColumn, QWidget* owner) : CKvDlg(IDD_LIST_FIND, nullptr), m_nColumn(nColumn) {
  setWindowTitle(QStringLiteral("在列表框中查找"));
  QWidget* holder = owner ? owner->window() : nullptr;
  // The title of the window holding the list names the history, so lists in differently titled
  // windows keep separate ones and lists under the same title share one.
  m_strKey = HistoryKey(holder ? holder->windowTitle() : QString());
  auto* label = new QLabel(QStringLiteral("查找目标"), this);
  m_pCombo = new QComboBox(this);
  m_pCombo->setEditable(true);
  // Pressing Enter must not add the text to the box by itself: CheckAndApply would then find it
  // among the entries and never save it.
  m_pCombo->setInsertPolicy(QComboBox::NoInsert);
  KvSetCtrlId(m_pCombo, IDC_FIND_TEXT);
  m_pNote = new QLabel(this);
  KvSetCtrlId(m_pNote, IDC_FIND_NOTE);
  QPushButton* ok = CreateButton(IDOK, QStringLiteral("确认(&S)"));
  auto* row = new QHBoxLayout;
  row->addWidget(label);
  row->addWidget(m_pCombo, 1);
  auto* bottom = new QHBoxLayout;
  bottom->addWidget(m_pNote, 1);
  bottom->addWidget(ok);
  auto* layout = new QVBoxLayout(this);
  layout->addLayout(row);
  layout->addLayout(bottom);
  resize(360, 100);
}

QString CKvListFindDlg::HistoryKey(const QString& caption) {
  // A window without a title falls back to one common history.
  return QStringLiteral("Software\\VaRazid\\KvListCtrl\\") +
         (caption.isEmpty() ? QStringLiteral("晴川宇列表框") : caption);
}

QStringList CKvListFindDlg::LoadHistory(const QString& key) {
  QStringList names, values;
  // By the number of the value name: the settings file keeps "10" before "2".
  CKvRegKey::EnumValuesSorted(KVREG_CURRENT_USER, key, names, values, 2);
  return values;
}

bool CKvListFindDlg::SaveHistory(const QString& key, QStringList history, const QString& text) {
  // The new text goes behind the old ones. Once 50 are stored it lands at index 50, which the loop
  // does not reach, so the history stays as it is and the call still returns true.
  history.append(text);
  // Entries 1 to 50 are written; one that is stored already as it stands
  // is left alone (every write rewrites the settings file).
  QStringList names, values;
  CKvRegKey::EnumValuesSorted(KVREG_CURRENT_USER, key, names, values, 2);
  for (int i = 0; i < history.size() && i < 50; ++i) {
    const QString name = QString::number(i + 1);
    // The name is compared as well as the value, since a gap in the stored numbers shifts later
    // entries against their place in the list.
    if (i < names.size() && names[i] == name && values[i] == history[i]) continue;
    if (!CKvRegKey::SetString(KVREG_CURRENT_USER, key, name, history[i])) return false;
  }
  return true;
}

bool CKvListFindDlg::OnInitDialog() {
  CKvDlg::OnInitDialog();
  // Columns count from 0 in the code and from 1 for the user.
  m_pNote->setText(QStringLiteral("注：在第 %1 栏中查找").arg(m_nColumn + 1));
  m_pCombo->clear();
  m_pCombo->addItems(LoadHistory(m_strKey));
  // Filling an empty box selects its first entry. That is undone, so the edit field shows the text
  // set next and not the oldest search.
  m_pCombo->setCurrentIndex(-1);
  m_pCombo->setEditText(m_sFindText);
  m_pCombo->setFocus();
  return true;
}

void CKvListFindDlg::DoDataExchange(bool saveAndValidate) {
  if (saveAndValidate)
    m_sFindText = m_pCombo->currentText();
  else
    m_pCombo->setEditText(m_sFindText);
}

bool CKvListFindDlg::CheckAndApply() {
  // Works on the text DoDataExchange has already fetched from the box; an empty one is refused.
  if (m_sFindText.isEmpty()) return false;
  // MatchFixedString ignores case, so "abc" is not stored beside "ABC". The result of saving is
  // not looked at, as a history that cannot be written should not hold up the search.
  if (m_pCombo->findText(m_sFindText, Qt::MatchFixedString) < 0)
    SaveHistory(m_strKey, LoadHistory(m_strKey), m_sFindText);
  return true;
}
