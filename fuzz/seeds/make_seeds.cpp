// make_seeds GAME_DIR CORPUS_DIR: writes the seeds of the fuzz targets whose formats have no
// tool of their own, with the game's own writers and the test builders: chunk archives and
// party data (the party saved over the game data of GAME_DIR), script state blocks (the
// machine run on the scripts of GAME_DIR), pictures, sounds, settings files, X files and the
// program's own log.
// Each target's seeds go to CORPUS_DIR/<target>/.
#include <sys/stat.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "device/d3d_application.h"
#include "device/direct_sound.h"
#include "engine/chunk_archive.h"
#include "engine/file.h"
#include "engine/settings.h"
#include "engine/system_report.h"
#include "engine/test_hooks.h"
#include "platform/win32/path.h"
#include "platform/win32/registry.h"
#include "rules/party_functions.h"
#include "script/script_machine.h"
#include "script/save_game.h"
#include "script/script_state.h"
#include "support/audio_fixtures.h"
#include "support/image_builder.h"
#include "support/xfile_fixtures.h"

namespace fs = std::filesystem;

namespace {

std::string g_corpus;
int g_count = 0;
// Parts of the save-game seeds, kept as the party and state seeds are made.
std::vector<uint8_t> g_PlayedParty, g_StartState, g_TwoFrameState;

void Put(const std::string& target, const std::string& name, const std::vector<uint8_t>& bytes) {
  const fs::path dir = fs::path(g_corpus) / target;
  fs::create_directories(dir);
  std::ofstream out(dir / name, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(bytes.data()), (std::streamsize)bytes.size());
  if (!out) {
    std::fprintf(stderr, "make_seeds: cannot write %s/%s\n", target.c_str(), name.c_str());
    std::exit(1);
  }
  ++g_count;
}

void AppendU32(std::vector<uint8_t>* out, uint32_t v) {
  for (int i = 0; i < 4; ++i) out->push_back((uint8_t)(v >> (8 * i)));
}
void AppendU16(std::vector<uint8_t>* out, uint32_t v) {
  out->push_back((uint8_t)v);
  out->push_back((uint8_t)(v >> 8));
}

// ---- chunk archives and the party ------------------------------------------------------------
void PartySeeds() {
  std::vector<uint8_t> bytes;
  InitializePlayerData();
  SavePlayerData(bytes);
  Put("party_data", "new_game.dat", bytes);
  Put("chunk_archive", "party_new_game.dat", bytes);

  SetItemCount(1, 5, 0);
  AddGemCount(1, 0, 3);
  SetPartyMember(3, 1);
  RaiseUnitLevel(1, 12);
  bytes.clear();
  SavePlayerData(bytes);
  Put("party_data", "played.dat", bytes);
  g_PlayedParty = bytes;

  ClearPlayerData();
  bytes.clear();
  SavePlayerData(bytes);
  Put("party_data", "cleared.dat", bytes);

  // An archive of every shape: empty entries, a repeated id, a nested archive.
  CHUNK_ARCHIVE inner;
  inner.Add(7, "abc", 3);
  inner.Add(8, nullptr, 0);
  std::vector<uint8_t> nested;
  inner.Serialize(nested);
  CHUNK_ARCHIVE outer;
  outer.Add(1, nested.data(), (uint32_t)nested.size());
  outer.Add(2, "x", 1);
  outer.Add(0xFFFFFFFFu, "yz", 2);
  std::vector<uint8_t> all;
  outer.Serialize(all);
  Put("chunk_archive", "nested.dat", all);
  Put("chunk_archive", "small.dat", nested);
}

// ---- script state blocks ---------------------------------------------------------------------
bool AskRerun(uint32_t, const SCRIPT_ARGS&, float) {
  RequestRerun();
  return false;
}

void ScriptStateSeeds() {
  SCRIPT_HOOKS hooks;
  hooks.ExecFunction = AskRerun;
  SetScriptHooks(&hooks);
  std::vector<uint8_t> block;

  GetData(&block);
  Put("script_state", "empty.dat", block);

  if (!LoadGlobal(MakePath(PATH_SCRIPT, "global"))) {
    std::fprintf(stderr, "make_seeds: the global script does not load\n");
    std::exit(1);
  }
  if (!Load(MakePath(PATH_SCRIPT, "start"), "top")) std::exit(1);
  block.clear();
  GetData(&block);
  Put("script_state", "start.dat", block);
  g_StartState = block;
  ResetScript();

  if (!Load(MakePath(PATH_SCRIPT, "outer"), "o")) std::exit(1);
  RunScript(0.0f);
  SetVar(0, 100);
  block.clear();
  GetData(&block);
  Put("script_state", "two_frames.dat", block);
  g_TwoFrameState = block;
  ShutdownScript();
  SetScriptHooks(nullptr);
}

// ---- save games -----------------------------------------------------------------------------
// A slot file: the header, D, then the script part (state block, mode count, modes) and the
// party's archive, scrambled with the word when it is not 0.
void SaveSeed(const std::string& name, const std::vector<uint8_t>& state, const std::vector<uint8_t>& modes,
              uint32_t scramble, const char* title, const char* label) {
  SaveHeader h;
  std::snprintf(h.title, sizeof h.title, "%s", title);
  std::snprintf(h.label, sizeof h.label, "%s", label);
  h.scramble = scramble;
  h.data = state;
  AppendU32(&h.data, (uint32_t)modes.size());
  h.data.insert(h.data.end(), modes.begin(), modes.end());
  h.data.insert(h.data.end(), g_PlayedParty.begin(), g_PlayedParty.end());
  if (scramble) ScrambleSaveData(h.data, scramble);
  h.length = kSaveDataOffset + (uint32_t)h.data.size();
  uint8_t header[kSaveHeaderSize];
  h.HeaderBytes(header);
  std::vector<uint8_t> bytes(header, header + kSaveHeaderSize);
  AppendU32(&bytes, (uint32_t)h.data.size());
  bytes.insert(bytes.end(), h.data.begin(), h.data.end());
  Put("save_game", name, bytes);
}

void SaveSeeds() {
  SaveSeed("story.dat", g_StartState, {1}, 0, "save point", "choose");
  SaveSeed("scrambled.dat", g_TwoFrameState, {9, 1}, 0x9E3779B9u, "two frames", "o");
}

// ---- pictures --------------------------------------------------------------------------------
// A BMP with an info header, any of the depths the reader takes; bit fields for 16 and 32 bits
// when masks are given, a colour table for 8 bits and below.
std::vector<uint8_t> Bmp(int width, int height, int bpp, bool bitFields, bool topDown) {
  const uint32_t stride = ((uint32_t)(width * bpp + 31) / 32) * 4;
  const uint32_t palette = bpp <= 8 ? (1u << bpp) * 4 : 0;
  // Bit fields use the 56-byte header, whose last 16 bytes are the four masks.
  const uint32_t header = bitFields ? 56 : 40;
  const uint32_t offBits = 14 + header + palette;
  std::vector<uint8_t> b;
  b.push_back('B');
  b.push_back('M');
  AppendU32(&b, offBits + stride * (uint32_t)height);
  AppendU32(&b, 0);
  AppendU32(&b, offBits);
  AppendU32(&b, header);
  AppendU32(&b, (uint32_t)width);
  AppendU32(&b, (uint32_t)(topDown ? -height : height));
  AppendU16(&b, 1);
  AppendU16(&b, (uint32_t)bpp);
  AppendU32(&b, bitFields ? 3 : 0);
  AppendU32(&b, stride * (uint32_t)height);
  AppendU32(&b, 2835);
  AppendU32(&b, 2835);
  AppendU32(&b, 0);
  AppendU32(&b, 0);
  if (bitFields) {
    if (bpp == 16) {
      AppendU32(&b, 0xF800);
      AppendU32(&b, 0x07E0);
      AppendU32(&b, 0x001F);
      AppendU32(&b, 0);
    } else {
      AppendU32(&b, 0x00FF0000);
      AppendU32(&b, 0x0000FF00);
      AppendU32(&b, 0x000000FF);
      AppendU32(&b, 0xFF000000);
    }
  }
  for (uint32_t i = 0; i < palette / 4; ++i) AppendU32(&b, 0xFF000000u | (i * 0x3F1Fu));
  b.resize(offBits, 0);
  for (int y = 0; y < height; ++y)
    for (uint32_t x = 0; x < stride; ++x) b.push_back((uint8_t)(x * 7 + y * 13));
  return b;
}

void PictureSeeds() {
  const std::vector<uint32_t> opaque = PatternPixels(5, 3, false), alpha = PatternPixels(5, 3, true);
  std::vector<std::pair<std::string, std::vector<uint8_t>>> files = {
      {"rgba.png", BuildPng(5, 3, alpha, PngKind::kRgba)},
      {"rgb.png", BuildPng(5, 3, opaque, PngKind::kRgb)},
      {"palette_trns.png", BuildPng(5, 3, alpha, PngKind::kPaletteTrns)},
      {"rgb24.bmp", BuildBmp24(5, 3, opaque)},
      {"quality90.jpg", BuildJpeg(5, 3, opaque, 90)},
      {"quality20.jpg", BuildJpeg(17, 9, PatternPixels(17, 9, false), 20)},
      {"pal1.bmp", Bmp(9, 2, 1, false, false)},
      {"pal4.bmp", Bmp(5, 3, 4, false, true)},
      {"pal8.bmp", Bmp(4, 4, 8, false, false)},
      {"rgb16.bmp", Bmp(3, 2, 16, false, false)},
      {"fields16.bmp", Bmp(3, 2, 16, true, false)},
      {"fields32.bmp", Bmp(2, 2, 32, true, true)},
      {"rgb32.bmp", Bmp(2, 3, 32, false, false)},
  };
  // libpng's writer for the depths, colour types, interlacing and colour-space chunks.
  struct Kind {
    const char* name;
    int colorType, bitDepth, channels;
    bool interlaced, chunks;
  } kinds[] = {{"grey1.png", 0, 1, 1, false, false},    {"grey4_adam7.png", 0, 4, 1, true, false},
               {"grey16.png", 0, 16, 1, false, true},   {"greyalpha8.png", 4, 8, 2, false, false},
               {"rgb16_adam7.png", 2, 16, 3, true, true}, {"rgba16.png", 6, 16, 4, false, false},
               {"palette2.png", 3, 2, 1, true, false}};
  for (const Kind& k : kinds) {
    PngDesc s;
    s.width = 7;
    s.height = 5;
    s.colorType = k.colorType;
    s.bitDepth = k.bitDepth;
    s.interlaced = k.interlaced;
    s.gamma = k.chunks ? 0.45455 : 0;
    s.srgbChunks = k.chunks;
    s.junkIccp = k.chunks;
    const uint32_t top = (1u << k.bitDepth) - 1;
    for (uint32_t i = 0; i < s.width * s.height * (uint32_t)k.channels; ++i) s.samples.push_back((uint16_t)(i * 37 % (top + 1)));
    if (k.colorType == 3)
      for (uint32_t i = 0; i <= top; ++i) s.palette.push_back(0x80000000u | (i * 0x404040u));
    if (k.colorType == 0 && k.bitDepth == 1) s.trnsColor = {1};
    files.push_back({k.name, BuildPngSamples(s)});
  }
  for (const auto& f : files) {
    Put("image_info", f.first, f.second);
    Put("image", f.first, f.second);
  }
}

// ---- sounds ----------------------------------------------------------------------------------
void SoundSeeds() {
  Put("sound", "stereo16.wav", fixtures::MakeWav(fixtures::MakePattern16(64, 2, 1), 2, 22050, 16));
  Put("sound", "mono16.wav", fixtures::MakeWav(fixtures::MakePattern16(33, 1, 2), 1, 44100, 16));
  std::vector<uint8_t> eight(50);
  for (size_t i = 0; i < eight.size(); ++i) eight[i] = (uint8_t)(128 + 60 * std::sin((double)i));
  Put("sound", "mono8.wav", fixtures::MakeWav(eight, 1, 11025, 8));
  Put("sound", "silent.mp3", fixtures::MakeSilentMp3(3));
  if (fixtures::HaveLame()) {
    Put("sound", "tone_stereo.mp3",
        fixtures::EncodeMp3(fixtures::MakeSine(1152 * 3, 2, 44100, 440, 0.5), 2, 44100, 128));
    Put("sound", "tone_mono.mp3", fixtures::EncodeMp3(fixtures::MakeSine(1152 * 2, 1, 22050, 660, 0.5), 1, 22050, 32));
  }
}

// ---- the settings file -----------------------------------------------------------------------
std::string ReadText(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

void RegistrySeeds(const std::string& scratch) {
  setenv("XDG_CONFIG_HOME", scratch.c_str(), 1);
  Win32_RegistryForget();
  MainSettings defaults;
  for (const MAIN_SETTING& s : kMainSettingTable) WriteRegistryDword(kSettingsSubkeyMain, s.name, defaults.*s.field);
  const int32_t rect[4] = {10, 20, 810, 620};
  WriteRegistry(kSettingsSubkeyMain, kWindowRectName, kSettingTypeBinary, rect, sizeof rect);
  const std::string text = ReadText(fs::path(scratch) / "karvo2" / "registry.txt");
  Put("registry", "settings.txt", std::vector<uint8_t>(text.begin(), text.end()));

  WriteRegistry(kSettingsSubkeyVoice, "Voice\"001\\", kSettingTypeSz, "on", 0);
  WriteRegistry(kSettingsSubkeyScript, "\x82\xA0name", kSettingTypeMultiSz, "a\0bc\0\0", 0);
  WriteRegistry("other\\deeper", "\x01raw", 11, "\xFF\x00", 2);
  const std::string more = ReadText(fs::path(scratch) / "karvo2" / "registry.txt");
  Put("registry", "every_type.txt", std::vector<uint8_t>(more.begin(), more.end()));
  Win32_RegistryForget();
}

// ---- the program's log -----------------------------------------------------------------------
// The settings dialog's System page reads the program's own log back. The scratch folder's log
// is written by the game's own code: the system report of this machine first, then the driver
// lines of the sound and display devices as their start-up writes them (headless).
void StartLog() {
  GetSystemReport();
  if (SUCCEEDED(DS_CreateDirectSound(nullptr, nullptr))) {
    delete g_DirectSound;
    g_DirectSound = nullptr;
  }
  if (D3D_CreateApplication()) {
    D3DPRESENT_PARAMETERS pp = g_D3DPresentParameters;
    g_D3DApplication->SetDevice(nullptr, &pp, 0, D3DDEVTYPE_HAL, 0x44);
    D3D_DestroyAll();
    g_D3DApplication = nullptr;
  }
}

void LogSeed(const fs::path& log) {
  const std::string text = ReadText(log);
  Put("log_text", "start.log", std::vector<uint8_t>(text.begin(), text.end()));
}

// ---- X files ---------------------------------------------------------------------------------
void XFileSeeds() {
  const char* forms[] = {"text", "bin", "tzip", "bzip"};
  int i = 0;
  for (const auto& bytes : XAllForms(kQuadX)) {
    Put("xfile_mesh", std::string("quad_") + forms[i] + ".x", bytes);
    Put("xfile_object", std::string("quad_") + forms[i] + ".x", bytes);
    ++i;
  }
  i = 0;
  for (const auto& bytes : XAllForms(kSkinnedX)) {
    Put("xfile_mesh", std::string("skinned_") + forms[i] + ".x", bytes);
    Put("xfile_object", std::string("skinned_") + forms[i] + ".x", bytes);
    ++i;
  }
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: make_seeds GAME_DIR CORPUS_DIR\n");
    return 2;
  }
  const std::string game = fs::absolute(argv[1]).string();
  g_corpus = argv[2];
  // The program folder is a scratch copy of the game data: the log and nothing else land there.
  const fs::path scratch = fs::path(g_corpus) / ".scratch";
  fs::remove_all(scratch);
  fs::create_directories(scratch);
  fs::copy(game, scratch / "game", fs::copy_options::recursive);
  Win32_SetProgramFolder((scratch / "game").c_str());
  FileLayer_Reset();
  Log_ResetRun();

  StartLog();
  LogSeed(scratch / "game" / "karvo2.log");
  PartySeeds();
  ScriptStateSeeds();
  SaveSeeds();
  PictureSeeds();
  SoundSeeds();
  RegistrySeeds((scratch / "config").string());
  XFileSeeds();

  Win32_SetProgramFolder(nullptr);
  FileLayer_Reset();
  fs::remove_all(scratch);
  std::printf("make_seeds: %d seeds\n", g_count);
  return 0;
}
