// The story pictures as the story frame and the story commands reach them: the scene drawn
// under the message window each frame (the field, the battle or black, then the BASE picture,
// the standing characters and the cross-fade) and the release of every story picture when the
// game leaves the story mode.
#pragma once

// Draws the story's scene: toScreen 1 onto the back buffer, 0 into the FADE picture (a capture
// for the next cross-fade). dt is the frame's time step in seconds.
void Adv_DrawScene(int toScreen, double dt);
// Releases the standing characters, the message window's pictures, the face picture, FADE,
// the kept copy of BASE, BASE itself when releaseBase is set, the auto-mode sprite, the message
// font and the story balloon.
void Adv_ClearPictures(int releaseBase);
