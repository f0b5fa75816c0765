// BATTLEMAIN's set-up: the group file, the map record, the field, the enemies, the battle units
// of every participant, the camera, the HUD, game mode 3 and the turn machine; and the field
// extras and the projection that the group and the map record ask for.
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "battle/battle_main.h"
#include "battle/battle_unit.h"
#include "battle/btl_unit_status.h"
#include "battle/enemy_battle_unit.h"
#include "battle/player_battle_unit.h"
#include "effects/model_effects.h"
#include "device/texture.h"
#include "effects/framework/effect_request.h"
#include "effects/smoke_field_effects.h"
#include "engine/file.h"
#include "engine/log.h"
#include "engine/random.h"
#include "engine/settings.h"
#include "platform/d3dx9/image.h"
#include "platform/win32/memory.h"
#include "rules/bt_table.h"
#include "rules/party_functions.h"
#include "rules/player_data.h"
#include "rules/player_unit.h"

namespace {

// The prefix of every set-up log line.
const char kInitialize[] = "BATTLEMAIN::Initialize";
// Degrees to radians as the map record's angles are converted.
constexpr float kDegreesToRadians = 0.0174532924f;

// The four smokes of group flag 8: place and size; no pre-run, one colour.
struct SMOKE_PLACE {
  // x, y and z become the position vector, and size the size argument, of CreateSmokeEffect in
  // PlaceSmokes; all four places share y = -5.5.
  float x, y, z, size;
};
// PlaceSmokes creates these in order, and one that fails to create is skipped while the rest are
// still placed.
constexpr SMOKE_PLACE kSmokes[4] = {
    {16.5f, -5.5f, 14.5f, 2.0f},
    {-13.5f, -5.5f, 9.0f, 1.0f},
    {-26.5f, -5.5f, -11.5f, 1.0f},
    {-20.75f, -5.5f, 1.75f, 0.5f},
};
constexpr uint32_t kSmokeColour = 0x82C85032u;
// Party unit 1 goes to the front middle cell of the deploy grid under group flag 8.
constexpr int32_t kFrontUnit = 1;

// The loaded group file's buffer, freed on every way out of the set-up.
struct FILE_BUFFER {
  void* data = nullptr;
  uint32_t size = 0;
  ~FILE_BUFFER() { Free(); }
  // Nulls the pointer after LocalFree, so the explicit call in Initialize and the destructor after
  // it free the buffer only once.
  void Free() {
    if (data) LocalFree(data);
    data = nullptr;
  }
};

// Accepts null, so a possibly empty pointer such as the result of SetBattleUnit can be passed
// straight in.
void ReleaseUnit(BATTLEUNIT* unit) {
  if (unit) unit->Release();
}

}  // namespace

