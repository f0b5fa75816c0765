// D3DX math functions: plain single-precision formulas, left-handed, row vectors.
#include "platform/d3dx9/math.h"

#include <cmath>

#include "platform/d3d9/d3d9.h"

namespace {

// Multiplies row by column into a separate result, so the inputs are never read after being
// overwritten. With row vectors, v·(a·b) applies a first and then b. For example, a translation
// times a scaling moves the point first and then scales the moved point.
D3DXMATRIX Product(const D3DXMATRIX& a, const D3DXMATRIX& b) {
  D3DXMATRIX r;
  for (int i = 0; i < 4; ++i) {
    for (int j = 0; j < 4; ++j) {
      r.m[i][j] = a.m[i][0] * b.m[0][j] + a.m[i][1] * b.m[1][j] + a.m[i][2] * b.m[2][j] +
                  a.m[i][3] * b.m[3][j];
    }
  }
  return r;
}

// Returns the identity as a value, so expressions such as WorldViewProjection and
// D3DXMatrixTransformation can start a product from it.
D3DXMATRIX IdentityMatrix() {
  D3DXMATRIX r;
  D3DXMatrixIdentity(&r);
  return r;
}

// The 3x3 minor determinant of m without row r and column c.
float Minor(const D3DXMATRIX& m, int r, int c) {
  // Copies the nine entries left after dropping row r and column c into s, in row-major order. It
  // then expands along s's first row. Dropping row 0 and column 0 of the identity leaves the 3x3
  // identity, which gives 1.
  float s[9];
  int k = 0;
  for (int i = 0; i < 4; ++i) {
    if (i == r) continue;
    for (int j = 0; j < 4; ++j) {
      if (j == c) continue;
      s[k++] = m.m[i][j];
    }
  }
  return s[0] * (s[4] * s[8] - s[5] * s[7]) - s[1] * (s[3] * s[8] - s[5] * s[6]) +
         s[2] * (s[3] * s[7] - s[4] * s[6]);
}

}  // namespace

// ---------------------------------------------------------------------------------------
// Member operators

D3DXMATRIX& D3DXMATRIX::operator*=(const D3DXMATRIX& mat) {
  *this = Product(*this, mat);
  return *this;
}
D3DXMATRIX& D3DXMATRIX::operator+=(const D3DXMATRIX& mat) {
  for (int i = 0; i < 4; ++i)
    for (int j = 0; j < 4; ++j) m[i][j] += mat.m[i][j];
  return *this;
}
D3DXMATRIX& D3DXMATRIX::operator-=(const D3DXMATRIX& mat) {
  for (int i = 0; i < 4; ++i)
    for (int j = 0; j < 4; ++j) m[i][j] -= mat.m[i][j];
  return *this;
}
D3DXMATRIX& D3DXMATRIX::operator*=(float f) {
  for (int i = 0; i < 4; ++i)
    for (int j = 0; j < 4; ++j) m[i][j] *= f;
  return *this;
}
D3DXMATRIX& D3DXMATRIX::operator/=(float f) {
  // One division, then nine-times-cheaper multiplies through operator*=. Results can differ in the
  // last bit from dividing each entry by f.
  float inv = 1.0f / f;
  return *this *= inv;
}
// Negation reuses the scalar path; each entry is multiplied by -1.
D3DXMATRIX D3DXMATRIX::operator-() const { return *this * -1.0f; }
// The left operand is this matrix, so a * b applies a before b to row vectors.
D3DXMATRIX D3DXMATRIX::operator*(const D3DXMATRIX& mat) const { return Product(*this, mat); }
D3DXMATRIX D3DXMATRIX::operator+(const D3DXMATRIX& mat) const {
  D3DXMATRIX r = *this;
  return r += mat;
}
D3DXMATRIX D3DXMATRIX::operator-(const D3DXMATRIX& mat) const {
  D3DXMATRIX r = *this;
  return r -= mat;
}
D3DXMATRIX D3DXMATRIX::operator*(float f) const {
  D3DXMATRIX r = *this;
  return r *= f;
}
D3DXMATRIX D3DXMATRIX::operator/(float f) const {
  D3DXMATRIX r = *this;
  return r /= f;
}
// Compares floats exactly: -0 equals 0, and a matrix holding NaN is not equal even to itself.
bool D3DXMATRIX::operator==(const D3DXMATRIX& mat) const {
  for (int i = 0; i < 4; ++i)
    for (int j = 0; j < 4; ++j)
      if (m[i][j] != mat.m[i][j]) return false;
  return true;
}

// Passes this as both the output and the first input. D3DXQuaternionMultiply copies its inputs
// before writing, so the aliasing is harmless. The result rotates by this quaternion first and
// then by q.
D3DXQUATERNION& D3DXQUATERNION::operator*=(const D3DXQUATERNION& q) {
  D3DXQuaternionMultiply(this, this, &q);
  return *this;
}
D3DXQUATERNION D3DXQUATERNION::operator*(const D3DXQUATERNION& q) const {
  D3DXQUATERNION r;
  D3DXQuaternionMultiply(&r, this, &q);
  return r;
}

// Unpacks the ARGB bytes into 0..1 floats. For example, 0x80FF0000 gives a = 128/255 ≈ 0.502, r =
// 1, and g = b = 0.
D3DXCOLOR::D3DXCOLOR(DWORD argb) {
  const float f = 1.0f / 255.0f;
  r = f * (float)((argb >> 16) & 0xff);
  g = f * (float)((argb >> 8) & 0xff);
  b = f * (float)(argb & 0xff);
  a = f * (float)((argb >> 24) & 0xff);
}

namespace {
// Clamps to 0..255 and rounds half up. 0.5 gives 127.5 + 0.5 = 128. Negative values and NaN give
// 0, because NaN fails c > 0. Values of 1 or more give 0xff.
DWORD ColorByte(float c) {
  if (!(c > 0.0f)) return 0;  // also NaN
  if (c >= 1.0f) return 0xff;
  return (DWORD)(c * 255.0f + 0.5f);
}
}  // namespace

// Packs the clamped bytes back in ARGB order. A byte read through the DWORD constructor comes back
// as the same byte, because k/255*255 + 0.5 truncates to k.
D3DXCOLOR::operator DWORD() const {
  return (ColorByte(a) << 24) | (ColorByte(r) << 16) | (ColorByte(g) << 8) | ColorByte(b);
}

// ---------------------------------------------------------------------------------------
// 2-vectors

