// The files the program asks for by a name of its own, checked against the demo folder that the
// project's tools build (tools/demo/build_demo.sh), through the game's own path kinds and file
// layer (names matched without regard to case, packs included): the fixed names of the code (a
// table of those passed on through variables, the names of the code's reachable constants, and
// every name that a source file hands to MakePath itself), the script labels the program runs,
// the developer's variable list, and the sounds made for these names at sensible levels. Then
// the demo's own data: the files its sprites, extra-sprite databases, tables, scripts and title
// layouts name must be there too.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "battleview/motions/zedeve_motion.h"
#include "device/sound_decode.h"
#include "engine/file.h"
#include "engine/math_util.h"
#include "platform/win32/memory.h"
#include "platform/win32/wave_format.h"
#include "rules/bt_table.h"
#include "script/script_file.h"
#include "script/staff_roll.h"
#include "script/story_state.h"
#include "script/system_commands.h"
#include "script/title_flags.h"
#include "script/title_layout.h"
#include "script/variable_dialog.h"
#include "sprite/bill_extra_file.h"
#include "sprite/sprite_file.h"
#include "sprite/sprite_names.h"
#include "support/game_folder.h"
#include "tools/scrasm/scrasm.h"

namespace {

namespace fs = std::filesystem;

// ---- The demo folder ---------------------------------------------------------------------------

// The demo folder, built once for the program into a game folder of its own, which is then the
// program folder of every test here.
class DemoFolder : public ::testing::Environment {
 public:
  static inline GameFolder* folder = nullptr;
  static inline std::string failure;

