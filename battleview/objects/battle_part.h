// The battle UI part table: the 112 cut-outs of the battle HUD's textures ("btltex02" to
// "btltex08") by part id, each a source rectangle in its texture and the hotspot at which it is
// anchored. A part drawn at (x, y) covers (x + hotspot.x, y + hotspot.y) to that plus its size.
#pragma once
#include <cstdint>

#include "battle/frect.h"
#include "platform/d3dx9/math.h"

// The number of entries, ids 0 to 111; entry 0 is the empty entry.
constexpr int32_t kBattlePartCount = 112;

// The size of an ordinary part and its hotspot (minus half the size, so the part is centred
// on its anchor).
extern const D3DXVECTOR2 g_BattlePartDefaultSize;
extern const D3DXVECTOR2 g_BattlePartDefaultHotspot;

struct BTLPART {
  const char* texture;  // one of the btltex names (not copied); null for the empty entry
  FRECT source;         // texels of the texture
  D3DXVECTOR2 hotspot;  // from the anchor to the quad's top-left corner

  // The empty entry.
  BTLPART();
  // A part of the default size at a texture position, with the default hotspot.
  BTLPART(const char* texture, const D3DXVECTOR2& position);
  // A part of a size, centred on its anchor.
  BTLPART(const char* texture, const D3DXVECTOR2& position, const D3DXVECTOR2& size);
  BTLPART(const char* texture, const D3DXVECTOR2& position, const D3DXVECTOR2& size, const D3DXVECTOR2& hotspot);
};

// The entry of an id; entry 0 for an id outside 0 to 111. The table is built on the first call
// and kept for the life of the program.
const BTLPART* GetBattlePart(int32_t id);
