// D3DObject's animation side: the transform and event records of its X file, the animation
// sets rebuilt with callback keys for the events, the two tracks and the event dispatch.

#include <cctype>
#include <cstdio>
#include <cstring>
#include <string>

#include "device/d3d_application.h"
#include "device/direct_sound.h"
#include "device/object.h"
#include "device/sound.h"
#include "engine/file.h"
#include "engine/log.h"
#include "platform/d3d9/dxerr.h"
#include "platform/dsound/dsound.h"
#include "platform/win32/mbcs.h"

// LoadTopLevelData compares each top-level record's type with these two identifiers. A record of
// any other type is passed over.
const GUID DXFILEOBJ_ObjectTransform = {0xDC2BED6E, 0x02A4, 0x41C5, {0x98, 0xE9, 0xA3, 0x82, 0x69, 0xDE, 0x04, 0x59}};
const GUID DXFILEOBJ_AnimationEvents = {0x46787183, 0xA277, 0x4CCB, {0xB4, 0xFB, 0xFA, 0x4E, 0xCA, 0x56, 0x76, 0xF6}};

namespace {

// A member of the record that must have exactly size bytes; null otherwise.
const void* Member(LPDIRECTXFILEDATA data, const char* name, DWORD size) {
  // GetData reports the member's byte count in n. A member is rejected whenever that count differs
  // from the size asked for; for example, "Scale" must be exactly 12 bytes, three floats. This
  // keeps a record of the wrong layout from being read past its end.
  DWORD n = 0;
  void* p = nullptr;
  if (FAILED(data->GetData(name, &n, &p)) || n != size) return nullptr;
  return p;
}

// This is logged under the loader's name with the invalid-data error text. The caller still
// returns S_OK.
void LogBadRecord() {
  WriteLog("%s: %s", "D3DObjectUserDataLoader::LoadTopLevelData", DXGetErrorString9A(D3DXERR_INVALIDDATA));
}

}  // namespace

// ---- the program's records ---------------------------------------------------------------
HRESULT D3DObjectUserDataLoader::LoadTopLevelData(LPDIRECTXFILEDATA data) {
  // Every path returns S_OK, so a malformed or unknown record is logged or ignored, and the rest
  // of the file still loads.
  const GUID* type = nullptr;
  if (FAILED(data->GetType(&type)) || !type) return S_OK;
  if (*type == DXFILEOBJ_ObjectTransform) {
    const void* s = Member(data, "Scale", 12);
    const void* r = Member(data, "Rotate", 12);
    const void* p = Member(data, "Position", 12);
    if (!s || !r || !p) {
      LogBadRecord();
      return S_OK;
    }
    D3DXVECTOR3 scale, rotate, position;
    memcpy(&scale, s, 12);
    memcpy(&rotate, r, 12);
    memcpy(&position, p, 12);
    // A second transform record in the same file replaces the first, because SetBaseTransform
    // starts again from identity.
    m_pOwner->SetBaseTransform(scale, rotate, position);
  } else if (*type == DXFILEOBJ_AnimationEvents) {
    // "Name" is a string pointer held inside the record, so its size is that of a pointer, and it
    // is copied out with memcpy.
    const void* name = Member(data, "Name", sizeof(const char*));
    const void* playback = Member(data, "Playback", 4);
    const void* count = Member(data, "Events", 4);
    DWORD size = 0;
    void* words = nullptr;
    if (!name || !playback || !count || FAILED(data->GetData("Data", &size, &words))) {
      LogBadRecord();
      return S_OK;
    }
    const char* text;
    DWORD pb, n;
    memcpy(&text, name, sizeof(text));
    memcpy(&pb, playback, 4);
    memcpy(&n, count, 4);
    // The events are read within the record's data.
    if (!text || (uint64_t)n * 12 > size) {
      LogBadRecord();
      return S_OK;
    }
    m_pOwner->SetEvents(text, pb, n, static_cast<const DWORD*>(words));
  }
  return S_OK;
}

