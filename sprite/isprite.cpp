/*
 * Loads sprite files into shared, counted ISpriteData records found by name, compiles each
 * animation script into a buffer of length-prefixed token records, and plays those tokens on
 * ISprite instances. SetAnime finds a record and Advance walks its tokens by elapsed time,
 * changing pages, spreading moves over frames, playing sounds and calling the marker, update and
 * end callbacks; Draw then draws the parts of the current page. Every instance sits in one global
 * list, and ISprite_UpdateAll walks a snapshot of it, which the destructor clears of deleted
 * sprites so that callbacks may create and delete sprites during a walk. ISprite_DrawAll draws
 * each visible sprite at most once between updates.
 */
#include "sprite/isprite.h"

#include <algorithm>
#include <charconv>
#include <climits>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "device/d3d_application.h"
#include "device/direct_sound.h"
#include "device/sound.h"
#include "device/texture.h"
#include "engine/file.h"
#include "engine/log.h"
#include "engine/math_util.h"
#include "engine/safe_release.h"
#include "engine/settings.h"
#include "sprite/sprite_file.h"

namespace {

// The loaded sprite files, each shared by the sprites of its name.
std::vector<ISpriteData*>& DataList() {
  static std::vector<ISpriteData*> list;
  return list;
}

// Every sprite, in creation order.
std::vector<ISprite*>& SpriteList() {
  static std::vector<ISprite*> list;
  return list;
}

// The snapshots of the list that ISprite_UpdateAll walks; a sprite deleted during a walk is
// cleared from them so that it is not advanced afterwards.
std::vector<std::vector<ISprite*>*>& Walks() {
  static std::vector<std::vector<ISprite*>*> walks;
  return walks;
}

// Read and swapped only through ISprite_GetSwitch and ISprite_ExchangeSwitch, which accept the
// indices 0 to 2.
int32_t g_Switches[3] = {1, 0, 1};

ISpriteData* FindData(const char* name) {
  // Names longer than the stored 31 characters are never shared: two such names may differ
  // only after the kept part.
  if (std::strlen(name) >= (size_t)kISpriteNameSize) return nullptr;
  // Names compare without regard to case, so "Hero" and "HERO" share one loaded file.
  for (ISpriteData* d : DataList())
    if (CompareNoCase(d->name, name) == 0) return d;
  return nullptr;
}

void ReleaseData(ISpriteData* data) {
  // The record leaves the list before it is deleted, so FindData cannot hand it out afterwards.
  if (!data || --data->refCount > 0) return;
  std::vector<ISpriteData*>& list = DataList();
  list.erase(std::remove(list.begin(), list.end(), data), list.end());
  data->Clear();
  delete data;
}

// ---- script compilation ------------------------------------------------------------------------

bool IsDigit(char c) { return c >= '0' && c <= '9'; }
bool IsBlank(char c) { return c == ' ' || c == '\t'; }
char Lower(char c) { return (c >= 'A' && c <= 'Z') ? (char)(c - 'A' + 'a') : c; }

// A number directly at p: optional "-", digits, optional "." and digits. Nothing there (a
// blank, a letter) reads as 0.
double ReadNumber(const char*& p, const char* end) {
  // Example: "-12.5x" reads -12.5 and leaves p on the "x"; a lone "-" reads 0 but p has still
  // moved past it.
  const char* begin = p;
  if (p < end && *p == '-') ++p;
  const char* digits = p;
  while (p < end && IsDigit(*p)) ++p;
  if (p < end && *p == '.') {
    ++p;
    while (p < end && IsDigit(*p)) ++p;
  }
  if (p == digits) return 0.0;
  double v = 0.0;
  if (std::from_chars(begin, p, v).ec != std::errc()) return 0.0;
  return v;
}

// Truncated toward zero and kept inside the 32-bit range, so that any digits convert safely.
int32_t ToInt(double v) {
  // Example: 1e10 gives INT32_MAX and -2.7 gives -2.
  if (v >= (double)INT32_MAX) return INT32_MAX;
  if (v <= (double)INT32_MIN) return INT32_MIN;
  return (int32_t)v;
}

void PushFloat(std::vector<uint16_t>* tokens, float f) {
  uint32_t bits;
  std::memcpy(&bits, &f, 4);
  // The low half goes first; Advance puts the two words back together in that order.
  tokens->push_back((uint16_t)bits);
  tokens->push_back((uint16_t)(bits >> 16));
}

// Once the tokens of one animation pass the whole buffer, compiling stops: the file is refused.
constexpr size_t kTokenCap = kISpriteAnimeBufferSize / 2 + 1;

// A page number as written: numbers at or above the tokens become the highest page, which no
// file has, so they show nothing.
uint16_t PageToken(int32_t page) {
  if (page < 0) return 0;
  return page > kISpriteMaxPage ? kISpriteMaxPage : (uint16_t)page;
}

struct MeasureState {
  uint32_t lastStep = 0;
  bool done = false;
};

// Called when the measured copy reaches the end of its animation: the time up to the step in which
// the end came is kept in m_Scratch. Example: with a step of 10, an end reached while the total
// goes to 130 records 120. Returning 1 lets Advance continue as usual.
int32_t MeasureEnd(ISprite* sprite, uint32_t, uintptr_t user) {
  MeasureState* state = reinterpret_cast<MeasureState*>(user);
  if (!state->done) {
    sprite->m_Scratch = sprite->m_TotalTime >= state->lastStep ? sprite->m_TotalTime - state->lastStep : 0;
    state->done = true;
  }
  return 1;
}

}  // namespace

