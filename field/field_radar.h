// The field's radar and full-screen fade. The radar fills the screen rectangle (600, 0) to
// (800, 200) of the 800x600 screen: the collision ground's outline picture under the scope,
// turned with the camera and shifted with the camera target, four compass marks on a circle of
// 95 pixels, a green cone for every character that looks out for the player, and the player's
// arrow at the centre. 100 pixels stand for the radar range.
#pragma once
#include <cstdint>
#include <vector>

#include "platform/d3dx9/math.h"

class D3DTexture;

// Pixels of the radar.
constexpr float kRadarCentreX = 700.0f;
constexpr float kRadarCentreY = 100.0f;
constexpr float kRadarRadius = 100.0f;
constexpr float kRadarCompassRadius = 95.0f;

// Colours of the radar's outline picture.
constexpr uint32_t kRadarFillColor = 0xFF404040u;
constexpr uint32_t kRadarLineColor = 0xFFFFFFFFu;

// A character's cone on the radar.
struct RADAR_CONE {
  D3DXVECTOR3 position;
  float yaw;         // radians
  float findRadius;  // world units; 0: no cone
};

// What one radar picture shows.
struct RADAR_VIEW {
  int32_t range = 0;                     // world units of the radar's 100 pixels
  D3DTexture* outline = nullptr;         // the ground's top view
  D3DTexture* scope = nullptr;           // "scope.png"
  D3DTexture* compass = nullptr;         // "compass.png": four marks in its quarters
  float outlineOffset[2] = {0, 0};       // where world (0, 0) lies on the outline picture
  float outlineScale = 0;                // outline pixels per world unit
  D3DXVECTOR3 target = D3DXVECTOR3(0, 0, 0);  // the centre: the desired camera target
  float cameraYaw = 0;                   // the scene camera's yaw
  bool hasPlayer = false;
  float playerYaw = 0;
  std::vector<RADAR_CONE> cones;
};

// Makes the radar's pictures: the outline of the global collision mesh (fill and line colours
// above) and the two pictures "scope" and "compass" (shared when already loaded). When all
// succeed the outline is named "RADAR" and backed up for a lost device, and true is answered;
// otherwise every picture made here is released, the pointers cleared and false answered (the
// caller then turns the radar off).
bool Radar_Make(D3DTexture** outline, D3DTexture** scope, D3DTexture** compass, float* offset, float* scale);

// Draws the radar with the current render target. Expects alpha blending on; leaves blending
// off with ONE / ZERO, alpha test off and no texture on stage 0.
void Radar_Draw(const RADAR_VIEW& view);

// One step of the full-screen fade: remaining falls by dt (not below 0) and the rectangle
// (0, 0)-(800, 600) of the target (none: the back buffer) is filled with black at the alpha
// of the fade (direction 0: rising to 255, fading to black; otherwise falling to 0). Nothing
// while duration is 0.
void Radar_DrawFade(double dt, D3DTexture* target, int32_t direction, double duration, double* remaining);
