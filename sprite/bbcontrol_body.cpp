/*
 * Implements the singleton billboard manager. Loading turns a sprite name into a share key, reuses
 * a listed share with that key or loads and lists a new one, then binds a billboard to that share
 * with a new animation core. Update decides once per frame whether Advance runs. Advance walks the
 * billboard list and stamps each core with a pass serial, so restarting the walk after a list
 * change never advances a core twice. Every change to either list bumps a change counter, which is
 * how a running pass notices that hooks edited the lists. Conversions chain the draw parameters
 * with the client-screen callbacks; colour settings and textures go to the texture cache
 * singleton, sounds to the sound cache.
 */
#include "sprite/bbcontrol_body.h"

#include <algorithm>
#include <cinttypes>
#include <string>

#include "device/resource_report.h"
#include "engine/file.h"
#include "engine/log.h"
#include "engine/math_util.h"
#include "engine/safe_release.h"
#include "sprite/billboard.h"
#include "sprite/billboard_core.h"
#include "sprite/billboard_share.h"
#include "sprite/billboard_texture_cache.h"
#include "sprite/sprite_names.h"

namespace {
constexpr int32_t kSoundCacheCapacity = 16;
}  // namespace

// A function-local static, built on first call and destroyed at program exit, when its destructor
// releases everything still listed.
BBControl_Body* BBControl_Body::Instance() {
  static BBControl_Body body;
  return &body;
}

BBControl_Body::BBControl_Body()
    : m_Sounds(nullptr, kSoundCacheCapacity), m_Batch(this), m_Write(this, &m_Batch), m_DrawState(this, &m_Batch) {
  // Both callbacks start at the default procs, so the pass-through shortcut in ClientToScreen and
  // ScreenToClient applies only after a caller sets a null proc.
  m_ClientToScreen.proc = DefaultClientToScreen;
  m_ScreenToClient.proc = DefaultScreenToClient;
  // The texture cache is made first so that it outlives the manager at exit.
  BillboardTextureCache::Instance()->SetOwner(this);
}

BBControl_Body::~BBControl_Body() {
  // ReleaseAll empties the texture cache while the cache still has this manager as owner; only
  // after that is the cache detached.
  ReleaseAll(0);
  BillboardTextureCache::Instance()->SetOwner(nullptr);
}

// ---------------------------------------------------------------------------------------
// Advancing

bool BBControl_Body::Update(double dt, bool force) {
  // A forced call runs for any non-zero dt and sets the flag, which swallows the next unforced
  // call; an unforced call clears the flag. Example: Update(dt,true) runs and sets 1, the frame's
  // Update(dt,false) skips and resets 0, the next frame's Update(dt,false) runs. A zero dt still
  // updates the flag.
  const bool run = dt != 0 && (force || !m_AdvancedElsewhere);
  m_AdvancedElsewhere = force ? 1 : 0;
  if (!run) return true;
  m_AdvanceRequest = 1;
  return Advance(dt);
}

bool BBControl_Body::Advance(double dt) {
  // Zero, negative or NaN steps advance nothing but still consume a pending request.
  if (!(dt > 0)) {
    m_AdvanceRequest = 0;
    return true;
  }
  // The serial skips 0 on wrap, and every stamp is reset to 0 then, so a stamp left from before
  // the wrap cannot equal a new serial and wrongly skip its core.
  if (++m_AdvanceSerial == 0) {
    m_AdvanceSerial = 1;
    for (Billboard* b : m_Billboards)
      if (b && b->GetCore()) b->GetCore()->SetPassStamp(0);
  }
  for (;;) {
    // Any add or remove during a core's advance changes the counter and ends this walk, because
    // the iterator may no longer be valid.
    const uint32_t remembered = m_ChangeCount;
    bool restart = false;
    for (auto it = m_Billboards.begin(); it != m_Billboards.end(); ++it) {
      Billboard* b = *it;
      // Every null entry is removed at once, and the walk restarts since the current element was
      // erased.
      if (!b) {
        m_Billboards.remove(nullptr);
        ++m_ChangeCount;
        restart = true;
        break;
      }
      BillboardCore* core = b->GetCore();
      // A core stamped with this serial was already advanced earlier in this pass, before a
      // restart.
      if (!core || core->GetPassStamp() == m_AdvanceSerial) continue;
      core->SetPassStamp(m_AdvanceSerial);
      core->Advance(dt, m_AdvanceRequest != 0, b->IsAnimating());
      // A hook may have added or deleted billboards: the list is walked again, and the
      // serial keeps those already advanced from a second advance.
      if (m_ChangeCount != remembered) {
        restart = true;
        break;
      }
    }
    if (!restart) break;
  }
  // The request lasts for one pass only.
  m_AdvanceRequest = 0;
  return true;
}

