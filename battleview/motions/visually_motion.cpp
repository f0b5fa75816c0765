/*
 * Plays a command's visual steps on the acting unit and turns the object's keyframe and end counts
 * into OnEvent calls. OnBegin resets the step cursor and calls NextStep. NextStep skips steps,
 * chooses the animation number and end rule, and plays. OnUpdate moves event counts from the
 * object into channels_ every frame; at the end of an animation it adds end events, delivers them
 * through FireEvents and moves to the next step. step_, animation_, nextStep_, channels_ and
 * eventsSeen_ are the state these calls share.
 */
#include "battleview/motions/visually_motion.h"

#include "battle/battle_advance.h"
#include "battle/battle_unit.h"
#include "battle/btl_cmd.h"
#include "battle/hit_effect_record.h"
#include "battleview/objects/motion_name.h"
#include "battleview/objects/motion_timer.h"
#include "rules/visual_records.h"

VISUALLYMOTION::VISUALLYMOTION(BATTLEMAIN* battle, BTLCMD* command) : COMMANDMOTION(battle, command) {}

const char* VISUALLYMOTION::GetClassName() const { return "VISUALLYMOTION"; }

bool VISUALLYMOTION::OnBegin(bool interrupt) {
  if (!COMMANDMOTION::OnBegin(interrupt)) return false;
  nextStep_ = 0;
  if ((visual_->visualFlags & VISUAL_FLAG_START_EFFECT) && unit_) {
    const D3DXVECTOR3 position = unit_->GetPosition();
    // The effect's size is the actor's width plus 1.75; for example, a width of 2 gives 3.75.
    ShowHitEffect(4, position, unit_->GetSize().x + kStartEffectExtraSize, true);
  }
  return NextStep();
}

void VISUALLYMOTION::ClearChannels() {
  for (EVENTCHANNEL& c : channels_) c = EVENTCHANNEL{false, 0};
}

bool VISUALLYMOTION::NextStep() {
  for (;;) {
    // Once out of steps, nextStep_ is pinned at kVisualSteps, so later calls also end at once.
    if (nextStep_ < 0 || nextStep_ >= kVisualSteps || !unit_) {
      nextStep_ = kVisualSteps;
      animation_ = -1;
      step_ = nullptr;
      // The actor holds its last pose.
      if (unit_) unit_->ObjSetAnimating(false);
      return false;
    }
    step_ = &visual_->steps[nextStep_];
    // The first step numbers its animation as step index + base, plus 1 with the flag. Later steps
    // add 1 even when the previous step was skipped. For example, with base 10 and the flag set,
    // step 0 plays 11 and a skipped step 1 makes step 2 play 13.
    if (animation_ < 0)
      animation_ = nextStep_ + visual_->animationBase + ((visual_->visualFlags & VISUAL_FLAG_BASE_PLUS_ONE) ? 1 : 0);
    else if (!(step_->flags & VISUAL_STEP_SAME_NUMBER))
      ++animation_;
    ++nextStep_;
    // The result pop-ups start even for a step that is skipped.
    if ((step_->flags & VISUAL_STEP_SHOW_RESULTS) && command_) command_->ShowResults();
    if (step_->flags & VISUAL_STEP_SKIP) continue;
    MOTIONTIMER rule;
    double hold = 0.0;
    if (step_->flags & VISUAL_STEP_TIMED) {
      // A timed looping step plays value loops, and a timed one-shot ends after value/100 s (150
      // gives 1.5 s). An untimed step plays once, holding value/100 s with HOLD.
      if (step_->flags & VISUAL_STEP_LOOPS)
        MakeRepeatTimer(&rule, step_->value);
      else
        MakeOneShotTimer(&rule, step_->value / 100.0);
    } else {
      MakeRepeatTimer(&rule, 1);
      if (step_->flags & VISUAL_STEP_HOLD) hold = step_->value / 100.0;
    }
    // The object's event counts are cleared so that counts from the previous animation are not
    // read as this one's.
    unit_->ObjClearEvents();
    const MOTIONREQUEST request{MOTION_ACTION, animation_};
    // When the play fails, the loop tries the following step.
    if (unit_->PlayMotion(&request, &rule, hold)) {
      ClearChannels();
      return true;
    }
  }
}

bool VISUALLYMOTION::OnUpdate(const FRAMETIME& t) {
  // The finished flag, not IsFinished: a motion kept unfinished by projectiles or an effect
  // has no steps left to play, and each further update would find the last animation's end
  // again and freeze the actor once more, a step at a time for as long as the shots fly.
  if (!IsBattleAdvance(t) || finished_ || !unit_) return true;
  // Counts are moved from the object and zeroed there, so each event is taken once.
  if (unit_->ObjGetEventTotal() > 0) {
    unit_->ObjSetEventTotal(0);
    for (int32_t channel = 0; channel < kEventChannels; ++channel) {
      const int32_t n = unit_->ObjGetEventCount(channel);
      if (n <= 0) continue;
      channels_[channel].pending = true;
      channels_[channel].count += n;
      unit_->ObjSetEventCount(channel, 0);
      eventsSeen_ = true;
    }
  }
  if (unit_->ObjGetEndCount() > 0) {
    bool endAdded = false;
    for (int32_t channel = 0; channel < kEventChannels; ++channel) {
      // A channel that already had a keyframe event in this step is still pending and gets no end
      // event.
      if (!step_ || !(step_->flags & (VISUAL_STEP_END_EVENT0 << channel)) || channels_[channel].pending) continue;
      channels_[channel].pending = true;
      channels_[channel].count += 1;
      eventsSeen_ = true;
      endAdded = true;
    }
    if (eventsSeen_) {
      FireEvents(endAdded);
      // Once the motion has finished during delivery, no next step starts.
      if (finished_) return true;
    }
    if (!NextStep()) SetFinished(true);
  } else if (eventsSeen_) {
    FireEvents(false);
  }
  return true;
}

bool VISUALLYMOTION::FireEvents(bool endOfAnimation) {
  for (int32_t channel = 0; channel < kEventChannels; ++channel) {
    EVENTCHANNEL& c = channels_[channel];
    if (c.count <= 0) continue;
    --c.count;
    // A channel 1 event that is a voice plays the voice instead of a hit. It clears pending, so
    // the animation's end can still add a hit on that channel.
    if (!endOfAnimation && channel == 1 && step_ && (step_->flags & VISUAL_STEP_VOICE_EVENT1)) {
      c.pending = false;
      if (visual_->motionFlags & VISUAL_SOUND_CHANNEL1_VOICE) PlayActionVoice();
    } else {
      OnEvent(channel);
      // A finish stops the delivery of the remaining channels and leaves eventsSeen_ set.
      if (IsFinished()) return false;
    }
  }
  eventsSeen_ = false;
  return true;
}
