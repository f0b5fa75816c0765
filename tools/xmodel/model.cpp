// xmodel descriptions to X-file text.
#include "model.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <sstream>

namespace xmodel {
namespace {

// Builder parses a description one line at a time into a Model of frames, meshes, animation sets
// and the transform and event records, and Text then writes the whole model as X-file text.
// Describe drives both and puts the line number in front of any error. Reader walks the words of
// one statement and consumes a word only when it parses completely. Mesh statements (material,
// vertex, face, rect, ramp, wall, weight) always add to the last mesh declared, and key statements
// add to the current anim set. Order therefore matters: parents, mesh frames, bones and materials
// must be declared before a statement names them.
struct Vertex {
  float p[3];
  float n[3] = {0, 0, 0};
  float uv[2] = {0, 0};
  float color[4] = {1, 1, 1, 1};
  bool hasNormal = false, hasUv = false, hasColor = false;
};

struct Material {
  std::string name;
  float rgba[4];
  float power = 0;
  float specular[3] = {0, 0, 0};
  float emissive[3] = {0, 0, 0};
  std::string texture;
};

struct Weight {
  std::string bone;
  // Pairs of (vertex index, weight); each index is checked against the mesh's vertex count when
  // the statement is read.
  std::vector<std::pair<int, float>> w;
};

struct Mesh {
  std::string name, frame;
  std::vector<Material> materials;
  std::vector<Vertex> vertices;
  // Each face is (material index, vertex indices); both are range-checked when the statement is
  // read.
  std::vector<std::pair<int, std::vector<int>>> faces;
  std::vector<Weight> weights;
};

struct Frame {
  std::string name, parent;
  float at[3] = {0, 0, 0};
};

struct Key {
  std::string frame;
  int kind;  // 0 rotation, 1 scale, 2 move
  unsigned tick;
  // Rotation keys use all four as a quaternion (w, x, y, z); scale and move keys use the first
  // three.
  float v[4];
};

struct Set {
  std::string name;
  std::vector<Key> keys;
};

struct Events {
  std::string set;
  unsigned playback;
  std::vector<unsigned> words;
};

struct Model {
  // Stays -1 without a ticks statement, and then no AnimTicksPerSecond record is written.
  int ticks = -1;
  bool hasTransform = false;
  // Read only when hasTransform is set.
  float transform[9];
  std::vector<Events> events;
  std::vector<Frame> frames;
  std::vector<Mesh> meshes;
  std::vector<Set> sets;
};

// %.9g keeps enough significant digits for a float to read back unchanged, e.g. 0.1f prints as
// 0.100000001 and 1 prints as 1.
std::string F(float f) {
  char b[32];
  snprintf(b, sizeof(b), "%.9g", f);
  return b;
}

// A cursor over the words of one statement. Each read returns false without advancing when the
// words run out or the next word is not wholly a number, so a failed read leaves that word in
// place.
class Reader {
 public:
  explicit Reader(std::vector<std::string> words) : w_(std::move(words)) {}
  bool More() const { return at_ < w_.size(); }
  const std::string& Peek() const { return w_[at_]; }
  bool Word(std::string* s) {
    if (!More()) return false;
    *s = w_[at_++];
    return true;
  }
  bool Number(float* f) {
    if (!More()) return false;
    char* end = nullptr;
    *f = strtof(w_[at_].c_str(), &end);
    // end points past the last parsed character, so a word with trailing text such as 1.5x is
    // rejected.
    if (!end || *end) return false;
    ++at_;
    return true;
  }
  bool Numbers(float* f, int n) {
    // Stops at the first failure; entries before it are already stored and their words consumed.
    for (int k = 0; k < n; ++k)
      if (!Number(&f[k])) return false;
    return true;
  }
  bool Int(long* v) {
    if (!More()) return false;
    char* end = nullptr;
    *v = strtol(w_[at_].c_str(), &end, 10);
    if (!end || *end) return false;
    ++at_;
    return true;
  }

