// Billboard transform nodes: position, rotation and scale kept with lazily rebuilt matrices and
// identity tests, and the holder that combines them (scale x rotation x translation).
#pragma once
#include <memory>

#include "platform/d3dx9/math.h"

class BBTransformNode {
 public:
  BBTransformNode();
  virtual ~BBTransformNode() = default;
  // Copies the matrix and the three bits.
  virtual void Assign(const BBTransformNode& other);
  const D3DXMATRIX& GetMatrix();
  bool IsIdentity();
  // Sets both the identity-check-due and the matrix-due bit to `due`.
  void MarkChanged(bool due);
  void MarkMatrixDue(bool due) { m_MatrixDue = due; }
  void MarkIdentityDue(bool due) { m_IdentityDue = due; }

 protected:
  virtual void Rebuild() = 0;
  virtual void CheckIdentity() = 0;

  D3DXMATRIX m_Matrix;
  bool m_Identity = false;
  bool m_MatrixDue = true;
  bool m_IdentityDue = true;
};

class BBPositionNode : public BBTransformNode {
 public:
  bool Set(const D3DXVECTOR3& p);
  const D3DXVECTOR3& Get() const { return m_Value; }

 protected:
  void Rebuild() override;
  void CheckIdentity() override;

 private:
  D3DXVECTOR3 m_Value{0, 0, 0};
};

class BBRotationNode : public BBTransformNode {
 public:
  bool Set(const D3DXVECTOR3& radians);
  const D3DXVECTOR3& Get() const { return m_Value; }
  // Built as one yaw-pitch-roll rotation instead of the Y, X, Z product.
  bool SetYawPitchRoll(bool on);
  bool IsYawPitchRoll() const { return m_YawPitchRoll; }

 protected:
  void Rebuild() override;
  void CheckIdentity() override;

 private:
  D3DXVECTOR3 m_Value{0, 0, 0};
  bool m_YawPitchRoll = false;
};

class BBScaleNode : public BBTransformNode {
 public:
  bool SetUniform(float s);
  bool SetXY(float sx, float sy);
  float GetUniform() const { return m_Uniform; }
  D3DXVECTOR2 GetXY() const { return D3DXVECTOR2(m_X, m_Y); }

 protected:
  void Rebuild() override;
  void CheckIdentity() override;

 private:
  float m_Uniform = 1;
  float m_X = 1, m_Y = 1;
};

class BBTransformHolder : public BBTransformNode {
 public:
  BBTransformHolder();
  void MarkAllChanged(bool due);
  void MarkAllMatrixDue(bool due);
  void MarkAllIdentityDue(bool due);
  BBPositionNode& Position() { return *m_Position; }
  BBRotationNode& Rotation() { return *m_Rotation; }
  BBScaleNode& Scale() { return *m_Scale; }

 protected:
  void Rebuild() override;
  void CheckIdentity() override;

 private:
  std::unique_ptr<BBPositionNode> m_Position;
  std::unique_ptr<BBRotationNode> m_Rotation;
  std::unique_ptr<BBScaleNode> m_Scale;
};