// ---------------------------------------------------------------------------------------
// Loading

bool BBControl_Body::LoadBillboard(Billboard* billboard, const char* name, uint32_t flags) {
  BillboardShare* share = nullptr;
  BillboardCore* core = nullptr;
  bool ok = false;
  // Steps: find or load the share (one reference for this call), make a new core from it with the
  // current serial, then let the billboard set itself up; only a successful setup lists the
  // billboard.
  if (billboard && name) {
    std::string key;
    share = GetShareForQJA(name, &key);
    if (share) core = share->CreateCore(m_AdvanceSerial);
    if (core && billboard->Setup(share, core, key.c_str(), share->Is3D(), flags)) {
      AddBillboard(billboard);
      ok = true;
    }
  }
  // The lookup reference is dropped on success and failure alike, so a billboard that keeps the
  // share must hold its own reference.
  if (share) share->Release();
  if (!ok) {
    delete core;
    WriteLog("can't load animation billboard. (%s)", name ? name : "no name");
  }
  return ok;
}

bool BBControl_Body::DuplicateBillboard(Billboard* billboard, Billboard* source, uint32_t flags) {
  BillboardCore* core = nullptr;
  bool ok = false;
  if (billboard && source && source->IsLoaded() && source->GetShare() && source->GetCore()) {
    // The clone comes from the source's current core; the share is the source's own, and no
    // reference is taken here.
    core = source->GetCore()->Clone(this, m_AdvanceSerial);
    if (billboard->Setup(source->GetShare(), core, source->GetName(), source->Is3D(), flags)) {
      AddBillboard(billboard);
      ok = true;
    }
  }
  if (!ok) {
    delete core;
    // An empty source name is logged as "no name", like a missing source.
    const char* name = source && source->GetName()[0] ? source->GetName() : "no name";
    WriteLog("can't duplicate billboard. (%s)", name);
  }
  return ok;
}

BillboardShare* BBControl_Body::RegistExtraFromAnime(BillboardCore* core, const char* name) {
  static const char* const kPrefix = "BBControl_Body::RegistExtraFromAnime";
  if (!name) {
    WriteLog("%s Error. not filename.", kPrefix);
    WriteLog("can't load extra billboard from animation. (%s)", "no name");
    return nullptr;
  }
  BillboardShare* share = nullptr;
  BillboardShare* answer = nullptr;
  // Records progress for the exception log: 1 while finding or loading the share, 2 while
  // registering it with the core, 3 after.
  int stage = 1;
  try {
    std::string key;
    share = GetShareForQJA(name, &key);
    stage = 2;
    if (!share) {
      WriteLog("%s Error. not found share. (%s)", kPrefix, name);
    } else if (core && core->RegistExtraShare(share)) {
      answer = share;
    } else {
      WriteLog("%s Error. can't regist share. (%s:%s)", kPrefix, name, key.c_str());
    }
    stage = 3;
  } catch (...) {
    WriteLog("%s Error. exception %d. (%s)", kPrefix, stage, name);
    answer = nullptr;
  }
  // The lookup reference is always released, so the returned share carries no reference for the
  // caller.
  if (share) share->Release();
  if (!answer) WriteLog("can't load extra billboard from animation. (%s)", name);
  return answer;
}

BillboardShare* BBControl_Body::RegistExtraFromBillboard(BillboardCore* core, Billboard* other) {
  BillboardShare* share = other ? other->GetShare() : nullptr;
  if (share && core && core->RegistExtraShare(share)) return share;
  WriteLog("can't create extra billboard from other billboard.");
  return nullptr;
}

