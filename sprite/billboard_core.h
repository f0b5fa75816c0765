// The animation core of a billboard: its texture sets (the main share's and one per extra
// share, for example clothing layered over a body), the current animation of the main share
// with its time, frame and page, and the running move. The manager advances it once per pass;
// it enters the frames of the compiled script and fires their events (pages, moves, markers to
// the billboard's hook and callback, sounds to the manager). Every hook and callback may delete
// the billboard: afterwards the core asks the manager whether the billboard is still registered
// and touches nothing more when it is not.
#pragma once
#include <cstdint>
#include <vector>

#include "platform/d3dx9/math.h"

class BBControl_Body;
class Billboard;
class BillboardShare;
class BillboardTextureSet;
class BBWriteContext;
struct BBAnimeEntry;
struct BBAnimeFrame;
struct BBPage;
struct BBDrawBatch;
class BBPart;

struct BBMove {
  float displacement[3] = {0, 0, 0};
  double start = 0;
  double end = 0;
  double duration = 0;
  double last = 0;
  uint8_t busy = 0;
  float signs[3] = {1, 1, 1};
};

class BillboardCore {
 public:
  BillboardCore(BBControl_Body* manager, BillboardShare* mainShare, uint32_t passStamp);
  // A clone: a set for every extra share of the source sets (texture replacements are not
  // copied).
  BillboardCore(BBControl_Body* manager, BillboardShare* mainShare, uint32_t passStamp,
                const std::vector<BillboardTextureSet*>& sourceSets);
  virtual ~BillboardCore();
  BillboardCore(const BillboardCore&) = delete;
  BillboardCore& operator=(const BillboardCore&) = delete;

  BillboardCore* Clone(BBControl_Body* manager, uint32_t passStamp) const;

  // Extra shares.
  bool RegistExtraShare(BillboardShare* share);
  bool UnregistExtraShare(BillboardShare* share);
  bool UnregistAllExtraShares();
  bool IsExtraShare(BillboardShare* share) const;
  // The set of the share (null = the main share), or null.
  BillboardTextureSet* FindSet(BillboardShare* share) const;

  // Texture replacement (single set, or every set for the ...All forms).
  bool ReplaceTexture(const char* textureName, const char* fileName, BillboardShare* share);
  bool ReplaceTextureAll(const char* textureName, const char* fileName);
  bool ReplaceTextureByFile(const char* name, const char* fileName, BillboardShare* share);
  bool ReplaceTextureByFileAll(const char* name, const char* fileName);
  bool ResetTexture(const char* textureName, BillboardShare* share);
  bool ResetTextureAll(const char* textureName);
  bool ResetTextureByFile(const char* name, BillboardShare* share);
  bool ResetTextureByFileAll(const char* name);
  bool ResetTextures(BillboardShare* share);
  bool ResetTexturesAll();

  // Animation.
  bool SetAnime(const char* label, uint32_t flags, double start);
  bool IsExistAnime(const char* label);
  int32_t GetStoreAnimeCount();
  const char* GetStoreAnime(int32_t index);
  bool Advance(double step, bool refresh, bool animate);
  bool Seek(double seconds, bool quiet);
  bool Rewind();
  // Reapplies the mirror bits to a running move (2-D billboards).
  void ApplyMirror(uint32_t changedBits);

  double GetTime() const { return m_Time; }
  double GetLength() const { return m_Length; }
  int32_t GetAnimeIndex() const { return m_PageIndex; }
  const BBPage* GetPage() const { return m_Page; }
  int32_t GetPartCount() const;
  const BBPart* GetPart(int32_t index) const;
  const BBAnimeFrame* GetFrame() const { return m_Frame; }
  const BBMove* GetMove() const { return m_Move; }
  BBAnimeEntry* GetAnimation() const { return m_Animation; }

  bool GetPageBounds(float* rect);
  bool AppendDraw(BBDrawBatch* batch);
  // The billboard matrices of the draw kinds 1 to 4: laid onto a plane (no camera turn) and
  // facing the camera (the inverse view rotation of the context, or of the device's camera).
  bool BuildMatrices(D3DXMATRIX* plane, D3DXMATRIX* facing, const BBWriteContext* context);

  BBControl_Body* GetManager() const { return m_Manager; }
  BillboardShare* GetMainShare() const { return m_MainShare; }
  Billboard* GetOwner() const { return m_Owner; }
  void SetOwner(Billboard* owner) { m_Owner = owner; }
  const std::vector<BillboardTextureSet*>& GetSets() const { return m_Sets; }
  uint32_t GetPassStamp() const { return m_PassStamp; }
  void SetPassStamp(uint32_t stamp) { m_PassStamp = stamp; }

 private:
  bool Step(double step);
  bool SeekPastLoop(double over, double loopLength, double* again);
  bool EnterFrame(const BBAnimeFrame* frame);
  void SetPage(int32_t page);
  bool UpdateMove(double step);
  bool FinishMove();
  void MoveBy(double factor);
  const std::vector<BBAnimeFrame>* Frames();
  void DeleteMove();

  BBControl_Body* m_Manager;
  BillboardShare* m_MainShare;
  Billboard* m_Owner = nullptr;
  std::vector<BillboardTextureSet*> m_Sets;
  int32_t m_PageIndex = -1;
  const BBPage* m_Page = nullptr;
  BBAnimeEntry* m_Animation = nullptr;
  uint32_t m_PassStamp;
  double m_Time = 0;
  double m_Length = 0;
  const BBAnimeFrame* m_Frame = nullptr;
  BBMove* m_Move = nullptr;
  // While a seek runs a step: where that step leaves the overshoot of a loop's end, which the
  // seek then plays as its next round (instead of a seek nested in it).
  double* m_SeekAgain = nullptr;
  // Seeks running (a marker hook may start another inside one): only the outermost one saves
  // and restores the catch-up bit.
  int32_t m_SeekDepth = 0;
};
