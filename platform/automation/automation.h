// Automation of the program for tests and headless runs: timed input, dialog and message-box
// answers, frame captures as PNG and quitting, read from a small script.
//
// The script comes from the file named by the environment variable KARVO_AUTOMATION (or the
// text of KARVO_AUTOMATION_SCRIPT, lines separated by newlines or ';'). One command a line;
// '#' starts a comment:
//
//   dialog ID STEP...    the next showing of dialog ID is answered without a window by its
//                        steps, in order, until one ends the dialog (else it ends with -1):
//                          N        clicks control N of the dialog or of the page shown in it
//                                   (2 = Esc when there is no control 2)
//                          N=V      drags track bar N to V and lets go (TB_THUMBTRACK, then
//                                   TB_ENDTRACK); selects item V of a combo or list box, tab V
//                                   of a tab control; sets a check box or radio button to V
//                                   (0 or 1), clicking it only when its state differs
//                          ?N       reports control N: "automation: dialog ID control N:
//                                   position P checked C selection S enabled E visible V text
//                                   "T"" (or "... control N missing")
//                          ?clipboard  reports the clipboard's text: "automation: clipboard
//                                   "T"" (or "automation: clipboard empty")
//                          >N       moves the pointer onto the centre of control N (of the
//                                   dialog or of the page shown in it), as the dialog's window
//                                   would: the controls hear WM_MOUSEMOVE; >0 moves it out of
//                                   the dialog
//                          @X,Y     moves the dialog's window to (X, Y), as the user would by
//                                   its caption
//                          ?place   reports where the dialog's window stands: "automation:
//                                   dialog ID place LEFT TOP RIGHT BOTTOM"
//                        Reported texts are the bytes as they are (Shift-JIS), with \r, \n,
//                        \t, \\, \" and \xNN for the rest. Answers of one dialog are used
//                        in the order given.
//   msgbox ANSWER        the next message box answers yes, no, ok, cancel, default or a number.
//   at FRAME ACTION      does ACTION when frame FRAME (counted in presents from 1) is presented.
//   after SECONDS ACTION does ACTION once SECONDS have passed since the start; with a plus
//                        sign (after +1.5 ...) the seconds count from the run of the action on
//                        the line before, which must have run first (for the first action,
//                        from the start). A capture due by time waits for the next present.
//   timeout SECONDS      ends the process with exit code 3 when it still runs then.
//   adapter no-windowed  the Direct3D adapter renders full screen only (from the start).
//   messagebox window    message boxes are not answered unseen: they show in the game window
//                        as a player sees them (also without a display), and each "msgbox"
//                        answer clicks its button there once the box has been presented
//                        three times ("automation: message box "TEXT" shown in the window,
//                        clicking N"); without a display a box with no answer left gets Enter.
//   framestep MS         every frame advances the game by MS milliseconds (above 0, at most
//                        1000), whatever time it took: runs replay alike frame by frame.
//                        Presents are then not held to the display's refresh; sounds play by
//                        the presented frames (the sound device's stepped mixing), and a key
//                        or click is held for its two frames however long they take.
//   seed N               the game's random numbers start from seed N (0 ... 4294967295)
//                        rather than from the clock, and the calendar clock (the date and
//                        time the game reads) stands at 2001-01-01 00:00:00 UTC at the start
//                        and advances by the fixed frame step at every present.
//   frametimes FILE      one line "MS LABEL" a present: the milliseconds since the present
//                        before and the label the program gave that frame (its game mode),
//                        written to FILE when the automation stops (the program ends).
//
// Actions: key NAME (down, and up again two frames or 100 ms later; NAME like F3, SPACE,
// ENTER, PAUSE, A, or a combination such as ALT+ENTER or SHIFT+I), keydown NAME, keyup NAME,
// type TEXT, move X Y (client coordinates), click [left|right], wheel N, menu COMMAND (chooses
// the menu item through the menu loop), focus in|out (the window gains or loses the focus, as
// Alt+Tab back and away), state (reports the focus window: "automation: frame N: window
// minimized M fullscreen F menu B", then "automation: frame N: pop-up menu open P" and
// "automation: frame N: window icon I", the resource id of its class's icon, 0 for none),
// capture FILE.png (the back buffer of that frame, taken
// right before it is presented, so with the menu bar drawn), close (posts WM_CLOSE to the main
// window, as its close box), quit (close, answering the next message box yes).
//
// A line that does not parse (an unknown command or action, a number that is not a whole
// number, negative seconds, a key name SDL does not know) rejects the whole script.
// Unanswered message boxes show as usual (without a display they answer their default button).
// Every performed action writes a line "automation: ..." to stderr; a capture writes
// "automation: captured frame N to FILE".
#pragma once
#include <cstdint>

// Reads the script from the environment and hooks into the window layer; false when there is
// no script (nothing is hooked) or it does not parse (the bad line is reported on stderr).
bool Automation_Start();
// True when the environment names a script (KARVO_AUTOMATION_SCRIPT, or a non-empty
// KARVO_AUTOMATION), whether or not it starts.
bool Automation_Requested();
// Parses a script text and hooks in (tests).
bool Automation_StartScript(const char* text);
// Unhooks and forgets the script.
void Automation_Stop();
// The number of frames presented since the start.
int Automation_FrameCount();
// Tests: the seconds since the start come from `seconds` (null: the real clock).
void Automation_SetClock(double (*seconds)());
// The game's step per frame in seconds that the script fixes ("framestep"), or 0.
double Automation_FrameStep();
// The random seed the script fixes ("seed"): false when it fixes none.
bool Automation_RandomSeed(uint32_t* seed);
// Labels the frame being drawn for "frametimes" (the program passes its game mode, or -1 while
// a movie presents its pictures).
void Automation_SetFrameLabel(int label);
