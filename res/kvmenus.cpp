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
// End of table-form documents.

template <int N>
constexpr KvMenuRes Menu(int id, const KvMenuLine (&lines)[N]) {
  return {id, lines, N};
}

const KvMenuRes kMenus[] = {
    Menu(IDM_DIALOG_CONTEXT, kDialogContext),
    Menu(307, kFormDocumentMenu),  // table-form documents
};

}  // namespace

extern const std::span<const KvMenuRes> kvMenuTables(kMenus);