 private:
  std::vector<std::string> w_;
  size_t at_ = 0;
};

// Holds the model being built and set_, the animation set that key statements add to.
class Builder {
 public:
  bool Line(const std::string& line, std::string* error) {
    std::vector<std::string> words;
    // Everything from the first '#' is dropped and the rest split on whitespace, so blank and
    // comment-only lines are accepted and do nothing.
    std::istringstream in(line.substr(0, line.find('#')));
    for (std::string w; in >> w;) words.push_back(w);
    if (words.empty()) return true;
    Reader r(words);
    std::string op;
    r.Word(&op);
    if (op == "ticks") {
      long t;
      if (!r.Int(&t) || t <= 0) return Err(error, "ticks needs a positive number");
      m_.ticks = (int)t;
    } else if (op == "transform") {
      if (!r.Numbers(m_.transform, 9)) return Err(error, "transform needs nine numbers");
      m_.hasTransform = true;
    } else if (op == "events") {
      Events e;
      long pb;
      if (!r.Word(&e.set) || !r.Int(&pb)) return Err(error, "events needs a set and a playback type");
      e.playback = (unsigned)pb;
      while (r.More()) {
        long v;
        if (!r.Int(&v)) return Err(error, "events takes whole numbers");
        e.words.push_back((unsigned)v);
      }
      // A flat list of triples, e.g. 0 1 5 30 1 6 is two events, and Text writes the count as
      // words / 3.
      if (e.words.size() % 3) return Err(error, "events come in threes: tick, type, value");
      m_.events.push_back(e);
    } else if (op == "frame") {
      Frame f;
      if (!r.Word(&f.name)) return Err(error, "frame needs a name");
      // The second word is the parent unless it is the at keyword, so frame A at 1 2 3 is top
      // level.
      if (r.More() && r.Peek() != "at") r.Word(&f.parent);
      if (f.parent == "-") f.parent.clear();
      // A parent must be declared on an earlier line.
      if (!f.parent.empty() && !FindFrame(f.parent)) return Err(error, "unknown parent frame");
      if (r.More()) {
        std::string at;
        r.Word(&at);
        if (at != "at" || !r.Numbers(f.at, 3)) return Err(error, "frame place is: at X Y Z");
      }
      m_.frames.push_back(f);
    } else if (op == "mesh") {
      Mesh mesh;
      if (!r.Word(&mesh.name) || !r.Word(&mesh.frame) || !FindFrame(mesh.frame))
        return Err(error, "mesh needs a name and a known frame");
      m_.meshes.push_back(mesh);
      // A new mesh ends the current animation set, so key lines fail after it until the next anim.
      set_ = nullptr;
    } else if (op == "anim") {
      Set s;
      if (!r.Word(&s.name)) return Err(error, "anim needs a set name");
      m_.sets.push_back(s);
      // Only anim adds to m_.sets, and it resets set_ straight after, so the pointer never
      // outlives a reallocation.
      set_ = &m_.sets.back();
    } else if (op == "key") {
      if (!set_) return Err(error, "key outside an animation set");
      Key k;
      std::string kind;
      long tick;
      if (!r.Word(&k.frame) || !r.Word(&kind) || !r.Int(&tick) || tick < 0) return Err(error, "bad key");
      k.tick = (unsigned)tick;
      if (kind == "rot") {
        float axis[4];
        if (!r.Numbers(axis, 4)) return Err(error, "rot needs an axis and degrees");
        float len = std::sqrt(axis[0] * axis[0] + axis[1] * axis[1] + axis[2] * axis[2]);
        if (len == 0) return Err(error, "rot needs an axis");
        // Half the angle in radians, with sin divided by the axis length to normalise it; e.g. 90
        // degrees about 0 0 2 gives h = pi/4 and the key (0.7071, 0, 0, -0.7071).
        double h = axis[3] * 3.14159265358979323846 / 360.0;
        float s = (float)std::sin(h) / len;
        // X files keep (w, x, y, z) of the inverse rotation.
        k.kind = 0;
        k.v[0] = (float)std::cos(h);
        k.v[1] = -axis[0] * s;
        k.v[2] = -axis[1] * s;
        k.v[3] = -axis[2] * s;
      } else if (kind == "scale" || kind == "move") {
        // Kind numbers are the X-file AnimationKey types that WriteSet writes: 1 for scale and 2
        // for move.
        k.kind = kind == "scale" ? 1 : 2;
        if (!r.Numbers(k.v, 3)) return Err(error, "scale and move need three numbers");
      } else {
        return Err(error, "key kind is rot, scale or move");
      }
      set_->keys.push_back(k);
    } else {
      // Any other statement belongs to the most recently declared mesh.
      Mesh* mesh = m_.meshes.empty() ? nullptr : &m_.meshes.back();
      if (!mesh) return Err(error, "mesh statement before any mesh");
      if (op == "material") {
        Material mat;
        if (!r.Word(&mat.name) || !r.Numbers(mat.rgba, 4)) return Err(error, "material needs a name and RGBA");
        while (r.More()) {
          std::string opt;
          r.Word(&opt);
          // Options may come in any order and may repeat, in which case a later one overwrites an
          // earlier one.
          bool ok = opt == "texture"    ? r.Word(&mat.texture)
                    : opt == "power"    ? r.Number(&mat.power)
                    : opt == "specular" ? r.Numbers(mat.specular, 3)
                    : opt == "emissive" ? r.Numbers(mat.emissive, 3)
                                        : false;
          if (!ok) return Err(error, "bad material option");
        }
        mesh->materials.push_back(mat);
      } else if (op == "vertex") {
        Vertex v;
        if (!r.Numbers(v.p, 3)) return Err(error, "vertex needs X Y Z");
        while (r.More()) {
          std::string opt;
          r.Word(&opt);
          // The vertex is appended as given; only the attributes it flags make WriteMesh emit
          // their blocks.
          if (opt == "normal" && r.Numbers(v.n, 3)) v.hasNormal = true;
          else if (opt == "uv" && r.Numbers(v.uv, 2)) v.hasUv = true;
          else if (opt == "color" && r.Numbers(v.color, 4)) v.hasColor = true;
          else return Err(error, "bad vertex option");
        }
        mesh->vertices.push_back(v);
      } else if (op == "face") {
        int mat;
        // The material is given by name or by index into this mesh's materials.
        if (!MaterialIndex(mesh, &r, &mat)) return Err(error, "face needs a known material");
        std::vector<int> idx;
        while (r.More()) {
          long v;
          // Corners must refer to vertices already present in this mesh.
          if (!r.Int(&v) || v < 0 || v >= (long)mesh->vertices.size()) return Err(error, "face index out of range");
          idx.push_back((int)v);
        }
        if (idx.size() < 3) return Err(error, "face needs three corners");
        mesh->faces.push_back({mat, idx});
      } else if (op == "rect" || op == "ramp" || op == "wall") {
        int mat;
        float c[6];
        // rect takes one height; ramp and wall take two.
        int n = op == "rect" ? 5 : 6;
        if (!MaterialIndex(mesh, &r, &mat) || !r.Numbers(c, n)) return Err(error, "bad rectangle");
        float uvScale = 0;
        bool lit = false;
        if (r.More()) {
          std::string opt;
          r.Word(&opt);
          // uv must be the final option and carry exactly one scale.
          if (opt != "uv" || !r.Number(&uvScale) || r.More()) return Err(error, "bad rectangle option");
          lit = true;
        }
        float x0 = c[0], z0 = c[1], x1 = c[2], z1 = c[3];
        float corner[4][3];
        if (op == "wall") {
          float y0 = c[4], y1 = c[5];
          // Bottom and top at the start, then top and bottom at the end, without sorting, so the
          // direction from (X0, Z0) to (X1, Z1) decides which side the wall faces.
          const float k[4][3] = {{x0, y0, z0}, {x0, y1, z0}, {x1, y1, z1}, {x1, y0, z1}};
          std::copy(&k[0][0], &k[0][0] + 12, &corner[0][0]);
        } else {
          // Sorting keeps the corner order clockwise from above whatever order the coordinates
          // come in; after it, Y0 of a ramp lies at the smaller z.
          if (x0 > x1) std::swap(x0, x1);
          if (z0 > z1) std::swap(z0, z1);
          float ya = c[4], yb = op == "ramp" ? c[5] : c[4];
          // Corners clockwise seen from above: (x0,z0), (x0,z1), (x1,z1), (x1,z0).
          const float k[4][3] = {{x0, ya, z0}, {x0, yb, z1}, {x1, yb, z1}, {x1, ya, z0}};
          std::copy(&k[0][0], &k[0][0] + 12, &corner[0][0]);
        }
        std::vector<int> q;
        if (!lit) {
          // Each corner reuses a plain vertex at exactly the same position, so neighbouring
          // rectangles without uv share corners.
          for (auto& p : corner) q.push_back(Weld(mesh, p[0], p[1], p[2]));
        } else {
          // The face normal (v1 - v0) x (v2 - v0) and texture coordinates: x, z on the ground,
          // the run along a wall and the height down from its top on walls.
          float e1[3], e2[3], nn[3];
          for (int a = 0; a < 3; ++a) {
            e1[a] = corner[1][a] - corner[0][a];
            e2[a] = corner[2][a] - corner[0][a];
          }
          // Cross product; e.g. a rect from 0 0 to 1 1 at y 0 gives e1 = (0, 0, 1), e2 = (1, 0, 1)
          // and nn = (0, 1, 0).
          nn[0] = e1[1] * e2[2] - e1[2] * e2[1];
          nn[1] = e1[2] * e2[0] - e1[0] * e2[2];
          nn[2] = e1[0] * e2[1] - e1[1] * e2[0];
          const float len = std::sqrt(nn[0] * nn[0] + nn[1] * nn[1] + nn[2] * nn[2]);
          // The length is zero when corners coincide, e.g. x0 equal to x1, or a wall whose Y0
          // equals Y1.
          if (len == 0) return Err(error, "rectangle without area");
          for (float& v : nn) v /= len;
          for (auto& p : corner) {
            Vertex v;
            std::copy(p, p + 3, v.p);
            std::copy(nn, nn + 3, v.n);
            if (op == "wall") {
              // u is the horizontal run from the first corner and v grows down from the top Y1;
              // e.g. wall 0 0 3 4 0 2 uv 0.5 gives the far top corner u 2.5, v 0.
              v.uv[0] = std::hypot(p[0] - corner[0][0], p[2] - corner[0][2]) * uvScale;
              v.uv[1] = (c[5] - p[1]) * uvScale;
            } else {
              v.uv[0] = p[0] * uvScale;
              v.uv[1] = p[2] * uvScale;
            }
            v.hasNormal = v.hasUv = true;
            q.push_back(WeldLit(mesh, v));
          }
        }
        // Splits the quad along the corner 0 to corner 2 diagonal into (0, 1, 2) and (0, 2, 3),
        // both keeping the corner order.
        mesh->faces.push_back({mat, {q[0], q[1], q[2]}});
        mesh->faces.push_back({mat, {q[0], q[2], q[3]}});
      } else if (op == "weight") {
        Weight w;
        // The bone must be a declared frame, because WriteMesh builds its offset from the frame's
        // place.
        if (!r.Word(&w.bone) || !FindFrame(w.bone)) return Err(error, "weight needs a known bone frame");
        while (r.More()) {
          long v;
          float f;
          if (!r.Int(&v) || !r.Number(&f) || v < 0 || v >= (long)mesh->vertices.size())
            return Err(error, "weights come as vertex and weight");
          w.w.push_back({(int)v, f});
        }
        mesh->weights.push_back(w);
      } else {
        return Err(error, "unknown statement " + op);
      }
    }
    return true;
  }

