// Automation of the program for tests and headless runs: timed input, dialog and message-box
// answers, frame captures as PNG and quitting, read from a small script.
//
// The script comes from the file named by the environment variable KARVO_AUTOMATION (or the
// text of KARVO_AUTOMATION_SCRIPT, lines separated by newlines or ';'). One command a line;
// '#' starts a comment:
//
//   dialog ID CLICK...   the next showing of dialog ID is answered without a window: the
//                        controls CLICK (ids) are clicked in order (2 = Esc when the dialog has
//                        no control 2). Answers of one dialog are used in the order given.
//   msgbox ANSWER        the next message box answers yes, no, ok, cancel, default or a number.
//   at FRAME ACTION      does ACTION when frame FRAME (counted in presents from 1) is presented.
//   after SECONDS ACTION does ACTION once SECONDS have passed since the start; with a plus
//                        sign (after +1.5 ...) the seconds count from the run of the action on
//                        the line before, which must have run first.
//   timeout SECONDS      ends the process with exit code 3 when it still runs then.
//
// Actions: key NAME (down, and up again two frames or 100 ms later; NAME like F3, SPACE,
// ENTER, PAUSE, A, or a combination such as ALT+ENTER or SHIFT+I), keydown NAME, keyup NAME,
// type TEXT, move X Y (client coordinates), click [left|right], wheel N, menu COMMAND (chooses
// the menu item through the menu loop), capture FILE.png (the back buffer of that frame, taken
// right before it is presented, so with the menu bar drawn), close (posts WM_CLOSE to the main
// window, as its close box), quit (close, answering the next message box yes).
//
// Unanswered message boxes show as usual (without a display they answer their default button).
// Every performed action writes a line "automation: ..." to stderr; a capture writes
// "automation: captured frame N to FILE".
#pragma once

// Reads the script from the environment and hooks into the window layer; false when there is
// no script (nothing is hooked) or it does not parse (the bad line is reported on stderr).
bool Automation_Start();
// Parses a script text and hooks in (tests).
bool Automation_StartScript(const char* text);
// Unhooks and forgets the script.
void Automation_Stop();
// The number of frames presented since the start.
int Automation_FrameCount();
