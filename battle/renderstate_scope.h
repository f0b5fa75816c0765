// RENDERSTATE_SCOPE: one device render state set for the length of a scope. The state's value
// before is read back from the device and set again when the scope ends; a state the device
// cannot report is neither changed nor restored.
#pragma once
#include <cstdint>

struct RENDERSTATE_VALUE {
  uint32_t state;  // a D3DRENDERSTATETYPE
  uint32_t value;
};

class RENDERSTATE_SCOPE {
 public:
  explicit RENDERSTATE_SCOPE(const RENDERSTATE_VALUE& setting);
  ~RENDERSTATE_SCOPE();
  RENDERSTATE_SCOPE(const RENDERSTATE_SCOPE&) = delete;
  RENDERSTATE_SCOPE& operator=(const RENDERSTATE_SCOPE&) = delete;

  // 0 when nothing was kept.
  uint32_t GetState() const { return state_; }
  uint32_t GetPrevious() const { return previous_; }

 private:
  uint32_t state_ = 0;
  uint32_t previous_ = 0;
};