  // Templates are declared only for the game records that are present. Frames are written from the
  // top-level ones down, with their child frames and meshes nested inside, followed by the
  // animation sets.
  std::string Text() const {
    std::string t = "xof 0303txt 0032\n";
    if (m_.hasTransform)
      t += "template ObjectTransform {\n <DC2BED6E-02A4-41C5-98E9-A38269DE0459>\n Vector Scale;\n Vector Rotate;\n"
           " Vector Position;\n}\n";
    if (!m_.events.empty())
      t += "template AnimationEvents {\n <46787183-A277-4CCB-B4FB-FA4ECA5676F6>\n STRING Name;\n DWORD Playback;\n"
           " DWORD Events;\n array DWORD Data[Events][3];\n}\n";
    if (m_.ticks > 0) t += "AnimTicksPerSecond { " + std::to_string(m_.ticks) + "; }\n";
    if (m_.hasTransform) {
      const float* v = m_.transform;
      // Three vectors of three numbers, each ended by ';;', e.g. a scale of 1 1 1 becomes 1;1;1;;.
      t += "ObjectTransform { " + F(v[0]) + ";" + F(v[1]) + ";" + F(v[2]) + ";; " + F(v[3]) + ";" + F(v[4]) + ";" +
           F(v[5]) + ";; " + F(v[6]) + ";" + F(v[7]) + ";" + F(v[8]) + ";; }\n";
    }
    for (const Events& e : m_.events) {
      t += "AnimationEvents { \"" + e.set + "\"; " + std::to_string(e.playback) + "; " +
           std::to_string(e.words.size() / 3) + "; ";
      for (size_t k = 0; k < e.words.size(); ++k) t += std::to_string(e.words[k]) + (k + 1 < e.words.size() ? "," : "");
      t += ";; }\n";
    }
    for (const Frame& f : m_.frames)
      if (f.parent.empty()) WriteFrame(f, 0, &t);
    for (const Set& s : m_.sets) WriteSet(s, &t);
    return t;
  }

