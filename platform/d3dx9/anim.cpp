// D3DX animation sets and the animation controller.
#include "platform/d3dx9/anim.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>
#include <vector>

namespace {

// Caps how many passes of one callback key Collect may queue in a single step of a looping or
// ping-pong set. When a step spans more periods than this, only the latest passes are kept, so a
// very long step cannot queue an unbounded number of handler calls.
constexpr int kMaxPassesPerKey = 64;

// One named animation and its three key lists. RegisterAnimationSRTKeys sorts each list by Time,
// and Sample's binary search depends on that order.
struct AnimData {
  std::string name;
  std::vector<D3DXKEY_VECTOR3> scale;
  std::vector<D3DXKEY_QUATERNION> rotation;
  std::vector<D3DXKEY_VECTOR3> translation;
};

// Ordering used by stable_sort, so keys with equal Time keep the order they were given in.
template <class Key>
bool KeyEarlier(const Key& a, const Key& b) {
  return a.Time < b.Time;
}

// The value of a key list at a tick: linear between neighbours, held outside.
D3DXVECTOR3 Sample(const std::vector<D3DXKEY_VECTOR3>& keys, double tick) {
  // Precondition: keys is not empty, which SRT checks before calling. Ticks before the first key
  // or after the last key hold that key's value.
  if (tick <= keys.front().Time) return keys.front().Value;
  if (tick >= keys.back().Time) return keys.back().Value;
  // upper_bound finds the first key strictly later than tick. Because tick lies strictly between
  // the first and last times, it is never begin or end, so it - 1 is valid. Example: keys at 0, 10
  // and 20 with tick 15 give a = 10, b = 20 and s = 0.5.
  auto it = std::upper_bound(keys.begin(), keys.end(), tick, [](double t, const D3DXKEY_VECTOR3& k) { return t < k.Time; });
  const D3DXKEY_VECTOR3& b = *it;
  const D3DXKEY_VECTOR3& a = *(it - 1);
  float span = b.Time - a.Time;
  float s = span > 0 ? (float)((tick - a.Time) / span) : 1.0f;
  D3DXVECTOR3 out;
  D3DXVec3Lerp(&out, &a.Value, &b.Value, s);
  return out;
}

// Uses the same search as the vector version, but interpolates with slerp so the in-between
// rotations stay on the unit sphere instead of shrinking as a straight lerp would.
D3DXQUATERNION Sample(const std::vector<D3DXKEY_QUATERNION>& keys, double tick) {
  if (tick <= keys.front().Time) return keys.front().Value;
  if (tick >= keys.back().Time) return keys.back().Value;
  auto it =
      std::upper_bound(keys.begin(), keys.end(), tick, [](double t, const D3DXKEY_QUATERNION& k) { return t < k.Time; });
  const D3DXKEY_QUATERNION& b = *it;
  const D3DXKEY_QUATERNION& a = *(it - 1);
  float span = b.Time - a.Time;
  float s = span > 0 ? (float)((tick - a.Time) / span) : 1.0f;
  D3DXQUATERNION out;
  D3DXQuaternionSlerp(&out, &a.Value, &b.Value, s);
  return out;
}

// ---- the storage and behaviour shared by both kinds of set ------------------------------
class SetCore {
 public:
  virtual ~SetCore() = default;

  // Takes the latest key time over every list of every animation (callback keys do not count) and
  // converts it from ticks to seconds. Example: a last key at tick 9600 with 4800 ticks per second
  // gives 2 seconds. A set with no keys has period 0.
  double Period() const {
    float last = 0;
    for (const AnimData& a : anims_) {
      if (!a.scale.empty()) last = std::max(last, a.scale.back().Time);
      if (!a.rotation.empty()) last = std::max(last, a.rotation.back().Time);
      if (!a.translation.empty()) last = std::max(last, a.translation.back().Time);
    }
    return tps_ > 0 ? last / tps_ : 0.0;
  }

  // Maps a track position in seconds into [0, period]. With period 2: LOOP turns 5 into 1 and -0.5
  // into 1.5; PINGPONG turns 3 into 1 (fmod 3 of 4 is past the end, so it is reflected); ONCE
  // clamps 5 to 2. A zero period, NaN or infinity gives 0.
  double Periodic(double p) const {
    double period = Period();
    if (!(period > 0) || !std::isfinite(p)) return 0.0;
    switch (playback_) {
      case D3DXPLAY_ONCE:
        return std::clamp(p, 0.0, period);
      case D3DXPLAY_PINGPONG: {
        // fmod keeps the sign of p, so a negative remainder is shifted up by one full cycle.
        double t = std::fmod(p, 2 * period);
        if (t < 0) t += 2 * period;
        return t > period ? 2 * period - t : t;
      }
      default: {
        double t = std::fmod(p, period);
        if (t < 0) t += period;
        return t;
      }
    }
  }

  // Exact, case-sensitive linear search that returns the first match. Returns -1 for a null name
  // or no match. RegisterAnimationSRTKeys uses it to reject duplicate names.
  int Find(const char* name) const {
    if (!name) return -1;
    for (size_t k = 0; k < anims_.size(); ++k)
      if (anims_[k].name == name) return (int)k;
    return -1;
  }

  // Values at a periodic position; mask bits 1 scale, 2 rotation, 4 translation tell which
  // kinds have keys (the others are identity).
  HRESULT SRT(double position, UINT a, D3DXVECTOR3* s, D3DXQUATERNION* r, D3DXVECTOR3* t, int* mask) const {
    if (a >= anims_.size()) return D3DERR_INVALIDCALL;
    const AnimData& d = anims_[a];
    // position is in seconds and key Times are in ticks, so scale by ticks per second before
    // sampling.
    double tick = position * tps_;
    int m = 0;
    // A kind with no keys yields identity here. The mask lets Apply use the output's registered
    // default for that kind instead.
    if (s) *s = d.scale.empty() ? D3DXVECTOR3(1, 1, 1) : Sample(d.scale, tick);
    if (r) *r = d.rotation.empty() ? D3DXQUATERNION(0, 0, 0, 1) : Sample(d.rotation, tick);
    if (t) *t = d.translation.empty() ? D3DXVECTOR3(0, 0, 0) : Sample(d.translation, tick);
    if (!d.scale.empty()) m |= 1;
    if (!d.rotation.empty()) m |= 2;
    if (!d.translation.empty()) m |= 4;
    if (mask) *mask = m;
    return D3D_OK;
  }