// The order matters: enemies come before units because CreateUnits appends the enemy statuses, and
// units come before the second camera pass because they raise the target height. Each failing step
// breaks out of the do-while to the single cleanup below.
bool BATTLEMAIN::Initialize(int32_t group) {
  m_ResultPending = false;
  // The flag is cleared first, so this tear-down of anything left over computes no results and
  // does not rewrite the story result.
  Finalize();

  FILE_BUFFER buffer;
  bool ok = false;
  do {
    char name[32];
    // Group 12 gives BtG00012.dat; a number of more than five digits just widens the name.
    std::snprintf(name, sizeof name, "BtG%05d%s", group, ".dat");
    // The lines about the file name it after the group number.
    const char* made = MakePath(PATH_DATA, name);
    // A null from MakePath falls back to the bare file name.
    const std::string path = made ? made : name;
    buffer.data = LoadFile(path.c_str(), &buffer.size, 0);
    // An empty file counts as unreadable too.
    if (!buffer.data || buffer.size == 0) {
      WriteLog("%s A group file was not able to be read. (%d) (%s)", kInitialize, group, path.c_str());
      break;
    }
    BATTLE_GROUP_FILE file;
    file.Read(buffer.data, buffer.size);
    m_GroupNumber = group;
    // Headers the reader dropped are only logged, and set-up goes on with the rest.
    for (int32_t dropped : file.GetDroppedHeaders())
      WriteLog("%s The header without a main part line was in the group file. (%d:%d) (%s)", kInitialize, group, dropped,
               path.c_str());
    const int32_t headers = (int32_t)file.GetHeaders().size();
    if (headers == 0) {
      WriteLog("%s One did not have a header line in a group file. (%d) (%s)", kInitialize, group, path.c_str());
      break;
    }
    BATTLE_GROUP_RANGE range;
    // The group is drawn at random among the file's headers, so one file can give a different set
    // of enemy lines each time.
    file.GetGroup(RandomIndex(headers), &range);
    SetGroupHeader(file.GetRecord(range.header)->words);

    m_View.SaveDeviceProjection();
    const BtMap* map = FindBtMap((int32_t)m_GroupHeader[BATTLE_GROUP_MAP]);
    if (!map) {
      WriteLog("%s Can't load map info. (%d)", kInitialize, group);
      break;
    }
    m_MapInfo = *map;
    // From here on the angles are held in radians, so 90 degrees becomes about 1.5708.
    m_MapInfo.angle *= kDegreesToRadians;
    m_MapInfo.cameraYaw *= kDegreesToRadians;
    m_MapInfo.cameraPitch *= kDegreesToRadians;
    ApplyCameraRecord();
    m_CameraSystem.Start();

    // Map textures are reduced as the field's are; a battle without its field still runs.
    const UINT divisor = D3D_GetTextureDivisor();
    // FieldReduce is masked to 0..31 so the shift stays defined; a FieldReduce of 2 gives a
    // divisor of 4. The previous divisor is restored right after the field loads.
    D3D_SetTextureDivisor(1u << (g_Main.FieldReduce & 31u));
    LoadField(m_MapInfo.fieldMap, 1, 1);
    D3D_SetTextureDivisor(divisor);

    if (!CreateEnemies(file, range)) break;
    // A group whose range holds no enemy lines gets no battle.
    if (m_EnemyStatuses.Size() == 0) break;
    if (!CreateUnits()) break;

    // Kept in m_pShadowTexture, which Finalize releases when it is set.
    D3D_CreateTextureFromFile(MakePath(PATH_BMP, "shadow"), &m_pShadowTexture, 0, 0, D3DFMT_UNKNOWN,
                              D3DPOOL_MANAGED, D3DX_FILTER_NONE);
    PreloadBattleEffectTextures();

    m_StatusPanel.Start();
    m_NamePanel.Start();
    m_ComboCounter.Start();
    m_VoiceManager.Start();
    m_Victory = false;
    m_Results.Reset();
    m_CmdManager.Start();
    m_EquipWatcher.Reset();
    m_FormationWatcher.Reset();

    // The camera again, now that the target stands at the units' height.
    m_CameraSystem.Stop();
    ApplyCameraRecord();
    m_CameraSystem.Start();

    if (!Enter(3)) break;
    ok = true;
  } while (false);

  // Freed before the turn starts rather than at scope end; the destructor then finds nothing to
  // free.
  buffer.Free();
  if (!ok) {
    // Tears down whatever the failed step left half built. m_ResultPending is still false here, so
    // no results are computed.
    Finalize();
    WriteLog("%s Initialization went wrong.", kInitialize);
    WriteLog("%s", "");
    return false;
  }
  // The turn machine starts only when every set-up step has succeeded.
  m_Turn.Start();
  return true;
}

void BATTLEMAIN::ApplyCameraRecord() {
  // Nine values in the order SetParams receives them: yaw (the camera yaw plus the map angle),
  // pitch, distance, target x, y, z and up x, y, z.
  float record[9] = {m_MapInfo.cameraYaw + m_MapInfo.angle,
                     m_MapInfo.cameraPitch,
                     m_MapInfo.cameraDistance,
                     m_MapInfo.cameraTarget[0],
                     m_MapInfo.cameraTarget[1],
                     m_MapInfo.cameraTarget[2],
                     m_MapInfo.cameraUp[0],
                     m_MapInfo.cameraUp[1],
                     m_MapInfo.cameraUp[2]};
  m_Camera.SetParams(record);
}

