// Movement motions: MOVEMOTION moves a battle unit from where it stands to a target point along
// a path of animated values while playing a run animation; DASHMOTION moves in a straight line,
// JUMPMOTION adds a parabolic arc. The unit makes them to walk home after an action and to
// approach its target. A unit that turns to run faces the target and plays RUN; one that keeps
// its facing plays DASH toward points less than 90 degrees off its home facing and BACK
// otherwise (FAINTEX while it stands in FAINTEX). The duration is the horizontal distance over
// the speed. Moves are never interrupted; an end by the scheduler leaves the unit exactly on the
// target, facing home.
#pragma once
#include <cstdint>

#include "battleview/camera/camera_request.h"
#include "battleview/motions/motion_data.h"
#include "platform/d3dx9/math.h"

class VALUE_CURVE3;

class MOVEMOTION : public FINFLGMOTION {
 public:
  MOVEMOTION(BATTLEMAIN* battle, BATTLEUNIT* unit, const D3DXVECTOR3& target, const CAMERAREQUEST& request,
             float speed, bool blocking);
  // Deletes the path.
  ~MOVEMOTION() override;

  const char* GetClassName() const override;
  bool OnUpdate(const FRAMETIME& t) override;
  bool IsBlocking() override;
  int32_t CompareWith(MOTIONDATA* other) override;
  void OnEnd(bool replaced, int32_t reason) override;

  const D3DXVECTOR3& GetStart() const { return start_; }
  const D3DXVECTOR3& GetTarget() const { return target_; }
  float GetSpeed() const { return speed_; }
  int32_t GetMotionId() const { return motionId_; }
  const CAMERAREQUEST& GetCameraRequest() const { return camera_; }

 protected:
  // The part of the begin every move shares (after the FINFLGMOTION hook): start point, run
  // animation and facing, the old path dropped, the camera request applied once.
  void BeginMove();
  // The straight path from the start to the target over the duration; answers the duration.
  double MakeStraightPath();

  D3DXVECTOR3 start_{0.0f, 0.0f, 0.0f};
  D3DXVECTOR3 target_;
  float speed_;
  int32_t motionId_ = 1;
  VALUE_CURVE3* path_ = nullptr;
  CAMERAREQUEST camera_;
  bool blocking_;
};

class DASHMOTION : public MOVEMOTION {
 public:
  using MOVEMOTION::MOVEMOTION;
  const char* GetClassName() const override;
  bool OnBegin(bool interrupt) override;
};

class JUMPMOTION : public MOVEMOTION {
 public:
  JUMPMOTION(BATTLEMAIN* battle, BATTLEUNIT* unit, const D3DXVECTOR3& target, const CAMERAREQUEST& request,
             float speed, bool blocking, float arcHeight);
  const char* GetClassName() const override;
  // The straight path with an arc of the height on the vertical axis (highest half way).
  bool OnBegin(bool interrupt) override;
  float GetArcHeight() const { return arcHeight_; }

 private:
  float arcHeight_;
};
