// CD-audio music: the music player's device 2. Music number n is track n of an audio CD in a
// CD-ROM drive with more than one track (at most 50 are used), played through the "cdaudio"
// device with notification; the volume is the CD line of mixer 0. Without a drive, play
// requests do nothing; without a mixer CD line, volume requests do nothing.
#pragma once
#include <cstdint>

#include "platform/win32/types.h"

struct MIXERLINEA;
struct MIXERCONTROLA;

#define MUSIC_CD_MAX_TRACKS 50

// True when the drive holds a CD with more than one track, which becomes the music drive;
// false when the player is not ready or its device is not the CD.
bool Music_SetCDDrive(const char* root);
// The drive test: replaces the track count; records the drive when it has more than one track.
bool Music_FindCDDrive(const char* root);
void Music_StopCD();
// Sets every channel of the CD line to `volume` (0..10000); answers the previous volume
// (0 without a line or control).
int Music_SetCDVolume(MIXERLINEA* line, MIXERCONTROLA* control, int volume);
DWORD Music_SendCommand(UINT device, UINT command, DWORD_PTR flags, void* parameters);

// The music drive ("" when none), the track count of the last test, the device id (-1 after a
// failed open), the current and last requested tracks.
const char* Music_GetCDDrive();
int Music_GetCDTrackCount();
