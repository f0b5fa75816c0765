// Billboards: the input is "sprite\fuzz.qja", loaded as a billboard loads its sprite: the
// share reads the file (textures, page points, pages and parts with their extras, animations),
// the "@CLOTH" rules are read, and every animation is chosen in turn, which compiles its script,
// and played by the manager's advance over its whole length and past its end.
#include <cstddef>
#include <cstdint>

#include "sprite/bbcontrol_body.h"
#include "sprite/billboard.h"
#include "sprite/billboard_share.h"
#include "support/fuzz_env.h"

namespace {
// Animations tried per input: a file may name hundreds, each played the same way.
constexpr int32_t kMaxAnimes = 16;
}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  FuzzInstallGameData();  // the seeds' pictures
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  FuzzNewInput();
  FuzzWriteFile("sprite/fuzz.qja", data, size);
  BBControl_Body* manager = BBControl_Body::Instance();
  Billboard* b = Billboard::LoadOrDelete(new Billboard(), "fuzz", 0xFFFFFFFFu);
  if (b) {
    BillboardShare* share = b->GetShare();
    if (share) {
      share->PreloadExtra();
      const int32_t count = share->GetAnimeCount();
      for (int32_t i = 0; i < count && i < kMaxAnimes; ++i) {
        const char* label = share->GetAnime(i);
        if (!label || !b->SetAnime(label, 0xFFFFFFFFu, 0)) continue;
        b->GetAnimeLength();
        for (double step : {0.0, 1.0 / 60, 0.25, 2.0, 60.0}) manager->Advance(step);
      }
      for (int32_t page = -1; page <= share->GetPageCount(); ++page) {
        float x, y;
        b->GetPoint(page, 0, &x, &y);
      }
    }
    b->Delete();
  }
  manager->ReleaseAll(1);
  return 0;
}
