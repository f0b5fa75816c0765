// The program's icon (197): a white K on a blue tile with a gold edge, as rows of pixels.
#pragma once
#include "platform/win32/resource.h"

namespace karvo_resources {

constexpr WORD kProgramIconId = 197;

inline constexpr const char* kProgramIconRows[16] = {
    "..oooooooooooo..",
    ".obbbbbbbbbbbbo.",
    "obbbbbbbbbbbbbbo",
    "obbwwbbbbbwwbbbo",
    "obbwwbbbbwwbbbbo",
    "obbwwbbbwwbbbbbo",
    "obbwwbbwwbbbbbbo",
    "obbwwwwwbbbbbbbo",
    "obbwwwwwbbbbbbbo",
    "obbwwbbwwbbbbbbo",
    "obbwwbbbwwbbbbbo",
    "obbwwbbbbwwbbbbo",
    "obbwwbbbbbwwbbbo",
    "obbbbbbbbbbbbbbo",
    ".obbbbbbbbbbbbo.",
    "..oooooooooooo..",
};
inline constexpr RES_ICON_PALETTE_ENTRY kProgramIconPalette[] = {
    {'o', 0xFFD8A530u},
    {'b', 0xFF1E4C9Au},
    {'w', 0xFFFFFFFFu},
};
inline constexpr RES_ICON_DEF kProgramIcons[] = {
    {kProgramIconId, 16, 16, kProgramIconRows, kProgramIconPalette,
     (int)(sizeof kProgramIconPalette / sizeof kProgramIconPalette[0])},
};

}  // namespace karvo_resources