 private:
  // Stores the message and returns false, so a caller can return the result directly.
  static bool Err(std::string* error, const std::string& what) {
    *error = what;
    return false;
  }

  // Linear search by name; if names repeat, the first declared frame is found.
  const Frame* FindFrame(const std::string& name) const {
    for (const Frame& f : m_.frames)
      if (f.name == name) return &f;
    return nullptr;
  }

  // A name match is tried first, so a material named 1 wins over index 1. Otherwise the word must
  // be a whole number within this mesh's materials.
  bool MaterialIndex(const Mesh* mesh, Reader* r, int* out) {
    std::string w;
    if (!r->Word(&w)) return false;
    for (size_t k = 0; k < mesh->materials.size(); ++k)
      if (mesh->materials[k].name == w) {
        *out = (int)k;
        return true;
      }
    char* end = nullptr;
    long v = strtol(w.c_str(), &end, 10);
    if (!end || *end || v < 0 || v >= (long)mesh->materials.size()) return false;
    *out = (int)v;
    return true;
  }

  // A vertex with normal and texture coordinates, shared only with an identical one.
  int WeldLit(Mesh* mesh, const Vertex& v) {
    for (size_t k = 0; k < mesh->vertices.size(); ++k) {
      const Vertex& w = mesh->vertices[k];
      if (w.hasNormal && w.hasUv && std::equal(v.p, v.p + 3, w.p) && std::equal(v.n, v.n + 3, w.n) &&
          std::equal(v.uv, v.uv + 2, w.uv))
        return (int)k;
    }
    mesh->vertices.push_back(v);
    return (int)mesh->vertices.size() - 1;
  }

