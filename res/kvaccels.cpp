// Accelerator tables by id. Windows that own a table install it with
// KvInstallAccelerators (framework/kvmenus.h).
#include <span>

#include "res/kvresources.h"

extern const std::span<const KvAccelRes> kvAccelTables{};
