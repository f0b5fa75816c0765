/*
 * Implements the base sprite billboard. It holds a shared sprite resource (the share) and a
 * per-billboard animation state (the core), passes animation, texture and extra-share requests on
 * to them, and keeps position, scale, rotation, colour, depth bias and flags itself. Loading and
 * duplicating are handed to the manager taken from BBControl_Body::Instance, while Setup attaches
 * a share and a core and marks the billboard loaded; until then most queries answer defaults. Flag
 * helpers go through the virtual GetFlags and SetFlags, so derived billboards can reinterpret
 * flags. Positions are stored in render space for 3-D billboards and in client space for 2-D ones,
 * and converted through the manager.
 */
#include "sprite/billboard.h"

#include <algorithm>
#include <cfloat>
#include <cinttypes>
#include <cmath>
#include <cstring>

#include "engine/log.h"
#include "engine/math_util.h"
#include "sprite/bbcontrol_body.h"
#include "sprite/billboard_core.h"
#include "sprite/billboard_share.h"
#include "sprite/sprite_file.h"

namespace {
constexpr float kTwoPi = 6.283185307179586f;
// -(2^-11 + 2^-21): pulls translucent levels slightly toward the camera.
constexpr float kBias = -(1.0f / 2048.0f + 1.0f / 2097152.0f);
}  // namespace

// One bias per blend level, with levels 0 and 4 at zero. GetDepthBias reads this shared table
// until SetDepthBias gives the billboard its own copy.
const float kBBDefaultDepthBias[kBBBlendLevels] = {0, kBias, kBias, kBias, 0, kBias};

// m_Depth starts as NaN, the same value ResetDepth restores. Both matrices start as identity, so
// an angle of 0 and an unset own matrix add no transform.
Billboard::Billboard() : m_Manager(BBControl_Body::Instance()), m_Depth(GetNaN()) {
  D3DXMatrixIdentity(&m_OwnMatrix);
  D3DXMatrixIdentity(&m_AngleMatrix);
}

Billboard::~Billboard() {
  // The callback is copied and cleared before it runs, so it fires at most once even if it reaches
  // back into this billboard. It runs first, while the share and the core are still attached.
  if (m_Destroy.proc) {
    BBCallback<BBDestroyProc> cb = m_Destroy;
    m_Destroy = BBCallback<BBDestroyProc>();
    cb.proc(this, cb.user);
  }
  if (m_Share) {
    // Balances the AddRef taken in Setup.
    m_Share->Release();
    m_Share = nullptr;
  }
  delete m_Core;
  m_Core = nullptr;
  delete[] m_DepthBias;
  m_DepthBias = nullptr;
  // Only a loaded billboard is handed to the manager's RemoveBillboard; the loaded bit set in
  // Setup is never cleared here.
  if (IsLoaded() && m_Manager) m_Manager->RemoveBillboard(this);
}

// ---------------------------------------------------------------------------------------
// Loading

bool Billboard::Setup(BillboardShare* share, BillboardCore* core, const char* name, bool is3D, uint32_t flags) {
  // Both a share and a core are required; on failure nothing is changed.
  if (!share || !core) return false;
  // 0xFFFFFFFF keeps the current flags, which SetFlags also ignores.
  if (flags != 0xFFFFFFFFu) SetFlags(&flags);
  SetStateBits(BB_STATE_3D, is3D);
  SetStateBits(BB_STATE_LOADED, true);
  m_Core = core;
  core->SetOwner(this);
  m_Share = share;
  share->AddRef();
  m_Name = name ? name : "";
  return true;
}

bool Billboard::Load(const char* name, uint32_t flags) {
  // A second load and a null name are refused; a failed manager load leaves the billboard
  // unloaded.
  if (IsLoaded() || !name) return false;
  return m_Manager->LoadBillboard(this, name, flags);
}

bool Billboard::Duplicate(Billboard* source, uint32_t flags) {
  if (IsLoaded() || !source) return false;
  return m_Manager->DuplicateBillboard(this, source, flags);
}

