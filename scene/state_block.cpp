/*
 * Saves Direct3D 9 render, texture-stage and sampler states and puts them back. Each value type
 * reads or writes its one state on the current device; STATE_ENTRIES copies a table, reads each
 * entry's current value and, when asked, writes the table's value; the blocks and the single-state
 * holders restore the saved values when they are destroyed. An entry whose read fails is marked
 * with state or type 0, so its Write does nothing and the state is neither set nor restored.
 */
#include "scene/state_block.h"

#include "device/d3d_application.h"

// State 0 marks an entry to skip; value is replaced only when GetRenderState succeeds.
bool RENDERSTATE_VALUE::Read() {
  IDirect3DDevice9* device = D3D_GetDevice();
  if (state == 0 || !device) return false;
  DWORD v = 0;
  if (FAILED(device->GetRenderState(static_cast<D3DRENDERSTATETYPE>(state), &v))) return false;
  value = v;
  return true;
}

bool RENDERSTATE_VALUE::Write() const {
  IDirect3DDevice9* device = D3D_GetDevice();
  if (state == 0 || !device) return false;
  return SUCCEEDED(device->SetRenderState(static_cast<D3DRENDERSTATETYPE>(state), value));
}

bool TEXTURESTAGE_VALUE::Read() {
  IDirect3DDevice9* device = D3D_GetDevice();
  if (type == 0 || !device) return false;
  DWORD v = 0;
  if (FAILED(device->GetTextureStageState(stage, static_cast<D3DTEXTURESTAGESTATETYPE>(type), &v))) return false;
  value = v;
  return true;
}

bool TEXTURESTAGE_VALUE::Write() const {
  IDirect3DDevice9* device = D3D_GetDevice();
  if (type == 0 || !device) return false;
  return SUCCEEDED(device->SetTextureStageState(stage, static_cast<D3DTEXTURESTAGESTATETYPE>(type), value));
}

bool SAMPLERSTATE_VALUE::Read() {
  IDirect3DDevice9* device = D3D_GetDevice();
  if (type == 0 || !device) return false;
  DWORD v = 0;
  if (FAILED(device->GetSamplerState(sampler, static_cast<D3DSAMPLERSTATETYPE>(type), &v))) return false;
  value = v;
  return true;
}

bool SAMPLERSTATE_VALUE::Write() const {
  IDirect3DDevice9* device = D3D_GetDevice();
  if (type == 0 || !device) return false;
  return SUCCEEDED(device->SetSamplerState(sampler, static_cast<D3DSAMPLERSTATETYPE>(type), value));
}

namespace {

void MarkInvalid(RENDERSTATE_VALUE& e) { e.state = 0; }
void MarkInvalid(TEXTURESTAGE_VALUE& e) { e.type = 0; }
void MarkInvalid(SAMPLERSTATE_VALUE& e) { e.type = 0; }

}  // namespace

// Entries beyond kInline go into more_, sized before the loop; each entry first takes the table's
// value, then Read overwrites it with the device's, so the stored entry holds what to restore
// while items holds what to set.
template <typename Entry>
void STATE_ENTRIES<Entry>::Open(const Entry* items, size_t count, bool set) {
  if (count > kInline) more_.resize(count - kInline);
  count_ = count;
  for (size_t i = 0; i < count; ++i) {
    Entry& e = At(i);
    e = items[i];
    if (!e.Read()) {
      MarkInvalid(e);
      continue;
    }
    // Written only after a successful read, so a state that cannot be saved is never changed.
    if (set) items[i].Write();
  }
}

// Writes back in table order and then empties the entries, so a second call writes nothing.
template <typename Entry>
void STATE_ENTRIES<Entry>::Restore() {
  for (size_t i = 0; i < count_; ++i) At(i).Write();
  count_ = 0;
  more_.clear();
}

// Explicit instantiations for the three entry types the blocks use.
template class STATE_ENTRIES<RENDERSTATE_VALUE>;
template class STATE_ENTRIES<TEXTURESTAGE_VALUE>;
template class STATE_ENTRIES<SAMPLERSTATE_VALUE>;

RENDERSTATE_BLOCK::RENDERSTATE_BLOCK(const RENDERSTATE_VALUE* items, size_t count) { entries_.Open(items, count, true); }
RENDERSTATE_BLOCK::RENDERSTATE_BLOCK(SaveOnly, const RENDERSTATE_VALUE* items, size_t count) {
  entries_.Open(items, count, false);
}
RENDERSTATE_BLOCK::~RENDERSTATE_BLOCK() { entries_.Restore(); }
// Restores early; the destructor then finds the entries empty and writes nothing.
void RENDERSTATE_BLOCK::Destroy() { entries_.Restore(); }

TEXTURESTAGE_BLOCK::TEXTURESTAGE_BLOCK(const TEXTURESTAGE_VALUE* items, size_t count) {
  entries_.Open(items, count, true);
}
TEXTURESTAGE_BLOCK::~TEXTURESTAGE_BLOCK() { entries_.Restore(); }

SAMPLERSTATE_BLOCK::SAMPLERSTATE_BLOCK(const SAMPLERSTATE_VALUE* items, size_t count) {
  entries_.Open(items, count, true);
}
SAMPLERSTATE_BLOCK::~SAMPLERSTATE_BLOCK() { entries_.Restore(); }

// saved_ starts as the wanted value and Read replaces it with the current one; on a failed read,
// state 0 stops both the set here and the destructor's write.
D3DRenderState::D3DRenderState(uint32_t state, uint32_t value) : saved_{state, value} {
  const RENDERSTATE_VALUE wanted{state, value};
  if (saved_.Read())
    wanted.Write();
  else
    saved_.state = 0;
}
D3DRenderState::~D3DRenderState() { saved_.Write(); }

// Same pattern for a single sampler state, marked with type 0 on a failed read.
D3DSamplerState::D3DSamplerState(uint32_t sampler, uint32_t type, uint32_t value) : saved_{sampler, type, value} {
  const SAMPLERSTATE_VALUE wanted{sampler, type, value};
  if (saved_.Read())
    wanted.Write();
  else
    saved_.type = 0;
}
D3DSamplerState::~D3DSamplerState() { saved_.Write(); }
