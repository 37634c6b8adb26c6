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

const KvToolBarRes kToolBars[] = {
    {IDR_MAINFRAME, IDR_MAINFRAME, 16, 0x00FF00, kMainFrameButtons, 10},
    {IDR_WT, IDR_WT, 16, 0x00FF00, kWtButtons, 22},  // daily business window
};

}  // namespace

extern const std::span<const KvToolBarRes> kvToolBarTables(kToolBars);
