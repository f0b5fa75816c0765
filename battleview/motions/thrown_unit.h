// THROWNUNIT: a battle unit thrown through the air by a special motion (a monster spitting out
// what it swallowed, or tossing up what it ate): the unit follows a path from where it stands
// to an end point, in an arc, and is put back on its home position when it lands. A record
// destroyed while its unit still flies hides that unit (scale 0) and puts it home.
//
// The record holds the unit itself, with a reference of its own, rather than the command's
// result it was thrown for: a battle torn down in the middle of a throw deletes its commands
// (and their results) and its units in an order of its own, and the record may only go with
// the thrower's motion after both.
#pragma once

#include "engine/frametime.h"
#include "engine/value_curve.h"
#include "platform/d3dx9/math.h"

class BATTLEUNIT;
class COMMAND_RESULT;

class THROWNUNIT {
 public:
  THROWNUNIT() = default;
  // With a unit still in the air: hidden (scale 0) and put home.
  ~THROWNUNIT();
  THROWNUNIT(const THROWNUNIT&) = delete;
  THROWNUNIT& operator=(const THROWNUNIT&) = delete;

  // The result's unit from its position raised by its elevation to the end point at speed /
  // 300 × 50 units a second, the height following an arc of the given height; false without a
  // unit (or while one still flies).
  bool Throw(COMMAND_RESULT* result, const D3DXVECTOR3& end, float speed, float arc);
  // While the path runs the unit follows it (true); then the unit is put home and forgotten
  // (false).
  bool Update(const FRAMETIME& t);

  // The thrown unit, null once it has landed.
  BATTLEUNIT* GetUnit() const { return unit_; }
  const D3DXVECTOR3& GetStart() const { return start_; }
  const D3DXVECTOR3& GetEnd() const { return end_; }
  double GetDuration() const { return duration_; }

 private:
  // Lets the unit go (its reference released).
  void Drop();

  BATTLEUNIT* unit_ = nullptr;
  VALUE_CURVE3 path_;
  D3DXVECTOR3 start_{0.0f, 0.0f, 0.0f};
  D3DXVECTOR3 end_{0.0f, 0.0f, 0.0f};
  double duration_ = 0.0;
};
