// Every command a window offers does something: the real program (both
// modules, the main frame, a logged-in yearly file) with each kind of window
// open in turn, in the states that enable its commands (a receipt posted, lists
// with rows, a text found and cells selected, a sub table with a selection and
// steps to undo and redo, a read-only report, an operator who holds every
// right). For every menu item, tool button, format-bar button, key and
// context menu entry (the report sheet's and the report tree's) of that window:
// - an enabled command reaches a handler, and run (dialogs cancelled,
//   questions answered with their Esc answer, No or Cancel) it changes
//   something the user can see: a document, the view (current cell,
//   selection, zoom, scrolling, panes: read off the window's picture), the
//   windows and the active one, the focus, a bar, a check mark, the
//   clipboard, a file, or it shows a dialog or a message;
// - every command runs enabled in some state of its window, but for those a
//   comment says cannot (NeverEnabled), and those do not;
// - the help commands (there is no help file) are greyed;
// - a tool button is the very action of its menu item;
// - the menus hold the items of the window's written menu tables, each
//   item chosen from its menu runs the command the table names, and the
//   main frame's and the sheet's context menus hold theirs;
// - every key of the window's key table and every key its menus show,
//   pressed on the widget that has the keyboard, runs the command the table
//   names, and runs nothing while that command is greyed;
// - a command that only reads (copy, find, print, export, the calculator)
//   leaves every document as it was.
// Each window shows its own menu titles, and after it closes the main frame's
// menu bar, bars and template box are back as they were.
#include "programfixture.h"

#include <QAbstractEventDispatcher>
#include <QBuffer>
#include <QClipboard>
#include <QComboBox>
#include <QCryptographicHash>
#include <QDirIterator>
#include <QFileInfo>
#include <QKeySequence>
#include <QMap>
#include <QMimeData>
#include <QPushButton>
#include <QSet>
#include <QStandardItem>
#include <QStatusBar>
#include <QStyleOptionMenuItem>
#include <QTest>
#include <QTimer>
#include <QToolBar>

#include <algorithm>
#include <functional>
#include <map>
#include <set>
#include <span>

#include "app/kvopendatadlg.h"
#include "fee/wtywform.h"
#include "fee/wtywlist.h"
#include "forms/kvdoc.h"
#include "forms/kvfinddlg.h"
#include "report/view/kvqrframe.h"
#include "report/view/kvqrview.h"
#include "report/view/qrtree.h"
#include "res/kvresources.h"
#include "ui/kvedit.h"
#include "ui/kvlistctrl.h"
#include "ui/kvtreectrl.h"
#include "util/kvarchive.h"

namespace {

// Cancels every dialog and window a command opens, counting them, and
// answers a popup menu with the entry asked for. The main frame's closing
// (退出) is counted and refused, so that the program stays up.
class DialogAnswerer : public QObject {
 public:
  explicit DialogAnswerer(QWidget* main) : m_main(main) {
    qApp->installEventFilter(this);
    // Whatever is still up (a dialog that would not take its cancel) is
    // closed by force.
    m_watch.setInterval(20);
    connect(&m_watch, &QTimer::timeout, this, [this] {
      if (!paused) CloseLeftovers();
    });
    m_watch.start();
  }
  ~DialogAnswerer() override { qApp->removeEventFilter(this); }

  // Closes the windows besides the main frame that are still shown.
  void CloseLeftovers() {
    // A dialog closed while it was still being shown (its set-up let
    // events through) is left running its loop unseen: shown again, it
    // can be ended.
    if (auto* lost = qobject_cast<QDialog*>(QApplication::activeModalWidget()); lost && !lost->isVisible()) {
      lost->show();
      lost->done(QDialog::Rejected);
    }
    for (QWidget* w : QApplication::topLevelWidgets()) {
      if (w == m_main || !w->isVisible() || !IsDialogLike(w)) continue;
      if (auto* d = qobject_cast<QDialog*>(w)) d->done(QDialog::Rejected);
      else w->close();
    }
  }
  static bool IsDialogLike(QWidget* w) {
    const Qt::WindowType type = w->windowType();
    return type == Qt::Window || type == Qt::Dialog || type == Qt::Sheet;
  }

  int shown = 0;         // dialogs and other windows shown
  int closes = 0;        // the program asked to close
  int choose = 0;        // the command to pick from the next popup
  bool chosen = false;   // a popup offered it and it was picked
  bool paused = false;   // a dialog the test answers itself is up

