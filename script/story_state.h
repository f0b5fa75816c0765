// The story mode's state: one set of globals shared by the story frame, the message window,
// the backlog, the voices, the story pictures and the story commands, and the stack of game
// modes that script starts push and script ends pop. Main thread only.
#pragma once
#include <cstdint>
#include <deque>
#include <list>

class D3DFont;
class D3DPlane;
class D3DTexture;
class DSSound;
class ISprite;
class BaloonWindow;

// Script variables with a fixed meaning.
constexpr uint32_t STORY_VAR_RESULT = 9;     // the result register of commands, menus and screens
constexpr uint32_t STORY_VAR_ITEM_DATA = 10; // the data value of a chosen menu item
constexpr uint32_t STORY_VAR_MUSIC = 11;     // the number of the background music that plays

// The stack of game modes; back() is the top (the mode a script end returns to).
extern std::deque<int32_t> ModeStack;

// ---- The story frame ----
extern uint32_t ClickWait;         // the script waits for the player to advance the message
extern uint32_t WaitMs;            // timed wait still to run, in milliseconds
extern uint32_t SkipMode;          // message skip switched on from the main menu or F3
extern uint32_t SkipActive;        // skip is in effect during this frame
extern uint32_t SkipDisabled;      // the script forbids skipping
extern uint32_t AutoMode;          // messages advance by themselves
extern uint32_t MenuLoadEnabled;   // File > Load
extern uint32_t MenuSaveEnabled;   // File > Save
extern uint32_t MenuTitleEnabled;  // File > return to the title (40012)
extern uint32_t MsgWindowVisible;  // the message window is shown
extern float MsgWindowFade;        // seconds left of the window's open or close effect
extern int32_t BusyCount;          // cross-fades and balloons in progress; no script runs above 0
extern BaloonWindow* StoryBalloon; // the balloon a script command shows, or null
extern uint32_t ReleaseBaseOnLeave;  // leaving the story mode releases the BASE picture too
extern uint32_t ChoiceCancelable;  // the open selection menu may be cancelled
extern ISprite* AutoIndicator;     // the sprite that shows auto mode, or null

// ---- The message window ----
constexpr int kSpeakerNameSize = 64;
extern char SpeakerName[kSpeakerNameSize];  // empty: no speaker line
// -1: no page; 0: the next line starts a new page; n > 0: n lines are on the page.
extern int32_t MsgLine;
extern uint32_t MsgAutoWait;       // auto-mode display time of the current page, milliseconds
extern D3DTexture* MsgTexture;     // "MSG": the 1024x1024 text picture
extern D3DPlane* MsgShadowPlane;   // "MSG SHADOW"
extern D3DPlane* MsgMaskPlane;     // "MSG MASK"
extern D3DPlane* MsgWordPlane;     // "MSG WORD"
extern D3DPlane* MsgBackPlane;     // "MSG BACK": the translucent band
extern D3DPlane* FacePlane;        // the face picture, or null
extern D3DFont* MsgFont;
extern D3DFont* RubyFont;

// ---- The voices ----
extern DSSound* VoiceSound;        // the story's one voice, or null

// ---- Times the story frame counts down for the story pictures (seconds) ----
extern double QuakeTime;
extern double BaseMoveTime;

// ---- The looping sound-effect channels of the story commands ----
extern std::list<DSSound*> StorySounds;


// The settings dialog's voice volume slider is usable (1 at start).
extern uint32_t g_StoryVoiceAvailable;
