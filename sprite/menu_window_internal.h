// State the menu-window files share among themselves (main thread only).
#pragma once
#include <cstdint>

#include "platform/win32/types.h"

class BaloonWindow;
class MenuWindow;
class D3DTexture;

namespace menu_window_detail {

extern MenuWindow* g_Focus;            // the focused window, or null
extern D3DTexture* g_FramePictures[5]; // the global frame pictures
extern bool g_InputSuppressed;         // raised by every Init until the keys are released
extern int32_t g_BalloonCountdown;     // milliseconds until the balloon of the selection opens
extern double g_PulseTime;             // seconds since the last selection or focus change
extern BaloonWindow* g_Balloon;        // the balloon of the focused window's selection

// Loads the five pictures of a base path into slots ("frame.png" -> frame0.png .. frame4.png);
// null releases them.
void LoadFramePictures(D3DTexture** slots, const char* basePath);
void ReleaseFramePictures(D3DTexture** slots);

// Whether a point lies in a rectangle (left and top inside, right and bottom outside).
inline bool PointIn(const RECT& r, int x, int y) { return x >= r.left && x < r.right && y >= r.top && y < r.bottom; }

}  // namespace menu_window_detail
