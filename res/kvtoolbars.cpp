// Tool-bar tables by id (framework/kvmenus.h builds them).
#include <span>

#include "res/kvresources.h"

namespace {

// ---- Main frame ----
// Toolbar 128: new, open | copy, paste | calculator | about, context help.
const int kMainFrameButtons[] = {ID_FILE_NEW,   ID_FILE_OPEN, 0, ID_EDIT_COPY, ID_EDIT_PASTE, 0,
                                 ID_CALCULATOR, 0,            ID_APP_ABOUT, ID_CONTEXT_HELP};

// ---- Daily business window ----
// Toolbar 321: new, open, save | preview, print | cut, copy, paste | undo,
// redo | left, right | 43201, calculator | about, context help.
const int kWtButtons[] = {57600, 57601, 57603, 0,     57609, 57607, 0,     57635, 57634, 57637, 0,
                          57643, 57644, 0,     43012, 43013, 0,     43201, 43002, 0,     57664, 57669};
// End of daily business window.

// ---- Report window ----
// Toolbar 304: new, open, save | the four edit states | print by row, by
// column | preview, print | calculate, audit, summary, calculator | cut,
// copy, paste | undo, redo | about, context help | border presets. No
// picture strip: the pictures come by command (KvLoadIcon).
const int kReportButtons[] = {57600, 57601, 57603, 0,     43313, 43314, 43316, 43315, 0,     43325,
                              43326, 0,     57609, 57607, 0,     43319, 43320, 43323, 43002, 0,
                              57635, 57634, 57637, 0,     57643, 57644, 0,     57664, 57669, 0,
                              43339, 43340, 0,     43341, 43342, 43343, 33354};

const KvToolBarRes kToolBars[] = {
    {IDR_MAINFRAME, IDR_MAINFRAME, 16, 0x00FF00, kMainFrameButtons, 10},
    {IDR_WT, IDR_WT, 16, 0x00FF00, kWtButtons, 22},  // daily business window
    {304, 0, 16, -1, kReportButtons, 37},             // report window
};

}  // namespace

extern const std::span<const KvToolBarRes> kvToolBarTables(kToolBars);
