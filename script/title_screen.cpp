/*
 * Builds and runs the title screen: each layout record becomes a grid of picture buttons that are
 * drawn, hit-tested and walked by keys. Title_Command is the script's entry; it creates the
 * screen, adds layout files (AddItems, then AddRecord per record, loading each item's pictures),
 * commits the items (dropping stale ones, building key navigation, capturing the base picture) and
 * switches the game mode to the title. Title_WndProc turns mouse messages into hover, pressed,
 * selected and chosen indices and writes the button's id into the story's result variable;
 * Title_Frame draws and runs the chosen item's script label. Load failures are kept in
 * m_FailedFile and m_FailedReason so that a screen without a usable button stops the game naming
 * that file.
 */
#include "script/title_screen.h"

#include <algorithm>

#include "device/cursor.h"
#include "device/d3d_application.h"
#include "device/texture.h"
#include "engine/app_state.h"
#include "engine/data_failure.h"
#include "engine/file.h"
#include "engine/log.h"
#include "engine/path_kind.h"
#include "engine/safe_release.h"
#include "platform/d3dx9/image.h"
#include "platform/d3dx9/math.h"
#include "platform/win32/menu.h"
#include "platform/win32/message.h"
#include "platform/win32/sdl_window.h"
#include "script/native_commands.h"
#include "script/script_machine.h"
#include "script/story.h"
#include "script/story_state.h"
#include "script/title_flags.h"

TitleScreen* g_TitleScreen = nullptr;

namespace {

constexpr int32_t kNoItem = -1;
constexpr int32_t kNoId = -1;
constexpr int kTitleMode = 6;
constexpr int32_t kPageIdFirst = 1000;  // click ids above this are page buttons
// The Applications key; WM_KEYDOWN hands it on as Escape.
constexpr uint32_t kVkApps = 93;
constexpr D3DCOLOR kWhite = 0xFFFFFFFFu;
constexpr const char* kDefaultScript = "title";
// The screen the buttons stand on.
constexpr int64_t kTitleScreenWidth = 800, kTitleScreenHeight = 600;
// kHitAny takes every item, kHitLeft only items with a click id, kHitRight only items with a
// right-click id.
enum { kHitAny, kHitLeft, kHitRight };

// Half-open: a rectangle from 0 to 100 contains x 0 to 99 but not 100.
bool Contains(const RECT& r, POINT p) { return p.x >= r.left && p.x < r.right && p.y >= r.top && p.y < r.bottom; }

// Sums of layout values wrap as the 32-bit arithmetic of the file's own numbers does.
int32_t Wrap(int64_t v) { return (int32_t)(uint32_t)(uint64_t)v; }

// Example: w 100, h 40 at (240, 60) gives {240, 60, 340, 100}.
RECT Offset(int32_t w, int32_t h, int64_t dx, int64_t dy) {
  return RECT{Wrap(dx), Wrap(dy), Wrap(dx + w), Wrap(dy + h)};
}

// The pointer in client coordinates of the main window.
POINT CursorInClient() {
  POINT p{0, 0};
  GetCursorPos(&p);
  ScreenToClient(g_hWnd, &p);
  return p;
}

// Sets the pointer where it is, then tells the window of the move, so that the screen's
// hover follows the buttons that were just drawn under a resting pointer.
void NudgeCursor() {
  POINT p{0, 0};
  GetCursorPos(&p);
  SetCursorPos(p.x, p.y);
  POINT c = p;
  ScreenToClient(g_hWnd, &c);
  // The client position goes into lParam as x in the low 16 bits and y in the high 16.
  PostMessageA(g_hWnd, WM_MOUSEMOVE, 0, (LPARAM)(DWORD)(((DWORD)c.x & 0xFFFF) | ((DWORD)c.y << 16)));
}

// The File menu's load entries as a pop-up at the pointer; the choice comes back as an ordinary
// menu command.
void OpenLoadMenu() {
  HMENU bar = GetMenu(g_hWnd);
  // Without a menu bar on the window, g_hMainMenu is used; the load list is the first sub-menu of
  // its first sub-menu.
  if (!bar) bar = g_hMainMenu;
  HMENU file = bar ? GetSubMenu(bar, 0) : nullptr;
  HMENU load = file ? GetSubMenu(file, 0) : nullptr;
  if (!load) return;
  RefreshSaveMenu(file);
  if (IDirect3DDevice9* device = D3D_GetDevice()) device->ShowCursor(FALSE);
  // TrackPopupMenu returns only when the menu closes, so dialog-box mode covers exactly the time
  // it is open.
  SetDialogBoxMode(1);
  POINT p{0, 0};
  GetCursorPos(&p);
  TrackPopupMenu(load, TPM_CENTERALIGN | TPM_VCENTERALIGN, p.x, p.y, 0, g_hWnd, nullptr);
  SetDialogBoxMode(0);
}

}  // namespace

