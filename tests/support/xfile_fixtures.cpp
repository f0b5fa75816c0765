/*
 * Holds two X-file fixtures in readable text form and turns them into byte buffers for tests.
 * XText copies the characters, XForm passes every other form to xfile::Convert, and XAllForms
 * collects all four forms of one text so a test can run the same check on each.
 */
#include "support/xfile_fixtures.h"

#include <cstring>

// Material indices 1,0,1 map faces 0 and 2 to the inline Green (list index 1) and face 1 to the
// referenced Red (index 0). Only vertices 0 and 4 get colours.
const char kQuadX[] = R"(xof 0303txt 0032
// A material referenced by the mesh below.
Material Red {
 1.000000;0.000000;0.000000;1.000000;;
 5.000000;
 0.500000;0.500000;0.500000;;
 0.000000;0.000000;0.000000;;
 TextureFilename { "C:\\art\\leaf.png"; }
}
Frame Root {
 FrameTransformMatrix { 1,0,0,0, 0,1,0,0, 0,0,1,0, 0,0,0,1;; }
 Mesh Quad {
  6;
  0;0;0;, 1;0;0;, 1;0;1;, 0;0;1;, 2;0;0;, 2;0;1;;
  3;
  4;0,3,2,1;,
  3;1,2,5;,
  3;1,5,4;;
  MeshMaterialList {
   2; 3; 1,0,1;;
   { Red }
   Material Green { 0.0;1.0;0.0;0.5;; 1.0; 0.0;0.0;0.0;; 0.25;0.25;0.25;; }
  }
  MeshNormals {
   2; 0;1;0;, 0;-1;0;;
   3; 4;0,0,0,0;, 3;1,1,1;, 3;0,0,0;;
  }
  MeshTextureCoords { 6; 0;0;, 1;0;, 1;1;, 0;1;, 2;0;, 2;1;; }
  MeshVertexColors { 2; 0;1.0;0.0;0.0;1.0;;, 4;0.0;0.0;1.0;0.5;;; }
 }
}
)";

// Vertex 1 is weighted 0.5 on each bone, so every vertex's weights add up to 1. Key type 0 gives
// rotation quaternions and type 2 gives positions.
const char kSkinnedX[] = R"(xof 0303txt 0032
template ObjectTransform {
 <DC2BED6E-02A4-41C5-98E9-A38269DE0459>
 Vector Scale;
 Vector Rotate;
 Vector Position;
}
template AnimationEvents {
 <46787183-A277-4CCB-B4FB-FA4ECA5676F6>
 STRING Name;
 DWORD Playback;
 DWORD Events;
 array DWORD Data[Events][3];
}
AnimTicksPerSecond { 30; }
ObjectTransform { 2;2;2;; 0;90;0;; 0;0;0;; }
AnimationEvents { "wave"; 1; 2; 15,5,7, 30,6,0;; }
Frame Root {
 FrameTransformMatrix { 1,0,0,0, 0,1,0,0, 0,0,1,0, 0,0,0,1;; }
 Frame Bone0 {
  FrameTransformMatrix { 1,0,0,0, 0,1,0,0, 0,0,1,0, 0,0,0,1;; }
  Frame Bone1 {
   FrameTransformMatrix { 1,0,0,0, 0,1,0,0, 0,0,1,0, 0,1,0,1;; }
  }
 }
 Mesh Body {
  4;
  0;0;0;, 0;1;0;, 0;2;0;, 1;2;0;;
  2;
  3;0,1,3;,
  3;1,2,3;;
  MeshNormals { 1; 0;0;-1;; 2; 3;0,0,0;, 3;0,0,0;; }
  MeshMaterialList {
   1; 1; 0;;
   Material Skin { 0.8;0.6;0.4;1.0;; 10.0; 0.0;0.0;0.0;; 0.0;0.0;0.0;; TextureFilename { "skin.png"; } }
  }
  XSkinMeshHeader { 2; 2; 2; }
  SkinWeights { "Bone0"; 2; 0, 1; 1.0, 0.5; 1,0,0,0, 0,1,0,0, 0,0,1,0, 0,0,0,1;; }
  SkinWeights { "Bone1"; 3; 1, 2, 3; 0.5, 1.0, 1.0; 1,0,0,0, 0,1,0,0, 0,0,1,0, 0,-1,0,1;; }
 }
}
AnimationSet wave {
 Animation {
  { Bone1 }
  AnimationKey { 0; 2; 0;4;1.0,0.0,0.0,0.0;;, 30;4;0.70710678,0.0,0.0,-0.70710678;;; }
 }
}
AnimationSet Slide {
 Animation {
  { Bone0 }
  AnimationKey { 2; 2; 0;3;0.0,0.0,0.0;;, 60;3;2.0,0.0,0.0;;; }
 }
}
)";

// strlen stops at the first zero byte, so the terminator is left out and the text must be
// NUL-terminated.
std::vector<uint8_t> XText(const char* text) { return std::vector<uint8_t>(text, text + strlen(text)); }

std::vector<uint8_t> XForm(const char* text, xfile::Form form) {
  // The text form is not converted, so its bytes are exactly the literal's.
  if (form == xfile::Form::kText) return XText(text);
  return xfile::Convert(text, strlen(text), form);
}

std::vector<std::vector<uint8_t>> XAllForms(const char* text) {
  // Index 0 is always the unconverted text, followed by binary, compressed text and compressed
  // binary.
  return {XForm(text, xfile::Form::kText), XForm(text, xfile::Form::kBinary), XForm(text, xfile::Form::kTextZip),
          XForm(text, xfile::Form::kBinaryZip)};
}
