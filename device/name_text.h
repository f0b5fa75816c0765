#pragma once
// Names and file paths kept by the device's mesh and object records: heap copies that the
// record owns, replaced as a whole and copied out into the caller's buffer on request.
#include <cstring>
#include <new>

#include "platform/win32/types.h"

// A heap copy of s (null for null, or when memory runs out).
inline char* CopyText(const char* s) {
  if (!s) return nullptr;
  size_t n = strlen(s) + 1;
  char* c = new (std::nothrow) char[n];
  if (c) memcpy(c, s, n);
  return c;
}

// Replaces an owned text with a copy of text (null clears it); E_OUTOFMEMORY keeps the old one.
inline HRESULT ReplaceText(char*& owned, const char* text) {
  char* c = nullptr;
  if (text) {
    c = CopyText(text);
    if (!c) return E_OUTOFMEMORY;
  }
  delete[] owned;
  owned = c;
  return S_OK;
}

// Copies an owned text into buffer when both exist; answers the owned text.
inline const char* CopyTextOut(const char* owned, char* buffer) {
  if (buffer && owned) strcpy(buffer, owned);
  return owned;
}
