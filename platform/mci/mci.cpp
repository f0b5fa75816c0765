/*
 * Emulates the CD-audio MCI device, the drive-type query and one mixer with an optional CD line.
 * Each of these is backed by a single global fake CD record or fake mixer record, which tests set
 * up through the Mci_ functions. Each public function that reads or changes these records does so
 * under g_lock. A play that asks for notification leaves its callback window in the CD state. The
 * first stop, close, new play or Mci_FakeTrackEnd after it takes that window out under the lock
 * and posts MM_MCINOTIFY once the lock is released. The mixer calls answer from fixed line and
 * control ids and clamp written volumes to the installed range.
 */
#include "platform/mci/mci.h"

#include <strings.h>

#include <cctype>
#include <cstring>
#include <mutex>
#include <vector>

#include "platform/win32/message.h"

namespace {

// The only device id MCI_OPEN hands out: every later command must name it, and each notification
// carries it as lParam.
constexpr MCIDEVICEID kCdDeviceId = 1;

// The inserted disc. letter is the lower-case drive letter, or 0 when there is no disc; position
// is what MCI_STATUS_POSITION returns; failCommand is a one-shot command number that makes
// mciSendCommandA fail; state is the part tests read back.
struct FakeCd {
  char letter = 0;
  int tracks = 0;
  DWORD position = 0;
  UINT failCommand = 0;
  MciFakeCdState state{};
};

// installed gates every mixer call. values holds one volume per channel of the CD line and is
// sized by Mci_InstallFakeMixer. opened counts mixerOpen calls not yet matched by mixerClose.
struct FakeMixer {
  bool installed = false;
  bool withCdLine = false;
  DWORD channels = 2;
  DWORD minimum = 0, maximum = 65535;
  std::vector<DWORD> values;
  int opened = 0;
};

// One lock for both records, taken by every function that reads or changes them.
std::mutex g_lock;
FakeCd g_cd;
FakeMixer g_mixer;

// Line ids: destination 0 (speakers) 0xFFFF0000, its sources 0 (wave) 0x00000000 and
// 1 (CD) 0x00000001; control id 7 is the CD line's volume.
constexpr DWORD kSpeakerLine = 0xFFFF0000u;
constexpr DWORD kWaveLine = 0x00000000u;
constexpr DWORD kCdLine = 0x00000001u;
constexpr DWORD kCdVolumeControl = 7;
// The one handle mixerOpen returns; mixerClose and the queries flagged MIXER_OBJECTF_HMIXER accept
// no other.
HMIXER const kMixerHandle = reinterpret_cast<HMIXER>(static_cast<uintptr_t>(0x4d49));

// Posts rather than sends, so the window procedure runs later from the message loop and never
// while g_lock is held. A null window, meaning nothing was pending, posts nothing.
void Notify(HWND window, WPARAM code) {
  if (window) PostMessageA(window, MM_MCINOTIFY, code, (LPARAM)kCdDeviceId);
}

// Ends a pending notification with `code`. Lock held; the post happens after unlocking.
HWND TakeNotify() {
  // Clearing the field makes each notification fire at most once: whichever of stop, close, play
  // or track end comes first gets the window.
  HWND w = g_cd.state.notifyWindow;
  g_cd.state.notifyWindow = nullptr;
  return w;
}

// Rebuilds a line record for one of the three known ids and keeps the caller's cbStruct. Any id
// other than the speaker and wave ids is described as the CD line, so callers check the id first.
void FillLine(MIXERLINEA* line, DWORD id) {
  DWORD size = line->cbStruct;
  // Zeroing first means that fields no branch sets, such as dwSource, fdwLine and Target, read 0.
  std::memset(line, 0, sizeof(MIXERLINEA));
  line->cbStruct = size;
  line->dwLineID = id;
  if (id == kSpeakerLine) {
    line->dwDestination = 0;
    line->dwComponentType = MIXERLINE_COMPONENTTYPE_DST_SPEAKERS;
    line->cChannels = 2;
    // Counts the sources under the speakers: wave alone, or wave plus CD.
    line->cConnections = g_mixer.withCdLine ? 2 : 1;
    std::strcpy(line->szName, "Speakers");
  } else if (id == kWaveLine) {
    line->dwComponentType = MIXERLINE_COMPONENTTYPE_SRC_WAVEOUT;
    line->cChannels = 2;
    line->cControls = 0;
    std::strcpy(line->szName, "Wave");
  } else {
    line->dwSource = 1;
    line->dwComponentType = MIXERLINE_COMPONENTTYPE_SRC_COMPACTDISC;
    // The CD line reports the channel count given to Mci_InstallFakeMixer (at least 1), which
    // matches the size of values.
    line->cChannels = g_mixer.channels;
    line->cControls = 1;
    std::strcpy(line->szName, "CD Audio");
  }
  // All three long names fit within MIXER_SHORT_NAME_CHARS, so copying one into the short name
  // stays in bounds.
  std::strcpy(line->szShortName, line->szName);
}

}  // namespace

