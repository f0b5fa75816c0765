// The input state shared by the events that feed the DirectInput stand-in and its devices.
// Internal to platform/dinput.
#pragma once
#include <cstdint>

struct DInputState {
  uint8_t keys[256];     // 0x80 = down, by DIK_ code
  uint8_t buttons[8];    // 0x80 = down, physical buttons
  int64_t sumX, sumY, sumZ;  // running totals of mouse motion and wheel (120 per notch)
  bool focus;
  uint32_t focusEpoch;   // counts focus losses; a device acquired in an older epoch is lost
};

DInputState& DInput_State();
