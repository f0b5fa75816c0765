// The Media Control Interface for "cdaudio", the audio mixer's CD line, and the drive-type
// query. This machine has no CD drive and no mixer device: without a fake device, every
// drive answers DRIVE_NO_ROOT_DIR, opening "cdaudio" fails with MCIERR_INVALID_DEVICE_NAME and
// mixerGetNumDevs answers 0.
//
// The fake devices (tests): Mci_InsertFakeCd puts an audio CD with a number of tracks into a
// drive letter that then reports DRIVE_CDROM; the "cdaudio" device opened on it records every
// command (Mci_GetFakeCd), answers MCI_STATUS with the track count and a position set by the
// test, and posts MM_MCINOTIFY (wParam the notify code, lParam the device id) to the callback
// window of a play with MCI_NOTIFY: MCI_NOTIFY_SUCCESSFUL when the test ends the track
// (Mci_FakeTrackEnd), MCI_NOTIFY_ABORTED on a stop or close, MCI_NOTIFY_SUPERSEDED on a new play.
// Mci_InstallFakeMixer adds mixer 0 with a speaker destination that holds a wave line and,
// when asked, a CD line with one volume control.
#pragma once
#include "platform/win32/types.h"
#include "platform/win32/wave_format.h"

typedef UINT MCIDEVICEID;
typedef DWORD MCIERROR;
KARVO_DECLARE_HANDLE(HMIXER);
KARVO_DECLARE_HANDLE(HMIXEROBJ);

#define DRIVE_UNKNOWN 0
#define DRIVE_NO_ROOT_DIR 1
#define DRIVE_REMOVABLE 2
#define DRIVE_FIXED 3
#define DRIVE_REMOTE 4
#define DRIVE_CDROM 5
#define DRIVE_RAMDISK 6
UINT GetDriveTypeA(LPCSTR root);

#define MM_MCINOTIFY 0x03B9
#define MCI_NOTIFY_SUCCESSFUL 0x0001
#define MCI_NOTIFY_SUPERSEDED 0x0002
#define MCI_NOTIFY_ABORTED 0x0004
#define MCI_NOTIFY_FAILURE 0x0008

#define MCI_OPEN 0x0803
#define MCI_CLOSE 0x0804
#define MCI_PLAY 0x0806
#define MCI_STOP 0x0808
#define MCI_SET 0x080D
#define MCI_STATUS 0x0814

#define MCI_NOTIFY 0x00000001u
#define MCI_WAIT 0x00000002u
#define MCI_FROM 0x00000004u
#define MCI_TO 0x00000008u
#define MCI_OPEN_SHAREABLE 0x00000100u
#define MCI_OPEN_ELEMENT 0x00000200u
#define MCI_OPEN_TYPE 0x00002000u
#define MCI_SET_TIME_FORMAT 0x00000400u
#define MCI_STATUS_ITEM 0x00000100u
#define MCI_STATUS_LENGTH 0x00000001u
#define MCI_STATUS_POSITION 0x00000002u
#define MCI_STATUS_NUMBER_OF_TRACKS 0x00000003u
#define MCI_FORMAT_MILLISECONDS 0
#define MCI_FORMAT_MSF 2
#define MCI_FORMAT_TMSF 10

#define MCIERR_BASE 256
#define MCIERR_INVALID_DEVICE_ID (MCIERR_BASE + 1)
#define MCIERR_UNRECOGNIZED_COMMAND (MCIERR_BASE + 5)
#define MCIERR_HARDWARE (MCIERR_BASE + 6)
#define MCIERR_INVALID_DEVICE_NAME (MCIERR_BASE + 7)
#define MCIERR_MISSING_PARAMETER (MCIERR_BASE + 17)
#define MCIERR_UNSUPPORTED_FUNCTION (MCIERR_BASE + 18)
#define MCIERR_OUTOFRANGE (MCIERR_BASE + 26)
#define MCIERR_BAD_TIME_FORMAT (MCIERR_BASE + 37)

