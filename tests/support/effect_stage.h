// The headless effect stage: one effect at a time in a fixed little world, for the effect tests,
// their reference pictures and the effect benchmark. The world: a temporary program folder with
// the effect pictures and sounds made by the project's effectart tool and the effect models made
// by its xmodel tool (from tools/demo/models/obj), the device at 800x600, a
// camera looking down on a lit ground grid, a caster and three targets marked on the ground,
// the fixed frame step of 1/60 s, a fixed random seed and a pinned calendar that moves on by
// each frame's step.
//
// A scene names an effect run: what it starts (an effect's creator, or an effect id
// through the dispatcher), and the times at which frames are captured. The scenes are listed in
// effect_stage_scenes.cpp; tests/effects/effect_stage.cpp compares every capture with its
// reference picture in tests/effects/reference/<scene>-<milliseconds>.png, which
// tests/effects/update-references.sh makes. A new effect adds its scene to the list and runs the
// update script.
#pragma once
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "platform/d3dx9/math.h"

class GameFolder;
class EffectStage;

struct EffectStageScene {
  const char* name;
  // Starts the effect on the stage (after the effects were reset and the generator seeded).
  void (*start)(EffectStage& stage);
  // Seconds after the start at which frames are captured, ascending.
  std::vector<double> captures;
  // The frame step the scene runs at.
  double step = 1.0 / 60.0;
};

// Every scene of the stage.
const std::vector<EffectStageScene>& EffectStageScenes();

class EffectStage {
 public:
  static constexpr int kWidth = 800;
  static constexpr int kHeight = 600;
  static constexpr double kStep = 1.0 / 60.0;
  static constexpr uint32_t kSeed = 4601;

  EffectStage();
  ~EffectStage();
  EffectStage(const EffectStage&) = delete;
  EffectStage& operator=(const EffectStage&) = delete;

  // Makes the world; toolsFolder is the build's tools folder (effectart). False with a reason.
  bool Open(const std::string& toolsFolder, std::string* error);
  // Ends every effect and takes the world down.
  void Close();
  bool IsOpen() const { return m_Open; }

  // The places of the world (ground at y = 0).
  D3DXVECTOR3 Caster() const { return D3DXVECTOR3(0.0f, 0.0f, -5.0f); }
  D3DXVECTOR3 Target(int i) const;  // 0 left, 1 middle, 2 right
  static constexpr int kTargetCount = 3;
  D3DXVECTOR3 Centre() const { return D3DXVECTOR3(0.0f, 0.0f, 2.0f); }

  // Ends every effect, seeds the generator, pins the calendar at its start and sets the stage
  // clock to 0.
  void Begin();
  // One frame of the given step: the effects' frame time, the scene with the ground and the
  // effect pass. The stage clock advances by the step.
  void Frame(double step = kStep);
  double Time() const { return m_Time; }

  // Runs the scene from its start: frames of the scene's step until each capture time is reached
  // (the first frame at or past it), handing each capture with its label
  // "<scene>-<milliseconds, four digits>" and the frame's pixels.
  void Run(const EffectStageScene& scene,
           const std::function<void(const std::string& label, const std::vector<uint32_t>& pixels)>& capture);

  // The back buffer as ARGB pixels, top row first.
  std::vector<uint32_t> ReadBack() const;
  // The program folder (a Linux path), and the folder itself for writing fixtures and reading
  // the log.
  const std::string& Folder() const;
  GameFolder* Files() const { return m_pFolder; }

 private:
  void DrawGround();

  bool m_Open = false;
  GameFolder* m_pFolder = nullptr;
  double m_Time = 0.0;
  struct GroundVertex {
    float x, y, z;
    float nx, ny, nz;
    uint32_t color;
  };
  std::vector<GroundVertex> m_Ground;
  std::vector<uint16_t> m_GroundIndices;
};