 protected:
  bool eventFilter(QObject* o, QEvent* e) override {
    if (o == m_main && e->type() == QEvent::Close) {
      ++closes;
      e->ignore();
      return true;
    }
    if (e->type() != QEvent::Show || paused) return false;
    auto* w = qobject_cast<QWidget*>(o);
    if (!w || !w->isWindow() || w == m_main) return false;
    if (auto* menu = qobject_cast<QMenu*>(w)) {
      QAction* pick = nullptr;
      for (QAction* a : menu->actions())
        if (choose && KvActionId(a) == choose && a->isEnabled()) pick = a;
      QPointer<QMenu> m(menu);
      if (pick) chosen = true;
      QTimer::singleShot(0, menu, [m, pick] {
        if (!m) return;
        if (!pick) {
          m->close();
          return;
        }
        m->setActiveAction(pick);
        QKeyEvent enter(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
        QApplication::sendEvent(m, &enter);
      });
      return false;
    }
    if (!IsDialogLike(w)) return false;
    ++shown;
    QPointer<QWidget> p(w);
    QTimer::singleShot(0, w, [p] {
      if (!p || !p->isVisible()) return;
      if (auto* d = qobject_cast<QDialog*>(p.data())) d->reject();
      else p->close();
    });
    return false;
  }

 private:
  QWidget* m_main;
  QTimer m_watch;
};

// Where an item was found.
enum Source { kMenuBar, kToolBar, kKey, kFrameMenu, kSheetMenu, kTreeMenu };

struct Item {
  Source source;
  int id;
  bool enabled;
  bool handled;  // a target of the chain that runs it maps the command
};

// One state of a window the walk visits.
struct State {
  QString name;
  QString window;        // the kind of window (items greyed in all its states)
  QStringList titles;    // the menu bar's titles while it is active
  std::function<bool()> open;  // from the main frame alone
  bool tree = false;     // the report tree's menu belongs to this state
  // Commands that change nothing in this state as designed, with why.
  QMap<int, QString> quiet = {};
};

// QCFEE_WALK_TRACE=1 names each state and command on stderr as it runs, and
// what it changed (a command that hangs is the last one named).
bool Tracing() {
  static const bool on = qEnvironmentVariableIsSet("QCFEE_WALK_TRACE");
  return on;
}

bool IsHelp(int id) { return id == 57670 || id == 57669 || id == 57667 || id == 57671; }

// The keys of the windows as the design gives them, written out here apart
// from the program's own tables: a key bound to another command fails the
// walk instead of moving its expectation along.
struct KeyLine {
  const char* key;  // portable text of the key sequence
  int id;
};
// The main frame's (table 128): in force in every window, but for the keys
// the window's own table gives to commands of its own.
const KeyLine kMainFrameKeys[] = {
    {"Alt+1", 43100}, {"Alt+2", 43101}, {"Ctrl+N", 57600}, {"Ctrl+O", 57601}, {"F12", 43002}, {"F1", 57670},
};
// Every fee window's (table 321: the business window and the three lists).
const KeyLine kFeeWindowKeys[] = {
    {"Ctrl+A", 57642},      {"Ctrl+B", 43401},        {"Ctrl+C", 57634},      {"Ctrl+F", 57636},
    {"Ctrl+H", 57641},      {"Ctrl+L", 43402},        {"Ctrl+N", 57600},      {"Ctrl+O", 57601},
    {"Ctrl+P", 57607},      {"Ctrl+Q", 43125},        {"Ctrl+S", 57603},      {"Ctrl+T", 43400},
    {"Ctrl+V", 57637},      {"Alt+Backspace", 57643}, {"Delete", 43007},      {"Shift+Delete", 57635},
    {"F1", 57670},          {"Shift+F1", 57669},      {"F12", 43002},         {"F2", 44401},
    {"F3", 57640},          {"F5", 43112},            {"F6", 57680},          {"Shift+F6", 57681},
    {"Ctrl+Insert", 57634}, {"Shift+Insert", 57637},  {"Ctrl+PgDown", 43013}, {"Ctrl+PgUp", 43012},
    {"Ctrl+Return", 43404}, {"Shift+Return", 43403},  {"Ctrl+X", 57635},      {"Ctrl+Y", 57644},
    {"Ctrl+Z", 57643},
};
// A table-form window whose own resource has no table (the operation log):
// the keys its menus show (taken from the menus below) and the second keys of
// copy, cut, paste and undo that the fee windows have.
const KeyLine kFormWindowKeys[] = {
    {"Ctrl+Insert", 57634}, {"Shift+Delete", 57635}, {"Shift+Insert", 57637}, {"Alt+Backspace", 57643},
};
// The report window's (table 304): Enter both as Return and as the keypad's.
const KeyLine kReportWindowKeys[] = {
    {"Ctrl+Return", 33359}, {"Ctrl+Enter", 33359},    {"Ctrl+C", 57634}, {"Ctrl+Insert", 57634},
    {"Ctrl+X", 57635},      {"Shift+Delete", 57635},  {"Ctrl+V", 57637}, {"Shift+Insert", 57637},
    {"Ctrl+Z", 57643},      {"Alt+Backspace", 57643}, {"Ctrl+Y", 57644}, {"F2", 43313},
    {"F3", 43314},          {"F4", 43316},            {"F5", 43319},     {"F7", 43320},
    {"F8", 43323},          {"F12", 43002},           {"Ctrl+S", 57603}, {"Ctrl+P", 57607},
    {"Ctrl+N", 57600},      {"Ctrl+O", 57601},
};

// The menus of the windows as the design gives them, written out here apart
// from the program's own tables as the keys are: each item with the title of
// its menu, its text as the user reads it (the key it shows after a tab)
// and the command it runs. Separators are no items.
struct MenuLine {
  const char* title;
  const char* text;
  int id;
};
// The fee module's settings menu (table 321): on the menu bar while its tab
// is selected, with the main frame alone and in the table-form windows.
const MenuLine kFeeSettingsMenu[] = {
    {"设置(&S)", "客户目录 ...", 44400}, {"设置(&S)", "系统参数 ...", 44402}, {"设置(&S)", "客户类别 ...", 44403},
    {"设置(&S)", "收费单位 ...", 44404}, {"设置(&S)", "业务日志 ...", 44405},
};
// The main frame's (table 128).
const MenuLine kMainFrameMenu[] = {
    {"文件(&F)", "操作环境注册 ...\tAlt+1", 43100},
    {"文件(&F)", "设置或更改口令", 43105},
    {"文件(&F)", "新建(&N)\tCtrl+N", 57600},
    {"文件(&F)", "打开(&O)...\tCtrl+O", 57601},
    {"文件(&F)", "计算器(D)...\tF12", 43002},
    {"文件(&F)", "数据关系检测...", 43123},
    {"文件(&F)", "打印设置(&R)...", 57606},
    {"文件(&F)", "特殊打印设置 ...", 43124},
    {"文件(&F)", "退出(&X)\tAlt+F4", 57665},
    {"系统(&X)", "年度文件信息 ...", 43108},
    {"系统(&X)", "建立新年度数据文件 ...", 43107},
    {"系统(&X)", "年末转账...", 43109},
    {"系统(&X)", "设置业务月 ...", 43110},
    {"系统(&X)", "操作员及操作权限 ...", 43104},
    {"系统(&X)", "查看日志 ...", 43115},
    {"系统(&X)", "数据备份 ...", 43117},
    {"系统(&X)", "数据恢复 ...", 43118},
    {"系统(&X)", "导出标准接口数据 ...", 43132},
    {"系统(&X)", "SQL语言数据维护 ...", 43130},
    {"系统(&X)", "整理当前年度数据文件", 43113},
    {"系统(&X)", "整理当前年度日志文件", 43114},
    {"查看(&V)", "工具栏(&T)", 43120},
    {"查看(&V)", "状态栏(&S)", 43121},
    {"查看(&V)", "模板框(&G)\tAlt+2", 43101},
    {"帮助(&H)", "帮助主题(&H)\tF1", 57670},
    {"帮助(&H)", "关于本软件(&A)...", 57664},
};
// The table-form windows' (the fee windows and the operation log): the
// document menus (table 307) around the main frame's 查看 and 帮助, whose
// bar commands switch the window's own bars there. The 窗口 menu lists the
// open windows besides.
const MenuLine kFormWindowMenu[] = {
    {"文件(&F)", "操作环境注册...", 43100},
    {"文件(&F)", "操作员口令设置与更改...", 43105},
    {"文件(&F)", "新建(&N)\tCtrl+N", 57600},
    {"文件(&F)", "打开(&O)...\tCtrl+O", 57601},
    {"文件(&F)", "保存(&S)\tCtrl+S", 57603},
    {"文件(&F)", "另存为(&L)", 57604},
    {"文件(&F)", "从文本文档中载入 ...", 43414},
    {"文件(&F)", "关闭(&C)\tCtrl+F4", 57602},
    {"文件(&F)", "计算器(D)...\tF12", 43002},
    {"文件(&F)", "数据关系检测...", 43123},
    {"文件(&F)", "套打(&T)\tCtrl+T", 43400},
    {"文件(&F)", "套打预览", 43408},
    {"文件(&F)", "打印(&P)...\tCtrl+P", 57607},
    {"文件(&F)", "打印预览(&V)", 57609},
    {"文件(&F)", "打印设置(&R)...", 57606},
    {"文件(&F)", "特殊打印设置 ...", 43124},
    {"文件(&F)", "页面设置(&L)...", 57605},
    {"文件(&F)", "文档属性(&B)...", 43405},
    {"文件(&F)", "退出(&X)\tAlt+F4", 57665},
    {"编辑(&E)", "撤消(&U)\tCtrl+Z", 57643},
    {"编辑(&E)", "恢复撤消(&R)\tCtrl+Y", 57644},
    {"编辑(&E)", "复制(&C)\tCtrl+C", 57634},
    {"编辑(&E)", "剪切(&T)\tCtrl+X", 57635},
    {"编辑(&E)", "粘贴(&P)\tCtrl+V", 57637},
    {"编辑(&E)", "在多个单元格内粘贴(&B)\tCtrl+B", 43401},
    {"编辑(&E)", "将此单元格内容在整栏粘贴\tCtrl+L", 43402},
    {"编辑(&E)", "在当前行处加一空行\tShift+Enter", 43403},
    {"编辑(&E)", "在当前行后加一空行\tCtrl+Enter", 43404},
    {"编辑(&E)", "删除(D)\tDelete", 43007},
    {"编辑(&E)", "全选(&L)\tCtrl+A", 57642},
    {"编辑(&E)", "查找(&F)...\tCtrl+F", 57636},
    {"编辑(&E)", "查找下一个(&I)\tF3", 57640},
    {"编辑(&E)", "替换(&E)\tCtrl+H", 57641},
    {"查看(&V)", "工具栏(&G)", 59392},
    {"查看(&V)", "状态栏(&S)", 59393},
    {"查看(&V)", "模板框(&G)\tAlt+2", 43101},
    {"窗口(&W)", "新建窗口(&N)", 57648},
    {"窗口(&W)", "层叠(&C)", 57650},
    {"窗口(&W)", "平铺(&T)", 57651},
    {"窗口(&W)", "排列图标(&A)", 57649},
    {"帮助(&H)", "帮助主题(&H)\tF1", 57670},
    {"帮助(&H)", "关于本软件(&A)...", 57664},
};
// The report window's (table 304).
const MenuLine kReportWindowMenu[] = {
    {"文件(&F)", "新建(&N)\tCtrl+N", 57600},
    {"文件(&F)", "打开(&O)...\tCtrl+O", 57601},
    {"文件(&F)", "保存(&S)\tCtrl+S", 57603},
    {"文件(&F)", "另存为(&A)...", 57604},
    {"文件(&F)", "关闭(&C)", 57602},
    {"文件(&F)", "表保存格式：文件", 43349},
    {"文件(&F)", "表保存格式：数据库", 32850},
    {"文件(&F)", "逐行打印状态(&H)", 43325},
    {"文件(&F)", "逐栏打印状态(&L)", 43326},
    {"文件(&F)", "打印(&P)...\tCtrl+P", 57607},
    {"文件(&F)", "打印预览(&V)", 57609},
    {"文件(&F)", "打印页面设置(&L)...", 57605},
    {"文件(&F)", "退出(&X)", 57665},
    {"编辑(&E)", "撤消(&U)\tCtrl+Z", 57643},
    {"编辑(&E)", "恢复撤消(&R)\tCtrl+Y", 57644},
    {"编辑(&E)", "剪切(&T)\tCtrl+X", 57635},
    {"编辑(&E)", "复制(&C)\tCtrl+C", 57634},
    {"编辑(&E)", "粘贴(&P)\tCtrl+V", 57637},
    {"编辑(&E)", "单元格文本编辑 ...\tCtrl+Enter", 33359},
    {"编辑(&E)", "母表正文编辑状态\tF2", 43313},
    {"编辑(&E)", "子表正文编辑状态\tF3", 43314},
    {"编辑(&E)", "取数公式编辑状态\tF4", 43316},
    {"编辑(&E)", "审核公式编辑状态", 43315},
    {"查看(&V)", "工具栏(&T)", 59392},
    {"查看(&V)", "对话栏(&D)", 43306},
    {"查看(&V)", "状态栏(&S)", 59393},
    {"格式(&F)", "字体 ...", 43301},
    {"格式(&F)", "表线、背景色 ...", 43303},
    {"格式(&F)", "单元格版面 ...", 43304},
    {"格式(&F)", "单元格数值格式...", 43318},
    {"格式(&F)", "设置行高、栏宽 ...", 43305},
    {"格式(&F)", "增加行、栏 ...", 43302},
    {"格式(&F)", "删除行、栏 ...", 43317},
    {"填制(&R)", "报表计算(&R)...\tF5", 43319},
    {"填制(&R)", "报表审核(&S)...\tF7", 43320},
    {"填制(&R)", "报表汇总(&H)...\tF8", 43323},
    {"填制(&R)", "变量表...", 43119},
    {"填制(&R)", "报表加密...", 43324},
    {"填制(&R)", "计算器(D)...\tF12", 43002},
    {"窗口(&W)", "层叠(&C)", 57650},
    {"窗口(&W)", "平铺(&T)", 57651},
    {"窗口(&W)", "拆分(&P)", 57653},
    {"帮助(&H)", "帮助主题(&H)\tF1", 57670},
};
// The main frame's context menu (table 303), in every window.
const MenuLine kFrameContextMenu[] = {
    {"", "操作环境注册...", 43100}, {"", "工具栏(&T)", 43120}, {"", "状态栏(&S)", 43121},
    {"", "模板框(&G)", 43101},       {"", "帮助(&H)", 57670},   {"", "计算器(D)...", 43002},
    {"", "改变框架背景图案...", 43022},
};
// The report sheet's context menu (table 305).
const MenuLine kSheetContextMenu[] = {
    {"", "撤消(&U)\tCtrl+Z", 57643},  {"", "恢复撤消(&R)\tCtrl+Y", 57644},        {"", "剪切(&T)\tCtrl+X", 57635},
    {"", "复制(&C)\tCtrl+C", 57634},  {"", "粘贴(&P)\tCtrl+V", 57637},            {"", "报表计算...\tF5", 43319},
    {"", "字体 ...", 43301},           {"", "表线、背景色 ...", 43303},             {"", "单元格版面 ...", 43304},
    {"", "单元格数值格式...", 43318},  {"", "单元格文本编辑 ...\tCtrl+Enter", 33359},
};

bool IsFeeWindow(const QString& window) {
  return window == "收费业务" || window == "客户台账" || window == "收费明细表" || window == "欠费客户明细表";
}
bool IsTableFormWindow(const QString& window) { return IsFeeWindow(window) || window == "operation log"; }

// The menu bar of a kind of window, the popups under `titles` (the titles
// the state shows: the settings menu comes with the fee module's tab).
QList<MenuLine> MenusOf(const QString& window, const QStringList& titles) {
  std::span<const MenuLine> own;
  if (window == "main frame") own = kMainFrameMenu;
  else if (IsTableFormWindow(window)) own = kFormWindowMenu;
  else if (window == "report") own = kReportWindowMenu;
  QList<MenuLine> lines;
  for (const QString& title : titles) {
    for (const MenuLine& line : own)
      if (title == QString::fromUtf8(line.title)) lines.append(line);
    if (window != "report")
      for (const MenuLine& line : kFeeSettingsMenu)
        if (title == QString::fromUtf8(line.title)) lines.append(line);
  }
  return lines;
}

// The key a menu item shows after its tab; none for the keys of the window
// system (Alt+F4 closes the program, Ctrl+F4 the window: no table's).
QKeySequence KeyShown(const MenuLine& line) {
  const QString text = QString::fromUtf8(line.text);
  const qsizetype tab = text.indexOf(u'\t');
  if (tab < 0) return {};
  QString key = text.mid(tab + 1);
  if (key == "Alt+F4" || key == "Ctrl+F4") return {};
  // The menus name the main Enter key as Windows does; it is Return here.
  key.replace("Enter", "Return");
  return QKeySequence(key, QKeySequence::PortableText);
}

// One key of a window and the command it must run there.
struct Key {
  QKeySequence sequence;
  int id;
  QString Name() const { return sequence.toString(QKeySequence::NativeText); }
};
// The keys in force in a kind of window: the main frame's, each taken over
// where the window's own table has the same key, and every key that the
// window's menus show beside an item (a key shown runs its item's command
// there, whether or not the window has a table of its own: the operation
// log has none).
QList<Key> KeysOf(const QString& window, const QStringList& titles) {
  std::span<const KeyLine> own;
  if (IsFeeWindow(window))
    own = kFeeWindowKeys;
  else if (window == "operation log")
    own = kFormWindowKeys;
  else if (window == "report")
    own = kReportWindowKeys;
  QList<Key> keys;
  auto add = [&keys](const KeyLine& line) {
    const QKeySequence sequence(QString::fromLatin1(line.key), QKeySequence::PortableText);
    for (Key& k : keys)
      if (k.sequence == sequence) {
        k.id = line.id;
        return;
      }
    keys.append({sequence, line.id});
  };
  for (const KeyLine& line : kMainFrameKeys) add(line);
  for (const KeyLine& line : own) add(line);
  for (const MenuLine& line : MenusOf(window, titles)) {
    const QKeySequence shown = KeyShown(line);
    if (shown.isEmpty()) continue;
    const auto it = std::find_if(keys.begin(), keys.end(), [&](const Key& k) { return k.sequence == shown; });
    if (it == keys.end())
      keys.append({shown, line.id});
    else
      EXPECT_EQ(it->id, line.id) << "the written tables of " << window.toStdString() << " give "
                                 << shown.toString().toStdString() << " to two commands";
  }
  return keys;
}

// Commands that only read the documents: whatever else they show or
// change (a dialog, the clipboard, a file written, the current cell of a
// list found again), every document stays as it was.
// - 57634 复制, 57636 查找, 57640 查找下一个;
// - 57607 打印, 57609 打印预览, 43400 套打, 43408 套打预览, 57606 打印设置;
// - 57604 另存为 of a table-form document (its export to a text file or a
//   workbook; a report's 另存为 names the report's file anew, so not there);
// - 43002 计算器 (cancelled: a report takes its result only when sent).
// The zoom of a report is no command: it is kept in the report and marks
// it changed.
bool ReadsOnly(int id, const QString& window) {
  static const QSet<int> kReading = {57634, 57636, 57640, 57607, 57609, 43400, 43408, 57606, 43002};
  return kReading.contains(id) || (id == 57604 && window != "report");
}

class CommandWalk : public programtest::ProgramTest {
 protected:
  void SetUp() override {
    QApplication::setCursorFlashTime(0);  // a blinking cursor is no change
    ProgramTest::SetUp();
    if (HasFatalFailure()) return;
    CKvDatabase* db = owned->GetYearDatabase();
    // 李四 pays with 张三 (PostReceipt); 王五 owes since September, a row
    // of 欠费客户明细表.
    db->Execute(
        "Insert Into KH(KNO,Na,PID,TEL,ADR,LB,T0,T1,XH,NU) Values('0002','李四','','2','路','1','202609','202609','0',2)");
    db->Execute(
        "Insert Into KH(KNO,Na,PID,TEL,ADR,LB,T0,T1,XH,NU) Values('0003','王五','','3','路','1','202609','202609','0',3)");
    // A report in the data file with a sub table.
    // (The sub table first: saving it writes the layout its master shares.)
    CKvqrData sub = MixedTable();
    sub.m_sNa = "一月";
    sub.SaveAllToDb(3, "1", false, db);
    CKvqrData report = MixedTable();
    report.m_sNa = report.m_sTableNa = "月报";
    report.SaveAllToDb(3, QString(), false, db);
    if (CKvqrTree* tree = Tree()) tree->OnRefresh();
  }
  void TearDown() override {
    KvSetCommandRunHook({});
    CKvqrView::s_contextMenuHook = nullptr;
    answerer.reset();
    ProgramTest::TearDown();
  }
  // The administrator holds the fee windows' rights and may post today.
  QStringList FeeRights() const override { return {"1206", "1207", "1208", "1209", "1210", "1211"}; }

