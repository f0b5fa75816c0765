/*
 * Holds position, rotation and scale values that turn into matrices only when asked, with separate
 * due bits for the matrix and for the identity test. Setters store a value only when its bytes
 * differ and then mark both bits due; GetMatrix and IsIdentity clear their bit before calling the
 * subclass's Rebuild or CheckIdentity. BBTransformHolder owns one node of each kind and multiplies
 * their matrices in scale, rotation, translation order; a child's setter marks only that child, so
 * the holder's own bits must be set through MarkChanged or the MarkAll calls for its matrix to
 * follow.
 */
#include "sprite/bbtransform.h"

#include <cmath>
#include <cstring>

#include "engine/math_util.h"

namespace {
// Tolerance of the identity tests: 2^-23 per component.
const float kTolerance = 1.0f / 8388608.0f;
constexpr float kTwoPi = 6.283185307179586f;

// Inclusive absolute tolerance, so 1e-8 counts as 0.
bool Near(float v, float target) { return std::fabs(v - target) <= kTolerance; }

template <typename T>
bool Differs(const T& a, const T& b) {
  return std::memcmp(&a, &b, sizeof(T)) != 0;
}
}  // namespace

// Starts as identity with both due bits set, so the first GetMatrix still runs Rebuild.
BBTransformNode::BBTransformNode() { D3DXMatrixIdentity(&m_Matrix); }

void BBTransformNode::Assign(const BBTransformNode& other) {
  m_Matrix = other.m_Matrix;
  m_Identity = other.m_Identity;
  m_MatrixDue = other.m_MatrixDue;
  m_IdentityDue = other.m_IdentityDue;
}

const D3DXMATRIX& BBTransformNode::GetMatrix() {
  if (m_MatrixDue) {
    // Cleared before Rebuild, which itself calls IsIdentity and, in the holder, the children's
    // getters.
    m_MatrixDue = false;
    Rebuild();
  }
  return m_Matrix;
}

bool BBTransformNode::IsIdentity() {
  if (m_IdentityDue) {
    m_IdentityDue = false;
    CheckIdentity();
  }
  return m_Identity;
}

void BBTransformNode::MarkChanged(bool due) {
  m_IdentityDue = due;
  m_MatrixDue = due;
}

bool BBPositionNode::Set(const D3DXVECTOR3& p) {
  if (!Differs(p, m_Value)) return false;
  m_Value = p;
  MarkChanged(true);
  return true;
}

void BBPositionNode::Rebuild() {
  // Near-zero offsets give an exact identity, e.g. (1e-8, 0, 0).
  if (IsIdentity())
    D3DXMatrixIdentity(&m_Matrix);
  else
    D3DXMatrixTranslation(&m_Matrix, m_Value.x, m_Value.y, m_Value.z);
}

void BBPositionNode::CheckIdentity() { m_Identity = Near(m_Value.x, 0) && Near(m_Value.y, 0) && Near(m_Value.z, 0); }

bool BBRotationNode::Set(const D3DXVECTOR3& r) {
  if (!Differs(r, m_Value)) return false;
  m_Value = r;
  MarkChanged(true);
  return true;
}

bool BBRotationNode::SetYawPitchRoll(bool on) {
  if (on == m_YawPitchRoll) return false;
  m_YawPitchRoll = on;
  MarkChanged(true);
  return true;
}

void BBRotationNode::Rebuild() {
  if (IsIdentity()) {
    D3DXMatrixIdentity(&m_Matrix);
  } else if (m_YawPitchRoll) {
    // Yaw from y, pitch from x, roll from z.
    D3DXMatrixRotationYawPitchRoll(&m_Matrix, m_Value.y, m_Value.x, m_Value.z);
  } else {
    D3DXMATRIX x, z;
    // Row-vector product Y x X x Z: a point turns about Y first, then X, then Z.
    D3DXMatrixRotationY(&m_Matrix, m_Value.y);
    D3DXMatrixMultiply(&m_Matrix, &m_Matrix, D3DXMatrixRotationX(&x, m_Value.x));
    D3DXMatrixMultiply(&m_Matrix, &m_Matrix, D3DXMatrixRotationZ(&z, m_Value.z));
  }
}

void BBRotationNode::CheckIdentity() {
  m_Identity = Near(WrapFloat(m_Value.x, 0, kTwoPi), 0) && Near(WrapFloat(m_Value.y, 0, kTwoPi), 0) &&
               Near(WrapFloat(m_Value.z, 0, kTwoPi), 0);
}

bool BBScaleNode::SetUniform(float s) {
  if (!Differs(s, m_Uniform)) return false;
  m_Uniform = s;
  MarkChanged(true);
  return true;
}

bool BBScaleNode::SetXY(float sx, float sy) {
  // Returns false only when both factors are unchanged; either one changing stores both.
  if (!Differs(sx, m_X) && !Differs(sy, m_Y)) return false;
  m_X = sx;
  m_Y = sy;
  MarkChanged(true);
  return true;
}

void BBScaleNode::Rebuild() {
  if (IsIdentity())
    D3DXMatrixIdentity(&m_Matrix);
  else
    D3DXMatrixScaling(&m_Matrix, m_Uniform * m_X, m_Uniform * m_Y, 1.0f);
}

// Tests the products, so uniform 2 with x = y = 0.5 counts as identity.
void BBScaleNode::CheckIdentity() { m_Identity = Near(m_Uniform * m_X, 1) && Near(m_Uniform * m_Y, 1); }

BBTransformHolder::BBTransformHolder()
    : m_Position(std::make_unique<BBPositionNode>()),
      m_Rotation(std::make_unique<BBRotationNode>()),
      m_Scale(std::make_unique<BBScaleNode>()) {}

void BBTransformHolder::MarkAllChanged(bool due) {
  MarkChanged(due);
  m_Position->MarkChanged(due);
  m_Rotation->MarkChanged(due);
  m_Scale->MarkChanged(due);
}

void BBTransformHolder::MarkAllMatrixDue(bool due) {
  MarkMatrixDue(due);
  m_Position->MarkMatrixDue(due);
  m_Rotation->MarkMatrixDue(due);
  m_Scale->MarkMatrixDue(due);
}

void BBTransformHolder::MarkAllIdentityDue(bool due) {
  MarkIdentityDue(due);
  m_Position->MarkIdentityDue(due);
  m_Rotation->MarkIdentityDue(due);
  m_Scale->MarkIdentityDue(due);
}

void BBTransformHolder::Rebuild() {
  D3DXMatrixIdentity(&m_Matrix);
  // With row vectors, scale applies first, then rotation, then translation.
  D3DXMatrixMultiply(&m_Matrix, &m_Matrix, &m_Scale->GetMatrix());
  D3DXMatrixMultiply(&m_Matrix, &m_Matrix, &m_Rotation->GetMatrix());
  D3DXMatrixMultiply(&m_Matrix, &m_Matrix, &m_Position->GetMatrix());
}

void BBTransformHolder::CheckIdentity() {
  // Short-circuits, so later children's identity tests run only if earlier ones pass.
  m_Identity = m_Position->IsIdentity() && m_Rotation->IsIdentity() && m_Scale->IsIdentity();
}
