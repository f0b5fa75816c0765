// Model characters: the load protocol, animation sets named from motion requests and
// cross-faded over 0.1 s after a running motion (at once after an ended one), the fallbacks,
// the animation's keys counted on their channels or, for kind 100, played as hit sounds through
// the battle's sound cache, passes counted as loops, a hold that outlasts the animation ending
// on the last pose, frozen models that hold their pose, hidden models that draw nothing, and
// AdvanceAll.
#include "battleview/objects/btl_obj_d3dobj.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "device/d3d_application.h"
#include "device/direct_sound.h"
#include "device/object.h"
#include "engine/file.h"
#include "platform/d3d9/d3d9_control.h"
#include "platform/dsound/dsound.h"
#include "platform/win32/window.h"
#include "sprite/billboard_sound_cache.h"
#include "support/audio_fixtures.h"
#include "support/battle_body_fixture.h"

using namespace battletest;

namespace {

// A square facing the camera (-1..1 in x and y at z 0.5) on one untextured material, moved by
// its frame; "STAND" loops over 1 s, "ACTION012" plays once over 1 s with a hit-sound key (kind
// 100, sound 7) at 1/3 s and a channel-2 key at 2/3 s, "BACK" loops. (Event records are found
// by the exact set name when the model loads.)
const char kModelX[] = R"(xof 0303txt 0032
template AnimationEvents {
 <46787183-A277-4CCB-B4FB-FA4ECA5676F6>
 STRING Name;
 DWORD Playback;
 DWORD Events;
 array DWORD Data[Events][3];
}
AnimTicksPerSecond { 30; }
AnimationEvents { "AnimationSet_ACTION012_1A"; 1; 2; 10,100,7, 20,2,0;; }
Frame Root {
 FrameTransformMatrix { 1,0,0,0, 0,1,0,0, 0,0,1,0, 0,0,0,1;; }
 Mesh Square {
  4;
  -1;1;0.5;, 1;1;0.5;, 1;-1;0.5;, -1;-1;0.5;;
  1;
  4;0,1,2,3;;
  MeshMaterialList { 1; 1; 0;; Material { 1;1;1;1;; 0; 0;0;0;; 0;0;0;; } }
 }
}
AnimationSet AnimationSet_STAND_1A {
 Animation { { Root } AnimationKey { 2; 2; 0;3;0.0,0.0,0.0;;, 30;3;0.0,1.0,0.0;;; } }
}
AnimationSet AnimationSet_ACTION012_1A {
 Animation { { Root } AnimationKey { 2; 2; 0;3;0.0,0.0,0.0;;, 30;3;3.0,0.0,0.0;;; } }
}
AnimationSet AnimationSet_BACK_1A {
 Animation { { Root } AnimationKey { 2; 2; 0;3;0.0,0.0,0.0;;, 30;3;0.0,0.0,2.0;;; } }
}
)";

