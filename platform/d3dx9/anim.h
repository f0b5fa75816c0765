// D3DX animation: keyframed and compressed animation sets with callback keys, and the
// animation controller that plays sets on tracks, blends them into frame matrices and keys
// track changes in its global time.
//
// Rules this implementation keeps (the game relies on them):
// - Times: key times are source ticks; a set's period is its latest scale, rotation or
//   translation key time divided by its ticks per second (callback keys do not count). The
//   periodic position of a position p is p mod period (loop; negative positions wrap
//   forward), p clamped to [0, period] (once) or p mod 2 period reflected back from the end
//   (ping-pong). A set of period 0 stays at position 0.
// - Between keys scale and translation are interpolated linearly, rotation by the shorter
//   spherical interpolation; before the first key the first value holds, after the last the
//   last. An animation without keys of a kind gives scale 1, no rotation or no translation
//   through GetSRT, while the controller keeps the frame's own value (decomposed from its
//   matrix when the output was registered) for that kind.
// - Rotation keys read from X files (w, x, y, z) are stored conjugated: the files keep the
//   inverse rotation of the row-vector convention the matrices use.
// - AdvanceTime (dt): the global time runs from T to T + dt. For each track in order: an
//   enabled track's position grows by the integral of its speed over the step (speed ramps
//   keyed with KeyTrackSpeed are integrated exactly for linear transitions); the callback
//   keys its position passed are collected; then the enable and position events due by
//   T + dt take effect and the weight is taken at T + dt. The collected callbacks are then
//   handed to the handler, in track order and time order, and finally every registered
//   output touched by an enabled track with a set is rebuilt as scale x rotation x
//   translation, blending the tracks by their weights normalised to sum 1 (rotations by
//   successive spherical interpolation); an output touched only by tracks of weight 0 keeps
//   its matrix. Track priorities are kept but do not change the blend.
// - Callback keys fire when the track's (unwrapped) position passes their time: in
//   (old, new], or [old, new] on the first advance after the track's position or set was set.
//   Looping sets fire each key once per pass, ping-pong sets once forward and once back,
//   play-once sets once in all (at most 64 passes per key and advance).
// - Ramps (KeyTrackSpeed, KeyTrackWeight) start at their start time from the value the track
//   has then and reach the new value after the duration (at once for 0); linear or
//   ease-in-ease-out (3t² − 2t³). A ramp that starts replaces a running one of its kind.
//   UnkeyAllTrackEvents drops every pending and running event of the track; ResetTime sets
//   the global time to 0 and moves pending events back by the same amount.
// - Unregistering a set also takes it off every track that plays it. Sets keep their
//   registration order.
// - Compressed animation data is this library's own lossless encoding of the keys.
#pragma once
#include "platform/d3dx9/math.h"
#include "platform/d3dx9/mesh.h"

typedef enum _D3DXPLAYBACK_TYPE {
  D3DXPLAY_LOOP = 0,
  D3DXPLAY_ONCE = 1,
  D3DXPLAY_PINGPONG = 2,
  D3DXPLAY_FORCE_DWORD = 0x7fffffff
} D3DXPLAYBACK_TYPE;

typedef enum _D3DXTRANSITION_TYPE {
  D3DXTRANSITION_LINEAR = 0,
  D3DXTRANSITION_EASEINEASEOUT = 1,
  D3DXTRANSITION_FORCE_DWORD = 0x7fffffff
} D3DXTRANSITION_TYPE;

typedef enum _D3DXPRIORITY_TYPE {
  D3DXPRIORITY_LOW = 0,
  D3DXPRIORITY_HIGH = 1,
  D3DXPRIORITY_FORCE_DWORD = 0x7fffffff
} D3DXPRIORITY_TYPE;

typedef DWORD D3DXEVENTHANDLE;

typedef struct _D3DXKEY_VECTOR3 {
  FLOAT Time;
  D3DXVECTOR3 Value;
} D3DXKEY_VECTOR3;

typedef struct _D3DXKEY_QUATERNION {
  FLOAT Time;
  D3DXQUATERNION Value;
} D3DXKEY_QUATERNION;

typedef struct _D3DXKEY_CALLBACK {
  FLOAT Time;
  LPVOID pCallbackData;
} D3DXKEY_CALLBACK;

