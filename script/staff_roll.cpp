/*
 * Scrolls the credits in step with the music. Load builds an 800×600 render target, a background
 * plane and ten row pictures. Start records the music position as the roll's beginning, and each
 * StaffRoll_Frame call either draws the roll at the fraction of the way from that beginning to
 * kStaffRollEndMs or ends it. The roll's time is the music position plus m_Offset, which holding
 * Control or the left button grows while a skippable roll plays. End draws a last frame, hands the
 * target to CaptureBase, deletes the one roll held in g_StaffRoll and sets the result variable.
 */
#include "script/staff_roll.h"

#include <algorithm>
#include <array>
#include <cstdio>

#include "device/d3d_application.h"
#include "device/music.h"
#include "device/plane.h"
#include "device/texture.h"
#include "engine/app_state.h"
#include "engine/file.h"
#include "platform/d3dx9/image.h"
#include "platform/d3dx9/math.h"
#include "platform/win32/sdl_window.h"
#include "script/native_commands.h"
#include "script/script_machine.h"
#include "script/story.h"
#include "script/story_state.h"

// The single live roll. It is null when none exists; StaffRoll_Command and DestroyStaffRoll are
// the code here that sets it.
StaffRoll* g_StaffRoll = nullptr;

namespace {

constexpr int kStaffRollMode = 4;
constexpr int kRowCount = 110;
constexpr int kTargetWidth = 800, kTargetHeight = 600;
// Rows are 432 pixels wide, so this left edge centres them on the 800-pixel target: 184 + 432 +
// 184 = 800.
constexpr int kRowLeft = 184;
constexpr uint32_t kFastForward = 8;  // extra milliseconds per elapsed millisecond
constexpr D3DCOLOR kWhite = 0xFFFFFFFFu;
constexpr D3DCOLOR kBlack = 0xFF000000u;
constexpr const char* kBackground = "v609a";
constexpr const char* kTargetName = "StaffRollBase";

// The line each credit row stands on, rows 1 to 110 in order.
constexpr uint16_t kRowLine[kRowCount] = {
    0,   1,   11,  13,  21,  23,  31,  33,  41,  43,  44,  52,  54,  55,  56,  57,  58,  60,  61,  62,  63,  64,
    65,  66,  67,  75,  77,  78,  86,  88,  89,  97,  99,  107, 109, 110, 111, 112, 120, 122, 123, 125, 126, 127,
    135, 137, 145, 147, 149, 150, 155, 157, 158, 159, 167, 169, 177, 179, 180, 182, 183, 185, 186, 188, 189, 191,
    192, 194, 195, 197, 198, 200, 201, 203, 204, 206, 207, 209, 210, 212, 213, 218, 220, 225, 227, 232, 234, 239,
    241, 249, 251, 252, 253, 254, 259, 261, 262, 263, 264, 272, 274, 275, 276, 284, 286, 294, 296, 304, 306, 328};

// Inverts kRowLine so that each line maps to its row number. For example, kRowLine[2] is 11, so
// table[11] becomes 3. Lines no row stands on keep 0, which the drawing loop skips as blank.
constexpr std::array<uint8_t, kStaffRollLines> BuildLineTable() {
  std::array<uint8_t, kStaffRollLines> table{};
  for (int n = 1; n <= kRowCount; ++n) table[kRowLine[n - 1]] = (uint8_t)n;
  return table;
}
constexpr std::array<uint8_t, kStaffRollLines> kLineTable = BuildLineTable();

// Sets up untransformed sprite drawing: an identity world matrix, linear and clamped sampling, no
// depth test or culling, source-alpha blending, and texture colour and alpha multiplied by the
// vertex colour, with alpha testing off.
void SetDrawStates(IDirect3DDevice9* device) {
  D3DXMATRIX identity;
  D3DXMatrixIdentity(&identity);
  g_D3DApplication->SetTransform(D3DTS_WORLD, &identity);
  device->SetSamplerState(0, D3DSAMP_MINFILTER, D3DTEXF_LINEAR);
  device->SetSamplerState(0, D3DSAMP_MAGFILTER, D3DTEXF_LINEAR);
  device->SetSamplerState(0, D3DSAMP_ADDRESSU, D3DTADDRESS_CLAMP);
  device->SetSamplerState(0, D3DSAMP_ADDRESSV, D3DTADDRESS_CLAMP);
  device->SetRenderState(D3DRS_ZENABLE, FALSE);
  device->SetRenderState(D3DRS_ZWRITEENABLE, FALSE);
  device->SetRenderState(D3DRS_CULLMODE, D3DCULL_NONE);
  device->SetRenderState(D3DRS_ALPHABLENDENABLE, TRUE);
  device->SetRenderState(D3DRS_SRCBLEND, D3DBLEND_SRCALPHA);
  device->SetRenderState(D3DRS_DESTBLEND, D3DBLEND_INVSRCALPHA);
  device->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_MODULATE);
  device->SetTextureStageState(0, D3DTSS_COLORARG1, D3DTA_TEXTURE);
  device->SetTextureStageState(0, D3DTSS_COLORARG2, D3DTA_DIFFUSE);
  device->SetTextureStageState(0, D3DTSS_ALPHAOP, D3DTOP_MODULATE);
  device->SetTextureStageState(0, D3DTSS_ALPHAARG1, D3DTA_TEXTURE);
  device->SetTextureStageState(0, D3DTSS_ALPHAARG2, D3DTA_DIFFUSE);
  device->SetRenderState(D3DRS_ALPHATESTENABLE, FALSE);
  device->SetRenderState(D3DRS_ALPHAREF, 0);
  device->SetRenderState(D3DRS_ALPHAFUNC, D3DCMP_ALWAYS);
}

}  // namespace

