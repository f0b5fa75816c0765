// The collision mesh: building it from a 20 000-face ground mesh (neighbours, face infos,
// outline corners) and moving bodies over it with MoveQuery. The ground is a grid of unit
// cells with gently rolling heights, holes (outline walls and reflex corners), a band of slope
// ground and patches of ledge ground (ledge ground only counts at outline edges, which these
// patches lack: they exercise the colour checks); 64 bodies walk it in frames of 0.25, turning every 40
// frames. The last line gives builds per second and queries per second.
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "field/collision_mesh.h"

namespace {

constexpr int kW = 110, kH = 100;  // grid cells; enough rows for 10 000 cells beside the holes
constexpr uint32_t kFaces = 20000;
constexpr float kRadius = 0.6f;
constexpr int kQueries = 100000;

struct Ground {
  ID3DXMesh* mesh = nullptr;
  std::vector<D3DXMATERIAL> materials;

  bool Make() {
    std::vector<D3DXVECTOR3> pos;
    for (int z = 0; z <= kH; ++z)
      for (int x = 0; x <= kW; ++x)
        pos.push_back(D3DXVECTOR3((float)x, 0.4f * std::sin(x * 0.21f) + 0.3f * std::cos(z * 0.17f), (float)z));
    // Faces grouped by material, as the X-file loader leaves them: one attribute range each.
    std::vector<uint16_t> byMaterial[3];
    auto v = [](int x, int z) { return (uint16_t)(z * (kW + 1) + x); };
    uint32_t cells = 0;
    for (int z = 0; z < kH && cells < kFaces / 2; ++z)
      for (int x = 0; x < kW && cells < kFaces / 2; ++x) {
        bool inner = x >= 2 && x < kW - 2 && z >= 2 && z < 80;
        int m = (x >= 50 && x < 53) ? 1 : (inner && (x / 10 + z / 10) % 7 == 3) ? 2 : 0;
        // Holes, not in the ledge patches, which keep off the border too: a body at a ledge
        // edge with nothing below would search the whole mesh for ground every frame.
        if (m != 2 && (x * 7 + z * 13) % 23 == 0) continue;
        uint16_t a = v(x, z), b = v(x, z + 1), c = v(x + 1, z + 1), d = v(x + 1, z);
        for (uint16_t i : {a, b, c, a, c, d}) byMaterial[m].push_back(i);
        ++cells;
      }
    std::vector<uint16_t> idx;
    std::vector<DWORD> attr;
    for (DWORD m = 0; m < 3; ++m) {
      idx.insert(idx.end(), byMaterial[m].begin(), byMaterial[m].end());
      attr.insert(attr.end(), byMaterial[m].size() / 3, m);
    }
    if (idx.size() != kFaces * 3) return false;
    if (FAILED(D3DXCreateMeshFVF(kFaces, (DWORD)pos.size(), D3DXMESH_SYSTEMMEM, D3DFVF_XYZ, nullptr, &mesh)))
      return false;
    void* p = nullptr;
    mesh->LockVertexBuffer(0, &p);
    memcpy(p, pos.data(), pos.size() * sizeof(D3DXVECTOR3));
    mesh->UnlockVertexBuffer();
    mesh->LockIndexBuffer(0, &p);
    memcpy(p, idx.data(), idx.size() * 2);
    mesh->UnlockIndexBuffer();
    std::vector<D3DXATTRIBUTERANGE> table;
    for (DWORD f = 0; f < kFaces; ++f) {
      if (table.empty() || table.back().AttribId != attr[f])
        table.push_back(D3DXATTRIBUTERANGE{attr[f], f, 0, 0, (DWORD)pos.size()});
      ++table.back().FaceCount;
    }
    mesh->SetAttributeTable(table.data(), (DWORD)table.size());
    const D3DCOLORVALUE colours[3] = {{0.6f, 0.6f, 0.6f, 1}, {1, 0, 1, 1}, {1, 0, 0, 1}};
    for (const D3DCOLORVALUE& c : colours) {
      D3DXMATERIAL m;
      memset(&m, 0, sizeof(m));
      m.MatD3D.Diffuse = c;
      materials.push_back(m);
    }
    return true;
  }
  ~Ground() {
    if (mesh) mesh->Release();
  }
};

void BM_Build(benchmark::State& state) {
  Ground g;
  if (!g.Make()) {
    state.SkipWithError("no ground mesh");
    return;
  }
  for (auto _ : state) {
    COLLISION_MESH cm;
    if (FAILED(cm.SetCollisionFromMesh(g.mesh, g.materials.data(), (uint32_t)g.materials.size()))) {
      state.SkipWithError("build failed");
      return;
    }
    benchmark::DoNotOptimize(cm.m_PointInfos.Count());
  }
  state.SetItemsProcessed(state.iterations());
}

struct Walker {
  D3DXVECTOR3 p;
  D3DXVECTOR3 step;
  int32_t face;
  uint32_t hold;
};

void BM_Move(benchmark::State& state) {
  Ground g;
  COLLISION_MESH cm;
  if (!g.Make() || FAILED(cm.SetCollisionFromMesh(g.mesh, g.materials.data(), (uint32_t)g.materials.size()))) {
    state.SkipWithError("no collision mesh");
    return;
  }
  uint32_t seed = 12345;
  auto next = [&seed]() {
    seed = seed * 1664525u + 1013904223u;
    return (seed >> 8) * (1.0f / 16777216.0f);
  };
  std::vector<Walker> walkers(64);
  for (Walker& w : walkers) {
    w.hold = 0;
    w.face = cm.PlaceQuery(&w.p, D3DXVECTOR3(2 + next() * (kW - 4), 0, 2 + next() * (kH - 8)), kRadius, &w.hold);
    w.step = D3DXVECTOR3(0, 0, 0);
  }
  int64_t moved = 0;
  for (auto _ : state) {
    for (int q = 0; q < kQueries; ++q) {
      Walker& w = walkers[(size_t)q & 63];
      if ((q >> 6) % 40 == 0) {
        float a = next() * 6.2831853f;
        w.step = D3DXVECTOR3(0.25f * std::cos(a), 0, 0.25f * std::sin(a));
      }
      w.face = cm.MoveQuery(&w.p, w.p, w.step, kRadius, w.face, &w.hold);
      moved += w.face >= 0;
    }
  }
  benchmark::DoNotOptimize(moved);
  state.SetItemsProcessed(state.iterations() * kQueries);
}

class RateReporter : public benchmark::ConsoleReporter {
 public:
  std::map<std::string, double> rates;
  void ReportRuns(const std::vector<Run>& runs) override {
    ConsoleReporter::ReportRuns(runs);
    for (const Run& r : runs) {
      auto it = r.counters.find("items_per_second");
      if (it != r.counters.end()) rates[r.benchmark_name()] = it->second.value;
    }
  }
};

}  // namespace

int main(int argc, char** argv) {
  benchmark::RegisterBenchmark("collision/build_20000_faces", BM_Build)->Unit(benchmark::kMillisecond);
  benchmark::RegisterBenchmark("collision/move_query_x100000", BM_Move)->Unit(benchmark::kMillisecond);
  benchmark::Initialize(&argc, argv);
  RateReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  benchmark::Shutdown();
  std::printf("collision: %.1f builds/s, %.0f queries/s\n", reporter.rates["collision/build_20000_faces"],
              reporter.rates["collision/move_query_x100000"]);
  std::fflush(stdout);
  return 0;
}
