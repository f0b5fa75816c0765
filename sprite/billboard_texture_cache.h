// The billboard texture cache: the pictures of sprite files, identified by a key (file name and
// creation parameters) and shared through counted entries. An entry reads only the picture's
// header when it is made and creates its texture, at full or at half size, on first use. A
// released entry that holds a texture waits in a dead list of the 16 most recently released
// ones for reuse. When a texture cannot be created the cache frees textures (the dead ones
// first, then the least recently used) and tries again. The cache also picks texture formats
// from a colour limit and the back-buffer format.
#pragma once
#include <cstdint>
#include <list>
#include <set>
#include <string>

class BBControl_Body;
class D3DTexture;
class BillboardTextureCache;
struct IDirect3DTexture9;

constexpr size_t kBBDeadTextureCount = 16;

// Colour limits.
enum : int32_t {
  BB_COLOUR_HIGH = 0,          // 16-bit formats
  BB_COLOUR_TRUE = 1,          // up to 32-bit formats
  BB_COLOUR_UNRESTRICTED = 2,
};

struct BBTextureKey {
  std::string name;     // a file name relative to the sprite folder, or a full path
  uint32_t flags = 0;   // passed to texture creation; bit 0 is always added
  uint32_t usage = 0;
  uint32_t format = 0;  // D3DFORMAT; 0 = chosen from the picture
  uint32_t pool = 1;    // D3DPOOL (managed)
  uint32_t filter = 1;  // D3DX filter (none)

  // usage and filter equal, format equal unless the request's is 0, names equal without
  // regard to case; flags and pool are not compared.
  bool Matches(const BBTextureKey& request) const;
};

class BBTextureEntry {
 public:
  virtual ~BBTextureEntry();

  // A new entry for the key after reading the picture's header; null when the name is empty,
  // the picture is missing or its header cannot be read (hr, when given, says why).
  static BBTextureEntry* Create(BillboardTextureCache* cache, const BBTextureKey& key, int32_t* hr = nullptr);

  int32_t AddRef();
  // The remaining count; 0 when the entry went back to its cache or was deleted.
  int32_t Release();
  // The texture at full size (created on the first call), or null.
  D3DTexture* GetTexture();
  IDirect3DTexture9* GetD3DTexture();
  // The same at half size.
  D3DTexture* GetHalfTexture();
  IDirect3DTexture9* GetHalfD3DTexture();
  // Releases both textures and lets each be created again.
  void Unload();
  void DumpRow(bool alive) const;

  bool HasTexture() const { return m_Full.texture || m_Half.texture; }
  D3DTexture* PeekTexture() const { return m_Full.texture; }
  D3DTexture* PeekHalfTexture() const { return m_Half.texture; }
  int32_t GetRefCount() const { return m_References; }
  uint32_t GetLastUse() const { return m_LastUse; }
  void SetLastUse(uint32_t t) { m_LastUse = t; }
  float GetImageWidth() const { return m_ImageWidth; }
  float GetImageHeight() const { return m_ImageHeight; }
  const BBTextureKey& GetKey() const { return m_Key; }
  const char* GetFileName() const { return m_Key.name.c_str(); }

 private:
  friend class BillboardTextureCache;
  struct Slot {
    D3DTexture* texture = nullptr;
    uint8_t mayLoad = 0;
  };
  BBTextureEntry(BillboardTextureCache* cache, const BBTextureKey& key);
  D3DTexture* LoadSlot(Slot& slot, bool half);

  BillboardTextureCache* m_Cache;
  int32_t m_References = 0;
  uint8_t m_Cached = 0;
  Slot m_Full;
  Slot m_Half;
  uint32_t m_LastUse = 0;
  float m_ImageWidth = 0;
  float m_ImageHeight = 0;
  BBTextureKey m_Key;
  int32_t m_Divisor = 1;
};

class BillboardTextureCache {
 public:
  static BillboardTextureCache* Instance();
  virtual ~BillboardTextureCache();

  // An entry of the key with one more reference for the caller, or null.
  BBTextureEntry* Get(const char* name, uint32_t flags, uint32_t usage, uint32_t format, uint32_t pool, uint32_t filter);
  BBTextureEntry* GetOrCreate(const BBTextureKey& key);
  // An entry whose last reference went: kept in the dead list while it holds a texture (true),
  // else destroyed (false).
  bool ReleaseEntry(BBTextureEntry* entry);
  // Frees textures: every dead entry, then (all) every alive texture or (not all) the alive
  // textures used least recently. True when something was freed.
  bool Purge(bool all);
  // Takes the system's millisecond clock as the cache time.
  void Tick();
  // The same with a given clock reading; a clock that went back (wrapped) rescales the last-use
  // times of the alive entries into [0, max(now, 10)], keeping their order.
  void TickAt(uint32_t now);
  bool ReleaseAll();
  uint32_t ChooseFormat(uint32_t sourceFormat);
  void SetColourLimit(int32_t limit);
  int32_t GetColourLimit() const { return m_ColourLimit; }
  size_t GetAliveCount() const { return m_Alive.size(); }
  size_t GetDeadCount() const { return m_Dead.size(); }
  uint32_t GetTime() const { return m_Time; }
  void SetOwner(BBControl_Body* owner) { m_Owner = owner; }
  void Dump() const;

  const std::list<BBTextureEntry*>& GetAlive() const { return m_Alive; }
  const std::list<BBTextureEntry*>& GetDead() const { return m_Dead; }

 private:
  friend class BBTextureEntry;
  BillboardTextureCache() = default;
  // Takes an entry out of the cache; an entry still referenced lives on until its last release.
  void Destroy(BBTextureEntry* entry);
  // Names a picture whose entry could not be made in the log, once per picture name.
  void NoteFailure(const BBTextureKey& key, int32_t hr);

  BBControl_Body* m_Owner = nullptr;
  std::list<BBTextureEntry*> m_Alive;
  std::list<BBTextureEntry*> m_Dead;  // newest first
  uint32_t m_Time = 0;
  uint32_t m_BackBufferSeen = 0;
  int32_t m_ColourLimit = BB_COLOUR_UNRESTRICTED;
  int32_t m_ColourClass = BB_COLOUR_UNRESTRICTED;
  std::set<std::string> m_Reported;  // lower-case names of pictures named in the log
};
