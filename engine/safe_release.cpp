/*
 * Holds the body of LocalFreeBlock, which passes the block to LocalFree.
 */
#include "engine/safe_release.h"

#include "platform/win32/memory.h"

void LocalFreeBlock(void* block) { LocalFree(block); }