  // Finds the first callback key at or after the position, or strictly after it with the excluding
  // flag. Because callbacks_ is time-sorted, the first hit is the earliest. The time it returns is
  // in seconds. The position is compared as given, without wrapping it by the period.
  HRESULT Callback(double position, DWORD flags, double* at, void** data) const {
    double tick = position * tps_;
    for (const D3DXKEY_CALLBACK& k : callbacks_) {
      bool after = (flags & D3DXCALLBACK_SEARCH_EXCLUDING_INITIAL_POSITION) ? k.Time > tick : k.Time >= tick;
      if (after) {
        if (at) *at = tps_ > 0 ? k.Time / tps_ : 0.0;
        if (data) *data = k.pCallbackData;
        return D3D_OK;
      }
    }
    return D3DERR_NOTFOUND;
  }

  std::string name_;
  // Default ticks per second. The creation functions always overwrite it with a positive value.
  double tps_ = 4800;
  D3DXPLAYBACK_TYPE playback_ = D3DXPLAY_LOOP;
  // Upper bound on RegisterAnimationSRTKeys. CompressedSet sets it to its decoded count.
  UINT maxAnims_ = 0;
  std::vector<AnimData> anims_;
  std::vector<D3DXKEY_CALLBACK> callbacks_;  // in time order
};

// Copies keys only when both a count and an array are given, then sorts them so Callback and
// Collect can rely on time order.
void SetCallbacks(SetCore* core, UINT n, const D3DXKEY_CALLBACK* keys) {
  if (n && keys) core->callbacks_.assign(keys, keys + n);
  std::stable_sort(core->callbacks_.begin(), core->callbacks_.end(), KeyEarlier<D3DXKEY_CALLBACK>);
}

// ---- the compressed encoding ----------------------------------------------------------------
constexpr uint32_t kMagic = 0x4341584Bu;  // "KXAC"

// Writes least significant byte first, the same order Reader::U32 reassembles.
void Put32(std::vector<uint8_t>* out, uint32_t v) {
  for (int k = 0; k < 4; ++k) out->push_back((uint8_t)(v >> (8 * k)));
}
// Copies each float's bit pattern unchanged through memcpy, so decoding restores identical values.
void PutFloats(std::vector<uint8_t>* out, const float* f, int n) {
  for (int k = 0; k < n; ++k) {
    uint32_t b;
    memcpy(&b, &f[k], 4);
    Put32(out, b);
  }
}

// Layout: magic, animation count, then for each animation the name length, the name bytes without
// a terminator, three key counts, and the keys as a time followed by 3 or 4 floats. Scale and
// translation keys take 16 bytes each and rotation keys 20; Decode's size check uses these
// figures.
std::vector<uint8_t> Encode(const std::vector<AnimData>& anims) {
  std::vector<uint8_t> out;
  Put32(&out, kMagic);
  Put32(&out, (uint32_t)anims.size());
  for (const AnimData& a : anims) {
    Put32(&out, (uint32_t)a.name.size());
    out.insert(out.end(), a.name.begin(), a.name.end());
    Put32(&out, (uint32_t)a.scale.size());
    Put32(&out, (uint32_t)a.rotation.size());
    Put32(&out, (uint32_t)a.translation.size());
    for (const D3DXKEY_VECTOR3& k : a.scale) {
      PutFloats(&out, &k.Time, 1);
      PutFloats(&out, &k.Value.x, 3);
    }
    for (const D3DXKEY_QUATERNION& k : a.rotation) {
      PutFloats(&out, &k.Time, 1);
      PutFloats(&out, &k.Value.x, 4);
    }
    for (const D3DXKEY_VECTOR3& k : a.translation) {
      PutFloats(&out, &k.Time, 1);
      PutFloats(&out, &k.Value.x, 3);
    }
  }
  return out;
}

// Bounds-checked cursor over a byte range. Each read returns false without moving when too few
// bytes remain.
class Reader {
 public:
  Reader(const uint8_t* p, size_t n) : p_(p), end_(p + n) {}
  bool U32(uint32_t* v) {
    if (end_ - p_ < 4) return false;
    *v = (uint32_t)p_[0] | ((uint32_t)p_[1] << 8) | ((uint32_t)p_[2] << 16) | ((uint32_t)p_[3] << 24);
    p_ += 4;
    return true;
  }
  bool Floats(float* f, int n) {
    for (int k = 0; k < n; ++k) {
      uint32_t b;
      if (!U32(&b)) return false;
      memcpy(&f[k], &b, 4);
    }
    return true;
  }
  bool Bytes(std::string* s, uint32_t n) {
    if ((size_t)(end_ - p_) < n) return false;
    s->assign(reinterpret_cast<const char*>(p_), n);
    p_ += n;
    return true;
  }
  size_t Left() const { return (size_t)(end_ - p_); }