// Lines outside 0..328 read as blank (0) instead of indexing past the table.
uint8_t StaffRoll_LineEntry(int line) { return line >= 0 && line < kStaffRollLines ? kLineTable[line] : 0; }

// Keeps the mode from before the roll so that the destructor can put it back.
StaffRoll::StaffRoll(bool skippable) : m_SavedMode(GameMode), m_Skippable(skippable ? 1 : 0) {}

StaffRoll::~StaffRoll() {
  if (m_Target) m_Target->Release();
  if (m_Background) m_Background->Release();
  for (D3DTexture*& t : m_Pictures) {
    if (t) t->Release();
    t = nullptr;
  }
  // The mode is restored only while it is still the staff-roll mode, so a mode that other code set
  // in the meantime is left alone.
  if (GameMode == kStaffRollMode) GameMode = m_SavedMode;
}

HRESULT StaffRoll::Load() {
  // Load can run again on the same roll, so it drops any earlier target first.
  if (m_Target) m_Target->Release();
  m_Target = nullptr;
  HRESULT hr = D3D_CreateTexture(&m_Target, kTargetWidth, kTargetHeight, D3DUSAGE_RENDERTARGET, D3DFMT_UNKNOWN,
                                 D3DPOOL_DEFAULT);
  if (FAILED(hr) || !m_Target) {
    m_Target = nullptr;
    return FAILED(hr) ? hr : E_FAIL;
  }
  // The new target starts black, so it shows nothing stale before the first Draw.
  m_Target->ColorFill(nullptr, 0);
  m_Target->SetName(kTargetName);

  const char* path = MakePath(PATH_BMP, kBackground);
  hr = D3D_CreatePlaneFromFile(path, &m_Background, TRUE, 0, D3DFMT_UNKNOWN, D3DPOOL_MANAGED);
  if (FAILED(hr)) {
    if (m_Background) m_Background->Release();
    m_Background = nullptr;
    return hr;
  }
  // Loads the pictures "staffroll01" to "staffroll10" in order. Each picture holds twelve 40-pixel
  // rows stacked from the top.
  for (int k = 0; k < kStaffRollPictures; ++k) {
    char name[32];
    snprintf(name, sizeof name, "staffroll%02d", k + 1);
    hr = D3D_CreateTextureFromFile(MakePath(PATH_BMP, name), &m_Pictures[k], 0, 0, D3DFMT_A4R4G4B4, D3DPOOL_MANAGED,
                                   D3DX_FILTER_NONE);
    // One missing picture frees every picture. The target and background stay and are released by
    // the destructor, which StaffRoll_Command reaches through DestroyStaffRoll when Load fails.
    if (FAILED(hr) || !m_Pictures[k]) {
      for (D3DTexture*& t : m_Pictures) {
        if (t) t->Release();
        t = nullptr;
      }
      return FAILED(hr) ? hr : E_FAIL;
    }
  }
  return S_OK;
}

uint32_t StaffRoll::CurrentTime() const { return (uint32_t)Music_GetPosition() + m_Offset; }

void StaffRoll::Start() {
  m_Start = CurrentTime();
  // The roll must cover the time left until kStaffRollEndMs. The offset is cleared so that
  // fast-forwarding is counted from this start.
  m_Duration = kStaffRollEndMs - m_Start;
  m_Offset = 0;
}

