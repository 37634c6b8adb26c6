// Menu tables by id.
#include <span>

#include "res/kvresources.h"

namespace {

// Context menu of every dialog.
const KvMenuLine kDialogContext[] = {
    {0, kvMenuPopup, "对话框"},
    {1, ID_HELP, "帮助(&H)\tF1"},
    {1, ID_CALCULATOR, "计算器\tF12"},
    {1, ID_CHANGE_BACKGROUND, "改变背景图案..."},
};

// Table-form documents: the popups merged into the main menu while a
// document window is open (file, edit, window).
const KvMenuLine kFormDocumentMenu[] = {
    {0, kvMenuPopup, "文件(&F)"},
    {1, 43100, "操作环境注册..."},
    {1, 43105, "操作员口令设置与更改..."},
    {1, 0, nullptr},
    {1, 57600, "新建(&N)\tCtrl+N"},
    {1, 57601, "打开(&O)...\tCtrl+O"},
    {1, 57603, "保存(&S)\tCtrl+S"},
    {1, 57604, "另存为(&L)"},
    {1, 43414, "从文本文档中载入 ..."},
    {1, 57602, "关闭(&C)\tCtrl+F4"},
    {1, 0, nullptr},
    {1, 43002, "计算器(D)...\tF12"},
    {1, 43123, "数据关系检测..."},
    {1, 0, nullptr},
    {1, 43400, "套打(&T)\tCtrl+T"},
    {1, 43408, "套打预览"},
    {1, 57607, "打印(&P)...\tCtrl+P"},
    {1, 57609, "打印预览(&V)"},
    {1, 57606, "打印设置(&R)..."},
    {1, 43124, "特殊打印设置 ..."},
    {1, 0, nullptr},
    {1, 57605, "页面设置(&L)..."},
    {1, 43405, "文档属性(&B)..."},
    {1, 0, nullptr},
    {1, 57665, "退出(&X)\tAlt+F4"},
    {0, kvMenuPopup, "编辑(&E)"},
    {1, 57643, "撤消(&U)\tCtrl+Z"},
    {1, 57644, "恢复撤消(&R)\tCtrl+Y"},
    {1, 0, nullptr},
    {1, 57634, "复制(&C)\tCtrl+C"},
    {1, 57635, "剪切(&T)\tCtrl+X"},
    {1, 57637, "粘贴(&P)\tCtrl+V"},
    {1, 43401, "在多个单元格内粘贴(&B)\tCtrl+B"},
    {1, 43402, "将此单元格内容在整栏粘贴\tCtrl+L"},
    {1, 43403, "在当前行处加一空行\tShift+Enter"},
    {1, 43404, "在当前行后加一空行\tCtrl+Enter"},
    {1, 43007, "删除(D)\tDelete"},
    {1, 57642, "全选(&L)\tCtrl+A"},
    {1, 0, nullptr},
    {1, 57636, "查找(&F)...\tCtrl+F"},
    {1, 57640, "查找下一个(&I)\tF3"},
    {1, 57641, "替换(&E)\tCtrl+H"},
    {0, kvMenuPopup, "窗口(&W)"},
    {1, 57648, "新建窗口(&N)"},
    {1, 57650, "层叠(&C)"},
    {1, 57651, "平铺(&T)"},
    {1, 57649, "排列图标(&A)"},
};
// The report window (resource 304): its frame menu, and the sheet's context
// menu 305.
const KvMenuLine kReportMenu[] = {
    {0, kvMenuPopup, "文件(&F)"},
    {1, 57600, "新建(&N)\tCtrl+N"},
    {1, 57601, "打开(&O)...\tCtrl+O"},
    {1, 57603, "保存(&S)\tCtrl+S"},
    {1, 57604, "另存为(&A)..."},
    {1, 57602, "关闭(&C)"},
    {1, 0, nullptr},
    {1, 43349, "表保存格式：文件"},
    {1, 32850, "表保存格式：数据库"},
    {1, 0, nullptr},
    {1, 43325, "逐行打印状态(&H)"},
    {1, 43326, "逐栏打印状态(&L)"},
    {1, 57607, "打印(&P)...\tCtrl+P"},
    {1, 57609, "打印预览(&V)"},
    {1, 57605, "打印页面设置(&L)..."},
    {1, 0, nullptr},
    {1, 57665, "退出(&X)"},
    {0, kvMenuPopup, "编辑(&E)"},
    {1, 57643, "撤消(&U)\tCtrl+Z"},
    {1, 57644, "恢复撤消(&R)\tCtrl+Y"},
    {1, 0, nullptr},
    {1, 57635, "剪切(&T)\tCtrl+X"},
    {1, 57634, "复制(&C)\tCtrl+C"},
    {1, 57637, "粘贴(&P)\tCtrl+V"},
    {1, 0, nullptr},
    {1, 33359, "单元格文本编辑 ...\tCtrl+Enter"},
    {1, 0, nullptr},
    {1, 43313, "母表正文编辑状态\tF2"},
    {1, 43314, "子表正文编辑状态\tF3"},
    {1, 43316, "取数公式编辑状态\tF4"},
    {1, 43315, "审核公式编辑状态"},
    {0, kvMenuPopup, "查看(&V)"},
    {1, 59392, "工具栏(&T)"},
    {1, 43306, "对话栏(&D)"},
    {1, 59393, "状态栏(&S)"},
    {0, kvMenuPopup, "格式(&F)"},
    {1, 43301, "字体 ..."},
    {1, 43303, "表线、背景色 ..."},
    {1, 43304, "单元格版面 ..."},
    {1, 43318, "单元格数值格式..."},
    {1, 0, nullptr},
    {1, 43305, "设置行高、栏宽 ..."},
    {1, 43302, "增加行、栏 ..."},
    {1, 43317, "删除行、栏 ..."},
    {0, kvMenuPopup, "填制(&R)"},
    {1, 43319, "报表计算(&R)...\tF5"},
    {1, 43320, "报表审核(&S)...\tF7"},
    {1, 43323, "报表汇总(&H)...\tF8"},
    {1, 0, nullptr},
    {1, 43119, "变量表..."},
    {1, 43324, "报表加密..."},
    {1, 0, nullptr},
    {1, 43002, "计算器(D)...\tF12"},
    {0, kvMenuPopup, "窗口(&W)"},
    {1, 57650, "层叠(&C)"},
    {1, 57651, "平铺(&T)"},
    {1, 57653, "拆分(&P)"},
    {0, kvMenuPopup, "帮助(&H)"},
    {1, 57670, "帮助主题(&H)\tF1"},
};

// Each command here is also in kReportMenu under the same id, so one command number serves the
// menu bar and the sheet's right-click menu; an id changed in one table has to change in the
// other. kMenus lists kReportMenu first, so a search by command, as in KvCommandName, meets that
// entry before this one. For 43319 it reads "报表计算(&R)...\tF5" there, drops the key text and the
// four characters "(&R)", and gives "报表计算...", the same name this shorter text would give.
const KvMenuLine kReportContext[] = {
    {0, kvMenuPopup, "KvqrMenu"},
    {1, 57643, "撤消(&U)\tCtrl+Z"},
    {1, 57644, "恢复撤消(&R)\tCtrl+Y"},
    {1, 0, nullptr},
    {1, 57635, "剪切(&T)\tCtrl+X"},
    {1, 57634, "复制(&C)\tCtrl+C"},
    {1, 57637, "粘贴(&P)\tCtrl+V"},
    {1, 0, nullptr},
    {1, 43319, "报表计算...\tF5"},
    {1, 0, nullptr},
    {1, 43301, "字体 ..."},
    {1, 43303, "表线、背景色 ..."},
    {1, 43304, "单元格版面 ..."},
    {1, 43318, "单元格数值格式..."},
    {1, 33359, "单元格文本编辑 ...\tCtrl+Enter"},
};

// Context menu of the table-form grid ("KvFormMenu"); the views add their
// own entries around these.
const KvMenuLine kFormContext[] = {
    {0, kvMenuPopup, "KvFormMenu"},
    {1, 57635, "剪切(&T)\tCtrl+X"},
    {1, 57634, "复制(&C)\tCtrl+C"},
    {1, 57637, "粘贴(&P)\tCtrl+V"},
};
// End of table-form documents.
// ---- List control, tree control, main frame ----
// Context menu of every list.
// Fee module: its settings menu, put on the menu bar while its tab is active.
const KvMenuLine kFeeSettings[] = {
    {0, kvMenuPopup, "设置(&S)"},
    {1, 44400, "客户目录 ..."},
    {1, 44402, "系统参数 ..."},
    {1, 44403, "客户类别 ..."},
    {1, 44404, "收费单位 ..."},
    {1, 44405, "业务日志 ..."},
};

// Offered by every list. Its new and open commands are ID_NEW_ITEM (43004) and ID_OPEN_ITEM
// (43005), not the document commands 57600 and 57601, although both pairs show Ctrl+N and Ctrl+O.
// The text after the tab is only a label: accelerators have tables of their own, so a changed key
// must be changed in both places. ID_INVERT_SELECTION is in no other menu, so without a string of
// its own KvCommandName takes its name from here: "反向选择(&F)\tCtrl+R" becomes "反向选择".
const KvMenuLine kListContext[] = {
    {0, kvMenuPopup, "列表框右键菜单"},
    {1, ID_NEW_ITEM, "新增(&N)...\tCtrl+N"},
    {1, ID_OPEN_ITEM, "打开(&O)...\tCtrl+O"},
    {1, ID_MODIFY_ITEM, "修改(&S)...\tCtrl+M"},
    {1, ID_DELETE_ITEM, "删除(&R)\tDelete"},
    {1, 0, nullptr},
    {1, ID_EDIT_CUT, "剪切(&T)\tCtrl+X"},
    {1, ID_EDIT_COPY, "复制(&C)\tCtrl+C"},
    {1, ID_EDIT_PASTE, "粘贴(&P)\tCtrl+V"},
    {1, ID_EDIT_SELECT_ALL, "全选(&A)\tCtrl+A"},
    {1, ID_INVERT_SELECTION, "反向选择(&F)\tCtrl+R"},
    {1, ID_EDIT_FIND, "查找(&F)\tCtrl+F"},
    {1, ID_EDIT_REPEAT, "查找下一个(&E)\tF3"},
    {1, 0, nullptr},
    {1, ID_HELP, "帮助(&H)\tF1"},
    {1, ID_CALCULATOR, "计算器(&B)\tF12"},
    {1, 0, nullptr},
    {1, ID_FILE_PRINT, "打印 ...\tCtrl+P"},
    {1, ID_FILE_PAGE_SETUP, "打印页面设置 ..."},
    {1, ID_FILE_PRINT_SETUP, "打印机设置 ..."},
    {1, 0, nullptr},
    {1, ID_VIEW_LARGEICON, "大图标(&G)"},
    {1, ID_VIEW_SMALLICON, "小图标(&M)"},
    {1, ID_VIEW_LIST, "列表(&L)"},
    {1, ID_VIEW_DETAILS, "详细资料(&D)"},
};

// Context menu of every tree.
const KvMenuLine kTreeContext[] = {
    {0, kvMenuPopup, "树视右键菜单"},
    {1, ID_NEW_ITEM, "新增(&N)...\tCtrl+N"},
    {1, ID_OPEN_ITEM, "打开(&O)...\tCtrl+O"},
    {1, ID_MODIFY_ITEM, "修改(&S)...\tCtrl+M"},
    {1, ID_DELETE_ITEM, "删除(&R)\tDelete"},
    {1, 0, nullptr},
    {1, ID_EDIT_CUT, "剪切(&T)\tCtrl+X"},
    {1, ID_EDIT_COPY, "复制(&C)\tCtrl+C"},
    {1, ID_EDIT_PASTE, "粘贴(&P)\tCtrl+V"},
    {1, 0, nullptr},
    {1, ID_HELP, "帮助(&H)\tF1"},
    {1, ID_CALCULATOR, "计算器(&B)\tF12"},
};

// Context menu of the main frame's client area.
const KvMenuLine kFrameContext[] = {
    {0, kvMenuPopup, "框架右键菜单"},
    {1, ID_RELOGIN, "操作环境注册..."},
    {1, 0, nullptr},
    {1, ID_VIEW_TOOLBAR, "工具栏(&T)"},
    {1, ID_VIEW_STATUS_BAR, "状态栏(&S)"},
    {1, ID_VIEW_TEMPLATE_BOX, "模板框(&G)"},
    {1, 0, nullptr},
    {1, ID_HELP, "帮助(&H)"},
    {1, ID_CALCULATOR, "计算器(D)..."},
    {1, 0, nullptr},
    {1, ID_CHANGE_BACKGROUND, "改变框架背景图案..."},
};

// The main window's menu bar; a module's "设置(&S)" goes in at position 1.
const KvMenuLine kMainFrame[] = {
    {0, kvMenuPopup, "文件(&F)"},
    {1, ID_RELOGIN, "操作环境注册 ...\tAlt+1"},
    {1, ID_SYS_PASSWORD, "设置或更改口令"},
    {1, 0, nullptr},
    {1, ID_FILE_NEW, "新建(&N)\tCtrl+N"},
    {1, ID_FILE_OPEN, "打开(&O)...\tCtrl+O"},
    {1, 0, nullptr},
    {1, ID_CALCULATOR, "计算器(D)...\tF12"},
    {1, ID_SYS_RELATION_CHECK, "数据关系检测..."},
    {1, 0, nullptr},
    {1, ID_FILE_PRINT_SETUP, "打印设置(&R)..."},
    {1, ID_SYS_SPECIAL_PRINT, "特殊打印设置 ..."},
    {1, 0, nullptr},
    {1, ID_APP_EXIT, "退出(&X)\tAlt+F4"},
    {0, kvMenuPopup, "系统(&X)"},
    {1, ID_SYS_YEAR_INFO, "年度文件信息 ..."},
    {1, ID_SYS_NEW_YEAR_FILE, "建立新年度数据文件 ..."},
    {1, ID_SYS_YEAR_END, "年末转账..."},
    {1, ID_SYS_BUSINESS_MONTHS, "设置业务月 ..."},
    {1, 0, nullptr},
    {1, ID_SYS_OPERATORS, "操作员及操作权限 ..."},
    {1, ID_SYS_VIEW_LOG, "查看日志 ..."},
    {1, 0, nullptr},
    {1, ID_SYS_BACKUP, "数据备份 ..."},
    {1, ID_SYS_RESTORE, "数据恢复 ..."},
    {1, ID_SYS_EXPORT_INTERFACE, "导出标准接口数据 ..."},
    {1, ID_SYS_SQL, "SQL语言数据维护 ..."},
    {1, 0, nullptr},
    {1, ID_SYS_COMPACT_DATA, "整理当前年度数据文件"},
    {1, ID_SYS_COMPACT_LOG, "整理当前年度日志文件"},
    {0, kvMenuPopup, "查看(&V)"},
    {1, ID_VIEW_TOOLBAR, "工具栏(&T)"},
    {1, ID_VIEW_STATUS_BAR, "状态栏(&S)"},
    {1, ID_VIEW_TEMPLATE_BOX, "模板框(&G)\tAlt+2"},
    {0, kvMenuPopup, "帮助(&H)"},
    {1, ID_HELP, "帮助主题(&H)\tF1"},
    {1, 0, nullptr},
    {1, ID_APP_ABOUT, "关于本软件(&A)..."},
};

// Takes the table by reference to array, so the compiler deduces N from the initializer and the
// count cannot drift when lines are added or removed. A plain pointer parameter would lose the
// length. The count covers every line, popups and separators included: kFeeSettings has one popup
// and five commands, so N is 6.
template <int N>
constexpr KvMenuRes Menu(int id, const KvMenuLine (&lines)[N]) {
  // The values follow the member order of KvMenuRes: id, lines, count. The array decays to a
  // pointer here and no line is copied, so the table must outlive the result; the tables above do,
  // being namespace-scope constants. KvCommandName loops up to this count, as the tables carry no
  // end marker.
  return {id, lines, N};
}

// A menu can be found by id only if it has a row here. Ids must stay unique, because KvFindMenu
// returns the first match and a second row with the same id would never be reached. The order
// matters too: for a command without a string, KvCommandName uses the first menu line that has its
// id. ID_CALCULATOR is met first in kDialogContext and gives "计算器"; with kFormDocumentMenu in
// front it would give "计算器(D)...", since there is no "&" in that text to mark the letter for
// removal.
const KvMenuRes kMenus[] = {
    Menu(IDM_DIALOG_CONTEXT, kDialogContext),
    Menu(306, kFormContext),       // table-form grid context menu
    Menu(307, kFormDocumentMenu),  // table-form documents
    // List control, tree control, main frame
    Menu(IDM_LIST_CONTEXT, kListContext),
    Menu(IDM_TREE_CONTEXT, kTreeContext),
    Menu(IDM_FRAME_CONTEXT, kFrameContext),
    Menu(IDR_MAINFRAME, kMainFrame),
    Menu(321, kFeeSettings),  // fee module settings
    Menu(304, kReportMenu),    // report window
    Menu(305, kReportContext), // report sheet
};

}  // namespace

// The extern is needed although this is the definition: a const at namespace scope has internal
// linkage by default, and the declaration in kvresources.cpp would then not link. For the same
// reason it stands outside the unnamed namespace, while kMenus and the line tables stay private to
// this one. The span only points at kMenus and takes its size from the array, so a new row needs
// no change here. Pointer and size are constant expressions, so the span is ready before any
// dynamic initialization runs, and lookups do not depend on the order in which source files are
// initialized.
extern const std::span<const KvMenuRes> kvMenuTables(kMenus);
