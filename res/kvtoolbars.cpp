// Tool-bar tables by id (framework/kvmenus.h builds them).
#include <span>

#include "res/kvresources.h"

extern const std::span<const KvToolBarRes> kvToolBarTables{};