float D3DXVec2Length(const D3DXVECTOR2* v) { return sqrtf(v->x * v->x + v->y * v->y); }
float D3DXVec2LengthSq(const D3DXVECTOR2* v) { return v->x * v->x + v->y * v->y; }
float D3DXVec2Dot(const D3DXVECTOR2* v1, const D3DXVECTOR2* v2) { return v1->x * v2->x + v1->y * v2->y; }
// This is the z component of the 2D cross product: positive when v2 turns counter-clockwise from
// v1 in a y-up frame. For example, (1,0) and (0,1) give 1.
float D3DXVec2CCW(const D3DXVECTOR2* v1, const D3DXVECTOR2* v2) { return v1->x * v2->y - v1->y * v2->x; }
D3DXVECTOR2* D3DXVec2Add(D3DXVECTOR2* out, const D3DXVECTOR2* v1, const D3DXVECTOR2* v2) {
  *out = D3DXVECTOR2(v1->x + v2->x, v1->y + v2->y);
  return out;
}
D3DXVECTOR2* D3DXVec2Subtract(D3DXVECTOR2* out, const D3DXVECTOR2* v1, const D3DXVECTOR2* v2) {
  *out = D3DXVECTOR2(v1->x - v2->x, v1->y - v2->y);
  return out;
}
D3DXVECTOR2* D3DXVec2Minimize(D3DXVECTOR2* out, const D3DXVECTOR2* v1, const D3DXVECTOR2* v2) {
  *out = D3DXVECTOR2(v1->x < v2->x ? v1->x : v2->x, v1->y < v2->y ? v1->y : v2->y);
  return out;
}
D3DXVECTOR2* D3DXVec2Maximize(D3DXVECTOR2* out, const D3DXVECTOR2* v1, const D3DXVECTOR2* v2) {
  *out = D3DXVECTOR2(v1->x > v2->x ? v1->x : v2->x, v1->y > v2->y ? v1->y : v2->y);
  return out;
}
D3DXVECTOR2* D3DXVec2Scale(D3DXVECTOR2* out, const D3DXVECTOR2* v, float s) {
  *out = D3DXVECTOR2(v->x * s, v->y * s);
  return out;
}
D3DXVECTOR2* D3DXVec2Lerp(D3DXVECTOR2* out, const D3DXVECTOR2* v1, const D3DXVECTOR2* v2, float s) {
  *out = D3DXVECTOR2(v1->x + s * (v2->x - v1->x), v1->y + s * (v2->y - v1->y));
  return out;
}
// A zero-length vector yields (0,0) instead of dividing by zero. The same rule holds for the 3D,
// 4D, quaternion and plane versions below.
D3DXVECTOR2* D3DXVec2Normalize(D3DXVECTOR2* out, const D3DXVECTOR2* v) {
  float len = D3DXVec2Length(v);
  if (len == 0.0f) {
    *out = D3DXVECTOR2(0.0f, 0.0f);
  } else {
    *out = D3DXVECTOR2(v->x / len, v->y / len);
  }
  return out;
}
// Treats v as (x, y, 0, 1). The matrix's third row therefore never contributes, and the fourth row
// adds translation. w is returned unchanged for the caller to divide by.
D3DXVECTOR4* D3DXVec2Transform(D3DXVECTOR4* out, const D3DXVECTOR2* v, const D3DXMATRIX* m) {
  const float x = v->x, y = v->y;
  *out = D3DXVECTOR4(x * m->_11 + y * m->_21 + m->_41, x * m->_12 + y * m->_22 + m->_42,
                     x * m->_13 + y * m->_23 + m->_43, x * m->_14 + y * m->_24 + m->_44);
  return out;
}
// Divides by the transformed w, so perspective matrices give projected coordinates. A w of 0 gives
// infinities, as float division does.
D3DXVECTOR2* D3DXVec2TransformCoord(D3DXVECTOR2* out, const D3DXVECTOR2* v, const D3DXMATRIX* m) {
  D3DXVECTOR4 t;
  D3DXVec2Transform(&t, v, m);
  *out = D3DXVECTOR2(t.x / t.w, t.y / t.w);
  return out;
}
// Treats v as (x, y, 0, 0): a direction, which ignores the translation row and w.
D3DXVECTOR2* D3DXVec2TransformNormal(D3DXVECTOR2* out, const D3DXVECTOR2* v, const D3DXMATRIX* m) {
  const float x = v->x, y = v->y;
  *out = D3DXVECTOR2(x * m->_11 + y * m->_21, x * m->_12 + y * m->_22);
  return out;
}

// ---------------------------------------------------------------------------------------
// 3-vectors

float D3DXVec3Length(const D3DXVECTOR3* v) { return sqrtf(D3DXVec3LengthSq(v)); }
float D3DXVec3LengthSq(const D3DXVECTOR3* v) { return v->x * v->x + v->y * v->y + v->z * v->z; }
float D3DXVec3Dot(const D3DXVECTOR3* v1, const D3DXVECTOR3* v2) {
  return v1->x * v2->x + v1->y * v2->y + v1->z * v2->z;
}
// For example, (1,0,0) × (0,1,0) = (0,0,1). The formula is the same for either handedness; only
// the interpretation of the result's direction changes.
D3DXVECTOR3* D3DXVec3Cross(D3DXVECTOR3* out, const D3DXVECTOR3* v1, const D3DXVECTOR3* v2) {
  *out = D3DXVECTOR3(v1->y * v2->z - v1->z * v2->y, v1->z * v2->x - v1->x * v2->z,
                     v1->x * v2->y - v1->y * v2->x);
  return out;
}
D3DXVECTOR3* D3DXVec3Add(D3DXVECTOR3* out, const D3DXVECTOR3* v1, const D3DXVECTOR3* v2) {
  *out = D3DXVECTOR3(v1->x + v2->x, v1->y + v2->y, v1->z + v2->z);
  return out;
}
D3DXVECTOR3* D3DXVec3Subtract(D3DXVECTOR3* out, const D3DXVECTOR3* v1, const D3DXVECTOR3* v2) {
  *out = D3DXVECTOR3(v1->x - v2->x, v1->y - v2->y, v1->z - v2->z);
  return out;
}
D3DXVECTOR3* D3DXVec3Minimize(D3DXVECTOR3* out, const D3DXVECTOR3* v1, const D3DXVECTOR3* v2) {
  *out = D3DXVECTOR3(v1->x < v2->x ? v1->x : v2->x, v1->y < v2->y ? v1->y : v2->y,
                     v1->z < v2->z ? v1->z : v2->z);
  return out;
}
D3DXVECTOR3* D3DXVec3Maximize(D3DXVECTOR3* out, const D3DXVECTOR3* v1, const D3DXVECTOR3* v2) {
  *out = D3DXVECTOR3(v1->x > v2->x ? v1->x : v2->x, v1->y > v2->y ? v1->y : v2->y,
                     v1->z > v2->z ? v1->z : v2->z);
  return out;
}
D3DXVECTOR3* D3DXVec3Scale(D3DXVECTOR3* out, const D3DXVECTOR3* v, float s) {
  *out = D3DXVECTOR3(v->x * s, v->y * s, v->z * s);
  return out;
}
D3DXVECTOR3* D3DXVec3Lerp(D3DXVECTOR3* out, const D3DXVECTOR3* v1, const D3DXVECTOR3* v2, float s) {
  *out = D3DXVECTOR3(v1->x + s * (v2->x - v1->x), v1->y + s * (v2->y - v1->y), v1->z + s * (v2->z - v1->z));
  return out;
}
D3DXVECTOR3* D3DXVec3Normalize(D3DXVECTOR3* out, const D3DXVECTOR3* v) {
  float len = D3DXVec3Length(v);
  if (len == 0.0f) {
    *out = D3DXVECTOR3(0.0f, 0.0f, 0.0f);
  } else {
    *out = D3DXVECTOR3(v->x / len, v->y / len, v->z / len);
  }
  return out;
}
// Computes v1 + f(v2 − v1) + g(v3 − v1). With f = g = 0 the result is v1, with f = 1, g = 0 it is
// v2, and with f = 0, g = 1 it is v3.
D3DXVECTOR3* D3DXVec3BaryCentric(D3DXVECTOR3* out, const D3DXVECTOR3* v1, const D3DXVECTOR3* v2,
                                 const D3DXVECTOR3* v3, float f, float g) {
  *out = D3DXVECTOR3(v1->x + f * (v2->x - v1->x) + g * (v3->x - v1->x),
                     v1->y + f * (v2->y - v1->y) + g * (v3->y - v1->y),
                     v1->z + f * (v2->z - v1->z) + g * (v3->z - v1->z));
  return out;
}
// Treats v as (x, y, z, 1), so the fourth row of m adds translation, and returns the full 4-vector
// with w.
D3DXVECTOR4* D3DXVec3Transform(D3DXVECTOR4* out, const D3DXVECTOR3* v, const D3DXMATRIX* m) {
  const float x = v->x, y = v->y, z = v->z;
  *out = D3DXVECTOR4(x * m->_11 + y * m->_21 + z * m->_31 + m->_41,
                     x * m->_12 + y * m->_22 + z * m->_32 + m->_42,
                     x * m->_13 + y * m->_23 + z * m->_33 + m->_43,
                     x * m->_14 + y * m->_24 + z * m->_34 + m->_44);
  return out;
}
// Takes the homogeneous result through Vec3Transform and divides by w. This is the step that turns
// clip space into normalized device coordinates.
D3DXVECTOR3* D3DXVec3TransformCoord(D3DXVECTOR3* out, const D3DXVECTOR3* v, const D3DXMATRIX* m) {
  D3DXVECTOR4 t;
  D3DXVec3Transform(&t, v, m);
  *out = D3DXVECTOR3(t.x / t.w, t.y / t.w, t.z / t.w);
  return out;
}
// Treats v as (x, y, z, 0). The fourth row is skipped, so directions are rotated and scaled but
// not moved.
D3DXVECTOR3* D3DXVec3TransformNormal(D3DXVECTOR3* out, const D3DXVECTOR3* v, const D3DXMATRIX* m) {
  const float x = v->x, y = v->y, z = v->z;
  *out = D3DXVECTOR3(x * m->_11 + y * m->_21 + z * m->_31, x * m->_12 + y * m->_22 + z * m->_32,
                     x * m->_13 + y * m->_23 + z * m->_33);
  return out;
}

