/*
 * Turns sprite pictures into shared, counted texture entries and caches them. An entry is made
 * from the picture's header alone (size and format), and each of its two slots, full and half
 * size, creates its texture on first use under the entry's texture divisor. Entries live in an
 * alive list while referenced; when the last reference goes, an entry holding a texture moves to
 * the front of a dead list capped at 16, from which a later request revives it without reloading.
 * A failed texture creation asks the cache to purge and retries while something was freed, and the
 * cache's clock stamps each use so that a purge can pick the least recently used textures.
 */
#include "sprite/billboard_texture_cache.h"

#include <algorithm>
#include <cctype>
#include <cinttypes>
#include <cstdio>

#include "device/d3d_application.h"
#include "device/resource_report.h"
#include "device/texture.h"
#include "engine/file.h"
#include "engine/log.h"
#include "engine/math_util.h"
#include "engine/safe_release.h"
#include "platform/d3dx9/image.h"
#include "platform/win32/timer.h"
#include "sprite/sprite_names.h"

namespace {
// Only this much of a large picture is read to learn its size and format.
constexpr uint32_t kHeaderReadSize = 4096;
}  // namespace

// ---------------------------------------------------------------------------------------
// Key

bool BBTextureKey::Matches(const BBTextureKey& request) const {
  if (usage != request.usage || filter != request.filter) return false;
  // Create fills in a format for a key whose format is 0, so stored keys usually carry a real
  // format and a request with format 0 still finds them.
  if (request.format != 0 && format != request.format) return false;
  return CompareNoCase(name.c_str(), request.name.c_str()) == 0;
}

// ---------------------------------------------------------------------------------------
// Entry

BBTextureEntry::BBTextureEntry(BillboardTextureCache* cache, const BBTextureKey& key) : m_Cache(cache), m_Key(key) {}

BBTextureEntry::~BBTextureEntry() { Unload(); }

// The path is resolved and the file's size taken first; only then is the picture read, partly or
// wholly, just far enough for D3DX to report width, height and format.
BBTextureEntry* BBTextureEntry::Create(BillboardTextureCache* cache, const BBTextureKey& key, int32_t* hrOut) {
  auto fail = [&](HRESULT hr) -> BBTextureEntry* {
    if (hrOut) *hrOut = hr;
    return nullptr;
  };
  // An empty name fails before any file lookup, with D3DERR_INVALIDCALL rather than
  // D3DERR_NOTFOUND.
  if (key.name.empty()) return fail(D3DERR_INVALIDCALL);
  std::string path = ResolveSpritePath(key.name.c_str(), SPRITE_EXTENSIONS_PICTURE);
  FileInfo fi{};
  if (path.empty() || !GetFileInfo(path.c_str(), &fi)) return fail(D3DERR_NOTFOUND);
  D3DXIMAGE_INFO info{};
  HRESULT hr = D3DERR_NOTFOUND;
  // Only a file larger than 4096 bytes tries the short read; a smaller one would be read whole
  // anyway.
  if (fi.size > kHeaderReadSize) {
    uint32_t size = 0;
    void* head = LoadFile(path.c_str(), &size, kHeaderReadSize);
    if (head) hr = D3DXGetImageInfoFromFileInMemory(head, size, &info);
    SafeLocalFree(head);
  }
  // Reached when the first 4096 bytes did not give the image info, or when the file is small; the
  // whole file is then read and parsed.
  if (FAILED(hr)) {
    uint32_t size = 0;
    void* whole = LoadFile(path.c_str(), &size, 0);
    hr = whole ? D3DXGetImageInfoFromFileInMemory(whole, size, &info) : D3DERR_NOTFOUND;
    SafeLocalFree(whole);
  }
  if (FAILED(hr)) return fail(hr);
  BBTextureEntry* e = new BBTextureEntry(cache, key);
  // Both slots start allowed to load; no texture exists until GetTexture or GetHalfTexture is
  // called.
  e->m_Full.mayLoad = e->m_Half.mayLoad = 1;
  e->m_ImageWidth = (float)info.Width;
  e->m_ImageHeight = (float)info.Height;
  // The divisor in force now is kept with the entry, so LoadSlot creates the texture at the same
  // reduction even if the global divisor changes later.
  e->m_Divisor = (int32_t)D3D_GetTextureDivisor();
  // Example: in the 16-bit colour class an A8R8G8B8 picture gets A4R4G4B4; without a cache the
  // picture's own format is kept.
  if (e->m_Key.format == 0) e->m_Key.format = cache ? cache->ChooseFormat(info.Format) : (uint32_t)info.Format;
  if (hrOut) *hrOut = S_OK;
  return e;
}

