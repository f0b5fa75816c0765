// A billboard: one animated sprite instance, shown either in the 3-D world (render space) or
// on the screen (client space) as its share's kind says. It holds its placement, appearance,
// a flag word, four callback records and the core that plays its animation. Every loaded
// billboard is registered in the billboard manager, which advances and draws it once per
// frame. The class is a base: its virtual operations keep their order, and subclasses append
// theirs. Users create billboards with new, load them and delete them through Delete.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "platform/d3dx9/math.h"
#include "sprite/bbtransform.h"

class BBControl_Body;
class BillboardCore;
class BillboardShare;
class Billboard;
struct tagRECT;

// Callback records: a plain function and a pointer-sized user value passed back as the last
// argument. An empty record answers its caller's default.
typedef int32_t (*BBAdvanceProc)(Billboard* billboard, double step, uintptr_t user);
typedef int32_t (*BBEndProc)(Billboard* billboard, double overshoot, uintptr_t user);
typedef int32_t (*BBMarkerProc)(Billboard* billboard, int32_t marker, uintptr_t user);
typedef int32_t (*BBDestroyProc)(Billboard* billboard, uintptr_t user);
template <typename Proc>
struct BBCallback {
  Proc proc = nullptr;
  uintptr_t user = 0;
};

// Flag word bits.
enum : uint32_t {
  BB_FLAG_VISIBLE = 1u << 0,
  BB_FLAG_ANIMATE = 1u << 1,
  BB_FLAG_MIRROR_X = 1u << 2,
  BB_FLAG_MIRROR_Y = 1u << 3,
  BB_FLAG_PLANE = 1u << 4,        // 3-D: laid onto planes (draw kind 3 or 4) instead of facing the camera
  BB_FLAG_BENT = 1u << 5,         // with BB_FLAG_PLANE: bent at the ground row (kind 4) when not rotated
  BB_FLAG_LOOP = 1u << 6,
  BB_FLAG_CATCH_UP = 1u << 7,     // enter every frame an advance passes
  BB_FLAG_WORLD_VERTICES = 1u << 8,
  BB_FLAG_YAW_PITCH_ROLL = 1u << 9,
  BB_FLAG_GLOW = 1u << 10,
  BB_FLAG_GLOW_HALF = 1u << 11,
  BB_FLAG_ALL = 0xFFFu,
  BB_FLAGS_DEFAULT = 0x43u,
};

// State bits.
enum : uint8_t {
  BB_STATE_LOADED = 1u << 0,
  BB_STATE_3D = 1u << 1,
  BB_STATE_QUIET = 1u << 2,     // markers, advance and end callbacks are not run
  BB_STATE_SILENT = 1u << 3,    // sound events are not played
  BB_STATE_CATCH_UP_SAVED = 1u << 5,
  BB_STATE_REFRESH = 1u << 6,   // frame refresh pending
};

constexpr int32_t kBBBlendLevels = 6;

