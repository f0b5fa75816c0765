// DirectDraw 7's memory query on the GL driver's figures.
#include "platform/ddraw/ddraw.h"

#include <algorithm>

#include "platform/d3d9/d3d9_control.h"

namespace {

class DirectDraw7 : public IDirectDraw7 {
 public:
  ULONG AddRef() override { return ++refs_; }
  ULONG Release() override {
    ULONG r = --refs_;
    if (r == 0) delete this;
    return r;
  }
  HRESULT GetAvailableVidMem(DDSCAPS2* caps, LPDWORD total, LPDWORD available) override {
    if (!caps) return E_INVALIDARG;
    uint64_t t = 0, a = 0;
    // Only the query's success sets the HRESULT, so a non-local request on a driver that reports
    // memory gets zeros with S_OK.
    bool ok = D3D9_QueryVideoMemory(&t, &a);
    if (caps->dwCaps & DDSCAPS_NONLOCALVIDMEM) t = a = 0;
    // A DWORD holds at most 4 GiB minus one byte, so an 8 GiB figure is reported as 0xFFFFFFFF.
    if (total) *total = (DWORD)std::min<uint64_t>(t, 0xFFFFFFFFu);
    if (available) *available = (DWORD)std::min<uint64_t>(a, 0xFFFFFFFFu);
    return ok ? S_OK : DDERR_NODIRECTDRAWHW;
  }

 private:
  ULONG refs_ = 1;
};

}  // namespace

HRESULT DirectDrawCreateEx(GUID* guid, void** out, REFIID, void*) {
  if (!out) return E_INVALIDARG;
  *out = nullptr;
  // Any non-null GUID is refused, and *out stays null as set above.
  if (guid) return E_INVALIDARG;
  *out = static_cast<IDirectDraw7*>(new DirectDraw7());
  return S_OK;
}