UINT GetDriveTypeA(LPCSTR root) {
  // Only the inserted disc's drive is reported. g_cd.letter is stored lower-case, so "D:\" and
  // "d:" both match a disc inserted as 'D'.
  if (!root || !root[0]) return DRIVE_NO_ROOT_DIR;
  std::lock_guard<std::mutex> lk(g_lock);
  if (g_cd.letter && std::tolower((unsigned char)root[0]) == g_cd.letter && root[1] == ':')
    return DRIVE_CDROM;
  return DRIVE_NO_ROOT_DIR;
}

// MCI_OPEN is handled first because it has no device id yet; every other command requires the open
// CD device id. Windows that must hear of an aborted or superseded notification are collected
// inside the locked block and posted after it.
MCIERROR mciSendCommandA(MCIDEVICEID device, UINT command, DWORD_PTR flags, DWORD_PTR params) {
  HWND abortTo = nullptr;
  HWND supersede = nullptr;
  MCIERROR result = 0;
  {
    std::lock_guard<std::mutex> lk(g_lock);
    // A command armed by Mci_FailNextFakeCdCommand fails once with MCIERR_HARDWARE and is then
    // disarmed. The check comes before any other, so even MCI_OPEN can be made to fail.
    if (g_cd.failCommand == command) {
      g_cd.failCommand = 0;
      return MCIERR_HARDWARE;
    }
    if (command == MCI_OPEN) {
      auto* p = reinterpret_cast<MCI_OPEN_PARMSA*>(params);
      if (!p) return MCIERR_MISSING_PARAMETER;
      // The device type must be given and must be "cdaudio" in any letter case; opening by element
      // name alone is refused.
      if (!(flags & MCI_OPEN_TYPE) || !p->lpstrDeviceType ||
          strcasecmp(p->lpstrDeviceType, "cdaudio") != 0)
        return MCIERR_INVALID_DEVICE_NAME;
      const char* element = (flags & MCI_OPEN_ELEMENT) ? p->lpstrElementName : nullptr;
      // An absent disc, or a disc with no tracks, cannot be opened.
      if (!g_cd.letter || g_cd.tracks <= 0) return MCIERR_INVALID_DEVICE_NAME;
      // With MCI_OPEN_ELEMENT, the element must begin with the disc's drive letter and a colon,
      // for example "D:" for a disc inserted at 'd'.
      if (element && !(std::tolower((unsigned char)element[0]) == g_cd.letter && element[1] == ':'))
        return MCIERR_INVALID_DEVICE_NAME;
      p->wDeviceID = kCdDeviceId;
      // There is one device record. Opening again while already open only adds to openCount, and
      // each open resets the time format to MSF.
      g_cd.state.open = true;
      g_cd.state.openCount++;
      g_cd.state.timeFormat = MCI_FORMAT_MSF;
      return 0;
    }
    // Once the device is closed, every command but MCI_OPEN answers MCIERR_INVALID_DEVICE_ID.
    if (device != kCdDeviceId || !g_cd.state.open) return MCIERR_INVALID_DEVICE_ID;
    switch (command) {
      case MCI_CLOSE:
        // Closing abandons a pending play notification, which is posted as aborted.
        abortTo = TakeNotify();
        g_cd.state.open = false;
        g_cd.state.playing = false;
        break;
      case MCI_SET: {
        auto* p = reinterpret_cast<MCI_SET_PARMS*>(params);
        if (!p) return MCIERR_MISSING_PARAMETER;
        // Without MCI_SET_TIME_FORMAT the command succeeds and changes nothing.
        if (flags & MCI_SET_TIME_FORMAT) {
          if (p->dwTimeFormat != MCI_FORMAT_TMSF && p->dwTimeFormat != MCI_FORMAT_MSF &&
              p->dwTimeFormat != MCI_FORMAT_MILLISECONDS)
            return MCIERR_BAD_TIME_FORMAT;
          g_cd.state.timeFormat = p->dwTimeFormat;
          ++g_cd.state.timeFormatSets;
        }
        break;
      }
      case MCI_STATUS: {
        auto* p = reinterpret_cast<MCI_STATUS_PARMS*>(params);
        if (!p || !(flags & MCI_STATUS_ITEM)) return MCIERR_MISSING_PARAMETER;
        // dwTrack is ignored. The position is the single value set by Mci_SetFakeCdPosition,
        // returned unchanged whatever the time format.
        if (p->dwItem == MCI_STATUS_NUMBER_OF_TRACKS) p->dwReturn = (DWORD)g_cd.tracks;
        else if (p->dwItem == MCI_STATUS_POSITION) p->dwReturn = g_cd.position;
        else return MCIERR_UNSUPPORTED_FUNCTION;
        break;
      }
      case MCI_PLAY: {
        auto* p = reinterpret_cast<MCI_PLAY_PARMS*>(params);
        if (!p) return MCIERR_MISSING_PARAMETER;
        // Absent bounds are recorded as 0; this is how lastTo shows a play without MCI_TO.
        DWORD from = (flags & MCI_FROM) ? p->dwFrom : 0;
        DWORD to = (flags & MCI_TO) ? p->dwTo : 0;
        // Only TMSF positions are range-checked, using the track in their low byte. With 10
        // tracks, MCI_MAKE_TMSF(11,0,0,0) fails with MCIERR_OUTOFRANGE; MSF and millisecond values
        // are taken as given.
        if (g_cd.state.timeFormat == MCI_FORMAT_TMSF) {
          if ((flags & MCI_FROM) && (MCI_TMSF_TRACK(from) < 1 || MCI_TMSF_TRACK(from) > g_cd.tracks))
            return MCIERR_OUTOFRANGE;
          if ((flags & MCI_TO) && (MCI_TMSF_TRACK(to) < 1 || MCI_TMSF_TRACK(to) > g_cd.tracks))
            return MCIERR_OUTOFRANGE;
        }
        // A new play replaces any pending notification. The old window is told it was superseded
        // even when this play asks for no notification.
        supersede = TakeNotify();
        g_cd.state.playing = true;
        g_cd.state.lastFrom = from;
        g_cd.state.lastTo = to;
        g_cd.state.lastPlayFlags = (DWORD)flags;
        g_cd.state.playCount++;
        // Only a play with MCI_NOTIFY leaves a window pending, and its dwCallback is read as that
        // window's handle.
        if (flags & MCI_NOTIFY) g_cd.state.notifyWindow = reinterpret_cast<HWND>(p->dwCallback);
        break;
      }
      case MCI_STOP:
        abortTo = TakeNotify();
        g_cd.state.playing = false;
        g_cd.state.stopCount++;
        break;
      default:
        // Unknown commands still pass the lock and the one-shot failure check before being refused
        // here.
        result = MCIERR_UNRECOGNIZED_COMMAND;
    }
  }
  // Both posts run after the lock is released, and each does nothing when its window is null.
  Notify(abortTo, MCI_NOTIFY_ABORTED);
  Notify(supersede, MCI_NOTIFY_SUPERSEDED);
  return result;
}

