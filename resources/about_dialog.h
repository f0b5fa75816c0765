// The About box (105): the program's name and version line (1000), its icon (1228) and OK.
// Texts are UTF-8 here and reach the program in Shift-JIS.
#pragma once
#include "platform/win32/resource.h"

namespace karvo_resources {

inline constexpr RES_CONTROL_DEF kAboutControls[] = {
    {RES_STATIC, 1228, "", 16, 16, 32, 32, false, false, false},
    {RES_STATIC, 1000, "", 64, 16, 300, 60, false, false, false},
    {RES_DEFPUSHBUTTON, 1, "OK", 284, 84, 80, 28, false, false, false},
};
inline constexpr RES_DIALOG_DEF kAboutDialog = {
    105, "バージョン情報", 380, 124, false, kAboutControls, (int)(sizeof kAboutControls / sizeof kAboutControls[0])};

}  // namespace karvo_resources
