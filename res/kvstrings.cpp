// The string table: texts by id. Command ids may hold "prompt\ntip".
#include <span>

#include "res/kvresources.h"

namespace {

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

extern const std::span<const KvStringLine> kvStringTable(kStrings);
