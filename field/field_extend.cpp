/*
 * Turns environment-file keywords into calls on the field's setters. Parse checks each keyword
 * token against the handled range and dispatches it; every handler reads all its required
 * arguments before it calls a setter, so a setter runs only with a full set, while optional
 * arguments end at the first one absent. Camera, perspective and light angles are read in degrees
 * and turned into radians with kDegree, and camera axis, camera angle and fog ranges pass through
 * ExtendTruncate first.
 */
#include "field/field_extend.h"

#include "field/field_camera.h"
#include "field/field_environment.h"

namespace {
constexpr float kDegree = 0.017453292f;  // pi / 180
// Kept when a perspective keyword gives no fourth value.
constexpr float kDefaultAspect = 1.3333334f;

// タイトルの指定が間違ってます。%s
const char kTitleMessage[] =
    "\x83\x5E\x83\x43\x83\x67\x83\x8B\x82\xCC\x8E\x77\x92\xE8\x82\xAA\x8A\xD4\x88\xE1\x82\xC1\x82\xC4\x82\xDC\x82"
    "\xB7\x81\x42%s";
// 空の指定が間違ってます。%s
const char kSkyMessage[] =
    "\x8B\xF3\x82\xCC\x8E\x77\x92\xE8\x82\xAA\x8A\xD4\x88\xE1\x82\xC1\x82\xC4\x82\xDC\x82\xB7\x81\x42%s";
// カメラの指定が間違ってます。%s
const char kCameraMessage[] =
    "\x83\x4A\x83\x81\x83\x89\x82\xCC\x8E\x77\x92\xE8\x82\xAA\x8A\xD4\x88\xE1\x82\xC1\x82\xC4\x82\xDC\x82\xB7\x81"
    "\x42%s";
// カメラ速度の指定が間違ってます。%s
const char kCameraSpeedMessage[] =
    "\x83\x4A\x83\x81\x83\x89\x91\xAC\x93\x78\x82\xCC\x8E\x77\x92\xE8\x82\xAA\x8A\xD4\x88\xE1\x82\xC1\x82\xC4\x82"
    "\xDC\x82\xB7\x81\x42%s";
// カメラズーム範囲の指定が間違ってます。%s
const char kCameraZoomMessage[] =
    "\x83\x4A\x83\x81\x83\x89\x83\x59\x81\x5B\x83\x80\x94\xCD\x88\xCD\x82\xCC\x8E\x77\x92\xE8\x82\xAA\x8A\xD4\x88"
    "\xE1\x82\xC1\x82\xC4\x82\xDC\x82\xB7\x81\x42%s";
// カメラ方角範囲の指定が間違ってます。%s
const char kCameraAxisMessage[] =
    "\x83\x4A\x83\x81\x83\x89\x95\xFB\x8A\x70\x94\xCD\x88\xCD\x82\xCC\x8E\x77\x92\xE8\x82\xAA\x8A\xD4\x88\xE1\x82"
    "\xC1\x82\xC4\x82\xDC\x82\xB7\x81\x42%s";
// カメラ仰角範囲の指定が間違ってます。%s
const char kCameraAngleMessage[] =
    "\x83\x4A\x83\x81\x83\x89\x8B\xC2\x8A\x70\x94\xCD\x88\xCD\x82\xCC\x8E\x77\x92\xE8\x82\xAA\x8A\xD4\x88\xE1\x82"
    "\xC1\x82\xC4\x82\xDC\x82\xB7\x81\x42%s";
// パースの指定が間違ってます。%s
const char kPerspectiveMessage[] =
    "\x83\x70\x81\x5B\x83\x58\x82\xCC\x8E\x77\x92\xE8\x82\xAA\x8A\xD4\x88\xE1\x82\xC1\x82\xC4\x82\xDC\x82\xB7\x81"
    "\x42%s";
// ライトの指定が間違ってます。%s
const char kLightMessage[] =
    "\x83\x89\x83\x43\x83\x67\x82\xCC\x8E\x77\x92\xE8\x82\xAA\x8A\xD4\x88\xE1\x82\xC1\x82\xC4\x82\xDC\x82\xB7\x81"
    "\x42%s";
// アンビエントの指定が間違ってます。%s
const char kAmbientMessage[] =
    "\x83\x41\x83\x93\x83\x72\x83\x47\x83\x93\x83\x67\x82\xCC\x8E\x77\x92\xE8\x82\xAA\x8A\xD4\x88\xE1\x82\xC1\x82"
    "\xC4\x82\xDC\x82\xB7\x81\x42%s";
// フォグの指定が間違ってます。%s
const char kFogMessage[] =
    "\x83\x74\x83\x48\x83\x4F\x82\xCC\x8E\x77\x92\xE8\x82\xAA\x8A\xD4\x88\xE1\x82\xC1\x82\xC4\x82\xDC\x82\xB7\x81"
    "\x42%s";
}  // namespace

