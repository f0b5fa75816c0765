// State blocks: change Direct3D render, texture-stage or sampler states for a scope. Each
// remembers the device's current values of its listed states when it is built (and, in the
// save-and-set form, sets the listed values) and puts the remembered values back, in list
// order, when it is destroyed. A state whose current value cannot be read is neither changed
// nor restored. Blocks opened one after another close in reverse order, so the outermost
// values come back last.
#pragma once
#include <cstdint>
#include <vector>

#include "platform/d3d9/d3d9.h"

struct RENDERSTATE_VALUE {
  uint32_t state;  // D3DRENDERSTATETYPE; 0 marks an entry that is left alone
  uint32_t value;
  bool Read();
  bool Write() const;
};

struct TEXTURESTAGE_VALUE {
  uint32_t stage;
  uint32_t type;  // D3DTEXTURESTAGESTATETYPE; 0 marks an entry that is left alone
  uint32_t value;
  bool Read();
  bool Write() const;
};

struct SAMPLERSTATE_VALUE {
  uint32_t sampler;
  uint32_t type;  // D3DSAMPLERSTATETYPE; 0 marks an entry that is left alone
  uint32_t value;
  bool Read();
  bool Write() const;
};

// The entries of one block; the first few live inside the block, so that the blocks a frame
// opens allocate nothing.
template <typename Entry>
class STATE_ENTRIES {
 public:
  static constexpr size_t kInline = 16;
  // Reads each item's current value; with set, writes the listed value where the read worked.
  void Open(const Entry* items, size_t count, bool set);
  // Writes every saved value back in list order and forgets the entries.
  void Restore();
  size_t Size() const { return count_; }
  const Entry& operator[](size_t i) const { return i < kInline ? inline_[i] : more_[i - kInline]; }

 private:
  Entry& At(size_t i) { return i < kInline ? inline_[i] : more_[i - kInline]; }
  Entry inline_[kInline];
  std::vector<Entry> more_;
  size_t count_ = 0;
};

class RENDERSTATE_BLOCK {
 public:
  struct SaveOnly {};
  // Save-and-set.
  RENDERSTATE_BLOCK(const RENDERSTATE_VALUE* items, size_t count);
  // Save-only: the values in the list are not used.
  RENDERSTATE_BLOCK(SaveOnly, const RENDERSTATE_VALUE* items, size_t count);
  virtual ~RENDERSTATE_BLOCK();
  RENDERSTATE_BLOCK(const RENDERSTATE_BLOCK&) = delete;
  RENDERSTATE_BLOCK& operator=(const RENDERSTATE_BLOCK&) = delete;
  // The destructor's restoring, for a block that lives inside another object.
  void Destroy();
  const STATE_ENTRIES<RENDERSTATE_VALUE>& Entries() const { return entries_; }

 private:
  STATE_ENTRIES<RENDERSTATE_VALUE> entries_;
};

class TEXTURESTAGE_BLOCK {
 public:
  TEXTURESTAGE_BLOCK(const TEXTURESTAGE_VALUE* items, size_t count);
  virtual ~TEXTURESTAGE_BLOCK();
  TEXTURESTAGE_BLOCK(const TEXTURESTAGE_BLOCK&) = delete;
  TEXTURESTAGE_BLOCK& operator=(const TEXTURESTAGE_BLOCK&) = delete;

 private:
  STATE_ENTRIES<TEXTURESTAGE_VALUE> entries_;
};

class SAMPLERSTATE_BLOCK {
 public:
  SAMPLERSTATE_BLOCK(const SAMPLERSTATE_VALUE* items, size_t count);
  virtual ~SAMPLERSTATE_BLOCK();
  SAMPLERSTATE_BLOCK(const SAMPLERSTATE_BLOCK&) = delete;
  SAMPLERSTATE_BLOCK& operator=(const SAMPLERSTATE_BLOCK&) = delete;

 private:
  STATE_ENTRIES<SAMPLERSTATE_VALUE> entries_;
};

// One render state for a scope.
class D3DRenderState {
 public:
  D3DRenderState(uint32_t state, uint32_t value);
  virtual ~D3DRenderState();
  D3DRenderState(const D3DRenderState&) = delete;
  D3DRenderState& operator=(const D3DRenderState&) = delete;

 private:
  RENDERSTATE_VALUE saved_;
};

// One sampler state for a scope.
class D3DSamplerState {
 public:
  D3DSamplerState(uint32_t sampler, uint32_t type, uint32_t value);
  virtual ~D3DSamplerState();
  D3DSamplerState(const D3DSamplerState&) = delete;
  D3DSamplerState& operator=(const D3DSamplerState&) = delete;

 private:
  SAMPLERSTATE_VALUE saved_;
};