  // Reuses any earlier vertex at exactly this position that has no normal, uv or colour, including
  // one from a plain vertex line.
  int Weld(Mesh* mesh, float x, float y, float z) {
    for (size_t k = 0; k < mesh->vertices.size(); ++k) {
      const Vertex& v = mesh->vertices[k];
      if (v.p[0] == x && v.p[1] == y && v.p[2] == z && !v.hasNormal && !v.hasUv && !v.hasColor) return (int)k;
    }
    Vertex v;
    v.p[0] = x;
    v.p[1] = y;
    v.p[2] = z;
    mesh->vertices.push_back(v);
    return (int)mesh->vertices.size() - 1;
  }

  // The frame's place in the hierarchy (the sum of the translations up to the top).
  void Place(const std::string& frame, float out[3]) const {
    out[0] = out[1] = out[2] = 0;
    for (const Frame* f = FindFrame(frame); f; f = f->parent.empty() ? nullptr : FindFrame(f->parent))
      for (int k = 0; k < 3; ++k) out[k] += f->at[k];
  }

  // Indents one space per depth level. The matrix is an identity with the translation in the last
  // row, and child frames come before the frame's own meshes.
  void WriteFrame(const Frame& f, int depth, std::string* t) const {
    std::string pad((size_t)depth, ' ');
    *t += pad + "Frame " + f.name + " {\n";
    *t += pad + " FrameTransformMatrix { 1,0,0,0, 0,1,0,0, 0,0,1,0, " + F(f.at[0]) + "," + F(f.at[1]) + "," +
          F(f.at[2]) + ",1;; }\n";
    for (const Frame& c : m_.frames)
      if (c.parent == f.name) WriteFrame(c, depth + 1, t);
    for (const Mesh& m : m_.meshes)
      if (m.frame == f.name) WriteMesh(m, pad + " ", t);
    *t += pad + "}\n";
  }