// Used before loading and after a failed load, so a record never keeps textures or sounds from a
// half-finished load; shrink_to_fit also gives back the animation buffer.
void ISpriteData::Clear() {
  for (D3DTexture*& t : textures) SafeRelease(t);
  for (DSSound*& s : sounds) SafeRelease(s);
  refCount = 0;
  std::memset(name, 0, sizeof name);
  textureCount = partCount = pageCount = animeCount = 0;
  soundCount = 0;
  is3D = 0;
  std::memset(blendLevels, 0, sizeof blendLevels);
  pagePoints.clear();
  parts.clear();
  animations.clear();
  animations.shrink_to_fit();
}

// A record is a little-endian u16 length that counts itself, the label with its NUL padded to an
// even size, then the u16 tokens ending with the end token. Example: "walk" takes 6 label bytes,
// and two tokens plus the end token make a record of 2 + 6 + 6 = 14 bytes.
bool ISprite::CompileAnime(ISpriteData* data, const char* label, const char* text, uint32_t length) {
  std::vector<uint8_t>& buf = data->animations;
  size_t labelBytes = std::strlen(label) + 1;
  // Padding keeps the tokens at even offsets within the record.
  if (labelBytes & 1) ++labelBytes;
  std::vector<uint16_t> tokens;
  CompileTokens(data, text, length, &tokens);
  tokens.push_back(ISPRITE_TOKEN_END);
  uint64_t recordSize = 2 + labelBytes + 2 * (uint64_t)tokens.size();
  // The record length is a u16 and the whole buffer has a fixed size.
  if (recordSize > 0xFFFF || buf.size() + recordSize > kISpriteAnimeBufferSize) return false;
  size_t at = buf.size();
  buf.resize(at + (size_t)recordSize, 0);
  buf[at] = (uint8_t)recordSize;
  buf[at + 1] = (uint8_t)(recordSize >> 8);
  std::memcpy(&buf[at + 2], label, std::strlen(label));  // the NUL and the pad byte stay 0
  uint8_t* out = &buf[at + 2 + labelBytes];
  for (uint16_t t : tokens) {
    *out++ = (uint8_t)t;
    *out++ = (uint8_t)(t >> 8);
  }
  return true;
}

// The script's commands are "m" followed by two coordinates (three in a 3D file), "p" followed by
// a list of pages, ranges, marker letters and "(sound)" names, and "s" followed by a frame time;
// blanks, commas and control characters between them are skipped.
void ISprite::CompileTokens(ISpriteData* data, const char* text, uint32_t length, std::vector<uint16_t>* tokens) {
  if (!text) return;
  const char* p = text;
  const char* const end = text + length;
  while (p < end) {
    // Stopping just past kTokenCap guarantees a record larger than the buffer, so CompileAnime
    // refuses it.
    if (tokens->size() > kTokenCap) return;
    const char c = Lower(*p);
    if (c == 'm') {
      ++p;
      tokens->push_back(ISPRITE_TOKEN_MOVE);
      // 3D coordinates become floats of two tokens each; 2D ones become single 16-bit integers.
      const int n = data->is3D ? 3 : 2;
      for (int i = 0; i < n; ++i) {
        // Separators are skipped only between coordinates, so the first number must follow the
        // command directly, or it reads as 0.
        if (i > 0)
          while (p < end && (*p == ',' || IsBlank(*p))) ++p;
        const double v = ReadNumber(p, end);
        if (data->is3D)
          PushFloat(tokens, (float)v);
        else
          tokens->push_back((uint16_t)(int16_t)ToInt(v));
      }
    } else if (c == 'p') {
      ++p;
      tokens->push_back(ISPRITE_TOKEN_LIST);
      int32_t last = 0;
      while (p < end && tokens->size() <= kTokenCap) {
        const char item = Lower(*p);
        if (item == ',' || IsBlank(item)) {
          ++p;
        } else if (item >= 'a' && item <= 'z' && item != 's' && item != 'p' && item != 'm' && item != 'n') {
          ++p;
          tokens->push_back(ISPRITE_TOKEN_MARKER);
          tokens->push_back((uint16_t)(item - 'a'));
        } else if (item == '(') {
          ++p;
          // A missing ")" takes the rest of the script as the name; longer names are cut to
          // kISpriteSoundNameLength characters.
          const char* close = (const char*)std::memchr(p, ')', (size_t)(end - p));
          const char* nameEnd = close ? close : end;
          char name[kISpriteSoundNameLength + 1];
          const size_t len = std::min((size_t)(nameEnd - p), (size_t)kISpriteSoundNameLength);
          std::memcpy(name, p, len);
          name[len] = 0;
          p = close ? close + 1 : end;
          // The sound is loaded at compile time from the sound folder; when it cannot be loaded,
          // or the file already holds kISpriteMaxSounds sounds, no token is written.
          if (data->soundCount < kISpriteMaxSounds) {
            DSSound* sound = nullptr;
            HRESULT hr = DS_CreateSound(MakePath(PATH_SOUND, name), &sound, kISpriteSoundFlags, 0);
            if (SUCCEEDED(hr) && sound) {
              tokens->push_back(ISPRITE_TOKEN_SOUND);
              tokens->push_back((uint16_t)data->soundCount);
              data->sounds[data->soundCount++] = sound;
            } else {
              SafeRelease(sound);
            }
          }
        } else if (item == '-') {
          ++p;
          // Example: "p1-4" gives pages 1, 2, 3 and 4, and "p-3" at the start gives 1, 2 and 3; a
          // range whose end is not above the last page gives nothing.
          const int32_t to = ToInt(ReadNumber(p, end));
          for (int32_t page = last + 1; page <= to && tokens->size() <= kTokenCap; ++page)
            tokens->push_back(PageToken(page));
        } else if (IsDigit(item)) {
          // A fraction is read and dropped, so "2.5" is page 2.
          last = ToInt(ReadNumber(p, end));
          tokens->push_back(PageToken(last));
        } else {
          // Any other character ends the list and is read again by the outer loop as the next
          // command.
          break;
        }
      }
      tokens->push_back(ISPRITE_TOKEN_LIST_END);
    } else if (c == 's') {
      ++p;
      tokens->push_back(ISPRITE_TOKEN_SPEED);
      // The value is the time of one frame, in the same units as the milliseconds Advance
      // receives.
      tokens->push_back((uint16_t)ToInt(ReadNumber(p, end)));
    } else if ((unsigned char)c < 0x20 || c == 0x7F || IsBlank(c) || c == ',') {
      ++p;
    } else {
      // An unknown command abandons the animation: it keeps only its end token.
      tokens->clear();
      return;
    }
  }
}