class ModelTest : public BattleBodyEnv {
 protected:
  void SetUp() override {
    BattleBodyEnv::SetUp();
    folder_->Write("mesh/enemy/beast.x", std::string(kModelX));
    std::string few = kModelX;
    const size_t cut = few.find("AnimationSet AnimationSet_STAND_1A");
    folder_->Write("mesh/enemy/statue.x", few.substr(0, cut));
  }
  void TearDown() override {
    BattleBodyEnv::TearDown();
    D3D_DestroyAllObjects();
    if (g_D3DApplication) {
      D3D_DestroyAll();
      g_D3DApplication = nullptr;
    }
    if (g_DirectSound) {
      delete g_DirectSound;
      g_DirectSound = nullptr;
      DestroyWindow(owner_);
      UnregisterClassA("ModelSoundOwner", nullptr);
    }
  }
  BTLOBJD3DOBJ* Make(const char* name = "beast") {
    BTLOBJD3DOBJ* m = new BTLOBJD3DOBJ(battle_);
    loose_.push_back(m);
    EXPECT_TRUE(m->Load(MakePath(PATH_ENEMY, name), 2.0f));
    return m;
  }
  // The name of the animation set on the object's current track.
  static std::string CurrentSet(BTLOBJD3DOBJ* m) {
    D3DObject* o = m->GetObject();
    ID3DXAnimationSet* set = nullptr;
    o->m_pAnimController->GetTrackAnimationSet(o->m_CurrentTrack, &set);
    std::string name = set ? set->GetName() : "";
    if (set) set->Release();
    return name;
  }
  static float Weight(BTLOBJD3DOBJ* m, UINT track) {
    D3DXTRACK_DESC d{};
    m->GetObject()->m_pAnimController->GetTrackDesc(track, &d);
    return d.Enable ? d.Weight : 0.0f;
  }
  void StartSound() {
    DSound_SetOfflineMixing(true);
    WNDCLASSA wc{};
    wc.lpfnWndProc = DefWindowProcA;
    wc.lpszClassName = "ModelSoundOwner";
    RegisterClassA(&wc);
    owner_ = CreateWindowExA(0, "ModelSoundOwner", "owner", 0, 0, 0, 0, 0, nullptr, nullptr, nullptr, nullptr);
    ASSERT_NE(owner_, nullptr);
    ASSERT_EQ(DS_CreateDirectSound(owner_, nullptr), S_OK);
  }
  void StartDevice() {
    D3D9_ResetOverrides();
    ASSERT_TRUE(D3D_CreateApplication());
    D3DPRESENT_PARAMETERS pp = g_D3DPresentParameters;
    pp.BackBufferWidth = 64;
    pp.BackBufferHeight = 64;
    pp.BackBufferFormat = D3DFMT_X8R8G8B8;
    ASSERT_EQ(g_D3DApplication->SetDevice(nullptr, &pp, 0, D3DDEVTYPE_HAL, 0x44), S_OK);
    dev_ = g_D3DApplication->m_pDevice;
  }
  // The centre pixel after the battle's opaque and alpha passes.
  uint32_t DrawCentre() {
    dev_->Clear(0, nullptr, D3DCLEAR_TARGET, 0xFF000000, 1.0f, 0);
    dev_->BeginScene();
    battle_->OpaqueManager().Draw(0, false);
    battle_->AlphaManager().Draw(1, false);
    dev_->EndScene();
    std::vector<uint32_t> px(64 * 64);
    UINT w = 64, h = 64;
    D3D9_ReadBackBuffer(dev_, px.data(), &w, &h);
    return px[32 * 64 + 32];
  }
  HWND owner_ = nullptr;
  IDirect3DDevice9* dev_ = nullptr;
};

TEST_F(ModelTest, LoadingProtocolAndSize) {
  BTLOBJD3DOBJ* m = new BTLOBJD3DOBJ(battle_);
  loose_.push_back(m);
  const int32_t models = GetModelCount();
  EXPECT_FALSE(m->Start());
  EXPECT_FALSE(m->Load(MakePath(PATH_ENEMY, "missing"), 1.0f));
  EXPECT_FALSE(m->IsStarted());
  EXPECT_EQ(m->GetObject(), nullptr);
  ASSERT_TRUE(m->Load(MakePath(PATH_ENEMY, "beast"), 2.0f));
  EXPECT_TRUE(m->IsStarted());
  EXPECT_TRUE(m->IsConnectedTo(&battle_->UpdateManager()));
  EXPECT_TRUE(m->IsConnectedTo(&battle_->OpaqueManager()));
  EXPECT_TRUE(m->IsConnectedTo(&battle_->AlphaManager()));
  EXPECT_FALSE(m->Load(MakePath(PATH_ENEMY, "beast"), 1.0f));
  EXPECT_FALSE(m->IsReady());
  EXPECT_FALSE(m->HasAnimation("AnimationSet_STAND_1A"));
  EXPECT_EQ(m->GetObject()->m_Scale, D3DXVECTOR3(2, 2, 2));
  const D3DXVECTOR2 wide(1.5f, 0.5f);
  m->SetScale(&wide);
  EXPECT_EQ(m->GetObject()->m_Scale, D3DXVECTOR3(3, 1, 3));
  m->SetSize(4.0f);
  EXPECT_EQ(m->GetObject()->m_Scale, D3DXVECTOR3(6, 2, 6));
  m->SetAngle(1.25f);
  EXPECT_FLOAT_EQ(m->GetObject()->m_RotationY, 1.25f);
  EXPECT_EQ(GetModelCount(), models);
  m->Stop();
  EXPECT_EQ(m->GetObject(), nullptr);
  EXPECT_FALSE(m->IsConnectedTo(&battle_->UpdateManager()));
}

