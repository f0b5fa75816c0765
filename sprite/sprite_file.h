// Sprite files ("QJA" flat sprites, "QJX" sprites for the 3-D billboards): the records of one
// file as read from, or to be written to, its bytes.
//
// Layout (little-endian): a 12-byte header {magic[4], i16 texture count, i16 part count, i16
// page count, i16 animation count}; the magic alone decides the version 0 to 3. Versions 0 to
// 2 store their sections back to back after the header (textures, page points for versions 1
// and 2, parts, animations); version 3 has a table of section offsets at offset 12 and stores
// the sections in any order, with part extras as a fifth section. Script texts are found by a
// 16-bit offset and length, so they lie within the first 65535 bytes.
//
// The reader is shared by the billboard share and the screen sprites. It checks every section
// against the file size in 64-bit arithmetic (the screen sprites let an empty one point
// anywhere), refuses negative counts, names and labels that do not end inside their fields,
// and part, page and extra indices out of range; it never reads outside the given bytes. It
// logs nothing: its callers say what failed to load.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

constexpr uint32_t kSpriteHeaderSize = 12;
constexpr uint32_t kSpriteSectionTableSize = 24;
constexpr uint32_t kSpriteTextureRecordSize = 256;
constexpr uint32_t kSpriteTextureNameSize = 252;
constexpr uint32_t kSpritePartRecordSize = 16;
constexpr uint32_t kSpritePartExtraSize = 28;
constexpr uint32_t kSpriteAnimeRecordSize = 36;
constexpr uint32_t kSpriteLabelSize = 32;
constexpr uint32_t kSpriteV1PointSlots = 2;
// A version-1 point slot that holds no point.
constexpr uint32_t kSpriteEmptyPoint = 0x7FFF7FFFu;
// Sprite pixels per world unit of the billboard system.
constexpr float kSpritePixelsPerUnit = 48.0f;

// Sections of a version-3 file, in the order of the section table.
enum SpriteSection : int {
  SPRITE_SECTION_TEXTURES = 0,
  SPRITE_SECTION_POINTS = 1,
  SPRITE_SECTION_PARTS = 2,
  SPRITE_SECTION_EXTRAS = 3,
  SPRITE_SECTION_ANIMES = 4,
  SPRITE_SECTION_COUNT = 5,
};

struct SpriteTextureRecord {
  std::string name;    // picture file name with its extension
  int32_t blendLevel;  // as stored
};

struct SpritePartRecord {
  uint16_t texture;
  uint16_t page;
  int16_t sourceX, sourceY;
  int16_t width, height;
  int16_t offsetX, offsetY;
};

struct SpritePartExtra {
  uint16_t page;
  uint16_t part;         // index within its page
  float rotation[3];     // radians about x, y, z, as stored
  float scale[3];
};

struct SpriteAnimeRecord {
  std::string label;
  uint16_t scriptOffset;
  uint16_t scriptLength;
  std::string script;  // the script text (no terminator in the file)
};

struct SpriteFileData {
  char magic[4] = {0, 0, 0, 0};
  int version = 0;  // 0 to 3
  bool is3D = false;
  int32_t pageCount = 0;
  std::vector<SpriteTextureRecord> textures;
  // Packed points (x low 16 bits, y high 16 bits, both signed) per page; empty for version 0.
  std::vector<std::vector<uint32_t>> points;
  std::vector<SpritePartRecord> parts;
  std::vector<SpritePartExtra> extras;  // version 3 only
  std::vector<SpriteAnimeRecord> animes;
};

// The version index (0 to 3) of a four-byte magic and whether it is a 3-D ("QJX") file; -1
// for any other magic.
int SpriteFile_MagicVersion(const void* magic, bool* is3D);
// The magic of a family and version ("QJA2" ... "QJX5"); null for a version outside 0..3.
const char* SpriteFile_MagicFor(bool is3D, int version);

enum : uint32_t {
  SPRITE_READ_EXTRAS = 1,  // read and check the part extras of a version-3 file
  // Leave the parts' page and texture indices untested: the screen sprites take them as they
  // are and their drawing skips a part whose texture index is out of range.
  SPRITE_READ_ANY_PART_INDEX = 2,
  // Take a section (or script text) of length 0 wherever its offset points, beyond the file
  // too, reading nothing there, as the screen sprites do; without it the offset of every
  // section must lie inside the file. A section that has bytes to read is refused either way
  // when they do not lie inside the file.
  SPRITE_READ_EMPTY_ANYWHERE = 4,
};

// Reads the records of a sprite file held in memory. False for a file that is not a sprite
// file or is inconsistent; out is then left partly filled.
bool SpriteFile_Read(const void* data, size_t size, uint32_t flags, SpriteFileData* out);

// The section order of a version-3 file as written; the default is the table order.
struct SpriteFileLayout {
  int order[SPRITE_SECTION_COUNT] = {0, 1, 2, 3, 4};
};

// Writes the records as a file of their magic (the counts come from the arrays, the page
// count from pageCount). False, with the reason, when the records cannot be stored in the
// format (a count above 32767, a name that does not fit its field, more than two points on a
// page of a version-1 file, a script text beyond the first 65535 bytes, ...). Indices are
// written as given, so that tests can make files that the reader refuses.
bool SpriteFile_Write(const SpriteFileData& data, const SpriteFileLayout& layout, std::vector<uint8_t>* out,
                      std::string* error);