bool Billboard::CopyState(Billboard* source, uint32_t flags) {
  if (!source) return false;
  // With flags of 0xFFFFFFFF, the source's flags are used as its GetFlags reports them. The
  // position is then copied in this billboard's own space (render space for 3-D, client space for
  // 2-D), converting through the manager when the source differs. All four callback pairs are
  // copied, the destroy callback included.
  if (!Duplicate(source, flags == 0xFFFFFFFFu ? *source->GetFlags() : flags)) return false;
  SetBlendMode(source->GetBlendMode());
  SetColour(source->GetColour());
  SetMatrix(source->GetMatrix());
  SetRenderNo(source->GetRenderNo());
  SetDepth(source->GetDepth());
  SetScale(source->GetScale());
  D3DXVECTOR2 xy = source->GetScaleXY();
  SetScaleXY(xy.x, xy.y);
  SetRotation(source->GetRotation());
  D3DXVECTOR3 p;
  if (Is3D()) {
    source->GetRenderPosition(&p);
    SetRenderPosition(p);
  } else {
    source->GetClientPosition(&p);
    SetClientPosition(p);
  }
  m_Advance = source->m_Advance;
  m_End = source->m_End;
  m_Marker = source->m_Marker;
  m_Destroy = source->m_Destroy;
  // A null label from the source becomes an empty string; the animation restarts at the source's
  // current time.
  std::string label = source->GetAnimeLabel() ? source->GetAnimeLabel() : "";
  SetAnime(label.c_str(), 0xFFFFFFFFu, source->GetAnimeTime());
  return true;
}

bool Billboard::PrepareTextures() { return m_Share ? m_Share->PreloadTextures() : false; }

BillboardShare* Billboard::RegistExtraFromAnime(const char* name) {
  // Answers null unless the billboard is loaded with a core and the name is given; otherwise the
  // manager's answer is returned.
  if (!IsLoaded() || !m_Core || !name) return nullptr;
  return m_Manager->RegistExtraFromAnime(m_Core, name);
}

BillboardShare* Billboard::RegistExtraFromBillboard(Billboard* other) {
  if (!m_Core) return nullptr;
  return m_Manager->RegistExtraFromBillboard(m_Core, other);
}

// These texture helpers answer false when there is no core and otherwise pass the core's answer
// on.
bool Billboard::UnregistExtraShare(BillboardShare* share) { return m_Core && m_Core->UnregistExtraShare(share); }
bool Billboard::UnregistAllExtraShares() { return m_Core && m_Core->UnregistAllExtraShares(); }
bool Billboard::ReplaceTexture(const char* t, const char* f, BillboardShare* s) { return m_Core && m_Core->ReplaceTexture(t, f, s); }
bool Billboard::ReplaceTextureAll(const char* t, const char* f) { return m_Core && m_Core->ReplaceTextureAll(t, f); }
bool Billboard::ReplaceTextureByFile(const char* n, const char* f, BillboardShare* s) {
  return m_Core && m_Core->ReplaceTextureByFile(n, f, s);
}
bool Billboard::ReplaceTextureByFileAll(const char* n, const char* f) { return m_Core && m_Core->ReplaceTextureByFileAll(n, f); }
bool Billboard::ResetTexture(const char* t, BillboardShare* s) { return m_Core && m_Core->ResetTexture(t, s); }
bool Billboard::ResetTextureAll(const char* t) { return m_Core && m_Core->ResetTextureAll(t); }
bool Billboard::ResetTextureByFile(const char* n, BillboardShare* s) { return m_Core && m_Core->ResetTextureByFile(n, s); }
bool Billboard::ResetTextureByFileAll(const char* n) { return m_Core && m_Core->ResetTextureByFileAll(n); }
bool Billboard::ResetTextures(BillboardShare* s) { return m_Core && m_Core->ResetTextures(s); }
bool Billboard::ResetTexturesAll() { return m_Core && m_Core->ResetTexturesAll(); }