int32_t BBTextureEntry::AddRef() { return ++m_References; }

// The count is set back to 0 so that Destroy, which leaves entries with a positive count alone,
// deletes this one when the cache drops it.
int32_t BBTextureEntry::Release() {
  if (--m_References > 0) return m_References;
  m_References = 0;
  if (m_Cached && m_Cache)
    m_Cache->ReleaseEntry(this);
  else
    delete this;
  return 0;
}

// mayLoad is cleared before the attempt, so a failed slot is not retried on every call; only
// Unload (directly or through a purge) sets it again.
D3DTexture* BBTextureEntry::LoadSlot(Slot& slot, bool half) {
  if (!slot.texture && slot.mayLoad) {
    // Each slot is tried once until Unload allows it again.
    slot.mayLoad = 0;
    // The global divisor is switched to this entry's value around the creation and restored
    // afterwards, so other textures are unaffected.
    UINT saved = D3D_GetTextureDivisor();
    // Example: an entry made under divisor 2 creates its half-size texture with divisor 4; a
    // stored divisor of 0 is treated as 1.
    UINT divisor = (UINT)std::max(1, m_Divisor) * (half ? 2u : 1u);
    D3D_SetTextureDivisor(divisor);
    for (;;) {
      std::string path = ResolveSpritePath(m_Key.name.c_str(), SPRITE_EXTENSIONS_PICTURE);
      // The path is resolved again on every attempt, and bit 0 is always added to the key's flags.
      HRESULT hr = D3D_CreateTextureFromFile(path.c_str(), &slot.texture, m_Key.flags | 1u, m_Key.usage,
                                             (D3DFORMAT)m_Key.format, (D3DPOOL)m_Key.pool, m_Key.filter);
      // Success needs both the wrapper and the Direct3D texture inside it; anything less is
      // released and counts as a failure.
      if (SUCCEEDED(hr) && slot.texture && slot.texture->GetTexture()) {
        if (half) {
          char name[600];
          // The suffix lets dumps tell the half-size texture from the full one; names longer than
          // the buffer are cut.
          std::snprintf(name, sizeof name, "%s(half size)", m_Key.name.c_str());
          slot.texture->SetName(name);
        } else {
          slot.texture->SetName(m_Key.name.c_str());
        }
        break;
      }
      SafeRelease(slot.texture);
      // Purge(false) returns false once nothing more can be freed, which ends the retry loop with
      // the slot still null.
      if (!m_Cache || !m_Cache->Purge(false)) break;
    }
    D3D_SetTextureDivisor(saved);
  }
  // The use is stamped even when the texture is missing, and Purge uses these stamps to find the
  // least recently used textures.
  if (m_Cache) m_LastUse = m_Cache->GetTime();
  return slot.texture;
}

D3DTexture* BBTextureEntry::GetTexture() { return LoadSlot(m_Full, false); }

IDirect3DTexture9* BBTextureEntry::GetD3DTexture() {
  D3DTexture* t = GetTexture();
  return t ? t->GetTexture() : nullptr;
}

D3DTexture* BBTextureEntry::GetHalfTexture() { return LoadSlot(m_Half, true); }

IDirect3DTexture9* BBTextureEntry::GetHalfD3DTexture() {
  D3DTexture* t = GetHalfTexture();
  return t ? t->GetTexture() : nullptr;
}

// Both slots may load again, so the next GetTexture recreates what was released here.
void BBTextureEntry::Unload() {
  SafeRelease(m_Full.texture);
  SafeRelease(m_Half.texture);
  m_Full.mayLoad = m_Half.mayLoad = 1;
}