bool CFieldExtend::Parse(char* token) {
  while (token) {
    const int keyword = FindExtendKeyword(token);
    // Any value outside kExtendTitle..kExtendFog is reported with the token and ends the parse;
    // the switch below depends on this, since its default case stands for kExtendFog alone.
    if (keyword < kExtendTitle || keyword > kExtendFog) {
      Error(kExtendBadTokenMessage, token);
      return false;
    }
    // Next moves past the keyword; the handler pushes this token back and reads from it, so
    // afterwards the reader stands past its last argument and the Next at the loop's end yields
    // the next keyword.
    char* argument = Next();
    bool ok = false;
    switch (keyword) {
      case kExtendTitle: ok = ParseTitle(argument); break;
      case kExtendSky: ok = ParseSky(argument); break;
      case kExtendCamera: ok = ParseCamera(argument); break;
      case kExtendCameraSpeed: ok = ParseCameraSpeed(argument); break;
      case kExtendCameraZoom: ok = ParseCameraZoom(argument); break;
      case kExtendCameraAxis: ok = ParseCameraAxis(argument); break;
      case kExtendCameraAngle: ok = ParseCameraAngle(argument); break;
      case kExtendPerspective: ok = ParsePerspective(argument); break;
      case kExtendLight: ok = ParseLight(argument); break;
      case kExtendAmbient: ok = ParseAmbient(argument); break;
      default: ok = ParseFog(argument); break;
    }
    // Keywords handled before the failing one stay applied.
    if (!ok) return false;
    token = Next();
  }
  // Reached when Next runs out of tokens.
  return true;
}

// Every handler is given its first argument, which is the current token: it is pushed back so
// that the argument readers take all arguments alike.

bool CFieldExtend::ParseTitle(char*) {
  Unget();
  const char* text = nullptr;
  int32_t r = 0, g = 0, b = 0, x = 0, y = 0, height = 0;
  // The text and six whole numbers are required: colour r, g, b, then x, y and height.
  if (ReadName(false, &text, kTitleMessage) != kArgRead) return false;
  for (int32_t* v : {&r, &g, &b, &x, &y, &height}) {
    if (ReadInt(false, v, kTitleMessage) != kArgRead) return false;
  }
  // Optional, in this order; the first one absent ends the keyword.
  int32_t r2 = 0, g2 = 0, b2 = 0, number = 0, bold = 0, italic = 0;
  const char* face = nullptr;
  bool more = true;
  // more records whether the previous optional value was read; kArgFailed aborts, any other answer
  // ends the run and leaves the rest at 0. For example "0 0 0 1" after height gives color2 black
  // and number 1, with bold and italic 0 and no face, so the previous face stays; a face is read
  // only when all six values were read.
  for (int32_t* v : {&r2, &g2, &b2, &number, &bold, &italic}) {
    if (!more) break;
    const ArgResult a = ReadInt(true, v, kTitleMessage);
    if (a == kArgFailed) return false;
    more = a == kArgRead;
  }
  if (more) {
    const ArgResult a = ReadName(true, &face, kTitleMessage);
    if (a == kArgFailed) return false;
  }
  // Alpha is forced to 0xFF and each component keeps its low byte: (255, 128, 0) gives 0xFFFF8000,
  // and 256 counts as 0.
  auto rgb = [](int32_t cr, int32_t cg, int32_t cb) {
    return 0xFF000000u + ((uint32_t)cr & 0xFF) * 65536u + ((uint32_t)cg & 0xFF) * 256u + ((uint32_t)cb & 0xFF);
  };
  // The answer of Field_SetTitle is not checked, so a title whose font fails does not stop the
  // file.
  Field_SetTitle(text, rgb(r, g, b), x, y, height, rgb(r2, g2, b2), number, bold, italic, face);
  return true;
}

bool CFieldExtend::ParseSky(char*) {
  Unget();
  const char* texture = nullptr;
  float u = 0.0f, v = 0.0f;
  if (ReadName(false, &texture, kSkyMessage) != kArgRead) return false;
  if (ReadReal(false, &u, kSkyMessage) != kArgRead) return false;
  if (ReadReal(false, &v, kSkyMessage) != kArgRead) return false;
  Field_SetSky(texture, u, v);
  return true;
}

bool CFieldExtend::ParseCamera(char*) {
  Unget();
  float v[6] = {};
  for (float& f : v) {
    if (ReadReal(false, &f, kCameraMessage) != kArgRead) return false;
  }
  // Only the fourth and fifth values are scaled by kDegree (90 gives about 1.5708); the others
  // pass unchanged and the last argument is always 0.
  Field_SetCamera(v[0], v[1], v[2], v[3] * kDegree, v[4] * kDegree, v[5], 0);
  return true;
}