// The matrices are multiplied in D3DX row-vector order, so a point is scaled first, then turned
// about Y, then X, then Z, and moved last. Angles arrive in degrees and are turned into radians
// with kRadian; for example, 90 gives about 1.5708.
void D3DObject::SetBaseTransform(const D3DXVECTOR3& scale, const D3DXVECTOR3& rotate, const D3DXVECTOR3& position) {
  const float kRadian = 0.0174532924f;
  D3DXMATRIX m;
  D3DXMatrixIdentity(&m_BaseMatrix);
  D3DXMatrixScaling(&m, scale.x, scale.y, scale.z);
  D3DXMatrixMultiply(&m_BaseMatrix, &m_BaseMatrix, &m);
  D3DXMatrixRotationY(&m, rotate.y * kRadian);
  D3DXMatrixMultiply(&m_BaseMatrix, &m_BaseMatrix, &m);
  D3DXMatrixRotationX(&m, rotate.x * kRadian);
  D3DXMatrixMultiply(&m_BaseMatrix, &m_BaseMatrix, &m);
  D3DXMatrixRotationZ(&m, rotate.z * kRadian);
  D3DXMatrixMultiply(&m_BaseMatrix, &m_BaseMatrix, &m);
  D3DXMatrixTranslation(&m, position.x, position.y, position.z);
  D3DXMatrixMultiply(&m_BaseMatrix, &m_BaseMatrix, &m);
}

HRESULT D3DObject::SetEvents(const char* setName, DWORD playback, DWORD count, const DWORD* words) {
  // The table keeps one entry per event triple. Its vector is sized once here and never resized
  // afterwards, because RebuildAnimationSets hands out pointers to each event's data as
  // callback-key data.
  D3DObjectEventTable* table = new (std::nothrow) D3DObjectEventTable();
  if (!table) return E_OUTOFMEMORY;
  table->playback = playback;
  table->count = count;
  table->events.resize(count);
  for (DWORD k = 0; k < count; ++k) {
    D3DObjectEvent& e = table->events[k];
    e.time = words[k * 3];
    e.data.type = (LONG)words[k * 3 + 1];
    e.data.value = (LONG)words[k * 3 + 2];
    e.data.sound = nullptr;
    if (e.data.type == 0) {
      char name[32];
      // The name always has at least three digits: value 7 gives "se007", and 1234 gives "se1234".
      // If the sound cannot be made, the event is still kept with a null sound, so it reaches the
      // event callback instead of being played.
      snprintf(name, sizeof(name), "se%03d", (int)e.data.value);
      DSSound* sound = nullptr;
      if (SUCCEEDED(DS_CreateSound(MakePath(PATH_SOUND, name), &sound, DSBCAPS_CTRLVOLUME, 0))) e.data.sound = sound;
    }
  }
  // The map is made on the first record. It is keyed by the set name exactly as written in the
  // file.
  if (!m_pEventTables) m_pEventTables = new std::map<std::string, D3DObjectEventTable*>();
  if (!m_pEventTables->emplace(setName, table).second) delete table;  // the first record of a name stays
  return S_OK;
}