  // ---- Windows ----------------------------------------------------------------------

  CKvqrTree* Tree() const { return main ? main->findChild<CKvqrTree*>() : nullptr; }

  // Opens the window the way the user does: its entry selected in the
  // template box's list, then 打开 (the box hides, as it does then).
  CKvDocumentBase* OpenFeeWindow(int templateId) {
    main->GetTemplateBox()->SelectModule(0);
    if (!SelectTemplateEntry(templateId) || !main->RouteCommand(57601)) return nullptr;
    QApplication::processEvents();
    return GetWtDataType()->FindTemplate(templateId)->GetDocuments().value(0);
  }
  // The template box's list with the entry of `templateId` selected.
  static bool SelectTemplateEntry(int templateId) {
    CWtDataType* fee = GetWtDataType();
    CKvDocTemplate* t = fee ? fee->FindTemplate(templateId) : nullptr;
    CKvTemplateList* list = fee ? fee->GetTemplateList() : nullptr;
    if (!t || t->m_entries.isEmpty() || !list) return false;
    const int index = fee->GetEntryIndex(templateId, t->m_entries[0].nEntryId);
    if (index < 0) return false;
    list->Logic()->SetSelection({index});
    list->PushSelection();
    return true;
  }
  // A new report; with cells: the mixed table, a cell current and nothing
  // selected (the cell's text can be edited in its dialog).
  CKvDocumentBase* OpenNewReport(bool withCells) {
    CKvDocumentBase* doc = GetQrDataType()->OpenReport(QString(), true, -1, QString(), false);
    if (auto* qr = qobject_cast<CKvqrDoc*>(doc); qr && withCells) {
      qr->m_qrData = MixedTable();
      for (CKvViewBase* v : qr->GetViews()) v->OnInitialUpdate();
      QApplication::processEvents();
      if (CKvqrView* pane = ActivePane()) {
        pane->setFocus();
        QTest::keyClick(pane, Qt::Key_Down);
        QTest::keyClick(pane, Qt::Key_Right);
      }
    }
    QApplication::processEvents();
    return doc;
  }
  // A table whose lines are of every style (none, thin, thick), around and
  // inside the selected areas, so that the line presets find lines to change.
  static CKvqrData MixedTable() {
    CKvqrData t = qrtest::MakeTable(4, 3);
    for (qsizetype i = 0; i < t.m_arLineStyle.size(); ++i)
      t.m_arLineStyle[i] = {int(i % 3), int((i + 1) % 3)};
    t.m_arCell[0] = "收入";
    t.m_arCell[3] = "12";
    return t;
  }
  // An area of cells selected from the keyboard (Shift and the arrows).
  void SelectArea() {
    CKvqrView* pane = ActivePane();
    if (!pane) return;
    pane->setFocus();
    QTest::keyClick(pane, Qt::Key_Down);
    QTest::keyClick(pane, Qt::Key_Right);
    QTest::keyClick(pane, Qt::Key_Right, Qt::ShiftModifier);
    QTest::keyClick(pane, Qt::Key_Down, Qt::ShiftModifier);
    QApplication::processEvents();
  }
  CKvqrView* ActivePane() const { return dynamic_cast<CKvqrView*>(main->GetActiveView()); }

  // Two receipts of the day posted through the entry form, as the cashier
  // does it (the second makes 全选 in the receipt list select more).
  bool PostReceipt() {
    auto* doc = qobject_cast<CWtywDoc*>(OpenFeeWindow(220));
    EXPECT_TRUE(doc);
    if (!doc) return false;
    if (auto* frame = qobject_cast<CWtywChildFrm*>(doc->GetFrames().value(0))) frame->FocusEntryForm();
    QApplication::processEvents();
    auto* form = dynamic_cast<CWtywFrmView*>(doc->FindView(1));
    if (!form) return false;
    for (const char* customer : {"0001", "0002"}) {
      QTest::keyClicks(form->Control(WTYW_CUSTOMER), customer);
      QTest::keyClicks(form->Control(WTYW_PERIODS), "1");
      boxes.Queue(KVID_NO);  // "存盘成功，要套打收据吗？"
      QTest::mouseClick(qobject_cast<QPushButton*>(form->Control(WTYW_OK)), Qt::LeftButton);
      QApplication::processEvents();
    }
    CloseAll();
    return QueryLong(owned->GetYearDatabase(), "Select Count(*) From PDS") == 2;
  }
  // The business window with the day's first receipt selected in its list;
  // the list (receiptList) or the entry form is the active pane.
  bool OpenBusinessWindow(bool receiptList) {
    auto* doc = qobject_cast<CWtywDoc*>(OpenFeeWindow(220));
    if (!doc) return false;
    auto* list = dynamic_cast<CWtywListView*>(doc->FindView(0));
    if (!list || list->GetListCtrl()->GetItemCount() < 1) return false;
    list->GetListCtrl()->SelectOnly(0);
    if (receiptList) {
      list->GetListCtrl()->setFocus();
    } else if (auto* frame = qobject_cast<CWtywChildFrm*>(doc->GetFrames().value(0))) {
      frame->FocusEntryForm();
    }
    QApplication::processEvents();
    return receiptList ? main->GetActiveView() == list : main->GetActiveView() == doc->FindView(1);
  }
  bool OpenFeeList(int templateId) {
    auto* doc = dynamic_cast<CKvDoc*>(OpenFeeWindow(templateId));
    return doc && doc->GetRowCount() > 0;
  }
  // The operation log, opened as the user does: 系统 → 查看日志 (the query
  // answers with this run's task).
  bool OpenLog() {
    QMenu* menu = MenuOfTitle("系统(&X)");
    if (!menu) return false;
    emit menu->aboutToShow();
    for (QAction* a : menu->actions())
      if (a->text() == "查看日志 ..." && a->isEnabled()) a->trigger();
    QApplication::processEvents();
    return qobject_cast<CKvLogDoc*>(main->GetActiveDocument()) != nullptr;
  }
  // The log as above, with 客户台账 opened beside it and minimised, the log
  // active again.
  bool OpenLogBesideAMinimisedWindow() {
    if (!OpenLog()) return false;
    QMdiSubWindow* log = main->GetMdiArea()->activeSubWindow();
    if (!ProgramTest::OpenFeeWindow(221)) return false;
    QMdiSubWindow* ledger = main->GetMdiArea()->activeSubWindow();
    if (!log || !ledger || ledger == log) return false;
    ledger->showMinimized();
    main->GetMdiArea()->setActiveSubWindow(log);
    QApplication::processEvents();
    return ledger->isMinimized() && main->GetMdiArea()->activeSubWindow() == log;
  }
  // The document area lays its minimised windows out in their row again a
  // moment after it was resized while a window was maximised or the windows
  // were tiled (a timer of its own, started by the windows this state opens
  // or by the 平铺 run before the state was brought up again). That
  // arrangement is let come now, so that it falls on no command after:
  // before 排列图标 it would have put the icon back already.
  bool SettleDocumentArea() {
    QMdiArea* area = main->GetMdiArea();
    return QTest::qWaitFor([area] { return QAbstractEventDispatcher::instance()->registeredTimers(area).isEmpty(); },
                           5000);
  }
  // The minimised window's icon moved out of its row, as the last step of
  // the state, the document area settled first: 排列图标 has an icon to
  // arrange, and nothing but a command puts it back.
  bool MoveIconOutOfRow() {
    if (!SettleDocumentArea()) return false;
    QMdiSubWindow* icon = nullptr;
    for (QMdiSubWindow* w : main->GetMdiArea()->subWindowList())
      if (w->isMinimized()) icon = w;
    if (!icon) return false;
    const QPoint moved(icon->x() + 40, 0);
    icon->move(moved);
    QApplication::processEvents();
    return SettleDocumentArea() && icon->pos() == moved;
  }

