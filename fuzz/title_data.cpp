// The title's data files: the input is read as a layout file ("data\tfuzz.dat", whose buttons
// are made on the headless device), as the names file "data\tiName.dat" and as the title flags
// (save slot 99); then the gallery and scene marks are set by names taken from the input's own
// names, as the story's picture and scene commands set them. Every plain picture name of the
// layout gets a small picture under "bmp\title", so that the buttons load and the cell and
// source arithmetic runs; other names stay missing, as a broken layout's would.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "platform/d3d9/d3d9_control.h"
#include "platform/d3dx9/image.h"
#include "script/title_flags.h"
#include "script/title_layout.h"
#include "script/title_screen.h"
#include "support/fuzz_env.h"
#include "support/game_folder.h"

namespace {

// An 8x8 picture, saved once through the image writer.
const std::string& SmallPicture() {
  static std::string bytes;
  if (!bytes.empty()) return bytes;
  IDirect3DSurface9* s = nullptr;
  if (FAILED(FuzzDevice()->CreateOffscreenPlainSurface(8, 8, D3DFMT_A8R8G8B8, D3DPOOL_SYSTEMMEM, &s, nullptr))) std::abort();
  uint32_t px[64];
  for (int i = 0; i < 64; ++i) px[i] = (i & 1) ? 0xFF20A040u : 0xFFE0E0E0u;
  D3D9_WriteSurface(s, nullptr, px);
  const std::string path = FuzzFolder().Linux("small.png");
  if (FAILED(D3DXSaveSurfaceToFileA(path.c_str(), D3DXIFF_PNG, s, nullptr, nullptr))) std::abort();
  s->Release();
  bytes = FuzzReadFile(path);
  if (bytes.empty()) std::abort();
  return bytes;
}

bool PlainName(const std::string& name) {
  if (name.empty() || name.size() > 24) return false;
  for (char c : name)
    if (!((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_')) return false;
  return true;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  FuzzInstallGameData();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  FuzzNewInput();
  FuzzDevice();

  // The byte readers: whole records only, names inside their fields.
  const std::vector<TitleLayoutRecord> records = TitleLayout_Parse(data, size);
  if (records.size() != size / kTitleLayoutRecord) __builtin_trap();
  for (const TitleLayoutRecord& r : records)
    for (const std::string& p : r.picture)
      if (p.size() > kTitleLayoutName) __builtin_trap();
  std::vector<std::string> names;
  if (TitleNames_Parse(data, size, &names) && names.size() != size / kTitleNameRecord) __builtin_trap();

  // Through the game's file layer, as the title reads them.
  FuzzWriteFile("data/tfuzz.dat", data, size);
  FuzzWriteFile("data/tiName.dat", data, size);
  FuzzWriteFile("save/save99.dat", data, size);
  g_TitleFlags.Clear();
  Title_LoadFlag();
  Title_LoadName();
  const uint32_t count = (uint32_t)g_TitleFlags.states.size();
  for (uint32_t i = 0; i <= count; ++i) g_TitleFlags.GetState(i);
  if (!g_TitleFlags.names.empty()) {
    const std::string first = g_TitleFlags.names.front(), last = g_TitleFlags.names.back();
    Title_SetCgFlag(first.c_str());
    Title_SetMeFlag(last.c_str());
  }
  // Every button loads its pictures from file, as on the title pages: grids of thousands of
  // buttons would make each input take seconds, so only layouts of a page's size are made.
  int64_t cells = 0;
  for (const TitleLayoutRecord& r : records)
    cells += std::min<int64_t>((int64_t)std::max(r.countA, 0) * std::max(r.countB, 0), std::max(r.maximum, 0));
  if (cells <= 64) {
    const std::string& picture = SmallPicture();
    for (const TitleLayoutRecord& r : records)
      for (const std::string& p : r.picture)
        if (PlainName(p))
          FuzzWriteFile("bmp/title/" + p + ".png", reinterpret_cast<const uint8_t*>(picture.data()), picture.size());
    TitleScreen screen;
    screen.AddItems("tfuzz.dat");
  }
  g_TitleFlags.Clear();
  return 0;
}
