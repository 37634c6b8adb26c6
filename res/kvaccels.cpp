// Accelerator tables by id. Windows that own a table install it with
// KvInstallAccelerators (framework/kvmenus.h).
#include <span>

#include "res/kvresources.h"

namespace {

// ---- Main frame ----
const KvAccelLine kMainFrameKeys[] = {
    {"Alt+1", ID_RELOGIN}, {"Ctrl+N", ID_FILE_NEW}, {"Ctrl+O", ID_FILE_OPEN},
    {"F12", ID_CALCULATOR}, {"F1", ID_HELP},
};

const KvAccelRes kAccels[] = {
    {IDR_MAINFRAME, kMainFrameKeys, 5},
};

}  // namespace

extern const std::span<const KvAccelRes> kvAccelTables(kAccels);
