// The string table: texts by id. Command ids may hold "prompt\ntip".
#include <span>

#include "res/kvresources.h"

namespace {

// Each line pairs an id with its text, and a "\n" in the text parts the prompt from the tip.
// ID_FILE_OPEN holds "打开文档\n打开", so the command's name is the tip "打开"; ID_WT_DAY_START has no
// "\n", so its whole text "日初始化" serves as the name. A new command that needs a short name
// different from its prompt must therefore carry both parts in this order.
const KvStringLine kStrings[] = {
    {IDS_UNTITLED, "无标题"},
    {IDS_FAILED_TO_OPEN_DOC, "打开文档失败。"},
    // Print engine
    {IDP_FAILED_TO_START_PRINT, "无法启动打印作业。"},
    // Main frame: title and toolbar tips.
    {IDR_MAINFRAME, "晴川宇收费软件(A4.6)"},
    {ID_FILE_NEW, "建立新文档\n新建"},
    {ID_FILE_OPEN, "打开文档\n打开"},
    {ID_EDIT_COPY, "复制\n复制"},
    {ID_EDIT_PASTE, "粘贴\n粘贴"},
    {ID_CALCULATOR, "计算器\n计算器"},
    {ID_APP_ABOUT, "关于本软件\n关于"},
    {ID_CONTEXT_HELP, "帮助\n帮助"},
    // Report window: tool and format bar tips.
    {57603, "保存文档\n保存"},
    {57607, "打印文档\n打印"},
    {57609, "打印预览\n打印预览"},
    {57635, "剪切\n剪切"},
    {57643, "撤消\n撤消"},
    {57644, "恢复撤消\n恢复"},
    {43313, "母表正文编辑状态\n母表状态"},
    {43314, "子表正文编辑状态\n子表状态"},
    {43316, "取数公式编辑状态\n取数公式状态"},
    {43315, "审核公式编辑状态\n审核公式状态"},
    {43325, "逐行打印状态\n逐行打印"},
    {43326, "逐栏打印状态\n逐栏打印"},
    {43319, "报表计算\n报表计算"},
    {43320, "报表审核\n报表审核"},
    {43323, "报表汇总\n报表汇总"},
    {32787, "字体加粗\n字体加粗"},
    {43308, "斜体字\n斜体字"},
    {43309, "加下划线\n加下划线"},
    {43310, "居左\n居左"},
    {43311, "居中\n居中"},
    {43312, "居右\n居右"},
    {43327, "分散居中\n分散居中"},
    {43328, "跨栏居左\n跨栏居左"},
    {43329, "跨栏居中\n跨栏居中"},
    {43330, "跨栏居右\n跨栏居右"},
    {43331, "跨栏分散居中\n跨栏分散居中"},
    {43332, "跨行靠上\n跨行靠上"},
    {43334, "垂直居中\n垂直居中"},
    {43333, "跨行靠下\n跨行靠下"},
    {43335, "跨行居中\n跨行居中"},
    {43336, "框粗网细\n框粗网细"},
    {43337, "框粗网无\n框粗网无"},
    {43338, "框网皆细\n框网皆细"},
    {43339, "框粗\n框粗"},
    {43340, "框细\n框细"},
    {43341, "网粗\n网粗"},
    {43342, "网细\n网细"},
    {43343, "去掉网格线\n去掉网格线"},
    {33354, "去掉边框线\n去掉边框线"},
    // Business log commands.
    {ID_WT_DAY_START, "日初始化"},
    {ID_WT_CASHIER_SETTLE, "收费员结账"},
    {ID_WT_CANCEL_SETTLE, "收费员取消结账"},
    {ID_WT_DAY_END, "日末砍账"},
    {ID_WT_CANCEL_DAY_START, "取消日初始化"},
    {ID_WT_CLEAR_REGISTRATION, "清除收费员注册记录"},
    {ID_WT_CANCEL_DAY_END, "取消日末砍账"},
};

}  // namespace

// A const object at namespace scope is private to its file in C++; the extern gives this one a
// name other files can link to while kStrings stays hidden. The span takes its length from the
// array, so a line added above needs no count changed here.
extern const std::span<const KvStringLine> kvStringTable(kStrings);
