// Frame time of the real program on the demo road: the demo folder is built by the project's
// tools next to this benchmark, the program runs headless at 800x600 (SDL_VIDEODRIVER=offscreen,
// Mesa's software renderer, a fixed frame step and seed) driven by tools/demo/road/bench.auto,
// and automation writes the time between presents with the game mode of each frame. Per mode
// (title, story, field, battle) the median and 95th percentile in ms are reported over the
// frames after the first 30 of that mode (loading), when at least 300 remain. The last line
// reads "frame_ms title T story S field F battle B" with the medians; a mode the road does not
// reach prints "-".
#include <benchmark/benchmark.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

constexpr int kWarmUpFrames = 30;
constexpr int kMinFrames = 300;

struct Mode {
  const char* name;
  int gameMode;
};
constexpr Mode kModes[] = {{"title", 6}, {"story", 1}, {"field", 2}, {"battle", 3}};

struct Figures {
  bool measured = false;
  size_t frames = 0;
  double median = 0, p95 = 0;
};

std::string ReadFile(const fs::path& p) {
  std::ifstream f(p, std::ios::binary);
  std::stringstream ss;
  ss << f.rdbuf();
  return ss.str();
}

// The value at fraction q of the sorted times (nearest rank).
double Quantile(const std::vector<double>& sorted, double q) {
  size_t rank = (size_t)(q * (double)sorted.size() + 0.999999);
  if (rank < 1) rank = 1;
  if (rank > sorted.size()) rank = sorted.size();
  return sorted[rank - 1];
}

// Runs the program once over the road; returns the frame times by game mode (warm-up dropped).
std::map<int, std::vector<double>> RunRoad(const fs::path& build) {
  std::map<int, std::vector<double>> byMode;
  const fs::path work = build / "frame_time";
  fs::remove_all(work);
  fs::create_directories(work / "config");
  fs::create_directories(work / "runtime");
  const std::string demo = (work / "demo").string();
  const std::string make = "\"" KARVO_SOURCE_DIR "/tools/demo/build_demo.sh\" \"" + build.string() + "\" \"" + demo +
                           "\" >\"" + (work / "build_demo.log").string() + "\" 2>&1";
  if (std::system(make.c_str()) != 0) {
    fprintf(stderr, "frame_time: the demo folder could not be built (%s)\n", make.c_str());
    return byMode;
  }
  const fs::path program = build / "karvo2";
  const fs::path times = work / "frametimes.txt";
  std::string script = ReadFile(KARVO_SOURCE_DIR "/tools/demo/road/bench.auto");
  script += "\nframetimes " + times.string() + "\n";
  pid_t pid = fork();
  if (pid == 0) {
    setenv("SDL_VIDEODRIVER", "offscreen", 1);
    setenv("SDL_AUDIODRIVER", "dummy", 1);
    setenv("LIBGL_ALWAYS_SOFTWARE", "1", 1);
    setenv("XDG_CONFIG_HOME", (work / "config").c_str(), 1);
    setenv("XDG_RUNTIME_DIR", (work / "runtime").c_str(), 1);
    setenv("KARVO_AUTOMATION_SCRIPT", script.c_str(), 1);
    unsetenv("KARVO_AUTOMATION");
    if (!freopen((work / "stderr.txt").c_str(), "w", stderr)) _exit(120);
    execl(program.c_str(), program.c_str(), demo.c_str(), (char*)nullptr);
    _exit(121);
  }
  int status = 0;
  waitpid(pid, &status, 0);
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0)
    fprintf(stderr, "frame_time: the program ended with status %d (see %s)\n", status, (work / "stderr.txt").c_str());
  std::ifstream in(times);
  double ms = 0;
  int mode = 0;
  std::map<int, int> seen;
  while (in >> ms >> mode)
    if (++seen[mode] > kWarmUpFrames) byMode[mode].push_back(ms);
  return byMode;
}

std::map<std::string, Figures> g_figures;

void BM_FrameTime(benchmark::State& state, const char* name) {
  const Figures& f = g_figures[name];
  for (auto _ : state) benchmark::DoNotOptimize(f.median);
  state.counters["frames"] = (double)f.frames;
  state.counters["median_ms"] = f.median;
  state.counters["p95_ms"] = f.p95;
  if (!f.measured) state.SetLabel("not reached on the demo road");
}

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  // The build folder is the one above bench/, where the program and its tools are.
  const fs::path build = fs::canonical("/proc/self/exe").parent_path().parent_path();
  std::map<int, std::vector<double>> byMode;
  if (access((build / "karvo2").c_str(), X_OK) == 0) byMode = RunRoad(build);
  else fprintf(stderr, "frame_time: %s is not built\n", (build / "karvo2").c_str());
  for (const Mode& m : kModes) {
    Figures f;
    std::vector<double> t = byMode[m.gameMode];
    f.frames = t.size();
    if (t.size() >= (size_t)kMinFrames) {
      std::sort(t.begin(), t.end());
      f.measured = true;
      f.median = Quantile(t, 0.5);
      f.p95 = Quantile(t, 0.95);
    }
    g_figures[m.name] = f;
    benchmark::RegisterBenchmark((std::string("frame_time/") + m.name).c_str(), BM_FrameTime, m.name)->Iterations(1);
  }
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  std::string line = "frame_ms";
  for (const Mode& m : kModes) {
    const Figures& f = g_figures[m.name];
    char figure[32];
    if (f.measured) snprintf(figure, sizeof figure, "%.2f", f.median);
    else snprintf(figure, sizeof figure, "-");
    for (const char* p : {" ", m.name, " ", (const char*)figure}) line += p;
    if (f.measured) fprintf(stdout, "%s: median %.2f ms, 95th percentile %.2f ms over %zu frames\n", m.name, f.median, f.p95, f.frames);
    else fprintf(stdout, "%s: not reached on the demo road (%zu frames)\n", m.name, f.frames);
  }
  fprintf(stdout, "%s\n", line.c_str());
  return 0;
}
