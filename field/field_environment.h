// The field's environment setting functions (shared by the field script commands and the map's
// environment file): sky, background layer, fog, ambient colour and light of the field's
// SCENE_ENVIRONMENT, and the field title record, a text with its font, colours and position
// that each map may set (measured, kept, cleared with every map).
#pragma once
#include <cstdint>
#include <string>

#include "platform/gdi/gdi.h"

class D3DFont;

struct FIELD_TITLE {
  D3DFont* font = nullptr;      // owned
  LOGFONTA logFont;             // a copy of g_DefaultLogFont until a title sets its own
  uint32_t color = 0xFFFFFFFF;
  uint32_t color2 = 0xFF000000;
  int32_t number = 0;
  int32_t x = 0;
  int32_t y = 0;
  std::string text;
  int32_t textSize[2] = {0, 0};  // GDI extent of the text in the title font

  FIELD_TITLE();
};

// The field's title record.
FIELD_TITLE* Field_GetTitle();

// Sky texture name and sky scroll (texture units per second).
void Field_SetSky(const char* texture, float u, float v);
// Second background layer: texture name, alpha and scroll.
void Field_SetSkyLayer(const char* texture, int32_t alpha, float u, float v);
// Fog range (whole numbers taken as unsigned) and colour (each component cut to a byte,
// alpha 255); fog is on unless the colour is black.
void Field_SetFog(int32_t start, int32_t end, int32_t r, int32_t g, int32_t b);
// Ambient colour from three components, each cut to a byte.
void Field_SetAmbient(int32_t r, int32_t g, int32_t b);
// Diffuse and specular (r/255, g/255, b/255, 1), direction from azimuth and elevation
// (radians), lighting on.
void Field_SetLight(int32_t r, int32_t g, int32_t b, float azimuth, float elevation);

// Sets the title: colours, number and position; font height, weight (700 when bold), italic and
// face (at most 31 bytes). A null or empty text clears the title. Answers 1, or 0 when the font
// or the measuring failed (the title is then cleared).
int32_t Field_SetTitle(const char* text, uint32_t color, int32_t x, int32_t y, int32_t height, uint32_t color2,
                       int32_t number, int32_t bold, int32_t italic, const char* face);
// Empties the text and its size and deletes the font.
void Field_ClearTitle();