// ---- Items ----------------------------------------------------------------------------------

TitleItem::~TitleItem() {
  // Every state's texture is released and its pointer nulled.
  for (D3DTexture*& t : texture) {
    if (t) t->Release();
    t = nullptr;
  }
}

HRESULT TitleItem::Load() {
  for (int s = 0; s < kTitleStates; ++s) {
    // An empty name stands for a "*" in the layout: that state has no texture and Draw falls back
    // to a lower one.
    if (picture[s].empty()) continue;
    const std::string name = "title\\" + picture[s];
    // A null or empty path counts as a failed load, like a failed creation.
    const char* path = MakePath(PATH_BMP, name.c_str());
    HRESULT hr = (path && *path) ? D3D_CreateTextureFromFile(path, &texture[s], 0, 0, D3DFMT_UNKNOWN,
                                                             D3DPOOL_MANAGED, D3DX_FILTER_NONE)
                                 : E_FAIL;
    if (FAILED(hr) || !texture[s]) {
      // A failed creation can leave its half-made texture in the pointer.
      if (texture[s]) texture[s]->Release();
      texture[s] = nullptr;
      return FAILED(hr) ? hr : E_FAIL;
    }
    // The source corner lies inside the picture (the size stays).
    RECT& r = source[s];
    const int32_t w = (int32_t)texture[s]->GetImageWidth(), h = (int32_t)texture[s]->GetImageHeight();
    const int32_t width = Wrap((int64_t)r.right - r.left), height = Wrap((int64_t)r.bottom - r.top);
    // Only the corner moves: a 300-wide picture turns source left 450 into 150, and right becomes
    // 150 plus the old width.
    if (w > 0) r.left %= w;
    if (h > 0) r.top %= h;
    r.right = Wrap((int64_t)r.left + width);
    r.bottom = Wrap((int64_t)r.top + height);
  }
  return S_OK;
}

void TitleScreen::NotePictureFailure(const TitleItem& item) {
  // The picture that failed is the first named one without a texture (Load stops there).
  for (int s = 0; s < kTitleStates; ++s) {
    if (item.picture[s].empty() || item.texture[s]) continue;
    const std::string name = "title\\" + item.picture[s];
    char png[kPathBufferSize];
    MakePathInto(png, PATH_BMP, name.c_str());
    const char* used = MakePath(PATH_BMP, name.c_str());  // the .jpg when there is no .png
    // When no file exists at the path MakePath picked, the reason is "not found" and the path
    // MakePathInto built is the one named.
    const char* reason = used && FileExists(used) ? DataFailure_Reason(used, "not a picture that loads") : "not found";
    const std::string file = used && FileExists(used) ? std::string(used) : std::string(png);
    WriteLog("Title: picture \"%s\" %s.", file.c_str(), reason);
    m_FailedFile = file;
    m_FailedReason = reason;
    return;
  }
}