 private:
  const uint8_t* p_;
  const uint8_t* end_;
};

bool Decode(const uint8_t* p, size_t n, std::vector<AnimData>* anims) {
  Reader r(p, n);
  uint32_t magic, count;
  // A count larger than the remaining byte count cannot be satisfied, so it is rejected before any
  // loop or allocation.
  if (!r.U32(&magic) || magic != kMagic || !r.U32(&count) || count > r.Left()) return false;
  for (uint32_t i = 0; i < count; ++i) {
    AnimData a;
    uint32_t len, ns, nr, nt;
    if (!r.U32(&len) || !r.Bytes(&a.name, len) || !r.U32(&ns) || !r.U32(&nr) || !r.U32(&nt)) return false;
    // Checks that every key fits before resize, so a large stored count cannot make the vectors
    // allocate past what the buffer can fill. The 64-bit arithmetic keeps the products from
    // wrapping.
    if ((uint64_t)ns * 16 + (uint64_t)nr * 20 + (uint64_t)nt * 16 > r.Left()) return false;
    a.scale.resize(ns);
    a.rotation.resize(nr);
    a.translation.resize(nt);
    for (D3DXKEY_VECTOR3& k : a.scale)
      if (!r.Floats(&k.Time, 1) || !r.Floats(&k.Value.x, 3)) return false;
    for (D3DXKEY_QUATERNION& k : a.rotation)
      if (!r.Floats(&k.Time, 1) || !r.Floats(&k.Value.x, 4)) return false;
    for (D3DXKEY_VECTOR3& k : a.translation)
      if (!r.Floats(&k.Time, 1) || !r.Floats(&k.Value.x, 3)) return false;
    // If a later animation fails, the ones already pushed stay in *anims.
    // D3DXCreateCompressedAnimationSet discards the whole vector in that case.
    anims->push_back(std::move(a));
  }
  return true;
}

// ---- the two kinds of set -------------------------------------------------------------------
class KeyframedSet : public ID3DXKeyframedAnimationSet, public SetCore {
 public:
  // The reference count starts at 1 for the creator. The private destructor means the object can
  // only be freed by the Release that drops the count to zero.
  ULONG AddRef() override { return ++refs_; }
  ULONG Release() override {
    ULONG r = --refs_;
    if (r == 0) delete this;
    return r;
  }
  const char* GetName() override { return name_.c_str(); }
  double GetPeriod() override { return Period(); }
  double GetPeriodicPosition(double p) override { return Periodic(p); }
  UINT GetNumAnimations() override { return (UINT)anims_.size(); }
  HRESULT GetAnimationNameByIndex(UINT i, const char** name) override {
    if (!name || i >= anims_.size()) return D3DERR_INVALIDCALL;
    *name = anims_[i].name.c_str();
    return D3D_OK;
  }
  HRESULT GetAnimationIndexByName(const char* name, UINT* index) override {
    int k = Find(name);
    if (k < 0 || !index) return D3DERR_NOTFOUND;
    *index = (UINT)k;
    return D3D_OK;
  }
  // p is used directly as seconds. Callers such as Apply wrap it through GetPeriodicPosition
  // first.
  HRESULT GetSRT(double p, UINT a, D3DXVECTOR3* s, D3DXQUATERNION* r, D3DXVECTOR3* t) override {
    return SRT(p, a, s, r, t, nullptr);
  }
  HRESULT GetCallback(double p, DWORD flags, double* at, void** data) override { return Callback(p, flags, at, data); }
  D3DXPLAYBACK_TYPE GetPlaybackType() override { return playback_; }
  double GetSourceTicksPerSecond() override { return tps_; }
  // An out-of-range index answers 0 rather than an error, so a caller sizing a buffer from it gets
  // an empty one.
  UINT GetNumScaleKeys(UINT a) override { return a < anims_.size() ? (UINT)anims_[a].scale.size() : 0; }
  // keys must have room for GetNumScaleKeys(a) entries, because the whole list is copied.
  HRESULT GetScaleKeys(UINT a, D3DXKEY_VECTOR3* keys) override {
    if (a >= anims_.size() || !keys) return D3DERR_INVALIDCALL;
    std::copy(anims_[a].scale.begin(), anims_[a].scale.end(), keys);
    return D3D_OK;
  }
  UINT GetNumRotationKeys(UINT a) override { return a < anims_.size() ? (UINT)anims_[a].rotation.size() : 0; }
  HRESULT GetRotationKeys(UINT a, D3DXKEY_QUATERNION* keys) override {
    if (a >= anims_.size() || !keys) return D3DERR_INVALIDCALL;
    std::copy(anims_[a].rotation.begin(), anims_[a].rotation.end(), keys);
    return D3D_OK;
  }
  UINT GetNumTranslationKeys(UINT a) override { return a < anims_.size() ? (UINT)anims_[a].translation.size() : 0; }
  HRESULT GetTranslationKeys(UINT a, D3DXKEY_VECTOR3* keys) override {
    if (a >= anims_.size() || !keys) return D3DERR_INVALIDCALL;
    std::copy(anims_[a].translation.begin(), anims_[a].translation.end(), keys);
    return D3D_OK;
  }
  UINT GetNumCallbackKeys() override { return (UINT)callbacks_.size(); }
  HRESULT GetCallbackKeys(D3DXKEY_CALLBACK* keys) override {
    if (!keys) return D3DERR_INVALIDCALL;
    std::copy(callbacks_.begin(), callbacks_.end(), keys);
    return D3D_OK;
  }
  // Rejects a null name, a set already holding maxAnims_ animations, a count given without an
  // array, or a name already present. The new animation's index is its position in anims_.
  HRESULT RegisterAnimationSRTKeys(const char* name, UINT ns, UINT nr, UINT nt, const D3DXKEY_VECTOR3* s,
                                   const D3DXKEY_QUATERNION* r, const D3DXKEY_VECTOR3* t, DWORD* index) override {
    if (!name || anims_.size() >= maxAnims_ || (ns && !s) || (nr && !r) || (nt && !t) || Find(name) >= 0)
      return D3DERR_INVALIDCALL;
    AnimData a;
    a.name = name;
    if (ns) a.scale.assign(s, s + ns);
    if (nr) a.rotation.assign(r, r + nr);
    if (nt) a.translation.assign(t, t + nt);
    std::stable_sort(a.scale.begin(), a.scale.end(), KeyEarlier<D3DXKEY_VECTOR3>);
    std::stable_sort(a.rotation.begin(), a.rotation.end(), KeyEarlier<D3DXKEY_QUATERNION>);
    std::stable_sort(a.translation.begin(), a.translation.end(), KeyEarlier<D3DXKEY_VECTOR3>);
    anims_.push_back(std::move(a));
    if (index) *index = (DWORD)anims_.size() - 1;
    return D3D_OK;
  }
  // Ignores the flags, lossiness and frame, and returns the lossless Encode bytes of the SRT keys
  // only. Callback keys must be passed to D3DXCreateCompressedAnimationSet separately.
  HRESULT Compress(DWORD, float, LPD3DXFRAME, ID3DXBuffer** out) override {
    if (!out) return D3DERR_INVALIDCALL;
    std::vector<uint8_t> bytes = Encode(anims_);
    HRESULT hr = D3DXCreateBuffer((DWORD)bytes.size(), out);
    if (FAILED(hr)) return hr;
    memcpy((*out)->GetBufferPointer(), bytes.data(), bytes.size());
    return D3D_OK;
  }

