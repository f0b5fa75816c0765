// Screen sprites: a sprite file played directly on the 800x600 screen. The file's contents are
// loaded once per file name into an ISpriteData shared by reference count; each ISprite has its
// own position, colour, flags, animation state and callbacks. Every sprite stands in one global
// list: the frame advances them all by the elapsed milliseconds (ISprite_UpdateAll) and draws
// the visible ones not drawn yet (ISprite_DrawAll); owners may draw one themselves at any time.
//
// The animation scripts are compiled at load time into 16-bit tokens. Playing walks them with
// millisecond counters: a page list lasts (its pages x the frame time); each page shows for one
// frame time; a move following a list is spread over the list's frames and stays in force for
// later lists until the next move.
#pragma once
#include <cstdint>
#include <vector>

#include "platform/win32/types.h"

class D3DTexture;
class DSSound;
class ISprite;
struct SpriteFileData;

constexpr int kISpriteMaxTextures = 32;
constexpr int kISpriteMaxSounds = 64;
constexpr int kISpriteNameSize = 32;
// Sound names in scripts keep at most this many characters.
constexpr int kISpriteSoundNameLength = 63;
// The compiled animations of one file together never exceed this many bytes.
constexpr uint32_t kISpriteAnimeBufferSize = 65536;
// Milliseconds per frame until a speed command says otherwise.
constexpr uint32_t kISpriteDefaultFrameTime = 20;
// Creation flags of the sounds that scripts name.
constexpr uint32_t kISpriteSoundFlags = 0x88;

// Tokens of the compiled animation stream (16-bit words).
enum : uint16_t {
  ISPRITE_TOKEN_END = 0xFFFF,
  ISPRITE_TOKEN_SPEED = 0xFFFE,
  ISPRITE_TOKEN_LIST = 0xFFFD,
  ISPRITE_TOKEN_MOVE = 0xFFFC,
  ISPRITE_TOKEN_SOUND = 0xFF04,
  ISPRITE_TOKEN_MARKER = 0xFF03,
  ISPRITE_TOKEN_LIST_END = 0xFF01,
  ISPRITE_TOKEN_FIRST = 0xFF00,  // page numbers lie below
};
// The highest page number a script can name: larger numbers would read as tokens.
constexpr uint16_t kISpriteMaxPage = ISPRITE_TOKEN_FIRST - 1;

// The flag word of a sprite.
enum : uint32_t {
  ISPRITE_VISIBLE = 0x01,
  ISPRITE_MIRROR_X = 0x02,
  ISPRITE_MIRROR_Y = 0x04,
  ISPRITE_ANIMATING = 0x08,
  ISPRITE_LOOP = 0x10,
};

struct ISpritePart {
  uint16_t page;
  uint32_t texture;
  int32_t offsetX, offsetY;
  RECT source;  // left, top, right = left + width, bottom = top + height
};

// The points of one page as stored in the file: x in the low 16 bits, y in the high 16 bits.
struct ISpritePagePoints {
  int32_t count = 0;
  std::vector<uint32_t> points;
};

struct ISpriteData {
  int32_t refCount = 0;
  char name[kISpriteNameSize] = {};
  int32_t textureCount = 0, partCount = 0, pageCount = 0, animeCount = 0;
  int32_t soundCount = 0;
  int32_t is3D = 0;
  std::vector<ISpritePagePoints> pagePoints;  // empty for a version-0 file
  D3DTexture* textures[kISpriteMaxTextures] = {};
  int32_t blendLevels[kISpriteMaxTextures] = {};
  DSSound* sounds[kISpriteMaxSounds] = {};
  std::vector<ISpritePart> parts;
  // The animation records one after another: u16 record length (this field included), the
  // label with its NUL (padded to an even length), the tokens, ISPRITE_TOKEN_END.
  std::vector<uint8_t> animations;

  // Releases the textures and sounds and empties every field (the reference count included).
  void Clear();
};

// Callbacks: (sprite, value, user value) -> i32. The update callback gets the milliseconds of
// the advance, the end callback the time already run into the repeat, the marker callback the
// marker number (letter - 'a').
typedef int32_t (*ISpriteProc)(ISprite* sprite, uint32_t value, uintptr_t user);

class ISprite {
 public:
  // A new unbound sprite (invisible, still), appended to the global list.
  ISprite();
  // Drops the data reference and leaves the global list.
  ~ISprite();
  ISprite(const ISprite&) = delete;
  ISprite& operator=(const ISprite&) = delete;

  // Binds the sprite to the data of the file: shared with the sprites of the same file name
  // (without regard to case), else loaded. Colour becomes white; the flags stay as they are.
  bool Init(const char* name);
  // A new sprite in the list with a copy of every field, sharing the data.
  ISprite* Clone();
  // Deletes the sprite; answers 0.
  int32_t Release();

  // Starts the animation of that label (without regard to case) with the given flag word,
  // advanced at once by firstStep ms (0 shows its first page). False without data or label.
  bool SetAnime(const char* label, uint32_t flags, uint32_t firstStep);
  // Advances by ms milliseconds: 0 when a callback stopped it (after a marker callback's 0 the
  // sprite no longer exists), else 1.
  int32_t Advance(uint32_t ms);
  // Draws the current page now and marks the sprite drawn.
  void Draw();
  // The screen rectangle of the last draw; (0, 0, -1, -1) without data.
  void GetRect(RECT* out) const;
  // The length of the label in ms, measured by playing a copy silently in steps of `step` ms
  // (1 for 0); 0 for a label the data lacks.
  uint32_t MeasureAnime(const char* label, uint32_t step);