// Only the full-size slot is described: its absence gives the key's values with the picture's
// size, a readable level 0 gives the real surface size, pool and format, and otherwise the
// wrapper's own recorded values are shown as "loaded?".
void BBTextureEntry::DumpRow(bool alive) const {
  const char* state = alive ? "alive" : "dead";
  D3DTexture* t = m_Full.texture;
  IDirect3DTexture9* d3d = t ? t->GetTexture() : nullptr;
  D3DSURFACE_DESC desc{};
  if (!t) {
    WriteLog("%08" PRIxPTR " %5d   %08x %4d x %4d   %-13s %-19s %-8s %-5s %s", (uintptr_t)this, m_References,
             m_LastUse, (int)m_ImageWidth, (int)m_ImageHeight, D3D_GetPoolName((D3DPOOL)m_Key.pool),
             D3D_GetFormatName((D3DFORMAT)m_Key.format, nullptr), "unloaded", state, m_Key.name.c_str());
  } else if (d3d && SUCCEEDED(d3d->GetLevelDesc(0, &desc))) {
    const char* name = t->m_pName ? t->m_pName : (t->m_pFilePath ? t->m_pFilePath : "NULL");
    WriteLog("%08" PRIxPTR " %5d   %08x %4d x %4d   %-13s %-19s %-8s %-5s %s", (uintptr_t)this, m_References,
             m_LastUse, (int)desc.Width, (int)desc.Height, D3D_GetPoolName(desc.Pool),
             D3D_GetFormatName(desc.Format, nullptr), "loaded", state, name);
  } else {
    WriteLog("%08" PRIxPTR " %5d   %08x %4d x %4d   %-13s %-19s %-8s %-5s %s", (uintptr_t)this, m_References,
             m_LastUse, (int)t->m_SurfaceWidth, (int)t->m_SurfaceHeight, D3D_GetPoolName((D3DPOOL)m_Key.pool),
             D3D_GetFormatName(t->m_Format, nullptr), "loaded?", state, t->m_pFilePath ? t->m_pFilePath : "NULL");
  }
}

// ---------------------------------------------------------------------------------------
// Cache

BillboardTextureCache* BillboardTextureCache::Instance() {
  // Created on first call and destroyed at program exit, when the destructor's ReleaseAll runs.
  static BillboardTextureCache cache;
  return &cache;
}

BillboardTextureCache::~BillboardTextureCache() { ReleaseAll(); }

void BillboardTextureCache::NoteFailure(const BBTextureKey& key, int32_t hr) {
  if (key.name.empty()) return;
  // Once per picture: users ask again for a picture that failed (a HUD figure at every
  // layout), and the log names it the first time.
  std::string lower = key.name;
  // Lower-casing makes names that differ only in case count as one picture, as Matches also
  // ignores case.
  for (char& c : lower) c = (char)std::tolower((unsigned char)c);
  if (!m_Reported.insert(lower).second) return;
  const std::string path = ResolveSpritePath(key.name.c_str(), SPRITE_EXTENSIONS_PICTURE);
  // The log entry names the resolved path when there is one, else the requested name.
  const D3D_LogFileScope named(path.empty() ? key.name.c_str() : path.c_str());
  D3D_LogFailure("BillboardTextureCache::GetOrCreate", (HRESULT)hr);
}

BBTextureEntry* BillboardTextureCache::Get(const char* name, uint32_t flags, uint32_t usage, uint32_t format,
                                           uint32_t pool, uint32_t filter) {
  BBTextureKey key;
  key.name = name ? name : "";
  key.flags = flags;
  key.usage = usage;
  key.format = format;
  key.pool = pool;
  key.filter = filter;
  return GetOrCreate(key);
}

// The alive list is searched first, then the dead list, and only then is a new entry made; each
// path gives the caller one reference.
BBTextureEntry* BillboardTextureCache::GetOrCreate(const BBTextureKey& key) {
  for (BBTextureEntry* e : m_Alive)
    if (e->m_Key.Matches(key)) {
      e->AddRef();
      return e;
    }
  for (auto it = m_Dead.begin(); it != m_Dead.end(); ++it)
    if ((*it)->m_Key.Matches(key)) {
      BBTextureEntry* e = *it;
      // The iterator is dead after erase, so the function returns without touching it again.
      m_Dead.erase(it);
      m_Alive.push_back(e);
      // Marked as cached so that its last Release hands it back to this cache instead of deleting
      // it.
      e->m_Cached = 1;
      e->AddRef();
      return e;
    }
  int32_t hr = S_OK;
  BBTextureEntry* e = BBTextureEntry::Create(this, key, &hr);
  if (!e) {
    // The failure is logged once per picture, but the caller gets null on every request.
    NoteFailure(key, hr);
    return nullptr;
  }
  m_Alive.push_back(e);
  e->m_Cached = 1;
  e->AddRef();
  return e;
}