 private:
  ~KeyframedSet() override = default;
  ULONG refs_ = 1;
};

// Answers the same queries as KeyframedSet over animations decoded at creation. It has no way to
// add keys or read them back other than re-encoding.
class CompressedSet : public ID3DXCompressedAnimationSet, public SetCore {
 public:
  ULONG AddRef() override { return ++refs_; }
  ULONG Release() override {
    ULONG r = --refs_;
    if (r == 0) delete this;
    return r;
  }
  const char* GetName() override { return name_.c_str(); }
  double GetPeriod() override { return Period(); }
  double GetPeriodicPosition(double p) override { return Periodic(p); }
  UINT GetNumAnimations() override { return (UINT)anims_.size(); }
  HRESULT GetAnimationNameByIndex(UINT i, const char** name) override {
    if (!name || i >= anims_.size()) return D3DERR_INVALIDCALL;
    *name = anims_[i].name.c_str();
    return D3D_OK;
  }
  HRESULT GetAnimationIndexByName(const char* name, UINT* index) override {
    int k = Find(name);
    if (k < 0 || !index) return D3DERR_NOTFOUND;
    *index = (UINT)k;
    return D3D_OK;
  }
  HRESULT GetSRT(double p, UINT a, D3DXVECTOR3* s, D3DXQUATERNION* r, D3DXVECTOR3* t) override {
    return SRT(p, a, s, r, t, nullptr);
  }
  HRESULT GetCallback(double p, DWORD flags, double* at, void** data) override { return Callback(p, flags, at, data); }
  D3DXPLAYBACK_TYPE GetPlaybackType() override { return playback_; }
  double GetSourceTicksPerSecond() override { return tps_; }
  HRESULT GetCompressedData(ID3DXBuffer** out) override {
    if (!out) return D3DERR_INVALIDCALL;
    std::vector<uint8_t> bytes = Encode(anims_);
    HRESULT hr = D3DXCreateBuffer((DWORD)bytes.size(), out);
    if (FAILED(hr)) return hr;
    memcpy((*out)->GetBufferPointer(), bytes.data(), bytes.size());
    return D3D_OK;
  }
  UINT GetNumCallbackKeys() override { return (UINT)callbacks_.size(); }
  HRESULT GetCallbackKeys(D3DXKEY_CALLBACK* keys) override {
    if (!keys) return D3DERR_INVALIDCALL;
    std::copy(callbacks_.begin(), callbacks_.end(), keys);
    return D3D_OK;
  }

 private:
  ~CompressedSet() override = default;
  ULONG refs_ = 1;
};

// Lets the controller read sets built in this file directly. Any other set yields null, and the
// controller then samples it through GetSRT and collects no callbacks for it.
const SetCore* CoreOf(ID3DXAnimationSet* set) {
  if (auto* k = dynamic_cast<KeyframedSet*>(set)) return k;
  if (auto* c = dynamic_cast<CompressedSet*>(set)) return c;
  return nullptr;
}

// ---- the controller -------------------------------------------------------------------------
class Controller : public ID3DXAnimationController {
 public:
  // Every track exists from construction, each with the default description. Only outputs and sets
  // are registered later.
  Controller(UINT outputs, UINT sets, UINT tracks, UINT events)
      : maxOutputs_(outputs), maxSets_(sets), maxEvents_(events), tracks_(tracks) {}

  ULONG AddRef() override { return ++refs_; }
  ULONG Release() override {
    ULONG r = --refs_;
    if (r == 0) delete this;
    return r;
  }
  UINT GetMaxNumAnimationOutputs() override { return maxOutputs_; }
  UINT GetMaxNumAnimationSets() override { return maxSets_; }
  UINT GetMaxNumTracks() override { return (UINT)tracks_.size(); }
  UINT GetMaxNumEvents() override { return maxEvents_; }

  // An output's default scale, rotation and translation come from decomposing its matrix, or from
  // the s/r/t values when there is no matrix. Apply uses them for kinds an animation has no keys
  // for. If decomposition fails, only the matrix's translation row is kept.
  HRESULT RegisterAnimationOutput(const char* name, D3DXMATRIX* matrix, D3DXVECTOR3* s, D3DXQUATERNION* r,
                                  D3DXVECTOR3* t) override {
    if (!name || outputs_.size() >= maxOutputs_) return D3DERR_INVALIDCALL;
    Output o;
    o.name = name;
    o.matrix = matrix;
    o.s = s;
    o.r = r;
    o.t = t;
    o.ds = D3DXVECTOR3(1, 1, 1);
    o.dr = D3DXQUATERNION(0, 0, 0, 1);
    o.dt = D3DXVECTOR3(0, 0, 0);
    if (matrix) {
      D3DXVECTOR3 ds, dt;
      D3DXQUATERNION dr;
      if (SUCCEEDED(D3DXMatrixDecompose(&ds, &dr, &dt, matrix))) {
        o.ds = ds;
        o.dr = dr;
        o.dt = dt;
      } else {
        o.dt = D3DXVECTOR3(matrix->_41, matrix->_42, matrix->_43);
      }
    } else {
      if (s) o.ds = *s;
      if (r) o.dr = *r;
      if (t) o.dt = *t;
    }
    outputs_.push_back(o);
    // The number of outputs changed, so every track's name map is rebuilt.
    for (Track& tr : tracks_) Map(&tr);
    return D3D_OK;
  }