// delete this: only billboards made with new may be passed here, and the object must not be used
// afterwards.
void Billboard::Delete() { delete this; }

// ---------------------------------------------------------------------------------------
// Animation

bool Billboard::SetAnime(const char* label, uint32_t flags, double start) {
  if (!label || !IsLoaded() || !m_Share || !m_Core) return false;
  // Copied first: the label may be this billboard's own.
  std::string text = label;
  // The stored label changes only after the core accepts the animation, so on failure
  // GetAnimeLabel keeps answering the previous label.
  if (!m_Core->SetAnime(text.c_str(), flags, start)) return false;
  m_Label = text;
  return true;
}

const char* Billboard::GetAnimeLabel() { return m_Label.c_str(); }

bool Billboard::IsExistAnime(const char* label) {
  if (!label || !IsLoaded() || !m_Share || !m_Core) return false;
  return m_Core->IsExistAnime(label);
}

int32_t Billboard::GetStoreAnimeCount() { return IsLoaded() && m_Core ? m_Core->GetStoreAnimeCount() : 0; }

const char* Billboard::GetStoreAnime(int32_t index) { return IsLoaded() && m_Core ? m_Core->GetStoreAnime(index) : nullptr; }

double Billboard::GetAnimeTime() { return IsLoaded() && m_Core ? m_Core->GetTime() : 0.0; }

bool Billboard::SetAnimeTime(double seconds) { return IsLoaded() && m_Core ? m_Core->Seek(seconds, false) : false; }

double Billboard::GetAnimeLength() { return IsLoaded() && m_Core ? m_Core->GetLength() : 0.0; }

int32_t Billboard::GetAnimeIndex() { return IsLoaded() && m_Core ? m_Core->GetAnimeIndex() : 0; }

// Answers -1 when there is no core and does not check the loaded state, whereas GetAnimeIndex
// answers 0 in that case.
int32_t Billboard::GetPageIndex() { return m_Core ? m_Core->GetAnimeIndex() : -1; }

float Billboard::GetAngle() { return m_Angle; }

// ---------------------------------------------------------------------------------------
// Placement

D3DXVECTOR3 Billboard::ConvertRenderToClient(const D3DXVECTOR3& p) {
  D3DXVECTOR3 out;
  m_Manager->RenderToClient(&out, &p);
  return out;
}

D3DXVECTOR3 Billboard::ConvertClientToRender(const D3DXVECTOR3& p) {
  D3DXVECTOR3 out;
  m_Manager->ClientToRender(&out, &p);
  return out;
}

bool Billboard::SetRenderPosition(const D3DXVECTOR3& p) {
  // A 2-D billboard stores client positions, so a render position is converted and passed on. The
  // other setter converts the opposite way, so the pair never loops more than one hop.
  if (!Is3D()) return SetClientPosition(ConvertRenderToClient(p));
  // The transform is marked changed only when Set reports a new value, so setting the same
  // position again costs nothing.
  if (m_Transform.Position().Set(p)) m_Transform.MarkChanged(true);
  return true;
}

bool Billboard::SetClientPosition(const D3DXVECTOR3& p) {
  if (Is3D()) return SetRenderPosition(ConvertClientToRender(p));
  if (m_Transform.Position().Set(p)) m_Transform.MarkChanged(true);
  return true;
}

// Screen positions always pass through client space.
bool Billboard::SetScreenPosition(const D3DXVECTOR3& p) {
  D3DXVECTOR3 c;
  m_Manager->ScreenToClient(&c, &p);
  return SetClientPosition(c);
}

// SetPosition takes screen coordinates for a 2-D billboard, whereas SetOwnPosition takes client
// coordinates.
bool Billboard::SetPosition(const D3DXVECTOR3& p) { return Is3D() ? SetRenderPosition(p) : SetScreenPosition(p); }

