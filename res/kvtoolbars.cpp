// Tool-bar tables by id (framework/kvmenus.h builds them).
#include <span>

#include "res/kvresources.h"

namespace {

// ---- Main frame ----
// Toolbar 128: new, open | copy, paste | calculator | about, context help.
const int kMainFrameButtons[] = {ID_FILE_NEW,   ID_FILE_OPEN, 0, ID_EDIT_COPY, ID_EDIT_PASTE, 0,
                                 ID_CALCULATOR, 0,            ID_APP_ABOUT, ID_CONTEXT_HELP};

const KvToolBarRes kToolBars[] = {
    {IDR_MAINFRAME, IDR_MAINFRAME, 16, 0x00FF00, kMainFrameButtons, 10},
};

}  // namespace

extern const std::span<const KvToolBarRes> kvToolBarTables(kToolBars);
