/*
 * Plays audio-CD tracks as music through the MCI "cdaudio" device, steered by messages sent to a
 * window whose procedure is Music_CDWindowProc. A file-local CdState holds the drive, track count,
 * open device id, current and requested tracks, and the mixer line and control of the CD source.
 * The playback flags (ready, playing, paused, loop mode, start time, volumes, fade) live in the
 * shared g_Music. WM_CREATE has to come first: it finds a drive and the CD mixer line, marks the
 * player ready, sets full volume and keeps the old volume for WM_DESTROY to restore. Each start
 * opens the device and Music_StopCD closes it; completion notices replay the requested track when
 * looping, and timer ticks step a volume fade.
 */
#include "device/cd_music.h"

#include <cstdio>
#include <cstring>

#include "device/music.h"
#include "device/music_state.h"
#include "engine/log.h"
#include "platform/mci/mci.h"
#include "platform/win32/memory.h"
#include "platform/win32/timer.h"
#include "platform/win32/window.h"

namespace {

// The frame field of a TMSF position counts 1/75 s, so OnPosition turns 15 frames into 15 * 1000 /
// 75 = 200 ms.
constexpr int kFramesPerSecond = 75;

struct CdState {
  // Holds a root such as "d:\" plus its terminator; an empty string means no music drive, and
  // OnPlay then searches again before giving up.
  char drive[4] = {};
  int trackCount = 0;
  // Stays -1 until an open succeeds; every MCI command after the open is sent to this id.
  MCIDEVICEID deviceId = (MCIDEVICEID)-1;
  int currentTrack = 0;
  // The track OnNotify replays when looping and OnPause restarts on resume, whereas currentTrack
  // changes only after a start succeeds.
  int requestedTrack = 0;
  // Both are zeroed by FindCdLine and filled only when a CD source with a volume control is found;
  // a zero cbStruct makes Music_SetCDVolume do nothing.
  MIXERLINEA line{};
  MIXERCONTROLA control{};
  // The CD line's volume before WM_CREATE forced it to full; WM_DESTROY writes it back.
  int savedVolume = 0;
};

CdState g_cd;

// Tests the roots "a:\" to "z:\" in order and stops at the first one Music_FindCDDrive accepts, so
// the lowest letter with a multi-track CD wins.
bool SearchDrive() {
  char root[4];
  for (char c = 'a'; c <= 'z'; ++c) {
    std::snprintf(root, sizeof root, "%c:\\", c);
    if (Music_FindCDDrive(root)) return true;
  }
  return false;
}

// Opens the drive in g_cd.drive shareably; deviceId changes only when the open succeeds.
MCIERROR OpenDevice() {
  MCI_OPEN_PARMSA open;
  std::memset(&open, 0, sizeof open);
  open.lpstrDeviceType = "cdaudio";
  open.lpstrElementName = g_cd.drive;
  MCIERROR e = Music_SendCommand(0, MCI_OPEN, MCI_OPEN_TYPE | MCI_OPEN_ELEMENT | MCI_OPEN_SHAREABLE,
                                 &open);
  if (e == 0) g_cd.deviceId = open.wDeviceID;
  return e;
}

// The caller chooses the flags, so a command can be asked to wait or not while the time format is
// always set to TMSF.
MCIERROR SetTmsf(DWORD flags) {
  MCI_SET_PARMS set;
  std::memset(&set, 0, sizeof set);
  set.dwTimeFormat = MCI_FORMAT_TMSF;
  return Music_SendCommand(g_cd.deviceId, MCI_SET, flags, &set);
}

// Starts the track from its beginning, with completion notices posted to `window` as MM_MCINOTIFY.
MCIERROR PlayTrack(HWND window, int track) {
  MCI_PLAY_PARMS play;
  std::memset(&play, 0, sizeof play);
  play.dwCallback = (DWORD_PTR)window;
  play.dwFrom = MCI_MAKE_TMSF(track, 0, 0, 0);
  DWORD flags = MCI_NOTIFY | MCI_FROM;
  // Stopping at the start of the next track plays exactly one track; the last track has no next
  // one and plays to the end of the disc.
  if (track < g_cd.trackCount) {
    play.dwTo = MCI_MAKE_TMSF(track + 1, 0, 0, 0);
    flags |= MCI_TO;
  }
  return Music_SendCommand(g_cd.deviceId, MCI_PLAY, flags, &play);
}

// Returns 1 only when a track actually starts; every refusal or failure returns 0.
LRESULT OnPlay(HWND window, WPARAM loopMode, int track) {
  if (!g_Music.ready) return 0;
  if (!g_cd.drive[0]) SearchDrive();
  // Valid tracks are 1..trackCount; track 0 or one past the count is refused.
  if (!g_cd.drive[0] || track == 0 || track > g_cd.trackCount) return 0;
  // A request for the track already playing is ignored, so it does not restart from its beginning.
  if (g_Music.playing && track == g_cd.currentTrack) return 0;
  g_Music.loopMode = (int32_t)loopMode;
  Music_StopCD();
  g_cd.requestedTrack = track;
  // While paused nothing is opened; the request is kept and playing is marked so that OnPause
  // starts requestedTrack on resume.
  if (g_Music.paused) {
    g_Music.playing = 1;
    return 0;
  }
  bool opened = false;
  MCIERROR e = OpenDevice();
  opened = e == 0;
  if (e == 0) e = SetTmsf(MCI_SET_TIME_FORMAT);
  if (e == 0) e = PlayTrack(window, track);
  if (e != 0) {
    // A device that opened stays open no longer than the failed start.
    if (opened) Music_SendCommand(g_cd.deviceId, MCI_CLOSE, MCI_WAIT, nullptr);
    // Clearing the drive makes the next play request search for a drive again.
    g_cd.drive[0] = 0;
    return 0;
  }
  // Zero tells OnPosition to read the device position once and derive the start time from it.
  g_Music.startTime = 0;
  g_Music.playing = 1;
  g_cd.currentTrack = track;
  return 1;
}

// Only a play that ran to its end (MCI_NOTIFY_SUCCESSFUL) restarts, and only in loop mode while
// still playing; aborted or superseded notices are ignored.
void OnNotify(HWND window, WPARAM code) {
  if (code != MCI_NOTIFY_SUCCESSFUL || g_Music.loopMode == 0 || !g_Music.playing) return;
  SetTmsf(MCI_SET_TIME_FORMAT);
  if (PlayTrack(window, g_cd.requestedTrack) == 0) g_Music.startTime = 0;
}

void OnPause(HWND window, int32_t flag) {
  // Only a real change between paused and running acts, so pausing twice or resuming twice does
  // nothing.
  bool changes = (g_Music.paused == 0 && flag != 0) || (g_Music.paused != 0 && flag == 0);
  if (!changes) return;
  g_Music.paused = flag;
  if (flag) {
    Music_StopCD();
  } else {
    // Clearing playing keeps OnPlay's same-track check from ignoring the resume request, so the
    // track is started again.
    g_Music.playing = 0;
    SendMessageA(window, MUSIC_MSG_PLAY, (WPARAM)g_Music.loopMode, (LPARAM)g_cd.requestedTrack);
  }
}

// Reports elapsed play time in milliseconds, or 0 when stopped or paused.
LRESULT OnPosition() {
  if (!g_Music.playing || g_Music.paused) return 0;
  DWORD now = timeGetTime();
  // The device is asked only on the first call after a start; later calls use timeGetTime.
  // Example: a position of 2 min 3 s 15 frames gives 120000 + 3000 + 200 = 123200 ms, and
  // startTime becomes now - 123200.
  if (g_Music.startTime == 0) {
    SetTmsf(MCI_SET_TIME_FORMAT);
    MCI_STATUS_PARMS status;
    std::memset(&status, 0, sizeof status);
    status.dwItem = MCI_STATUS_POSITION;
    Music_SendCommand(g_cd.deviceId, MCI_STATUS, MCI_STATUS_ITEM | MCI_WAIT, &status);
    DWORD tmsf = (DWORD)status.dwReturn;
    DWORD played = MCI_TMSF_MINUTE(tmsf) * 60000u + MCI_TMSF_SECOND(tmsf) * 1000u +
                   MCI_TMSF_FRAME(tmsf) * 1000u / kFramesPerSecond;
    g_Music.startTime = now - played;
  }
  // Unsigned subtraction keeps the result right across a timeGetTime wrap.
  return (LRESULT)(DWORD)(now - g_Music.startTime);
}

// Adds one step to the float fade volume, clamps it to 0..MUSIC_FULL_VOLUME and to the target, and
// sets the volume through MUSIC_MSG_VOLUME. Example: volume 1000, step -2500, target 0 gives
// -1500, which is clamped to 0.
void OnFadeTick(HWND window) {
  g_Music.fadeVolume += g_Music.fadeStep;
  int32_t v = (int32_t)g_Music.fadeVolume;
  if (v < 0) v = 0;
  if (v > MUSIC_FULL_VOLUME) v = MUSIC_FULL_VOLUME;
  // A fade ends at its target: the last step is held there.
  if ((g_Music.fadeStep > 0 && v > g_Music.targetVolume) ||
      (g_Music.fadeStep < 0 && v < g_Music.targetVolume))
    v = g_Music.targetVolume;
  SendMessageA(window, MUSIC_MSG_VOLUME, (WPARAM)v, 0);
  int32_t current = g_Music.currentVolume;
  // MUSIC_MSG_VOLUME has just stored the sent value in currentVolume, so the fade timer stops once
  // it reaches either bound or the target.
  if (current == 0 || current == MUSIC_FULL_VOLUME || current == g_Music.targetVolume) {
    KillTimer(window, MUSIC_FADE_TIMER);
    g_Music.fadeStep = 0.0f;
  }
}

// Searches mixer 0 for a speaker destination with a compact-disc source that has a volume control,
// and stores that source line and control in g_cd.
void FindCdLine() {
  std::memset(&g_cd.line, 0, sizeof g_cd.line);
  std::memset(&g_cd.control, 0, sizeof g_cd.control);
  if (mixerGetNumDevs() == 0) return;
  MIXERCAPSA caps;
  std::memset(&caps, 0, sizeof caps);
  mixerGetDevCapsA(0, &caps, sizeof caps);
  HMIXER mixer = nullptr;
  if (mixerOpen(&mixer, 0, 0, 0, MIXER_OBJECTF_MIXER) != MMSYSERR_NOERROR) return;
  // Ensures the device name is terminated before it is logged.
  caps.szPname[MAXPNAMELEN - 1] = 0;
  WriteLog("Audio Mixer: %s", caps.szPname);
  HMIXEROBJ object = reinterpret_cast<HMIXEROBJ>(mixer);
  for (DWORD d = 0; d < caps.cDestinations; ++d) {
    MIXERLINEA destination;
    std::memset(&destination, 0, sizeof destination);
    destination.cbStruct = sizeof destination;
    destination.dwDestination = d;
    if (mixerGetLineInfoA(object, &destination, MIXER_OBJECTF_HMIXER | MIXER_GETLINEINFOF_DESTINATION))
      continue;
    if (destination.dwComponentType != MIXERLINE_COMPONENTTYPE_DST_SPEAKERS) continue;
    if (mixerGetLineInfoA(object, &destination, MIXER_OBJECTF_HMIXER | MIXER_GETLINEINFOF_LINEID))
      continue;
    // Every source of the speaker destination is checked; when several match, the last one found
    // overwrites the earlier ones.
    for (DWORD s = 0; s < destination.cConnections; ++s) {
      MIXERLINEA source;
      std::memset(&source, 0, sizeof source);
      source.cbStruct = sizeof source;
      source.dwDestination = d;
      source.dwSource = s;
      if (mixerGetLineInfoA(object, &source, MIXER_OBJECTF_HMIXER | MIXER_GETLINEINFOF_SOURCE))
        continue;
      if (source.dwComponentType != MIXERLINE_COMPONENTTYPE_SRC_COMPACTDISC) continue;
      MIXERCONTROLA control;
      std::memset(&control, 0, sizeof control);
      MIXERLINECONTROLSA controls;
      std::memset(&controls, 0, sizeof controls);
      controls.cbStruct = sizeof controls;
      controls.dwLineID = source.dwLineID;
      controls.dwControlType = MIXERCONTROL_CONTROLTYPE_VOLUME;
      controls.cControls = 1;
      controls.cbmxctrl = sizeof control;
      controls.pamxctrl = &control;
      if (mixerGetLineControlsA(object, &controls,
                                MIXER_OBJECTF_HMIXER | MIXER_GETLINECONTROLSF_ONEBYTYPE))
        continue;
      g_cd.line = source;
      g_cd.control = control;
    }
  }
  mixerClose(mixer);
}

}  // namespace