// The file's sections are parsed by SpriteFile_Read, textures are created from the named files,
// page points and parts are copied, and each animation is compiled into the buffer; any failure
// clears the record and returns false.
bool ISprite::Load(const char* name, ISpriteData* data) {
  if (!name || !data) return false;
  data->Clear();
  uint32_t size = 0;
  void* file = LoadFile(MakePath(PATH_SPRITE, name), &size, 0);
  if (!file) return false;

  SpriteFileData records;
  // Part indices are taken as they are (drawing skips a part without a texture), and a section
  // or script of length 0 may point anywhere, since nothing is read there; only a file that
  // cannot be read, or holds more textures than the record keeps, is refused.
  bool ok = SpriteFile_Read(file, size, SPRITE_READ_ANY_PART_INDEX | SPRITE_READ_EMPTY_ANYWHERE, &records) &&
            records.textures.size() <= (size_t)kISpriteMaxTextures;
  if (!ok) WriteLog("ISprite::Load: not a valid sprite file. (%s)", name);
  if (ok) {
    data->is3D = records.is3D ? 1 : 0;
    data->textureCount = (int32_t)records.textures.size();
    data->partCount = (int32_t)records.parts.size();
    data->pageCount = records.pageCount;
    data->animeCount = (int32_t)records.animes.size();
    std::snprintf(data->name, sizeof data->name, "%s", name);

    for (size_t i = 0; ok && i < records.textures.size(); ++i) {
      data->blendLevels[i] = records.textures[i].blendLevel;
      // A texture that cannot be created fails the whole file.
      HRESULT hr = D3D_CreateTextureFromFile(MakePath(PATH_SPRITE, records.textures[i].name.c_str()),
                                             &data->textures[i], 1, 0, D3DFMT_UNKNOWN, D3DPOOL_DEFAULT, 0);
      if (FAILED(hr) || !data->textures[i]) ok = false;
    }
  }
  // Only files of a version above 0 carry page points.
  if (ok && records.version > 0) {
    data->pagePoints.resize(records.points.size());
    for (size_t i = 0; i < records.points.size(); ++i) {
      data->pagePoints[i].count = (int32_t)records.points[i].size();
      data->pagePoints[i].points = records.points[i];
    }
  }
  if (ok) {
    data->parts.resize(records.parts.size());
    for (size_t i = 0; i < records.parts.size(); ++i) {
      const SpritePartRecord& r = records.parts[i];
      ISpritePart& p = data->parts[i];
      p.page = r.page;
      p.texture = r.texture;
      p.offsetX = r.offsetX;
      p.offsetY = r.offsetY;
      p.source.left = r.sourceX;
      p.source.top = r.sourceY;
      // The right and bottom edges lie one past the part, as RECT expects.
      p.source.right = r.sourceX + r.width;
      p.source.bottom = r.sourceY + r.height;
    }
    // Reserving the whole buffer keeps the repeated resizes in CompileAnime from reallocating; the
    // unused part is given back afterwards.
    data->animations.reserve(kISpriteAnimeBufferSize);
    for (const SpriteAnimeRecord& a : records.animes)
      if (!CompileAnime(data, a.label.c_str(), a.script.data(), (uint32_t)a.script.size())) {
        WriteLog("ISprite::Load: animations too large. (%s)", name);
        ok = false;
        break;
      }
    data->animations.shrink_to_fit();
  }
  SafeLocalFree(file);
  if (!ok) {
    data->Clear();
    return false;
  }
  // The first reference belongs to the sprite that loaded the file.
  data->refCount = 1;
  return true;
}

