// Kernel file functions on game paths (see path.h for how a game path maps onto the Linux file
// system). Failures set the last error to the system error code mapped from errno
// (ERROR_FILE_NOT_FOUND 2 for a missing file, ERROR_PATH_NOT_FOUND 3 for a missing folder,
// ERROR_ACCESS_DENIED 5, ERROR_OUTOFMEMORY 14, ERROR_INVALID_PARAMETER 87, ...).
//
// Sharing modes are accepted and not enforced (Linux has no mandatory sharing). The
// sequential-scan and random-access flags become read-ahead advice. Opening a folder for
// reading or writing fails with ERROR_ACCESS_DENIED, as on Windows.
#pragma once
#include "platform/win32/types.h"

#define GENERIC_READ 0x80000000u
#define GENERIC_WRITE 0x40000000u
#define FILE_SHARE_READ 0x00000001u
#define FILE_SHARE_WRITE 0x00000002u
#define FILE_SHARE_DELETE 0x00000004u

#define CREATE_NEW 1
#define CREATE_ALWAYS 2
#define OPEN_EXISTING 3
#define OPEN_ALWAYS 4
#define TRUNCATE_EXISTING 5

#define FILE_ATTRIBUTE_READONLY 0x00000001u
#define FILE_ATTRIBUTE_DIRECTORY 0x00000010u
#define FILE_ATTRIBUTE_ARCHIVE 0x00000020u
#define FILE_ATTRIBUTE_NORMAL 0x00000080u
#define FILE_FLAG_WRITE_THROUGH 0x80000000u
#define FILE_FLAG_RANDOM_ACCESS 0x10000000u
#define FILE_FLAG_SEQUENTIAL_SCAN 0x08000000u
#define INVALID_FILE_ATTRIBUTES ((DWORD)-1)
#define INVALID_FILE_SIZE ((DWORD)0xFFFFFFFF)
#define INVALID_SET_FILE_POINTER ((DWORD)-1)

#define FILE_BEGIN 0
#define FILE_CURRENT 1
#define FILE_END 2

#define MOVEFILE_REPLACE_EXISTING 0x00000001u
#define MOVEFILE_WRITE_THROUGH 0x00000008u

typedef struct _WIN32_FIND_DATAA {
  DWORD dwFileAttributes;
  FILETIME ftCreationTime;
  FILETIME ftLastAccessTime;
  FILETIME ftLastWriteTime;
  DWORD nFileSizeHigh;
  DWORD nFileSizeLow;
  DWORD dwReserved0;
  DWORD dwReserved1;
  CHAR cFileName[MAX_PATH];
  CHAR cAlternateFileName[14];
} WIN32_FIND_DATAA, *LPWIN32_FIND_DATAA;

HANDLE CreateFileA(LPCSTR name, DWORD access, DWORD share, void* security, DWORD disposition,
                   DWORD flags, HANDLE templateFile);
// Reads up to `count` bytes; at the end of the file it succeeds with fewer (0 at the end).
BOOL ReadFile(HANDLE file, LPVOID buffer, DWORD count, LPDWORD read, void* overlapped);
// Writes all `count` bytes or fails (a full disk or a file size limit fails with the
// system's code; `written` tells how many reached the file).
BOOL WriteFile(HANDLE file, LPCVOID buffer, DWORD count, LPDWORD written, void* overlapped);
// Makes what was written durable (fsync).
BOOL FlushFileBuffers(HANDLE file);
DWORD GetFileSize(HANDLE file, LPDWORD sizeHigh);
BOOL GetFileSizeEx(HANDLE file, LARGE_INTEGER* size);
DWORD SetFilePointer(HANDLE file, LONG distance, LONG* distanceHigh, DWORD method);
BOOL SetFilePointerEx(HANDLE file, LARGE_INTEGER distance, LARGE_INTEGER* newPosition,
                      DWORD method);
BOOL GetFileTime(HANDLE file, FILETIME* creation, FILETIME* lastAccess, FILETIME* lastWrite);
DWORD GetFileAttributesA(LPCSTR name);
BOOL DeleteFileA(LPCSTR name);
// Renames a file; with MOVEFILE_REPLACE_EXISTING an existing target is replaced in one step.
BOOL MoveFileExA(LPCSTR from, LPCSTR to, DWORD flags);
BOOL CreateDirectoryA(LPCSTR name, void* security);

// Finds the entries of a folder whose names match the last component of the pattern
// ('*' and '?' wildcards, without regard to ASCII case). Names are given in Shift-JIS.
HANDLE FindFirstFileA(LPCSTR pattern, LPWIN32_FIND_DATAA data);
BOOL FindNextFileA(HANDLE find, LPWIN32_FIND_DATAA data);
BOOL FindClose(HANDLE find);

// ---- platform-internal -------------------------------------------------------------------
// Claims a file of the program for the rest of the process: an advisory lock (flock) on the
// file, which is made when missing (empty, never truncated). True when this process holds the
// claim (also when it held it already, or when the file cannot be opened at all, so that the
// caller's own open fails as it would have); false only when another process holds it. A copy
// of the program that writes a file anew at its start (the log) claims it first, so that a
// second copy running on the same folder does not empty the file of the first.
bool Win32_ClaimFile(LPCSTR name);