  void WriteMesh(const Mesh& m, const std::string& pad, std::string* t) const {
    *t += pad + "Mesh " + m.name + " {\n" + pad + " " + std::to_string(m.vertices.size()) + ";\n";
    for (size_t k = 0; k < m.vertices.size(); ++k) {
      const Vertex& v = m.vertices[k];
      *t += pad + " " + F(v.p[0]) + ";" + F(v.p[1]) + ";" + F(v.p[2]) + ";" + (k + 1 < m.vertices.size() ? "," : ";") +
            "\n";
    }
    *t += pad + " " + std::to_string(m.faces.size()) + ";\n";
    for (size_t k = 0; k < m.faces.size(); ++k) {
      const std::vector<int>& f = m.faces[k].second;
      *t += pad + " " + std::to_string(f.size()) + ";";
      for (size_t i = 0; i < f.size(); ++i) *t += std::to_string(f[i]) + (i + 1 < f.size() ? "," : "");
      *t += std::string(";") + (k + 1 < m.faces.size() ? "," : ";") + "\n";
    }
    // A block is written once any vertex has that attribute, and it then lists every vertex, so
    // the others contribute their defaults: a zero normal, zero uv and white colour.
    bool normals = false, uvs = false, colors = false;
    for (const Vertex& v : m.vertices) {
      normals |= v.hasNormal;
      uvs |= v.hasUv;
      colors |= v.hasColor;
    }
    if (normals) {
      *t += pad + " MeshNormals {\n" + pad + "  " + std::to_string(m.vertices.size()) + ";\n";
      for (size_t k = 0; k < m.vertices.size(); ++k)
        *t += pad + "  " + F(m.vertices[k].n[0]) + ";" + F(m.vertices[k].n[1]) + ";" + F(m.vertices[k].n[2]) + ";" +
              (k + 1 < m.vertices.size() ? "," : ";") + "\n";
      *t += pad + "  " + std::to_string(m.faces.size()) + ";\n";
      // Normals are per vertex, so the normal faces repeat the mesh's own face indices.
      for (size_t k = 0; k < m.faces.size(); ++k) {
        const std::vector<int>& f = m.faces[k].second;
        *t += pad + "  " + std::to_string(f.size()) + ";";
        for (size_t i = 0; i < f.size(); ++i) *t += std::to_string(f[i]) + (i + 1 < f.size() ? "," : "");
        *t += std::string(";") + (k + 1 < m.faces.size() ? "," : ";") + "\n";
      }
      *t += pad + " }\n";
    }
    if (uvs) {
      *t += pad + " MeshTextureCoords {\n" + pad + "  " + std::to_string(m.vertices.size()) + ";\n";
      for (size_t k = 0; k < m.vertices.size(); ++k)
        *t += pad + "  " + F(m.vertices[k].uv[0]) + ";" + F(m.vertices[k].uv[1]) + ";" +
              (k + 1 < m.vertices.size() ? "," : ";") + "\n";
      *t += pad + " }\n";
    }
    if (colors) {
      // Every vertex is listed; those without a colour are white.
      *t += pad + " MeshVertexColors {\n" + pad + "  " + std::to_string(m.vertices.size()) + ";\n";
      for (size_t k = 0; k < m.vertices.size(); ++k) {
        const float* c = m.vertices[k].color;
        *t += pad + "  " + std::to_string(k) + ";" + F(c[0]) + ";" + F(c[1]) + ";" + F(c[2]) + ";" + F(c[3]) + ";;" +
              (k + 1 < m.vertices.size() ? "," : ";") + "\n";
      }
      *t += pad + " }\n";
    }
    // One material index per face, in face order, followed by each material's colour, power,
    // specular, emissive and optional texture.
    if (!m.materials.empty()) {
      *t += pad + " MeshMaterialList {\n" + pad + "  " + std::to_string(m.materials.size()) + "; " +
            std::to_string(m.faces.size()) + ";\n" + pad + "  ";
      for (size_t k = 0; k < m.faces.size(); ++k)
        *t += std::to_string(m.faces[k].first) + (k + 1 < m.faces.size() ? "," : "");
      *t += ";;\n";
      for (const Material& mat : m.materials) {
        *t += pad + "  Material " + mat.name + " {\n" + pad + "   " + F(mat.rgba[0]) + ";" + F(mat.rgba[1]) + ";" +
              F(mat.rgba[2]) + ";" + F(mat.rgba[3]) + ";;\n" + pad + "   " + F(mat.power) + ";\n" + pad + "   " +
              F(mat.specular[0]) + ";" + F(mat.specular[1]) + ";" + F(mat.specular[2]) + ";;\n" + pad + "   " +
              F(mat.emissive[0]) + ";" + F(mat.emissive[1]) + ";" + F(mat.emissive[2]) + ";;\n";
        if (!mat.texture.empty()) *t += pad + "   TextureFilename { \"" + mat.texture + "\"; }\n";
        *t += pad + "  }\n";
      }
      *t += pad + " }\n";
    }
    // The maximum weights per vertex and per face are written as 4 and 12 whatever the data holds;
    // the third value counts the weight statements.
    if (!m.weights.empty()) {
      *t += pad + " XSkinMeshHeader { 4; 12; " + std::to_string(m.weights.size()) + "; }\n";
      for (const Weight& w : m.weights) {
        float at[3];
        // The offset matrix translates by minus the bone's place, e.g. a place of (1, 2, 0) gives
        // a last row of -1,-2,-0,1.
        Place(w.bone, at);
        *t += pad + " SkinWeights {\n" + pad + "  \"" + w.bone + "\";\n" + pad + "  " + std::to_string(w.w.size()) +
              ";\n" + pad + "  ";
        for (size_t k = 0; k < w.w.size(); ++k) *t += std::to_string(w.w[k].first) + (k + 1 < w.w.size() ? "," : "");
        *t += ";\n" + pad + "  ";
        for (size_t k = 0; k < w.w.size(); ++k) *t += F(w.w[k].second) + (k + 1 < w.w.size() ? "," : "");
        *t += ";\n" + pad + "  1,0,0,0, 0,1,0,0, 0,0,1,0, " + F(-at[0]) + "," + F(-at[1]) + "," + F(-at[2]) + ",1;;\n" +
              pad + " }\n";
      }
    }
    *t += pad + "}\n";
  }

