// FreeType and fontconfig, opened when the first font is made. Linked the ordinary way, both
// libraries and those they pull in (XML, compression) are loaded and their symbols bound before
// the program's first line runs, on every start, though a title screen draws no text. This file
// defines each FreeType and fontconfig function the font code calls (checked against their own
// declarations) and forwards it to the real one, looked up in its library on first call. When a
// library cannot be opened, FreeType does not start (an error) and fontconfig does not
// initialise (FcFalse), so no face opens and text draws nothing, as on a system without fonts.
//
// A new FreeType or fontconfig call in the font code needs its line here; the link names any
// that is missing.
#include <fontconfig/fontconfig.h>
#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_GASP_H
#include FT_OUTLINE_H
#include FT_SIZES_H
#include FT_TRUETYPE_TABLES_H

#include <array>

#include "platform/win32/lazy_libraries.h"

namespace {

enum FontLibrary { FREETYPE, FONTCONFIG, LIBRARY_COUNT };

// The sonames of the libraries' ABIs.
const std::array<const char*, LIBRARY_COUNT> kLibraryNames = {"libfreetype.so.6", "libfontconfig.so.1"};

void* Symbol(FontLibrary library, const char* name) {
  static LazyLibraries<LIBRARY_COUNT> libraries("gdi", kLibraryNames);
  return libraries.Symbol(library, name);
}

}  // namespace

// One forwarding definition: RET NAME PARAMS calls the library's NAME with ARGS, or answers
// FAIL when it cannot be found.
#define FONT_FORWARD(LIBRARY, RET, NAME, PARAMS, ARGS, FAIL)                              \
  RET NAME PARAMS {                                                                       \
    using Function = RET(*) PARAMS;                                                       \
    static const Function function = reinterpret_cast<Function>(Symbol(LIBRARY, #NAME)); \
    if (!function) return FAIL;                                                           \
    return function ARGS;                                                                 \
  }

// FreeType's "cannot open resource" for a library that is not there.
#define FT_NOT_THERE FT_Err_Cannot_Open_Resource

extern "C" {

// FreeType
FONT_FORWARD(FREETYPE, FT_Error, FT_Init_FreeType, (FT_Library * alibrary), (alibrary), FT_NOT_THERE)
FONT_FORWARD(FREETYPE, FT_Error, FT_New_Face,
             (FT_Library library, const char* filepathname, FT_Long face_index, FT_Face* aface),
             (library, filepathname, face_index, aface), FT_NOT_THERE)
FONT_FORWARD(FREETYPE, FT_Error, FT_Done_Face, (FT_Face face), (face), FT_NOT_THERE)
FONT_FORWARD(FREETYPE, FT_Error, FT_New_Size, (FT_Face face, FT_Size* size), (face, size), FT_NOT_THERE)
FONT_FORWARD(FREETYPE, FT_Error, FT_Done_Size, (FT_Size size), (size), FT_NOT_THERE)
FONT_FORWARD(FREETYPE, FT_Error, FT_Activate_Size, (FT_Size size), (size), FT_NOT_THERE)
FONT_FORWARD(FREETYPE, FT_Error, FT_Set_Char_Size,
             (FT_Face face, FT_F26Dot6 char_width, FT_F26Dot6 char_height, FT_UInt horz_resolution,
              FT_UInt vert_resolution),
             (face, char_width, char_height, horz_resolution, vert_resolution), FT_NOT_THERE)
FONT_FORWARD(FREETYPE, void, FT_Set_Transform, (FT_Face face, FT_Matrix* matrix, FT_Vector* delta),
             (face, matrix, delta), void())
FONT_FORWARD(FREETYPE, FT_UInt, FT_Get_Char_Index, (FT_Face face, FT_ULong charcode), (face, charcode), 0)
FONT_FORWARD(FREETYPE, FT_Error, FT_Load_Glyph, (FT_Face face, FT_UInt glyph_index, FT_Int32 load_flags),
             (face, glyph_index, load_flags), FT_NOT_THERE)
FONT_FORWARD(FREETYPE, FT_Error, FT_Render_Glyph, (FT_GlyphSlot slot, FT_Render_Mode render_mode),
             (slot, render_mode), FT_NOT_THERE)
FONT_FORWARD(FREETYPE, FT_Int, FT_Get_Gasp, (FT_Face face, FT_UInt ppem), (face, ppem), FT_GASP_NO_TABLE)
FONT_FORWARD(FREETYPE, void, FT_Outline_Get_CBox, (const FT_Outline* outline, FT_BBox* acbox), (outline, acbox),
             void())
FONT_FORWARD(FREETYPE, void, FT_Outline_Translate, (const FT_Outline* outline, FT_Pos xOffset, FT_Pos yOffset),
             (outline, xOffset, yOffset), void())
FONT_FORWARD(FREETYPE, void*, FT_Get_Sfnt_Table, (FT_Face face, FT_Sfnt_Tag tag), (face, tag), nullptr)

// fontconfig
FONT_FORWARD(FONTCONFIG, FcBool, FcInit, (void), (), FcFalse)
FONT_FORWARD(FONTCONFIG, FcPattern*, FcPatternCreate, (void), (), nullptr)
FONT_FORWARD(FONTCONFIG, void, FcPatternDestroy, (FcPattern * p), (p), void())
FONT_FORWARD(FONTCONFIG, FcBool, FcPatternAddInteger, (FcPattern * p, const char* object, int i), (p, object, i),
             FcFalse)
FONT_FORWARD(FONTCONFIG, FcBool, FcPatternAddString, (FcPattern * p, const char* object, const FcChar8* s),
             (p, object, s), FcFalse)
FONT_FORWARD(FONTCONFIG, FcResult, FcPatternGetInteger, (const FcPattern* p, const char* object, int n, int* i),
             (p, object, n, i), FcResultNoMatch)
FONT_FORWARD(FONTCONFIG, FcResult, FcPatternGetString, (const FcPattern* p, const char* object, int n, FcChar8** s),
             (p, object, n, s), FcResultNoMatch)
FONT_FORWARD(FONTCONFIG, FcBool, FcConfigSubstitute, (FcConfig * config, FcPattern* p, FcMatchKind kind),
             (config, p, kind), FcFalse)
FONT_FORWARD(FONTCONFIG, void, FcDefaultSubstitute, (FcPattern * pattern), (pattern), void())
FONT_FORWARD(FONTCONFIG, FcPattern*, FcFontMatch, (FcConfig * config, FcPattern* p, FcResult* result),
             (config, p, result), nullptr)

}  // extern "C"