bool CFieldExtend::ParseCameraSpeed(char*) {
  Unget();
  float v[4] = {};
  for (float& f : v) {
    if (ReadReal(false, &f, kCameraSpeedMessage) != kArgRead) return false;
  }
  // All four speeds pass to the setter unchanged.
  Field_SetCameraSpeed(v[0], v[1], v[2], v[3]);
  return true;
}

bool CFieldExtend::ParseCameraZoom(char*) {
  Unget();
  float lo = 0.0f, hi = 0.0f;
  if (ReadReal(false, &lo, kCameraZoomMessage) != kArgRead) return false;
  if (ReadReal(false, &hi, kCameraZoomMessage) != kArgRead) return false;
  // Zoom bounds pass unchanged, unlike the axis and angle ranges below.
  Field_SetCameraZoomRange(lo, hi);
  return true;
}

bool CFieldExtend::ParseCameraAxis(char*) {
  Unget();
  float lo = 0.0f, hi = 0.0f;
  if (ReadReal(false, &lo, kCameraAxisMessage) != kArgRead) return false;
  if (ReadReal(false, &hi, kCameraAxisMessage) != kArgRead) return false;
  // These bounds are not scaled by kDegree; each goes through ExtendTruncate before the setter.
  Field_SetCameraAxisRange(ExtendTruncate(lo), ExtendTruncate(hi));
  return true;
}

bool CFieldExtend::ParseCameraAngle(char*) {
  Unget();
  float lo = 0.0f, hi = 0.0f;
  if (ReadReal(false, &lo, kCameraAngleMessage) != kArgRead) return false;
  if (ReadReal(false, &hi, kCameraAngleMessage) != kArgRead) return false;
  Field_SetCameraAngleRange(ExtendTruncate(lo), ExtendTruncate(hi));
  return true;
}

bool CFieldExtend::ParsePerspective(char*) {
  Unget();
  float fov = 0.0f, zNear = 0.0f, zFar = 0.0f, aspect = kDefaultAspect;
  if (ReadReal(false, &fov, kPerspectiveMessage) != kArgRead) return false;
  if (ReadReal(false, &zNear, kPerspectiveMessage) != kArgRead) return false;
  if (ReadReal(false, &zFar, kPerspectiveMessage) != kArgRead) return false;
  // The aspect is optional: when absent it stays kDefaultAspect, and only a faulty value aborts. A
  // field of view of 60 becomes about 1.0472 radians.
  if (ReadReal(true, &aspect, kPerspectiveMessage) == kArgFailed) return false;
  Field_SetPerspective(fov * kDegree, zNear, zFar, aspect);
  return true;
}

bool CFieldExtend::ParseLight(char*) {
  Unget();
  int32_t r = 0, g = 0, b = 0;
  float azimuth = 0.0f, elevation = 0.0f;
  for (int32_t* v : {&r, &g, &b}) {
    if (ReadInt(false, v, kLightMessage) != kArgRead) return false;
  }
  if (ReadReal(false, &azimuth, kLightMessage) != kArgRead) return false;
  if (ReadReal(false, &elevation, kLightMessage) != kArgRead) return false;
  // The colour integers reach Field_SetLight unmasked, where each is divided by 255; both angles
  // are read as degrees.
  Field_SetLight(r, g, b, azimuth * kDegree, elevation * kDegree);
  return true;
}

bool CFieldExtend::ParseAmbient(char*) {
  Unget();
  int32_t r = 0, g = 0, b = 0;
  for (int32_t* v : {&r, &g, &b}) {
    if (ReadInt(false, v, kAmbientMessage) != kArgRead) return false;
  }
  // Each component is cut to a byte inside Field_SetAmbient, so 256 acts as 0.
  Field_SetAmbient(r, g, b);
  return true;
}

bool CFieldExtend::ParseFog(char*) {
  Unget();
  float start = 0.0f, end = 0.0f;
  int32_t r = 0, g = 0, b = 0;
  if (ReadReal(false, &start, kFogMessage) != kArgRead) return false;
  if (ReadReal(false, &end, kFogMessage) != kArgRead) return false;
  for (int32_t* v : {&r, &g, &b}) {
    if (ReadInt(false, v, kFogMessage) != kArgRead) return false;
  }
  // Distances are read as reals but handed on through ExtendTruncate; a colour whose bytes are all
  // zero, such as 0 0 0, sets the range yet leaves fog off.
  Field_SetFog(ExtendTruncate(start), ExtendTruncate(end), r, g, b);
  return true;
}
