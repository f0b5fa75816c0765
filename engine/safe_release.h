// The safe-release family: each member takes an owning pointer by reference, acts on the
// object when the pointer is set (swallowing any exception the action raises) and clears the
// pointer; a null pointer is left alone.
#pragma once

// Releases a reference-counted object (REFCOUNT_BASE, textures, X-file objects, or a class
// whose reference-counted base is virtual: the call goes through the object's own Release).
template <typename T>
void SafeRelease(T*& p) {
  if (!p) return;
  try {
    p->Release();
  } catch (...) {
  }
  p = nullptr;
}

// Deletes an owned object: through its virtual destructor for polymorphic classes, through the
// class's own destructor otherwise.
template <typename T>
void SafeDelete(T*& p) {
  if (!p) return;
  try {
    delete p;
  } catch (...) {
  }
  p = nullptr;
}

// Deletes a billboard through its own Delete operation.
template <typename T>
void SafeDeleteBillboard(T*& p) {
  if (!p) return;
  try {
    p->Delete();
  } catch (...) {
  }
  p = nullptr;
}

// Frees a block of the local heap (file buffers from LoadFile).
void LocalFreeBlock(void* block);
template <typename T>
void SafeLocalFree(T*& p) {
  if (!p) return;
  try {
    LocalFreeBlock((void*)p);
  } catch (...) {
  }
  p = nullptr;
}

// Frees a plain heap block allocated with operator new.
template <typename T>
void SafeFree(T*& p) {
  if (!p) return;
  ::operator delete((void*)p);
  p = nullptr;
}

// SafeDelete on each element of [first, last); the null entries stay in the container.
template <typename It>
void DeleteAll(It first, It last) {
  for (; first != last; ++first) SafeDelete(*first);
}

// SafeRelease on each element of [first, last); the null entries stay in the container.
template <typename It>
void SafeReleaseAll(It first, It last) {
  for (; first != last; ++first) SafeRelease(*first);
}