namespace {
// Builds world·view·projection in row-vector order. Any null matrix is skipped, which is the same
// as passing the identity.
D3DXMATRIX WorldViewProjection(const D3DXMATRIX* projection, const D3DXMATRIX* view, const D3DXMATRIX* world) {
  D3DXMATRIX m = world ? *world : IdentityMatrix();
  if (view) m = Product(m, *view);
  if (projection) m = Product(m, *projection);
  return m;
}
}  // namespace

// After the divide, x and y in −1..1 map to viewport pixels. y is flipped because screen rows grow
// downward, and z in 0..1 maps to MinZ..MaxZ. With X = 0 and Width = 640, p.x = 0 lands at 320.
// With a null viewport the normalized coordinates are returned as they are.
D3DXVECTOR3* D3DXVec3Project(D3DXVECTOR3* out, const D3DXVECTOR3* v, const D3DVIEWPORT9* viewport,
                             const D3DXMATRIX* projection, const D3DXMATRIX* view, const D3DXMATRIX* world) {
  D3DXMATRIX m = WorldViewProjection(projection, view, world);
  D3DXVECTOR3 p;
  D3DXVec3TransformCoord(&p, v, &m);
  if (viewport) {
    p.x = (float)viewport->X + (1.0f + p.x) * (float)viewport->Width * 0.5f;
    p.y = (float)viewport->Y + (1.0f - p.y) * (float)viewport->Height * 0.5f;
    p.z = viewport->MinZ + p.z * (viewport->MaxZ - viewport->MinZ);
  }
  *out = p;
  return out;
}

// Runs Project's steps backwards: pixels go to normalized coordinates, which go through the
// inverse of world·view·projection. With X = 0 and Width = 640, x = 320 becomes 0 before the
// inverse is applied.
D3DXVECTOR3* D3DXVec3Unproject(D3DXVECTOR3* out, const D3DXVECTOR3* v, const D3DVIEWPORT9* viewport,
                               const D3DXMATRIX* projection, const D3DXMATRIX* view, const D3DXMATRIX* world) {
  D3DXMATRIX m = WorldViewProjection(projection, view, world);
  D3DXMATRIX inv;
  // A singular combined matrix returns nullptr and leaves out unwritten.
  if (!D3DXMatrixInverse(&inv, nullptr, &m)) return nullptr;
  D3DXVECTOR3 p = *v;
  if (viewport) {
    p.x = 2.0f * (p.x - (float)viewport->X) / (float)viewport->Width - 1.0f;
    p.y = 1.0f - 2.0f * (p.y - (float)viewport->Y) / (float)viewport->Height;
    p.z = (p.z - viewport->MinZ) / (viewport->MaxZ - viewport->MinZ);
  }
  D3DXVec3TransformCoord(out, &p, &inv);
  return out;
}

// ---------------------------------------------------------------------------------------
// 4-vectors