// ---- animation sets with callback keys ------------------------------------------------------
HRESULT D3DObject::RebuildAnimationSets() {
  // Each keyframed set is compressed and rebuilt with callback keys: one key per event of the
  // table named like the set, plus a final key with null data at the end of the period. For
  // example, 4800 ticks per second and a 2-second period put the end key at 9600 ticks. Sets are
  // swapped only after the loop, so the controller's indices stay fixed while it runs.
  ID3DXAnimationController* ctl = m_pAnimController;
  UINT count = ctl->GetNumAnimationSets();
  std::vector<ID3DXAnimationSet*> sets, rebuilt;
  HRESULT result = S_OK;
  for (UINT i = 0; i < count; ++i) {
    ID3DXAnimationSet* set = nullptr;
    HRESULT hr = ctl->GetAnimationSet(i, &set);
    // A failed fetch releases the references gathered so far and returns before the controller is
    // touched.
    if (FAILED(hr)) {
      for (ID3DXAnimationSet* s : sets) s->Release();
      for (ID3DXAnimationSet* s : rebuilt)
        if (s) s->Release();
      return hr;
    }
    sets.push_back(set);
    rebuilt.push_back(nullptr);
    ID3DXKeyframedAnimationSet* keyed = dynamic_cast<ID3DXKeyframedAnimationSet*>(set);
    ID3DXBuffer* compressed = nullptr;
    hr = keyed ? keyed->Compress(0, 0.0f, nullptr, &compressed) : E_FAIL;
    // Only a failure on the last set sets result. A failure on an earlier set leaves the return
    // value at S_OK.
    if (FAILED(hr)) {
      // The set keeps the keys it was loaded with and gets no callback keys.
      if (i + 1 == count) result = hr;
      continue;
    }
    D3DXPLAYBACK_TYPE playback = keyed->GetPlaybackType();
    double tps = keyed->GetSourceTicksPerSecond();
    D3DObjectEventTable* table = nullptr;
    if (m_pEventTables) {
      auto it = m_pEventTables->find(set->GetName());
      if (it != m_pEventTables->end()) table = it->second;
    }
    std::vector<D3DXKEY_CALLBACK> keys;
    if (table) {
      // A playback type other than loop, once or ping-pong loops.
      playback = table->playback <= (DWORD)D3DXPLAY_PINGPONG ? (D3DXPLAYBACK_TYPE)table->playback : D3DXPLAY_LOOP;
      for (D3DObjectEvent& e : table->events) keys.push_back(D3DXKEY_CALLBACK{(float)e.time, &e.data});
    }
    // The null data of this key is how OnAnimationEvent recognizes the end of a set.
    keys.push_back(D3DXKEY_CALLBACK{(float)(tps * set->GetPeriod()), nullptr});
    ID3DXCompressedAnimationSet* fresh = nullptr;
    hr = D3DXCreateCompressedAnimationSet(set->GetName(), tps, playback, compressed, (UINT)keys.size(), keys.data(),
                                          &fresh);
    // The compressed keys are released here whether or not the new set was created.
    compressed->Release();
    if (FAILED(hr)) {
      if (i + 1 == count) result = hr;
      continue;
    }
    rebuilt.back() = fresh;
    // One handler is made for the object, the first time any set is rebuilt.
    if (!m_pEventHandler) m_pEventHandler = new D3DObjectEventHandler(this);
  }
  // Each rebuilt set replaces its old one; done in order, the sets keep their order.
  for (UINT i = 0; i < count; ++i) {
    if (!rebuilt[i]) continue;
    ctl->UnregisterAnimationSet(sets[i]);
    ctl->RegisterAnimationSet(rebuilt[i]);
    // This drops the reference from D3DXCreateCompressedAnimationSet once the set has been
    // registered.
    rebuilt[i]->Release();
  }
  for (ID3DXAnimationSet* s : sets) s->Release();
  // The name list is read back from the controller, so FindAnimationSet indices match
  // GetAnimationSet indices. A set that cannot be fetched keeps its position with an empty name.
  ResetTime();
  m_AnimSetNames.clear();
  m_AnimSetCount = ctl->GetNumAnimationSets();
  for (UINT i = 0; i < m_AnimSetCount; ++i) {
    ID3DXAnimationSet* s = nullptr;
    if (SUCCEEDED(ctl->GetAnimationSet(i, &s))) {
      m_AnimSetNames.push_back(s->GetName());
      s->Release();
    } else {
      m_AnimSetNames.push_back("");
    }
  }
  return result;
}

// ---- tracks -------------------------------------------------------------------------------
void D3DObject::SetEventCallback(D3DObjectEventCallback callback, void* user) {
  // With a null callback, events that are not sounds are dropped.
  m_pfnEventCallback = callback;
  m_pEventUser = user;
}

// The match ignores case and returns the first equal name. The result is -1 for a null or unknown
// name.
int D3DObject::FindAnimationSet(const char* name) {
  if (!name) return -1;
  for (size_t k = 0; k < m_AnimSetNames.size(); ++k)
    if (lstrcmpiA(m_AnimSetNames[k].c_str(), name) == 0) return (int)k;
  return -1;
}

HRESULT D3DObject::SetAnimation(const char* name, double transition) {
  int index = FindAnimationSet(name);
  if (index < 0) return D3D_LogFailure("D3DObject::SetAnimation", E_FAIL);
  return SetAnimation((UINT)index, transition);
}