bool TitleItem::IsOnScreen() const {
  // The part of the rectangle on the screen (in 64 bits: rectangles come from layout files).
  const int64_t l = std::max<int64_t>(dest.left, 0), t = std::max<int64_t>(dest.top, 0);
  const int64_t r = std::min<int64_t>(dest.right, kTitleScreenWidth);
  const int64_t b = std::min<int64_t>(dest.bottom, kTitleScreenHeight);
  // Example: dest {-50, 0, 10, 20} clips to left 0, right 10, so it counts as on screen.
  return l < r && t < b;
}

void TitleItem::Draw(int state) const {
  // Falls back from the asked state to lower ones until one has a texture, drawing it with the
  // asked state's source rectangle.
  for (int s = state; s >= 0; --s) {
    if (texture[s]) {
      texture[s]->DrawRect(&dest, &source[state], kWhite);
      return;
    }
  }
}

// ---- The screen -----------------------------------------------------------------------------

TitleScreen::TitleScreen() : m_SavedMode(GameMode) {}

TitleScreen::~TitleScreen() {
  for (TitleItem* item : m_Items) delete item;
  m_Items.clear();
  m_Navigator.Clear();
  // Only while the title mode is still active is the mode saved at construction restored, so a
  // mode set elsewhere since stays.
  if (GameMode == kTitleMode) GameMode = m_SavedMode;
}

bool TitleScreen::AddItems(const char* name) {
  if (!name) return false;
  const char* made = MakePath(PATH_DATA, name);
  const std::string path = made ? made : "";
  m_LayoutFile = path;
  uint32_t size = 0;
  uint8_t* data = path.empty() ? nullptr : (uint8_t*)LoadFile(path.c_str(), &size, 0);
  if (!data || size == 0) {
    // A missing file has its load error line already; an empty one says so here.
    if (data) WriteLog("Title: layout \"%s\" is empty.", path.c_str());
    NoteFailure(path, data ? "empty" : DataFailure_Reason(path.c_str(), "cannot be read"));
    SafeLocalFree(data);
    return false;
  }
  // Bytes past the last whole record are left unread; a file that has them is not a layout
  // file as written, so the log names it.
  if (size % kTitleLayoutRecord != 0) {
    WriteLog("Title: layout \"%s\" of %u bytes holds %u whole records of %u bytes.", path.c_str(), (unsigned)size,
             (unsigned)(size / kTitleLayoutRecord), (unsigned)kTitleLayoutRecord);
    NoteFailure(path, "its size is no whole number of 240-byte layout records");
  }
  const std::vector<TitleLayoutRecord> records = TitleLayout_Parse(data, size);
  SafeLocalFree(data);
  for (const TitleLayoutRecord& record : records) {
    // The first record that cannot be built ends the file; items of earlier records stay in
    // m_Items.
    if (!AddRecord(record)) {
      if (m_FailedFile.empty()) NoteFailure(path, "a button record that cannot be built");
      return false;
    }
  }
  return true;
}

void TitleScreen::NoteFailure(const std::string& file, const char* reason) {
  m_FailedFile = file;
  m_FailedReason = reason ? reason : "";
}

bool TitleScreen::HasButton() const {
  for (const TitleItem* item : m_Items)
    if ((item->clickId != kNoId || item->rightId != kNoId) && item->IsOnScreen()) return true;
  return false;
}