float D3DXVec4Length(const D3DXVECTOR4* v) { return sqrtf(D3DXVec4LengthSq(v)); }
float D3DXVec4LengthSq(const D3DXVECTOR4* v) { return v->x * v->x + v->y * v->y + v->z * v->z + v->w * v->w; }
float D3DXVec4Dot(const D3DXVECTOR4* v1, const D3DXVECTOR4* v2) {
  return v1->x * v2->x + v1->y * v2->y + v1->z * v2->z + v1->w * v2->w;
}
// Uses D3DXVECTOR4's component-wise operators from math.h. Scale and Subtract below rely on these
// as well.
D3DXVECTOR4* D3DXVec4Add(D3DXVECTOR4* out, const D3DXVECTOR4* v1, const D3DXVECTOR4* v2) {
  *out = *v1 + *v2;
  return out;
}
D3DXVECTOR4* D3DXVec4Subtract(D3DXVECTOR4* out, const D3DXVECTOR4* v1, const D3DXVECTOR4* v2) {
  *out = *v1 - *v2;
  return out;
}
D3DXVECTOR4* D3DXVec4Minimize(D3DXVECTOR4* out, const D3DXVECTOR4* v1, const D3DXVECTOR4* v2) {
  *out = D3DXVECTOR4(v1->x < v2->x ? v1->x : v2->x, v1->y < v2->y ? v1->y : v2->y,
                     v1->z < v2->z ? v1->z : v2->z, v1->w < v2->w ? v1->w : v2->w);
  return out;
}
D3DXVECTOR4* D3DXVec4Maximize(D3DXVECTOR4* out, const D3DXVECTOR4* v1, const D3DXVECTOR4* v2) {
  *out = D3DXVECTOR4(v1->x > v2->x ? v1->x : v2->x, v1->y > v2->y ? v1->y : v2->y,
                     v1->z > v2->z ? v1->z : v2->z, v1->w > v2->w ? v1->w : v2->w);
  return out;
}
D3DXVECTOR4* D3DXVec4Scale(D3DXVECTOR4* out, const D3DXVECTOR4* v, float s) {
  *out = *v * s;
  return out;
}
D3DXVECTOR4* D3DXVec4Lerp(D3DXVECTOR4* out, const D3DXVECTOR4* v1, const D3DXVECTOR4* v2, float s) {
  *out = D3DXVECTOR4(v1->x + s * (v2->x - v1->x), v1->y + s * (v2->y - v1->y), v1->z + s * (v2->z - v1->z),
                     v1->w + s * (v2->w - v1->w));
  return out;
}
D3DXVECTOR4* D3DXVec4Normalize(D3DXVECTOR4* out, const D3DXVECTOR4* v) {
  float len = D3DXVec4Length(v);
  if (len == 0.0f) {
    *out = D3DXVECTOR4(0.0f, 0.0f, 0.0f, 0.0f);
  } else {
    *out = D3DXVECTOR4(v->x / len, v->y / len, v->z / len, v->w / len);
  }
  return out;
}
// All four components take part, so w scales the translation row. A w of 0 transforms a direction
// and a w of 1 transforms a point.
D3DXVECTOR4* D3DXVec4Transform(D3DXVECTOR4* out, const D3DXVECTOR4* v, const D3DXMATRIX* m) {
  const float x = v->x, y = v->y, z = v->z, w = v->w;
  *out = D3DXVECTOR4(x * m->_11 + y * m->_21 + z * m->_31 + w * m->_41,
                     x * m->_12 + y * m->_22 + z * m->_32 + w * m->_42,
                     x * m->_13 + y * m->_23 + z * m->_33 + w * m->_43,
                     x * m->_14 + y * m->_24 + z * m->_34 + w * m->_44);
  return out;
}

// ---------------------------------------------------------------------------------------
// Matrices

D3DXMATRIX* D3DXMatrixIdentity(D3DXMATRIX* out) {
  *out = D3DXMATRIX(1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1);
  return out;
}

// Exact comparison: a matrix built by rotating by 2π will usually fail it because of rounding.
BOOL D3DXMatrixIsIdentity(const D3DXMATRIX* m) {
  for (int i = 0; i < 4; ++i)
    for (int j = 0; j < 4; ++j)
      if (m->m[i][j] != (i == j ? 1.0f : 0.0f)) return FALSE;
  return TRUE;
}

// The signs alternate +, −, +, − along the first row. This costs four 3x3 minors.
float D3DXMatrixDeterminant(const D3DXMATRIX* m) {
  // Expansion along the first row.
  return m->_11 * Minor(*m, 0, 0) - m->_12 * Minor(*m, 0, 1) + m->_13 * Minor(*m, 0, 2) -
         m->_14 * Minor(*m, 0, 3);
}

// Product returns into its own temporary, so out may be the same matrix as m1 or m2.
D3DXMATRIX* D3DXMatrixMultiply(D3DXMATRIX* out, const D3DXMATRIX* m1, const D3DXMATRIX* m2) {
  *out = Product(*m1, *m2);
  return out;
}

// Returns the transpose of m1·m2. The product is held in a local, so out may alias either input.
D3DXMATRIX* D3DXMatrixMultiplyTranspose(D3DXMATRIX* out, const D3DXMATRIX* m1, const D3DXMATRIX* m2) {
  D3DXMATRIX p = Product(*m1, *m2);
  return D3DXMatrixTranspose(out, &p);
}

// Builds into r and copies at the end. Writing out in place would overwrite entries of m before
// they are read when out == m.
D3DXMATRIX* D3DXMatrixTranspose(D3DXMATRIX* out, const D3DXMATRIX* m) {
  D3DXMATRIX r;
  for (int i = 0; i < 4; ++i)
    for (int j = 0; j < 4; ++j) r.m[i][j] = m->m[j][i];
  *out = r;
  return out;
}

// Each cofactor gets its sign from (i + j) & 1. The determinant reuses the first-row cofactors
// instead of calling D3DXMatrixDeterminant again. The inverse is the transposed cofactor matrix
// (the adjugate) times 1/det. For example, Scaling(2,2,2) has cof[0][0] = 4, det = 8, and diagonal
// 0.5.
D3DXMATRIX* D3DXMatrixInverse(D3DXMATRIX* out, float* determinant, const D3DXMATRIX* m) {
  // Adjugate divided by the determinant (cofactors of the transposed position).
  float cof[4][4];
  for (int i = 0; i < 4; ++i)
    for (int j = 0; j < 4; ++j) cof[i][j] = (((i + j) & 1) ? -1.0f : 1.0f) * Minor(*m, i, j);
  const float det = m->_11 * cof[0][0] + m->_12 * cof[0][1] + m->_13 * cof[0][2] + m->_14 * cof[0][3];
  // The determinant is reported even when the inversion then fails, so callers can read it to see
  // why.
  if (determinant) *determinant = det;
  // Zero, infinite or NaN determinants return nullptr without touching out. D3DXVec3Unproject
  // depends on this.
  if (det == 0.0f || !std::isfinite(det)) return nullptr;
  const float inv = 1.0f / det;
  D3DXMATRIX r;
  for (int i = 0; i < 4; ++i)
    for (int j = 0; j < 4; ++j) r.m[i][j] = cof[j][i] * inv;
  *out = r;
  return out;
}

// Scales along the diagonal and keeps w at 1, so translation rows of other matrices are unaffected
// when multiplied after it.
D3DXMATRIX* D3DXMatrixScaling(D3DXMATRIX* out, float sx, float sy, float sz) {
  *out = D3DXMATRIX(sx, 0, 0, 0, 0, sy, 0, 0, 0, 0, sz, 0, 0, 0, 0, 1);
  return out;
}

// With row vectors the offset sits in the fourth row: (x0, y0, z0, 1)·M = (x0 + x, y0 + y, z0 + z,
// 1).
D3DXMATRIX* D3DXMatrixTranslation(D3DXMATRIX* out, float x, float y, float z) {
  *out = D3DXMATRIX(1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, x, y, z, 1);
  return out;
}

// A positive angle turns +y toward +z: (0,1,0)·M = (0, c, s), which is (0,0,1) at 90°.
D3DXMATRIX* D3DXMatrixRotationX(D3DXMATRIX* out, float angle) {
  const float c = cosf(angle), s = sinf(angle);
  *out = D3DXMATRIX(1, 0, 0, 0, 0, c, s, 0, 0, -s, c, 0, 0, 0, 0, 1);
  return out;
}

// A positive angle turns +z toward +x: (0,0,1)·M = (s, 0, c). At 90°, +x goes to −z.
D3DXMATRIX* D3DXMatrixRotationY(D3DXMATRIX* out, float angle) {
  const float c = cosf(angle), s = sinf(angle);
  *out = D3DXMATRIX(c, 0, -s, 0, 0, 1, 0, 0, s, 0, c, 0, 0, 0, 0, 1);
  return out;
}