// Passes the parameter block pointer to mciSendCommandA as the integer the API expects and returns
// its error code unchanged.
DWORD Music_SendCommand(UINT device, UINT command, DWORD_PTR flags, void* parameters) {
  return mciSendCommandA(device, command, flags, (DWORD_PTR)parameters);
}

// Opens the drive, reads its track count and closes it again. It accepts the drive only when the
// count is above 1, and it resets deviceId and trackCount even when it refuses.
bool Music_FindCDDrive(const char* root) {
  if (!root || GetDriveTypeA(root) != DRIVE_CDROM) return false;
  g_cd.deviceId = (MCIDEVICEID)-1;
  g_cd.trackCount = 0;
  MCI_OPEN_PARMSA open;
  std::memset(&open, 0, sizeof open);
  open.lpstrDeviceType = "cdaudio";
  open.lpstrElementName = root;
  if (Music_SendCommand(0, MCI_OPEN, MCI_OPEN_TYPE | MCI_OPEN_ELEMENT | MCI_OPEN_SHAREABLE, &open))
    return false;
  g_cd.deviceId = open.wDeviceID;
  SetTmsf(MCI_SET_TIME_FORMAT | MCI_WAIT);
  MCI_STATUS_PARMS status;
  std::memset(&status, 0, sizeof status);
  status.dwItem = MCI_STATUS_NUMBER_OF_TRACKS;
  Music_SendCommand(g_cd.deviceId, MCI_STATUS, MCI_STATUS_ITEM | MCI_WAIT, &status);
  DWORD tracks = (DWORD)status.dwReturn;
  // Counts above the limit are clamped: a disc with 60 tracks is given a count of
  // MUSIC_CD_MAX_TRACKS (50).
  g_cd.trackCount = tracks < MUSIC_CD_MAX_TRACKS ? (int)tracks : MUSIC_CD_MAX_TRACKS;
  // A drive with one track or none is not recorded, and any drive recorded earlier stays in place.
  if (g_cd.trackCount > 1) std::snprintf(g_cd.drive, sizeof g_cd.drive, "%s", root);
  Music_SendCommand(g_cd.deviceId, MCI_CLOSE, 0, nullptr);
  return g_cd.trackCount > 1;
}