bool Billboard::SetOwnPosition(const D3DXVECTOR3& p) { return Is3D() ? SetRenderPosition(p) : SetClientPosition(p); }

bool Billboard::SetScale(float s) {
  if (m_Transform.Scale().SetUniform(s)) m_Transform.MarkChanged(true);
  return true;
}

bool Billboard::SetScaleXY(float sx, float sy) {
  if (m_Transform.Scale().SetXY(sx, sy)) m_Transform.MarkChanged(true);
  return true;
}

bool Billboard::SetRotation(const D3DXVECTOR3& r) {
  // Each component goes through WrapFloat with bounds 0 and kTwoPi before it is compared and
  // stored.
  D3DXVECTOR3 w(WrapFloat(r.x, 0, kTwoPi), WrapFloat(r.y, 0, kTwoPi), WrapFloat(r.z, 0, kTwoPi));
  if (m_Transform.Rotation().Set(w)) m_Transform.MarkChanged(true);
  return true;
}

void Billboard::SetMatrix(const D3DXMATRIX& m) { m_OwnMatrix = m; }

void Billboard::SetAngle(float angle) {
  // The bits are compared, not the values: going from 0.0 to -0.0 rebuilds the matrix, and setting
  // a NaN over identical NaN bits is skipped.
  if (std::memcmp(&angle, &m_Angle, sizeof angle) == 0) return;
  m_Angle = angle;
  D3DXMatrixRotationY(&m_AngleMatrix, angle);
}

void Billboard::ResetMatrix() {
  D3DXMATRIX identity;
  D3DXMatrixIdentity(&identity);
  SetMatrix(identity);
}

void Billboard::ResetDepth() { SetDepth(GetNaN()); }

void Billboard::GetRenderPosition(D3DXVECTOR3* out) {
  const D3DXVECTOR3& p = m_Transform.Position().Get();
  *out = Is3D() ? p : ConvertClientToRender(p);
}

void Billboard::GetClientPosition(D3DXVECTOR3* out) {
  const D3DXVECTOR3& p = m_Transform.Position().Get();
  *out = Is3D() ? ConvertRenderToClient(p) : p;
}

void Billboard::GetScreenPosition(D3DXVECTOR3* out) {
  D3DXVECTOR3 c;
  GetClientPosition(&c);
  // A NaN client position is handed back unchanged instead of being converted to the screen.
  if (std::isnan(c.x)) {
    *out = c;
    return;
  }
  m_Manager->ClientToScreen(out, &c);
}

void Billboard::GetPosition(D3DXVECTOR3* out) {
  if (Is3D())
    GetRenderPosition(out);
  else
    GetScreenPosition(out);
}

void Billboard::GetOwnPosition(D3DXVECTOR3* out) {
  if (Is3D())
    GetRenderPosition(out);
  else
    GetClientPosition(out);
}

void Billboard::SetBlendMode(int32_t mode) { m_BlendMode = mode; }
void Billboard::SetColour(uint32_t argb) { m_Colour = argb; }
void Billboard::SetRenderNo(int32_t n) { m_RenderNo = n; }
void Billboard::SetDepth(float depth) { m_Depth = depth; }

void Billboard::SetAlpha(int32_t alpha) {
  // An alpha of 300 becomes 255 and -5 becomes 0. Only the top byte of the ARGB value is replaced,
  // so 0x80FF0000 with alpha 300 gives 0xFFFF0000.
  alpha = std::clamp(alpha, 0, 255);
  SetColour((m_Colour & 0x00FFFFFFu) | ((uint32_t)alpha << 24));
}

float Billboard::GetDepthBias(int32_t level) const {
  // An out-of-range level answers 0, not a default bias.
  if (level < 0 || level >= kBBBlendLevels) return 0;
  return m_DepthBias ? m_DepthBias[level] : kBBDefaultDepthBias[level];
}