class Billboard {
 public:
  Billboard();
  // 0
  virtual ~Billboard();
  // 1-8
  virtual bool Load(const char* name, uint32_t flags);
  virtual bool Duplicate(Billboard* source, uint32_t flags);
  virtual bool CopyState(Billboard* source, uint32_t flags);
  virtual bool PrepareTextures();
  virtual BillboardShare* RegistExtraFromAnime(const char* name);
  virtual BillboardShare* RegistExtraFromBillboard(Billboard* other);
  virtual bool UnregistExtraShare(BillboardShare* share);
  virtual bool UnregistAllExtraShares();
  // 9-18
  virtual bool ReplaceTexture(const char* textureName, const char* fileName, BillboardShare* share);
  virtual bool ReplaceTextureAll(const char* textureName, const char* fileName);
  virtual bool ReplaceTextureByFile(const char* name, const char* fileName, BillboardShare* share);
  virtual bool ReplaceTextureByFileAll(const char* name, const char* fileName);
  virtual bool ResetTexture(const char* textureName, BillboardShare* share);
  virtual bool ResetTextureAll(const char* textureName);
  virtual bool ResetTextureByFile(const char* name, BillboardShare* share);
  virtual bool ResetTextureByFileAll(const char* name);
  virtual bool ResetTextures(BillboardShare* share);
  virtual bool ResetTexturesAll();
  // 19
  virtual void Delete();
  // 20-29
  virtual bool SetAnime(const char* label, uint32_t flags, double start);
  virtual const char* GetAnimeLabel();
  virtual bool IsExistAnime(const char* label);
  virtual int32_t GetStoreAnimeCount();
  virtual const char* GetStoreAnime(int32_t index);
  virtual double GetAnimeTime();
  virtual bool SetAnimeTime(double seconds);
  virtual double GetAnimeLength();
  virtual int32_t GetAnimeIndex();
  virtual float GetAngle();
  // 30-39
  virtual bool SetRenderPosition(const D3DXVECTOR3& p);
  virtual bool SetClientPosition(const D3DXVECTOR3& p);
  virtual bool SetScreenPosition(const D3DXVECTOR3& p);
  virtual bool SetPosition(const D3DXVECTOR3& p);
  virtual bool SetOwnPosition(const D3DXVECTOR3& p);
  virtual bool SetScale(float s);
  virtual bool SetScaleXY(float sx, float sy);
  virtual bool SetRotation(const D3DXVECTOR3& radians);
  virtual void SetMatrix(const D3DXMATRIX& m);
  virtual void SetAngle(float angle);
  // 40-44
  virtual void SetBlendMode(int32_t mode);
  virtual void SetColour(uint32_t argb);
  virtual void SetRenderNo(int32_t n);
  virtual void SetDepth(float depth);
  virtual uint32_t* GetFlags();
  // 45-56
  virtual bool IsFlag0();
  virtual bool IsFlag1();
  virtual bool IsFlag2();
  virtual bool IsFlag3();
  virtual bool IsFlag4();
  virtual bool IsFlag5();
  virtual bool IsFlag6();
  virtual bool IsFlag7();
  virtual bool IsFlag8();
  virtual bool IsFlag9();
  virtual bool IsFlag10();
  virtual bool IsFlag11();
  // 57
  virtual void SetFlags(const uint32_t* flags);
  // 58-69
  virtual void SetFlag0(bool on);
  virtual void SetFlag1(bool on);
  virtual void SetFlag2(bool on);
  virtual void SetFlag3(bool on);
  virtual void SetFlag4(bool on);
  virtual void SetFlag5(bool on);
  virtual void SetFlag6(bool on);
  virtual void SetFlag7(bool on);
  virtual void SetFlag8(bool on);
  virtual void SetFlag9(bool on);
  virtual void SetFlag10(bool on);
  virtual void SetFlag11(bool on);
  // 70-76
  virtual void OnAdvance(double step, bool animate);
  virtual bool FilterVisible(bool visible);
  virtual void OnAnimeEnd(double overshoot);
  virtual void OnMarker(int32_t marker);
  virtual bool IsAnimating();
  virtual void SetAnimating(bool on);
  virtual void DumpRow();

  Billboard(const Billboard&) = delete;
  Billboard& operator=(const Billboard&) = delete;

  // Used by the manager's load and duplicate.
  bool Setup(BillboardShare* share, BillboardCore* core, const char* name, bool is3D, uint32_t flags);
  void SetPairA(BBAdvanceProc proc, uintptr_t user);
  void SetPairB(BBEndProc proc, uintptr_t user);
  void SetPairC(BBMarkerProc proc, uintptr_t user);
  BBCallback<BBAdvanceProc>& AdvanceCallback() { return m_Advance; }
  BBCallback<BBEndProc>& EndCallback() { return m_End; }
  BBCallback<BBMarkerProc>& MarkerCallback() { return m_Marker; }
  BBCallback<BBDestroyProc>& DestroyCallback() { return m_Destroy; }
  void SetAlpha(int32_t alpha);
  float GetDepthBias(int32_t level) const;
  void SetDepthBias(int32_t level, float bias);