// An entry with only a half-size texture is destroyed, since only the full slot decides whether it
// is kept.
bool BillboardTextureCache::ReleaseEntry(BBTextureEntry* entry) {
  m_Alive.remove(entry);
  if (entry->m_Full.texture) {
    entry->m_Cached = 1;
    m_Dead.push_front(entry);
    // New entries go to the front, so the back holds the oldest; example: a 17th dead entry
    // destroys the one released longest ago.
    while (m_Dead.size() > kBBDeadTextureCount) {
      BBTextureEntry* last = m_Dead.back();
      m_Dead.pop_back();
      Destroy(last);
    }
    return true;
  }
  Destroy(entry);
  return false;
}

// Clearing m_Cached makes an entry still referenced by a user delete itself on its last Release
// instead of coming back to the cache.
void BillboardTextureCache::Destroy(BBTextureEntry* entry) {
  entry->m_Cached = 0;
  if (entry->m_References > 0) return;
  delete entry;
}

bool BillboardTextureCache::Purge(bool all) {
  bool freed = false;
  while (!m_Dead.empty()) {
    BBTextureEntry* e = m_Dead.front();
    m_Dead.pop_front();
    // freed reports only dead entries that really held a texture; empty ones are dropped without
    // counting.
    if (e->HasTexture()) freed = true;
    Destroy(e);
  }
  if (all) {
    for (BBTextureEntry* e : m_Alive) e->Unload();
    // With all set the result is true whenever any entry is alive, whether or not it held a
    // texture.
    return freed || !m_Alive.empty();
  }
  // A purge that freed dead textures stops there, leaving alive textures untouched.
  if (freed) return true;
  bool any = false;
  uint32_t oldest = 0, newest = 0;
  for (BBTextureEntry* e : m_Alive) {
    if (!e->HasTexture()) continue;
    if (!any) {
      oldest = newest = e->m_LastUse;
      any = true;
    }
    oldest = std::min(oldest, e->m_LastUse);
    newest = std::max(newest, e->m_LastUse);
  }
  // Textures all used at one time are all in use: nothing can be freed.
  if (!any || oldest == newest) return false;
  // Example: alive textures last used at 100, 250 and 250 lose only the one at 100; if all three
  // were at 250, nothing is unloaded and false is returned.
  for (BBTextureEntry* e : m_Alive)
    if (e->m_LastUse == oldest) e->Unload();
  return true;
}

// timeGetTime counts milliseconds and wraps around, which TickAt detects as a clock going back.
void BillboardTextureCache::Tick() { TickAt(timeGetTime()); }

void BillboardTextureCache::TickAt(uint32_t now) {
  uint32_t previous = m_Time;
  m_Time = now;
  // Time that stands still or moves forward changes only the stored time.
  if (now >= previous) return;
  // The clock wrapped: squeeze the last uses into [0, cap] keeping their order.
  uint64_t cap = std::max<uint32_t>(now, 10);
  uint64_t m = 0;
  for (BBTextureEntry* e : m_Alive) m = std::max<uint64_t>(m, e->m_LastUse);
  for (BBTextureEntry* e : m_Alive) {
    uint64_t scaled = m ? (uint64_t)e->m_LastUse * cap / m : 0;
    e->m_LastUse = (uint32_t)std::min(scaled, cap);
  }
}

// Entries still referenced by users survive Destroy uncached and delete themselves on their last
// Release; the result is always true.
bool BillboardTextureCache::ReleaseAll() {
  while (!m_Alive.empty()) {
    BBTextureEntry* e = m_Alive.back();
    m_Alive.pop_back();
    Destroy(e);
  }
  while (!m_Dead.empty()) {
    BBTextureEntry* e = m_Dead.back();
    m_Dead.pop_back();
    Destroy(e);
  }
  return true;
}

