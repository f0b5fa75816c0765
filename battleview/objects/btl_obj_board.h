// BTLOBJBOARD: the battle character object drawn as a sprite board, a BillExtend showing the
// sprite set "ch%04d.qja" of a character number, or the 3-D sprite files the battle's
// extra-sprite database lists for that number. It turns motion requests into animation labels
// with facing suffixes (or leaves them bare for the board's direction controller), keeps the
// billboard's flags in step with the show counters and feeds the motion bookkeeping from the
// billboard's hooks: the end of each animation pass counts a loop, each marker an event on the
// channel of its index.
//
// Every board stands in one registry with two counts of its own, so that the battle can freeze
// (switch A) or hide (switch B) every board at once, for instance while a battle script event
// runs, and give each board back exactly what it took.
//
// Boards are started only by loading (Start answers false) and have no reference count: Release
// destroys the board at once.
#pragma once
#include <cstdint>

#include "battle/btl_base_system.h"
#include "battleview/objects/btl_obj.h"

class BillExtend;
class ExtendController;

class BTLOBJBOARD : public BTLOBJ, public BTLBASESYSTEM {
 public:
  // Registers the board and applies the current hide switches to it.
  explicit BTLOBJBOARD(BATTLEMAIN* battle);
  // Deletes the billboard and leaves the registry.
  ~BTLOBJBOARD() override;

  // SYSTEM_BASE
  int32_t Release() override;
  const char* GetClassName() const override;
  bool Start() override;
  bool DoStart() override;
  bool OnStart() override;
  void OnStop(int reason) override;
  void OnActivate() override;
  void OnDeactivate() override;
  bool OnUpdate(const FRAMETIME& t) override;

  // BTLOBJ
  bool Load(const char* name, float size) override;
  bool IsReady() override;
  bool PlayMotion(const MOTIONREQUEST* request, const MOTIONTIMER* rule, double hold) override;
  bool HasAnimation(const char* label) override;
  double GetMotionTime() override;
  const D3DXVECTOR3* GetPosition() override;
  void SetPosition(const D3DXVECTOR3* position) override;
  float GetAngle() override;
  void SetAngle(float radians) override;
  void SetMirrored(bool mirrored) override;
  const D3DXVECTOR2* GetScale() override;
  void SetScale(const D3DXVECTOR2* scale) override;
  void SetSize(float size) override;
  float GetDepthBias(int32_t level) override;
  void SetDepthBias(int32_t level, float offset) override;
  int32_t GetAlpha() override;
  void SetAlpha(int32_t alpha) override;
  void SetAnimating(bool on) override;
  void SetVisible(bool on) override;
  void OnMotionTimer(bool running, bool ruleRunning, bool holdRunning) override;

  // The board's own virtual operations.
  // Loads the sprite set of a character number; facing true shows fixed suffixes mirrored.
  virtual bool LoadById(int32_t id, bool facing, float size);
  // Builds the sprite set of another number while the old one still shows; on success swaps it
  // in with the old billboard's state. False (the old one kept) when it cannot be loaded.
  virtual bool ChangeSpriteSet(int32_t id, bool facing);
  virtual bool SetMotionTime(double seconds);

  // The longer of the end rule's and the hold rule's durations (a loop rule lasts its count of
  // animation lengths); 0 without billboard.
  double GetMotionDuration();
  // Attaches another direction controller to the billboard; false without billboard.
  bool SetController(ExtendController* controller, ExtendController** previous);

  // Set by the creator before loading: labels the direction controller can resolve are shown
  // without a facing suffix.
  void SetDirectional(bool on) { directional_ = on; }
  bool IsDirectional() const { return directional_; }
  int32_t GetSpriteSet() const { return spriteSet_; }
  int32_t GetFacing() const { return facing_; }
  bool Is3DSprite() const { return is3DSprite_; }
  BillExtend* GetBillboard() const { return billboard_; }

 private:
  // The billboard flags of every load and motion start: visible and animate from the counters,
  // the plane bits for 2-D sprite files.
  uint32_t BoardFlags() const;
  // The billboard of a character number (extra database first, else "ch%04d.qja"), with its
  // size and a direction controller; null when it cannot be loaded. *is3D tells which.
  BillExtend* BuildById(int32_t id, float size, bool* is3D);
  // The load protocol around an own load.
  bool FinishLoad(bool loaded);
  void DeleteBillboard();
  void ClearHooks();
  void InstallHooks();

  int32_t spriteSet_ = -1;
  BillExtend* billboard_ = nullptr;
  int32_t facing_ = -1;
  bool directional_ = false;
  bool is3DSprite_ = false;
  D3DXVECTOR3 positionCache_{0.0f, 0.0f, 0.0f};
  D3DXVECTOR2 scaleCache_{1.0f, 1.0f};
};

// The board registry's hide switches. SetGlobalHide first gives back what the switches took
// (ClearGlobalHide), then for A lowers every board's animation counter until the board stops
// animating (at least once), for B its visibility counter until it is hidden, counting what it
// lowered per board. ClearGlobalHide gives each board back exactly its counts.
void SetGlobalHide(bool a, bool b);
void ClearGlobalHide(bool a, bool b);
bool IsGlobalHideA();
bool IsGlobalHideB();
// The registered boards (tests and reports).
int32_t GetBoardCount();
// A board's hide counts; false when it is not registered.
bool GetBoardHideCounts(const BTLOBJBOARD* board, int32_t* hideA, int32_t* hideB);
