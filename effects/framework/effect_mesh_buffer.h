// Vertex and index buffers of the small effect meshes (rings, discs, domes, screen patches):
// each holder keeps one device buffer with its element count, format and element size and is
// resized on demand; EffectMeshBuffer keeps a vertex holder, an index holder and the primitive
// type together and draws them as one indexed draw.
//
// Buffers are made in the managed pool, so they survive a device reset; locks pass
// D3DLOCK_NOSYSLOCK where the holder copies between buffers.
#pragma once
#include <cstdint>

#include "platform/d3d9/d3d9.h"

template <class Buffer>
class EffectBufferHolder {
 public:
  // format: the FVF of a vertex holder, the index format of an index holder.
  EffectBufferHolder(DWORD format, uint32_t elementSize) : m_Format(format), m_ElementSize(elementSize) {}
  virtual ~EffectBufferHolder() { Release(); }
  EffectBufferHolder(const EffectBufferHolder&) = delete;
  EffectBufferHolder& operator=(const EffectBufferHolder&) = delete;

  // The same count: true, nothing changes. Count 0: the buffer is released. Else a new buffer
  // of the count replaces the old one; with keep, min(new, old) elements are copied over.
  // False when the new buffer cannot be made or filled; the old one then stays.
  bool Resize(uint32_t count, bool keep);
  // A pointer to count elements from the first one (count 0: to the end), or null.
  void* Lock(uint32_t first, uint32_t count, DWORD flags);
  bool Unlock();
  // Releases the buffer; the count becomes 0.
  void Release();

  Buffer* GetBuffer() const { return m_pBuffer; }
  uint32_t GetCount() const { return m_Count; }
  DWORD GetFormat() const { return m_Format; }
  uint32_t GetElementSize() const { return m_ElementSize; }

 protected:
  // A new device buffer for count elements, null on failure.
  virtual Buffer* CreateBuffer(uint32_t count) const = 0;

 private:
  Buffer* m_pBuffer = nullptr;
  uint32_t m_Count = 0;
  DWORD m_Format;
  uint32_t m_ElementSize;
};

class EffectVertexHolder : public EffectBufferHolder<IDirect3DVertexBuffer9> {
 public:
  using EffectBufferHolder::EffectBufferHolder;

 protected:
  IDirect3DVertexBuffer9* CreateBuffer(uint32_t count) const override;
};

class EffectIndexHolder : public EffectBufferHolder<IDirect3DIndexBuffer9> {
 public:
  using EffectBufferHolder::EffectBufferHolder;

 protected:
  IDirect3DIndexBuffer9* CreateBuffer(uint32_t count) const override;
};

class EffectMeshBuffer {
 public:
  EffectMeshBuffer(D3DPRIMITIVETYPE type, DWORD fvf, uint32_t vertexSize, D3DFORMAT indexFormat, uint32_t indexSize);

  // Resizes both holders; false when either fails.
  bool Create(uint32_t vertexCount, uint32_t indexCount, bool keep);
  // One indexed draw of the primitives from the first index, with this buffer's indices, stream
  // and vertex format set on the device. False at the first failing call.
  bool Draw(uint32_t primitiveCount, uint32_t firstIndex);

  D3DPRIMITIVETYPE m_Type;
  EffectVertexHolder m_Vertices;
  EffectIndexHolder m_Indices;
};