// TMSF positions: track in the lowest byte, then minutes, seconds, frames (75 a second).
#define MCI_TMSF_TRACK(t) ((BYTE)(t))
#define MCI_TMSF_MINUTE(t) ((BYTE)(((WORD)(t)) >> 8))
#define MCI_TMSF_SECOND(t) ((BYTE)((t) >> 16))
#define MCI_TMSF_FRAME(t) ((BYTE)((t) >> 24))
#define MCI_MAKE_TMSF(t, m, s, f) \
  ((DWORD)(((BYTE)(t) | ((WORD)(m) << 8)) | ((DWORD)(BYTE)(s) << 16) | ((DWORD)(BYTE)(f) << 24)))

struct MCI_GENERIC_PARMS { DWORD_PTR dwCallback; };
struct MCI_OPEN_PARMSA {
  DWORD_PTR dwCallback;
  MCIDEVICEID wDeviceID;
  LPCSTR lpstrDeviceType;
  LPCSTR lpstrElementName;
  LPCSTR lpstrAlias;
};
struct MCI_SET_PARMS { DWORD_PTR dwCallback; DWORD dwTimeFormat; DWORD dwAudio; };
struct MCI_STATUS_PARMS { DWORD_PTR dwCallback; DWORD_PTR dwReturn; DWORD dwItem; DWORD dwTrack; };
struct MCI_PLAY_PARMS { DWORD_PTR dwCallback; DWORD dwFrom; DWORD dwTo; };

// dwCallback of a command with MCI_NOTIFY is the window handle that gets MM_MCINOTIFY.
MCIERROR mciSendCommandA(MCIDEVICEID device, UINT command, DWORD_PTR flags, DWORD_PTR params);

// The mixer.
#define MIXER_OBJECTF_MIXER 0x00000000u
#define MIXER_OBJECTF_HMIXER 0x80000000u
#define MIXER_GETLINEINFOF_DESTINATION 0x00000000u
#define MIXER_GETLINEINFOF_SOURCE 0x00000001u
#define MIXER_GETLINEINFOF_LINEID 0x00000002u
#define MIXER_GETLINEINFOF_COMPONENTTYPE 0x00000003u
#define MIXER_GETLINEINFOF_QUERYMASK 0x0000000Fu
#define MIXER_GETLINECONTROLSF_ALL 0x00000000u
#define MIXER_GETLINECONTROLSF_ONEBYID 0x00000001u
#define MIXER_GETLINECONTROLSF_ONEBYTYPE 0x00000002u
#define MIXER_GETLINECONTROLSF_QUERYMASK 0x0000000Fu
#define MIXER_GETCONTROLDETAILSF_VALUE 0x00000000u
#define MIXER_SETCONTROLDETAILSF_VALUE 0x00000000u
#define MIXERLINE_COMPONENTTYPE_DST_SPEAKERS 4u
#define MIXERLINE_COMPONENTTYPE_DST_WAVEIN 7u
#define MIXERLINE_COMPONENTTYPE_SRC_COMPACTDISC 0x1005u
#define MIXERLINE_COMPONENTTYPE_SRC_WAVEOUT 0x1008u
#define MIXERCONTROL_CONTROLTYPE_VOLUME 0x50030001u
#define MIXERCONTROL_CONTROLTYPE_MUTE 0x20010002u
#define MIXERR_INVALLINE 1024
#define MIXERR_INVALCONTROL 1025
#define MAXPNAMELEN 32
#define MIXER_SHORT_NAME_CHARS 16
#define MIXER_LONG_NAME_CHARS 64

struct MIXERCAPSA {
  WORD wMid;
  WORD wPid;
  UINT vDriverVersion;
  CHAR szPname[MAXPNAMELEN];
  DWORD fdwSupport;
  DWORD cDestinations;
};

struct MIXERLINEA {
  DWORD cbStruct;
  DWORD dwDestination;
  DWORD dwSource;
  DWORD dwLineID;
  DWORD fdwLine;
  DWORD_PTR dwUser;
  DWORD dwComponentType;
  DWORD cChannels;
  DWORD cConnections;
  DWORD cControls;
  CHAR szShortName[MIXER_SHORT_NAME_CHARS];
  CHAR szName[MIXER_LONG_NAME_CHARS];
  struct {
    DWORD dwType;
    DWORD dwDeviceID;
    WORD wMid;
    WORD wPid;
    UINT vDriverVersion;
    CHAR szPname[MAXPNAMELEN];
  } Target;
};