  // The controller holds one reference per registered set, and a set can be registered only once.
  HRESULT RegisterAnimationSet(ID3DXAnimationSet* set) override {
    if (!set || sets_.size() >= maxSets_) return D3DERR_INVALIDCALL;
    if (std::find(sets_.begin(), sets_.end(), set) != sets_.end()) return D3DERR_INVALIDCALL;
    set->AddRef();
    sets_.push_back(set);
    return D3D_OK;
  }

  HRESULT UnregisterAnimationSet(ID3DXAnimationSet* set) override {
    auto it = std::find(sets_.begin(), sets_.end(), set);
    if (!set || it == sets_.end()) return D3DERR_INVALIDCALL;
    // Any track still playing this set drops its own reference first, then the registration's
    // reference is released.
    for (Track& tr : tracks_) {
      if (tr.set == set) {
        tr.set->Release();
        tr.set = nullptr;
        tr.core = nullptr;
        tr.map.clear();
      }
    }
    sets_.erase(it);
    set->Release();
    return D3D_OK;
  }

  UINT GetNumAnimationSets() override { return (UINT)sets_.size(); }
  // The returned set carries a new reference that the caller must release.
  HRESULT GetAnimationSet(UINT index, ID3DXAnimationSet** set) override {
    if (!set) return D3DERR_INVALIDCALL;
    *set = nullptr;
    if (index >= sets_.size()) return D3DERR_INVALIDCALL;
    sets_[index]->AddRef();
    *set = sets_[index];
    return D3D_OK;
  }
  HRESULT GetAnimationSetByName(const char* name, ID3DXAnimationSet** set) override {
    if (!set || !name) return D3DERR_INVALIDCALL;
    *set = nullptr;
    for (ID3DXAnimationSet* s : sets_) {
      if (strcmp(s->GetName(), name) == 0) {
        s->AddRef();
        *set = s;
        return D3D_OK;
      }
    }
    return D3DERR_NOTFOUND;
  }

  // Order per track: ramp speed and weight over [g0, g1], advance the position by the integral of
  // speed, collect callbacks crossed, then apply enable and position events due by g1. Handlers
  // run only after time_ and every track are updated, and outputs are written last.
  HRESULT AdvanceTime(double dt, ID3DXAnimationCallbackHandler* handler) override {
    AddRef();  // a callback may release the controller's owner
    // A negative or NaN step is treated as zero, so time never runs backward.
    if (!(dt >= 0)) dt = 0;
    double g0 = time_, g1 = time_ + dt;
    std::vector<Pending> pending;
    for (UINT ti = 0; ti < tracks_.size(); ++ti) {
      Track& tr = tracks_[ti];
      bool enabled = tr.desc.Enable != FALSE;
      double p0 = tr.desc.Position;
      // The position moves by the area under speed over the step. Example: speed 2 for a 0.5 s
      // step moves 1.0. A linear ramp from 1 to 3 across a 1 s step moves 2.
      double moved = Ramp(&tr, kSpeed, g0, g1, &tr.desc.Speed);
      Ramp(&tr, kWeight, g0, g1, &tr.desc.Weight);
      if (enabled) {
        tr.desc.Position += moved;
        if (tr.core && handler) Collect(ti, tr, p0, tr.desc.Position, &pending);
        // A track keeps fresh only until its first enabled step, so a callback exactly at a newly
        // set position fires once and not again on the next step.
        tr.fresh = false;
      }
      // Enable and position events due by the end of the step.
      for (size_t k = 0; k < tr.events.size();) {
        Event& e = tr.events[k];
        // Enable and position events are instantaneous and take effect at the end of the step, not
        // at their exact time. They are applied after collection, so a jump does not report the
        // callbacks it skips.
        if ((e.kind == kEnable || e.kind == kPosition) && e.start <= g1) {
          if (e.kind == kEnable) {
            tr.desc.Enable = e.enable;
          } else {
            tr.desc.Position = e.position;
            tr.fresh = true;
          }
          tr.events.erase(tr.events.begin() + (long)k);
        } else {
          ++k;
        }
      }
    }
    time_ = g1;
    // Orders callbacks by track, then time, then pass. The stable sort keeps key order for exact
    // ties.
    std::stable_sort(pending.begin(), pending.end(), [](const Pending& a, const Pending& b) {
      if (a.track != b.track) return a.track < b.track;
      if (a.time != b.time) return a.time < b.time;
      return a.pass < b.pass;
    });
    // The AddRef at entry keeps this object alive even if a handler releases the last outside
    // reference during these calls.
    for (const Pending& p : pending) handler->HandleCallback(p.track, p.data);
    Apply();
    Release();
    return D3D_OK;
  }

  // Pending events are shifted by the old time so each keeps its distance from now. Example: at
  // time 5, an event at 7 becomes an event at 2.
  HRESULT ResetTime() override {
    for (Track& tr : tracks_)
      for (Event& e : tr.events) e.start -= time_;
    time_ = 0;
    return D3D_OK;
  }
  double GetTime() override { return time_; }

