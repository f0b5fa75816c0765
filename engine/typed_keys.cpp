/*
 * Keeps the last typed characters in a NUL-terminated rolling buffer and matches keywords against
 * its tail; a match empties the buffer, so one typing triggers once.
 */
#include "engine/typed_keys.h"

#include <strings.h>

#include <cstring>

char g_TypedKeys[kTypedKeysSize] = {};

void AddTypedKey(char c) {
  size_t len = strlen(g_TypedKeys);
  // Full means 79 characters plus the NUL.
  if (len >= kTypedKeysSize - 1) {
    memmove(g_TypedKeys, g_TypedKeys + 1, len);  // the NUL moves along
    len -= 1;
  }
  g_TypedKeys[len] = c;
  g_TypedKeys[len + 1] = 0;
}

bool MatchTypedKeyword(const char* word) {
  if (!word) {
    memset(g_TypedKeys, 0, sizeof g_TypedKeys);
    return false;
  }
  size_t len = strlen(g_TypedKeys), n = strlen(word);
  if (n > len) return false;
  if (strcasecmp(g_TypedKeys + (len - n), word) != 0) return false;
  memset(g_TypedKeys, 0, sizeof g_TypedKeys);
  return true;
}