  // 查找 chosen from the 编辑 menu, its dialog answered with `text` and OK:
  // the active view holds a search text after it, and 查找下一个 is
  // enabled.
  bool FindText(const QString& text) {
    answerer->paused = true;
    uitest::WhenModal([text](QWidget* w) {
      if (auto* dlg = qobject_cast<CKvFindDlg*>(w)) {
        dlg->GetFindCombo()->setEditText(text);
        QTest::mouseClick(static_cast<QPushButton*>(dlg->GetDlgItem(IDOK)), Qt::LeftButton);
      } else if (auto* dlg = qobject_cast<CKvListFindDlg*>(w)) {
        dlg->GetCombo()->setEditText(text);
        QTest::mouseClick(static_cast<QPushButton*>(dlg->GetDlgItem(IDOK)), Qt::LeftButton);
      }
      if (auto* other = qobject_cast<QDialog*>(QApplication::activeModalWidget())) other->reject();
    });
    const bool ran = main->GetCommands()->ExecuteIfEnabled(ID_EDIT_FIND);
    QApplication::processEvents();
    answerer->paused = false;
    CKvIdle::RunNow();
    CKvCmdUI next(ID_EDIT_REPEAT);
    KvRouteUpdate(main->GetCommandChain(), next);
    return ran && next.IsEnabled();
  }
  // The cell found and the one right of it selected from the keyboard, so
  // that there is something to copy.
  bool SelectTwoCells() {
    ActivateMain();
    CKvViewBase* view = main->GetActiveView();
    if (!view || !view->GetWidget()) return false;
    QWidget* focus = QApplication::focusWidget();
    if (!focus) return false;
    QTest::keyClick(focus, Qt::Key_Right, Qt::ShiftModifier);
    QApplication::processEvents();
    CKvIdle::RunNow();
    CKvCmdUI copy(ID_EDIT_COPY);
    KvRouteUpdate(main->GetCommandChain(), copy);
    return copy.IsEnabled();
  }

  // 101 holds every right of the file (the shared ones and every module's),
  // logged in again so that they count.
  bool HoldEveryRight() {
    CKvAccountSet* acc = owned->GetAccountSet();
    if (acc->GetOperatorNo() == "101" && owned->HasExportRight() && owned->HasRight("1201")) return true;
    QStringList codes, names;
    owned->GetPermissionList(codes, names);
    CKvDatabase* db = owned->GetYearDatabase();
    for (const QString& code : codes)
      if (QueryLong(db, "Select Count(*) From PWR Where OPNO='101' And PWR=?", {code}) == 0)
        db->Execute("Insert Into PWR(OPNO,PWR) Values('101',?)", {code});
    return LogInAs("101", true) && owned->HasExportRight() && owned->HasRight("1201");
  }
  // Sub table 1 of report 3 with two texts typed into cells and the second
  // undone (a step to undo and one to redo) and an area of cells selected.
  bool OpenSubTableAtWork() {
    auto* doc = qobject_cast<CKvqrDoc*>(GetQrDataType()->OpenReport(QString(), true, 3, "1", false));
    QApplication::processEvents();
    CKvqrView* pane = ActivePane();
    if (!doc || !pane || !doc->m_bSubTable) return false;
    pane->setFocus();
    // Below the master's texts, in cells that take sub-table texts.
    QTest::keyClick(pane, Qt::Key_Down);
    QTest::keyClick(pane, Qt::Key_Down);
    QTest::keyClicks(pane, "7");
    QTest::keyClick(pane, Qt::Key_Return);
    QTest::keyClicks(pane, "8");
    QTest::keyClick(pane, Qt::Key_Return);
    Press(QKeySequence("Ctrl+Z"));
    SelectArea();
    return doc->CanUndo() && doc->CanRedo() && doc->m_qrData.m_nSelMode == 2;
  }
  bool OpenReadOnlyReport() {
    auto* doc = qobject_cast<CKvqrDoc*>(GetQrDataType()->OpenReport(QString(), true, 3, QString(), true));
    QApplication::processEvents();
    return doc && doc->m_bReadOnly && ActivePane();
  }
  bool OpenStoredReport() {
    auto* doc = qobject_cast<CKvqrDoc*>(GetQrDataType()->OpenReport(QString(), true, 3, QString(), false));
    QApplication::processEvents();
    SelectArea();
    return doc && ActivePane() && doc->m_qrData.m_nSelMode == 2;
  }

  // Logs in again (文件 → 操作环境注册) as operator `opno`, or `again` as
  // the same one (the new file's operator 102 has no password and every
  // right but the administration's; the report tree's commands are his, not
  // the administrator's).
  bool LogInAs(const QString& opno, bool again = false) {
    CKvAccountSet* acc = owned->GetAccountSet();
    if (acc->GetOperatorNo() == opno && !again) return true;
    if (answerer) answerer->paused = true;
    uitest::WhenModal([opno](QWidget* w) {
      auto* dlg = qobject_cast<CKvOpenDataDlg*>(w);
      if (!dlg) {
        if (auto* other = qobject_cast<QDialog*>(w)) other->reject();
        return;
      }
      QComboBox* operators = dlg->GetOperatorList();
      const int i = operators->findText(opno + ' ', Qt::MatchStartsWith);
      if (i >= 0) operators->setCurrentIndex(i);
      dlg->GetPasswordEdit()->setText("");
      dlg->accept();
      if (dlg->isVisible()) dlg->reject();
    });
    const bool ran = main->RouteCommand(43100);
    QApplication::processEvents();
    if (answerer) answerer->paused = false;
    return ran && acc->GetOperatorNo() == opno;
  }
  // The report tab with report 3 selected in the tree (which has the
  // keyboard, as after a click on the report), and a report added
  // to the catalogue since (by another program on the same file): the tree
  // learns it on 刷新.
  bool ShowReportTree() {
    main->GetTemplateBox()->SelectModule(1);
    CKvqrTree* tree = Tree();
    if (!tree) return false;
    tree->m_arSelPath = QStringList{"3"};
    tree->Refill();
    tree->setFocus();
    CKvqrData other = MixedTable();
    other.m_sNa = other.m_sTableNa = "季报";
    CKvDatabase* db = owned->GetYearDatabase();
    other.SaveAllToDb(int(QueryLong(db, "Select Max(nNo) From qrInfo7")) + 1, QString(), false, db);
    return tree->GetSelectedItem() && tree->GetSelectedItem()->text() == "(3)月报";
  }

  // Ctrl+C on the tree's selection: 粘贴 and 粘贴子表结构 can run.
  bool CopyInTree() {
    CKvqrTree* tree = Tree();
    tree->setFocus();
    QTest::keyClick(tree, Qt::Key_C, Qt::ControlModifier);
    std::unique_ptr<QMenu> menu(tree->CreateContextMenu());
    for (QAction* a : menu->actions())
      if (KvActionId(a) == ID_EDIT_PASTE) return a->isEnabled();
    return false;
  }

  // Closes every window, as the templates close their documents: without a
  // question.
  void CloseAll() {
    for (CKvDocTemplateBase* t : owned->GetDocTemplates()) t->CloseAllDocuments();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QApplication::processEvents();
  }

  // ---- The main frame alone -------------------------------------------------------------

  static QStringList MenuTitles(QMenuBar* bar) {
    QStringList out;
    for (QAction* a : bar->actions())
      if (a->isVisible()) out << a->text();
    return out;
  }
  struct FrameLook {
    QStringList titles;
    QList<bool> bars;  // each bar of the main frame shown, then the template box
    int tab = -1;
    bool operator==(const FrameLook&) const = default;
  };
  FrameLook MainFrameLook() const {
    FrameLook look;
    look.titles = MenuTitles(main->menuBar());
    for (QWidget* bar : KvMainFrameBars(main)) look.bars << bar->isVisible();
    look.bars << main->GetTemplateBox()->isVisible();
    look.tab = main->GetTemplateBox()->GetCurSel();
    return look;
  }
  static std::string Describe(const FrameLook& l) {
    QStringList bars;
    for (bool b : l.bars) bars << (b ? "shown" : "hidden");
    return QString("menus [%1], bars [%2], tab %3").arg(l.titles.join(' '), bars.join(' ')).arg(l.tab).toStdString();
  }
  // After the windows of `what` closed the main frame is as it was alone.
  void ExpectMainFrameBack(const QString& what) {
    CKvIdle::RunNow();
    const FrameLook now = MainFrameLook();
    const FrameLook& expected = now.tab == aloneReportTab.tab ? aloneReportTab : alone;
    EXPECT_TRUE(now == expected) << "the main frame did not come back after " << what.toStdString() << ": "
                              << Describe(now) << " instead of " << Describe(expected);
  }
  // What a bar command of the main frame hid (or showed) is shown as it was.
  void RestoreMainFrameBars() {
    const QList<QWidget*> bars = KvMainFrameBars(main);
    for (int i = 0; i < bars.size() && i + 1 < alone.bars.size(); ++i) bars[i]->setVisible(alone.bars[i]);
    main->GetTemplateBox()->setVisible(alone.bars.last());
  }