// Two tracks alternate: the new set goes on the track that is not current. Both tracks lose their
// earlier keyed events. When transition t is 0, the current track is switched off at once.
// Otherwise its speed and weight ramp to 0 from m_Time to m_Time+t, and it is disabled at
// m_Time+t, while the new track starts at position 0 and ramps to 1 over the same span. For
// example, m_Time 10 and t 0.5 give a fade over 10 to 10.5.
HRESULT D3DObject::SetAnimation(UINT index, double t) {
  ID3DXAnimationController* ctl = m_pAnimController;
  if (!ctl) return D3D_LogFailure("D3DObject::SetAnimation", E_FAIL);
  double T = m_Time;
  DWORD current = m_CurrentTrack & 1, next = current ^ 1;
  ID3DXAnimationSet* set = nullptr;
  HRESULT hr = ctl->GetAnimationSet(index, &set);
  if (SUCCEEDED(hr)) {
    hr = ctl->SetTrackAnimationSet(next, set);
    set->Release();
  }
  // The Key* calls return handle 0 on failure. That is turned into E_FAIL, and only the first
  // failure is kept.
  auto keyed = [&](D3DXEVENTHANDLE h) {
    if (SUCCEEDED(hr) && h == 0) hr = E_FAIL;
  };
  if (SUCCEEDED(hr)) hr = ctl->UnkeyAllTrackEvents(current);
  if (SUCCEEDED(hr)) hr = ctl->UnkeyAllTrackEvents(next);
  if (SUCCEEDED(hr)) {
    if (t == 0.0) {
      hr = ctl->SetTrackEnable(current, FALSE);
    } else {
      keyed(ctl->KeyTrackEnable(current, FALSE, T + t));
      if (SUCCEEDED(hr)) keyed(ctl->KeyTrackSpeed(current, 0.0f, T, t, D3DXTRANSITION_LINEAR));
      if (SUCCEEDED(hr)) keyed(ctl->KeyTrackWeight(current, 0.0f, T, t, D3DXTRANSITION_LINEAR));
    }
  }
  if (SUCCEEDED(hr)) hr = ctl->SetTrackEnable(next, TRUE);
  if (SUCCEEDED(hr)) hr = ctl->SetTrackPosition(next, 0.0);
  if (SUCCEEDED(hr)) keyed(ctl->KeyTrackSpeed(next, 1.0f, T, t, D3DXTRANSITION_LINEAR));
  if (SUCCEEDED(hr)) keyed(ctl->KeyTrackWeight(next, 1.0f, T, t, D3DXTRANSITION_LINEAR));
  // On failure the controller may be partly changed, but the active flags and m_CurrentTrack keep
  // their old values.
  if (FAILED(hr)) return D3D_LogFailure("D3DObject::SetAnimation", hr);
  // Only tracks marked active have their callbacks dispatched by OnAnimationEvent.
  m_TrackActive[current] = 0;
  m_TrackActive[next] = 1;
  m_CurrentTrack = next;
  return S_OK;
}

HRESULT D3DObject::ResetTime() {
  m_Time = 0;
  // A missing controller only zeroes m_Time.
  return m_pAnimController ? m_pAnimController->ResetTime() : S_OK;
}

// ---- event dispatch -----------------------------------------------------------------------
HRESULT D3DObjectEventHandler::HandleCallback(UINT track, void* data) {
  // Every key is forwarded and reported as handled.
  m_pOwner->OnAnimationEvent(track, data);
  return S_OK;
}

void D3DObject::OnAnimationEvent(UINT track, void* data) {
  // Callbacks from tracks above 1, or from tracks already switched off, are ignored.
  if (track > 1 || !m_TrackActive[track] || !m_pAnimController) return;
  ID3DXAnimationSet* set = nullptr;
  m_pAnimController->GetTrackAnimationSet(track, &set);
  std::string name = set ? set->GetName() : "";
  if (set) set->Release();
  // The table lookup uses the lower-cased set name, while the callback below receives the name in
  // its own case.
  std::string lower = name;
  for (char& c : lower) c = (char)tolower((unsigned char)c);
  D3DObjectEventTable* table = nullptr;
  if (m_pEventTables) {
    auto it = m_pEventTables->find(lower);
    if (it != m_pEventTables->end()) table = it->second;
  }
  // On the current track, an end-of-set key (null data) for a table with once-playback switches
  // the track off, so no further events follow. A callback from the other, fading track switches
  // that track off, so a set being faded out fires at most one event. When the object has no event
  // tables at all, the first callback of the current track switches it off as well.
  if (track == m_CurrentTrack && m_pEventTables) {
    if (table && !data && table->playback == D3DXPLAY_ONCE) m_TrackActive[track] = 0;
  } else {
    m_TrackActive[track] = 0;
  }
  const D3DObjectEventData* e = static_cast<const D3DObjectEventData*>(data);
  // A sound event with a made sound is played and never reaches the callback. A type-0 event
  // without a sound falls through to it.
  if (e && e->type == 0 && e->sound) {
    DSSound_Play(e->sound, 0);
    return;
  }
  // The callback may release the object: nothing of it is touched afterwards.
  if (m_pfnEventCallback) m_pfnEventCallback(this, name.c_str(), e, m_pEventUser);
}