// ---- instances ---------------------------------------------------------------------------------

ISprite::ISprite() { SpriteList().push_back(this); }

// Besides releasing its data and leaving the list, the sprite nulls itself in every walk in
// progress, so ISprite_UpdateAll skips it.
ISprite::~ISprite() {
  ReleaseData(m_pData);
  m_pData = nullptr;
  std::vector<ISprite*>& list = SpriteList();
  list.erase(std::remove(list.begin(), list.end(), this), list.end());
  for (std::vector<ISprite*>* walk : Walks())
    for (ISprite*& s : *walk)
      if (s == this) s = nullptr;
}

// The new data is referenced before the old is released, so calling Init again with the same name
// never unloads the file in between; the colour goes back to opaque white.
bool ISprite::Init(const char* name) {
  if (!name) return false;
  ISpriteData* data = FindData(name);
  if (data) {
    ++data->refCount;
  } else {
    data = new ISpriteData;
    if (!Load(name, data)) {
      delete data;
      return false;
    }
    DataList().push_back(data);
  }
  ReleaseData(m_pData);
  m_pData = data;
  m_Color = 0xFFFFFFFFu;
  return true;
}

// The copy shares the same data, with one more reference, and the same callbacks and their user
// values.
ISprite* ISprite::Clone() {
  ISprite* c = new ISprite();
  // Every field but the list membership, which the constructor gave the copy.
  c->m_pData = m_pData;
  if (m_pData) ++m_pData->refCount;
  c->m_Flags = m_Flags;
  std::memcpy(c->m_Pos3, m_Pos3, sizeof m_Pos3);
  std::memcpy(c->m_Pos, m_Pos, sizeof m_Pos);
  std::memcpy(c->m_MoveStep, m_MoveStep, sizeof m_MoveStep);
  c->m_TotalTime = m_TotalTime;
  c->m_ListDuration = m_ListDuration;
  c->m_ListTime = m_ListTime;
  c->m_Page = m_Page;
  c->m_FrameTime = m_FrameTime;
  c->m_FrameElapsed = m_FrameElapsed;
  c->m_MoveSteps = m_MoveSteps;
  c->m_MovesDone = m_MovesDone;
  c->m_ListActive = m_ListActive;
  std::memcpy(c->m_AnimeName, m_AnimeName, sizeof m_AnimeName);
  c->m_AnimeStart = m_AnimeStart;
  c->m_CommandPos = m_CommandPos;
  c->m_FramePos = m_FramePos;
  c->m_DrawnRect = m_DrawnRect;
  c->m_Drawn = m_Drawn;
  c->m_Color = m_Color;
  c->m_UpdateProc = m_UpdateProc;
  c->m_UpdateUser = m_UpdateUser;
  c->m_EndProc = m_EndProc;
  c->m_EndUser = m_EndUser;
  c->m_MarkerProc = m_MarkerProc;
  c->m_MarkerUser = m_MarkerUser;
  c->m_Scratch = m_Scratch;
  c->m_Scale = m_Scale;
  c->m_BlendMode = m_BlendMode;
  c->m_UserWord = m_UserWord;
  c->m_PassHasTime = m_PassHasTime;
  return c;
}

// The sprite is always deleted; the caller must not use the pointer afterwards.
int32_t ISprite::Release() {
  delete this;
  return 0;
}

// Records are scanned in order; a label must end with its NUL inside its record to match. After
// the state is reset, Advance(firstStep) runs; with 0 it enters the first list and shows its first
// frame at once.
bool ISprite::SetAnime(const char* label, uint32_t flags, uint32_t firstStep) {
  if (!m_pData || !label) return false;
  const std::vector<uint8_t>& buf = m_pData->animations;
  uint32_t at = 0;
  uint32_t start = kNoPosition;
  while ((size_t)at + 2 < buf.size()) {
    const uint32_t length = (uint32_t)(buf[at] | buf[at + 1] << 8);
    // A length under 4 cannot hold the length word and a label, and one past the buffer's end
    // cannot be trusted; either stops the search.
    if (length < 4 || (size_t)at + length > buf.size()) break;
    const char* name = (const char*)&buf[at + 2];
    const size_t nameBytes = strnlen(name, length - 2);
    if (nameBytes < length - 2 && CompareNoCase(name, label) == 0) {
      // Example: "walk" has 4 name bytes, padded with its NUL to 6, so the tokens start 8 bytes
      // after the record.
      start = at + 2 + (uint32_t)((nameBytes + 2) & ~(size_t)1);
      break;
    }
    at += length;
  }
  if (start == kNoPosition) return false;

  std::snprintf(m_AnimeName, sizeof m_AnimeName, "%s", label);
  m_AnimeStart = m_CommandPos = start;
  m_FramePos = start;
  m_Page = -1;
  m_FrameTime = kISpriteDefaultFrameTime;
  m_MoveStep[0] = m_MoveStep[1] = m_MoveStep[2] = 0.0f;
  m_TotalTime = m_ListDuration = m_ListTime = m_FrameElapsed = 0;
  m_MoveSteps = m_MovesDone = 0;
  m_ListActive = false;
  m_PassHasTime = false;
  m_Flags = flags;
  Advance(firstStep);
  return true;
}

