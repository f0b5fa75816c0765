// The road of one hit's test world: the battle bodies' world (sprite boards, battle units and
// the fixed-step scheduler of battle_body_fixture.h) with the battle as the running one, its
// combo counter and voice manager started, the sound device mixing offline (a started sound
// plays until the test mixes it), every voice switched on, and helpers that write hit sounds
// "sound\sb%03d.wav", voices "voice\<name>.mp3" and weapon sprites "sprite\weapon%02d.qja", and
// read back what the battle's sound cache and a speaker's slot have played.
// Header-only: only the tests that include it link the battle library.
#pragma once
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "battle/battle_main.h"
#include "battle/hit_effect_record.h"
#include "device/direct_sound.h"
#include "platform/dsound/dsound.h"
#include "platform/win32/window.h"
#include "script/voice.h"
#include "support/audio_fixtures.h"
#include "support/battle_body_fixture.h"

namespace battletest {

class BattleHitEnv : public BattleBodyEnv {
 protected:
  void SetUp() override {
    BattleBodyEnv::SetUp();
    DSound_SetOfflineMixing(true);
    WNDCLASSA wc{};
    wc.lpfnWndProc = DefWindowProcA;
    wc.lpszClassName = "BattleHitSoundOwner";
    RegisterClassA(&wc);
    owner_ = CreateWindowExA(0, "BattleHitSoundOwner", "owner", 0, 0, 0, 0, 0, nullptr, nullptr, nullptr, nullptr);
    ASSERT_NE(nullptr, owner_);
    ASSERT_EQ(S_OK, DS_CreateDirectSound(owner_, nullptr));
    for (int i = 0; i < kVoiceEntryCount; ++i) {
      savedVoices_[i] = VoiceState[i];
      VoiceState[i] = VOICE_STATE{1, 1};
    }
    SetBattleMain(battle_);
    ClearHitEffectCalls();
    ASSERT_TRUE(battle_->GetComboCounter().Start());
    ASSERT_TRUE(battle_->GetVoiceManager().Start());
  }
  void TearDown() override {
    // The battle (and its sounds) go before the sound device.
    BattleBodyEnv::TearDown();
    SetBattleMain(nullptr);
    ClearHitEffectCalls();
    for (int i = 0; i < kVoiceEntryCount; ++i) VoiceState[i] = savedVoices_[i];
    delete g_DirectSound;
    g_DirectSound = nullptr;
    DestroyWindow(owner_);
    UnregisterClassA("BattleHitSoundOwner", nullptr);
    DSound_SetOfflineMixing(false);
  }

  // A hit sound of a tenth of a second.
  void WriteHitSound(int32_t id) {
    char name[32];
    std::snprintf(name, sizeof name, "sound/sb%03d.wav", (int)id);
    folder_->Write(name, fixtures::MakeWav(fixtures::MakePattern16(2205, 1, (uint32_t)id), 1, 22050, 16));
  }
  // A voice of about two seconds.
  void WriteVoice(const std::string& name) { folder_->Write("voice/" + name + ".mp3", fixtures::MakeSilentMp3(80)); }
  // A weapon sprite of one pass of the given script for both fixed directions.
  void WriteWeapon(int32_t number, const char* script = "S100P0 1 2") {
    char name[32];
    std::snprintf(name, sizeof name, "weapon%02d.qja", (int)number);
    WriteSprite(name, {{"STAND_1A", script}, {"STAND_3A", script}}, true);
  }

  // The file names (without folder) a sound cache holds, oldest first; "-" for a failed load.
  static std::vector<std::string> Played(const BillboardSoundCache& cache) {
    std::vector<std::string> names;
    for (BBSoundEntry* e : cache.GetEntries()) {
      if (!e) {
        names.push_back("-");
        continue;
      }
      const std::string& n = e->GetName();
      const size_t cut = n.find_last_of("\\/");
      names.push_back(cut == std::string::npos ? n : n.substr(cut + 1));
    }
    return names;
  }
  std::vector<std::string> HitSounds() const { return Played(battle_->GetSounds()); }
  std::vector<std::string> Voices(int32_t speaker) const {
    return Played(battle_->GetVoiceManager().GetSlot(speaker).sounds);
  }

  HWND owner_ = nullptr;
  VOICE_STATE savedVoices_[kVoiceEntryCount];
};

}  // namespace battletest