  // ---- What a command may change ------------------------------------------------------------

  using Look = std::map<std::string, QByteArray>;

  static QByteArray Hash(const QByteArray& bytes) {
    return QCryptographicHash::hash(bytes, QCryptographicHash::Md5).toHex();
  }
  static QByteArray ReportPrint(CKvqrDoc* doc) {
    QByteArray bytes;
    {
      QBuffer buffer(&bytes);
      buffer.open(QIODevice::WriteOnly);
      try {
        CKvqrData copy = doc->m_qrData;
        CKvArchiveWriter ar(&buffer);
        copy.WriteArchive(ar);
        ar.Flush();
      } catch (...) {
        bytes = "(no table)";
      }
    }
    const CKvqrData& d = doc->m_qrData;
    QString state = QString("%1 %2 %3 %4 %5 %6 %7 %8 %9")
                        .arg(d.m_nCurCol)
                        .arg(d.m_nCurRow)
                        .arg(d.m_nSelMode)
                        .arg(doc->GetEditState())
                        .arg(doc->m_undoStack.size())
                        .arg(doc->m_redoStack.size())
                        .arg(doc->IsModified())
                        .arg(doc->m_bPrintByRow)
                        .arg(doc->m_bPrintByColumn);
    for (const KvqrRect& r : d.m_arSelAreas) state += QString(" %1,%2,%3,%4").arg(r.left).arg(r.top).arg(r.right).arg(r.bottom);
    for (int c : doc->m_nChanges) state += QString(" %1").arg(c);
    state += doc->m_qrData.m_sWritePsd + doc->m_qrData.m_sReadPsd;
    return Hash(bytes + state.toUtf8());
  }
  static QByteArray DocumentPrint(CKvDocumentBase* doc) {
    QString s = QString("%1|%2|%3|%4|").arg(doc->metaObject()->className(), doc->GetTitle(), doc->GetPathName())
                    .arg(doc->CKvDocumentBase::IsModified());
    if (auto* qr = qobject_cast<CKvqrDoc*>(doc)) return s.toUtf8() + ReportPrint(qr);
    if (auto* form = dynamic_cast<CKvDoc*>(doc)) {
      s += QString("%1|%2").arg(form->GetRowCount()).arg(form->GetRowsVersion());
      for (int r = 0; r < form->GetRowCount() && r < 200; ++r) s += form->GetRow(r).join('\t') + '\n';
    }
    return Hash(s.toUtf8());
  }
  QByteArray Files() const {
    QStringList out;
    QDirIterator it(kvtest::TempRoot(), QDir::Files | QDir::Hidden | QDir::NoDotAndDotDot, QDirIterator::Subdirectories);
    while (it.hasNext()) {
      const QFileInfo f(it.next());
      out << QString("%1 %2 %3").arg(f.filePath()).arg(f.size()).arg(f.lastModified().toMSecsSinceEpoch());
    }
    out.sort();
    return Hash(out.join('\n').toUtf8());
  }
  static QByteArray Clipboard() {
    const QMimeData* data = QGuiApplication::clipboard()->mimeData();
    QByteArray all;
    if (data)
      for (const QString& f : data->formats()) all += f.toUtf8() + ':' + data->data(f) + '\n';
    return Hash(all);
  }
  Look Read() {
    CKvIdle::RunNow();
    Look look;
    QStringList windows;
    for (QMdiSubWindow* w : main->GetMdiArea()->subWindowList())
      windows << QString("%1 %2 %3 %4,%5").arg(quintptr(w)).arg(w->windowTitle()).arg(w->windowState()).arg(w->x()).arg(w->y());
    look["windows"] = windows.join('\n').toUtf8();
    look["active window"] = QByteArray::number(quintptr(main->MDIGetActive()));
    QByteArray docs;
    for (CKvDocTemplateBase* t : owned->GetDocTemplates())
      for (CKvDocumentBase* d : t->GetDocuments()) docs += DocumentPrint(d) + '\n';
    look["documents"] = docs;
    const QImage picture = main->grab().toImage();
    look["view (the picture of the window)"] =
        Hash(QByteArray(reinterpret_cast<const char*>(picture.constBits()), picture.sizeInBytes()));
    look["focus"] = QByteArray::number(quintptr(QApplication::focusWidget()));
    QByteArray checks;
    for (int id : main->GetCommands()->Ids())
      if (QAction* a = main->GetCommands()->FindAction(id); a->isChecked()) checks += QByteArray::number(id) + ' ';
    look["check marks"] = checks;
    QByteArray bars;
    for (QToolBar* b : main->findChildren<QToolBar*>()) bars += b->isVisible() ? '1' : '0';
    for (QStatusBar* b : main->findChildren<QStatusBar*>()) bars += b->isVisible() ? '1' : '0';
    look["bars"] = bars;
    look["menus"] = MenuTitles(main->menuBar()).join(' ').toUtf8();
    look["clipboard"] = Clipboard();
    look["files"] = Files();
    look["messages"] = QByteArray::number(boxes.Calls().size());
    look["dialogs"] = QByteArray::number(answerer->shown);
    look["closing the program"] = QByteArray::number(answerer->closes);
    return look;
  }
  static QStringList Changes(const Look& before, const Look& after) {
    QStringList out;
    for (const auto& [channel, value] : before)
      if (after.at(channel) != value) out << QString::fromStdString(channel);
    return out;
  }

  // ---- The walk ---------------------------------------------------------------------------------

  static void CollectMenu(QMenu* menu, QList<QAction*>* out) {
    for (QAction* a : menu->actions()) {
      if (a->menu()) CollectMenu(a->menu(), out);
      else if (KvActionId(a) > 0) out->append(a);
    }
  }
  static bool Handled(const KvCmdChain& chain, int id) {
    for (CKvCmdTarget* t : chain)
      if (t->HasCommandHandler(id)) return true;
    return false;
  }

  // What the user can reach now: the menu bar, the visible tool bars of the
  // main frame and of the active window (the format bar among them), the
  // keys in force, the frame's context menu, the active sheet's context
  // menu and, where asked, the report tree's.
  QList<Item> Collect(const State& state) {
    CKvIdle::RunNow();
    CKvCommandSet* commands = main->GetCommands();
    const KvCmdChain chain = main->GetCommandChain();
    QList<Item> items;
    auto commandItem = [&](Source source, int id) {
      CKvCmdUI ui(id);
      KvRouteUpdate(chain, ui);
      items.append({source, id, ui.IsEnabled(), Handled(chain, id)});
    };
    QList<QAction*> menuItems;
    for (QAction* a : main->menuBar()->actions()) {
      if (!a->isVisible()) continue;  // a menu of the main frame a window hides
      if (a->menu()) CollectMenu(a->menu(), &menuItems);
      else if (KvActionId(a) > 0) menuItems.append(a);
    }
    for (QAction* m : menuItems) {
      EXPECT_EQ(commands->FindAction(KvActionId(m)), m) << "a menu item outside the routing: " << KvActionId(m);
      commandItem(kMenuBar, KvActionId(m));
    }
    for (QToolBar* bar : main->findChildren<QToolBar*>()) {
      if (!bar->isVisibleTo(main)) continue;
      for (QAction* b : bar->actions()) {
        const int id = KvActionId(b);
        if (id <= 0) continue;
        // A tool button and the menu item of its command are one action:
        // the same routing, the same state.
        EXPECT_EQ(commands->FindAction(id), b) << "a tool button outside the routing: " << id;
        commandItem(kToolBar, id);
      }
    }
    for (int id : commands->Ids())
      if (!commands->FindAction(id)->shortcuts().isEmpty()) commandItem(kKey, id);
    std::unique_ptr<QMenu> frameMenu(main->CreateFrameContextMenu());
    if (frameMenu) {
      ExpectContextMenu(frameMenu.get(), kFrameContextMenu, "the main frame's context menu", state);
      QList<QAction*> entries;
      CollectMenu(frameMenu.get(), &entries);
      for (QAction* a : entries) commandItem(kFrameMenu, KvActionId(a));
    }
    if (CKvqrView* pane = ActivePane(); pane && pane->Geometry().HasCells()) {
      std::unique_ptr<QMenu> menu(pane->CreateSheetContextMenu(nullptr));
      EXPECT_TRUE(menu) << "no context menu 305";
      if (menu) ExpectContextMenu(menu.get(), kSheetContextMenu, "the sheet's context menu", state);
      KvCmdChain sheetChain = KvCommandChainFor(pane);
      sheetChain.prepend(pane);
      QList<QAction*> entries;
      if (menu) CollectMenu(menu.get(), &entries);
      for (QAction* a : entries)
        items.append({kSheetMenu, KvActionId(a), a->isEnabled(), Handled(sheetChain, KvActionId(a))});
    }
    if (state.tree) {
      CKvqrTree* tree = Tree();
      EXPECT_TRUE(tree) << "no report tree";
      if (tree) {
        std::unique_ptr<QMenu> menu(tree->CreateContextMenu());
        KvCmdChain treeChain = KvCommandChainFor(tree);
        treeChain.prepend(tree);
        QList<QAction*> entries;
        if (menu) CollectMenu(menu.get(), &entries);
        EXPECT_FALSE(entries.isEmpty()) << "the report tree has no menu";
        for (QAction* a : entries)
          items.append({kTreeMenu, KvActionId(a), a->isEnabled(), Handled(treeChain, KvActionId(a))});
      }
    }
    return items;
  }

  static bool IsCommandSetSource(Source s) { return s == kMenuBar || s == kToolBar || s == kKey || s == kFrameMenu; }
  static QString SourceName(Source s) {
    switch (s) {
      case kSheetMenu: return "the sheet's context menu";
      case kTreeMenu: return "the report tree's menu";
      default: return "the menu bar, a bar or a key";
    }
  }