void Billboard::SetDepthBias(int32_t level, float bias) {
  if (level < 0 || level >= kBBBlendLevels) return;
  // The first write copies the defaults, so the other levels keep their default values. The
  // destructor frees this copy.
  if (!m_DepthBias) {
    m_DepthBias = new float[kBBBlendLevels];
    std::memcpy(m_DepthBias, kBBDefaultDepthBias, sizeof kBBDefaultDepthBias);
  }
  m_DepthBias[level] = bias;
}

void Billboard::SetPairA(BBAdvanceProc proc, uintptr_t user) { m_Advance = {proc, user}; }
void Billboard::SetPairB(BBEndProc proc, uintptr_t user) { m_End = {proc, user}; }
void Billboard::SetPairC(BBMarkerProc proc, uintptr_t user) { m_Marker = {proc, user}; }

// ---------------------------------------------------------------------------------------
// Flags

uint32_t* Billboard::GetFlags() { return &m_Flags; }

// Defines IsFlagN and SetFlagN for bits 0 to 11. Reads go through GetFlags and writes through
// SetFlagBit, so derived overrides apply.
#define BB_FLAG_ACCESSORS(n)                                               \
  bool Billboard::IsFlag##n() { return ((*GetFlags() >> (n)) & 1u) != 0; } \
  void Billboard::SetFlag##n(bool on) { SetFlagBit(n, on); }
BB_FLAG_ACCESSORS(0)
BB_FLAG_ACCESSORS(1)
BB_FLAG_ACCESSORS(2)
BB_FLAG_ACCESSORS(3)
BB_FLAG_ACCESSORS(4)
BB_FLAG_ACCESSORS(5)
BB_FLAG_ACCESSORS(6)
BB_FLAG_ACCESSORS(7)
BB_FLAG_ACCESSORS(8)
BB_FLAG_ACCESSORS(9)
BB_FLAG_ACCESSORS(10)
BB_FLAG_ACCESSORS(11)
#undef BB_FLAG_ACCESSORS

bool Billboard::SetFlagBit(int bit, bool on) {
  // The word is read through GetFlags and written through SetFlags, so a derived billboard sees
  // the change in its own flag word, with every side effect of SetFlags. The bit must be between 0
  // and 31 for the shift.
  uint32_t word = *GetFlags();
  word = on ? (word | (1u << bit)) : (word & ~(1u << bit));
  SetFlags(&word);
  return true;
}

void Billboard::SetFlags(const uint32_t* flags) {
  // 0xFFFFFFFF means keep and is never stored; an unchanged word returns before any side effect.
  if (!flags || *flags == 0xFFFFFFFFu || *flags == m_Flags) return;
  // Side effects follow only the bits that toggled: old 0b0101 and new 0b0011 give changed 0b0110.
  uint32_t changed = m_Flags ^ *flags;
  m_Flags = *flags;
  if (changed & BB_FLAG_CATCH_UP) SetStateBits(BB_STATE_CATCH_UP_SAVED, (m_Flags & BB_FLAG_CATCH_UP) != 0);
  // The core is given the mask of changed bits, from which it can tell which mirror axes flipped.
  if (m_Core && (changed & (BB_FLAG_MIRROR_X | BB_FLAG_MIRROR_Y))) m_Core->ApplyMirror(changed);
  if (changed & (BB_FLAG_MIRROR_X | BB_FLAG_MIRROR_Y)) m_Transform.MarkChanged(true);
  if (changed & BB_FLAG_YAW_PITCH_ROLL) {
    m_Transform.MarkChanged(true);
    m_Transform.Rotation().SetYawPitchRoll((m_Flags & BB_FLAG_YAW_PITCH_ROLL) != 0);
  }
}

void Billboard::OnAdvance(double, bool) {}
bool Billboard::FilterVisible(bool visible) { return visible; }
void Billboard::OnAnimeEnd(double) {}
void Billboard::OnMarker(int32_t) {}
// These two methods read and write m_Flags directly, not through GetFlags and SetFlags, so
// overrides are bypassed and no side effect runs.
bool Billboard::IsAnimating() { return (m_Flags & BB_FLAG_ANIMATE) != 0; }