bool TitleScreen::AddRecord(const TitleLayoutRecord& rec) {
  // Order 1 makes rows: countA 3, countB 2 gives two rows of three cells, cell (i, o) at column i,
  // row o.
  const bool rows = rec.order == 1;
  const int32_t inner = rows ? rec.countA : rec.countB;
  const int32_t outer = rows ? rec.countB : rec.countA;
  // The cells a record can make: its maximum, and no more than its grid holds.
  const int64_t grid = (int64_t)std::max(inner, 0) * std::max(outer, 0);
  // The smaller of grid and maximum is checked, so a 1000 x 1000 grid with maximum 12 passes and
  // makes at most 12 cells.
  if (std::min<int64_t>(grid, std::max(rec.maximum, 0)) > kTitleMaxCellsPerRecord) {
    WriteLog("Title: layout record of %d x %d cells (at most %d) refused.", rec.countA, rec.countB, rec.maximum);
    return false;
  }
  // A grid without cells in a row makes nothing: the rows are not walked (a row count near
  // 2^31 would walk them for seconds).
  if (inner <= 0) return true;
  // Both values are needed; either at -1 shows every cell.
  const bool gated = rec.wantedState != -1 && rec.flagIndex != -1;
  uint32_t nextFlag = (uint32_t)rec.flagIndex;
  int32_t clickId = rec.clickId, rightId = rec.rightId;
  int64_t counter = 0;
  for (int32_t o = 0; o < outer && counter < rec.maximum; ++o) {
    // counter counts cells tried. Maximum 5, inner 3, outer 2: three cells, then two, and the
    // third test fails at 5 < 5, which also ends the outer loop.
    for (int32_t i = 0; i < inner && (counter++) < rec.maximum; ++i) {
      bool shown = true;
      if (gated) {
        shown = g_TitleFlags.GetState(nextFlag) == (uint8_t)rec.wantedState;
        // Advances per cell, shown or not, so cell k of the record always reads flag flagIndex +
        // k.
        ++nextFlag;
      }
      if (shown) {
        TitleItem* item = new TitleItem;
        const int32_t x = rows ? i : o, y = rows ? o : i;
        // Example: stepX 110, originX 20, cellWidth 100, column 2: dest spans 240 to 340 and the
        // source starts at 200 + sourceX[s], so a picture holds its cells side by side at cell
        // size.
        item->dest = Offset(rec.cellWidth, rec.cellHeight, (int64_t)rec.stepX * x + rec.originX,
                            (int64_t)rec.stepY * y + rec.originY);
        for (int s = 0; s < kTitleStates; ++s) {
          item->picture[s] = rec.picture[s] == "*" ? std::string() : rec.picture[s];
          item->source[s] = Offset(rec.cellWidth, rec.cellHeight, (int64_t)rec.cellWidth * x + rec.sourceX[s],
                                   (int64_t)rec.cellHeight * y + rec.sourceY[s]);
        }
        item->script = rec.script == "*" ? std::string(kDefaultScript) : rec.script;
        item->label = rec.label == "*" ? std::string() : rec.label;
        item->clickId = clickId;
        item->rightId = rightId;
        // One picture that fails stops the record and the file; the item is deleted after
        // NotePictureFailure reads its textures.
        if (FAILED(item->Load())) {
          NotePictureFailure(*item);
          delete item;
          return false;
        }
        m_Items.push_back(item);
      }
      // Ids advance per cell too: with click id 10 and the middle of three cells hidden, the items
      // get 10 and 12; -1 stays -1.
      if (clickId != kNoId) clickId = Wrap((int64_t)clickId + 1);
      if (rightId != kNoId) rightId = Wrap((int64_t)rightId + 1);
    }
  }
  return true;
}