BillboardShare* BBControl_Body::GetShareForQJA(const char* name, std::string* key) {
  static const char* const kPrefix = "BBControl_Body::GetShareForQJA";
  std::string k, full, folder;
  if (!name || !*name) {
    WriteLog("%s Error. not filename.", kPrefix);
    if (key) key->clear();
    return nullptr;
  }
  // Produces the full path to load, the share key (compared without case) and the folder handed to
  // the share.
  if (!MakeFileNames(name, &full, &k, &folder, SPRITE_EXTENSIONS_SPRITE)) {
    WriteLog("%s Error. can't create filenames. (%s)", kPrefix, name);
    if (key) key->clear();
    return nullptr;
  }
  // The key is returned even for a reused share; it is cleared again if no share results.
  if (key) *key = k;
  // Shares are added at the front, so among equal keys the most recently added one is found.
  for (BillboardShare* s : m_Shares)
    if (s && CompareNoCase(s->GetName().c_str(), k.c_str()) == 0) {
      s->AddRef();
      return s;
    }
  uint32_t size = 0;
  void* data = LoadFile(full.c_str(), &size, 0);
  BillboardShare* share = nullptr;
  // A missing file or one shorter than 4 bytes gives no share and no log line here; the caller
  // logs.
  if (data && size >= 4) {
    share = CreateShare(data, size, k.c_str(), folder.c_str());
    if (!share) WriteLog("%s Error. can't create share. (%s)", kPrefix, name);
  }
  // The file buffer is freed whether or not a share was made, so a share must not keep pointers
  // into it.
  SafeLocalFree(data);
  if (!share && key) key->clear();
  return share;
}

BillboardShare* BBControl_Body::CreateShare(const void* data, uint32_t size, const char* key, const char* folder) {
  if (!key || !data || size <= 3) return nullptr;
  const char* bytes = static_cast<const char*>(data);
  bool is3D;
  // Only the first three bytes are checked: "QJA" gives a 2-D share, "QJX" a 3-D one, anything
  // else is refused.
  if (bytes[0] == 'Q' && bytes[1] == 'J' && bytes[2] == 'A')
    is3D = false;
  else if (bytes[0] == 'Q' && bytes[1] == 'J' && bytes[2] == 'X')
    is3D = true;
  else
    return nullptr;
  BillboardShare* share = new BillboardShare(key, is3D);
  if (!share->Load(key, folder, data, size, m_TextureFormat)) {
    // A share that fails to load is released, not deleted, and never enters the list.
    share->Release();
    return nullptr;
  }
  AddShare(share);
  return share;
}

// ---------------------------------------------------------------------------------------
// Lists

void BBControl_Body::AddShare(BillboardShare* share) {
  // A share with any owner is refused, so it is never listed twice or by two managers.
  if (!share || share->GetOwner()) return;
  m_Shares.push_front(share);
  share->SetOwner(this);
  ++m_ChangeCount;
}

bool BBControl_Body::RemoveShare(BillboardShare* share) {
  // Only a share with no references left can leave the list.
  if (!share || share->GetRefCount() > 0) return false;
  auto it = std::find(m_Shares.begin(), m_Shares.end(), share);
  if (it == m_Shares.end()) return false;
  m_Shares.erase(it);
  share->SetOwner(nullptr);
  ++m_ChangeCount;
  return true;
}

bool BBControl_Body::IsShareRegistered(BillboardShare* share) const {
  return std::find(m_Shares.begin(), m_Shares.end(), share) != m_Shares.end();
}

void BBControl_Body::AddBillboard(Billboard* billboard) {
  if (!billboard) return;
  // No duplicate check: a billboard added twice is listed twice, yet the pass stamp still advances
  // its core once per pass.
  m_Billboards.push_front(billboard);
  m_Write.Invalidate();
  ++m_ChangeCount;
}

