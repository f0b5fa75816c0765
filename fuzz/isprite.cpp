// Screen sprites: the input is "sprite\fuzz.qja", loaded as a screen sprite loads its file:
// the records, the textures it names (pictures of the prepared game data, on the headless
// device) and its animation scripts compiled into the token stream.
#include <cstddef>
#include <cstdint>
#include <string>

#include "sprite/isprite.h"
#include "support/fuzz_env.h"
#include "support/game_folder.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  FuzzInstallGameData();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  FuzzNewInput();
  FuzzDevice();
  FuzzWriteFile("sprite/fuzz.qja", data, size);
  ISpriteData sprite;
  ISprite::Load("fuzz", &sprite);
  if (sprite.animations.size() > kISpriteAnimeBufferSize) __builtin_trap();
  sprite.Clear();
  return 0;
}
