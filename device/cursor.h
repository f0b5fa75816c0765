// The game's mouse cursor (hardware or software, from the 32x32 cells of "cursor.png"), the
// cursor's glide toward a target point, dialog-box mode, the FPS overlay and screenshots.
#pragma once
#include <cstdint>

#include "platform/win32/types.h"

struct IDirect3DSurface9;
class D3DTexture;

constexpr int kCursorCell = 32;

// Set by the start-up dialog from "HWCursor" and the device's cursor capabilities.
extern uint32_t g_HardwareCursor;
extern uint32_t g_CursorAutoMove;
extern uint32_t g_CursorSpeed;

int GetCursorShape();
// 5 refreshes the cursor image at once and keeps the shape.
void SetCursorShape(int shape);
bool UpdateCursor();
void ReleaseCursor();
// The software-cursor texture, or null.
D3DTexture* GetSoftwareCursorTexture();
void SetCursorTarget(int x, int y);
void UpdateCursorAutoMove(double step);
void DrawFpsOverlay(int frames, double seconds);
void SetDialogBoxMode(uint32_t on);
HRESULT SaveScreenshot(IDirect3DSurface9* surface);
