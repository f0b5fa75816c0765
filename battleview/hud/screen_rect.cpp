/*
 * Screen-space rectangles for the HUD. COLORRECT is one untextured quad of four corner colours;
 * every setter writes m_Colors and then copies them into the pretransformed vertices, so the two
 * always agree. FRAMERECT builds a nine-piece frame from four pictures fetched once from the
 * billboard texture cache: a tiled centre, left and right edges, top and bottom edges, and four
 * corners, each border kFrameCornerSize thick. SetRect lays out the pieces' vertices, and Draw
 * sets wrap addressing around its draws and then restores the device's earlier addressing.
 */
#include "battleview/hud/screen_rect.h"

#include "device/d3d_application.h"
#include "engine/file.h"
#include "platform/d3d9/d3d9.h"
#include "sprite/billboard_texture_cache.h"

namespace {

constexpr uint32_t kColorRectFvf = 0x44;  // XYZRHW | DIFFUSE

}  // namespace

// ---------------------------------------------------------------------------------------
// COLORRECT

COLORRECT::COLORRECT() : m_Colors{0xFFFFFFFFu, 0xFFFFFFFFu, 0xFFFFFFFFu, 0xFFFFFFFFu}, m_Vertices{} {}

// SetRect copies m_Colors into the vertices, so the colours must be set in the initialiser first.
COLORRECT::COLORRECT(const FRECT& rect, uint32_t colour) : m_Colors{colour, colour, colour, colour}, m_Vertices{} {
  SetRect(rect);
}

COLORRECT::COLORRECT(const FRECT& rect, const uint32_t colours[4])
    : m_Colors{colours[0], colours[1], colours[2], colours[3]}, m_Vertices{} {
  SetRect(rect);
}

void COLORRECT::SetRect(const FRECT& rect) {
  m_Rect = rect;
  // Corners in strip order: 0 top-left, 1 top-right, 2 bottom-left, 3 bottom-right; these are the
  // corner indices of the colour setters.
  const float xs[4] = {rect.left, rect.right, rect.left, rect.right};
  const float ys[4] = {rect.top, rect.top, rect.bottom, rect.bottom};
  // The half-pixel shift lines Direct3D 9 pixel centres up with the rectangle's edges.
  for (int i = 0; i < 4; ++i) m_Vertices[i] = COLORVERTEX{xs[i] - 0.5f, ys[i] - 0.5f, 1.0f, 1.0f, m_Colors[i]};
}

bool COLORRECT::Draw() {
  IDirect3DDevice9* device = D3D_GetDevice();
  if (!device) return true;
  // Unbinding the texture leaves only the diffuse colours.
  g_D3DApplication->D3D_SetTexture(0, nullptr);
  device->SetFVF(kColorRectFvf);
  device->DrawPrimitiveUP(D3DPT_TRIANGLESTRIP, 2, m_Vertices, sizeof(COLORVERTEX));
  return true;
}

uint32_t COLORRECT::GetCornerColor(int32_t corner) const {
  // A corner outside 0..3 reads as 0 and is ignored by the setters.
  return corner >= 0 && corner < 4 ? m_Colors[corner] : 0u;
}

void COLORRECT::CopyColours() {
  for (int i = 0; i < 4; ++i) m_Vertices[i].color = m_Colors[i];
}

void COLORRECT::SetCornerColor(int32_t corner, uint32_t colour) {
  if (corner < 0 || corner >= 4 || m_Colors[corner] == colour) return;
  m_Colors[corner] = colour;
  CopyColours();
}

void COLORRECT::SetCornerAlpha(int32_t corner, uint32_t alpha) {
  // Alpha replaces the top byte: 0x80 on 0xFF102030 gives 0x80102030; bits above 8 are shifted
  // out.
  SetCornerColor(corner, (GetCornerColor(corner) & 0xFFFFFFu) | alpha << 24);
}

void COLORRECT::SetColor(uint32_t colour) {
  for (uint32_t& c : m_Colors) c = colour;
  CopyColours();
}

void COLORRECT::SetAlpha(uint32_t alpha) {
  for (uint32_t& c : m_Colors) c = (c & 0xFFFFFFu) | alpha << 24;
  CopyColours();
}

// ---------------------------------------------------------------------------------------
// FRAMERECT

namespace {

const char* const kFramePictures[4] = {"frame0", "frame1", "frame2", "frame3"};

// Piece indices; piece n owns vertices 4n to 4n + 3.
enum { kCentre, kLeft, kRight, kTop, kBottom, kTopLeft, kTopRight, kBottomLeft, kBottomRight };

}  // namespace

FRAMERECT::FRAMERECT(const FRECT& rect) : m_Vertices{} { SetRect(rect); }

FRAMERECT::~FRAMERECT() {
  for (BBTextureEntry*& t : m_Textures) {
    if (t) t->Release();
    t = nullptr;
  }
}

