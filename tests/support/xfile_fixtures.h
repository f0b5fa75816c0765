// X-file fixtures for the mesh, hierarchy and animation tests, written as readable text and
// turned into the binary and compressed forms by the library's own writer.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "platform/d3dx9/xfile.h"

// One mesh "Quad" in frame "Root": six vertices, a quadrangle and two triangles on two
// materials (the first by reference to a top-level material with a texture), per-corner
// normals that disagree on shared vertices, texture coordinates and two vertex colours.
extern const char kQuadX[];

// A skinned, animated object: frames Root > {Bone0 > Bone1}, the mesh "Body" in Root with
// four vertices weighted on Bone0 and Bone1, the program's transform record (scale 2, turned
// 90 degrees about Y) and event record for "wave" (play once; events at ticks 15 and 30), 30
// ticks per second, and two animation sets: "wave" turns Bone1 from 0 to 90 degrees about Z
// over 30 ticks, "Slide" moves Bone0 from x = 0 to x = 2 over 60 ticks.
extern const char kSkinnedX[];

// The text as bytes, or converted to another form.
std::vector<uint8_t> XText(const char* text);
std::vector<uint8_t> XForm(const char* text, xfile::Form form);
// The four forms of one content: text, binary, compressed text, compressed binary.
std::vector<std::vector<uint8_t>> XAllForms(const char* text);
