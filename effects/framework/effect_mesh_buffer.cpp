/*
 * Implements the resizable device buffer holders and the mesh buffer that draws them. Each holder
 * gets its buffer from its subclass's CreateBuffer, which makes it in the managed pool. On Resize
 * it swaps in the new buffer only after any copy has succeeded, and it checks each lock against
 * its element count. EffectMeshBuffer resizes the vertex holder before the index holder, and binds
 * both with the FVF before each draw.
 */
#include "effects/framework/effect_mesh_buffer.h"

#include <algorithm>
#include <cstring>

#include "device/d3d_application.h"

namespace {

// The largest buffer a holder asks for: byte sizes stay well inside 32 bits.
constexpr uint64_t kMaxBufferBytes = 1u << 30;

}  // namespace

template <class Buffer>
bool EffectBufferHolder<Buffer>::Resize(uint32_t count, bool keep) {
  // This check comes first, so a count of 0 on an empty holder also answers true without calling
  // Release.
  if (count == m_Count) return true;
  if (count == 0) {
    Release();
    return true;
  }
  // The product is taken in 64 bits so a large count cannot wrap. The 2^30-byte cap also keeps the
  // 32-bit byte offsets and sizes computed in Lock from overflowing.
  if ((uint64_t)count * m_ElementSize > kMaxBufferBytes) return false;
  Buffer* fresh = CreateBuffer(count);
  if (!fresh) return false;
  if (keep && m_pBuffer) {
    void* from = nullptr;
    void* to = nullptr;
    // Only the overlap is copied: growing from 60 to 100 elements copies 60, and shrinking from
    // 100 to 60 also copies 60. Each buffer is unlocked only if its own lock succeeded.
    const bool locked = SUCCEEDED(m_pBuffer->Lock(0, 0, &from, D3DLOCK_NOSYSLOCK)) && from;
    const bool lockedFresh = locked && SUCCEEDED(fresh->Lock(0, 0, &to, D3DLOCK_NOSYSLOCK)) && to;
    if (lockedFresh) std::memcpy(to, from, (size_t)std::min(count, m_Count) * m_ElementSize);
    if (lockedFresh) fresh->Unlock();
    if (locked) m_pBuffer->Unlock();
    // When the copy cannot be made, the fresh buffer is dropped and the old buffer and count stay
    // as they were.
    if (!lockedFresh) {
      fresh->Release();
      return false;
    }
  }
  if (m_pBuffer) m_pBuffer->Release();
  m_pBuffer = fresh;
  m_Count = count;
  return true;
}

template <class Buffer>
void* EffectBufferHolder<Buffer>::Lock(uint32_t first, uint32_t count, DWORD flags) {
  // first is checked before m_Count - first, so the subtraction cannot wrap. With 10 elements,
  // first 8 and count 3 fail because only 2 remain.
  if (!m_pBuffer || first > m_Count || count > m_Count - first) return nullptr;
  void* data = nullptr;
  if (FAILED(m_pBuffer->Lock(first * m_ElementSize, count * m_ElementSize, &data, flags))) return nullptr;
  return data;
}

template <class Buffer>
bool EffectBufferHolder<Buffer>::Unlock() {
  return m_pBuffer && SUCCEEDED(m_pBuffer->Unlock());
}

template <class Buffer>
void EffectBufferHolder<Buffer>::Release() {
  if (m_pBuffer) m_pBuffer->Release();
  m_pBuffer = nullptr;
  m_Count = 0;
}

// These explicit instantiations are needed because the template's members are defined only in this
// file.
template class EffectBufferHolder<IDirect3DVertexBuffer9>;
template class EffectBufferHolder<IDirect3DIndexBuffer9>;

IDirect3DVertexBuffer9* EffectVertexHolder::CreateBuffer(uint32_t count) const {
  IDirect3DDevice9* device = D3D_GetDevice();
  IDirect3DVertexBuffer9* buffer = nullptr;
  if (!device || FAILED(device->CreateVertexBuffer(GetElementSize() * count, 0, GetFormat(), D3DPOOL_MANAGED, &buffer,
                                                   nullptr)))
    return nullptr;
  return buffer;
}

IDirect3DIndexBuffer9* EffectIndexHolder::CreateBuffer(uint32_t count) const {
  IDirect3DDevice9* device = D3D_GetDevice();
  IDirect3DIndexBuffer9* buffer = nullptr;
  if (!device || FAILED(device->CreateIndexBuffer(GetElementSize() * count, 0, (D3DFORMAT)GetFormat(),
                                                  D3DPOOL_MANAGED, &buffer, nullptr)))
    return nullptr;
  return buffer;
}

EffectMeshBuffer::EffectMeshBuffer(D3DPRIMITIVETYPE type, DWORD fvf, uint32_t vertexSize, D3DFORMAT indexFormat,
                                   uint32_t indexSize)
    : m_Type(type), m_Vertices(fvf, vertexSize), m_Indices((DWORD)indexFormat, indexSize) {}

bool EffectMeshBuffer::Create(uint32_t vertexCount, uint32_t indexCount, bool keep) {
  // The && short-circuits: a failed vertex resize leaves the indices untouched, while a failed
  // index resize leaves the vertices already at their new count.
  return m_Vertices.Resize(vertexCount, keep) && m_Indices.Resize(indexCount, keep);
}

bool EffectMeshBuffer::Draw(uint32_t primitiveCount, uint32_t firstIndex) {
  IDirect3DDevice9* device = D3D_GetDevice();
  if (!device || !m_Vertices.GetBuffer() || !m_Indices.GetBuffer()) return false;
  if (FAILED(device->SetIndices(m_Indices.GetBuffer()))) return false;
  if (FAILED(device->SetStreamSource(0, m_Vertices.GetBuffer(), 0, m_Vertices.GetElementSize()))) return false;
  if (FAILED(device->SetFVF(m_Vertices.GetFormat()))) return false;
  // Base vertex 0, minimum index 0 and the holder's full vertex count are passed as the vertex
  // range, so indices may refer to any vertex in the buffer.
  return SUCCEEDED(device->DrawIndexedPrimitive(m_Type, 0, 0, m_Vertices.GetCount(), firstIndex, primitiveCount));
}
