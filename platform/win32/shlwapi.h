// The shell's path functions on game paths (see platform/win32/path.h for game paths).
//
// Rules this implementation keeps (the game relies on them):
// - Backslash and slash both separate components; a double-byte Shift-JIS character is never
//   split. Results use backslashes after the root.
// - Output buffers hold kShellPathSize bytes (the game's own path buffers), not MAX_PATH: the
//   program folder is a Linux path that may be long. A result that does not fit fails.
// - The root of a path: "X:" for a drive path, "\\" for a network path, the program folder for
//   a path inside it (it stands for the drive the game was installed on), "/" for any other
//   Linux absolute path, nothing for a relative path. PathCombineA joins a file part that begins
//   with one backslash to that root, and resolves "." and ".." without ever climbing above the
//   root, so that a combined game path never leaves the program folder.
// - PathRelativePathToA compares components without regard to ASCII case and fails when the two
//   paths share no root.
#pragma once
#include <cstddef>

#include "platform/win32/path.h"  // PathFindFileNameA
#include "platform/win32/types.h"

constexpr size_t kShellPathSize = 520;

// The extension's "." in the file-name part, or the terminating NUL when there is none.
LPSTR PathFindExtensionA(LPCSTR path);
// Cuts the extension off.
void PathRemoveExtensionA(LPSTR path);
// Replaces the extension (appends it when there is none); FALSE when the result would not fit.
BOOL PathRenameExtensionA(LPSTR path, LPCSTR extension);
// dest = directory combined with file, resolved (rules above); null when the result does not
// fit. dest may not overlap the inputs.
LPSTR PathCombineA(LPSTR dest, LPCSTR directory, LPCSTR file);
// The relative path from `from` (a folder with FILE_ATTRIBUTE_DIRECTORY, else the folder of that
// file) to `to`: ".\x" below it, "..\x" beside it; FALSE when they share no root.
BOOL PathRelativePathToA(LPSTR out, LPCSTR from, DWORD fromAttributes, LPCSTR to, DWORD toAttributes);