  HRESULT SetTrackAnimationSet(UINT track, ID3DXAnimationSet* set) override {
    if (track >= tracks_.size()) return D3DERR_INVALIDCALL;
    Track& tr = tracks_[track];
    // AddRef the new set before releasing the old one, so reassigning a set to its own track never
    // drops it to zero.
    if (set) set->AddRef();
    if (tr.set) tr.set->Release();
    tr.set = set;
    tr.core = set ? CoreOf(set) : nullptr;
    tr.fresh = true;
    Map(&tr);
    return D3D_OK;
  }
  // The set is returned with an added reference, or null if the track has none.
  HRESULT GetTrackAnimationSet(UINT track, ID3DXAnimationSet** set) override {
    if (!set || track >= tracks_.size()) return D3DERR_INVALIDCALL;
    *set = tracks_[track].set;
    if (*set) (*set)->AddRef();
    return D3D_OK;
  }
  HRESULT SetTrackPriority(UINT track, D3DXPRIORITY_TYPE priority) override {
    if (track >= tracks_.size()) return D3DERR_INVALIDCALL;
    tracks_[track].desc.Priority = priority;
    return D3D_OK;
  }
  HRESULT SetTrackSpeed(UINT track, float speed) override {
    if (track >= tracks_.size()) return D3DERR_INVALIDCALL;
    tracks_[track].desc.Speed = speed;
    return D3D_OK;
  }
  HRESULT SetTrackWeight(UINT track, float weight) override {
    if (track >= tracks_.size()) return D3DERR_INVALIDCALL;
    tracks_[track].desc.Weight = weight;
    return D3D_OK;
  }
  // Marks the track fresh so a callback key exactly at this position fires on the next step.
  HRESULT SetTrackPosition(UINT track, double position) override {
    if (track >= tracks_.size()) return D3DERR_INVALIDCALL;
    tracks_[track].desc.Position = position;
    tracks_[track].fresh = true;
    return D3D_OK;
  }
  HRESULT SetTrackEnable(UINT track, BOOL enable) override {
    if (track >= tracks_.size()) return D3DERR_INVALIDCALL;
    tracks_[track].desc.Enable = enable ? TRUE : FALSE;
    return D3D_OK;
  }
  // Replaces the whole description, including Enable and Position, and marks the track fresh.
  HRESULT SetTrackDesc(UINT track, const D3DXTRACK_DESC* desc) override {
    if (track >= tracks_.size() || !desc) return D3DERR_INVALIDCALL;
    tracks_[track].desc = *desc;
    tracks_[track].fresh = true;
    return D3D_OK;
  }
  HRESULT GetTrackDesc(UINT track, D3DXTRACK_DESC* desc) override {
    if (track >= tracks_.size() || !desc) return D3DERR_INVALIDCALL;
    *desc = tracks_[track].desc;
    return D3D_OK;
  }
  // Also drops ramps in progress. Speed and weight keep whatever value the ramp had reached.
  HRESULT UnkeyAllTrackEvents(UINT track) override {
    if (track >= tracks_.size()) return D3DERR_INVALIDCALL;
    tracks_[track].events.clear();
    return D3D_OK;
  }
  // Returns the event's handle, or 0 for a bad track or a non-finite start.
  D3DXEVENTHANDLE KeyTrackSpeed(UINT track, float v, double start, double duration, D3DXTRANSITION_TYPE tr) override {
    return Key(track, kSpeed, start, duration, tr, v, 0, FALSE);
  }
  D3DXEVENTHANDLE KeyTrackWeight(UINT track, float v, double start, double duration, D3DXTRANSITION_TYPE tr) override {
    return Key(track, kWeight, start, duration, tr, v, 0, FALSE);
  }
  D3DXEVENTHANDLE KeyTrackPosition(UINT track, double position, double start) override {
    return Key(track, kPosition, start, 0, D3DXTRANSITION_LINEAR, 0, position, FALSE);
  }
  D3DXEVENTHANDLE KeyTrackEnable(UINT track, BOOL enable, double start) override {
    return Key(track, kEnable, start, 0, D3DXTRANSITION_LINEAR, 0, 0, enable ? TRUE : FALSE);
  }

 private:
  enum Kind { kSpeed, kWeight, kPosition, kEnable };
  // target is used by speed and weight ramps, position by kPosition and enable by kEnable. from
  // and started are filled in when Ramp starts the event.
  struct Event {
    D3DXEVENTHANDLE handle;
    Kind kind;
    double start, duration;
    D3DXTRANSITION_TYPE transition;
    float target;
    double position;
    BOOL enable;
    bool started = false;
    float from = 0;
  };
  struct Track {
    ID3DXAnimationSet* set = nullptr;
    const SetCore* core = nullptr;
    std::vector<int> map;  // output index -> animation index of the set, or -1
    // Default is low priority, weight 1, speed 1, position 0, enabled.
    D3DXTRACK_DESC desc{D3DXPRIORITY_LOW, 1.0f, 1.0f, 0.0, TRUE};
    // While set, Collect treats the starting position as inside the window.
    bool fresh = true;
    std::vector<Event> events;
  };
  // The matrix and s/r/t pointers belong to the caller, and Apply writes through them on every
  // step.
  struct Output {
    std::string name;
    D3DXMATRIX* matrix;
    D3DXVECTOR3* s;
    D3DXQUATERNION* r;
    D3DXVECTOR3* t;
    D3DXVECTOR3 ds, dt;
    D3DXQUATERNION dr;
  };
  struct Pending {
    UINT track;
    double time;
    double pass;  // at equal times the end of a pass comes before the start of the next
    void* data;
  };

  // A set assigned to a track and also registered holds two references, one released by each loop.
  ~Controller() override {
    for (Track& tr : tracks_)
      if (tr.set) tr.set->Release();
    for (ID3DXAnimationSet* s : sets_) s->Release();
  }

  // Rebuilds the map from output names. Outputs the set does not animate, and all outputs of a
  // track without a set, map to -1.
  void Map(Track* tr) {
    tr->map.assign(outputs_.size(), -1);
    if (!tr->set) return;
    for (size_t o = 0; o < outputs_.size(); ++o) {
      UINT index;
      if (SUCCEEDED(tr->set->GetAnimationIndexByName(outputs_[o].name.c_str(), &index))) tr->map[o] = (int)index;
    }
  }