void Billboard::SetAnimating(bool on) {
  if (on)
    m_Flags |= BB_FLAG_ANIMATE;
  else
    m_Flags &= ~BB_FLAG_ANIMATE;
}

void Billboard::DumpRow() {
  // One log row per billboard: its address, its share's address, its render number, 2D or 3D, its
  // label and its name.
  WriteLog("%08" PRIxPTR "  %08" PRIxPTR "  %8d  %-4s  %-32s  %s", (uintptr_t)this, (uintptr_t)m_Share, m_RenderNo,
           Is3D() ? "3D" : "2D", GetAnimeLabel(), m_Name.c_str());
}

// ---------------------------------------------------------------------------------------
// Page bounds and points

bool Billboard::GetPageBoundsClient(float* rect) {
  // Bounds exist only when flag 0 is set and there is a core; rect holds two corners, x0, y0, x1,
  // y1.
  if (!IsFlag0() || !m_Core) return false;
  return m_Core->GetPageBounds(rect);
}

bool Billboard::GetPageBoundsScreen(float* rect) {
  if (!GetPageBoundsClient(rect)) return false;
  D3DXVECTOR2 a(rect[0], rect[1]), b(rect[2], rect[3]), sa, sb;
  m_Manager->ClientToScreen(&sa, &a);
  // Each corner is converted separately from client space to screen space.
  m_Manager->ClientToScreen(&sb, &b);
  rect[0] = sa.x, rect[1] = sa.y, rect[2] = sb.x, rect[3] = sb.y;
  return true;
}

bool Billboard::GetClientRect(tagRECT* out) {
  float r[4];
  if (!out || !GetPageBoundsScreen(r)) return false;
  out->left = FloatToInt(r[0]);
  out->top = FloatToInt(r[1]);
  out->right = FloatToInt(r[2]);
  out->bottom = FloatToInt(r[3]);
  return true;
}

bool Billboard::GetClientRectRaw(tagRECT* out) {
  float r[4];
  if (!out || !GetPageBoundsClient(r)) return false;
  out->left = FloatToInt(r[0]);
  out->top = FloatToInt(r[1]);
  out->right = FloatToInt(r[2]);
  out->bottom = FloatToInt(r[3]);
  return true;
}

// -1 means no share, unlike a page that has zero points.
int32_t Billboard::GetPointCount(int32_t page) { return IsLoaded() && m_Share ? m_Share->GetPointCount(page) : -1; }

bool Billboard::GetPoint(int32_t page, int32_t index, float* x, float* y) {
  if (IsLoaded() && m_Share && m_Share->GetPoint(page, index, x, y)) return true;
  // Failure writes NaN into each given output, so callers can tell a missing point from a real
  // one.
  if (x) *x = GetNaN();
  if (y) *y = GetNaN();
  return false;
}

bool Billboard::GetPoints(int32_t page, std::vector<D3DXVECTOR2>* out) {
  if (IsLoaded() && m_Share && m_Share->GetPoints(page, out)) return true;
  if (out) out->clear();
  return false;
}

bool Billboard::GetPointClientPosition(int32_t page, int32_t index, D3DXVECTOR3* out) {
  float x = 0, y = 0;
  // A core is required, because the 3-D path builds the facing matrix from it.
  if (!m_Core || !GetPoint(page, index, &x, &y)) {
    if (out) *out = D3DXVECTOR3(GetNaN(), GetNaN(), GetNaN());
    return false;
  }
  if (!Is3D()) {
    // A 2-D page is drawn in pixels through the world matrix, mirrored by the flags.
    float px = (m_Flags & BB_FLAG_MIRROR_X) ? -x : x, py = (m_Flags & BB_FLAG_MIRROR_Y) ? -y : y;
    D3DXVECTOR3 p(px, py, 0);
    D3DXVec3TransformCoord(out, &p, &GetWorldMatrix());
    return true;
  }
  D3DXMATRIX facing;
  m_Core->BuildMatrices(nullptr, &facing, nullptr);
  // The manager's draw parameters are copied before the world matrix is set, so the shared
  // parameters are left unchanged.
  BBRenderParam rp = *m_Manager->GetDrawParam();
  rp.SetWorld(facing);
  // Points are stored in pixels and scaled to render units before projection; for example, x = 32
  // becomes 32 / kSpritePixelsPerUnit.
  D3DXVECTOR3 p(x / kSpritePixelsPerUnit, y / kSpritePixelsPerUnit, 0);
  rp.RenderToClient(out, &p);
  return true;
}