bool Music_SetCDDrive(const char* root) {
  if (!g_Music.ready || g_Music.device != MUSIC_DEVICE_CD) return false;
  return Music_FindCDDrive(root);
}

// Does nothing unless playing; otherwise it stops and closes the device, so the next play has to
// open it again.
void Music_StopCD() {
  if (!g_Music.playing) return;
  Music_SendCommand(g_cd.deviceId, MCI_STOP, MCI_WAIT, nullptr);
  Music_SendCommand(g_cd.deviceId, MCI_CLOSE, MCI_WAIT, nullptr);
  g_Music.playing = 0;
}

// Scales `volume` from 0..10000 into the control's bounds and returns the previous value on the
// same scale. Example: bounds 0..65535, volume 5000 gives 32767; a reading of 16384 returns 2500.
int Music_SetCDVolume(MIXERLINEA* line, MIXERCONTROLA* control, int volume) {
  if (!line || !control || !line->cbStruct || !control->cbStruct) return 0;
  HMIXER mixer = nullptr;
  if (mixerOpen(&mixer, 0, 0, 0, MIXER_OBJECTF_MIXER) != MMSYSERR_NOERROR) return 0;
  // A line reporting zero channels is treated as one channel so that the details buffer is never
  // empty.
  DWORD channels = line->cChannels ? line->cChannels : 1;
  auto* values = static_cast<MIXERCONTROLDETAILS_UNSIGNED*>(
      LocalAlloc(LPTR, channels * sizeof(MIXERCONTROLDETAILS_UNSIGNED)));
  if (!values) {
    mixerClose(mixer);
    return 0;
  }
  MIXERCONTROLDETAILS details;
  std::memset(&details, 0, sizeof details);
  details.cbStruct = sizeof details;
  details.dwControlID = control->dwControlID;
  details.cChannels = channels;
  details.cMultipleItems = control->cMultipleItems;
  details.cbDetails = sizeof(MIXERCONTROLDETAILS_UNSIGNED);
  details.paDetails = values;
  // currentVolume is updated even when the mixer call fails afterwards.
  g_Music.currentVolume = volume;
  HMIXEROBJ object = reinterpret_cast<HMIXEROBJ>(mixer);
  DWORD minimum = control->Bounds.s2.dwMinimum;
  DWORD range = control->Bounds.s2.dwMaximum - minimum;
  int previous = 0;
  if (mixerGetControlDetailsA(object, &details, MIXER_OBJECTF_HMIXER | MIXER_GETCONTROLDETAILSF_VALUE) ==
          MMSYSERR_NOERROR &&
      range)
    previous = (int)((uint64_t)(values[0].dwValue - minimum) * 10000 / range);
  for (DWORD i = 0; i < channels; ++i)
    values[i].dwValue = minimum + (DWORD)((uint64_t)range * (uint32_t)volume / 10000);
  mixerSetControlDetails(object, &details, MIXER_OBJECTF_HMIXER | MIXER_SETCONTROLDETAILSF_VALUE);
  LocalFree(values);
  mixerClose(mixer);
  return previous;
}

