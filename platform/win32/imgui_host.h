// Internal: a Dear ImGui context with its SDL window and GL context (dialogs), and the shared
// font set-up (the Japanese font for Shift-JIS texts).
#pragma once

union SDL_Event;
struct ImGuiHost;
struct ImDrawData;

// A window of the given client size at a screen position; null when no window or GL context
// can be made. The GL context that was current before is current again after every call.
ImGuiHost* ImGuiHost_Create(const char* titleUtf8, int x, int y, int width, int height);
void ImGuiHost_Destroy(ImGuiHost* host);
// Starts a frame: the host's ImGui context becomes current. False when the host is unusable.
bool ImGuiHost_BeginFrame(ImGuiHost* host);
// Renders and shows the frame, then restores the previous GL context.
void ImGuiHost_EndFrame(ImGuiHost* host);
// An event of the host's window (true: taken).
bool ImGuiHost_HandleEvent(ImGuiHost* host, const SDL_Event* event);
bool ImGuiHost_CloseRequested(ImGuiHost* host);
// Where the window's client area stands on the screen now (the user may have moved it).
bool ImGuiHost_GetPosition(ImGuiHost* host, int* x, int* y);
// In the current context's frame: Enter or keypad Enter went down as a plain keystroke (one
// made with Alt is the program's full-screen switch, also once Alt is let go first).
bool ImGuiHost_EnterPressed();
// Adds the Japanese font (or ImGui's own when none is found) to the current context's atlas.
void ImGuiHost_AddFonts(float pixelSize);

// Overlays drawn with ImGui into the picture a device is about to present (the menu bar, a
// message box shown in the game window): the size of the colour attachment of the bound draw
// framebuffer (false for the window's own framebuffer or an attachment that is not a texture),
// and the draw lists turned upside down for it (picture row y goes to GL row y, as the back
// buffer keeps its top row at GL row 0).
bool ImGuiHost_BoundTargetSize(int* width, int* height);
void ImGuiHost_FlipDrawData(ImDrawData* data, float height);