struct MIXERCONTROLA {
  DWORD cbStruct;
  DWORD dwControlID;
  DWORD dwControlType;
  DWORD fdwControl;
  DWORD cMultipleItems;
  CHAR szShortName[MIXER_SHORT_NAME_CHARS];
  CHAR szName[MIXER_LONG_NAME_CHARS];
  union {
    struct { LONG lMinimum, lMaximum; } s1;
    struct { DWORD dwMinimum, dwMaximum; } s2;
    DWORD dwReserved[6];
  } Bounds;
  union {
    DWORD cSteps;
    DWORD cbCustomData;
    DWORD dwReserved[6];
  } Metrics;
};
static_assert(sizeof(MIXERCONTROLA) == 148, "MIXERCONTROLA is 148 bytes");

struct MIXERLINECONTROLSA {
  DWORD cbStruct;
  DWORD dwLineID;
  union {
    DWORD dwControlID;
    DWORD dwControlType;
  };
  DWORD cControls;
  DWORD cbmxctrl;
  MIXERCONTROLA* pamxctrl;
};

struct MIXERCONTROLDETAILS {
  DWORD cbStruct;
  DWORD dwControlID;
  DWORD cChannels;
  union {
    HWND hwndOwner;
    DWORD cMultipleItems;
  };
  DWORD cbDetails;
  LPVOID paDetails;
};

struct MIXERCONTROLDETAILS_UNSIGNED { DWORD dwValue; };

UINT mixerGetNumDevs();
MMRESULT mixerGetDevCapsA(UINT_PTR id, MIXERCAPSA* caps, UINT size);
MMRESULT mixerOpen(HMIXER* mixer, UINT id, DWORD_PTR callback, DWORD_PTR instance, DWORD flags);
MMRESULT mixerClose(HMIXER mixer);
MMRESULT mixerGetLineInfoA(HMIXEROBJ mixer, MIXERLINEA* line, DWORD flags);
MMRESULT mixerGetLineControlsA(HMIXEROBJ mixer, MIXERLINECONTROLSA* controls, DWORD flags);
MMRESULT mixerGetControlDetailsA(HMIXEROBJ mixer, MIXERCONTROLDETAILS* details, DWORD flags);
MMRESULT mixerSetControlDetails(HMIXEROBJ mixer, MIXERCONTROLDETAILS* details, DWORD flags);

// Fake devices for tests.
struct MciFakeCdState {
  bool inserted;
  int openCount;        // MCI_OPEN calls that succeeded
  bool open;            // a device is open now
  bool playing;
  DWORD timeFormat;
  int timeFormatSets;   // MCI_SET commands that set the time format
  DWORD lastFrom, lastTo;  // of the last MCI_PLAY (lastTo 0 without MCI_TO)
  DWORD lastPlayFlags;
  int playCount;
  int stopCount;
  HWND notifyWindow;    // callback of the pending notification, or null
};
// Inserts an audio CD with `tracks` tracks into drive `letter` ('a'..'z'); tracks 0 removes it.
void Mci_InsertFakeCd(char letter, int tracks);
// The position answered to MCI_STATUS_POSITION, in TMSF.
void Mci_SetFakeCdPosition(DWORD tmsf);
// Makes the next command of this kind fail with MCIERR_HARDWARE.
void Mci_FailNextFakeCdCommand(UINT command);
// The playing track reached its end: stops playing and posts MCI_NOTIFY_SUCCESSFUL.
void Mci_FakeTrackEnd();
MciFakeCdState Mci_GetFakeCd();
// Installs mixer 0 (withCdLine false: speakers with only a wave line); the CD line has
// `channels` channels with the values `value` in [minimum, maximum].
void Mci_InstallFakeMixer(bool withCdLine, DWORD channels, DWORD minimum, DWORD maximum,
                          DWORD value);
void Mci_RemoveFakeMixer();
DWORD Mci_FakeMixerValue(DWORD channel);