  D3DXEVENTHANDLE Key(UINT track, Kind kind, double start, double duration, D3DXTRANSITION_TYPE tr, float target,
                      double position, BOOL enable) {
    if (track >= tracks_.size() || !std::isfinite(start)) return 0;
    Event e;
    e.handle = ++lastHandle_;
    // Handle 0 is the failure value, so it is skipped if the counter wraps.
    if (e.handle == 0) e.handle = ++lastHandle_;
    e.kind = kind;
    e.start = start;
    // A missing, negative or infinite duration becomes 0, making the ramp jump straight to its
    // target.
    e.duration = std::isfinite(duration) && duration > 0 ? duration : 0;
    e.transition = tr;
    e.target = target;
    e.position = position;
    e.enable = enable;
    tracks_[track].events.push_back(e);
    return e.handle;
  }

  // Takes the fraction of the duration elapsed at x, clamped to [0, 1], with ease-in-ease-out
  // reshaped as 3f² - 2f³. Example: from 1 to 3 over 2 s, at 0.5 s linear gives 1.5 and eased
  // gives 1.3125.
  static float RampValue(const Event& e, double x) {
    if (!(e.duration > 0)) return e.target;
    double f = std::clamp((x - e.start) / e.duration, 0.0, 1.0);
    if (e.transition == D3DXTRANSITION_EASEINEASEOUT) f = f * f * (3.0 - 2.0 * f);
    return (float)(e.from + (e.target - e.from) * f);
  }

  // Moves the ramps of one kind from g0 to g1, leaves the value at g1 in *value and answers
  // the integral of the value over the step.
  double Ramp(Track* tr, Kind kind, double g0, double g1, float* value) {
    // At most one started event of each kind is kept. Starting a newer one stops the running ramp
    // at its current value and erases it.
    std::vector<Event>& ev = tr->events;
    double integral = 0;
    double a = g0;
    auto active = [&]() -> Event* {
      for (Event& e : ev)
        if (e.kind == kind && e.started) return &e;
      return nullptr;
    };
    // Starts every unstarted event due by at, in start order, beginning each from the current
    // value. Events with no duration, or already over, apply their target and are removed at once.
    // The event is found again by handle because the erase above shifts the vector and invalidates
    // the pointer.
    auto startDue = [&](double at) {
      for (;;) {
        Event* next = nullptr;
        for (Event& e : ev)
          if (e.kind == kind && !e.started && e.start <= at && (!next || e.start < next->start)) next = &e;
        if (!next) return;
        D3DXEVENTHANDLE h = next->handle;
        if (Event* run = active()) {
          *value = RampValue(*run, at);
          ev.erase(ev.begin() + (run - ev.data()));
        }
        Event* e = nullptr;
        for (Event& x : ev)
          if (x.handle == h) e = &x;
        e->from = *value;
        e->started = true;
        if (!(e->duration > 0) || at >= e->start + e->duration) {
          *value = RampValue(*e, at);
          ev.erase(ev.begin() + (e - ev.data()));
        }
      }
    };
    startDue(a);
    // Splits the step at each event start and each running ramp's end, so every piece follows at
    // most one ramp. Each piece's area is a trapezoid of its end values. Example: speed 1, then a
    // ramp to 3 starting at 0.5 s for 1 s, over a step from 0 to 1, gives 0.5 + 0.75 = 1.25.
    while (a < g1) {
      double b = g1;
      for (const Event& e : ev)
        if (e.kind == kind && !e.started && e.start > a && e.start < b) b = e.start;
      Event* run = active();
      if (run && run->start + run->duration > a && run->start + run->duration < b) b = run->start + run->duration;
      float va = run ? RampValue(*run, a) : *value;
      float vb = run ? RampValue(*run, b) : *value;
      integral += 0.5 * ((double)va + (double)vb) * (b - a);
      a = b;
      if (run) {
        *value = vb;
        if (a >= run->start + run->duration) ev.erase(ev.begin() + (run - ev.data()));
      }
      startDue(a);
    }
    return integral;
  }

  // Callback key times are converted to seconds of track position. The window is (p0, p1], or [p0,
  // p1] while the track is fresh, and a track that moved backward collects nothing.
  void Collect(UINT ti, const Track& tr, double p0, double p1, std::vector<Pending>* out) {
    const SetCore* c = tr.core;
    if (!(p1 >= p0) || c->callbacks_.empty() || !(c->tps_ > 0)) return;
    double period = c->Period();
    bool fresh = tr.fresh;
    auto inWindow = [&](double u) { return (u > p0 || (fresh && u >= p0)) && u <= p1; };
    for (const D3DXKEY_CALLBACK& k : c->callbacks_) {
      double kt = k.Time / c->tps_;
      // Every first + n × step in the window (n >= 0), pass = n × passStep + passOffset.
      auto series = [&](double first, double step, double passStep, double passOffset) {
        // The bracket is widened by one index on each side so rounding cannot miss a hit, and
        // inWindow then filters exactly. Example: period 2, key at 0.5 s, window 1.9 to 4.6 gives
        // candidates 0..3 and keeps 2.5 and 4.5 as passes 1 and 2.
        double lo = std::ceil((p0 - first) / step) - 1;
        double hi = std::floor((p1 - first) / step) + 1;
        if (lo < 0) lo = 0;
        if (hi - lo > kMaxPassesPerKey) lo = hi - kMaxPassesPerKey;
        for (double n = lo; n <= hi; n += 1) {
          double u = first + n * step;
          if (inWindow(u)) out->push_back(Pending{ti, u, n * passStep + passOffset, k.pCallbackData});
        }
      };
      switch (c->playback_) {
        case D3DXPLAY_ONCE:
          // A set that plays once reports each key at most once, at its own time. Positions past
          // the period do not repeat it.
          if (inWindow(kt)) out->push_back(Pending{ti, kt, 0, k.pCallbackData});
          break;
        case D3DXPLAY_PINGPONG:
          if (!(period > 0)) break;
          series(kt, 2 * period, 2, 0);  // forward passes
          // On the way back a key at kt is met again at 2P - kt, on odd passes. Example: period 2
          // and kt 0.5 give forward hits at 0.5 and 4.5 and backward hits at 3.5 and 7.5. Keys at
          // 0 or at the period's end are not doubled.
          if (kt > 0 && kt < period) series(2 * period - kt, 2 * period, 2, 1);  // backward passes
          break;
        default:
          if (!(period > 0)) break;
          series(kt, period, 1, 0);
          break;
      }
    }
  }