bool Billboard::GetPointRenderPosition(int32_t page, int32_t index, D3DXVECTOR3* out) {
  D3DXVECTOR3 c;
  if (!GetPointClientPosition(page, index, &c)) {
    // The NaN vector from the failed lookup is passed out.
    if (out) *out = c;
    return false;
  }
  m_Manager->ClientToRender(out, &c);
  return true;
}

bool Billboard::GetPointScreenPosition(int32_t page, int32_t index, D3DXVECTOR3* out) {
  D3DXVECTOR3 c;
  if (!GetPointClientPosition(page, index, &c)) {
    if (out) *out = c;
    return false;
  }
  m_Manager->ClientToScreen(out, &c);
  return true;
}

bool Billboard::GetPointClientPositions(int32_t page, std::vector<D3DXVECTOR3>* out) {
  if (!out) return false;
  out->clear();
  int32_t n = GetPointCount(page);
  // Points that fail are still pushed, as NaN, so each index matches its point number. A count of
  // -1 gives an empty list and false; a count of 0 gives an empty list and true.
  for (int32_t i = 0; i < n; ++i) {
    D3DXVECTOR3 p;
    GetPointClientPosition(page, i, &p);
    out->push_back(p);
  }
  return n >= 0;
}

bool Billboard::GetPointRenderPositions(int32_t page, std::vector<D3DXVECTOR3>* out) {
  if (!GetPointClientPositions(page, out)) return false;
  for (D3DXVECTOR3& p : *out) {
    // The input is copied first because the conversion writes into the same element.
    D3DXVECTOR3 c = p;
    m_Manager->ClientToRender(&p, &c);
  }
  return true;
}

bool Billboard::GetPointScreenPositions(int32_t page, std::vector<D3DXVECTOR3>* out) {
  if (!GetPointClientPositions(page, out)) return false;
  for (D3DXVECTOR3& p : *out) {
    D3DXVECTOR3 c = p;
    m_Manager->ClientToScreen(&p, &c);
  }
  return true;
}

// ---------------------------------------------------------------------------------------
// Make-or-delete helpers

Billboard* Billboard::LoadOrDelete(Billboard* b, const char* name, uint32_t flags) {
  // On success the billboard is returned. On failure it is deleted and null comes back, so the
  // caller must not use it again. With a null billboard or name, nothing is deleted and null comes
  // back.
  if (!b || !name) return nullptr;
  if (b->Load(name, flags)) return b;
  b->Delete();
  return nullptr;
}

Billboard* Billboard::DuplicateOrDelete(Billboard* b, Billboard* source, uint32_t flags) {
  if (!b || !source) return nullptr;
  // Same pattern as LoadOrDelete: a failed duplicate deletes the billboard, and a null billboard
  // or source deletes nothing.
  if (b->Duplicate(source, flags)) return b;
  b->Delete();
  return nullptr;
}

Billboard* Billboard::CopyStateOrDelete(Billboard* b, Billboard* source, uint32_t flags) {
  if (!b || !source) return nullptr;
  // Same pattern for CopyState: a failed copy deletes the billboard, and a null billboard or
  // source deletes nothing.
  if (b->CopyState(source, flags)) return b;
  b->Delete();
  return nullptr;
}
