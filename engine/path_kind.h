// Path kinds: the fixed table of patterns and default extensions behind MakePath (declared in
// engine/file.h with the PATH_KIND numbers), and the program folder that every relative game
// path is made absolute against.
//
// Game paths use the backslash as separator. The program folder is the platform's (a Linux
// absolute path such as "/home/me/game"); a relative name is joined to it with one backslash,
// so an absolute game path looks like "/home/me/game\script\start.scr". A name beginning with
// a backslash, a slash or a drive letter and a colon is taken as absolute and kept unchanged.
//
// "." and ".." segments of a relative name are resolved (backslash and slash both separate
// segments; a double-byte Shift-JIS character is never split). A name whose ".." segments
// would climb out of the program folder, or a path longer than the 520-byte buffers, gives an
// empty result, like an invalid kind: names that come from data files cannot reach outside
// the program folder.
#pragma once
#include <cstdarg>

constexpr int kPathKindCount = 18;
constexpr int kPathBufferSize = 520;
constexpr int kPathRingSize = 32;

struct PATH_KIND_ROW {
  const char* pattern;
  const char* extension;  // with its dot; null for none
};
extern const PATH_KIND_ROW PathKindTable[kPathKindCount];

// Formats the path of a kind into out (kPathBufferSize bytes); an invalid kind or a refused
// name leaves out empty. Fills the program folder on first need (under FileLock).
void FormatKindPath(char* out, int kind, va_list args);

// The program folder without a trailing separator, filled on first need.
const char* GetProgramFolder();

// Tests: forget the program folder so that the next path takes it from the platform again.
void ResetProgramFolder();
