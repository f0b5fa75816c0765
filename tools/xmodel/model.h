// xmodel descriptions: a small line language for meshes, frames, skin weights, animation sets
// and the game's transform and event records, turned into X-file text.
//
// One statement per line; "#" starts a comment; numbers are decimal. Statements:
//   ticks N                         animation ticks per second (AnimTicksPerSecond)
//   transform SX SY SZ RX RY RZ PX PY PZ
//                                   the object's transform record (rotation in degrees)
//   events SET PLAYBACK [TICK TYPE VALUE]...
//                                   the event record of an animation set (playback 0 loop,
//                                   1 once, 2 ping-pong)
//   frame NAME [PARENT] [at X Y Z]  a frame (top level without PARENT or with "-"), placed by a
//                                   translation
//   mesh NAME FRAME                 starts a mesh in a frame; the statements below add to it
//   material NAME R G B A [texture FILE] [power P] [specular R G B] [emissive R G B]
//   vertex X Y Z [normal NX NY NZ] [uv U V] [color R G B A]
//                                   a vertex (never welded with others); a mesh with a
//                                   coloured vertex lists every vertex's colour (white unless
//                                   given)
//   face MATERIAL V0 V1 V2 [V3 ...] a polygon on a material (its name or index), file order
//   rect MATERIAL X0 Z0 X1 Z1 Y     a level rectangle facing up (two triangles, clockwise seen
//                                   from above)
//   ramp MATERIAL X0 Z0 X1 Z1 Y0 Y1 a rectangle rising along z from Y0 at Z0 to Y1 at Z1
//   wall MATERIAL X0 Z0 X1 Z1 Y0 Y1 an upright rectangle from (X0, Z0) to (X1, Z1), facing to the
//                                   right of that direction seen from above
//                                   (rect, ramp and wall share vertices at equal positions)
//   rect|ramp|wall ... uv S         the same with the face normal and texture coordinates on
//                                   its own vertices: x, z times S on the ground; on a wall the
//                                   run from its first corner and the height below its top
//                                   times S (shared only with identical vertices)
//   weight BONE V W [V W ...]       skin weights of the current mesh on a bone frame; the bone's
//                                   offset matrix undoes the frame's place in the hierarchy
//   anim SET                        starts an animation set
//   key FRAME rot TICK AX AY AZ DEGREES | scale TICK X Y Z | move TICK X Y Z
//                                   a key of the current set (rotation about an axis, written
//                                   as X files store it)
#pragma once
#include <string>
#include <vector>

namespace xmodel {

// Parses a description; false with a message "line N: ..." in *error.
bool Describe(const std::string& text, std::string* xText, std::string* error);

}  // namespace xmodel
