// Multibyte text of code page 932 (Shift-JIS): lead bytes, stepping by characters, the C
// runtime's case-insensitive comparison, and conversion to and from UTF-8 through iconv.
#pragma once
#include <string>

#include "platform/win32/types.h"

// A Shift-JIS lead byte: 0x81 to 0x9F or 0xE0 to 0xFC.
BOOL IsDBCSLeadByte(BYTE c);
// The next character: two bytes past a lead byte followed by a non-NUL byte, else one byte;
// the terminating NUL stays where it is.
LPSTR CharNextA(LPCSTR p);
// The start of the character before `current`, found by stepping from `start`; `start` when
// `current` is not past it.
LPSTR CharPrevA(LPCSTR start, LPCSTR current);

// Case-insensitive comparison under code page 932: a lead byte and the byte after it form one
// character (lead * 256 + trail); ASCII capitals compare as their small letters, full-width
// Latin capitals (0x8260..0x8279) as their full-width small forms (0x8281..0x829A); characters
// compare by unsigned value; a text that is the start of another sorts first. Returns <0, 0, >0.
int _mbsicmp(const unsigned char* a, const unsigned char* b);
// The system's case-insensitive comparison of two texts of the ANSI code page (932). Equality is
// the system's: a double-byte character is one unit, so a trail byte is never folded as if it
// were an ASCII letter (two different characters never compare equal); ASCII and full-width
// Latin letters compare without case. The order is that of _mbsicmp (character values), not
// the locale's linguistic order. A null text compares as the empty one.
int lstrcmpiA(LPCSTR a, LPCSTR b);

// Shift-JIS text to UTF-8 and back. Text without bytes above 0x7F is returned as it is. A text
// that does not convert is returned unchanged and the result is false.
bool Win32_Cp932ToUtf8(const std::string& in, std::string* out);
bool Win32_Utf8ToCp932(const std::string& in, std::string* out);

// Code pages of the conversions below: the system's ANSI code page is Shift-JIS (932).
#define CP_ACP 0
#define CP_UTF8 65001

// Multibyte text (CP_ACP or 932: Shift-JIS; CP_UTF8) to UTF-16. `inLength` -1 takes the text up
// to and with its NUL. With `outLength` 0 the count of units needed is returned; else the count
// written, or 0 (last error ERROR_INSUFFICIENT_BUFFER) when it does not fit, or 0 (last error
// ERROR_NO_UNICODE_TRANSLATION) for bytes that do not convert. `flags` are ignored.
int MultiByteToWideChar(UINT codePage, DWORD flags, LPCSTR in, int inLength, LPWSTR out,
                        int outLength);
// UTF-16 to multibyte text, with the same counting rules; `defaultChar` and `usedDefault` are
// not offered (pass null).
int WideCharToMultiByte(UINT codePage, DWORD flags, LPCWSTR in, int inLength, LPSTR out,
                        int outLength, LPCSTR defaultChar, BOOL* usedDefault);