typedef struct _D3DXTRACK_DESC {
  D3DXPRIORITY_TYPE Priority;
  FLOAT Weight;
  FLOAT Speed;
  double Position;
  BOOL Enable;
} D3DXTRACK_DESC;

// GetCallback flags.
#define D3DXCALLBACK_SEARCH_EXCLUDING_INITIAL_POSITION 0x01
#define D3DXCALLBACK_SEARCH_BEHIND_INITIAL_POSITION 0x02

// ---------------------------------------------------------------------------------------
struct ID3DXAnimationSet {
  virtual ULONG AddRef() = 0;
  virtual ULONG Release() = 0;
  virtual const char* GetName() = 0;
  virtual double GetPeriod() = 0;
  virtual double GetPeriodicPosition(double position) = 0;
  virtual UINT GetNumAnimations() = 0;
  virtual HRESULT GetAnimationNameByIndex(UINT index, const char** name) = 0;
  virtual HRESULT GetAnimationIndexByName(const char* name, UINT* index) = 0;
  // The values of one animation at a periodic position in seconds.
  virtual HRESULT GetSRT(double periodicPosition, UINT animation, D3DXVECTOR3* scale, D3DXQUATERNION* rotation,
                         D3DXVECTOR3* translation) = 0;
  // The first callback key at or after position (seconds; excluding it with the flag), within
  // one period; D3DERR_NOTFOUND when none.
  virtual HRESULT GetCallback(double position, DWORD flags, double* callbackPosition, void** callbackData) = 0;

 protected:
  virtual ~ID3DXAnimationSet() = default;
};
typedef ID3DXAnimationSet* LPD3DXANIMATIONSET;

struct ID3DXKeyframedAnimationSet : public ID3DXAnimationSet {
  virtual D3DXPLAYBACK_TYPE GetPlaybackType() = 0;
  virtual double GetSourceTicksPerSecond() = 0;
  virtual UINT GetNumScaleKeys(UINT animation) = 0;
  virtual HRESULT GetScaleKeys(UINT animation, D3DXKEY_VECTOR3* keys) = 0;
  virtual UINT GetNumRotationKeys(UINT animation) = 0;
  virtual HRESULT GetRotationKeys(UINT animation, D3DXKEY_QUATERNION* keys) = 0;
  virtual UINT GetNumTranslationKeys(UINT animation) = 0;
  virtual HRESULT GetTranslationKeys(UINT animation, D3DXKEY_VECTOR3* keys) = 0;
  virtual UINT GetNumCallbackKeys() = 0;
  virtual HRESULT GetCallbackKeys(D3DXKEY_CALLBACK* keys) = 0;
  // Adds one animation (keys are copied and sorted by time); its index is written to index.
  virtual HRESULT RegisterAnimationSRTKeys(const char* name, UINT numScale, UINT numRotation, UINT numTranslation,
                                           const D3DXKEY_VECTOR3* scale, const D3DXKEY_QUATERNION* rotation,
                                           const D3DXKEY_VECTOR3* translation, DWORD* index) = 0;
  virtual HRESULT Compress(DWORD flags, float lossiness, LPD3DXFRAME hierarchy, ID3DXBuffer** compressedData) = 0;
};
typedef ID3DXKeyframedAnimationSet* LPD3DXKEYFRAMEDANIMATIONSET;

struct ID3DXCompressedAnimationSet : public ID3DXAnimationSet {
  virtual D3DXPLAYBACK_TYPE GetPlaybackType() = 0;
  virtual double GetSourceTicksPerSecond() = 0;
  virtual HRESULT GetCompressedData(ID3DXBuffer** compressedData) = 0;
  virtual UINT GetNumCallbackKeys() = 0;
  virtual HRESULT GetCallbackKeys(D3DXKEY_CALLBACK* keys) = 0;
};
typedef ID3DXCompressedAnimationSet* LPD3DXCOMPRESSEDANIMATIONSET;

struct ID3DXAnimationCallbackHandler {
  virtual HRESULT HandleCallback(UINT track, void* callbackData) = 0;

 protected:
  ~ID3DXAnimationCallbackHandler() = default;
};
typedef ID3DXAnimationCallbackHandler* LPD3DXANIMATIONCALLBACKHANDLER;

