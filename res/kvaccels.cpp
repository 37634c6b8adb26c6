// Accelerator tables by id. Windows that own a table install it with
// KvInstallAccelerators (framework/kvmenus.h).
#include <span>

#include "res/kvresources.h"

namespace {

// ---- Main frame ----
const KvAccelLine kMainFrameKeys[] = {
    {"Alt+1", ID_RELOGIN}, {"Alt+2", ID_VIEW_TEMPLATE_BOX}, {"Ctrl+N", ID_FILE_NEW},
    {"Ctrl+O", ID_FILE_OPEN}, {"F12", ID_CALCULATOR}, {"F1", ID_HELP},
};

// ---- Daily business window ----
const KvAccelLine kWtKeys[] = {
    {"Ctrl+A", 57642},         {"Ctrl+B", 43401},      {"Ctrl+C", 57634},      {"Ctrl+F", 57636},
    {"Ctrl+H", 57641},         {"Ctrl+L", 43402},      {"Ctrl+N", 57600},      {"Ctrl+O", 57601},
    {"Ctrl+P", 57607},         {"Ctrl+Q", 43125},      {"Ctrl+S", 57603},      {"Ctrl+T", 43400},
    {"Ctrl+V", 57637},         {"Alt+Backspace", 57643}, {"Delete", 43007},    {"Shift+Delete", 57635},
    {"F1", 57670},             {"Shift+F1", 57669},    {"F12", 43002},         {"F2", 44401},
    {"F3", 57640},             {"F5", 43112},          {"F6", 57680},          {"Shift+F6", 57681},
    {"Ctrl+Insert", 57634},    {"Shift+Insert", 57637}, {"Ctrl+PgDown", 43013}, {"Ctrl+PgUp", 43012},
    {"Ctrl+Return", 43404},    {"Shift+Return", 43403}, {"Ctrl+X", 57635},     {"Ctrl+Y", 57644},
    {"Ctrl+Z", 57643},
};
// End of daily business window.

// ---- Table-form document windows whose own resource has no key table (the
// operation log): the keys the document menus (307) show beside their items,
// and the second keys of copy, cut, paste and undo that the fee windows have.
const KvAccelLine kFormDocumentKeys[] = {
    {"Ctrl+N", 57600},      {"Ctrl+O", 57601},        {"Ctrl+S", 57603},       {"F12", 43002},
    {"Ctrl+T", 43400},      {"Ctrl+P", 57607},        {"Ctrl+Z", 57643},       {"Alt+Backspace", 57643},
    {"Ctrl+Y", 57644},      {"Ctrl+C", 57634},        {"Ctrl+Insert", 57634},  {"Ctrl+X", 57635},
    {"Shift+Delete", 57635}, {"Ctrl+V", 57637},       {"Shift+Insert", 57637}, {"Ctrl+B", 43401},
    {"Ctrl+L", 43402},      {"Shift+Return", 43403},  {"Ctrl+Return", 43404},  {"Delete", 43007},
    {"Ctrl+A", 57642},      {"Ctrl+F", 57636},        {"F3", 57640},           {"Ctrl+H", 57641},
};

// ---- Report window: keys that reach the sheet as commands ----
const KvAccelLine kReportKeys[] = {
    {"Ctrl+Return", 33359},  {"Ctrl+Enter", 33359},    {"Ctrl+C", 57634},  {"Ctrl+Insert", 57634},
    {"Ctrl+X", 57635},       {"Shift+Delete", 57635},  {"Ctrl+V", 57637},  {"Shift+Insert", 57637},
    {"Ctrl+Z", 57643},       {"Alt+Backspace", 57643}, {"Ctrl+Y", 57644},  {"F2", 43313},
    {"F3", 43314},           {"F4", 43316},            {"F5", 43319},      {"F7", 43320},
    {"F8", 43323},           {"F12", 43002},           {"Ctrl+S", 57603},  {"Ctrl+P", 57607},
    {"Ctrl+N", 57600},       {"Ctrl+O", 57601},
};

const KvAccelRes kAccels[] = {
    {IDR_MAINFRAME, kMainFrameKeys, 6},
    {IDR_WT, kWtKeys, 33},  // daily business window
    {307, kFormDocumentKeys, 24},  // table-form documents
    {304, kReportKeys, 22},  // report window
};

}  // namespace

extern const std::span<const KvAccelRes> kvAccelTables(kAccels);
