// The message window: the speaker line and the text lines of a page, laid out once per message
// into the 1024x1024 text picture "MSG" and shown through three planes over a translucent band
// at the bottom of the screen, with an optional face picture at the left. The picture holds
// every line twice: in light grey in the upper band (drawn as a shadow and as a mask that
// darken what lies below) and in the line's colour 171 pixels lower (added on top), so the
// text shows bright on a dark outline with a drop shadow. The window fades and slides open and
// closed over 0.2 seconds.
#pragma once
#include <cstdint>

#include "platform/win32/types.h"

class D3DFont;
class D3DPlane;

// The rectangles of the text picture that the planes show and where they stand.
constexpr int kMsgTextureSize = 1024;
constexpr int kMsgBandHeight = 171;
constexpr uint32_t kMsgGrey = 0xFFC0C0C0u;
constexpr float kMsgFadeSeconds = 0.2f;
// User values of MsgPlane_Update.
enum : int { MSG_PLANE_SHADOW = 0, MSG_PLANE_MASK = 1, MSG_PLANE_WORD = 2, MSG_PLANE_BACK = 3 };

// The handler of the message instruction: inserts the words ("#n") once, records the text as
// shown in the backlog, then shows it. Always true (the script goes on).
bool ShowMessageText(const char* text);
// Copies the text into SpeakerName, cut to 63 bytes at a character boundary.
void SetSpeakerName(const char* text);
// Lays the text out on the page: the speaker line first when a speaker is set and the page is
// new, then line after line until the text is used up.
bool MsgShow(const char* text);
// MsgShow of a text whose words are inserted already: the backlog shows its pages as they
// were shown, whatever the words' values are now.
bool MsgShowExpanded(const char* expanded);
// Lays out and draws one line (see MsgLayoutLine); consumed may be null.
void MsgRenderLine(const char* speaker, const char* text, uint32_t* consumed);
// Draws the text literally (never as a format) twice into the current target: in light grey at
// (x, y) and in the colour at (x, y + 171). Without a font nothing is drawn.
void MsgDrawText(int x, int y, D3DFont* font, uint32_t color, const char* text);
// The text with every "#n" replaced by global word n, in a buffer that the next call reuses.
const char* ExpandGlobalWords(const char* text);
// Word n in a buffer that the next call reuses: 0 script variable 9 as a number; 1 the name of
// the equipment record whose id is variable 10; 2 and 3 the short name and the name of that
// gem record. Any other n is logged and gives an empty word, as does a missing record.
const char* GetGlobalWord(int n);
// True when the character at p is longer than one byte.
bool IsDoubleByteChar(const char* p);
// Shows the face picture "bmp\<name>" beside the text (standing on the screen's bottom-left
// corner); null or a name beginning with "*" removes it, and so does a picture that does not
// load.
void SetFacePicture(const char* name);
// Applies the window's open or closed state to its planes at once.
void MsgWindow_Refresh();
// Closes the window at once (no fade) with its auto-mode indicator; with restCursor the mouse
// cursor goes back to the arrow too.
void MsgWindow_Hide(bool restCursor);
// Releases the band; the story frame rebuilds it in the current "WndColor".
void ReleaseMessageBack();
// Replaces the band's vertices: transparent at y 397, the colour from y 429 to the bottom.
void MsgBack_Build(uint32_t color);
// Creates the band when it does not exist (the story frame does so every frame).
void MsgBack_Ensure();
BOOL MsgPlane_Update(D3DPlane* plane, double elapsed, void* user);
BOOL FacePlane_Update(D3DPlane* plane, double elapsed, void* user);
// Draws the window (band, face, then the text planes) when a page holds lines.
void MsgWindow_Draw();
// Releases the text picture, its planes, the band, the face picture and the message font (not
// the ruby font); the next line creates them again.
void MsgWindow_ReleasePictures();
// Releases the ruby font as well (program end).
void MsgWindow_Shutdown();