  // Placement getters.
  void GetRenderPosition(D3DXVECTOR3* out);
  void GetClientPosition(D3DXVECTOR3* out);
  void GetScreenPosition(D3DXVECTOR3* out);
  void GetPosition(D3DXVECTOR3* out);
  void GetOwnPosition(D3DXVECTOR3* out);
  float GetScale() { return m_Transform.Scale().GetUniform(); }
  D3DXVECTOR2 GetScaleXY() { return m_Transform.Scale().GetXY(); }
  D3DXVECTOR3 GetRotation() { return m_Transform.Rotation().Get(); }
  const D3DXMATRIX& GetMatrix() const { return m_OwnMatrix; }
  void ResetMatrix();
  void ResetDepth();
  const D3DXMATRIX& GetWorldMatrix() { return m_Transform.GetMatrix(); }
  const D3DXMATRIX& GetPositionMatrix() { return m_Transform.Position().GetMatrix(); }
  const D3DXMATRIX& GetRotationMatrix() { return m_Transform.Rotation().GetMatrix(); }
  const D3DXMATRIX& GetScaleMatrix() { return m_Transform.Scale().GetMatrix(); }
  const D3DXMATRIX& GetAngleMatrix() const { return m_AngleMatrix; }
  bool HasPosition() { return !m_Transform.Position().IsIdentity(); }
  bool HasScale() { return !m_Transform.Scale().IsIdentity(); }
  bool IsRotated() { return !m_Transform.Rotation().IsIdentity(); }
  // The shown page's rectangle {left, top, right, bottom} in client or screen space; false when
  // the billboard is invisible or has no core.
  bool GetPageBoundsClient(float* rect);
  bool GetPageBoundsScreen(float* rect);
  // GetPageBoundsScreen truncated toward zero (screen space despite the name).
  bool GetClientRect(tagRECT* out);
  bool GetClientRectRaw(tagRECT* out);
  // Page points of the sprite file (pixels); (NaN, NaN) when missing.
  int32_t GetPointCount(int32_t page);
  bool GetPoint(int32_t page, int32_t index, float* x, float* y);
  bool GetPoints(int32_t page, std::vector<D3DXVECTOR2>* out);
  bool GetPointClientPosition(int32_t page, int32_t index, D3DXVECTOR3* out);
  bool GetPointRenderPosition(int32_t page, int32_t index, D3DXVECTOR3* out);
  bool GetPointScreenPosition(int32_t page, int32_t index, D3DXVECTOR3* out);
  bool GetPointClientPositions(int32_t page, std::vector<D3DXVECTOR3>* out);
  bool GetPointRenderPositions(int32_t page, std::vector<D3DXVECTOR3>* out);
  bool GetPointScreenPositions(int32_t page, std::vector<D3DXVECTOR3>* out);

  // Field getters.
  uint32_t GetUserWord() const { return m_UserWord; }
  void SetUserWord(uint32_t w) { m_UserWord = w; }
  BBControl_Body* GetManager() const { return m_Manager; }
  BillboardShare* GetShare() const { return m_Share; }
  BillboardCore* GetCore() const { return m_Core; }
  const char* GetName() const { return m_Name.c_str(); }
  int32_t GetBlendMode() const { return m_BlendMode; }
  uint32_t GetColour() const { return m_Colour; }
  int32_t GetRenderNo() const { return m_RenderNo; }
  float GetDepth() const { return m_Depth; }
  bool Is3D() const { return (m_State & BB_STATE_3D) != 0; }
  bool IsLoaded() const { return (m_State & BB_STATE_LOADED) != 0; }
  // Loaded with a share: the billboard can start animations and be drawn.
  bool IsReady() const { return IsLoaded() && m_Share != nullptr; }
  uint8_t GetState() const { return m_State; }
  void SetStateBits(uint8_t bits, bool on) { m_State = on ? (uint8_t)(m_State | bits) : (uint8_t)(m_State & ~bits); }
  uint32_t GetFlagWord() const { return m_Flags; }
  BBTransformHolder& Transform() { return m_Transform; }
  // The core's current page (-1 none).
  int32_t GetPageIndex();

  // Make a billboard and run Load, Duplicate or CopyState on it; on failure it is deleted and
  // null answered. A null billboard or argument answers null and leaves the billboard alone.
  static Billboard* LoadOrDelete(Billboard* billboard, const char* name, uint32_t flags);
  static Billboard* DuplicateOrDelete(Billboard* billboard, Billboard* source, uint32_t flags);
  static Billboard* CopyStateOrDelete(Billboard* billboard, Billboard* source, uint32_t flags);

 private:
  bool SetFlagBit(int bit, bool on);
  D3DXVECTOR3 ConvertRenderToClient(const D3DXVECTOR3& p);
  D3DXVECTOR3 ConvertClientToRender(const D3DXVECTOR3& p);

  uint32_t m_UserWord = 0;
  BBControl_Body* m_Manager;
  BillboardShare* m_Share = nullptr;
  std::string m_Name;
  std::string m_Label;
  int32_t m_BlendMode = 0;
  uint32_t m_Colour = 0xFFFFFFFFu;
  D3DXMATRIX m_OwnMatrix;
  float m_Angle = 0;
  D3DXMATRIX m_AngleMatrix;
  int32_t m_RenderNo = 0;
  float m_Depth;
  float* m_DepthBias = nullptr;
  BBCallback<BBAdvanceProc> m_Advance;
  BBCallback<BBEndProc> m_End;
  BBCallback<BBMarkerProc> m_Marker;
  BBCallback<BBDestroyProc> m_Destroy;
  uint32_t m_Flags = BB_FLAGS_DEFAULT;
  uint8_t m_State = BB_STATE_3D;
  BBTransformHolder m_Transform;
  BillboardCore* m_Core = nullptr;

  friend class BillboardCore;
};

// The depth offsets per blend level of a billboard without a table of its own.
extern const float kBBDefaultDepthBias[kBBBlendLevels];
