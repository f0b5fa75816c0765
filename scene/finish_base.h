// FINISH_BASE: the one-operation interface of objects that are finished once (a game-mode
// switch that is left, a render target that is ended, a scene that is finalised).
// GAME_MODE_SWITCH changes the global GameMode for the lifetime of a scene and puts the old mode
// back when it is left or destroyed.
#pragma once
#include <cstdint>

class FINISH_BASE {
 public:
  virtual ~FINISH_BASE() = default;
  virtual void Finish() = 0;
};

// 9 is also the GameMode that runs no mode.
constexpr int32_t kNoGameMode = 9;

class GAME_MODE_SWITCH : public FINISH_BASE {
 public:
  GAME_MODE_SWITCH() = default;
  ~GAME_MODE_SWITCH() override { Leave(); }
  GAME_MODE_SWITCH(const GAME_MODE_SWITCH&) = delete;
  GAME_MODE_SWITCH& operator=(const GAME_MODE_SWITCH&) = delete;

  void Finish() override { Leave(); }
  // Only when nothing is remembered and mode is not 9: remembers GameMode and sets mode.
  bool Enter(int32_t mode);
  // Puts the remembered mode back, once.
  void Leave();
  int32_t GetRemembered() const { return m_Remembered; }

 private:
  int32_t m_Remembered = kNoGameMode;
};
