// The story mode (game mode 1): the frame that turns the player's input into message advance,
// window hiding, skip and auto mode, counts the story's waits down and runs the script machine;
// its window-message handler (backlog browsing, movie clicks); how scripts start and end
// (ExecScript and the machine's start, end and label hooks, with the stack of game modes);
// the selection menu of the story commands, the movie-end callback and the auto-mode sprite.
#pragma once
#include <cstdint>

#include "platform/win32/types.h"

class ISprite;
class MenuWindow;

// Installs the story's hooks into the script machine (native commands, messages, start, end
// and label events) and the party's script hooks (variables, message lines).
void Story_InstallHooks();

// The 2D drawing states of the story's pictures: point filtering with clamped addressing, the
// texture modulated by the vertex colour, ordinary alpha blending, no fog, lighting or depth.
void Adv_Set2DStates();

// The machine's hooks.
void ScriptStart(const char* file, const char* label);
bool ScriptEnd(const char* file, bool finished);
bool ScriptLabelReached(const char* label, uint32_t offset);
// The label at or before the running frame's position (the save point's resume label); null
// when no script runs.
const char* GetCurrentLabel();
// A log line only while Caps Lock is on, indented two blanks per running frame.
void ScriptTrace(const char* format, ...) __attribute__((format(printf, 1, 2)));

// The message waits for a click (the click-wait command).
void BeginClickWait();
// The end of a message by a click or by skipping: the window closes and the next text starts
// a new page.
void EndMessage(bool resetBalloon);

// The auto-mode sprite: made from "dibo.qja" when missing (tried again every frame until it
// loads); awake while messages wait for clicks, asleep in auto or skip mode.
void AutoIndicator_Create();
void AutoIndicator_Wake();
void AutoIndicator_Sleep();
void AutoIndicator_Show(bool on);
void AutoIndicator_Release();

// The movie-end callback of the movie command: the movie completed (event 1) closes both
// players and leaves dialog-box mode. Always 0.
BOOL StoryMovie_OnEvent(LONG event);

// A story line in the log ("story: ..."): what the story did, step by step.
void StoryLog(const char* format, ...) __attribute__((format(printf, 1, 2)));

// Tests: the story state as at program start (also forgets that the program end was sent).
void Story_ResetForTest();
