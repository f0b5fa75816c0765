// Extended billboards: a Billboard whose animation labels are resolved through an attached
// controller. The user asks for a label such as "walk"; when the sprite file has no animation
// of exactly that name, the controller picks the variant for the direction in which the
// character is seen on the screen and switches variants by itself when the camera or the
// character turns. The billboard keeps answering the user's label, flags, mirror bit and angle,
// while the real animation label, mirror bit and facing angle follow the direction.
#pragma once
#include <cstdint>
#include <string>

#include "sprite/billboard.h"

class BillExtend;

// The user's label and the mirror bit of the direction shown.
struct BillExtendLabel {
  std::string label;
  uint8_t mirror = 0;
};

// Direction modes of a label.
enum : int32_t {
  BILLEXTEND_MODE_NONE = -1,    // neither the label nor its variants exist
  BILLEXTEND_MODE_PLAIN = 0,    // the label itself exists
  BILLEXTEND_MODE_FOUR = 1,     // variants 1 and 3 ("walk1A", "walk3A"), the others mirrored
  BILLEXTEND_MODE_EIGHT = 2,    // variants 0 to 4, 5 to 7 drawn as mirrored 3 to 1
};

// The controller interface of an extended billboard.
class ExtendController {
 public:
  ExtendController() = default;
  // Detaches itself when still attached.
  virtual ~ExtendController();
  ExtendController(const ExtendController&) = delete;
  ExtendController& operator=(const ExtendController&) = delete;

  // Detaches from a billboard it is attached to, then attaches; false for null.
  virtual bool Attach(BillExtend* billboard);
  // Forgets the billboard; answers 1 (the billboard may delete the controller), 0 to keep
  // the controller alive after the billboard lets go of it.
  virtual int32_t Detach(int32_t deleting);
  virtual int32_t GetDirectionMode(const char* label) = 0;
  virtual const char* GetCurrentLabel(const char* label, int32_t mode) = 0;
  // Computes the direction; nonzero when the label must be switched.
  virtual int32_t UpdateDirection(BillExtendLabel* record, bool keep) = 0;
  // The label to play for the direction computed last, or null.
  virtual const char* GetDirectedLabel(BillExtendLabel* record, bool keep, uint32_t flags, double start) = 0;
  virtual void ApplyAngle() {}
  virtual void OnViewAngle(float) {}
  virtual void SetAngles(float, float) {}
  virtual void OnSetAnime(const char*, uint32_t, double) {}

  BillExtend* GetBillboard() const { return m_Billboard; }

 protected:
  BillExtend* m_Billboard = nullptr;
};

class BillExtend : public Billboard {
 public:
  BillExtend() = default;
  // The controller is deleted unless its Detach answers 0.
  ~BillExtend() override;

  bool SetAnime(const char* label, uint32_t flags, double start) override;
  const char* GetAnimeLabel() override;
  bool IsExistAnime(const char* label) override;
  float GetAngle() override;
  void SetAngle(float angle) override;
  uint32_t* GetFlags() override;
  void SetFlags(const uint32_t* flags) override;
  // Visible only when the direction could be brought up to date: each drawn frame re-evaluates
  // the direction.
  bool FilterVisible(bool visible) override;

  virtual float GetViewAngle();
  virtual void SetViewAngle(float angle);
  // 0 when the label exists itself, else the controller's mode of its variants; -1 for none.
  virtual int32_t GetAnimeMode(const char* label);
  virtual int32_t GetDirectionMode();
  virtual int32_t Refresh(bool keep, uint32_t flags, double start);

  // Replaces the controller: the old one is handed out through previous (or deleted without
  // it) unless its Detach answers 0. False for a null controller or one that refuses to attach.
  bool SetController(ExtendController* controller, ExtendController** previous);
  ExtendController* GetController() const { return m_Controller; }
  float GetAngleOffset() const { return m_AngleOffset; }
  void SetAngleOffset(float offset);
  // Starts the user's label again from the current time with the user's flags.
  int32_t Restart();

  // The Billboard operations themselves, for the controllers.
  static bool BaseIsExistAnime(BillExtend* billboard, const char* label) { return billboard->Billboard::IsExistAnime(label); }
  static void BaseSetFlags(BillExtend* billboard, const uint32_t* flags) { billboard->Billboard::SetFlags(flags); }
  static void BaseSetAngle(BillExtend* billboard, float angle) { billboard->Billboard::SetAngle(angle); }

 private:
  // The Billboard's SetAnime; false when its hooks deleted this billboard (result is its answer).
  bool SetBaseAnime(const char* label, uint32_t flags, double start, bool* result);

  ExtendController* m_Controller = nullptr;
  float m_ViewAngle = 0;
  int32_t m_DirectionMode = BILLEXTEND_MODE_PLAIN;
  BillExtendLabel m_Label;
  uint8_t m_UserMirror = 0;
  uint32_t m_UserFlags = BB_FLAGS_DEFAULT;
  float m_UserAngle = 0;
  float m_AngleOffset = 0;
};