bool BATTLEMAIN::CreateEnemies(const BATTLE_GROUP_FILE& file, const BATTLE_GROUP_RANGE& range) {
  // Lines run from range.first up to but not including range.end. One missing line or unknown
  // enemy id fails the whole set-up.
  for (int32_t i = range.first; i < range.end; ++i) {
    const BATTLE_GROUP_RECORD* line = file.GetRecord(i);
    const BtEnemy* record = line ? FindBtEnemy((int32_t)line->words[0]) : nullptr;
    if (!record) {
      WriteLog("%s There is no enemy information. (%d)", kInitialize, i);
      return false;
    }
    int32_t words[ENEMY_LINE_WORDS];
    for (int w = 0; w < ENEMY_LINE_WORDS; ++w) words[w] = (int32_t)line->words[w];
    // A place that is not a number would give the unit a home, and the camera a target, that
    // is not one for the whole battle: it stands at 0.
    float x = 0.0f;
    // memcpy reads the word's bits as a float without breaking aliasing rules.
    std::memcpy(&x, &words[ENEMY_LINE_X], sizeof x);
    if (!std::isfinite(x)) {
      WriteLog("%s The place of an enemy line was not a number; it stands at 0. (%d:%d)", kInitialize, m_GroupNumber, i);
      x = 0.0f;
      std::memcpy(&words[ENEMY_LINE_X], &x, sizeof x);
    }
    BTLUNIT_STATUS* status = nullptr;
    try {
      // Until AddUnit succeeds, this function owns the status and deletes it on each failing path.
      // If new throws, status is still null, and deleting null does nothing.
      status = new BTLUNIT_STATUS(this, record, words);
      if (!status->Initialize()) {
        delete status;
        WriteLog("%s A enemy has not been created. (%s) [%s]", kInitialize, record->head.name, "not initialized");
        return false;
      }
      if (!m_EnemyStatuses.AddUnit(status)) {
        delete status;
        WriteLog("%s A enemy has not been created. (%s) [%s]", kInitialize, record->head.name, "not registered");
        return false;
      }
    } catch (...) {
      delete status;
      WriteLog("%s A enemy has not been created. (%s) [%s]", kInitialize, record->head.name, "unknown exception");
      return false;
    }
  }
  return true;
}

bool BATTLEMAIN::CreateUnits() {
  // Party members go first and the enemy statuses after them, so the participant indices put the
  // players before the enemies.
  std::vector<UNIT_STATUS*> taking;
  for (UNIT_STATUS* status : GetPlayerData().Units())
    if (status && status->IsPartyMember()) taking.push_back(status);
  if (taking.empty()) {
    WriteLog("%s The %s unit which participates in a battle is not.", kInitialize, "player");
    return false;
  }
  if (m_EnemyStatuses.Size() == 0) {
    WriteLog("%s The %s unit which participates in a battle is not.", kInitialize, "enemy");
    return false;
  }
  for (UNIT_STATUS* status : m_EnemyStatuses) taking.push_back(status);

  float heights = 0.0f;
  for (UNIT_STATUS* status : taking) {
    status->SetEscaped(false);
    status->SetGuarding(false);
    status->SetDeferred(false);
    BATTLEUNIT* unit = nullptr;
    try {
      if (status->IsEnemy())
        unit = new ENEMY_BATTLEUNIT(this, static_cast<BTLUNIT_STATUS*>(status));
      else
        unit = new PLAYER_BATTLEUNIT(this, static_cast<PLAYER_UNIT*>(status));
      // A unit that fails to start is released, and the whole set-up fails.
      if (!unit->Start()) {
        ReleaseUnit(unit);
        WriteLog("%s A battle unit has not been initialized. (%s)", kInitialize, status->GetName());
        return false;
      }
      heights += unit->GetHomePosition().y;
      // The status now holds the new unit, and whatever unit it held before is released. Finalize
      // later detaches it with SetBattleUnit(nullptr) and releases it there.
      ReleaseUnit(status->SetBattleUnit(unit));
      unit->UpdateCover();
      m_Participants.AddUnit(status);
    } catch (...) {
      // The unit is released here only when the status does not hold it yet; once it is attached,
      // Finalize releases it.
      if (unit && status->GetBattleUnit() != unit) ReleaseUnit(unit);
      WriteLog("%s A battle unit has not been prepared. (%s)", kInitialize, status->GetName());
      return false;
    }
  }
  if (m_Participants.Size() == 0) {
    WriteLog("%s A battle participating unit is not.", kInitialize);
    return false;
  }
  for (int32_t i = 0; i < m_Participants.Size(); ++i)
    if (BATTLEUNIT* unit = GetParticipantUnit(i)) unit->SetParticipantIndex(i);
  // The camera target is raised by the mean home height: homes at y 0, 2 and 4 add 2. The second
  // camera pass in Initialize picks this up.
  m_MapInfo.cameraTarget[1] += heights / (float)m_Participants.Size();
  return true;
}

// ---------------------------------------------------------------------------------------
// The field and the view