struct ID3DXAnimationController {
  virtual ULONG AddRef() = 0;
  virtual ULONG Release() = 0;
  virtual UINT GetMaxNumAnimationOutputs() = 0;
  virtual UINT GetMaxNumAnimationSets() = 0;
  virtual UINT GetMaxNumTracks() = 0;
  virtual UINT GetMaxNumEvents() = 0;
  // A frame matrix (and optionally its parts) written by the sets' animations of that name.
  virtual HRESULT RegisterAnimationOutput(const char* name, D3DXMATRIX* matrix, D3DXVECTOR3* scale,
                                          D3DXQUATERNION* rotation, D3DXVECTOR3* translation) = 0;
  virtual HRESULT RegisterAnimationSet(ID3DXAnimationSet* set) = 0;
  virtual HRESULT UnregisterAnimationSet(ID3DXAnimationSet* set) = 0;
  virtual UINT GetNumAnimationSets() = 0;
  // One more reference for the caller.
  virtual HRESULT GetAnimationSet(UINT index, ID3DXAnimationSet** set) = 0;
  virtual HRESULT GetAnimationSetByName(const char* name, ID3DXAnimationSet** set) = 0;
  virtual HRESULT AdvanceTime(double timeDelta, ID3DXAnimationCallbackHandler* handler) = 0;
  virtual HRESULT ResetTime() = 0;
  virtual double GetTime() = 0;
  virtual HRESULT SetTrackAnimationSet(UINT track, ID3DXAnimationSet* set) = 0;
  // One more reference for the caller; null (and S_OK) for a track without a set.
  virtual HRESULT GetTrackAnimationSet(UINT track, ID3DXAnimationSet** set) = 0;
  virtual HRESULT SetTrackPriority(UINT track, D3DXPRIORITY_TYPE priority) = 0;
  virtual HRESULT SetTrackSpeed(UINT track, float speed) = 0;
  virtual HRESULT SetTrackWeight(UINT track, float weight) = 0;
  virtual HRESULT SetTrackPosition(UINT track, double position) = 0;
  virtual HRESULT SetTrackEnable(UINT track, BOOL enable) = 0;
  virtual HRESULT SetTrackDesc(UINT track, const D3DXTRACK_DESC* desc) = 0;
  virtual HRESULT GetTrackDesc(UINT track, D3DXTRACK_DESC* desc) = 0;
  virtual HRESULT UnkeyAllTrackEvents(UINT track) = 0;
  // Keyed changes: the handle of the event, 0 for a bad track.
  virtual D3DXEVENTHANDLE KeyTrackSpeed(UINT track, float newSpeed, double startTime, double duration,
                                        D3DXTRANSITION_TYPE transition) = 0;
  virtual D3DXEVENTHANDLE KeyTrackWeight(UINT track, float newWeight, double startTime, double duration,
                                         D3DXTRANSITION_TYPE transition) = 0;
  virtual D3DXEVENTHANDLE KeyTrackPosition(UINT track, double newPosition, double startTime) = 0;
  virtual D3DXEVENTHANDLE KeyTrackEnable(UINT track, BOOL enable, double startTime) = 0;

 protected:
  virtual ~ID3DXAnimationController() = default;
};
typedef ID3DXAnimationController* LPD3DXANIMATIONCONTROLLER;

HRESULT D3DXCreateAnimationController(UINT maxOutputs, UINT maxSets, UINT maxTracks, UINT maxEvents,
                                      ID3DXAnimationController** controller);
HRESULT D3DXCreateKeyframedAnimationSet(const char* name, double ticksPerSecond, D3DXPLAYBACK_TYPE playback,
                                        UINT numAnimations, UINT numCallbackKeys, const D3DXKEY_CALLBACK* callbackKeys,
                                        ID3DXKeyframedAnimationSet** set);
HRESULT D3DXCreateCompressedAnimationSet(const char* name, double ticksPerSecond, D3DXPLAYBACK_TYPE playback,
                                         ID3DXBuffer* compressedData, UINT numCallbackKeys,
                                         const D3DXKEY_CALLBACK* callbackKeys, ID3DXCompressedAnimationSet** set);
