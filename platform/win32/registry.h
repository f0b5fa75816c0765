// The registry, HKEY_CURRENT_USER only, kept in one text file:
// $XDG_CONFIG_HOME/karvo2/registry.txt ($HOME/.config when XDG_CONFIG_HOME is unset or not
// absolute). Key paths and value names are compared without regard to ASCII case (double-byte
// Shift-JIS characters compare as they are); the spelling first written is kept.
//
// File format: a line "[key path]" opens a key; each line after it holds one value as
//   "name"=type:data
// where the name is quoted with \\, \" and \xHH escapes, type is dword, sz, expand_sz, binary,
// multi_sz or a number, and data is, for dword, eight hexadecimal digits of the number, and for
// every other type the value's bytes as hexadecimal pairs. Lines that do not parse are skipped.
//
// Every change is written through a temporary file in the same folder ("registry.txt.tmp."
// and the writer's process id), flushed to disk and renamed over the file, so a crash leaves
// either the old or the new file. The writer holds an advisory lock on its temporary file
// until the rename. The first read of the file removes the temporary files no writer can still
// hold (left by writers killed in the middle of a write), so none piles up: those whose lock
// can be taken and whose process does not run here; of two copies starting at once only one
// removes a given file. The file is read again whenever it changed on disk since it was last
// read.
#pragma once
#include "platform/win32/types.h"

typedef LONG LSTATUS;
typedef DWORD REGSAM;

#define HKEY_CURRENT_USER ((HKEY)(ULONG_PTR)0x80000001u)

#define KEY_QUERY_VALUE 0x0001u
#define KEY_SET_VALUE 0x0002u
#define KEY_CREATE_SUB_KEY 0x0004u
#define KEY_READ 0x20019u
#define KEY_WRITE 0x20006u
#define KEY_ALL_ACCESS 0xF003Fu

#define REG_OPTION_NON_VOLATILE 0x00000000u
#define REG_CREATED_NEW_KEY 0x00000001u
#define REG_OPENED_EXISTING_KEY 0x00000002u

#define REG_NONE 0u
#define REG_SZ 1u
#define REG_EXPAND_SZ 2u
#define REG_BINARY 3u
#define REG_DWORD 4u
#define REG_MULTI_SZ 7u

// Creates the key and any missing keys above it, or opens it.
LSTATUS RegCreateKeyExA(HKEY key, LPCSTR subKey, DWORD reserved, LPSTR keyClass, DWORD options,
                        REGSAM access, void* security, HKEY* result, LPDWORD disposition);
// Opens an existing key: ERROR_FILE_NOT_FOUND when it does not exist.
LSTATUS RegOpenKeyExA(HKEY key, LPCSTR subKey, DWORD options, REGSAM access, HKEY* result);
LSTATUS RegCloseKey(HKEY key);
// Reads a value. With data null, reports the type and the size in *size. A size too small for
// the value gives ERROR_MORE_DATA, the needed size in *size, and leaves data untouched.
// A missing value gives ERROR_FILE_NOT_FOUND.
LSTATUS RegQueryValueExA(HKEY key, LPCSTR name, LPDWORD reserved, LPDWORD type, LPBYTE data,
                         LPDWORD size);
LSTATUS RegSetValueExA(HKEY key, LPCSTR name, DWORD reserved, DWORD type, const BYTE* data,
                       DWORD size);
LSTATUS RegDeleteValueA(HKEY key, LPCSTR name);

// Tests: forget what was read, so the next call reads the file as a new run would.
void Win32_RegistryForget();
// Tests: called by every write while it holds its temporary file, written and flushed, right
// before the file is renamed over the settings file; null for none.
void Win32_RegistrySetWriteHook(void (*hook)(const char* tempFile));
// Tests: called by the removal of stale temporary files with each file it opened, once before
// it tries the file's lock (held false) and once holding the lock, the name checked, right
// before it removes the file (held true); null for none.
void Win32_RegistrySetCleanHook(void (*hook)(const char* tempFile, bool held));