  // For each output, blends the tracks that are enabled and whose set animates it. Scale and
  // translation are weight-averaged, and rotation is built by successive slerps. A track with zero
  // weight counts as touching the output but adds nothing.
  void Apply() {
    for (size_t o = 0; o < outputs_.size(); ++o) {
      Output& out = outputs_[o];
      bool touched = false;
      float wsum = 0, racc = 0;
      D3DXVECTOR3 S(0, 0, 0), T(0, 0, 0);
      D3DXQUATERNION R(0, 0, 0, 1);
      for (Track& tr : tracks_) {
        if (!tr.desc.Enable || !tr.set || o >= tr.map.size() || tr.map[o] < 0) continue;
        touched = true;
        float w = tr.desc.Weight;
        if (!(w > 0)) continue;
        double pos = tr.set->GetPeriodicPosition(tr.desc.Position);
        D3DXVECTOR3 s, t;
        D3DXQUATERNION r;
        int mask = 7;
        if (tr.core) tr.core->SRT(pos, (UINT)tr.map[o], &s, &r, &t, &mask);
        else tr.set->GetSRT(pos, (UINT)tr.map[o], &s, &r, &t);
        if (!(mask & 1)) s = out.ds;
        if (!(mask & 2)) r = out.dr;
        if (!(mask & 4)) t = out.dt;
        S += s * w;
        T += t * w;
        // Each slerp step uses the new weight's share of the total so far. With three weights of 1
        // the fractions are 1/2 and then 1/3, giving every track an equal part.
        if (racc == 0) {
          R = r;
        } else {
          D3DXQuaternionSlerp(&R, &R, &r, w / (racc + w));
        }
        racc += w;
        wsum += w;
      }
      // An output no track touches, or whose total weight is zero, keeps its previous values
      // untouched.
      if (!touched || !(wsum > 0)) continue;
      S /= wsum;
      T /= wsum;
      D3DXQuaternionNormalize(&R, &R);
      // Composes scale, then rotation, then translation, with no scaling or rotation centre.
      if (out.matrix) D3DXMatrixTransformation(out.matrix, nullptr, nullptr, &S, nullptr, &R, &T);
      if (out.s) *out.s = S;
      if (out.r) *out.r = R;
      if (out.t) *out.t = T;
    }
  }

  UINT maxOutputs_, maxSets_, maxEvents_;
  std::vector<Track> tracks_;
  std::vector<Output> outputs_;
  std::vector<ID3DXAnimationSet*> sets_;
  double time_ = 0;
  D3DXEVENTHANDLE lastHandle_ = 0;
  ULONG refs_ = 1;
};

}  // namespace

// Only a zero track count is refused. Zero outputs or sets are allowed, but then every
// registration of that kind fails.
HRESULT D3DXCreateAnimationController(UINT maxOutputs, UINT maxSets, UINT maxTracks, UINT maxEvents,
                                      ID3DXAnimationController** controller) {
  if (!controller) return D3DERR_INVALIDCALL;
  *controller = nullptr;
  if (maxTracks == 0) return D3DERR_INVALIDCALL;
  *controller = new Controller(maxOutputs, maxSets, maxTracks, maxEvents);
  return D3D_OK;
}

// Requires positive ticks per second and a playback value no greater than PINGPONG. A null name
// becomes empty, and numAnimations caps later registrations.
HRESULT D3DXCreateKeyframedAnimationSet(const char* name, double ticksPerSecond, D3DXPLAYBACK_TYPE playback,
                                        UINT numAnimations, UINT numCallbackKeys, const D3DXKEY_CALLBACK* callbackKeys,
                                        ID3DXKeyframedAnimationSet** set) {
  if (!set) return D3DERR_INVALIDCALL;
  *set = nullptr;
  if (!(ticksPerSecond > 0) || (numCallbackKeys && !callbackKeys) || (DWORD)playback > D3DXPLAY_PINGPONG)
    return D3DERR_INVALIDCALL;
  KeyframedSet* s = new KeyframedSet();
  s->name_ = name ? name : "";
  s->tps_ = ticksPerSecond;
  s->playback_ = playback;
  s->maxAnims_ = numAnimations;
  SetCallbacks(s, numCallbackKeys, callbackKeys);
  *set = s;
  return D3D_OK;
}

// Malformed bytes give D3DXERR_INVALIDDATA and no set. The animation cap is set to the decoded
// count.
HRESULT D3DXCreateCompressedAnimationSet(const char* name, double ticksPerSecond, D3DXPLAYBACK_TYPE playback,
                                         ID3DXBuffer* data, UINT numCallbackKeys, const D3DXKEY_CALLBACK* callbackKeys,
                                         ID3DXCompressedAnimationSet** set) {
  if (!set) return D3DERR_INVALIDCALL;
  *set = nullptr;
  if (!data || !(ticksPerSecond > 0) || (numCallbackKeys && !callbackKeys) || (DWORD)playback > D3DXPLAY_PINGPONG)
    return D3DERR_INVALIDCALL;
  std::vector<AnimData> anims;
  if (!Decode(static_cast<const uint8_t*>(data->GetBufferPointer()), data->GetBufferSize(), &anims))
    return D3DXERR_INVALIDDATA;
  CompressedSet* s = new CompressedSet();
  s->name_ = name ? name : "";
  s->tps_ = ticksPerSecond;
  s->playback_ = playback;
  s->anims_ = std::move(anims);
  s->maxAnims_ = (UINT)s->anims_.size();
  SetCallbacks(s, numCallbackKeys, callbackKeys);
  *set = s;
  return D3D_OK;
}