uint16_t ISprite::Word(uint32_t pos) const {
  const std::vector<uint8_t>& b = m_pData->animations;
  // Reading past the buffer yields the end token, so a short record ends its animation.
  if (pos == kNoPosition || (size_t)pos + 2 > b.size()) return ISPRITE_TOKEN_END;
  return (uint16_t)(b[pos] | b[pos + 1] << 8);
}

// One step is applied per frame shown; 2D steps are truncated and mirrored with the sprite, while
// 3D steps go to m_Pos3 unmirrored. Example: a move of 10 over 4 pages gives a step of 2.5, and
// each frame moves 2.
void ISprite::StepMove() {
  if (m_MovesDone >= m_MoveSteps) return;
  ++m_MovesDone;
  if (m_pData->is3D) {
    for (int i = 0; i < 3; ++i) m_Pos3[i] += m_MoveStep[i];
    return;
  }
  float x = std::trunc(m_MoveStep[0]), y = std::trunc(m_MoveStep[1]);
  if (m_Flags & ISPRITE_MIRROR_X) x = -x;
  if (m_Flags & ISPRITE_MIRROR_Y) y = -y;
  m_Pos[0] += x;
  m_Pos[1] += y;
}

// Applies all remaining steps at once, truncating the total; example: 3 steps of 2.5 left move 7.
void ISprite::FinishMoves() {
  if (m_MoveSteps > m_MovesDone) {
    const float n = (float)(m_MoveSteps - m_MovesDone);
    if (m_pData->is3D) {
      for (int i = 0; i < 3; ++i) m_Pos3[i] += n * m_MoveStep[i];
    } else {
      float x = std::trunc(n * m_MoveStep[0]), y = std::trunc(n * m_MoveStep[1]);
      if (m_Flags & ISPRITE_MIRROR_X) x = -x;
      if (m_Flags & ISPRITE_MIRROR_Y) y = -y;
      m_Pos[0] += x;
      m_Pos[1] += y;
    }
  }
  // Nothing is left to apply, also when the animation is started again after it stopped.
  m_MoveSteps = m_MovesDone = 0;
}

void ISprite::PlaySound(uint16_t index) const {
  if (index >= m_pData->soundCount || !m_pData->sounds[index]) return;
  DSSound* sound = m_pData->sounds[index];
  // The volume setting, clamped to 10000, maps 0..10000 onto -10000..0 hundredths of a decibel.
  sound->SetVolume((LONG)std::min<uint32_t>(g_Main.SoundVolume, 10000) - 10000);
  DSSound_Play(sound, 0);
}