void Mci_InsertFakeCd(char letter, int tracks) {
  std::lock_guard<std::mutex> lk(g_lock);
  // Resets the whole record, including the counts and any armed failure, so each insert starts a
  // fresh disc. A track count of 0 or less leaves no disc.
  g_cd = FakeCd{};
  if (tracks > 0) {
    g_cd.letter = (char)std::tolower((unsigned char)letter);
    g_cd.tracks = tracks;
    g_cd.state.inserted = true;
  }
}

void Mci_SetFakeCdPosition(DWORD tmsf) {
  std::lock_guard<std::mutex> lk(g_lock);
  g_cd.position = tmsf;
}

void Mci_FailNextFakeCdCommand(UINT command) {
  std::lock_guard<std::mutex> lk(g_lock);
  // Replaces any failure already armed, so only one command kind can be pending at a time.
  g_cd.failCommand = command;
}

void Mci_FakeTrackEnd() {
  HWND to;
  {
    std::lock_guard<std::mutex> lk(g_lock);
    // Playing ends even when no notification was pending; the success post goes out after the lock
    // is released.
    g_cd.state.playing = false;
    to = TakeNotify();
  }
  Notify(to, MCI_NOTIFY_SUCCESSFUL);
}

MciFakeCdState Mci_GetFakeCd() {
  std::lock_guard<std::mutex> lk(g_lock);
  // Returns a copy, so the test gets a snapshot that later commands do not change.
  return g_cd.state;
}

