// D3DX animation: key interpolation and periodic positions, compressed sets, the controller's
// blending by weight, keyed speed and weight ramps, enable events, callback keys of looping,
// play-once and ping-pong sets.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "platform/d3dx9/anim.h"

namespace {

D3DXQUATERNION RotZ(float degrees) {
  float h = degrees * 3.14159265358979f / 360.0f;
  return D3DXQUATERNION(0, 0, std::sin(h), std::cos(h));
}

// tps 10: scale x 1 -> 3 over ticks 0..10, rotation 0 -> 90 degrees about Z over 0..20,
// translation x 0 -> 10 over ticks 5..15. Period 2 s.
ID3DXKeyframedAnimationSet* MakeSet(D3DXPLAYBACK_TYPE playback, UINT callbacks = 0,
                                    const D3DXKEY_CALLBACK* keys = nullptr) {
  ID3DXKeyframedAnimationSet* set = nullptr;
  EXPECT_EQ(D3DXCreateKeyframedAnimationSet("walk", 10.0, playback, 1, callbacks, keys, &set), D3D_OK);
  D3DXKEY_VECTOR3 s[2] = {{0, D3DXVECTOR3(1, 1, 1)}, {10, D3DXVECTOR3(3, 1, 1)}};
  D3DXKEY_QUATERNION r[2] = {{20, RotZ(90)}, {0, D3DXQUATERNION(0, 0, 0, 1)}};  // out of order: sorted
  D3DXKEY_VECTOR3 t[2] = {{5, D3DXVECTOR3(0, 0, 0)}, {15, D3DXVECTOR3(10, 0, 0)}};
  DWORD index = 9;
  EXPECT_EQ(set->RegisterAnimationSRTKeys("F", 2, 2, 2, s, r, t, &index), D3D_OK);
  EXPECT_EQ(index, 0u);
  return set;
}

TEST(D3DXAnimationSet, KeysInterpolateAndPositionsWrap) {
  ID3DXKeyframedAnimationSet* set = MakeSet(D3DXPLAY_LOOP);
  EXPECT_DOUBLE_EQ(set->GetPeriod(), 2.0);
  D3DXVECTOR3 s, t;
  D3DXQUATERNION r;
  ASSERT_EQ(set->GetSRT(0.5, 0, &s, &r, &t), D3D_OK);  // tick 5
  EXPECT_FLOAT_EQ(s.x, 2.0f);
  EXPECT_NEAR(r.z, std::sin(22.5f * 3.14159265f / 360), 1e-6f);  // a quarter of the way: 22.5 degrees
  EXPECT_NEAR(r.w, std::cos(22.5f * 3.14159265f / 360), 1e-6f);
  EXPECT_EQ(t.x, 0.0f);  // before the first translation key
  set->GetSRT(1.0, 0, &s, &r, &t);
  EXPECT_FLOAT_EQ(t.x, 5.0f);
  EXPECT_FLOAT_EQ(s.x, 3.0f);  // after the last scale key
  EXPECT_EQ(set->GetSRT(0, 1, &s, &r, &t), D3DERR_INVALIDCALL);
  struct Case {
    D3DXPLAYBACK_TYPE type;
    double in, out;
  } cases[] = {
      {D3DXPLAY_LOOP, 2.5, 0.5},     {D3DXPLAY_LOOP, -0.5, 1.5},    {D3DXPLAY_ONCE, 2.5, 2.0},
      {D3DXPLAY_ONCE, -1.0, 0.0},    {D3DXPLAY_PINGPONG, 2.5, 1.5}, {D3DXPLAY_PINGPONG, 3.0, 1.0},
      {D3DXPLAY_PINGPONG, 4.5, 0.5},
  };
  for (const Case& c : cases) {
    ID3DXKeyframedAnimationSet* k = MakeSet(c.type);
    EXPECT_DOUBLE_EQ(k->GetPeriodicPosition(c.in), c.out) << c.type << " " << c.in;
    k->Release();
  }
  set->Release();
}

TEST(D3DXAnimationSet, CompressedSetKeepsTheKeysAndTakesCallbacks) {
  ID3DXKeyframedAnimationSet* set = MakeSet(D3DXPLAY_LOOP);
  ID3DXBuffer* data = nullptr;
  ASSERT_EQ(set->Compress(0, 0.0f, nullptr, &data), D3D_OK);
  int a = 1, b = 2;
  D3DXKEY_CALLBACK keys[2] = {{15, &b}, {5, &a}};
  ID3DXCompressedAnimationSet* c = nullptr;
  ASSERT_EQ(D3DXCreateCompressedAnimationSet("walk", 10.0, D3DXPLAY_ONCE, data, 2, keys, &c), D3D_OK);
  EXPECT_EQ(c->GetPlaybackType(), D3DXPLAY_ONCE);
  EXPECT_DOUBLE_EQ(c->GetPeriod(), 2.0);
  for (double p : {0.0, 0.3, 0.77, 1.2, 2.0}) {
    D3DXVECTOR3 s1, t1, s2, t2;
    D3DXQUATERNION r1, r2;
    set->GetSRT(p, 0, &s1, &r1, &t1);
    c->GetSRT(p, 0, &s2, &r2, &t2);
    EXPECT_EQ(s1, s2);
    EXPECT_EQ(r1, r2);
    EXPECT_EQ(t1, t2);
  }
  D3DXKEY_CALLBACK got[2];
  ASSERT_EQ(c->GetNumCallbackKeys(), 2u);
  c->GetCallbackKeys(got);
  EXPECT_EQ(got[0].pCallbackData, &a);  // sorted by time
  double at = 0;
  void* d = nullptr;
  ASSERT_EQ(c->GetCallback(0.5, D3DXCALLBACK_SEARCH_EXCLUDING_INITIAL_POSITION, &at, &d), D3D_OK);
  EXPECT_DOUBLE_EQ(at, 1.5);
  EXPECT_EQ(d, &b);
  // The encoding is read within its bytes: every cut is refused or read safely.
  const uint8_t* bytes = static_cast<const uint8_t*>(data->GetBufferPointer());
  for (DWORD n = 0; n < data->GetBufferSize(); ++n) {
    ID3DXBuffer* cut = nullptr;
    D3DXCreateBuffer(n, &cut);
    if (n) memcpy(cut->GetBufferPointer(), bytes, n);
    ID3DXCompressedAnimationSet* x = nullptr;
    EXPECT_EQ(D3DXCreateCompressedAnimationSet("x", 10.0, D3DXPLAY_LOOP, cut, 0, nullptr, &x), D3DXERR_INVALIDDATA);
    cut->Release();
  }
  c->Release();
  data->Release();
  set->Release();
}

// A set that holds F at one translation (one key: period 0).
ID3DXAnimationSet* Hold(const char* name, float x) {
  ID3DXKeyframedAnimationSet* set = nullptr;
  D3DXCreateKeyframedAnimationSet(name, 10.0, D3DXPLAY_LOOP, 1, 0, nullptr, &set);
  D3DXKEY_VECTOR3 t = {0, D3DXVECTOR3(x, 0, 0)};
  set->RegisterAnimationSRTKeys("F", 0, 0, 1, nullptr, nullptr, &t, nullptr);
  return set;
}

TEST(D3DXAnimationController, TracksBlendByWeightAndKeepUnkeyedParts) {
  ID3DXAnimationController* ctl = nullptr;
  ASSERT_EQ(D3DXCreateAnimationController(2, 2, 2, 16, &ctl), D3D_OK);
  D3DXMATRIX f, g;
  D3DXMatrixScaling(&f, 2, 2, 2);  // the frame's own scale stays: the sets only move it
  D3DXMatrixTranslation(&g, 0, 7, 0);
  ASSERT_EQ(ctl->RegisterAnimationOutput("F", &f, nullptr, nullptr, nullptr), D3D_OK);
  ASSERT_EQ(ctl->RegisterAnimationOutput("G", &g, nullptr, nullptr, nullptr), D3D_OK);
  ID3DXAnimationSet* x = Hold("x", 10);
  ID3DXAnimationSet* y = Hold("y", 0);
  ASSERT_EQ(ctl->RegisterAnimationSet(x), D3D_OK);
  ASSERT_EQ(ctl->RegisterAnimationSet(y), D3D_OK);
  EXPECT_EQ(ctl->RegisterAnimationSet(x), D3DERR_INVALIDCALL);
  ctl->SetTrackAnimationSet(0, x);
  ctl->SetTrackAnimationSet(1, y);
  ctl->SetTrackWeight(0, 0.25f);
  ctl->SetTrackWeight(1, 0.75f);
  ctl->AdvanceTime(0.1, nullptr);
  EXPECT_FLOAT_EQ(f._41, 2.5f);
  EXPECT_FLOAT_EQ(f._11, 2.0f);
  EXPECT_EQ(g._42, 7.0f);  // no set animates G
  ctl->SetTrackEnable(1, FALSE);
  ctl->AdvanceTime(0.1, nullptr);
  EXPECT_FLOAT_EQ(f._41, 10.0f);
  ctl->SetTrackWeight(0, 0.0f);
  f._41 = 123;
  ctl->AdvanceTime(0.1, nullptr);
  EXPECT_EQ(f._41, 123.0f);  // only weight 0: the matrix is kept
  // Unregistering a set takes it off its track.
  ASSERT_EQ(ctl->UnregisterAnimationSet(x), D3D_OK);
  ID3DXAnimationSet* on = x;
  ctl->GetTrackAnimationSet(0, &on);
  EXPECT_EQ(on, nullptr);
  ASSERT_EQ(ctl->GetNumAnimationSets(), 1u);
  ID3DXAnimationSet* first = nullptr;
  ctl->GetAnimationSet(0, &first);
  EXPECT_EQ(first, y);
  first->Release();
  x->Release();
  y->Release();
  ctl->Release();
}

TEST(D3DXAnimationController, SpeedRampsIntegrateAndEventsHappenOnTime) {
  ID3DXAnimationController* ctl = nullptr;
  D3DXCreateAnimationController(1, 1, 2, 16, &ctl);
  // Speed 1, then from t = 1 to 3 a linear ramp to 3: position 1 + 4 + 3 at t = 4.
  EXPECT_NE(ctl->KeyTrackSpeed(0, 3.0f, 1.0, 2.0, D3DXTRANSITION_LINEAR), 0u);
  ctl->AdvanceTime(4.0, nullptr);
  D3DXTRACK_DESC d;
  ctl->GetTrackDesc(0, &d);
  EXPECT_DOUBLE_EQ(d.Position, 8.0);
  EXPECT_EQ(d.Speed, 3.0f);
  // Ease in and out: a quarter of the way gives 3t² − 2t³ = 0.15625 of the change.
  ctl->KeyTrackWeight(1, 3.0f, 4.0, 4.0, D3DXTRANSITION_EASEINEASEOUT);
  ctl->AdvanceTime(1.0, nullptr);
  ctl->GetTrackDesc(1, &d);
  EXPECT_FLOAT_EQ(d.Weight, 1.0f + 2.0f * 0.15625f);
  // A keyed switch-off; ResetTime moves it back with the clock (from 5 + 2 = 7 to 2).
  ctl->KeyTrackEnable(1, FALSE, 7.0);
  ctl->ResetTime();
  EXPECT_EQ(ctl->GetTime(), 0.0);
  ctl->AdvanceTime(1.9, nullptr);
  ctl->GetTrackDesc(1, &d);
  EXPECT_TRUE(d.Enable);
  ctl->AdvanceTime(0.2, nullptr);
  ctl->GetTrackDesc(1, &d);
  EXPECT_FALSE(d.Enable);
  // Unkeyed events never happen.
  ctl->KeyTrackEnable(0, FALSE, 3.0);
  ctl->UnkeyAllTrackEvents(0);
  ctl->AdvanceTime(5.0, nullptr);
  ctl->GetTrackDesc(0, &d);
  EXPECT_TRUE(d.Enable);
  ctl->Release();
}

struct Log : ID3DXAnimationCallbackHandler {
  HRESULT HandleCallback(UINT track, void* data) override {
    got.push_back(std::to_string(track) + ":" + static_cast<const char*>(data));
    if (releaseOnCall) {
      releaseOnCall->Release();
      releaseOnCall = nullptr;
    }
    return S_OK;
  }
  std::vector<std::string> got;
  ID3DXAnimationController* releaseOnCall = nullptr;
};

// A set of period 1 s (tps 10, keys to tick 10) with callback keys at ticks 0, 5 and 10.
ID3DXAnimationController* Playing(D3DXPLAYBACK_TYPE playback) {
  static char start[] = "start", mid[] = "mid", end[] = "end";
  D3DXKEY_CALLBACK keys[3] = {{0, start}, {5, mid}, {10, end}};
  ID3DXKeyframedAnimationSet* set = nullptr;
  D3DXCreateKeyframedAnimationSet("s", 10.0, playback, 1, 3, keys, &set);
  D3DXKEY_VECTOR3 t[2] = {{0, D3DXVECTOR3(0, 0, 0)}, {10, D3DXVECTOR3(1, 0, 0)}};
  set->RegisterAnimationSRTKeys("F", 0, 0, 2, nullptr, nullptr, t, nullptr);
  ID3DXAnimationController* ctl = nullptr;
  D3DXCreateAnimationController(1, 1, 2, 16, &ctl);
  ctl->RegisterAnimationSet(set);
  ctl->SetTrackAnimationSet(1, set);
  set->Release();
  return ctl;
}

TEST(D3DXAnimationController, CallbackKeysOfEachPlaybackType) {
  {
    ID3DXAnimationController* ctl = Playing(D3DXPLAY_LOOP);
    Log log;
    ctl->AdvanceTime(0.5, &log);  // a freshly set track includes its starting position
    EXPECT_EQ(log.got, (std::vector<std::string>{"1:start", "1:mid"}));
    log.got.clear();
    ctl->AdvanceTime(0.5, &log);  // (0.5, 1.0]: the end of one pass, then the start of the next
    EXPECT_EQ(log.got, (std::vector<std::string>{"1:end", "1:start"}));
    log.got.clear();
    ctl->AdvanceTime(1.2, &log);
    EXPECT_EQ(log.got, (std::vector<std::string>{"1:mid", "1:end", "1:start"}));
    ctl->Release();
  }
  {
    ID3DXAnimationController* ctl = Playing(D3DXPLAY_ONCE);
    Log log;
    ctl->AdvanceTime(1.5, &log);
    ctl->AdvanceTime(3.0, &log);
    EXPECT_EQ(log.got, (std::vector<std::string>{"1:start", "1:mid", "1:end"}));
    ctl->Release();
  }
  {
    ID3DXAnimationController* ctl = Playing(D3DXPLAY_PINGPONG);
    Log log;
    ctl->AdvanceTime(2.2, &log);  // forward, back, forward again
    EXPECT_EQ(log.got, (std::vector<std::string>{"1:start", "1:mid", "1:end", "1:mid", "1:start"}));
    ctl->Release();
  }
  {
    // A handler that releases the controller's last outside reference mid-advance.
    ID3DXAnimationController* ctl = Playing(D3DXPLAY_LOOP);
    Log log;
    log.releaseOnCall = ctl;
    ctl->AdvanceTime(2.0, &log);
    EXPECT_EQ(log.releaseOnCall, nullptr);
  }
}

}  // namespace