// Advance first finishes lists whose time is up and enters the next commands, looping or ending
// the animation at the end of the record; it then shows the frames of the current list that have
// come due. It returns 0 when a callback ended the call, which for a marker also means the sprite
// was deleted.
int32_t ISprite::Advance(uint32_t ms) {
  if (!m_pData) return 0;
  m_Drawn = false;
  if (m_AnimeStart == kNoPosition || !(m_Flags & ISPRITE_ANIMATING)) return 1;
  m_TotalTime += ms;
  m_ListTime += ms;
  m_FrameElapsed += ms;

  // Enter the lists whose time has come; with ms = 0 exactly one round runs.
  bool firstDue = false;
  for (;;) {
    // The loop keeps entering lists while the current one's duration has passed; with ms = 0 it
    // always runs one round, which is how SetAnime enters the first list.
    if (ms > 0 && m_ListTime <= m_ListDuration) break;
    // The rest of the current list: its markers still count, its sounds are skipped.
    while (m_ListActive) {
      const uint16_t t = Word(m_FramePos);
      if (t == ISPRITE_TOKEN_MARKER) {
        const uint16_t marker = Word(m_FramePos + 2);
        m_FramePos += 4;
        // A marker callback that returns 0 deletes the sprite.
        if (m_MarkerProc && m_MarkerProc(this, marker, m_MarkerUser) == 0) {
          delete this;
          return 0;
        }
      } else if (t == ISPRITE_TOKEN_SOUND) {
        m_FramePos += 4;
      } else if (t < ISPRITE_TOKEN_FIRST) {
        m_FramePos += 2;
        m_Page = t;
        StepMove();
      } else {
        if (t == ISPRITE_TOKEN_LIST_END) m_FramePos += 2;
        m_ListActive = false;
      }
    }
    FinishMoves();
    if (ms > 0) {
      // Example: a list of 300 with 350 elapsed passes 50 on to the next list.
      m_ListTime -= m_ListDuration;
      m_FrameElapsed = m_ListTime;
    }

    uint16_t t = Word(m_CommandPos);
    // Anything but a speed, list or move token at the command position means the record is
    // finished.
    if (t != ISPRITE_TOKEN_SPEED && t != ISPRITE_TOKEN_LIST && t != ISPRITE_TOKEN_MOVE) {
      // The end of the animation.
      if (m_EndProc && m_EndProc(this, m_ListTime, m_EndUser) == 0) return 0;
      m_CommandPos = m_AnimeStart;
      m_FrameTime = kISpriteDefaultFrameTime;
      // The restart keeps only the overshoot as time; an overshoot of 0 makes ms 0, so one more
      // round runs and the loop stops.
      ms = m_TotalTime = m_FrameElapsed = m_ListTime;
      m_ListDuration = 0;
      // A pass that took no time would repeat without end: it plays once.
      const bool passHadTime = m_PassHasTime;
      m_PassHasTime = false;
      // A pass whose lists had no duration would loop forever within one call, so it plays once
      // even with the loop flag.
      if (!(m_Flags & ISPRITE_LOOP) || !passHadTime) {
        m_Flags &= ~ISPRITE_ANIMATING;
        return 1;
      }
      t = Word(m_CommandPos);
    }
    if (t == ISPRITE_TOKEN_SPEED) {
      m_FrameTime = Word(m_CommandPos + 2);
      m_CommandPos += 4;
      t = Word(m_CommandPos);
    }
    uint32_t pages = 0;
    // This tests the previous move step: a list not followed by its own move keeps moving by the
    // last step.
    const bool moving = m_MoveStep[0] != 0.0f || m_MoveStep[1] != 0.0f || m_MoveStep[2] != 0.0f;
    if (t == ISPRITE_TOKEN_LIST) {
      uint32_t pos = m_CommandPos + 2;
      for (;;) {
        const uint16_t item = Word(pos);
        if (item == ISPRITE_TOKEN_MARKER || item == ISPRITE_TOKEN_SOUND) {
          pos += 4;
        } else if (item < ISPRITE_TOKEN_FIRST) {
          ++pages;
          pos += 2;
        } else {
          if (item == ISPRITE_TOKEN_LIST_END) pos += 2;
          break;
        }
      }
      // Markers and sounds do not count as frames; example: 4 pages at a frame time of 100 last
      // 400.
      m_ListDuration = pages * m_FrameTime;
      if (m_ListDuration > 0) m_PassHasTime = true;
      m_MoveSteps = moving ? pages : 0;
      m_ListActive = true;
      m_FramePos = m_CommandPos + 2;
      m_CommandPos = pos;
      t = Word(m_CommandPos);
    } else {
      m_MoveSteps = 0;
      m_ListActive = false;
    }
    m_MovesDone = 0;
    if (t == ISPRITE_TOKEN_MOVE) {
      float v[3] = {0, 0, 0};
      if (m_pData->is3D) {
        for (int i = 0; i < 3; ++i) {
          // The float is put back together from two tokens, low half first.
          const uint32_t bits = (uint32_t)Word(m_CommandPos + 2 + 4 * i) | (uint32_t)Word(m_CommandPos + 4 + 4 * i) << 16;
          std::memcpy(&v[i], &bits, 4);
        }
        // 14 bytes are the move token and three 4-byte floats; in 2D, 6 bytes are the token and
        // two 16-bit values.
        m_CommandPos += 14;
      } else {
        v[0] = (float)(int16_t)Word(m_CommandPos + 2);
        v[1] = (float)(int16_t)Word(m_CommandPos + 4);
        m_CommandPos += 6;
      }
      // A move spreads over the frames of the list before it; without one there is nothing to
      // spread it over and it moves nothing.
      for (int i = 0; i < 3; ++i) m_MoveStep[i] = pages ? v[i] / (float)pages : 0.0f;
      const bool nonZero = m_MoveStep[0] != 0.0f || m_MoveStep[1] != 0.0f || m_MoveStep[2] != 0.0f;
      m_MoveSteps = nonZero ? pages : 0;
    }
    // The first frame of a list just entered is shown at once, without waiting for a frame time.
    firstDue = true;
    if (ms == 0) break;
  }

  // An update callback returning 0 ends the call before any frame is shown.
  if (ms > 0 && m_UpdateProc && m_UpdateProc(this, ms, m_UpdateUser) == 0) return 0;

  // Play the frames whose time has come.
  if (!m_ListActive) return 1;
  bool first = firstDue;
  for (;;) {
    // A frame is due only while more than one frame time has gathered; example: frame time 100 and
    // 250 elapsed show two frames and leave 50.
    if (!first && m_FrameElapsed <= m_FrameTime) return 1;
    int32_t page = -1;
    bool ended = false;
    for (;;) {
      const uint16_t t = Word(m_FramePos);
      if (t == ISPRITE_TOKEN_MARKER) {
        const uint16_t marker = Word(m_FramePos + 2);
        m_FramePos += 4;
        if (m_MarkerProc && m_MarkerProc(this, marker, m_MarkerUser) == 0) {
          delete this;
          return 0;
        }
      } else if (t == ISPRITE_TOKEN_SOUND) {
        // Sounds play only on frames shown here, not on those skipped in the catch-up above.
        PlaySound(Word(m_FramePos + 2));
        m_FramePos += 4;
      } else if (t < ISPRITE_TOKEN_FIRST) {
        m_FramePos += 2;
        page = t;
        break;
      } else {
        if (t == ISPRITE_TOKEN_LIST_END) m_FramePos += 2;
        m_ListActive = false;
        ended = true;
        break;
      }
    }
    // The first frame of a new list uses no frame time.
    if (!first) m_FrameElapsed -= m_FrameTime;
    first = false;
    if (page >= 0) {
      m_Page = page;
      StepMove();
    }
    if (ended) return 1;
  }
}