void TitleScreen::Draw(D3DTexture* target) {
  SetRenderTarget(target);
  IDirect3DDevice9* device = D3D_GetDevice();
  if (!device) return;
  D3DXMATRIX identity;
  D3DXMatrixIdentity(&identity);
  g_D3DApplication->SetTransform(D3DTS_WORLD, &identity);
  // Set on every draw: point filtering with clamped edges, texture times diffuse, alpha blending,
  // no fog, lighting, culling or depth.
  device->SetSamplerState(0, D3DSAMP_MINFILTER, D3DTEXF_POINT);
  device->SetSamplerState(0, D3DSAMP_MAGFILTER, D3DTEXF_POINT);
  device->SetSamplerState(0, D3DSAMP_ADDRESSU, D3DTADDRESS_CLAMP);
  device->SetSamplerState(0, D3DSAMP_ADDRESSV, D3DTADDRESS_CLAMP);
  device->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_MODULATE);
  device->SetTextureStageState(0, D3DTSS_COLORARG1, D3DTA_TEXTURE);
  device->SetTextureStageState(0, D3DTSS_COLORARG2, D3DTA_DIFFUSE);
  device->SetTextureStageState(0, D3DTSS_ALPHAOP, D3DTOP_MODULATE);
  device->SetTextureStageState(0, D3DTSS_ALPHAARG1, D3DTA_TEXTURE);
  device->SetTextureStageState(0, D3DTSS_ALPHAARG2, D3DTA_DIFFUSE);
  device->SetRenderState(D3DRS_FOGENABLE, FALSE);
  device->SetRenderState(D3DRS_LIGHTING, FALSE);
  device->SetRenderState(D3DRS_CULLMODE, D3DCULL_NONE);
  device->SetRenderState(D3DRS_ZENABLE, FALSE);
  device->SetRenderState(D3DRS_ZWRITEENABLE, FALSE);
  device->SetRenderState(D3DRS_ALPHABLENDENABLE, TRUE);
  device->SetRenderState(D3DRS_SRCBLEND, D3DBLEND_SRCALPHA);
  device->SetRenderState(D3DRS_DESTBLEND, D3DBLEND_INVSRCALPHA);
  device->SetRenderState(D3DRS_ALPHATESTENABLE, FALSE);
  device->SetRenderState(D3DRS_ALPHAREF, 0);
  device->SetRenderState(D3DRS_ALPHAFUNC, D3DCMP_ALWAYS);

  // Every item in state 0, then the hover and selected items over them, each only when it names a
  // hover picture.
  for (const TitleItem* item : m_Items) item->Draw(0);
  const int32_t count = (int32_t)m_Items.size();
  if (m_Hover >= 0 && m_Hover < count && !m_Items[m_Hover]->picture[1].empty()) m_Items[m_Hover]->Draw(1);
  if (m_Selected >= 0 && m_Selected < count && !m_Items[m_Selected]->picture[1].empty())
    m_Items[m_Selected]->Draw(2);
  // The target is reset only when one was given.
  if (target) SetRenderTarget(nullptr);
}

void TitleScreen::Commit() {
  // The first m_Stale items are deleted only when at least one item stays after them; the count is
  // reset either way.
  if (m_Stale != 0 && m_Stale < m_Items.size()) {
    for (uint32_t i = 0; i < m_Stale; ++i) delete m_Items[i];
    m_Items.erase(m_Items.begin(), m_Items.begin() + m_Stale);
  }
  m_Stale = 0;

  m_Navigator.Clear();
  bool firstPage = true;
  for (const TitleItem* item : m_Items) {
    if (item->clickId == kNoId) continue;
    uint32_t key = 0;
    // The first button with an id above 1000 gets Page Up, later ones Page Down; other buttons key
    // 0.
    if (item->clickId > kPageIdFirst) {
      key = firstPage ? VK_PRIOR : VK_NEXT;
      firstPage = false;
    }
    m_Navigator.Add(item->dest, key);
  }
  m_Navigator.BuildNeighbours();
  Draw(nullptr);
  CaptureBase(nullptr);
}

int32_t TitleScreen::HitTest(POINT p, int which) const {
  // Walks from the end so the item added last, drawn on top, wins where items overlap.
  for (int32_t i = (int32_t)m_Items.size() - 1; i >= 0; --i) {
    const TitleItem* item = m_Items[i];
    if (which == kHitLeft && item->clickId == kNoId) continue;
    if (which == kHitRight && item->rightId == kNoId) continue;
    if (Contains(item->dest, p)) return i;
  }
  return kNoItem;
}

void TitleScreen::OnMouseMove(POINT p) {
  // While a button is held, hover stays on the pressed item only as long as the pointer is inside
  // it.
  if (m_Pressed < 0 || m_Pressed >= (int32_t)m_Items.size())
    m_Hover = HitTest(p, kHitAny);
  else
    m_Hover = Contains(m_Items[m_Pressed]->dest, p) ? m_Pressed : kNoItem;
  const bool clickable = m_Hover >= 0 && m_Items[m_Hover]->clickId != kNoId;
  // Shape 2 over a clickable item, 1 elsewhere.
  SetCursorShape(clickable ? 2 : 1);
}