bool BBControl_Body::RemoveBillboard(Billboard* billboard) {
  // Only the first matching entry is removed.
  auto it = std::find(m_Billboards.begin(), m_Billboards.end(), billboard);
  if (!billboard || it == m_Billboards.end()) return false;
  m_Billboards.erase(it);
  m_Write.Invalidate();
  ++m_ChangeCount;
  return true;
}

bool BBControl_Body::IsBillboardRegistered(Billboard* billboard) const {
  return billboard && std::find(m_Billboards.begin(), m_Billboards.end(), billboard) != m_Billboards.end();
}

void BBControl_Body::ReleaseAll(uint32_t) {
  while (!m_Billboards.empty()) {
    size_t before = m_Billboards.size();
    Billboard* b = m_Billboards.front();
    if (b) b->Delete();
    // If Delete left the size unchanged (a null entry, or a billboard that stayed listed), the
    // front is popped here so the loop always ends.
    if (m_Billboards.size() == before) m_Billboards.pop_front();
  }
  // The billboards held the shares they showed, so the shares still listed are held by others:
  // they leave the list and forget this manager, and their holders release them.
  while (!m_Shares.empty()) {
    BillboardShare* s = m_Shares.front();
    m_Shares.pop_front();
    if (s) s->SetOwner(nullptr);
    ++m_ChangeCount;
  }
  m_Batch.ReleaseBuffers();
  m_Write.Invalidate();
  m_DrawState.RestartRefLines();
  BillboardTextureCache::Instance()->ReleaseAll();
  // The cached sounds belong to the sound device, which is released after the billboards.
  m_Sounds.Clear();
}

// ---------------------------------------------------------------------------------------
// Conversions and settings

void BBControl_Body::SetClientToScreenCallback(BBConvertProc proc, uintptr_t user) { m_ClientToScreen = {proc, user}; }

void BBControl_Body::SetScreenToClientCallback(BBConvertProc proc, uintptr_t user) { m_ScreenToClient = {proc, user}; }

D3DXVECTOR2* BBControl_Body::ClientToScreen(D3DXVECTOR2* out, const D3DXVECTOR2* in) {
  // Without a proc the point passes through unchanged; with one, the client size is also handed
  // over as floats.
  if (!m_ClientToScreen.proc) {
    *out = *in;
    return out;
  }
  const int32_t* size = GetClientSize();
  D3DXVECTOR2 s((float)size[0], (float)size[1]);
  *out = CallbackOrDefault(m_ClientToScreen, *in, s, *in);
  return out;
}

D3DXVECTOR3* BBControl_Body::ClientToScreen(D3DXVECTOR3* out, const D3DXVECTOR3* in) {
  // Only x and y are converted; z is carried over unchanged.
  D3DXVECTOR2 p(in->x, in->y), r;
  ClientToScreen(&r, &p);
  *out = D3DXVECTOR3(r.x, r.y, in->z);
  return out;
}

D3DXVECTOR2* BBControl_Body::ScreenToClient(D3DXVECTOR2* out, const D3DXVECTOR2* in) {
  if (!m_ScreenToClient.proc) {
    *out = *in;
    return out;
  }
  const int32_t* size = GetClientSize();
  D3DXVECTOR2 s((float)size[0], (float)size[1]);
  *out = CallbackOrDefault(m_ScreenToClient, *in, s, *in);
  return out;
}

D3DXVECTOR3* BBControl_Body::ScreenToClient(D3DXVECTOR3* out, const D3DXVECTOR3* in) {
  D3DXVECTOR2 p(in->x, in->y), r;
  ScreenToClient(&r, &p);
  *out = D3DXVECTOR3(r.x, r.y, in->z);
  return out;
}

void BBControl_Body::RenderToClient(D3DXVECTOR3* out, const D3DXVECTOR3* in) { GetDrawParam()->RenderToClient(out, in); }

void BBControl_Body::ClientToRender(D3DXVECTOR3* out, const D3DXVECTOR3* in) { GetDrawParam()->ClientToRender(out, in); }

void BBControl_Body::RenderToScreen(D3DXVECTOR3* out, const D3DXVECTOR3* in) {
  D3DXVECTOR3 c;
  // Render coordinates reach the screen through client coordinates: draw parameters first, then
  // the client-to-screen callback.
  RenderToClient(&c, in);
  ClientToScreen(out, &c);
}