  void Show(bool on);
  void SetPos(int x, int y);
  void GetPos(int* x, int* y) const;
  // Position as floats and a drawing scale of the parts (1 draws them at their size).
  void SetPosScale(float x, float y, float scale);
  void SetColor(uint32_t argb);
  // The blend level of parts whose texture has none of its own (level 0).
  void SetBlendMode(int32_t level);
  void SetEndProc(ISpriteProc proc, uintptr_t user);
  void SetUpdateProc(ISpriteProc proc, uintptr_t user);
  void SetMarkerProc(ISpriteProc proc, uintptr_t user);
  void SetAnimating(bool on);
  uint32_t GetTime() const { return m_TotalTime; }
  bool IsLoaded() const { return m_pData != nullptr; }
  // Points of a page (-1: the current one): the count, 0 outside the pages or without points;
  // GetPoint answers 1 and the point, 0 outside.
  int32_t GetPointCount(int32_t page = -1) const;
  int32_t GetPoint(int32_t* x, int32_t* y, int32_t index, int32_t page = -1) const;

  // Loads the sprite file of that name (path kind 3) into the data record: textures, points,
  // parts and the compiled animations with the sounds their scripts name. The record is
  // cleared first and again on failure. The reference count becomes 1.
  static bool Load(const char* name, ISpriteData* data);
  // Compiles one animation record (label and script text) onto the end of the data's
  // animation buffer; false when the buffer would grow beyond kISpriteAnimeBufferSize.
  static bool CompileAnime(ISpriteData* data, const char* label, const char* text, uint32_t length);
  // Writes the tokens of one script text (between the record's label and its end token). An
  // unrecognised command abandons the animation: the tokens written so far are dropped.
  static void CompileTokens(ISpriteData* data, const char* text, uint32_t length, std::vector<uint16_t>* tokens);

  // Fields, in order.
  ISpriteData* m_pData = nullptr;
  uint32_t m_Flags = 0;
  float m_Pos3[3] = {0, 0, 0};   // moved by the moves of 3-D files; not drawn
  float m_Pos[2] = {0, 0};       // screen position of the page origin
  float m_MoveStep[3] = {0, 0, 0};
  uint32_t m_TotalTime = 0;
  uint32_t m_ListDuration = 0;
  uint32_t m_ListTime = 0;
  int32_t m_Page = -1;
  uint32_t m_FrameTime = 0;
  uint32_t m_FrameElapsed = 0;
  uint32_t m_MoveSteps = 0;
  uint32_t m_MovesDone = 0;
  bool m_ListActive = false;
  char m_AnimeName[kISpriteNameSize] = {};
  // Byte positions in the data's animation buffer; kNoPosition before the first SetAnime.
  static constexpr uint32_t kNoPosition = 0xFFFFFFFFu;
  uint32_t m_AnimeStart = kNoPosition;
  uint32_t m_CommandPos = kNoPosition;
  uint32_t m_FramePos = kNoPosition;
  RECT m_DrawnRect = {0, 0, 0, 0};
  bool m_Drawn = false;
  uint32_t m_Color = 0;  // ARGB
  ISpriteProc m_UpdateProc = nullptr;
  uintptr_t m_UpdateUser = 0;
  ISpriteProc m_EndProc = nullptr;
  uintptr_t m_EndUser = 0;
  ISpriteProc m_MarkerProc = nullptr;
  uintptr_t m_MarkerUser = 0;
  uint32_t m_Scratch = 0;
  float m_Scale = 1.0f;
  int32_t m_BlendMode = 0;
  uint32_t m_UserWord = 0;  // free for the owner
  // Whether a page list lasting longer than 0 ms was entered since the animation (re)started:
  // a pass without one cannot make progress, so it does not repeat.
  bool m_PassHasTime = false;

 private:
  uint16_t Word(uint32_t pos) const;
  void StepMove();
  void FinishMoves();
  void PlaySound(uint16_t index) const;
};

// Creates a sprite bound to the file's data; null (the half-made sprite deleted) when the file
// cannot be loaded.
ISprite* ISprite_Create(const char* name);
// Deletes a sprite (null is ignored).
void DeleteSpriteInstance(ISprite* sprite);
// Deletes every sprite.
void ISprite_ReleaseAll();
// An end callback that deletes its sprite and answers 0.
int32_t ISprite_ReleaseOnEnd(ISprite* sprite, uint32_t value, uintptr_t user);
// With ms > 0 advances every sprite (a sprite deleted by a callback during the walk is not
// advanced afterwards); with 0 only clears the drawn marks.
void ISprite_UpdateAll(int milliseconds);
// Draws, in list order, every sprite with data that is visible and not drawn since its advance.
void ISprite_DrawAll(int flag);
int ISprite_GetCount();
// Number of loaded sprite files (shared data records).
int ISprite_GetDataCount();

// Three module switches (defaults 1, 0, 1) that the sprites themselves never read: exchange
// answers the old value. Out-of-range indices answer 0 and store nothing.
int32_t ISprite_ExchangeSwitch(int which, int32_t value);
int32_t ISprite_GetSwitch(int which);
// Two queries of three arguments that the module keeps for its callers; both always answer 0.
int32_t ISprite_QueryA(int32_t a, int32_t b, int32_t c);
int32_t ISprite_QueryB(int32_t a, int32_t b, int32_t c);
// An operation kept for its callers that does nothing.
void ISprite_Idle();