TEST_F(ModelTest, SetsCrossFadeAfterARunningMotionAndFallBack) {
  BTLOBJD3DOBJ* m = Make();
  const MOTIONREQUEST stand{1, 0}, action{12, 12}, dash{9, 0};
  ASSERT_TRUE(m->PlayMotion(&stand, &g_ForeverTimer, 0.0));
  EXPECT_EQ(CurrentSet(m), "AnimationSet_STAND_1A");
  Step(6);
  // A running motion: the new set fades in over 0.1 s on the other track.
  const UINT standTrack = m->GetObject()->m_CurrentTrack;
  ASSERT_TRUE(m->PlayMotion(&action, &g_PlayOnceTimer, 0.0));
  EXPECT_EQ(CurrentSet(m), "AnimationSet_ACTION012_1A");
  const UINT actionTrack = m->GetObject()->m_CurrentTrack;
  EXPECT_NE(actionTrack, standTrack);
  Step(3);  // 0.05 s
  EXPECT_NEAR(Weight(m, standTrack), 0.5f, 1e-4f);
  EXPECT_NEAR(Weight(m, actionTrack), 0.5f, 1e-4f);
  Step(4);
  EXPECT_EQ(Weight(m, standTrack), 0.0f);
  // The action plays once: its end ends the motion.
  EXPECT_GT(StepUntil([&] { return m->GetEndCount() == 1; }, 90), 0);
  EXPECT_TRUE(m->GetMotionState()->ruleDone);
  // After an ended motion the next set starts at once: the old track is off at once, the new
  // one at full weight from the next step.
  ASSERT_TRUE(m->PlayMotion(&stand, &g_ForeverTimer, 0.0));
  EXPECT_EQ(Weight(m, actionTrack), 0.0f);
  Step(1);
  EXPECT_EQ(Weight(m, m->GetObject()->m_CurrentTrack), 1.0f);
  // DASH falls back to BACK.
  ASSERT_TRUE(m->PlayMotion(&dash, &g_ForeverTimer, 0.0));
  EXPECT_EQ(CurrentSet(m), "AnimationSet_BACK_1A");
  EXPECT_EQ(m->GetMotionState()->shownId, 10);
  EXPECT_EQ(m->GetMotionState()->requested.id, 9);
  // A model without any of the sets fails, down to STAND.
  BTLOBJD3DOBJ* statue = Make("statue");
  EXPECT_FALSE(statue->PlayMotion(&dash, &g_ForeverTimer, 0.0));
  EXPECT_FALSE(statue->GetMotionState()->playing);
}

TEST_F(ModelTest, KeysCountOrPlayTheirHitSound) {
  StartSound();
  folder_->Write("sound/sb007.wav", fixtures::MakeWav(fixtures::MakePattern16(2205, 1, 3), 1, 22050, 16));
  BTLOBJD3DOBJ* m = Make();
  const MOTIONREQUEST action{12, 12};
  ASSERT_TRUE(m->PlayMotion(&action, &g_PlayOnceTimer, 0.0));
  const std::string sound = MakePath(PATH_SOUND, "sb007");
  Step(18);  // 0.3 s: before the first key
  EXPECT_EQ(battle_->GetSounds().Find(sound.c_str(), false), nullptr);
  Step(3);  // past 1/3 s
  EXPECT_NE(battle_->GetSounds().Find(sound.c_str(), true), nullptr);
  EXPECT_EQ(m->GetEventTotal(), 0);  // a hit-sound key is not counted
  Step(20);  // past 2/3 s
  EXPECT_EQ(m->GetEventCount(2), 1);
  EXPECT_EQ(m->GetEventTotal(), 1);
  EXPECT_EQ(m->GetEndCount(), 0);
  EXPECT_GT(StepUntil([&] { return m->GetEndCount() == 1; }, 30), 0);
  EXPECT_EQ(m->GetMotionState()->loops, 1);
}