// A positive angle turns +x toward +y: (1,0,0)·M = (c, s, 0).
D3DXMATRIX* D3DXMatrixRotationZ(D3DXMATRIX* out, float angle) {
  const float c = cosf(angle), s = sinf(angle);
  *out = D3DXMATRIX(c, s, 0, 0, -s, c, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1);
  return out;
}

// Normalizes the axis first, so the caller may pass any length. The matrix is the axis-angle
// (Rodrigues) rotation laid out for row vectors.
D3DXMATRIX* D3DXMatrixRotationAxis(D3DXMATRIX* out, const D3DXVECTOR3* axis, float angle) {
  D3DXVECTOR3 n;
  D3DXVec3Normalize(&n, axis);
  const float c = cosf(angle), s = sinf(angle), t = 1.0f - c;
  const float x = n.x, y = n.y, z = n.z;
  *out = D3DXMATRIX(t * x * x + c, t * x * y + s * z, t * x * z - s * y, 0,
                    t * x * y - s * z, t * y * y + c, t * y * z + s * x, 0,
                    t * x * z + s * y, t * y * z - s * x, t * z * z + c, 0,
                    0, 0, 0, 1);
  return out;
}

// Assumes a unit quaternion; other lengths give a matrix that also scales and shears. The layout
// is the transpose of the column-vector form, so it fits row vectors. (0,0,0,1) gives the
// identity.
D3DXMATRIX* D3DXMatrixRotationQuaternion(D3DXMATRIX* out, const D3DXQUATERNION* q) {
  const float x = q->x, y = q->y, z = q->z, w = q->w;
  *out = D3DXMATRIX(1.0f - 2.0f * (y * y + z * z), 2.0f * (x * y + z * w), 2.0f * (x * z - y * w), 0,
                    2.0f * (x * y - z * w), 1.0f - 2.0f * (x * x + z * z), 2.0f * (y * z + x * w), 0,
                    2.0f * (x * z + y * w), 2.0f * (y * z - x * w), 1.0f - 2.0f * (x * x + y * y), 0,
                    0, 0, 0, 1);
  return out;
}

// Z·X·Y with row vectors applies roll first, then pitch, then yaw.
// D3DXQuaternionRotationYawPitchRoll follows the same order, so the two agree.
D3DXMATRIX* D3DXMatrixRotationYawPitchRoll(D3DXMATRIX* out, float yaw, float pitch, float roll) {
  D3DXMATRIX rz, rx, ry;
  D3DXMatrixRotationZ(&rz, roll);
  D3DXMatrixRotationX(&rx, pitch);
  D3DXMatrixRotationY(&ry, yaw);
  *out = Product(Product(rz, rx), ry);
  return out;
}

// Builds, in row-vector order: the scaling centre to the origin, the scaling rotation undone, the
// scale, the scaling rotation redone, back to the centre, then the rotation about rotationCenter,
// then translation. Each piece is included only when its pointer is non-null. Without scaling,
// scalingCenter and scalingRotation are ignored; without rotation, rotationCenter is ignored.
D3DXMATRIX* D3DXMatrixTransformation(D3DXMATRIX* out, const D3DXVECTOR3* scalingCenter,
                                     const D3DXQUATERNION* scalingRotation, const D3DXVECTOR3* scaling,
                                     const D3DXVECTOR3* rotationCenter, const D3DXQUATERNION* rotation,
                                     const D3DXVECTOR3* translation) {
  D3DXMATRIX m = IdentityMatrix();
  D3DXMATRIX t;
  if (scaling) {
    D3DXMATRIX rs = IdentityMatrix(), rsInv = IdentityMatrix();
    if (scalingRotation) {
      D3DXMatrixRotationQuaternion(&rs, scalingRotation);
      D3DXMatrixTranspose(&rsInv, &rs);  // a rotation's inverse is its transpose
    }
    // m is still the identity here, so assigning the translation is the same as multiplying by it.
    if (scalingCenter) {
      D3DXMatrixTranslation(&t, -scalingCenter->x, -scalingCenter->y, -scalingCenter->z);
      m = t;
    }
    // Scaling along the rotated axes: rotate them back onto x, y and z, scale, then rotate forward
    // again.
    m = Product(m, rsInv);
    D3DXMatrixScaling(&t, scaling->x, scaling->y, scaling->z);
    m = Product(m, t);
    m = Product(m, rs);
    if (scalingCenter) {
      D3DXMatrixTranslation(&t, scalingCenter->x, scalingCenter->y, scalingCenter->z);
      m = Product(m, t);
    }
  }
  // Rotation about a point: move the centre to the origin, rotate, then move it back.
  if (rotation) {
    if (rotationCenter) {
      D3DXMatrixTranslation(&t, -rotationCenter->x, -rotationCenter->y, -rotationCenter->z);
      m = Product(m, t);
    }
    D3DXMatrixRotationQuaternion(&t, rotation);
    m = Product(m, t);
    if (rotationCenter) {
      D3DXMatrixTranslation(&t, rotationCenter->x, rotationCenter->y, rotationCenter->z);
      m = Product(m, t);
    }
  }
  // Translation comes last, so it is not scaled or rotated by the earlier steps.
  if (translation) {
    D3DXMatrixTranslation(&t, translation->x, translation->y, translation->z);
    m = Product(m, t);
  }
  *out = m;
  return out;
}

// Translation is read from the fourth row, and each scale is the length of one of the first three
// rows. The rows divided by their scales form the rotation, which is turned into a quaternion. For
// example, Scaling(2,3,4)·Translation(5,6,7) gives scale (2,3,4), the identity rotation and
// translation (5,6,7).
HRESULT D3DXMatrixDecompose(D3DXVECTOR3* outScale, D3DXQUATERNION* outRotation, D3DXVECTOR3* outTranslation,
                            const D3DXMATRIX* m) {
  if (!outScale || !outRotation || !outTranslation || !m) return D3DERR_INVALIDCALL;
  D3DXVECTOR3 r0(m->_11, m->_12, m->_13), r1(m->_21, m->_22, m->_23), r2(m->_31, m->_32, m->_33);
  D3DXVECTOR3 s(D3DXVec3Length(&r0), D3DXVec3Length(&r1), D3DXVec3Length(&r2));
  *outTranslation = D3DXVECTOR3(m->_41, m->_42, m->_43);
  // Translation has already been written, so it stays valid even when a zero-length row makes the
  // rotation impossible to recover.
  if (s.x == 0.0f || s.y == 0.0f || s.z == 0.0f) return D3DERR_INVALIDCALL;
  D3DXVECTOR3 c;
  D3DXVec3Cross(&c, &r0, &r1);
  // A negative triple product means the rows include a mirror. Putting the sign on x leaves rot a
  // proper rotation, which the quaternion conversion needs.
  if (D3DXVec3Dot(&c, &r2) < 0.0f) s.x = -s.x;
  D3DXMATRIX rot = IdentityMatrix();
  rot._11 = m->_11 / s.x; rot._12 = m->_12 / s.x; rot._13 = m->_13 / s.x;
  rot._21 = m->_21 / s.y; rot._22 = m->_22 / s.y; rot._23 = m->_23 / s.y;
  rot._31 = m->_31 / s.z; rot._32 = m->_32 / s.z; rot._33 = m->_33 / s.z;
  D3DXQuaternionRotationMatrix(outRotation, &rot);
  *outScale = s;
  // 0 is S_OK.
  return 0;
}