void Mci_InstallFakeMixer(bool withCdLine, DWORD channels, DWORD minimum, DWORD maximum,
                          DWORD value) {
  std::lock_guard<std::mutex> lk(g_lock);
  // Starting from a fresh record also drops the open count of any mixer installed earlier.
  g_mixer = FakeMixer{};
  g_mixer.installed = true;
  g_mixer.withCdLine = withCdLine;
  // A channel count of 0 becomes 1, so values always has at least one entry.
  g_mixer.channels = channels ? channels : 1;
  g_mixer.minimum = minimum;
  g_mixer.maximum = maximum;
  // The initial value is stored as given, not clamped to [minimum, maximum]; only writes through
  // mixerSetControlDetails are clamped.
  g_mixer.values.assign(g_mixer.channels, value);
}

void Mci_RemoveFakeMixer() {
  std::lock_guard<std::mutex> lk(g_lock);
  // Returns to the default record with installed false, so every mixer call answers as if no
  // device existed.
  g_mixer = FakeMixer{};
}

DWORD Mci_FakeMixerValue(DWORD channel) {
  std::lock_guard<std::mutex> lk(g_lock);
  // Channels beyond the CD line's count read 0.
  return channel < g_mixer.values.size() ? g_mixer.values[channel] : 0;
}

UINT mixerGetNumDevs() {
  std::lock_guard<std::mutex> lk(g_lock);
  return g_mixer.installed ? 1 : 0;
}

MMRESULT mixerGetDevCapsA(UINT_PTR id, MIXERCAPSA* caps, UINT size) {
  std::lock_guard<std::mutex> lk(g_lock);
  if (!g_mixer.installed || id != 0) return MMSYSERR_BADDEVICEID;
  // Only a full-size MIXERCAPSA is accepted.
  if (!caps || size < sizeof(MIXERCAPSA)) return MMSYSERR_INVALPARAM;
  std::memset(caps, 0, sizeof(MIXERCAPSA));
  std::strcpy(caps->szPname, "Fake Mixer");
  caps->cDestinations = 1;
  return MMSYSERR_NOERROR;
}

MMRESULT mixerOpen(HMIXER* mixer, UINT id, DWORD_PTR, DWORD_PTR, DWORD) {
  std::lock_guard<std::mutex> lk(g_lock);
  // The output is cleared before any check, so a failed open leaves a null handle.
  if (mixer) *mixer = nullptr;
  if (!g_mixer.installed || id != 0) return MMSYSERR_BADDEVICEID;
  if (!mixer) return MMSYSERR_INVALPARAM;
  *mixer = kMixerHandle;
  // Each successful open must be matched by one close; closing more often than opening fails.
  g_mixer.opened++;
  return MMSYSERR_NOERROR;
}

MMRESULT mixerClose(HMIXER mixer) {
  std::lock_guard<std::mutex> lk(g_lock);
  // After Mci_RemoveFakeMixer, opened is 0, so closing a handle obtained before the removal fails
  // with MMSYSERR_INVALHANDLE.
  if (mixer != kMixerHandle || g_mixer.opened <= 0) return MMSYSERR_INVALHANDLE;
  g_mixer.opened--;
  return MMSYSERR_NOERROR;
}

MMRESULT mixerGetLineInfoA(HMIXEROBJ mixer, MIXERLINEA* line, DWORD flags) {
  std::lock_guard<std::mutex> lk(g_lock);
  if (!g_mixer.installed) return MMSYSERR_BADDEVICEID;
  // The handle is checked only when the caller flags it as HMIXER. With MIXER_OBJECTF_MIXER the
  // object is taken to be mixer 0 without any check.
  if ((flags & MIXER_OBJECTF_HMIXER) && reinterpret_cast<HMIXER>(mixer) != kMixerHandle)
    return MMSYSERR_INVALHANDLE;
  if (!line || line->cbStruct < sizeof(MIXERLINEA)) return MMSYSERR_INVALPARAM;
  // COMPONENTTYPE queries fall through to the default case and are not supported.
  switch (flags & MIXER_GETLINEINFOF_QUERYMASK) {
    case MIXER_GETLINEINFOF_DESTINATION:
      if (line->dwDestination != 0) return MIXERR_INVALLINE;
      FillLine(line, kSpeakerLine);
      return MMSYSERR_NOERROR;
    case MIXER_GETLINEINFOF_SOURCE:
      if (line->dwDestination != 0) return MIXERR_INVALLINE;
      if (line->dwSource == 0) { FillLine(line, kWaveLine); return MMSYSERR_NOERROR; }
      // Source 1 exists only when the mixer was installed with a CD line.
      if (line->dwSource == 1 && g_mixer.withCdLine) { FillLine(line, kCdLine); return MMSYSERR_NOERROR; }
      return MIXERR_INVALLINE;
    case MIXER_GETLINEINFOF_LINEID: {
      DWORD id = line->dwLineID;
      // The CD line id is refused when the mixer has no CD line, so FillLine never describes a
      // line that is absent.
      if (id != kSpeakerLine && id != kWaveLine && !(id == kCdLine && g_mixer.withCdLine))
        return MIXERR_INVALLINE;
      FillLine(line, id);
      return MMSYSERR_NOERROR;
    }
    default:
      return MMSYSERR_NOTSUPPORTED;
  }
}