void BBControl_Body::ScreenToRender(D3DXVECTOR3* out, const D3DXVECTOR3* in) {
  D3DXVECTOR3 c;
  ScreenToClient(&c, in);
  ClientToRender(out, &c);
}

// The limit lives in the texture cache singleton, not in this manager.
int32_t BBControl_Body::GetColourLimit() { return BillboardTextureCache::Instance()->GetColourLimit(); }

void BBControl_Body::SetColourLimit(int32_t limit) { BillboardTextureCache::Instance()->SetColourLimit(limit); }

uint32_t BBControl_Body::ChooseTextureFormat(uint32_t source) {
  return BillboardTextureCache::Instance()->ChooseFormat(source);
}

bool BBControl_Body::PlaySound(const char* name) {
  if (!name) return false;
  // The name becomes a path in the sound folder before the cache plays it.
  return m_Sounds.Play(MakePath(PATH_SOUND, name), nullptr);
}

void BBControl_Body::ClearSounds() { m_Sounds.Clear(); }

void BBControl_Body::CopyDrawParam(BBRenderParam* out) {
  if (!out) return;
  // While a batch is open, its render parameters are the ones in effect; otherwise out fills
  // itself through Capture.
  if (m_Batch.open)
    *out = m_Batch.renderParam;
  else
    out->Capture();
}

void BBControl_Body::Dump() {
  // Each step runs on its own: a failure ends that step and the report goes on.
  auto step = [](auto&& f) {
    try {
      f();
    } catch (...) {
    }
  };
  step([&] { WriteLog("\n[Billboard infomation]"); });
  step([&] {
    WriteLog("The demanded texture format: %s",
             m_TextureFormat ? D3D_GetFormatName((D3DFORMAT)m_TextureFormat, nullptr) : "unrestricted");
  });
  step([&] {
    static const char* const kLimits[3] = {"High color", "True color", "unrestricted"};
    // Out-of-range limits are clamped into the three-name table: 5 reports "unrestricted", -1
    // reports "High color".
    int32_t limit = std::clamp(GetColourLimit(), 0, 2);
    WriteLog("The demanded limit colors:   %s", kLimits[limit]);
  });
  step([&] {
    WriteLog("Render to Client callback:   %08" PRIxPTR " %s", (uintptr_t)m_ClientToScreen.proc,
             m_ClientToScreen.proc == DefaultClientToScreen ? "(default)" : "");
    WriteLog("Client to Render callback:   %08" PRIxPTR " %s", (uintptr_t)m_ScreenToClient.proc,
             m_ScreenToClient.proc == DefaultScreenToClient ? "(default)" : "");
  });
  step([&] {
    WriteLog("\nBillboard list. (Count:%d)", (int)m_Billboards.size());
    if (!m_Billboards.empty()) {
      WriteLog("Ptr       SharePtr  RenderNo  Mode  AnimationLabel                    Name");
      WriteLog("%s", std::string(91, '-').c_str());
      for (Billboard* b : m_Billboards)
        if (b) b->DumpRow();
    }
  });
  step([&] {
    WriteLog("\nShare list. (Count:%d)", (int)m_Shares.size());
    if (!m_Shares.empty()) {
      WriteLog("Ptr        Ref  Graph  OpPt  Page Anime Name");
      WriteLog("%s", std::string(91, '-').c_str());
      for (BillboardShare* s : m_Shares)
        if (s) s->DumpRow();
    }
  });
  step([&] {
    BillboardTextureCache* c = BillboardTextureCache::Instance();
    WriteLog("\nTexture list. (Count:%d(alive:%d dead:%d))", (int)(c->GetAliveCount() + c->GetDeadCount()),
             (int)c->GetAliveCount(), (int)c->GetDeadCount());
    c->Dump();
  });
  step([&] {
    WriteLog("\nSound cash list. (Count:%d)", m_Sounds.GetCount());
    m_Sounds.Dump();
  });
  step([&] { WriteLog("\ndone.\n"); });
}
