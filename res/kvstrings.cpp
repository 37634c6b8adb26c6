// The string table: texts by id. Command ids may hold "prompt\ntip".
#include <span>

#include "res/kvresources.h"

namespace {

const KvStringLine kStrings[] = {
    {IDS_UNTITLED, "无标题"},
    {IDS_FAILED_TO_OPEN_DOC, "打开文档失败。"},
    // Print engine
    {IDP_FAILED_TO_START_PRINT, "无法启动打印作业。"},
};

}  // namespace

extern const std::span<const KvStringLine> kvStringTable(kStrings);