void FRAMERECT::MakePiece(int32_t piece, float x, float y, float w, float h, float u, float v, float tw, float th) {
  const float left = x - 0.5f, top = y - 0.5f;
  // Texture coordinates are pixel offsets divided by the picture's size.
  const float u0 = u / tw, v0 = v / th, u1 = (u + w) / tw, v1 = (v + h) / th;
  TLVertex* q = &m_Vertices[piece * 4];
  q[0] = TLVertex(left, top, 0xFFFFFFFFu, u0, v0);
  q[1] = TLVertex(left + w, top, 0xFFFFFFFFu, u1, v0);
  q[2] = TLVertex(left, top + h, 0xFFFFFFFFu, u0, v1);
  q[3] = TLVertex(left + w, top + h, 0xFFFFFFFFu, u1, v1);
  for (int i = 0; i < 4; ++i) q[i].z = 1.0f;
}

void FRAMERECT::SetRect(const FRECT& rect) {
  for (int i = 0; i < 4; ++i) {
    // Pictures load only once, so a later SetRect only moves the pieces.
    if (m_Textures[i]) continue;
    const char* path = MakePath(PATH_BMP, kFramePictures[i]);
    // An empty path leaves the slot null; its pieces are then neither laid out nor drawn.
    if (path && *path) m_Textures[i] = BillboardTextureCache::Instance()->Get(path, 0, 0, 0, 1, 1);
  }
  m_Rect = rect;
  const float l = rect.left, t = rect.top, r = rect.right, b = rect.bottom;
  const float w = rect.Width(), h = rect.Height(), c = kFrameCornerSize;
  if (const BBTextureEntry* e = m_Textures[0]) {
    // The centre's source spans w x h pixels from the picture's origin, so with wrap addressing
    // the picture tiles instead of stretching.
    MakePiece(kCentre, l, t, w, h, 0.0f, 0.0f, e->GetImageWidth(), e->GetImageHeight());
  }
  if (const BBTextureEntry* e = m_Textures[1]) {
    const float tw = e->GetImageWidth(), th = e->GetImageHeight();
    MakePiece(kLeft, l, t + c, c, h - 2 * c, 0.0f, 0.0f, tw, th);
    // The right edge takes the picture's last c columns, the left edge its first c.
    MakePiece(kRight, r - c, t + c, c, h - 2 * c, tw - c, 0.0f, tw, th);
  }
  if (const BBTextureEntry* e = m_Textures[2]) {
    const float tw = e->GetImageWidth(), th = e->GetImageHeight();
    MakePiece(kTop, l + c, t, w - 2 * c, c, 0.0f, 0.0f, tw, th);
    // The bottom edge takes the picture's last c rows.
    MakePiece(kBottom, l + c, b - c, w - 2 * c, c, 0.0f, th - c, tw, th);
  }
  if (const BBTextureEntry* e = m_Textures[3]) {
    const float tw = e->GetImageWidth(), th = e->GetImageHeight();
    MakePiece(kTopLeft, l, t, c, c, 0.0f, 0.0f, tw, th);
    // Each corner comes from the matching c x c corner of the third picture.
    MakePiece(kTopRight, r - c, t, c, c, tw - c, 0.0f, tw, th);
    MakePiece(kBottomLeft, l, b - c, c, c, 0.0f, th - c, tw, th);
    MakePiece(kBottomRight, r - c, b - c, c, c, tw - c, th - c, tw, th);
  }
}

bool FRAMERECT::Draw() {
  // Without the centre picture nothing is drawn and Draw answers false.
  if (!m_Textures[0]) return false;
  IDirect3DDevice9* device = D3D_GetDevice();
  if (!device) return false;
  // The centre picture repeats across the frame: wrap for this draw only.
  DWORD addressU = 0, addressV = 0;
  // The current addressing is saved so that other drawing keeps its own after this frame.
  device->GetSamplerState(0, D3DSAMP_ADDRESSU, &addressU);
  device->GetSamplerState(0, D3DSAMP_ADDRESSV, &addressV);
  device->SetSamplerState(0, D3DSAMP_ADDRESSU, D3DTADDRESS_WRAP);
  device->SetSamplerState(0, D3DSAMP_ADDRESSV, D3DTADDRESS_WRAP);
  device->SetFVF(TLVERTEX_FVF);
  // Picture of each piece: centre frame0, edges frame1 and frame2, corners frame3.
  static const int kPieceTexture[9] = {0, 1, 1, 2, 2, 3, 3, 3, 3};
  for (int piece = 0; piece < 9; ++piece) {
    BBTextureEntry* e = m_Textures[kPieceTexture[piece]];
    if (!e) continue;
    g_D3DApplication->D3D_SetTexture(0, e->GetTexture());
    device->DrawPrimitiveUP(D3DPT_TRIANGLESTRIP, 2, &m_Vertices[piece * 4], sizeof(TLVertex));
  }
  // The last piece's texture is unbound before the addressing is restored.
  g_D3DApplication->D3D_SetTexture(0, nullptr);
  device->SetSamplerState(0, D3DSAMP_ADDRESSU, addressU);
  device->SetSamplerState(0, D3DSAMP_ADDRESSV, addressV);
  return true;
}