  // Frames are gathered in order of first appearance. Each frame then gets one AnimationKey per
  // kind present, with its keys in statement order.
  void WriteSet(const Set& s, std::string* t) const {
    *t += "AnimationSet " + s.name + " {\n";
    std::vector<std::string> frames;
    for (const Key& k : s.keys) {
      bool seen = false;
      for (const std::string& f : frames) seen |= f == k.frame;
      if (!seen) frames.push_back(k.frame);
    }
    for (const std::string& f : frames) {
      *t += " Animation {\n  { " + f + " }\n";
      for (int kind = 0; kind < 3; ++kind) {
        std::vector<const Key*> keys;
        for (const Key& k : s.keys)
          if (k.frame == f && k.kind == kind) keys.push_back(&k);
        if (keys.empty()) continue;
        int n = kind == 0 ? 4 : 3;
        *t += "  AnimationKey { " + std::to_string(kind) + "; " + std::to_string(keys.size()) + ";\n";
        for (size_t i = 0; i < keys.size(); ++i) {
          *t += "   " + std::to_string(keys[i]->tick) + ";" + std::to_string(n) + ";";
          for (int j = 0; j < n; ++j) *t += F(keys[i]->v[j]) + (j + 1 < n ? "," : "");
          *t += std::string(";;") + (i + 1 < keys.size() ? "," : ";") + "\n";
        }
        *t += "  }\n";
      }
      *t += " }\n";
    }
    *t += "}\n";
  }

  Model m_;
  // Points into m_.sets; it is null before any anim and after each mesh statement.
  Set* set_ = nullptr;
};

}  // namespace

bool Describe(const std::string& text, std::string* xText, std::string* error) {
  Builder b;
  std::istringstream in(text);
  int number = 0;
  for (std::string line; std::getline(in, line);) {
    ++number;
    std::string what;
    if (!b.Line(line, &what)) {
      *error = "line " + std::to_string(number) + ": " + what;
      return false;
    }
  }
  *xText = b.Text();
  return true;
}

}  // namespace xmodel