// Unlike D3DXMatrixTransformation, this has a uniform scale with no centre. The scale is always
// applied (1 leaves the matrix as the identity), then the rotation about the centre, then the
// translation.
D3DXMATRIX* D3DXMatrixAffineTransformation(D3DXMATRIX* out, float scaling, const D3DXVECTOR3* rotationCenter,
                                           const D3DXQUATERNION* rotation, const D3DXVECTOR3* translation) {
  D3DXMATRIX m, t;
  D3DXMatrixScaling(&m, scaling, scaling, scaling);
  if (rotation) {
    if (rotationCenter) {
      D3DXMatrixTranslation(&t, -rotationCenter->x, -rotationCenter->y, -rotationCenter->z);
      m = Product(m, t);
    }
    D3DXMatrixRotationQuaternion(&t, rotation);
    m = Product(m, t);
    if (rotationCenter) {
      D3DXMatrixTranslation(&t, rotationCenter->x, rotationCenter->y, rotationCenter->z);
      m = Product(m, t);
    }
  }
  if (translation) {
    D3DXMatrixTranslation(&t, translation->x, translation->y, translation->z);
    m = Product(m, t);
  }
  *out = m;
  return out;
}

// z points from eye to at, x = up × z, and y = z × x. The axes sit in the columns, so a row
// vector's product gives its coordinates along them. The fourth row moves the eye to the origin.
// With eye (0,0,−5), at the origin and up +y, the origin maps to (0,0,5). If up is parallel to the
// view direction, the cross product is zero and x and y come out zero.
D3DXMATRIX* D3DXMatrixLookAtLH(D3DXMATRIX* out, const D3DXVECTOR3* eye, const D3DXVECTOR3* at,
                               const D3DXVECTOR3* up) {
  D3DXVECTOR3 zaxis, xaxis, yaxis, d;
  D3DXVec3Subtract(&d, at, eye);
  D3DXVec3Normalize(&zaxis, &d);
  D3DXVec3Cross(&d, up, &zaxis);
  D3DXVec3Normalize(&xaxis, &d);
  D3DXVec3Cross(&yaxis, &zaxis, &xaxis);
  *out = D3DXMATRIX(xaxis.x, yaxis.x, zaxis.x, 0,
                    xaxis.y, yaxis.y, zaxis.y, 0,
                    xaxis.z, yaxis.z, zaxis.z, 0,
                    -D3DXVec3Dot(&xaxis, eye), -D3DXVec3Dot(&yaxis, eye), -D3DXVec3Dot(&zaxis, eye), 1);
  return out;
}

// ys is the cotangent of half the vertical field of view, and xs divides it by aspect (width over
// height). The fourth column copies z into w. After the divide, z = zn gives 0 and z = zf gives 1.
// With zn = 1 and zf = 101, q = 1.01, and z = 101 gives (102.01 − 1.01)/101 = 1.
D3DXMATRIX* D3DXMatrixPerspectiveFovLH(D3DXMATRIX* out, float fovy, float aspect, float zn, float zf) {
  const float ys = 1.0f / tanf(fovy * 0.5f);
  const float xs = ys / aspect;
  const float q = zf / (zf - zn);
  *out = D3DXMATRIX(xs, 0, 0, 0, 0, ys, 0, 0, 0, 0, q, 1, 0, 0, -zn * q, 0);
  return out;
}

// w and h are the size of the view volume at the near plane, so a point on its edge (x = w/2 at z
// = zn) lands on ±1 after the divide.
D3DXMATRIX* D3DXMatrixPerspectiveLH(D3DXMATRIX* out, float w, float h, float zn, float zf) {
  const float q = zf / (zf - zn);
  *out = D3DXMATRIX(2.0f * zn / w, 0, 0, 0, 0, 2.0f * zn / h, 0, 0, 0, 0, q, 1, 0, 0, -zn * q, 0);
  return out;
}

// No perspective divide: w stays 1, and z' = (z − zn)/(zf − zn). With zn = 0 and zf = 10, z = 5
// gives 0.5.
D3DXMATRIX* D3DXMatrixOrthoLH(D3DXMATRIX* out, float w, float h, float zn, float zf) {
  *out = D3DXMATRIX(2.0f / w, 0, 0, 0, 0, 2.0f / h, 0, 0, 0, 0, 1.0f / (zf - zn), 0, 0, 0, zn / (zn - zf), 1);
  return out;
}

// Maps l..r and b..t to −1..1. With l = 0 and r = 640, x = 320 gives 2·320/640 − 1 = 0. z maps
// from zn..zf to 0..1 as in D3DXMatrixOrthoLH.
D3DXMATRIX* D3DXMatrixOrthoOffCenterLH(D3DXMATRIX* out, float l, float r, float b, float t, float zn, float zf) {
  *out = D3DXMATRIX(2.0f / (r - l), 0, 0, 0, 0, 2.0f / (t - b), 0, 0, 0, 0, 1.0f / (zf - zn), 0,
                    (l + r) / (l - r), (t + b) / (b - t), zn / (zn - zf), 1);
  return out;
}

// ---------------------------------------------------------------------------------------
// Quaternions