  void SetUp() override {
    folder = new GameFolder();
    const std::string output = folder->Root() + "-build.txt";
    const std::string command = "'" KARVO_SOURCE_DIR "/tools/demo/build_demo.sh' '" KARVO_BINARY_DIR "' '" +
                                folder->Root() + "' >'" + output + "' 2>&1";
    if (std::system(command.c_str()) != 0) {
      std::ifstream in(output);
      failure = command + "\n" + std::string(std::istreambuf_iterator<char>(in), {});
    }
    fs::remove(output);
  }
  void TearDown() override {
    delete folder;
    folder = nullptr;
  }
};

[[maybe_unused]] ::testing::Environment* const g_env = ::testing::AddGlobalTestEnvironment(new DemoFolder);

#define REQUIRE_DEMO() ASSERT_TRUE(DemoFolder::failure.empty()) << DemoFolder::failure

// True when the game finds the file of the kind and name in the demo folder.
bool InDemo(int kind, const std::string& name) {
  const char* path = MakePath(kind, name.c_str());
  return path && *path && FileExists(path);
}

std::string ReadDisk(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

// The demo's files of a folder whose names end in one of the extensions (lower case).
std::vector<fs::path> DemoFiles(const std::string& folder, const std::vector<std::string>& extensions) {
  std::vector<fs::path> files;
  for (const fs::directory_entry& e : fs::directory_iterator(DemoFolder::folder->Linux(folder))) {
    std::string ext = e.path().extension().string();
    std::transform(ext.begin(), ext.end(), ext.begin(), [](unsigned char c) { return (char)std::tolower(c); });
    if (e.is_regular_file() && std::find(extensions.begin(), extensions.end(), ext) != extensions.end())
      files.push_back(e.path());
  }
  std::sort(files.begin(), files.end());
  return files;
}

// The path kinds' names for the failures' messages, by kind number.
const char* KindName(int kind) {
  static const char* const kNames[] = {"any",   "pack",    "data",      "sprite", "bmp",   "script",
                                       "music", "sound",   "movie",     "save",   "voice", "map",
                                       "way",   "plane",   "obj",       "enemy",  "effect", "jpeg"};
  return kind >= 0 && kind < (int)std::size(kNames) ? kNames[kind] : "?";
}

// ---- The program's fixed names ----------------------------------------------------------------

struct FixedName {
  int kind;
  const char* name;
  const char* where;  // who asks for it
};

// The names that reach MakePath through a variable, a parameter or a record, so that the scan
// of the sources below does not see them; each with the code that names it.
const FixedName kPassedOnNames[] = {
    {PATH_SOUND, "se001", "the decide sound: script/story_menus.cpp, script/title_flags.cpp, script/status_screen.cpp, "
                          "battle/end_phase.cpp (the result's pages)"},
    {PATH_SOUND, "se002", "the cancel sound: script/story_menus.cpp, script/title_screen.cpp, script/member_menu.cpp"},
    {PATH_SOUND, "se003", "the refusal: script/status_screen.cpp, script/member_menu.cpp, script/formation_screen.cpp"},
    {PATH_SOUND, "se060", "the footstep splash: field/field_sprite.cpp"},
    {PATH_SOUND, "se071", "the level-up page of the battle's result: battle/end_phase.cpp kLevelUpSound"},
    {PATH_SOUND, "se103", "a gem set: script/status_screen.cpp"},
    {PATH_SOUND, "se104", "a gem removed: script/status_screen.cpp"},
    {PATH_SOUND, "ef108", "healing magic from the member menu: script/member_menu.cpp"},
    {PATH_SOUND, "sx000", "the giant flower's rumble: battleview/motions/rafuresia_motion.cpp"},
    {PATH_SOUND, "sx001", "the flower's roots rising: battleview/motions/missile_obj.cpp"},
    {PATH_SOUND, "sx002", "the roots falling: battleview/motions/missile_obj.cpp, rafuresia_motion.cpp"},
    {PATH_BMP, "frame0", "the menu windows' frames of \"frame.png\": sprite/menu_window.cpp (app/app_main.cpp, "
                         "script/title_flags.cpp), the battle's panels: battleview/hud/screen_rect.cpp"},
    {PATH_BMP, "frame1", "as frame0"},
    {PATH_BMP, "frame2", "as frame0"},
    {PATH_BMP, "frame3", "as frame0"},
    {PATH_BMP, "frame4", "the menu windows' frames: sprite/menu_window.cpp"},
    {PATH_BMP, "bg16d", "the status and formation screens' background: script/status_screen.cpp, formation_screen.cpp"},
    {PATH_BMP, "name", "the status screen's name plates: script/status_screen.cpp"},
    {PATH_BMP, "st_winm", "the status screen's captions: script/status_screen.cpp"},
    {PATH_BMP, "st_property", "the status screen's element emblems: script/status_screen.cpp"},
    {PATH_BMP, "form", "the formation screen's cell: script/formation_screen.cpp"},
    {PATH_BMP, "btltex00", "the battle HUD's gauges and digits: battleview/hud/party_panel.cpp, draw_something.cpp"},
    {PATH_BMP, "btltex01", "the status wheel: battleview/hud/status_panel.cpp"},
    {PATH_BMP, "btltex02", "the element icons: battleview/hud/status_panel.cpp, battleview/objects/battle_part.cpp"},
    {PATH_BMP, "btltex03", "the unit icons: battleview/hud/status_panel.cpp, battle_part.cpp"},
    {PATH_BMP, "btltex04", "battle parts: battleview/objects/battle_part.cpp"},
    {PATH_BMP, "btltex05", "battle parts: battleview/objects/battle_part.cpp, draw_something.cpp"},
    {PATH_BMP, "btltex06", "the combo counter: battleview/hud/combo_counter.cpp, battle_part.cpp"},
    {PATH_BMP, "btltex07", "battle parts: battleview/objects/battle_part.cpp"},
    {PATH_BMP, "btltex08", "the gems: battleview/objects/battle_part.cpp, script/status_screen.cpp"},
    {PATH_BMP, "c01", "the status screen's portraits \"c%02d\" of the members 1 to 6: script/status_screen.cpp"},
    {PATH_BMP, "c02", "as c01"},
    {PATH_BMP, "c03", "as c01"},
    {PATH_BMP, "c04", "as c01"},
    {PATH_BMP, "c05", "as c01"},
    {PATH_BMP, "c06", "as c01"},
    {PATH_SPRITE, "status.qja", "the status and formation screens' sprites: script/formation_screen.cpp"},
    {PATH_SPRITE, "mark.qja", "the map selection's mark: script/map_select.cpp kMarkSprite"},
    {PATH_SPRITE, "option.qja", "the faint ring's star: battleview/hud/faint_debo.cpp"},
    {PATH_SPRITE, "step_splash.qja", "the footstep splash: field/field_sprite.cpp"},
    {PATH_DATA, "BtBBExtra.dat", "the battle's extra-sprite database: battle/battle_extra_database.cpp"},
    {PATH_DATA, "FldSprite.dat", "the field's extra-sprite database: field/field_sprite.cpp"},
    {PATH_SCRIPT, "title", "the title screen's script: script/title_screen.cpp kDefaultScript, title_flags.cpp"},
    {PATH_SCRIPT, "BtlScript", "the battle's scripts: battle/btl_cmd.cpp kMagicScript, battle/script_watcher.cpp"},
    {PATH_SCRIPT, "util", "the battle's Equip entry: battle/script_watcher.cpp"},
};

TEST(DemoNamedFiles, EveryNameTheCodePassesOnIsInTheDemo) {
  REQUIRE_DEMO();
  for (const FixedName& n : kPassedOnNames)
    EXPECT_TRUE(InDemo(n.kind, n.name)) << KindName(n.kind) << " \"" << n.name << "\" is missing: " << n.where;
}

TEST(DemoNamedFiles, TheNamesOfTheCodesConstantsAreInTheDemo) {
  REQUIRE_DEMO();
  // Zedeve's songs, by the last digit of her equipment number.
  int songs = 0;
  for (int32_t digit = 0; digit < 10; ++digit)
    if (const char* song = GetSongName(digit)) {
      ++songs;
      EXPECT_TRUE(InDemo(PATH_SOUND, song)) << song;
    }
  EXPECT_EQ(songs, 5);
  // The staff roll's pictures.
  for (int k = 1; k <= kStaffRollPictures; ++k) {
    char name[32];
    std::snprintf(name, sizeof name, "staffroll%02d", k);
    EXPECT_TRUE(InDemo(PATH_BMP, name)) << name;
  }
  // The game-data tables.
  for (const char* table :
       {GetBtPlayerTable().GetFileName(), GetBtEnemyTable().GetFileName(), GetBtObjectTable().GetFileName(),
        GetBtGemTable().GetFileName(), GetBtMagicTable().GetFileName(), GetBtTechniqueTable().GetFileName(),
        GetBtEquipTable().GetFileName(), GetBtItemTable().GetFileName(), GetBtActionTable().GetFileName(),
        GetBtAffectTable().GetFileName(), GetBtVisualTable().GetFileName(), GetBtMapTable().GetFileName()})
    EXPECT_TRUE(InDemo(PATH_DATA, table)) << table;
  EXPECT_TRUE(InDemo(PATH_DATA, "BtText.dat")) << "the interface texts: rules/bt_table.h";
  // The title flags of a fresh game, in the pack until the first mark writes the slot.
  EXPECT_TRUE(FileExists(MakePath(PATH_SAVE, kTitleFlagSlot)));
}

// ---- Names handed to MakePath in the sources ------------------------------------------------------

// The text with its comments blanked out (string and character literals kept as they are).
std::string WithoutComments(const std::string& text) {
  std::string out = text;
  for (size_t i = 0; i < out.size(); ++i) {
    const char c = out[i];
    if (c == '"' || c == '\'') {
      for (++i; i < out.size() && out[i] != c; ++i)
        if (out[i] == '\\') ++i;
    } else if (c == '/' && i + 1 < out.size() && out[i + 1] == '/') {
      for (; i < out.size() && out[i] != '\n'; ++i) out[i] = ' ';
    } else if (c == '/' && i + 1 < out.size() && out[i + 1] == '*') {
      const size_t end = out.find("*/", i + 2);
      const size_t stop = end == std::string::npos ? out.size() : end + 2;
      for (; i < stop; ++i)
        if (out[i] != '\n') out[i] = ' ';
      --i;
    }
  }
  return out;
}

struct SourceName {
  std::string where;  // file:line
  int kind;
  std::string name;
};

const std::map<std::string, int>& PathKindsByName() {
  static const std::map<std::string, int> kinds = {
      {"PATH_ANY", PATH_ANY},         {"PATH_PACK", PATH_PACK},           {"PATH_DATA", PATH_DATA},
      {"PATH_SPRITE", PATH_SPRITE},   {"PATH_BMP", PATH_BMP},             {"PATH_SCRIPT", PATH_SCRIPT},
      {"PATH_MUSIC", PATH_MUSIC},     {"PATH_SOUND", PATH_SOUND},         {"PATH_MOVIE", PATH_MOVIE},
      {"PATH_SAVE", PATH_SAVE},       {"PATH_VOICE", PATH_VOICE},         {"PATH_MAP", PATH_MAP},
      {"PATH_MAP_WAY", PATH_MAP_WAY}, {"PATH_MAP_PLANE", PATH_MAP_PLANE}, {"PATH_OBJ", PATH_OBJ},
      {"PATH_ENEMY", PATH_ENEMY},     {"PATH_EFFECT_BMP", PATH_EFFECT_BMP}, {"PATH_JPEG", PATH_JPEG},
  };
  return kinds;
}

// Every name that a game source file hands to MakePath (or MakePathInto) itself: a string
// literal among the arguments, or a constant of the same file ("kName = "..."", or an array of
// such) named there. A picture handed to a frame loader is the base of the frames 0 to 4, the
// loader putting the number in front of the extension (sprite/menu_window.cpp).
std::vector<SourceName> ScanSources(std::string* problems) {
  std::vector<SourceName> found;
  const std::regex literal("\"([^\"\\\\]*)\"");
  const std::regex constant("\\b(k[A-Za-z0-9_]+)(\\[[^\\]]*\\])?\\s*=\\s*(\"[^\"]*\"|\\{[^}]*\\})");
  const std::regex identifier("\\bk[A-Za-z0-9_]+\\b");
  for (const char* dir : {"engine", "device", "sprite", "rules", "script", "field", "effects", "scene", "battle",
                          "battleview", "app"}) {
    for (const fs::directory_entry& e : fs::recursive_directory_iterator(fs::path(KARVO_SOURCE_DIR) / dir)) {
      const std::string ext = e.path().extension().string();
      if (!e.is_regular_file() || (ext != ".cpp" && ext != ".h")) continue;
      const std::string source = ReadDisk(e.path());
      if (source.find("MakePath") == std::string::npos) continue;
      const std::string text = WithoutComments(source);
      const std::string file = fs::relative(e.path(), KARVO_SOURCE_DIR).string();
      // The file's text constants, each defined on a line of its own.
      std::map<std::string, std::vector<std::string>> constants;
      std::istringstream lines(text);
      for (std::string line; std::getline(lines, line);) {
        std::smatch m;
        if (line.find('"') == std::string::npos || !std::regex_search(line, m, constant)) continue;
        const std::string value = m[3];
        for (std::sregex_iterator s(value.begin(), value.end(), literal), end; s != end; ++s)
          constants[m[1]].push_back((*s)[1]);
      }
      for (size_t at = text.find("MakePath"); at != std::string::npos; at = text.find("MakePath", at + 1)) {
        size_t open = at + 8;
        if (text.compare(open, 4, "Into") == 0) open += 4;
        if (open >= text.size() || text[open] != '(') continue;  // the declaration's name, a comment's word
        // The arguments, to the matching parenthesis.
        int depth = 0;
        size_t close = open;
        for (; close < text.size(); ++close) {
          if (text[close] == '(') ++depth;
          if (text[close] == ')' && --depth == 0) break;
        }
        const std::string args = text.substr(open + 1, close - open - 1);
        const long line = std::count(text.begin(), text.begin() + (long)at, '\n') + 1;
        const std::string where = file + ":" + std::to_string(line);
        std::smatch kindMatch;
        if (!std::regex_search(args, kindMatch, std::regex("\\bPATH_[A-Z_]+\\b"))) continue;  // a kind by number
        const auto kind = PathKindsByName().find(kindMatch.str());
        if (kind == PathKindsByName().end()) {
          *problems += where + ": unknown kind " + kindMatch.str() + "\n";
          continue;
        }
        std::vector<std::string> names;
        for (std::sregex_iterator s(args.begin(), args.end(), literal), end; s != end; ++s) names.push_back((*s)[1]);
        for (std::sregex_iterator s(args.begin(), args.end(), identifier), end; s != end; ++s) {
          const auto c = constants.find(s->str());
          if (c != constants.end()) names.insert(names.end(), c->second.begin(), c->second.end());
        }
        const size_t lineStart = text.rfind('\n', at) + 1;
        const std::string before = text.substr(lineStart, at - lineStart);
        const bool frames =
            before.find("LoadFramePictures(") != std::string::npos || before.find("LoadFrame(") != std::string::npos;
        for (const std::string& name : names) {
          // A pattern the code fills in; the empty name of a folder.
          if (name.empty() || name.find('%') != std::string::npos) continue;
          if (!frames) {
            found.push_back({where, kind->second, name});
            continue;
          }
          const size_t dot = name.rfind('.');
          for (int n = 0; n < 5; ++n)
            found.push_back({where, kind->second, name.substr(0, dot) + std::to_string(n) + name.substr(dot)});
        }
      }
    }
  }
  return found;
}

TEST(DemoNamedFiles, EveryNameTheSourcesHandToMakePathIsInTheDemo) {
  REQUIRE_DEMO();
  std::string problems;
  const std::vector<SourceName> names = ScanSources(&problems);
  EXPECT_EQ(problems, "");
  std::set<std::string> seen;
  for (const SourceName& n : names) {
    seen.insert(std::string(KindName(n.kind)) + " " + n.name);
    EXPECT_TRUE(InDemo(n.kind, n.name)) << KindName(n.kind) << " \"" << n.name << "\" is missing: " << n.where;
  }
  // The scan sees the direct calls, the same file's constants, both names of a choice and a
  // frame loader's base; a scan that stopped seeing them would pass whatever the demo holds.
  for (const char* expected : {"sound se019", "voice As001_104", "script variable.txt", "sound se072", "bmp v609a",
                               "sprite dibo.qja", "bmp cursor.png", "bmp sc_am", "bmp sc_pm", "bmp frame4.png",
                               "data BtBalancer.dat", "data tiName.dat", "script start", "script global"})
    EXPECT_TRUE(seen.count(expected)) << expected;
}

// ---- Script labels, the variable list ---------------------------------------------------------

struct ScriptLabel {
  const char* script;
  const char* label;
  const char* where;
};

const ScriptLabel kProgramLabels[] = {
    {"start", "top", "the program's start: app/app_main.cpp"},
    {"start", "restart", "back to the title: app/main_window.cpp, script/system_commands.cpp"},
    {"util", "mainmenu", "the field's main menu: field/field_frame.cpp"},
    {"util", "equip", "the battle's Equip entry: battle/script_watcher.cpp"},
    {"BtlScript", "formation", "the battle's Formation entry: battle/script_watcher.cpp"},
    {"BtlScript", "used_magic", "a magic with a battle event: battle/btl_cmd.cpp kMagicLabel"},
    {"title", "_mecall", "the scene recall's choice: script/title_flags.cpp kSceneCallLabel"},
};

// The labels of a script of the demo; empty when it cannot be read.
std::vector<std::string> Labels(const std::string& script) {
  uint32_t size = 0;
  void* data = LoadFile(MakePath(PATH_SCRIPT, script.c_str()), &size, 0);
  std::vector<std::string> labels;
  SCRIPT_FILE_IMAGE image;
  if (data && ParseScriptFile(data, size, script.c_str(), &image))
    for (const SCRIPT_LABEL_RECORD& l : image.labels) labels.push_back(l.name);
  if (data) LocalFree(data);
  return labels;
}

bool HasLabel(const std::vector<std::string>& labels, const std::string& label) {
  return std::any_of(labels.begin(), labels.end(),
                     [&](const std::string& l) { return CompareNoCase(l.c_str(), label.c_str()) == 0; });
}

TEST(DemoNamedFiles, TheScriptLabelsTheProgramRunsAreInTheDemo) {
  REQUIRE_DEMO();
  for (const ScriptLabel& l : kProgramLabels)
    EXPECT_TRUE(HasLabel(Labels(l.script), l.label)) << l.script << ":" << l.label << " is missing: " << l.where;
}

TEST(DemoNamedFiles, TheVariableListNamesEveryGlobalOfTheGlobalScript) {
  REQUIRE_DEMO();
  uint32_t size = 0;
  void* data = LoadFile(MakePath(PATH_SCRIPT, "global"), &size, 0);
  ASSERT_NE(data, nullptr);
  SCRIPT_FILE_IMAGE global;
  ASSERT_TRUE(ParseScriptFile(data, size, "global", &global));
  LocalFree(data);
  // Read as the developer's dialog reads it: one name per global word, in order.
  std::vector<std::string> names;
  for (const char* n : VariableDialog_ReadNames()) names.push_back(n);
  VariableDialog_ReleaseNames();
  ASSERT_EQ(names.size(), global.globals.size());
  EXPECT_EQ(names[STORY_VAR_RESULT], "result");
  EXPECT_EQ(names[STORY_VAR_ITEM_DATA], "menuData");
  EXPECT_EQ(names[STORY_VAR_MUSIC], "music");
  EXPECT_EQ(names[12], "camYaw");
  EXPECT_EQ(names[23], "placeIx");
}

// ---- The sounds made for these names ------------------------------------------------------------

struct MadeSound {
  int kind;
  const char* name;
  double minSeconds, maxSeconds;
};

// Lengths worked out from their parts (tools/demo/parts/69-battle-sounds.sh, 90-settings.sh):
// the fanfare 10.5 beats of 0.09 s, the sample sound 3 beats of 0.08 s, the voice 4 syllables of
// 0.18 s (its MP3 frames may add a little), the flower's glides 1.2, 0.35 and 0.3 s, the songs
// 13 beats of 0.18 s (sb095 12).
const MadeSound kMadeSounds[] = {
    {PATH_SOUND, "se071", 0.93, 0.96}, {PATH_SOUND, "se019", 0.23, 0.25}, {PATH_VOICE, "As001_104", 0.70, 0.80},
    {PATH_SOUND, "sx000", 1.19, 1.21}, {PATH_SOUND, "sx001", 0.34, 0.36}, {PATH_SOUND, "sx002", 0.29, 0.31},
    {PATH_SOUND, "sb093", 2.33, 2.35}, {PATH_SOUND, "sb094", 2.33, 2.35}, {PATH_SOUND, "sb095", 2.15, 2.17},
    {PATH_SOUND, "sb096", 2.33, 2.35}, {PATH_SOUND, "sb097", 2.33, 2.35},
};

// Each plays for its length, loud enough to be heard and never at full scale: the loudest
// sample stays below 90 per cent of it (no clipping, some headroom), the mean level above 2 per
// cent (not silence).
TEST(DemoNamedFiles, TheMadeSoundsArePlausibleAndDoNotClip) {
  REQUIRE_DEMO();
  for (const MadeSound& s : kMadeSounds) {
    WAVEFORMATEX format{};
    void* data = nullptr;
    const uint32_t bytes = DecodeSoundFile(MakePath(s.kind, s.name), &format, &data, 0);
    ASSERT_GT(bytes, 0u) << s.name;
    EXPECT_EQ(format.wBitsPerSample, 16) << s.name;
    const int16_t* samples = static_cast<const int16_t*>(data);
    const size_t count = bytes / 2;
    int peak = 0;
    double power = 0;
    for (size_t i = 0; i < count; ++i) {
      peak = std::max(peak, std::abs((int)samples[i]));
      power += (double)samples[i] * samples[i];
    }
    LocalFree(data);
    const double seconds = (double)count / format.nChannels / format.nSamplesPerSec;
    EXPECT_GE(seconds, s.minSeconds) << s.name;
    EXPECT_LE(seconds, s.maxSeconds) << s.name;
    EXPECT_LT(peak, 0.9 * 32768) << s.name;
    EXPECT_GT(std::sqrt(power / (double)count), 0.02 * 32768) << s.name;
  }
}

// ---- The files the demo's data names --------------------------------------------------------------

// Where a name of the data stands and what it names, for a failure's message.
void Missing(std::string* failures, const std::string& where, const std::string& what) {
  *failures += where + ": " + what + " is missing\n";
}

// A sprite name as the billboards and screen sprites take it (with or without its extension).
bool SpriteInDemo(const std::string& name) {
  bool exists = false;
  ResolveSpritePath(name.c_str(), SPRITE_EXTENSIONS_SPRITE, &exists);
  return exists;
}

// The names of an extra-sprite database of the demo, by id and by name.
std::vector<BillExtraRecord> ExtraRecords(const std::string& file) {
  const std::string bytes = ReadDisk(DemoFolder::folder->Linux("data/" + file));
  std::vector<BillExtraRecord> records;
  BillExtraFile_Read(bytes.data(), bytes.size(), &records);
  return records;
}

TEST(DemoData, SpritesAndExtraSpriteDatabasesNameOnlyFilesThatExist) {
  REQUIRE_DEMO();
  std::string failures;
  int checked = 0;
  const std::regex sound("\\(([^)]*)\\)");
  for (const fs::path& file : DemoFiles("sprite", {".qja", ".qjx"})) {
    const std::string bytes = ReadDisk(file);
    SpriteFileData sprite;
    if (!SpriteFile_Read(bytes.data(), bytes.size(), SPRITE_READ_EXTRAS, &sprite)) {
      failures += file.filename().string() + ": not a sprite file that reads\n";
      continue;
    }
    for (const SpriteTextureRecord& t : sprite.textures) {
      ++checked;
      if (!InDemo(PATH_SPRITE, t.name)) Missing(&failures, file.filename().string(), "picture \"" + t.name + "\"");
    }
    // Sounds "(name)" of the animation scripts.
    for (const SpriteAnimeRecord& a : sprite.animes)
      for (std::sregex_iterator s(a.script.begin(), a.script.end(), sound), end; s != end; ++s, ++checked)
        if (!(*s)[1].str().empty() && !InDemo(PATH_SOUND, (*s)[1]))
          Missing(&failures, file.filename().string() + " " + a.label, "sound \"" + (*s)[1].str() + "\"");
  }
  for (const char* database : {"FldSprite.dat", "BtBBExtra.dat"}) {
    const std::vector<BillExtraRecord> records = ExtraRecords(database);
    EXPECT_FALSE(records.empty()) << database;
    for (const BillExtraRecord& r : records) {
      ++checked;
      if (!SpriteInDemo(r.name)) Missing(&failures, std::string(database) + " " + std::to_string(r.id), r.name);
    }
  }
  EXPECT_EQ(failures, "");
  EXPECT_GT(checked, 20);
}

TEST(DemoData, TheTablesNameOnlyFilesThatExist) {
  REQUIRE_DEMO();
  std::string failures;
  char name[48];
  // A visual's hit sound, its action sound (or battle voice) and an attack's weapon sprite.
  ASSERT_GT(GetBtVisualTable().Count(), 0u);
  for (const BtVisual* v = GetBtVisualTable().Begin(); v != GetBtVisualTable().End(); ++v) {
    if (v->type >= 1 && v->type <= 3) continue;  // a set of other records
    const std::string where = "BtVisual " + std::to_string(v->id);
    if (v->hitSound >= 0) {
      std::snprintf(name, sizeof name, "sb%03d.wav", (int)v->hitSound);
      if (!InDemo(PATH_SOUND, name)) Missing(&failures, where, name);
    }
    const std::string action(v->actionSound, strnlen(v->actionSound, sizeof v->actionSound));
    if (!action.empty() && action[0] != '*') {
      const bool voice = action.size() > 2 && std::tolower((unsigned char)action[2]) == 'b';
      if (!InDemo(voice ? PATH_VOICE : PATH_SOUND, action))
        Missing(&failures, where, "action sound \"" + action + "\"");
    }
    if (v->type == 10 && (int32_t)v->effectWord > 0) {
      std::snprintf(name, sizeof name, "weapon%02d", (int)v->effectWord);
      if (!SpriteInDemo(name)) Missing(&failures, where, name);
    }
  }
  // A model unit's model; any other unit's sprite set: its listed files, else "ch%04d.qja".
  std::map<int32_t, std::string> extras;
  for (const BillExtraRecord& r : ExtraRecords("BtBBExtra.dat")) extras[r.id] = r.name;
  std::vector<const BtUnitHead*> units;
  for (const BtPlayer* p = GetBtPlayerTable().Begin(); p != GetBtPlayerTable().End(); ++p) units.push_back(&p->head);
  for (const BtEnemy* e = GetBtEnemyTable().Begin(); e != GetBtEnemyTable().End(); ++e) units.push_back(&e->head);
  ASSERT_GE(units.size(), 7u);
  for (const BtUnitHead* u : units) {
    const std::string where = "unit " + std::to_string(u->id);
    if (const BtObject* model = FindBtObject(u->id)) {
      if (!InDemo(PATH_ENEMY, model->modelName)) Missing(&failures, where, std::string("model ") + model->modelName);
      continue;
    }
    std::snprintf(name, sizeof name, "ch%04d.qja", (int)u->visualId);
    const auto listed = extras.find(u->visualId);
    const std::string set = listed != extras.end() ? listed->second : name;
    if (!SpriteInDemo(set)) Missing(&failures, where, "sprite set " + set);
  }
  // A battle stage's field map, drawn and walked.
  for (const BtMap* m = GetBtMapTable().Begin(); m != GetBtMapTable().End(); ++m) {
    const std::string map(m->fieldMap, strnlen(m->fieldMap, sizeof m->fieldMap));
    if (map.empty()) continue;
    if (!InDemo(PATH_MAP, map) || !InDemo(PATH_MAP_WAY, map))
      Missing(&failures, "BtMap " + std::to_string(m->id), "field map " + map);
  }
  EXPECT_EQ(failures, "");
}

// What a script command's text (or number) argument names.
enum ScriptNameKind : int {
  SCRIPT_NAME_FIELD_MAP = -1,     // the map and its collision mesh
  SCRIPT_NAME_FIELD_SPRITE = -2,  // a name of "FldSprite.dat", else a sprite file
  SCRIPT_NAME_OBJECT = -3,        // "mesh\obj", else "mesh\enemy"
  SCRIPT_NAME_GROUP = -4,         // a battle group's number: "data\BtG%05d.dat"
  SCRIPT_NAME_LAYOUT = -5,        // a title layout file under "data"
};

struct ScriptCommandName {
  uint32_t group;
  int32_t sub;  // group 0: the sub-command (argument 0); -1 any
  uint32_t argument;
  int kind;  // a path kind or a ScriptNameKind
  int32_t when = -1, whenArgument = 0;  // only when that argument holds this number (-1: always)
};

// The commands whose arguments name files (script/story_commands.h, field/field_commands.cpp,
// script/system_commands.cpp, script/title_screen.cpp).
const ScriptCommandName kScriptCommandNames[] = {
    {3, -1, 0, PATH_BMP},          // picture
    {4, -1, 0, PATH_SPRITE},       // standing character
    {30, -1, 0, PATH_SPRITE},      // standing character
    {5, -1, 0, PATH_BMP},          // face ("*": none)
    {8, -1, 0, PATH_MUSIC},        // music by number
    {10, -1, 0, PATH_SOUND},       // sound
    {18, -1, 0, PATH_VOICE},       // voice
    {28, -1, 0, PATH_MOVIE},       // movie
    {0, 0x64, 1, SCRIPT_NAME_FIELD_MAP},
    {0, 0x65, 1, PATH_MAP},        // sky
    {0, 0x66, 1, PATH_MAP},        // sky layer
    {0, 0x69, 5, SCRIPT_NAME_FIELD_SPRITE},
    {0, 0x91, 2, SCRIPT_NAME_FIELD_SPRITE},
    {0, 0x98, 1, SCRIPT_NAME_FIELD_SPRITE},
    {0, 0x6b, 5, SCRIPT_NAME_OBJECT},
    {0, 0x90, 5, SCRIPT_NAME_OBJECT},
    {0, 0x9b, 1, PATH_SOUND},      // field sound source
    {0, kBattleStartSubCommand, 1, SCRIPT_NAME_GROUP},
    {0, 9, 2, SCRIPT_NAME_LAYOUT, 8, 1},  // title: add the items of a layout file
};

struct ScriptArg {
  bool text = false, number = false;
  std::string value;
  int32_t n = 0;
};

// A quoted text as the disassembler writes it ('\' escapes; these names are plain ASCII).
std::string Unquote(const std::string& quoted) {
  std::string out;
  for (size_t i = 1; i + 1 < quoted.size(); ++i) {
    if (quoted[i] == '\\' && i + 2 < quoted.size()) ++i;
    out += quoted[i];
  }
  return out;
}

class ScriptNameCheck {
 public:
  std::string failures;
  int checked = 0;
  std::set<std::string> layouts;

  void Script(const std::string& script) {
    uint32_t size = 0;
    void* data = LoadFile(MakePath(PATH_SCRIPT, script.c_str()), &size, 0);
    SCRIPT_FILE_IMAGE image;
    const bool read = data && ParseScriptFile(data, size, script.c_str(), &image);
    if (data) LocalFree(data);
    if (!read) {
      failures += script + ": not a script that reads\n";
      return;
    }
    std::vector<std::string> labels;
    for (const SCRIPT_LABEL_RECORD& l : image.labels) labels.push_back(l.name);
    std::vector<ScriptArg> pushed;  // the pushes since the last other instruction
    const std::regex fileAndLabel("^(jumpfile|callfile) (\"(?:[^\"\\\\]|\\\\.)*\") (\"(?:[^\"\\\\]|\\\\.)*\")$");
    for (const scrasm::DecodedUnit& u : scrasm::DecodeCode(image.code)) {
      const std::string& t = u.text;
      std::smatch m;
      if (t.rfind("push ", 0) == 0) {
        ScriptArg a;
        if (t.rfind("push text ", 0) == 0) a.text = true, a.value = Unquote(t.substr(10));
        if (t.rfind("push int ", 0) == 0) a.number = true, a.n = std::atoi(t.c_str() + 9);
        pushed.push_back(a);
        continue;
      }
      uint32_t group = 0, count = 0;
      if (std::sscanf(t.c_str(), "cmd %u %u", &group, &count) == 2 && count <= pushed.size())
        Command(script, group, std::vector<ScriptArg>(pushed.end() - count, pushed.end()));
      if (std::regex_match(t, m, fileAndLabel)) {
        const std::string target = Unquote(m[2]), label = Unquote(m[3]);
        ++checked;
        if (!HasLabel(Labels(target), label)) Missing(&failures, script, t);
      }
      if (t.rfind("goto ", 0) == 0) {
        ++checked;
        if (!HasLabel(labels, Unquote(t.substr(5)))) Missing(&failures, script, "label of " + t);
      }
      pushed.clear();
    }
  }

 private:
  void Command(const std::string& script, uint32_t group, const std::vector<ScriptArg>& args) {
    for (const ScriptCommandName& c : kScriptCommandNames) {
      if (c.group != group || c.argument >= args.size()) continue;
      if (c.sub >= 0 && !(args[0].number && args[0].n == c.sub)) continue;
      if (c.when >= 0 && !(args[c.whenArgument].number && args[c.whenArgument].n == c.when)) continue;
      const ScriptArg& a = args[c.argument];
      const std::string where =
          script + ": command " + std::to_string(group) + (c.sub >= 0 ? "/" + std::to_string(c.sub) : "");
      if (c.kind == PATH_MUSIC || c.kind == SCRIPT_NAME_GROUP) {
        if (!a.number) continue;
        ++checked;
        char file[32];
        std::snprintf(file, sizeof file, "BtG%05d.dat", a.n);
        if (c.kind == PATH_MUSIC ? !FileExists(MakePath(PATH_MUSIC, a.n)) : !InDemo(PATH_DATA, file))
          Missing(&failures, where, c.kind == PATH_MUSIC ? "music " + std::to_string(a.n) : std::string(file));
        continue;
      }
      if (!a.text || a.value.empty() || a.value[0] == '*') continue;
      ++checked;
      bool found;
      switch (c.kind) {
        case SCRIPT_NAME_FIELD_MAP: found = InDemo(PATH_MAP, a.value) && InDemo(PATH_MAP_WAY, a.value); break;
        case SCRIPT_NAME_FIELD_SPRITE: found = FieldSpriteInDemo(a.value); break;
        case SCRIPT_NAME_OBJECT: found = InDemo(PATH_OBJ, a.value) || InDemo(PATH_ENEMY, a.value); break;
        case SCRIPT_NAME_LAYOUT:
          layouts.insert(a.value);
          found = InDemo(PATH_DATA, a.value);
          break;
        default: found = InDemo(c.kind, a.value); break;
      }
      if (!found) Missing(&failures, where, "\"" + a.value + "\"");
    }
  }

  static bool FieldSpriteInDemo(const std::string& name) {
    for (const BillExtraRecord& r : ExtraRecords("FldSprite.dat"))
      if (CompareNoCase(r.name, name.c_str()) == 0) return true;
    return SpriteInDemo(name);
  }
};

TEST(DemoData, TheScriptsAndTitleLayoutsNameOnlyFilesThatExist) {
  REQUIRE_DEMO();
  ScriptNameCheck check;
  const std::vector<fs::path> scripts = DemoFiles("script", {".scr"});
  ASSERT_GE(scripts.size(), 8u);
  for (const fs::path& file : scripts) check.Script(file.stem().string());
  EXPECT_GT(check.checked, 20);
  // The layouts the title script adds: their pictures under "bmp\title" and the labels their
  // buttons run ("*": the title script, no label).
  EXPECT_GE(check.layouts.size(), 2u);
  for (const std::string& layout : check.layouts) {
    const std::string bytes = ReadDisk(DemoFolder::folder->Linux("data/" + layout));
    const std::vector<TitleLayoutRecord> records =
        TitleLayout_Parse(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size());
    EXPECT_FALSE(records.empty()) << layout;
    for (const TitleLayoutRecord& r : records) {
      for (const std::string& picture : r.picture)
        if (picture != "*" && !picture.empty() && !InDemo(PATH_BMP, "title\\" + picture))
          Missing(&check.failures, layout, "picture \"title\\" + picture + "\"");
      const std::string script = r.script == "*" || r.script.empty() ? "title" : r.script;
      if (r.label != "*" && !r.label.empty() && !HasLabel(Labels(script), r.label))
        Missing(&check.failures, layout, "label " + script + ":" + r.label);
    }
  }
  // The gallery's and the scene recall's names: a picture, or scripts joined by "+".
  const std::string names = ReadDisk(DemoFolder::folder->Linux("data/tiName.dat"));
  std::vector<std::string> entries;
  ASSERT_TRUE(TitleNames_Parse(reinterpret_cast<const uint8_t*>(names.data()), names.size(), &entries));
  for (const std::string& entry : entries) {
    bool scenes = true;
    for (const std::string& scene : Title_SplitScenes(entry)) scenes = scenes && InDemo(PATH_SCRIPT, scene);
    if (!InDemo(PATH_BMP, entry) && !scenes) Missing(&check.failures, "tiName.dat", "\"" + entry + "\"");
  }
  EXPECT_EQ(check.failures, "");
}

}  // namespace
