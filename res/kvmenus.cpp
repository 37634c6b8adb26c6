// Menu tables by id.
#include <span>

#include "res/kvresources.h"

namespace {

// Context menu of every dialog.
const KvMenuLine kDialogContext[] = {
    {0, kvMenuPopup, "对话框"},
    {1, ID_HELP, "帮助(&H)\tF1"},
    {1, ID_CALCULATOR, "计算器\tF12"},
    {1, ID_CHANGE_BACKGROUND, "改变背景图案..."},
};

template <int N>
constexpr KvMenuRes Menu(int id, const KvMenuLine (&lines)[N]) {
  return {id, lines, N};
}

const KvMenuRes kMenus[] = {
    Menu(IDM_DIALOG_CONTEXT, kDialogContext),
};

}  // namespace

extern const std::span<const KvMenuRes> kvMenuTables(kMenus);