void TitleScreen::OnLeftDown(POINT p) {
  const int32_t hit = HitTest(p, kHitAny);
  if (hit >= 0)
    m_Hover = m_Pressed = hit;
  else
    m_Pressed = kNoItem;
}

void TitleScreen::OnLeftUp(POINT p) {
  const int32_t hit = HitTest(p, kHitLeft);
  if (hit < 0) {
    m_Pressed = kNoItem;
    OnMouseMove(p);
    return;
  }
  // Press and release must hit the same item; a release over another clickable item only moves the
  // hover there.
  const bool click = hit == m_Pressed;
  m_Hover = hit;
  m_Pressed = kNoItem;
  if (!click) return;
  m_Selected = m_Chosen = hit;
  // The click id goes into the result variable as its uint32 bit pattern.
  SetVar(STORY_VAR_RESULT, (uint32_t)m_Items[hit]->clickId);
  Title_PlaySound("se001");
}

void TitleScreen::OnRightDown(POINT p) {
  const int32_t hit = HitTest(p, kHitRight);
  if (hit < 0) return;
  // A right press chooses at once, with no release test, and does not change the selection.
  m_Chosen = hit;
  SetVar(STORY_VAR_RESULT, (uint32_t)m_Items[hit]->rightId);
  Title_PlaySound("se002");
}

void TitleScreen::Frame() {
  if (m_Chosen >= 0 && m_Chosen < (int32_t)m_Items.size()) {
    const TitleItem* item = m_Items[m_Chosen];
    if (!item->label.empty()) {
      const char* path = MakePath(PATH_SCRIPT, item->script.c_str());
      // An empty label only clears the choice; the base is captured again only when ExecScript
      // reports success.
      if (path && *path && ExecScript(path, item->label.c_str(), 1)) CaptureBase(nullptr);
    }
  }
  // Cleared every frame, so a choice runs at most once.
  m_Chosen = kNoItem;
}

// ---- Entry points ---------------------------------------------------------------------------

void DestroyTitle() {
  SceneMenu::Close();
  delete g_TitleScreen;
  g_TitleScreen = nullptr;
}

// The screen set to close by command 0 is drawn once more and then destroyed; Title_RunSceneChoice
// runs with or without a screen.
int Title_Frame(double) {
  TitleScreen* screen = g_TitleScreen;
  if (screen) {
    screen->Draw(nullptr);
    if (screen->m_Close) {
      DestroyTitle();
      return 1;
    }
    screen->Frame();
  }
  Title_RunSceneChoice();
  return 1;
}

LRESULT Title_WndProc(HWND window, UINT message, WPARAM wParam, LPARAM) {
  TitleScreen* screen = g_TitleScreen;
  switch (message) {
    case WM_MOUSEMOVE:
      if (screen) screen->OnMouseMove(CursorInClient());
      return 0;
    case WM_LBUTTONDOWN:
      if (screen) screen->OnLeftDown(CursorInClient());
      return 0;
    case WM_LBUTTONUP:
      if (screen) screen->OnLeftUp(CursorInClient());
      return 0;
    case WM_RBUTTONDOWN:
      if (screen) screen->OnRightDown(CursorInClient());
      return 0;
    case WM_KEYDOWN: {
      // The Applications key reaches the navigator as Escape.
      const uint32_t key = wParam == kVkApps ? (uint32_t)VK_ESCAPE : (uint32_t)wParam;
      if (screen) screen->m_Navigator.OnKey(window ? window : g_hWnd, CursorInClient(), key);
      return 1;
    }
    case WM_USER:
      OpenLoadMenu();
      return 0;
    default:
      return 1;
  }
}

