// Shared set-up of the sound tests: a hidden owner window for the sounds' timers, the sound
// device mixing offline, a temporary folder for fixtures, and message pumping.
#pragma once
#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
#include <filesystem>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "device/direct_sound.h"
#include "platform/dsound/dsound.h"
#include "platform/win32/window.h"
#include "support/audio_fixtures.h"

namespace soundtest {

// Dispatches every message queued for this thread, for any window, and returns as soon as the
// queue is empty without waiting for more; the sounds' timer messages are only handled when a test
// calls this.
inline void Pump() {
  MSG m;
  while (PeekMessageA(&m, nullptr, 0, 0, PM_REMOVE)) DispatchMessageA(&m);
}

// Pumps messages until `done` answers true or `ms` milliseconds have passed.
inline bool PumpUntil(const std::function<bool()>& done, int ms) {
  auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
  while (std::chrono::steady_clock::now() < end) {
    Pump();
    if (done()) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  // One last pump and check after the deadline, so a condition met during the final 2 ms sleep
  // still counts as done.
  Pump();
  return done();
}

// Mixes `frames` frames into a buffer of two 16-bit samples per frame, so 100 frames give 200
// values; it uses the device made in SetUp and is only valid between SetUp and TearDown.
inline std::vector<int16_t> Mix(DWORD frames) {
  std::vector<int16_t> out(frames * 2);
  EXPECT_EQ(DS_OK, DSound_MixOffline(g_DirectSound->GetDevice(), out.data(), frames));
  return out;
}

// `index` counts 16-bit samples, so index 3 reads bytes 6 and 7; memcpy avoids an unaligned read,
// and the caller must keep 2 * index + 2 within the buffer.
inline int16_t Sample(const std::vector<uint8_t>& pcm, size_t index) {
  int16_t s;
  std::memcpy(&s, pcm.data() + 2 * index, 2);
  return s;
}

class SoundEnv : public ::testing::Test {
 protected:
  void SetUp() override {
    // Offline mixing is switched on before the device is created.
    DSound_SetOfflineMixing(true);
    WNDCLASSA wc{};
    wc.lpfnWndProc = DefWindowProcA;
    wc.lpszClassName = "SoundTestOwner";
    // TearDown unregisters this class, so each test registers it afresh.
    RegisterClassA(&wc);
    owner_ = CreateWindowExA(0, "SoundTestOwner", "owner", 0, 0, 0, 0, 0, nullptr, nullptr,
                             nullptr, nullptr);
    ASSERT_NE(nullptr, owner_);
    // Mix and TearDown work on g_DirectSound after this call.
    ASSERT_EQ(S_OK, DS_CreateDirectSound(owner_, nullptr));
    dir_ = fixtures::MakeTempDir("sound");
  }
  void TearDown() override {
    // The device goes before its owner window is destroyed, and the pump then drains the messages
    // the destruction queued.
    delete g_DirectSound;
    g_DirectSound = nullptr;
    DestroyWindow(owner_);
    UnregisterClassA("SoundTestOwner", nullptr);
    Pump();
    std::error_code ignored;
    // The error_code overload keeps a failed removal from throwing in TearDown.
    std::filesystem::remove_all(dir_, ignored);
  }
  std::string Write(const char* name, const std::vector<uint8_t>& bytes) {
    std::string path = dir_ + "/" + name;
    EXPECT_TRUE(fixtures::WriteFile(path, bytes));
    return path;
  }

  HWND owner_ = nullptr;
  std::string dir_;
};

}  // namespace soundtest
