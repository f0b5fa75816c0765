// COMMANDMOTION: the motion that plays one battle command on its acting unit. It keeps the
// command and its visual record and turns each event its subclasses deliver (OnEvent, from
// keyframe channels, projectile arrivals or effect timers) into one hit: the combo counter
// advances, and every result the motion accepts shows a hit effect, plays the hit sound,
// shakes the camera, plays reaction voices and starts the target's DAMAGE or DEFENSE
// reaction. It also plays the action's sound and voices and applies the two camera requests
// the battle command prepared. The battle command's factory builds its subclasses by the
// record's visual kind; a unit acting out its own command ignores hit reactions on itself.
#pragma once
#include <cstdint>

#include "battleview/camera/camera_request.h"
#include "battleview/motions/motion_data.h"

class BTLCMD;
class COMMAND_RESULT;
class UNIT_STATUS;
struct BtVisual;

// Sound flags of the visual record.
enum : uint32_t {
  VISUAL_SOUND_TWO_VARIANTS = 0x1,   // the action voice has variants "A" and "B"
  VISUAL_SOUND_VOICE_AT_BUILD = 0x2, // the command's factory plays the action voice
  VISUAL_SOUND_NO_BEGIN_VOICE = 0x4, // no action voice when the motion begins
  VISUAL_SOUND_CHANNEL1_VOICE = 0x8, // channel-1 voice events play the action voice
};
// Record flags of the visual record.
enum : uint32_t {
  VISUAL_FLAG_BASE_PLUS_ONE = 0x1,
  VISUAL_FLAG_START_EFFECT = 0x4,
  VISUAL_FLAG_NO_CAMERA = 0x800,
};

class COMMANDMOTION : public FINFLGMOTION {
 public:
  COMMANDMOTION(BATTLEMAIN* battle, BTLCMD* command);

  const char* GetClassName() const override;
  // The hit count restarts, the camera requests are applied (once); then the action voice,
  // or for an enemy speaker a generic battle cry (kinds 33 to 36).
  bool OnBegin(bool interrupt) override;
  // Drops a DAMAGEMOTION of its own unit; otherwise waits.
  int32_t CompareWith(MOTIONDATA* other) override;

  // Filled by the command's factory before the motion is queued.
  void SetCameraRequestA(const CAMERAREQUEST& request) { requestA_ = request; }
  void SetCameraRequestB(const CAMERAREQUEST& request) { requestB_ = request; }

  // The operations of the command motion, in slot order.
  // The action voice: the first call (and, with two variants, the second); true whenever the
  // record has a voice.
  virtual bool PlayActionVoice();
  virtual void FlushCameraRequests();
  virtual void FlushCameraRequestA();
  virtual void FlushCameraRequestB();
  // One hit on every accepted result; true while the motion is not finished.
  virtual bool OnEvent(int32_t channel);
  // The combo counter: on the first hit reset (a single target) or the command's chain.
  virtual bool CountHit();
  virtual bool AcceptTarget(int32_t channel, COMMAND_RESULT* result);
  // A landed hit: one more combo hit and the target's DAMAGE reaction.
  virtual bool ApplyDamage(COMMAND_RESULT* result);
  // A fended-off hit that lands: the target's DEFENSE reaction.
  virtual bool ApplyOther(COMMAND_RESULT* result);
  // The action sound or voice; on the first event a fallback cry for some actions.
  virtual bool OnEventCount();
  virtual bool PlayActionSound();
  virtual bool PlayReactionVoices(COMMAND_RESULT* result);
  virtual bool PlayHitVoices(COMMAND_RESULT* result, bool actor, bool target);
  // Hit effect, hit sound, camera shake, reaction voices.
  virtual bool ShowResultEffects(COMMAND_RESULT* result);
  virtual bool PlayHitSound(COMMAND_RESULT* result);
  virtual void SpawnHitEffect(COMMAND_RESULT* result);
  virtual bool ShakeCamera();

  BTLCMD* GetCommand() const { return command_; }
  const BtVisual* GetVisual() const { return visual_; }
  int32_t GetHitCount() const { return hitCount_; }
  int32_t GetEventCount() const { return eventCount_; }
  int32_t GetVoiceCount() const { return voiceCount_; }
  bool IsReactionVoicePlayed() const { return reactionVoicePlayed_; }
  const CAMERAREQUEST& GetCameraRequestA() const { return requestA_; }
  const CAMERAREQUEST& GetCameraRequestB() const { return requestB_; }

 protected:
  // The acting unit's status (null without a command).
  UNIT_STATUS* User() const;
  void FlushCameraRequest(CAMERAREQUEST& request);

  BTLCMD* command_;
  // Never null: a command without a record reads an empty one.
  const BtVisual* visual_;
  int32_t hitCount_ = 0;
  int32_t eventCount_ = 0;
  int32_t voiceCount_ = 0;
  bool reactionVoicePlayed_ = false;
  CAMERAREQUEST requestA_;
  CAMERAREQUEST requestB_;
};
