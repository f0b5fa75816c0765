// The billboard manager: knows every live billboard and every loaded share, finds or loads
// shares by sprite name, binds billboards to shares and new animation cores, advances all
// billboards once per frame (or once per fixed step of a scene that drives them itself),
// prepares and draws them in batches, plays their sound events through its sound cache, holds
// the client-screen conversion callbacks and the draw parameters, and reports its state to the
// log. It owns neither billboards nor shares.
#pragma once
#include <cstdint>
#include <list>
#include <vector>
#include <string>

#include "platform/d3dx9/math.h"
#include "sprite/bbdraw.h"
#include "sprite/bbrender_param.h"
#include "sprite/billboard_sound_cache.h"

class Billboard;
class BillboardCore;
class BillboardShare;

class BBControl {
 public:
  virtual void ReleaseAll(uint32_t flag) = 0;
  virtual bool Update(double dt, bool force) = 0;
  virtual bool Advance(double dt) = 0;
  virtual void RequestAdvance() = 0;
  virtual bool DrawAll(uint32_t levelMask, int32_t renderNo) = 0;
  virtual bool PrepareDraw(int32_t renderNo) = 0;
  virtual bool DrawPrepared(uint32_t levelMask, int32_t renderNo) = 0;
  virtual const BBConvertCallback* GetClientToScreenCallback() = 0;
  virtual void SetClientToScreenCallback(BBConvertProc proc, uintptr_t user) = 0;
  virtual void SetClientToScreenCallback(const BBConvertCallback& callback) = 0;
  virtual const BBConvertCallback* GetScreenToClientCallback() = 0;
  virtual void SetScreenToClientCallback(BBConvertProc proc, uintptr_t user) = 0;
  virtual void SetScreenToClientCallback(const BBConvertCallback& callback) = 0;
  virtual D3DXVECTOR3* ClientToScreen(D3DXVECTOR3* out, const D3DXVECTOR3* in) = 0;
  virtual D3DXVECTOR2* ClientToScreen(D3DXVECTOR2* out, const D3DXVECTOR2* in) = 0;
  virtual D3DXVECTOR3* ScreenToClient(D3DXVECTOR3* out, const D3DXVECTOR3* in) = 0;
  virtual D3DXVECTOR2* ScreenToClient(D3DXVECTOR2* out, const D3DXVECTOR2* in) = 0;
  virtual void RenderToClient(D3DXVECTOR3* out, const D3DXVECTOR3* in) = 0;
  virtual void ClientToRender(D3DXVECTOR3* out, const D3DXVECTOR3* in) = 0;
  virtual void RenderToScreen(D3DXVECTOR3* out, const D3DXVECTOR3* in) = 0;
  virtual void ScreenToRender(D3DXVECTOR3* out, const D3DXVECTOR3* in) = 0;
  virtual bool IsAdvancedElsewhere() = 0;
  virtual void SetAdvancedElsewhere(bool on) = 0;
  virtual uint32_t GetTextureFormat() = 0;
  virtual void SetTextureFormat(uint32_t format) = 0;
  virtual int32_t GetColourLimit() = 0;
  virtual void SetColourLimit(int32_t limit) = 0;
  virtual uint32_t ChooseTextureFormat(uint32_t source) = 0;
  virtual bool PlaySound(const char* name) = 0;
  virtual void ClearSounds() = 0;
  virtual BBRenderParam* GetDrawParam() = 0;
  virtual const int32_t* GetClientSize() = 0;
  virtual void CopyDrawParam(BBRenderParam* out) = 0;
  virtual void Dump() = 0;
  virtual ~BBControl() = default;
};

class BBControl_Body : public BBControl {
 public:
  static BBControl_Body* Instance();
  ~BBControl_Body() override;