void StaffRoll::Draw() {
  IDirect3DDevice9* device = D3D_GetDevice();
  if (!device || !m_Target) return;
  SetDrawStates(device);
  SetRenderTarget(m_Target);
  D3D_ColorFill(nullptr, kBlack);

  // A roll started at its end has no duration: it stands at its last picture.
  float p = m_Duration ? (float)(CurrentTime() - m_Start) / (float)m_Duration : 1.0f;
  // The negated test also catches NaN, as well as any value above 1, and holds it at 1.
  if (!(p <= 1.0f)) p = 1.0f;
  const int32_t height = (int32_t)m_Target->GetImageHeight(), width = (int32_t)m_Target->GetImageWidth();
  const int32_t scroll = (int32_t)((float)(height / 2 + kStaffRollLines * kStaffRollRowHeight) * p);
  const int32_t top = height - scroll;

  // In the second half, q goes from 0 to 1. The background's top edge moves from the bottom of the
  // target up to height - h, where h is the picture's height scaled to the target's width.
  if (p > 0.5f && m_Background && m_Background->m_Width) {
    const float q = std::min((p - 0.5f) / 0.5f, 1.0f);
    const float h = (float)m_Background->m_Height * (float)width / (float)m_Background->m_Width;
    m_Background->SetPos(0.0f, (float)height - h * q);
    m_Background->Draw();
  }
  for (int i = 0; i < kStaffRollLines; ++i) {
    const int n = kLineTable[i];
    if (!n) continue;
    const int32_t y = top + kStaffRollRowHeight * i;
    // Lines entirely above or below the target are skipped; a line partly visible at the top is
    // still drawn.
    if (y < -kStaffRollRowHeight || y >= height) continue;
    // Row n comes from picture k at strip r. Row 13 gives k = 1, r = 0 (the top strip of
    // staffroll02); row 110 gives k = 9, r = 1.
    const int k = (n - 1) / kStaffRollRowsPerPicture, r = (n - 1) % kStaffRollRowsPerPicture;
    if (k >= kStaffRollPictures) break;
    if (!m_Pictures[k]) continue;
    const RECT source{0, kStaffRollRowHeight * r, kStaffRollRowWidth, kStaffRollRowHeight * r + kStaffRollRowHeight};
    const RECT dest{kRowLeft, y, kRowLeft + kStaffRollRowWidth, y + kStaffRollRowHeight};
    m_Pictures[k]->DrawRect(&dest, &source, kWhite);
  }
  // Restores the back buffer as the render target, then draws the finished target onto it.
  SetRenderTarget(nullptr);
  m_Target->Draw(0, 0, nullptr, kWhite);
}

// DestroyStaffRoll deletes g_StaffRoll, which is this roll, so nothing after that call may touch a
// member; only the result parameter is used.
void StaffRoll::End(uint32_t result) {
  Draw();
  CaptureBase(m_Target);
  DestroyStaffRoll();
  SetVar(STORY_VAR_RESULT, result);
}

void DestroyStaffRoll() {
  delete g_StaffRoll;
  g_StaffRoll = nullptr;
}

bool StaffRoll_Command(const CMD_ARGS& args) {
  // Argument 1 selects the operation: 0 destroys the roll, 1 builds a new one, and 2 starts the
  // existing one.
  switch (args.U32(1)) {
    case 0:
      DestroyStaffRoll();
      return true;
    case 1:
      DestroyStaffRoll();
      // Argument 2 nonzero lets the player skip or fast-forward the roll. A failed Load leaves no
      // roll at all.
      g_StaffRoll = new StaffRoll(args.U32(2) != 0);
      if (FAILED(g_StaffRoll->Load())) DestroyStaffRoll();
      return true;
    case 2:
      if (g_StaffRoll) {
        GameMode = kStaffRollMode;
        g_StaffRoll->Start();
      }
      // Unlike the other operations, starting the roll returns false, even when there is no roll
      // to start.
      return false;
    default:
      return true;
  }
}

int StaffRoll_Frame(double elapsed) {
  StaffRoll* roll = g_StaffRoll;
  if (!roll) return 1;
  if (roll->IsSkippable()) {
    if (GetAsyncKeyState(VK_ESCAPE) || GetAsyncKeyState(VK_RBUTTON)) {
      // Skipping after the end time has already passed still counts as watching to the end (1).
      roll->End(roll->CurrentTime() >= kStaffRollEndMs ? 1 : 0);
      return 1;
    }
    // Each held frame adds eight extra milliseconds per elapsed one. For example, a 16.7 ms frame
    // adds about 133 ms, so the roll runs at nine times music speed.
    if (GetAsyncKeyState(VK_CONTROL) || GetAsyncKeyState(VK_LBUTTON))
      roll->m_Offset += (uint32_t)(int64_t)(elapsed * 1000.0 * kFastForward);
  }
  if (roll->CurrentTime() >= kStaffRollEndMs)
    roll->End(1);
  else
    roll->Draw();
  return 1;
}

// Every message is answered with 1 while the roll runs.
LRESULT StaffRoll_WndProc(HWND, UINT, WPARAM, LPARAM) { return 1; }
