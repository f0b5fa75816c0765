// The program folder and game paths.
//
// The program folder is a Linux absolute path without a trailing slash, by default the folder
// that holds the executable; the entry point replaces it with the folder given as the first
// command-line argument (Win32_SetProgramFolder). GetModuleFileNameA reports the executable as
// "<program folder>\<executable name>", so that cutting at the last backslash yields the
// program folder, as the game does.
//
// A game path names a file the Windows way: components separated by backslashes, names in
// Shift-JIS (code page 932). The game joins its names to the program folder with backslashes,
// so its absolute paths look like "/home/me/game\script\start.scr". Win32_MapPath turns a game
// path into the Linux path of the file:
//   - a path beginning with '/' is absolute (the program's own paths); backslashes and slashes
//     both separate components;
//   - a path beginning with a backslash or with a drive letter and a colon names a Windows root
//     that does not exist here: refused with ERROR_PATH_NOT_FOUND;
//   - any other path is relative to the program folder; a ".." that would climb out of the
//     program folder is refused with ERROR_ACCESS_DENIED;
//   - "." and ".." are resolved by the text of the path, before the file system is asked;
//   - each component is converted from Shift-JIS to UTF-8 (a name that does not convert is
//     used byte for byte) and matched against the folder's entries: an exact match first, else
//     the first entry, in byte order, that equals it when ASCII letters are compared without
//     case. A component that matches nothing is used as given, and so are all after it (a
//     file about to be created).
#pragma once
#include <string>

#include "platform/win32/types.h"

// Replaces the program folder (a relative folder is taken from the current directory). A null
// or empty folder goes back to the executable's folder.
void Win32_SetProgramFolder(const char* folder);
// The program folder (Linux path, no trailing slash).
std::string Win32_GetProgramFolder();

// "<program folder>\<executable name>" for the null module; the count of characters written
// (without the NUL). A buffer too small receives the cut text, NUL-terminated, the result is
// the buffer size and the last error ERROR_INSUFFICIENT_BUFFER.
DWORD GetModuleFileNameA(HMODULE module, LPSTR buffer, DWORD size);

// The Linux path of a game path (rules above); 0 or a system error code.
DWORD Win32_MapPath(const char* gamePath, std::string* linuxPath);

// The file-name part of a path: what follows the last backslash, slash or colon (the whole
// path when there is none). Shift-JIS characters are stepped over whole, so a trail byte
// 0x5C is no separator.
LPSTR PathFindFileNameA(LPCSTR path);