bool Title_Command(const CMD_ARGS& args) {
  TitleScreen* screen = g_TitleScreen;
  switch (args.Int(1)) {
    case 0:
      // Nonzero second argument destroys now; zero only sets m_Close for the next frame.
      if (args.Int(2) != 0)
        DestroyTitle();
      else if (screen)
        screen->m_Close = 1;
      return true;
    case 1:
      // Any previous screen is destroyed first, so the new one starts empty.
      DestroyTitle();
      g_TitleScreen = new TitleScreen;
      return true;
    case 2:
      if (screen) {
        // A title screen without a single button a player can press leaves the player before a
        // dead screen: the game ends naming the file that failed, or else the layout file whose
        // records gave no such button. A button without pictures counts: the hit tests and the
        // keys do not look at pictures, so bare hotspots over a background picture that shows
        // the buttons are a title a player can use.
        if (!screen->HasButton() && !screen->m_FailedFile.empty()) {
          DataFailure_Stop(screen->m_FailedFile.c_str(), screen->m_FailedReason.c_str());
          return false;
        }
        if (!screen->HasButton() && !screen->m_LayoutFile.empty()) {
          WriteLog("Title: layout \"%s\" gives the screen no button to press.", screen->m_LayoutFile.c_str());
          DataFailure_Stop(screen->m_LayoutFile.c_str(), "no button on the screen that a player can press");
          return false;
        }
        // A screen that passes the checks switches the game to the title mode and refreshes the
        // hover.
        GameMode = kTitleMode;
        NudgeCursor();
      }
      return false;
    case 3:
      if (!screen) return true;
      switch (args.Int(2)) {
        case 0:
          screen->Draw(nullptr);
          CaptureBase(nullptr);
          break;
        case 1: Title_ShowPicture(args.Int(3)); break;
        case 2: Title_StartPictureScript(args.Int(3)); break;
        default: break;
      }
      return true;
    case 4:
      if (screen) screen->ResetStates();
      return true;
    case 5:
      NudgeCursor();
      return true;
    case 6:
      if (screen) {
        screen->Draw(nullptr);
        // Draws before marking stale; Commit later drops the first m_Stale items.
        screen->MarkStale();
      }
      return true;
    case 7:
      if (screen) screen->Commit();
      return true;
    case 8:
      if (screen && !screen->AddItems(args.Text(2))) WriteLog("Title: AddItem error.");
      return true;
    case 9:
      // Posting WM_USER opens the load menu from Title_WndProc rather than inside the command.
      PostMessageA(g_hWnd, WM_USER, 0, 0);
      return true;
    case 10:
      PostMessageA(g_hWnd, WM_CLOSE, 0, 0);
      return false;
    case 11: {
      const char* texts[kTitleMaxScenes] = {args.Text(3), args.Text(4), args.Text(5), args.Text(6)};
      Title_OpenSceneMenu(args.Int(2), texts);
      return true;
    }
    case 12:
      Title_StartScene(args.Int(2), args.Text(3));
      return true;
    case 13: {
      TitleFlags& f = g_TitleFlags;
      const uint32_t index = (uint32_t)args.Int(3);
      switch (args.Int(2)) {
        case 0: SetVar(STORY_VAR_RESULT, f.GetFlag(index)); break;
        case 1: f.SetFlag(index, (uint8_t)args.Int(4)); break;
        // Free flags start after the gallery and scene entries: with a 4, b 5, c 2, d 3, free flag
        // 1 is entry 27.
        case 2: SetVar(STORY_VAR_RESULT, f.GetFlag(index + f.FreeFlagBase())); break;
        case 3: f.SetFlag(index + f.FreeFlagBase(), (uint8_t)args.Int(4)); break;
        default: SetVar(STORY_VAR_RESULT, 0); break;
      }
      return true;
    }
    case 14:
      switch (args.Int(2)) {
        // Result is 1 when the extra pack is present, else 0.
        case 0: SetVar(STORY_VAR_RESULT, g_TitleFlags.HasExtraPack ? 1 : 0); break;
        case 1: SetVar(STORY_VAR_RESULT, g_TitleFlags.TitleExtraSwitch); break;
        default: SetVar(STORY_VAR_RESULT, 0); break;
      }
      return true;
    default:
      return true;
  }
}