D3DXQUATERNION* D3DXQuaternionIdentity(D3DXQUATERNION* out) {
  *out = D3DXQUATERNION(0, 0, 0, 1);
  return out;
}
// Exact comparison, like D3DXMatrixIsIdentity; −1 for w, which is the same rotation, does not
// count.
BOOL D3DXQuaternionIsIdentity(const D3DXQUATERNION* q) {
  return (q->x == 0.0f && q->y == 0.0f && q->z == 0.0f && q->w == 1.0f) ? TRUE : FALSE;
}
float D3DXQuaternionLength(const D3DXQUATERNION* q) { return sqrtf(D3DXQuaternionLengthSq(q)); }
float D3DXQuaternionLengthSq(const D3DXQUATERNION* q) {
  return q->x * q->x + q->y * q->y + q->z * q->z + q->w * q->w;
}
float D3DXQuaternionDot(const D3DXQUATERNION* q1, const D3DXQUATERNION* q2) {
  return q1->x * q2->x + q1->y * q2->y + q1->z * q2->z + q1->w * q2->w;
}
// For a unit quaternion this is the inverse rotation. For other lengths, use
// D3DXQuaternionInverse, which also divides by the squared length.
D3DXQUATERNION* D3DXQuaternionConjugate(D3DXQUATERNION* out, const D3DXQUATERNION* q) {
  *out = D3DXQUATERNION(-q->x, -q->y, -q->z, q->w);
  return out;
}
// A zero quaternion yields all zeros, not the identity.
D3DXQUATERNION* D3DXQuaternionNormalize(D3DXQUATERNION* out, const D3DXQUATERNION* q) {
  float len = D3DXQuaternionLength(q);
  if (len == 0.0f) {
    *out = D3DXQUATERNION(0, 0, 0, 0);
  } else {
    *out = D3DXQUATERNION(q->x / len, q->y / len, q->z / len, q->w / len);
  }
  return out;
}
// Computes the conjugate divided by the squared length, so q·inverse is the identity for any
// non-zero q. A zero q yields all zeros.
D3DXQUATERNION* D3DXQuaternionInverse(D3DXQUATERNION* out, const D3DXQUATERNION* q) {
  float n = D3DXQuaternionLengthSq(q);
  if (n == 0.0f) {
    *out = D3DXQUATERNION(0, 0, 0, 0);
  } else {
    *out = D3DXQUATERNION(-q->x / n, -q->y / n, -q->z / n, q->w / n);
  }
  return out;
}
// The operand swap makes the result rotate by q1 first and then by q2. This matches the row-vector
// matrices: RotationQuaternion of the product equals
// RotationQuaternion(q1)·RotationQuaternion(q2). Both inputs are copied before out is written, so
// out may alias either one.
D3DXQUATERNION* D3DXQuaternionMultiply(D3DXQUATERNION* out, const D3DXQUATERNION* q1, const D3DXQUATERNION* q2) {
  // Hamilton product a·b with a = q2, b = q1.
  const D3DXQUATERNION a = *q2, b = *q1;
  *out = D3DXQUATERNION(a.w * b.x + a.x * b.w + a.y * b.z - a.z * b.y,
                        a.w * b.y - a.x * b.z + a.y * b.w + a.z * b.x,
                        a.w * b.z + a.x * b.y - a.y * b.x + a.z * b.w,
                        a.w * b.w - a.x * b.x - a.y * b.y - a.z * b.z);
  return out;
}
// Quaternions hold half the angle: 180° about +z gives (0, 0, 1, 0).
D3DXQUATERNION* D3DXQuaternionRotationAxis(D3DXQUATERNION* out, const D3DXVECTOR3* axis, float angle) {
  D3DXVECTOR3 n;
  D3DXVec3Normalize(&n, axis);
  const float s = sinf(angle * 0.5f), c = cosf(angle * 0.5f);
  *out = D3DXQUATERNION(n.x * s, n.y * s, n.z * s, c);
  return out;
}
// Chooses which component to solve first from the trace and the largest diagonal entry. This keeps
// s, the square root, as large as possible, so the divisions never use a near-zero divisor. Rows
// are read the way RotationQuaternion writes them. The identity gives trace 3, s = 4, w = 1, and
// zero for the rest.
D3DXQUATERNION* D3DXQuaternionRotationMatrix(D3DXQUATERNION* out, const D3DXMATRIX* m) {
  const float trace = m->_11 + m->_22 + m->_33;
  D3DXQUATERNION q;
  if (trace > 0.0f) {
    const float s = 2.0f * sqrtf(trace + 1.0f);  // 4w
    q.w = 0.25f * s;
    q.x = (m->_23 - m->_32) / s;
    q.y = (m->_31 - m->_13) / s;
    q.z = (m->_12 - m->_21) / s;
  } else if (m->_11 >= m->_22 && m->_11 >= m->_33) {
    const float s = 2.0f * sqrtf(1.0f + m->_11 - m->_22 - m->_33);  // 4x
    q.x = 0.25f * s;
    q.y = (m->_12 + m->_21) / s;
    q.z = (m->_13 + m->_31) / s;
    q.w = (m->_23 - m->_32) / s;
  } else if (m->_22 >= m->_33) {
    const float s = 2.0f * sqrtf(1.0f + m->_22 - m->_11 - m->_33);  // 4y
    q.x = (m->_12 + m->_21) / s;
    q.y = 0.25f * s;
    q.z = (m->_23 + m->_32) / s;
    q.w = (m->_31 - m->_13) / s;
  } else {
    const float s = 2.0f * sqrtf(1.0f + m->_33 - m->_11 - m->_22);  // 4z
    q.x = (m->_13 + m->_31) / s;
    q.y = (m->_23 + m->_32) / s;
    q.z = 0.25f * s;
    q.w = (m->_12 - m->_21) / s;
  }
  *out = q;
  return out;
}
D3DXQUATERNION* D3DXQuaternionRotationYawPitchRoll(D3DXQUATERNION* out, float yaw, float pitch, float roll) {
  // Roll (about Z) first, then pitch (about X), then yaw (about Y), as the matrix form.
  const float sy = sinf(yaw * 0.5f), cy = cosf(yaw * 0.5f);
  const float sp = sinf(pitch * 0.5f), cp = cosf(pitch * 0.5f);
  const float sr = sinf(roll * 0.5f), cr = cosf(roll * 0.5f);
  // Each factor is a half-angle rotation about one axis. Multiplying qz, then qx, then qy applies
  // roll, pitch and yaw in that order under Multiply's convention.
  const D3DXQUATERNION qz(0, 0, sr, cr), qx(sp, 0, 0, cp), qy(0, sy, 0, cy);
  D3DXQUATERNION t;
  D3DXQuaternionMultiply(&t, &qz, &qx);
  D3DXQuaternionMultiply(out, &t, &qy);
  return out;
}
// q and −q are the same rotation. Negating the end when the dot product is negative makes the
// blend take the shorter arc. At t = 0, k0 = 1 and k1 = 0, so the result is q1 exactly.
D3DXQUATERNION* D3DXQuaternionSlerp(D3DXQUATERNION* out, const D3DXQUATERNION* q1, const D3DXQUATERNION* q2,
                                    float t) {
  float cosom = D3DXQuaternionDot(q1, q2);
  D3DXQUATERNION end = *q2;
  if (cosom < 0.0f) {
    cosom = -cosom;
    end = -end;
  }
  float k0, k1;
  // With cosom within 1e-6 of 1, sinom is near zero and the sine weights would divide by almost
  // nothing.
  if (1.0f - cosom > 1e-6f) {
    const float omega = acosf(cosom);
    const float sinom = sinf(omega);
    k0 = sinf((1.0f - t) * omega) / sinom;
    k1 = sinf(t * omega) / sinom;
  } else {
    // Nearly the same rotation: a straight blend is exact enough and avoids 0 / 0.
    k0 = 1.0f - t;
    k1 = t;
  }
  *out = D3DXQUATERNION(k0 * q1->x + k1 * end.x, k0 * q1->y + k1 * end.y, k0 * q1->z + k1 * end.z,
                        k0 * q1->w + k1 * end.w);
  return out;
}
// The axis is the raw vector part, with length sin(angle/2), and is not normalized. The identity
// gives a zero axis. w is clamped because rounding can push it just past ±1, where acosf returns
// NaN.
void D3DXQuaternionToAxisAngle(const D3DXQUATERNION* q, D3DXVECTOR3* axis, float* angle) {
  if (axis) *axis = D3DXVECTOR3(q->x, q->y, q->z);
  if (angle) {
    float w = q->w;
    if (w > 1.0f) w = 1.0f;
    if (w < -1.0f) w = -1.0f;
    *angle = 2.0f * acosf(w);
  }
}