const char* Music_GetCDDrive() { return g_cd.drive; }
int Music_GetCDTrackCount() { return g_cd.trackCount; }

LRESULT Music_CDWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    // The drive search and the mixer lookup run before full volume is set, and the volume the CD
    // line had before is kept for WM_DESTROY.
    case WM_CREATE:
      g_cd.drive[0] = 0;
      SearchDrive();
      g_Music.ready = 1;
      g_Music.playing = 0;
      FindCdLine();
      g_Music.targetVolume = MUSIC_FULL_VOLUME;
      g_Music.currentVolume = g_Music.targetVolume;
      g_cd.savedVolume = Music_SetCDVolume(&g_cd.line, &g_cd.control, g_Music.currentVolume);
      return 0;
    case MUSIC_MSG_PLAY:
      return OnPlay(window, wParam, (int)lParam);
    case MM_MCINOTIFY:
      OnNotify(window, wParam);
      return 0;
    case MUSIC_MSG_STOP:
      if (!g_Music.ready) return 0;
      // Stopping resets the start time and clears pause, so a later play starts fresh rather than
      // waiting for a resume.
      g_Music.startTime = 0;
      Music_StopCD();
      g_Music.paused = 0;
      return 1;
    case MUSIC_MSG_PAUSE:
      OnPause(window, (int32_t)wParam);
      return 0;
    case MUSIC_MSG_VOLUME:
      g_Music.currentVolume = (int32_t)wParam;
      Music_SetCDVolume(&g_cd.line, &g_cd.control, (int)wParam);
      return 0;
    case MUSIC_MSG_POSITION:
      return OnPosition();
    // Each timer message, whatever its id, advances the fade.
    case WM_TIMER:
      OnFadeTick(window);
      return 0;
    case WM_DESTROY:
      if (g_Music.ready) {
        Music_StopCD();
        Music_SetCDVolume(&g_cd.line, &g_cd.control, g_cd.savedVolume);
      }
      return 0;
    default:
      return DefWindowProcA(window, message, wParam, lParam);
  }
}
