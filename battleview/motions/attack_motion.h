// The two plain command motions: STDATTACKMOTION plays a weapon attack (visual kind 10) and
// shows the weapon's sprite ("weapon%02d") swinging at each target it hits; ESCAPEMOTION plays
// an attempt to flee (visual kind 11) and says the record's escape voice when it begins. Both
// play the steps of the command's visual record; STDATTACKMOTION is also the base of several
// special motions.
#pragma once

#include "battleview/motions/visually_motion.h"

class STDATTACKMOTION : public VISUALLYMOTION {
 public:
  STDATTACKMOTION(BATTLEMAIN* battle, BTLCMD* command);
  const char* GetClassName() const override;
  // The weapon sprite at the result's action point, then the command motion's effects.
  bool ShowResultEffects(COMMAND_RESULT* result) override;

 protected:
  // A positive weapon sprite number plays "weapon%02d" once at the action point of the
  // acting unit toward the result's unit, turned to the actor's home facing.
  void ShowWeaponSprite(COMMAND_RESULT* result);
};

class ESCAPEMOTION : public VISUALLYMOTION {
 public:
  ESCAPEMOTION(BATTLEMAIN* battle, BTLCMD* command);
  const char* GetClassName() const override;
  // Begins whether or not the escape voice plays.
  bool OnBegin(bool interrupt) override;
};