  // Runs the item the way the user does: its key, its action (menu item
  // and button are one), or the entry of its context menu.
  void Run(const Item& item, const Key* key) {
    if (key) {
      Press(key->sequence);
    } else if (IsCommandSetSource(item.source)) {
      main->GetCommands()->FindAction(item.id)->trigger();
    } else if (item.source == kSheetMenu) {
      CKvqrView* pane = ActivePane();
      ASSERT_TRUE(pane);
      const int id = item.id;
      CKvqrView::s_contextMenuHook = [id](QMenu*, const QPoint&) { return id; };
      pane->OnContextMenu(pane->mapToGlobal(pane->rect().center()));
      CKvqrView::s_contextMenuHook = nullptr;
    } else {
      CKvqrTree* tree = Tree();
      ASSERT_TRUE(tree);
      answerer->choose = item.id;
      answerer->chosen = false;
      tree->setFocus();
      QContextMenuEvent event(QContextMenuEvent::Keyboard, QPoint(5, 5), tree->mapToGlobal(QPoint(5, 5)));
      QApplication::sendEvent(tree, &event);
      answerer->choose = 0;
      EXPECT_TRUE(answerer->chosen) << "the report tree's menu did not offer " << item.id;
    }
  }
  // A key pressed and let go on the widget that has the keyboard in the
  // main window (the window itself when no widget has it), the window
  // active, as the user's key comes: after the idle work has shown what
  // is enabled.
  void Press(const QKeySequence& key) {
    ActivateMain();
    CKvIdle::RunNow();
    EXPECT_EQ(QApplication::activeWindow(), main) << "the main window is not active for the key "
                                                  << key.toString().toStdString();
    QWidget* target = QApplication::focusWidget();
    if (!target || target->window() != main) target = main;
    QTest::keyClick(target, key[0].key(), key[0].keyboardModifiers());
  }
  void Settle() {
    for (int i = 0; i < 3; ++i) {
      QApplication::processEvents();
      QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    answerer->CloseLeftovers();
    QApplication::processEvents();
  }

  // The main window active again (a dialog or the log-in took it away), so
  // that the keyboard is where the window keeps it.
  void ActivateMain() {
    if (QApplication::activeWindow() == main) return;
    main->activateWindow();
    QApplication::processEvents();
  }

  // One run of the walk: an item, pressed by its key when there is one.
  struct WalkRun {
    Item item;
    const Key* key = nullptr;
    bool own = false;  // the focused widget's own key, not the window's
    const MenuLine* menu = nullptr;  // chosen from the menu bar: this item
  };
  // Keys the focused widget takes before the window's table, as designed:
  // the template box's list and tree (the main frame alone) keep the keys
  // of their own table while they have the keyboard: 新增 Ctrl+N, 打开
  // Ctrl+O and 计算器 F12, which come to what the main frame's 新建, 打开
  // and 计算器 do with the box shown (the selected entry added or opened,
  // the calculator). Their command and whether the widget enables it; id 0
  // for a key of the window's table.
  struct OwnKeyOfFocus {
    int id = 0;
    bool enabled = false;
  };
  OwnKeyOfFocus OwnKey(const QKeySequence& key) const {
    static const std::map<QKeySequence, int> kBoxKeys = {
        {QKeySequence("Ctrl+N"), ID_NEW_ITEM},
        {QKeySequence("Ctrl+O"), ID_OPEN_ITEM},
        {QKeySequence("F12"), ID_CALCULATOR},
    };
    QWidget* focus = QApplication::focusWidget();
    const auto it = kBoxKeys.find(key);
    if (!focus || it == kBoxKeys.end() || !main->GetTemplateBox()->isAncestorOf(focus)) return {};
    for (QWidget* w = focus; w; w = w->parentWidget()) {
      // The calculator is never greyed there.
      if (auto* list = dynamic_cast<CKvListCtrl*>(w))
        return {it->second, it->second == ID_CALCULATOR || list->IsCommandEnabled(it->second)};
      if (auto* tree = dynamic_cast<CKvTreeCtrl*>(w))
        return {it->second, it->second == ID_CALCULATOR || tree->IsCommandEnabled(it->second)};
    }
    return {};
  }

  bool Reset(const State& state, int lastCommand) {
    CloseAll();
    if (lastCommand == 43120 || lastCommand == 43121 || lastCommand == 43101) RestoreMainFrameBars();
    ExpectMainFrameBack(QString("%1 in %2").arg(lastCommand).arg(state.name));
    RestoreMainFrameBars();
    if (main->GetTemplateBox()->GetCurSel() != alone.tab) main->GetTemplateBox()->SelectModule(alone.tab);
    return Open(state);
  }
  // Cells on the clipboard (so that pasting can run and copying changes
  // it), then the state.
  static bool Open(const State& state) {
    QGuiApplication::clipboard()->setText("1\t2\n");
    QApplication::processEvents();
    return state.open();
  }

  struct Seen {
    bool enabled = false;
    bool handled = false;
    bool ran = false;  // run while enabled
  };
  // A command of the window's tables, seen in a state.
  void Touch(const QString& window, int id, const KvCmdChain& chain) {
    Seen& seen = m_seen[{window, id, false}];
    seen.handled = seen.handled || Handled(chain, id);
  }

  // ---- The menus ------------------------------------------------------------------------

  static QString MenuPath(const MenuLine& line) {
    return QString::fromUtf8(line.title) + '/' + QString::fromUtf8(line.text).replace('\t', ' ');
  }
  // The label an item shows in its menu, as the menu draws it: its text
  // and the key after a tab, whether the text names the key or the menu
  // adds one.
  static QString ShownLabel(const QMenu* menu, const QAction* a) {
    struct Drawn : QMenu {
      static auto Option() { return &Drawn::initStyleOption; }
    };
    QStyleOptionMenuItem option;
    (menu->*Drawn::Option())(&option, a);
    return option.text;
  }
  // The items of a menu as the user reads them once it opens: label and
  // command, the separators and the list of open windows left out.
  static QList<QPair<QString, int>> ItemsOf(QMenu* menu) {
    emit menu->aboutToShow();
    QList<QPair<QString, int>> items;
    for (QAction* a : menu->actions()) {
      if (a->isSeparator() || !a->isVisible() || a->property("kvWindowListEntry").toBool()) continue;
      items.append({ShownLabel(menu, a), KvActionId(a)});
    }
    return items;
  }
  static QList<QPair<QString, int>> ItemsOf(std::span<const MenuLine> lines, const QString& title) {
    QList<QPair<QString, int>> items;
    for (const MenuLine& line : lines)
      if (QString::fromUtf8(line.title) == title) items.append({QString::fromUtf8(line.text), line.id});
    return items;
  }
  static std::string Describe(const QList<QPair<QString, int>>& items) {
    QStringList out;
    for (const auto& [text, id] : items) out << QString("%1 %2").arg(QString(text).replace('\t', ' ')).arg(id);
    return out.join(", ").toStdString();
  }
  // The popup of a title the menu bar shows.
  QMenu* MenuOfTitle(const QString& title) const {
    for (QAction* a : main->menuBar()->actions())
      if (a->isVisible() && a->menu() && a->text() == title) return a->menu();
    return nullptr;
  }
  // Each menu of the bar holds the items of the written table, in its
  // order, each on its command, and nothing else.
  void ExpectMenus(const State& state) {
    const QList<MenuLine> lines = MenusOf(state.window, state.titles);
    for (const QString& title : state.titles) {
      QMenu* menu = MenuOfTitle(title);
      if (!menu) continue;  // the titles are checked apart
      const QList<QPair<QString, int>> shown = ItemsOf(menu);
      const QList<QPair<QString, int>> written = ItemsOf(lines, title);
      EXPECT_TRUE(shown == written) << "the menu " << title.toStdString() << " of " << state.name.toStdString()
                                    << " holds [" << Describe(shown) << "] instead of [" << Describe(written) << "]";
    }
  }
  void ExpectContextMenu(QMenu* menu, std::span<const MenuLine> lines, const char* what, const State& state) {
    const QList<QPair<QString, int>> shown = ItemsOf(menu);
    const QList<QPair<QString, int>> written = ItemsOf(lines, QString());
    EXPECT_TRUE(shown == written) << what << " in " << state.name.toStdString() << " holds [" << Describe(shown)
                                  << "] instead of [" << Describe(written) << "]";
  }
  // Chooses the item of the menu bar the way a click does: the menu
  // opens (its items up to date), then the item with the written text runs
  // whatever command the program put on it.
  void Choose(const MenuLine& line) {
    ActivateMain();
    CKvIdle::RunNow();
    QMenu* menu = MenuOfTitle(QString::fromUtf8(line.title));
    QAction* item = nullptr;
    if (menu) {
      emit menu->aboutToShow();
      for (QAction* a : menu->actions())
        if (a->text() == QString::fromUtf8(line.text)) item = a;
    }
    if (!item) {
      ADD_FAILURE() << "no menu item " << MenuPath(line).toStdString();
      return;
    }
    item->trigger();
  }

  void Walk(const State& state) {
    SCOPED_TRACE(state.name.toStdString());
    if (Tracing()) fprintf(stderr, "walk: state %s\n", qPrintable(state.name));
    CloseAll();
    ASSERT_TRUE(Open(state)) << "cannot bring up " << state.name.toStdString() << ": "
                              << boxes.Texts().join("|").toStdString();
    CKvIdle::RunNow();
    const QStringList titles = MenuTitles(main->menuBar());
    EXPECT_TRUE(titles == state.titles) << "the menu bar of " << state.name.toStdString() << ": "
                                        << titles.join(' ').toStdString() << " instead of "
                                        << state.titles.join(' ').toStdString();
    ExpectMenus(state);
    const QList<Item> items = Collect(state);
    EXPECT_FALSE(items.isEmpty());
    QSet<QPair<int, int>> done;
    QList<Item> toRun;
    for (const Item& item : items) {
      const QString name = QString("%1 %2").arg(item.id).arg(KvCommandName(item.id));
      Seen& seen = m_seen[{state.window, item.id, item.source == kTreeMenu}];
      seen.enabled = seen.enabled || item.enabled;
      seen.handled = seen.handled || item.handled;
      if (IsHelp(item.id)) {
        EXPECT_FALSE(item.enabled) << "help without a help file is offered: " << name.toStdString();
        continue;
      }
      if (!item.enabled) continue;
      EXPECT_TRUE(item.handled) << "enabled with nothing to run it: " << name.toStdString() << " ("
                                << SourceName(item.source).toStdString() << ")";
      const int kind = IsCommandSetSource(item.source) ? 0 : int(item.source);
      if (!done.contains({kind, item.id})) {
        done.insert({kind, item.id});
        toRun.append(item);
      }
    }
    // A command with a key in this window runs by its first key; every
    // other key (a command's second key, a key the focused widget takes for
    // itself) is pressed besides, and the keys of greyed commands last.
    ActivateMain();
    const QList<Key> keys = KeysOf(state.window, state.titles);
    const QList<MenuLine> menus = MenusOf(state.window, state.titles);
    const KvCmdChain chain = main->GetCommandChain();
    // The commands of the written tables are the window's too, whether or
    // not the program shows them.
    for (const Key& k : keys) Touch(state.window, k.id, chain);
    for (const MenuLine& line : menus) Touch(state.window, line.id, chain);
    // No command holds a key the window's table does not give it.
    for (int id : main->GetCommands()->Ids())
      for (const QKeySequence& shortcut : main->GetCommands()->FindAction(id)->shortcuts()) {
        const auto it = std::find_if(keys.begin(), keys.end(), [&](const Key& k) { return k.sequence == shortcut; });
        EXPECT_TRUE(it != keys.end() && it->id == id)
            << "the key " << shortcut.toString(QKeySequence::NativeText).toStdString() << " is on " << id << " "
            << KvCommandName(id).toStdString() << " in " << state.name.toStdString() << ", the table gives it to "
            << (it == keys.end() ? QString("no command") : QString("%1 %2").arg(it->id).arg(KvCommandName(it->id)))
                   .toStdString();
      }
    QList<WalkRun> runs;
    QList<const Key*> greyed;
    QSet<const Key*> pressed;
    for (const Item& item : toRun) {
      const Key* key = nullptr;
      if (IsCommandSetSource(item.source))
        for (const Key& k : keys)
          if (k.id == item.id && !OwnKey(k.sequence).id) {
            key = &k;
            break;
          }
      if (key) pressed.insert(key);
      // Each menu item is chosen from the menu bar once in each kind of
      // window; a command with a key runs by the key besides.
      QList<const MenuLine*> entries;
      if (IsCommandSetSource(item.source))
        for (const MenuLine& line : menus)
          if (line.id == item.id && !m_menuChosen.count({state.window, QString::fromUtf8(line.title), QString::fromUtf8(line.text)}))
            entries.append(&line);
      if (key || entries.isEmpty()) runs.append({item, key});
      for (const MenuLine* line : entries) runs.append({item, nullptr, false, line});
    }
    for (const Key& k : keys) {
      if (pressed.contains(&k)) continue;
      const OwnKeyOfFocus own = OwnKey(k.sequence);
      CKvCmdUI ui(k.id);
      KvRouteUpdate(chain, ui);
      if (!own.id && !ui.IsEnabled()) {
        greyed.append(&k);
        continue;
      }
      Item item{kKey, k.id, ui.IsEnabled(), Handled(chain, k.id)};
      if (own.id) item = {kKey, own.id, own.enabled, true};
      runs.append({item, &k, own.id != 0});
    }
    bool fresh = true;
    int last = 0;
    for (const auto& [item, key, own, menu] : runs) {
      const QString name = QString("%1 %2").arg(item.id).arg(KvCommandName(item.id));
      const std::string how =
          (key    ? QString("the key %1%2").arg(key->Name(), own ? " of the focused widget" : "")
           : menu ? QString("the menu item %1").arg(MenuPath(*menu))
                  : SourceName(item.source))
              .toStdString();
      if (!fresh) {
        if (!Reset(state, last)) {
          ADD_FAILURE() << "cannot bring up " << state.name.toStdString() << " again after " << last;
          return;
        }
      }
      if (Tracing()) fprintf(stderr, "walk: %s: %s (%s)\n", qPrintable(state.name), qPrintable(name), how.c_str());
      const Look before = Read();
      QAction* action = IsCommandSetSource(item.source) ? main->GetCommands()->FindAction(item.id) : nullptr;
      // A choice already in force (a check mark shown: the edit state, the
      // storage, an alignment) is chosen again without a change.
      const bool chosenAlready = action && action->isChecked();
      const bool inert = InertByDesign(item.id);
      m_ran.clear();
      if (menu)
        Choose(*menu);
      else
        Run(item, key);
      Settle();
      const QList<int> ran = m_ran;
      if (item.enabled) m_seen[{state.window, item.id, item.source == kTreeMenu}].ran = true;
      if (menu) {
        m_menuChosen.insert({state.window, QString::fromUtf8(menu->title), QString::fromUtf8(menu->text)});
        EXPECT_TRUE(!ran.isEmpty() && ran[0] == menu->id)
            << "the menu item " << MenuPath(*menu).toStdString() << " ran "
            << (ran.isEmpty() ? QString("nothing") : QString("%1 %2").arg(ran[0]).arg(KvCommandName(ran[0]))).toStdString()
            << " instead of " << name.toStdString() << " in " << state.name.toStdString();
      }
      const Look after = Read();
      const QStringList changed = Changes(before, after);
      if (Tracing()) fprintf(stderr, "  changed: %s\n", qPrintable(changed.join(", ")));
      last = item.id;
      if (key) {
        const QString first =
            ran.isEmpty() ? QString("nothing") : QString("%1 %2").arg(ran[0]).arg(KvCommandName(ran[0]));
        // The template box's tree shows its calculator itself.
        const bool shownByTree = own && item.id == ID_CALCULATOR && ran.isEmpty() && changed.contains("dialogs");
        if (item.enabled)
          EXPECT_TRUE((!ran.isEmpty() && ran[0] == item.id) || shownByTree)
              << "the key " << key->Name().toStdString() << " ran " << first.toStdString() << " instead of "
              << name.toStdString() << " in " << state.name.toStdString();
        else
          EXPECT_TRUE(ran.isEmpty()) << "the key " << key->Name().toStdString() << " of the greyed "
                                     << name.toStdString() << " ran " << first.toStdString() << " in "
                                     << state.name.toStdString();
      }
      if (ReadsOnly(item.id, state.window)) {
        EXPECT_FALSE(changed.contains("documents")) << "a command that only reads changed a document: "
                                                    << name.toStdString() << " (" << how << ") in "
                                                    << state.name.toStdString();
      }
      if (!item.enabled) {
        // A greyed key does nothing.
      } else if (kLinePresets.contains(item.id)) {
        // A line preset may find its lines there already: it must change
        // the lines in some state of the window.
        (changed.isEmpty() ? m_presetQuiet : m_presetWorked)[{state.window, item.id}] = true;
      } else {
        EXPECT_TRUE(!changed.isEmpty() || chosenAlready || inert || state.quiet.contains(item.id))
            << "does nothing: " << name.toStdString() << " (" << how << ") in " << state.name.toStdString();
      }
      // A dialog cancelled or a message answered leaves the window as it
      // was; anything else starts the next command from the state again.
      fresh = true;
      for (const QString& c : changed)
        if (c != "dialogs" && c != "messages" && c != "focus" && c != "closing the program") fresh = false;
    }
    // The keys of greyed commands run nothing. They are pressed one after
    // the other in the state; should what a key did besides (the focused
    // widget's own use of it) have enabled the command of a later one, the
    // state is brought up again first.
    for (const Key* key : greyed) {
      CKvIdle::RunNow();
      CKvCmdUI ui(key->id);
      KvRouteUpdate(main->GetCommandChain(), ui);
      if ((!fresh || ui.IsEnabled()) && !Reset(state, last)) {
        ADD_FAILURE() << "cannot bring up " << state.name.toStdString() << " again after " << last;
        return;
      }
      fresh = true;
      const QString name = QString("%1 %2").arg(key->id).arg(KvCommandName(key->id));
      if (Tracing())
        fprintf(stderr, "walk: %s: %s (the greyed key %s)\n", qPrintable(state.name), qPrintable(name),
                qPrintable(key->Name()));
      m_ran.clear();
      Press(key->sequence);
      Settle();
      EXPECT_TRUE(m_ran.isEmpty()) << "the key " << key->Name().toStdString() << " of the greyed " << name.toStdString()
                                   << " ran " << m_ran.value(0) << " " << KvCommandName(m_ran.value(0)).toStdString()
                                   << " in " << state.name.toStdString();
    }
    CloseAll();
    if (last == 43120 || last == 43121 || last == 43101) RestoreMainFrameBars();
    ExpectMainFrameBack(state.name);
    RestoreMainFrameBars();
  }

  // The style and alignment buttons of the format bar are always available
  // (they never grey) and change nothing in a report that cannot change
  // (read-only, or without rows and columns); the style buttons change
  // nothing where the sheet shows formulas or sub-table texts.
  bool InertByDesign(int id) const {
    static const QSet<int> kAlwaysAvailable = {32787, 43308, 43309, 43310, 43311, 43312, 43327, 43328,
                                                43329, 43330, 43331, 43332, 43333, 43334, 43335};
    if (!kAlwaysAvailable.contains(id)) return false;
    CKvqrView* pane = ActivePane();
    CKvqrDoc* doc = pane ? qobject_cast<CKvqrDoc*>(pane->GetDocument()) : nullptr;
    if (!doc) return false;
    if (doc->m_bReadOnly || !doc->HasCells()) return true;
    // Fonts live in the master texts alone: a formula or sub-table text
    // drops them.
    const bool style = id == 32787 || id == 43308 || id == 43309;
    return style && doc->GetEditState() != EDIT_MASTER_TEXT;
  }
  // Commands of a window's tables that no state can enable, as designed;
  // every other command of every window runs enabled in some state (the
  // report tree's menu, the tree's own, has none of these):
  // - the main frame's 复制 and 粘贴 buttons: the main frame's chain (no
  //   document window) has nothing to copy or paste;
  // - in every document window, 操作环境注册 (43100) and 系统参数 (44402):
  //   both want no document window open;
  // - the list commands 43012 and 43013 (the list control's Left and
  //   Right) and 43201 on the fee windows' tool bar and keys, and their
  //   keys F2 (44401) and F5 (43112): no handler in any fee window; Ctrl+Q
  //   (43125) prints a receipt again, in 收费业务 only;
  // - 排列图标 (57649) is the main frame's, the same in every document
  //   window: it runs in the operation log's state with a minimised window
  //   beside it, the only one that has one;
  // - the read-only table forms (客户台账, the fee lists, the operation
  //   log) are never in edit mode: nothing there is saved, made new,
  //   loaded from a text file, undone, cut, pasted, replaced, deleted or
  //   inserted; the fee lists are of one pane (F6 and Shift+F6 have
  //   nowhere to go);
  // - in 收费业务, the table-form documents' menu it shares: the window is
  //   never saved, loaded from a text file or opened twice, it has no
  //   properties, and its panes (a receipt list without a print format and
  //   an entry form) have no print, page setup, print preview, overlay
  //   printing, undo, replace or pastes into many cells, and the receipt
  //   list offers no clipboard (its menu drops cut, copy and paste).
  static bool NeverEnabled(const QString& window, int id) {
    if (window == "main frame") return id == 57634 || id == 57637;
    if (id == 43100 || id == 44402) return true;
    if (id == 43012 || id == 43013 || id == 43201 || id == 44401 || id == 43112) return window != "report";
    if (id == 43125) return window == "客户台账" || window == "收费明细表" || window == "欠费客户明细表";
    if (id == 57649) return window != "operation log";
    if (window == "收费业务")
      return QSet<int>{57603, 57604, 57605, 57607, 57609, 57634, 57635, 57637, 57641, 57643, 57644, 57648, 43400,
                       43401, 43402, 43403, 43404, 43405, 43408, 43414}
          .contains(id);
    if (IsTableFormWindow(window)) {
      static const QSet<int> kEditing = {57600, 57603, 43414, 57643, 57644, 57635, 57637,
                                         57641, 43007, 43401, 43402, 43403, 43404};
      return kEditing.contains(id) || id == 57680 || id == 57681;
    }
    return false;
  }

  static inline const QSet<int> kLinePresets = {43336, 43337, 43338, 43339, 43340, 43341, 43342, 43343, 33354};
  std::map<std::pair<QString, int>, bool> m_presetQuiet;
  std::map<std::pair<QString, int>, bool> m_presetWorked;
  void ExpectLinePresetsWorked() {
    for (const auto& [key, quiet] : m_presetQuiet)
      if (!m_presetWorked.count(key))
        ADD_FAILURE() << "does nothing in any state: " << key.second << " " << KvCommandName(key.second).toStdString()
                      << " in " << key.first.toStdString();
  }

  // Every command of a window's menus, bars, keys and context menus ran
  // enabled in some state of the window, but for those that cannot; and
  // those did not.
  void ExpectEveryCommandRan() {
    for (const auto& [key, seen] : m_seen) {
      const auto& [window, id, tree] = key;
      if ((!tree && NeverEnabled(window, id)) || IsHelp(id)) {
        EXPECT_FALSE(seen.ran) << "ran enabled, though the walk has it greyed in every state: " << id << " "
                               << KvCommandName(id).toStdString() << " in " << window.toStdString();
        continue;
      }
      if (seen.ran) continue;
      ADD_FAILURE() << (seen.handled ? "never ran enabled: " : "greyed in every state with nothing to run it: ") << id
                    << " " << KvCommandName(id).toStdString() << " in " << window.toStdString()
                    << (tree ? " (the report tree's menu)" : "");
    }
  }

  std::unique_ptr<DialogAnswerer> answerer;
  QList<int> m_ran;  // the commands run since the walk last cleared it
  FrameLook alone;           // the fee module's tab selected
  FrameLook aloneReportTab;  // the report module's
  std::map<std::tuple<QString, int, bool>, Seen> m_seen;
  std::set<std::tuple<QString, QString, QString>> m_menuChosen;  // window, title, text
};

TEST_F(CommandWalk, EveryWindowsCommandsDoSomethingOrAreGreyed) {
  ASSERT_TRUE(PostReceipt()) << boxes.Texts().join("|").toStdString() << " "
                             << QueryLong(owned->GetYearDatabase(), "Select Count(*) From PDS");
  boxes.Clear();
  // The walk runs every command in every state: what a command asks or
  // tells is its own affair here, and a box is answered as Esc answers it,
  // so that nothing is deleted or saved on the way.
  boxes.fallback = kvtest::MessageBoxRecorder::kEscAnswer;
  CKvIdle::RunNow();
  alone = MainFrameLook();
  main->GetTemplateBox()->SelectModule(1);
  CKvIdle::RunNow();
  aloneReportTab = MainFrameLook();
  main->GetTemplateBox()->SelectModule(alone.tab);
  answerer = std::make_unique<DialogAnswerer>(main);
  KvSetCommandRunHook([this](int id) { m_ran.append(id); });

  // The main menu with the fee module's settings menu; the report module
  // has none.
  const QStringList mainTitles = {"文件(&F)", "设置(&S)", "系统(&X)", "查看(&V)", "帮助(&H)"};
  const QStringList reportTabTitles = {"文件(&F)", "系统(&X)", "查看(&V)", "帮助(&H)"};
  const QStringList formTitles = {"文件(&F)", "编辑(&E)", "设置(&S)", "查看(&V)", "窗口(&W)", "帮助(&H)"};
  const QStringList reportTitles = {"文件(&F)", "编辑(&E)", "查看(&V)", "格式(&F)", "填制(&R)", "窗口(&W)", "帮助(&H)"};
  const State states[] = {
      {"the main frame alone, 收费业务 selected in the fee module's list", "main frame", mainTitles,
       [this] {
         main->GetTemplateBox()->SelectModule(0);
         return SelectTemplateEntry(220);
       },
       false,
       {{57600, "every fee window opens only: 新建 of its entry does nothing (the list's own 新增 is greyed)"}}},
      {"the main frame alone, report 3 selected in the report tree", "main frame", reportTabTitles,
       [this] { return ShowReportTree(); },
       true,
       {{57601, "the administrator opens no report from the tree (its 打开 is greyed for 101)"}}},
      {"收费业务 with the entry form active", "收费业务", formTitles, [this] { return OpenBusinessWindow(false); }},
      {"收费业务 with a receipt selected in its list", "收费业务", formTitles,
       [this] { return OpenBusinessWindow(true); }},
      {"客户台账 with rows", "客户台账", formTitles, [this] { return OpenFeeList(221); }},
      {"the operation log", "operation log", formTitles, [this] { return OpenLog(); }},
      // From here on 101 holds every right (the export of a table among
      // them), so that no command stays greyed for want of one.
      {"the main frame alone, 收费业务 selected in the fee module's list, 101 holding every right", "main frame",
       mainTitles,
       [this] {
         main->GetTemplateBox()->SelectModule(0);
         return HoldEveryRight() && SelectTemplateEntry(220);
       },
       false,
       {{57600, "every fee window opens only: 新建 of its entry does nothing (the list's own 新增 is greyed)"}}},
      {"收费业务 with a receipt found in its list, 101 holding every right", "收费业务", formTitles,
       [this] { return HoldEveryRight() && OpenBusinessWindow(true) && FindText("张"); }},
      {"客户台账 with a text found and two cells selected, 101 holding every right", "客户台账", formTitles,
       [this] { return HoldEveryRight() && OpenFeeList(221) && FindText("60") && SelectTwoCells(); }},
      {"收费明细表 with a text found and two cells selected, 101 holding every right", "收费明细表", formTitles,
       [this] { return HoldEveryRight() && OpenFeeList(222) && FindText("60") && SelectTwoCells(); }},
      {"欠费客户明细表 with a text found and two cells selected, 101 holding every right", "欠费客户明细表",
       formTitles, [this] { return HoldEveryRight() && OpenFeeList(223) && FindText("3") && SelectTwoCells(); }},
      {"the operation log with a text found and two cells selected, 客户台账 minimised beside it, 101 holding "
       "every right",
       "operation log", formTitles,
       [this] {
         return HoldEveryRight() && OpenLogBesideAMinimisedWindow() && FindText("打开文档") && SelectTwoCells() &&
                MoveIconOutOfRow();
       }},
      {"a new report with cells", "report", reportTitles, [this] { return OpenNewReport(true) != nullptr; }},
      {"a new report without cells", "report", reportTitles, [this] { return OpenNewReport(false) != nullptr; }},
      {"a report from the data file", "report", reportTitles, [this] { return OpenStoredReport(); }, false,
       {{57603, "the report is in the data file as it stands: saving it again writes the same rows"}}},
      {"a sub table with a selection and an undo step", "report", reportTitles,
       [this] { return OpenSubTableAtWork(); }},
      {"a read-only report", "report", reportTitles, [this] { return OpenReadOnlyReport(); }},
      // Last: the log-in stays.
      {"the main frame alone, report 3 selected in the report tree, operator 102 logged in", "main frame",
       reportTabTitles, [this] { return LogInAs("102") && ShowReportTree(); }, true},
      {"the main frame alone, report 3 copied in the report tree, operator 102 logged in", "main frame",
       reportTabTitles, [this] { return LogInAs("102") && ShowReportTree() && CopyInTree(); }, true,
       {{57634, "the report is on the clipboard already"}}},
  };
  for (const State& s : states) Walk(s);
  ExpectEveryCommandRan();
  ExpectLinePresetsWorked();
}

// F6 and Shift+F6 pass the keyboard between the business window's receipt
// list and its entry form, as in every window of several panes.
TEST_F(CommandWalk, F6PassesTheKeyboardBetweenTheBusinessWindowsPanes) {
  ASSERT_TRUE(PostReceipt());
  ASSERT_TRUE(OpenBusinessWindow(false));
  auto* doc = qobject_cast<CWtywDoc*>(main->GetActiveDocument());
  ASSERT_TRUE(doc);
  CKvViewBase* list = doc->FindView(0);
  CKvViewBase* form = doc->FindView(1);
  ASSERT_EQ(main->GetActiveView(), form);
  QTest::keyClick(QApplication::focusWidget(), Qt::Key_F6);
  EXPECT_EQ(main->GetActiveView(), list);
  EXPECT_TRUE(list->GetWidget()->isAncestorOf(QApplication::focusWidget()) ||
              list->GetWidget() == QApplication::focusWidget());
  QTest::keyClick(QApplication::focusWidget(), Qt::Key_F6, Qt::ShiftModifier);
  EXPECT_EQ(main->GetActiveView(), form);
  EXPECT_TRUE(form->GetWidget()->isAncestorOf(QApplication::focusWidget()));
  // A window of one pane has nowhere to go.
  CloseAll();
  ASSERT_TRUE(OpenFeeList(222));
  main->GetCommands()->Update(ID_NEXT_PANE);
  EXPECT_FALSE(main->GetCommands()->Action(ID_NEXT_PANE)->isEnabled());
}

}  // namespace
