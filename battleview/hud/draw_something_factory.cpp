// The factories of the HUD drawables: each makes the drawable with one reference, hands it to
// a new drawer and starts the drawer. The caller owns the drawer's one reference and, when it
// asks, borrows the drawable; a drawer that cannot start is released with its drawable.
#include "battleview/hud/draw_something.h"
#include "battleview/hud/draw_something_system.h"
#include "battleview/hud/popup.h"

namespace {

template <typename Drawer, typename Drawable, typename... Extra>
Drawer* StartDrawer(BATTLEMAIN* battle, Drawable* drawable, Drawable** out, const Extra&... extra) {
  Drawer* drawer = new Drawer(battle, drawable, extra...);
  if (!drawer->Start()) {
    drawer->Release();
    if (out) *out = nullptr;
    return nullptr;
  }
  if (out) *out = drawable;
  return drawer;
}

}  // namespace

DRAWSOMETHING2D* ICON::Create2D(BATTLEMAIN* battle, int32_t part, ICON** out) {
  return StartDrawer<DRAWSOMETHING2D>(battle, new ICON(part), out);
}
DRAWSOMETHING3D* ICON::CreateIn3D(BATTLEMAIN* battle, int32_t part, ICON** out) {
  return StartDrawer<DRAWSOMETHING3D>(battle, new ICON(part), out);
}
POPUP* ICON::CreatePopup(BATTLEMAIN* battle, int32_t part, ICON** out, const POPUPTIMING& timing) {
  return StartDrawer<POPUP>(battle, new ICON(part), out, timing);
}

DRAWSOMETHING2D* NUMBER::Create2D(BATTLEMAIN* battle, const DIGITSHEET* sheet, NUMBER** out) {
  return StartDrawer<DRAWSOMETHING2D>(battle, new NUMBER(sheet, 0), out);
}
DRAWSOMETHING2D* NUMBER::CreateTable2D(BATTLEMAIN* battle, const DIGITTABLE* table, NUMBER** out) {
  return StartDrawer<DRAWSOMETHING2D>(battle, new NUMBER(table, 0), out);
}
DRAWSOMETHING3D* NUMBER::CreateIn3D(BATTLEMAIN* battle, const DIGITSHEET* sheet, NUMBER** out) {
  return StartDrawer<DRAWSOMETHING3D>(battle, new NUMBER(sheet, 0), out);
}
DRAWSOMETHING3D* NUMBER::CreateTableIn3D(BATTLEMAIN* battle, const DIGITTABLE* table, NUMBER** out) {
  return StartDrawer<DRAWSOMETHING3D>(battle, new NUMBER(table, 0), out);
}
POPUP* NUMBER::CreatePopup(BATTLEMAIN* battle, const DIGITSHEET* sheet, NUMBER** out, const POPUPTIMING& timing) {
  return StartDrawer<POPUP>(battle, new NUMBER(sheet, 0), out, timing);
}
POPUP* NUMBER::CreateTablePopup(BATTLEMAIN* battle, const DIGITTABLE* table, NUMBER** out,
                                const POPUPTIMING& timing) {
  return StartDrawer<POPUP>(battle, new NUMBER(table, 0), out, timing);
}

DRAWSOMETHING2D* BAR::Create2D(BATTLEMAIN* battle, const BARSTYLE* style, BAR** out) {
  return StartDrawer<DRAWSOMETHING2D>(battle, new BAR(style, 0.0f), out);
}
DRAWSOMETHING3D* BAR::CreateIn3D(BATTLEMAIN* battle, const BARSTYLE* style, BAR** out) {
  return StartDrawer<DRAWSOMETHING3D>(battle, new BAR(style, 0.0f), out);
}