// Only parts of the current page are drawn. A texture's blend level, or the sprite's blend mode
// when that is 0, picks the blend: 2 adds, 3 darkens by the source colour, anything else blends by
// alpha. Mirroring swaps the source edges while the destination size comes from the unmirrored
// size times the scale.
void ISprite::Draw() {
  // The rectangle starts inverted so the min and max below grow it; when no part is drawn it stays
  // inverted.
  m_DrawnRect = RECT{9999, 9999, 0, 0};
  if (m_pData) {
    IDirect3DDevice9* device = D3D_GetDevice();
    const int px = (int)m_Pos[0], py = (int)m_Pos[1];
    for (const ISpritePart& part : m_pData->parts) {
      if ((int32_t)part.page != m_Page) continue;
      // A part naming a texture the file does not have draws nothing.
      if (part.texture >= (uint32_t)m_pData->textureCount || !m_pData->textures[part.texture]) continue;
      int32_t level = m_pData->blendLevels[part.texture];
      if (level == 0) level = m_BlendMode;
      if (device) {
        if (level == 2) {
          device->SetRenderState(D3DRS_SRCBLEND, D3DBLEND_ONE);
          device->SetRenderState(D3DRS_DESTBLEND, D3DBLEND_ONE);
        } else if (level == 3) {
          device->SetRenderState(D3DRS_SRCBLEND, D3DBLEND_ZERO);
          device->SetRenderState(D3DRS_DESTBLEND, D3DBLEND_INVSRCCOLOR);
        } else {
          device->SetRenderState(D3DRS_SRCBLEND, D3DBLEND_SRCALPHA);
          device->SetRenderState(D3DRS_DESTBLEND, D3DBLEND_INVSRCALPHA);
        }
      }
      RECT source = part.source;
      if (m_Flags & ISPRITE_MIRROR_X) std::swap(source.left, source.right);
      if (m_Flags & ISPRITE_MIRROR_Y) std::swap(source.top, source.bottom);
      RECT dest;
      dest.left = px + (LONG)((float)part.offsetX * m_Scale);
      dest.top = py + (LONG)((float)part.offsetY * m_Scale);
      dest.right = dest.left + (LONG)((float)(part.source.right - part.source.left) * m_Scale);
      dest.bottom = dest.top + (LONG)((float)(part.source.bottom - part.source.top) * m_Scale);
      m_pData->textures[part.texture]->DrawRect(&dest, &source, m_Color);
      m_DrawnRect.left = std::min(m_DrawnRect.left, dest.left);
      m_DrawnRect.top = std::min(m_DrawnRect.top, dest.top);
      m_DrawnRect.right = std::max(m_DrawnRect.right, dest.right);
      m_DrawnRect.bottom = std::max(m_DrawnRect.bottom, dest.bottom);
    }
  }
  m_Drawn = true;
}

void ISprite::GetRect(RECT* out) const {
  if (!out) return;
  *out = m_pData ? m_DrawnRect : RECT{0, 0, -1, -1};
}

// A copy plays the animation in steps of step milliseconds, with its update and marker callbacks
// removed and looping on, until it first reaches the end, so the sprite itself is left untouched.
// The result is 0 when the label is not found.
uint32_t ISprite::MeasureAnime(const char* label, uint32_t step) {
  if (!m_pData) return 0;
  if (step == 0) step = 1;
  ISprite* copy = Clone();
  copy->m_UpdateProc = nullptr;
  copy->m_MarkerProc = nullptr;
  copy->m_Scratch = 0;
  MeasureState state;
  copy->SetEndProc(MeasureEnd, reinterpret_cast<uintptr_t>(&state));
  const uint32_t volume = g_Main.SoundVolume;
  // The global volume is set to 0 while measuring, so any sounds the copy plays are at -10000, and
  // it is restored afterwards.
  g_Main.SoundVolume = 0;
  if (copy->SetAnime(label, ISPRITE_VISIBLE | ISPRITE_ANIMATING | ISPRITE_LOOP, 0)) {
    state.lastStep = step;
    while (!state.done && (copy->m_Flags & ISPRITE_ANIMATING)) copy->Advance(step);
  }
  g_Main.SoundVolume = volume;
  const uint32_t length = state.done ? copy->m_Scratch : 0;
  copy->Release();
  return length;
}

void ISprite::Show(bool on) {
  if (on)
    m_Flags |= ISPRITE_VISIBLE;
  else
    m_Flags &= ~ISPRITE_VISIBLE;
}