namespace {
// Sorts a back-buffer format into the colour classes: 24- and 32-bit RGB formats are true colour,
// 16-bit ones high colour, everything else unrestricted.
int32_t FormatClass(uint32_t f) {
  switch (f) {
    case D3DFMT_R8G8B8:
    case D3DFMT_A8R8G8B8:
    case D3DFMT_X8R8G8B8:
    case D3DFMT_A8B8G8R8:
    case D3DFMT_X8B8G8R8:
      return BB_COLOUR_TRUE;
    case D3DFMT_R5G6B5:
    case D3DFMT_X1R5G5B5:
    case D3DFMT_A1R5G5B5:
    case D3DFMT_A4R4G4B4:
    case D3DFMT_X4R4G4B4:
      return BB_COLOUR_HIGH;
    default:
      return BB_COLOUR_UNRESTRICTED;
  }
}
}  // namespace

// The colour class is recomputed only when the back-buffer format differs from the one last seen.
// High colour reduces opaque 24/32-bit pictures to R5G6B5, alpha ones to A4R4G4B4 and P8 to
// A1R5G5B5; true colour widens wide and palettised formats to A8R8G8B8; unrestricted converts only
// palettised ones.
uint32_t BillboardTextureCache::ChooseFormat(uint32_t source) {
  uint32_t backBuffer = g_D3DApplication ? (uint32_t)g_D3DApplication->m_PresentParams.BackBufferFormat
                                         : (uint32_t)g_D3DPresentParameters.BackBufferFormat;
  if (m_BackBufferSeen != backBuffer) {
    m_BackBufferSeen = backBuffer;
    // The class takes the lower of the limit and the back buffer's class, relying on HIGH < TRUE <
    // UNRESTRICTED; example: limit TRUE with an R5G6B5 back buffer gives HIGH, so an X8R8G8B8
    // picture becomes R5G6B5.
    m_ColourClass = m_ColourLimit == BB_COLOUR_HIGH ? BB_COLOUR_HIGH : std::min(m_ColourLimit, FormatClass(backBuffer));
  }
  switch (m_ColourClass) {
    case BB_COLOUR_HIGH:
      switch (source) {
        case D3DFMT_R8G8B8:
        case D3DFMT_X8R8G8B8:
        case D3DFMT_X8B8G8R8:
          return D3DFMT_R5G6B5;
        case D3DFMT_A8R8G8B8:
        case D3DFMT_A2B10G10R10:
        case D3DFMT_A8B8G8R8:
        case D3DFMT_A2R10G10B10:
        case D3DFMT_A16B16G16R16:
        case D3DFMT_A8P8:
          return D3DFMT_A4R4G4B4;
        case D3DFMT_P8:
          return D3DFMT_A1R5G5B5;
        default:
          return source;
      }
    case BB_COLOUR_TRUE:
      switch (source) {
        case D3DFMT_A2B10G10R10:
        case D3DFMT_A2R10G10B10:
        case D3DFMT_A16B16G16R16:
        case D3DFMT_A8P8:
        case D3DFMT_P8:
          return D3DFMT_A8R8G8B8;
        default:
          return source;
      }
    default:
      return (source == D3DFMT_A8P8 || source == D3DFMT_P8) ? (uint32_t)D3DFMT_A8R8G8B8 : source;
  }
}

void BillboardTextureCache::SetColourLimit(int32_t limit) {
  // Values outside the three classes are pulled to the nearest end before comparing.
  limit = std::clamp(limit, (int32_t)BB_COLOUR_HIGH, (int32_t)BB_COLOUR_UNRESTRICTED);
  if (limit == m_ColourLimit) return;
  m_ColourLimit = limit;
  // Forgotten, so that the next choice recomputes the class from the back buffer's format (a
  // back buffer whose format is unknown, 0, keeps the class as it was).
  m_BackBufferSeen = 0;
}

void BillboardTextureCache::Dump() const {
  // With no alive entries nothing is logged, even when dead entries remain.
  if (m_Alive.empty()) return;
  WriteLog("Ptr        Ref       Time        Size   Pool          Format              Store    DoA   Name");
  WriteLog("%s", std::string(91, '-').c_str());
  for (const BBTextureEntry* e : m_Alive) e->DumpRow(true);
  for (const BBTextureEntry* e : m_Dead) e->DumpRow(false);
}