TEST_F(ModelTest, AHoldLongerThanTheAnimationEndsOnTheLastPose) {
  // ACTION012 plays once over 1 s; the hold asks for 1.5 s from the start. The end rule runs
  // out at 1 s, the model holds its last pose (its animation no longer advances), and the
  // motion still ages, so the hold runs out at 1.5 s and the end is counted.
  BTLOBJD3DOBJ* m = Make();
  const MOTIONREQUEST action{12, 12};
  ASSERT_TRUE(m->PlayMotion(&action, &g_PlayOnceTimer, 1.5));
  ASSERT_GT(StepUntil([&] { return m->GetMotionState()->ruleDone; }, 90), 0);
  EXPECT_EQ(m->GetEndCount(), 0);
  const double pose = m->GetObject()->m_Time;
  const int held = StepUntil([&] { return m->GetEndCount() == 1; }, 90);
  EXPECT_GE(held, 29);
  EXPECT_LE(held, 31);
  EXPECT_EQ(m->GetObject()->m_Time, pose);
  EXPECT_FALSE(m->GetMotionState()->playing);
}

TEST_F(ModelTest, FrozenHoldsItsPoseHiddenDrawsNothing) {
  StartDevice();
  BTLOBJD3DOBJ* m = Make();
  const MOTIONREQUEST back{10, 0};
  ASSERT_TRUE(m->PlayMotion(&back, &g_ForeverTimer, 0.0));
  D3DXMATRIX id;
  D3DXMatrixIdentity(&id);
  g_D3DApplication->SetTransform(D3DTS_VIEW, &id);
  g_D3DApplication->SetTransform(D3DTS_PROJECTION, &id);
  dev_->SetRenderState(D3DRS_LIGHTING, FALSE);
  dev_->SetRenderState(D3DRS_ZENABLE, FALSE);
  dev_->SetRenderState(D3DRS_CULLMODE, D3DCULL_NONE);
  const D3DXVECTOR2 small(0.5f, 0.5f);
  m->SetSize(1.0f);
  m->SetScale(&small);
  Step(1);
  EXPECT_EQ(DrawCentre(), 0xFFFFFFFFu);
  m->SetVisible(false);
  EXPECT_EQ(DrawCentre(), 0xFF000000u);
  const double before = m->GetObject()->m_Time;
  Step(6);
  EXPECT_GT(m->GetObject()->m_Time, before);  // hidden, it still animates
  m->SetVisible(true);
  EXPECT_EQ(DrawCentre(), 0xFFFFFFFFu);
  m->SetAnimating(false);
  const double frozen = m->GetObject()->m_Time;
  Step(6);
  EXPECT_EQ(m->GetObject()->m_Time, frozen);
  EXPECT_EQ(DrawCentre(), 0xFFFFFFFFu);  // frozen, it is still drawn
  // Without the advance flags nothing moves either; AdvanceAll sets them itself.
  m->SetAnimating(true);
  frame_.advance[1] = false;
  Step(6);
  EXPECT_EQ(m->GetObject()->m_Time, frozen);
  BTLOBJD3DOBJ::AdvanceAll(0.25);
  EXPECT_DOUBLE_EQ(m->GetObject()->m_Time, frozen + 0.25);
  EXPECT_DOUBLE_EQ(m->GetMotionState()->elapsed, 7.0 / 60.0 + 0.25);
}

}  // namespace