// ---------------------------------------------------------------------------------------
// Planes

float D3DXPlaneDot(const D3DXPLANE* p, const D3DXVECTOR4* v) {
  return p->a * v->x + p->b * v->y + p->c * v->z + p->d * v->w;
}
// The point is taken with w = 1. For a normalized plane the result is the signed distance,
// positive on the side the normal faces.
float D3DXPlaneDotCoord(const D3DXPLANE* p, const D3DXVECTOR3* v) {
  return p->a * v->x + p->b * v->y + p->c * v->z + p->d;
}
// Uses only the normal, so it measures how far a direction goes along it; translation (d) plays no
// part.
float D3DXPlaneDotNormal(const D3DXPLANE* p, const D3DXVECTOR3* v) {
  return p->a * v->x + p->b * v->y + p->c * v->z;
}
D3DXPLANE* D3DXPlaneScale(D3DXPLANE* out, const D3DXPLANE* p, float s) {
  *out = *p * s;
  return out;
}
// d is divided too, so the normalized plane holds the same points. A zero normal yields an
// all-zero plane.
D3DXPLANE* D3DXPlaneNormalize(D3DXPLANE* out, const D3DXPLANE* p) {
  const float len = sqrtf(p->a * p->a + p->b * p->b + p->c * p->c);
  if (len == 0.0f) {
    *out = D3DXPLANE(0, 0, 0, 0);
  } else {
    *out = D3DXPLANE(p->a / len, p->b / len, p->c / len, p->d / len);
  }
  return out;
}
// d = −(point·normal), so the point satisfies ax + by + cz + d = 0.
D3DXPLANE* D3DXPlaneFromPointNormal(D3DXPLANE* out, const D3DXVECTOR3* point, const D3DXVECTOR3* normal) {
  *out = D3DXPLANE(normal->x, normal->y, normal->z, -D3DXVec3Dot(point, normal));
  return out;
}
// The normal is (v2 − v1) × (v3 − v1), so swapping two points flips the side it faces. Collinear
// points give a zero normal and a plane of all zeros.
D3DXPLANE* D3DXPlaneFromPoints(D3DXPLANE* out, const D3DXVECTOR3* v1, const D3DXVECTOR3* v2,
                               const D3DXVECTOR3* v3) {
  D3DXVECTOR3 e1, e2, n, nn;
  D3DXVec3Subtract(&e1, v2, v1);
  D3DXVec3Subtract(&e2, v3, v1);
  D3DXVec3Cross(&n, &e1, &e2);
  D3DXVec3Normalize(&nn, &n);
  return D3DXPlaneFromPointNormal(out, v1, &nn);
}
// Solves plane(v1 + t·d) = 0 for t without clamping, so the point may lie beyond the segment. A
// line parallel to the plane returns nullptr and leaves out unwritten. For y = 0 (0,1,0,0) and v1
// = (0,1,0), v2 = (0,−1,0): denom = −2, t = 0.5, giving the origin.
D3DXVECTOR3* D3DXPlaneIntersectLine(D3DXVECTOR3* out, const D3DXPLANE* p, const D3DXVECTOR3* v1,
                                    const D3DXVECTOR3* v2) {
  const D3DXVECTOR3 d(v2->x - v1->x, v2->y - v1->y, v2->z - v1->z);
  const float denom = D3DXPlaneDotNormal(p, &d);
  if (denom == 0.0f) return nullptr;
  const float t = -D3DXPlaneDotCoord(p, v1) / denom;
  *out = D3DXVECTOR3(v1->x + t * d.x, v1->y + t * d.y, v1->z + t * d.z);
  return out;
}
// The plane is multiplied as a row vector. Points on it move with a matrix M only when m is the
// inverse transpose of M.
D3DXPLANE* D3DXPlaneTransform(D3DXPLANE* out, const D3DXPLANE* p, const D3DXMATRIX* m) {
  const float a = p->a, b = p->b, c = p->c, d = p->d;
  *out = D3DXPLANE(a * m->_11 + b * m->_21 + c * m->_31 + d * m->_41,
                   a * m->_12 + b * m->_22 + c * m->_32 + d * m->_42,
                   a * m->_13 + b * m->_23 + c * m->_33 + d * m->_43,
                   a * m->_14 + b * m->_24 + c * m->_34 + d * m->_44);
  return out;
}

// ---------------------------------------------------------------------------------------
// Colours

D3DXCOLOR* D3DXColorAdd(D3DXCOLOR* out, const D3DXCOLOR* c1, const D3DXCOLOR* c2) {
  *out = *c1 + *c2;
  return out;
}
D3DXCOLOR* D3DXColorSubtract(D3DXCOLOR* out, const D3DXCOLOR* c1, const D3DXCOLOR* c2) {
  *out = *c1 - *c2;
  return out;
}
D3DXCOLOR* D3DXColorScale(D3DXCOLOR* out, const D3DXCOLOR* c, float s) {
  *out = *c * s;
  return out;
}
D3DXCOLOR* D3DXColorModulate(D3DXCOLOR* out, const D3DXCOLOR* c1, const D3DXCOLOR* c2) {
  *out = D3DXCOLOR(c1->r * c2->r, c1->g * c2->g, c1->b * c2->b, c1->a * c2->a);
  return out;
}
D3DXCOLOR* D3DXColorLerp(D3DXCOLOR* out, const D3DXCOLOR* c1, const D3DXCOLOR* c2, float s) {
  *out = D3DXCOLOR(c1->r + s * (c2->r - c1->r), c1->g + s * (c2->g - c1->g), c1->b + s * (c2->b - c1->b),
                   c1->a + s * (c2->a - c1->a));
  return out;
}
// Inverts red, green and blue and keeps alpha as it is.
D3DXCOLOR* D3DXColorNegative(D3DXCOLOR* out, const D3DXCOLOR* c) {
  *out = D3DXCOLOR(1.0f - c->r, 1.0f - c->g, 1.0f - c->b, c->a);
  return out;
}
// grey is the weighted luminance. s = 0 gives grey, 1 leaves the colour unchanged, and above 1
// saturates further. Pure red at s = 0 becomes 0.2125 in every channel.
D3DXCOLOR* D3DXColorAdjustSaturation(D3DXCOLOR* out, const D3DXCOLOR* c, float s) {
  const float grey = c->r * 0.2125f + c->g * 0.7154f + c->b * 0.0721f;
  *out = D3DXCOLOR(grey + s * (c->r - grey), grey + s * (c->g - grey), grey + s * (c->b - grey), c->a);
  return out;
}
// Scales each channel's distance from mid-grey 0.5: s = 0 gives flat grey, s = 1 leaves the colour
// unchanged, and alpha is kept.
D3DXCOLOR* D3DXColorAdjustContrast(D3DXCOLOR* out, const D3DXCOLOR* c, float s) {
  *out = D3DXCOLOR(0.5f + s * (c->r - 0.5f), 0.5f + s * (c->g - 0.5f), 0.5f + s * (c->b - 0.5f), c->a);
  return out;
}