bool BATTLEMAIN::LoadField(const char* name, int32_t arg1, int32_t arg2) {
  // The base field load runs first. The extras below are added whatever its result, and that
  // result is passed back unchanged.
  const bool loaded = SCENE_BASE::LoadField(name, arg1, arg2);
  const uint32_t flags = m_GroupHeader[BATTLE_GROUP_FLAGS];
  // The eye is the target plus (0, 0, -distance) turned by pitch and then by cameraYaw, without
  // the map angle. direction is the unit vector from the eye to the world origin: distance 10,
  // zero pitch and yaw and target (0, 1, 0) give eye (0, 1, -10) and direction about (0, -0.0995,
  // 0.995).
  if (flags & BATTLE_GROUP_FLAG_RING) {
    // The ring faces the camera: from the eye its record places toward the target.
    D3DXMATRIX back, pitch, yaw, to, m;
    D3DXMatrixTranslation(&back, 0.0f, 0.0f, -m_MapInfo.cameraDistance);
    D3DXMatrixRotationX(&pitch, m_MapInfo.cameraPitch);
    D3DXMatrixRotationY(&yaw, m_MapInfo.cameraYaw);
    D3DXMatrixTranslation(&to, m_MapInfo.cameraTarget[0], m_MapInfo.cameraTarget[1], m_MapInfo.cameraTarget[2]);
    D3DXMatrixMultiply(&m, &back, &pitch);
    D3DXMatrixMultiply(&m, &m, &yaw);
    D3DXMatrixMultiply(&m, &m, &to);
    const D3DXVECTOR3 origin(0.0f, 0.0f, 0.0f);
    D3DXVECTOR3 eye, direction;
    D3DXVec3TransformCoord(&eye, &origin, &m);
    D3DXVec3Normalize(&direction, &eye);
    direction = -direction;
    const D3DXVECTOR3 target(m_MapInfo.cameraTarget[0], m_MapInfo.cameraTarget[1], m_MapInfo.cameraTarget[2]);
    if (CSpaceRing* ring = CreateSpaceRingEffect(&target, &direction)) m_FieldEffects.push_back(ring);
  }
  if (flags & BATTLE_GROUP_FLAG_SMOKE) PlaceSmokes();
  return loaded;
}

void BATTLEMAIN::PlaceSmokes() {
  for (const SMOKE_PLACE& s : kSmokes) {
    const D3DXVECTOR3 at(s.x, s.y, s.z);
    if (CSmoke* smoke = CreateSmokeEffect(0.0f, &at, s.size, kSmokeColour, 0)) m_FieldEffects.push_back(smoke);
  }
  // Swaps party unit 1 with whatever cell (0, 1) holds and writes the grid back, so unit 1 at (1,
  // 2) with 3 at (0, 1) leaves 3 at (1, 2). Nothing is written when the grid can't be read, or
  // when unit 1 is absent or already at (0, 1).
  int32_t grid[DEPLOY_ROWS][DEPLOY_COLUMNS];
  if (!GetDeploy(grid)) return;
  for (int32_t row = 0; row < DEPLOY_ROWS; ++row) {
    for (int32_t column = 0; column < DEPLOY_COLUMNS; ++column) {
      if (grid[row][column] != kFrontUnit || (row == 0 && column == 1)) continue;
      grid[row][column] = grid[0][1];
      grid[0][1] = kFrontUnit;
      SetDeploy(grid);
      // This break leaves only the column loop, and the remaining rows are still scanned.
      break;
    }
  }
}

bool BATTLEMAIN::UnloadField() {
  m_FieldEffects.clear();
  return SCENE_BASE::UnloadField();
}

bool BATTLEMAIN::SetupView(double unused) {
  // Each map value overrides the base projection only when it is positive; zero or less keeps the
  // base value. A field of view of 60 becomes about 1.0472 radians.
  if (!SCENE_BASE::SetupView(unused)) return false;
  PERSPECTIVE_PARAMS params = m_View.GetParams();
  if (m_MapInfo.nearPlane > 0.0f) params.zNear = m_MapInfo.nearPlane;
  if (m_MapInfo.farPlane > 0.0f) params.zFar = m_MapInfo.farPlane;
  if (m_MapInfo.fieldOfView > 0.0f) params.fov = m_MapInfo.fieldOfView * kDegreesToRadians;
  if (m_MapInfo.aspect > 0.0f) params.aspect = m_MapInfo.aspect;
  m_View.SetParams(params);
  return true;
}