void ISprite::SetPos(int x, int y) {
  m_Pos[0] = (float)x;
  m_Pos[1] = (float)y;
}

void ISprite::GetPos(int* x, int* y) const {
  if (x) *x = (int)m_Pos[0];
  if (y) *y = (int)m_Pos[1];
}

void ISprite::SetPosScale(float x, float y, float scale) {
  m_Pos[0] = x;
  m_Pos[1] = y;
  m_Scale = scale;
}

void ISprite::SetColor(uint32_t argb) { m_Color = argb; }
void ISprite::SetBlendMode(int32_t level) { m_BlendMode = level; }

void ISprite::SetEndProc(ISpriteProc proc, uintptr_t user) {
  m_EndProc = proc;
  m_EndUser = user;
}

void ISprite::SetUpdateProc(ISpriteProc proc, uintptr_t user) {
  m_UpdateProc = proc;
  m_UpdateUser = user;
}

void ISprite::SetMarkerProc(ISpriteProc proc, uintptr_t user) {
  m_MarkerProc = proc;
  m_MarkerUser = user;
}

void ISprite::SetAnimating(bool on) {
  if (on)
    m_Flags |= ISPRITE_ANIMATING;
  else
    m_Flags &= ~ISPRITE_ANIMATING;
}

int32_t ISprite::GetPointCount(int32_t page) const {
  if (!m_pData) return 0;
  if (page == -1) page = m_Page;
  if (page < 0 || (size_t)page >= m_pData->pagePoints.size()) return 0;
  return m_pData->pagePoints[page].count;
}

int32_t ISprite::GetPoint(int32_t* x, int32_t* y, int32_t index, int32_t page) const {
  if (!m_pData) return 0;
  if (page == -1) page = m_Page;
  if (page < 0 || (size_t)page >= m_pData->pagePoints.size()) return 0;
  const ISpritePagePoints& points = m_pData->pagePoints[page];
  if (index < 0 || index >= points.count || (size_t)index >= points.points.size()) return 0;
  const uint32_t packed = points.points[index];
  if (x) *x = (int16_t)(packed & 0xFFFF);
  if (y) *y = (int16_t)(packed >> 16);
  return 1;
}

// ---- the global list ---------------------------------------------------------------------------

ISprite* ISprite_Create(const char* name) {
  ISprite* sprite = new ISprite();
  if (!sprite->Init(name)) {
    sprite->Release();
    return nullptr;
  }
  return sprite;
}

void DeleteSpriteInstance(ISprite* sprite) {
  if (sprite) sprite->Release();
}

void ISprite_ReleaseAll() {
  std::vector<ISprite*>& list = SpriteList();
  while (!list.empty()) list.front()->Release();
}

// Meant as an end callback: the 0 it returns makes Advance return without touching the released
// sprite.
int32_t ISprite_ReleaseOnEnd(ISprite* sprite, uint32_t, uintptr_t) {
  if (sprite) sprite->Release();
  return 0;
}

void ISprite_UpdateAll(int milliseconds) {
  std::vector<ISprite*>& list = SpriteList();
  // A non-positive time advances nothing; it only lets ISprite_DrawAll draw every visible sprite
  // again.
  if (milliseconds <= 0) {
    for (ISprite* s : list) s->m_Drawn = false;
    return;
  }
  // The walk goes over a copy: callbacks may create and delete sprites. The outermost walk
  // reuses one buffer from frame to frame.
  static std::vector<ISprite*> outer;
  std::vector<ISprite*> nested;
  // A callback that calls ISprite_UpdateAll during a walk gets its own snapshot, so the outer one
  // is not overwritten.
  std::vector<ISprite*>& walk = Walks().empty() ? outer : nested;
  walk.assign(list.begin(), list.end());
  Walks().push_back(&walk);
  for (size_t i = 0; i < walk.size(); ++i)
    if (walk[i]) walk[i]->Advance((uint32_t)milliseconds);
  Walks().pop_back();
  walk.clear();
}

void ISprite_DrawAll(int) {
  std::vector<ISprite*>& list = SpriteList();
  for (size_t i = 0; i < list.size(); ++i) {
    ISprite* s = list[i];
    // A sprite drawn since its last Advance is skipped, so each sprite is drawn at most once per
    // update.
    if (s->m_pData && (s->m_Flags & ISPRITE_VISIBLE) && !s->m_Drawn) s->Draw();
  }
}

int ISprite_GetCount() { return (int)SpriteList().size(); }
int ISprite_GetDataCount() { return (int)DataList().size(); }

int32_t ISprite_ExchangeSwitch(int which, int32_t value) {
  // An index outside 0 to 2 changes nothing and returns 0.
  if (which < 0 || which >= 3) return 0;
  const int32_t old = g_Switches[which];
  g_Switches[which] = value;
  return old;
}

int32_t ISprite_GetSwitch(int which) { return (which < 0 || which >= 3) ? 0 : g_Switches[which]; }

int32_t ISprite_QueryA(int32_t, int32_t, int32_t) { return 0; }

int32_t ISprite_QueryB(int32_t, int32_t, int32_t) { return 0; }

void ISprite_Idle() {}