MMRESULT mixerGetLineControlsA(HMIXEROBJ mixer, MIXERLINECONTROLSA* controls, DWORD flags) {
  std::lock_guard<std::mutex> lk(g_lock);
  if (!g_mixer.installed) return MMSYSERR_BADDEVICEID;
  if ((flags & MIXER_OBJECTF_HMIXER) && reinterpret_cast<HMIXER>(mixer) != kMixerHandle)
    return MMSYSERR_INVALHANDLE;
  if (!controls || !controls->pamxctrl || controls->cbmxctrl < sizeof(MIXERCONTROLA))
    return MMSYSERR_INVALPARAM;
  // Only the one-by-type query is served, since the only control that exists is the CD line's
  // volume.
  if ((flags & MIXER_GETLINECONTROLSF_QUERYMASK) != MIXER_GETLINECONTROLSF_ONEBYTYPE)
    return MMSYSERR_NOTSUPPORTED;
  if (controls->dwLineID != kCdLine || !g_mixer.withCdLine) return MIXERR_INVALLINE;
  if (controls->dwControlType != MIXERCONTROL_CONTROLTYPE_VOLUME) return MIXERR_INVALCONTROL;
  MIXERCONTROLA* c = controls->pamxctrl;
  std::memset(c, 0, sizeof(MIXERCONTROLA));
  c->cbStruct = sizeof(MIXERCONTROLA);
  c->dwControlID = kCdVolumeControl;
  c->dwControlType = MIXERCONTROL_CONTROLTYPE_VOLUME;
  // Bounds come from the installed range, while cSteps stays 65535 whatever that range is.
  c->Bounds.s2.dwMinimum = g_mixer.minimum;
  c->Bounds.s2.dwMaximum = g_mixer.maximum;
  c->Metrics.cSteps = 65535;
  std::strcpy(c->szName, "CD Volume");
  std::strcpy(c->szShortName, "CD Volume");
  return MMSYSERR_NOERROR;
}

// Reads or writes the CD volume values for both detail calls. The caller may pass one channel or
// exactly as many channels as the line has. With one channel, a write sets every channel and a
// read returns channel 0.
static MMRESULT ControlDetails(HMIXEROBJ mixer, MIXERCONTROLDETAILS* d, DWORD flags, bool set) {
  std::lock_guard<std::mutex> lk(g_lock);
  if (!g_mixer.installed) return MMSYSERR_BADDEVICEID;
  if ((flags & MIXER_OBJECTF_HMIXER) && reinterpret_cast<HMIXER>(mixer) != kMixerHandle)
    return MMSYSERR_INVALHANDLE;
  // Only unsigned details of exactly that size are handled.
  if (!d || !d->paDetails || d->cbDetails != sizeof(MIXERCONTROLDETAILS_UNSIGNED))
    return MMSYSERR_INVALPARAM;
  if (d->dwControlID != kCdVolumeControl || !g_mixer.withCdLine) return MIXERR_INVALCONTROL;
  if (d->cChannels != 1 && d->cChannels != g_mixer.channels) return MMSYSERR_INVALPARAM;
  auto* v = static_cast<MIXERCONTROLDETAILS_UNSIGNED*>(d->paDetails);
  for (DWORD i = 0; i < d->cChannels; ++i) {
    if (set) {
      DWORD value = v[i].dwValue;
      // Writes are clamped into [minimum, maximum]; with a range of 0..100, a value of 150 is
      // stored as 100.
      if (value < g_mixer.minimum) value = g_mixer.minimum;
      if (value > g_mixer.maximum) value = g_mixer.maximum;
      if (d->cChannels == 1) g_mixer.values.assign(g_mixer.channels, value);
      else g_mixer.values[i] = value;
    } else {
      v[i].dwValue = g_mixer.values[i];
    }
  }
  return MMSYSERR_NOERROR;
}

MMRESULT mixerGetControlDetailsA(HMIXEROBJ mixer, MIXERCONTROLDETAILS* details, DWORD flags) {
  return ControlDetails(mixer, details, flags, false);
}

MMRESULT mixerSetControlDetails(HMIXEROBJ mixer, MIXERCONTROLDETAILS* details, DWORD flags) {
  return ControlDetails(mixer, details, flags, true);
}