  void ReleaseAll(uint32_t flag) override;
  bool Update(double dt, bool force) override;
  bool Advance(double dt) override;
  void RequestAdvance() override { m_AdvanceRequest = 1; }
  bool DrawAll(uint32_t levelMask, int32_t renderNo) override;
  bool PrepareDraw(int32_t renderNo) override;
  bool DrawPrepared(uint32_t levelMask, int32_t renderNo) override;
  const BBConvertCallback* GetClientToScreenCallback() override { return &m_ClientToScreen; }
  void SetClientToScreenCallback(BBConvertProc proc, uintptr_t user) override;
  void SetClientToScreenCallback(const BBConvertCallback& callback) override { m_ClientToScreen = callback; }
  const BBConvertCallback* GetScreenToClientCallback() override { return &m_ScreenToClient; }
  void SetScreenToClientCallback(BBConvertProc proc, uintptr_t user) override;
  void SetScreenToClientCallback(const BBConvertCallback& callback) override { m_ScreenToClient = callback; }
  D3DXVECTOR3* ClientToScreen(D3DXVECTOR3* out, const D3DXVECTOR3* in) override;
  D3DXVECTOR2* ClientToScreen(D3DXVECTOR2* out, const D3DXVECTOR2* in) override;
  D3DXVECTOR3* ScreenToClient(D3DXVECTOR3* out, const D3DXVECTOR3* in) override;
  D3DXVECTOR2* ScreenToClient(D3DXVECTOR2* out, const D3DXVECTOR2* in) override;
  void RenderToClient(D3DXVECTOR3* out, const D3DXVECTOR3* in) override;
  void ClientToRender(D3DXVECTOR3* out, const D3DXVECTOR3* in) override;
  void RenderToScreen(D3DXVECTOR3* out, const D3DXVECTOR3* in) override;
  void ScreenToRender(D3DXVECTOR3* out, const D3DXVECTOR3* in) override;
  bool IsAdvancedElsewhere() override { return m_AdvancedElsewhere != 0; }
  void SetAdvancedElsewhere(bool on) override { m_AdvancedElsewhere = on ? 1 : 0; }
  uint32_t GetTextureFormat() override { return m_TextureFormat; }
  void SetTextureFormat(uint32_t format) override { m_TextureFormat = format; }
  int32_t GetColourLimit() override;
  void SetColourLimit(int32_t limit) override;
  uint32_t ChooseTextureFormat(uint32_t source) override;
  bool PlaySound(const char* name) override;
  void ClearSounds() override;
  BBRenderParam* GetDrawParam() override { return m_Batch.GetRenderParam(); }
  const int32_t* GetClientSize() override { return m_Batch.GetClientSize(); }
  void CopyDrawParam(BBRenderParam* out) override;
  void Dump() override;

  bool LoadBillboard(Billboard* billboard, const char* name, uint32_t flags);
  bool DuplicateBillboard(Billboard* billboard, Billboard* source, uint32_t flags);
  BillboardShare* RegistExtraFromAnime(BillboardCore* core, const char* name);
  BillboardShare* RegistExtraFromBillboard(BillboardCore* core, Billboard* other);
  // A share with one reference for the caller (found by key or loaded), or null; key receives
  // the share key of the name.
  BillboardShare* GetShareForQJA(const char* name, std::string* key);
  BillboardShare* CreateShare(const void* data, uint32_t size, const char* key, const char* folder);
  void AddShare(BillboardShare* share);
  bool RemoveShare(BillboardShare* share);
  bool IsShareRegistered(BillboardShare* share) const;
  void AddBillboard(Billboard* billboard);
  bool RemoveBillboard(Billboard* billboard);
  bool IsBillboardRegistered(Billboard* billboard) const;

  uint32_t GetAdvanceSerial() const { return m_AdvanceSerial; }
  uint32_t GetChangeCount() const { return m_ChangeCount; }
  bool IsAdvanceRequested() const { return m_AdvanceRequest != 0; }
  const std::list<Billboard*>& GetBillboards() const { return m_Billboards; }
  const std::list<BillboardShare*>& GetShares() const { return m_Shares; }
  BillboardSoundCache& SoundCache() { return m_Sounds; }
  BBDrawBatch& DrawBatch() { return m_Batch; }
  BBWriteContext& WriteContext() { return m_Write; }
  // The settings variable the sound cache reads its volume from (the program's "SoundVolume").
  void SetSoundVolumeSource(const uint32_t* volume) { m_Sounds.SetVolumeSource(volume); }
  // Tests: the serial of the next advance pass.
  void SetAdvanceSerial(uint32_t serial) { m_AdvanceSerial = serial; }

 private:
  BBControl_Body();

  BillboardSoundCache m_Sounds;
  std::list<BillboardShare*> m_Shares;
  std::list<Billboard*> m_Billboards;
  // The billboards a draw preparation walks: a visibility filter may run animation hooks that
  // delete billboards, so the walk does not follow the list itself.
  std::vector<Billboard*> m_DrawWalk;
  BBConvertCallback m_ClientToScreen;
  BBConvertCallback m_ScreenToClient;
  uint32_t m_AdvanceSerial = 0;
  uint32_t m_ChangeCount = 0;
  uint8_t m_AdvancedElsewhere = 0;
  uint8_t m_AdvanceRequest = 0;
  uint32_t m_TextureFormat = 0;
  BBDrawBatch m_Batch;
  BBWriteContext m_Write;
  BBDrawState m_DrawState;
};
