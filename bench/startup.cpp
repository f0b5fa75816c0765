// Start-up time: from the start of the process to its first frame, for the real program on the
// demo folder (the start-up dialog answered by automation) and, as the floor, for a bare SDL
// window with an OpenGL context presented once (startup_floor). After one warm-up start of
// each, the two are started in pairs, the order alternating from pair to pair, so that the load
// of a shared machine falls on both alike; the medians are reported, with the program's peak
// resident memory up to its first frame. Headless unless the environment says otherwise
// (offscreen video, dummy audio, Mesa's software renderer).
// The last line of the output is "startup_ms program P floor F peak_mb M".
#include <benchmark/benchmark.h>

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

extern char** environ;

namespace {

constexpr int kRuns = 9;
constexpr double kGiveUpSeconds = 60.0;

std::string g_program;  // the game's executable
std::string g_floor;    // startup_floor
std::string g_demo;     // the demo folder
std::vector<double> g_programMs, g_floorMs, g_programPeakMb;

using Clock = std::chrono::steady_clock;

// The peak resident memory of a process so far, in MiB (negative when it cannot be read).
double PeakMb(pid_t pid) {
  char path[64];
  std::snprintf(path, sizeof path, "/proc/%d/status", (int)pid);
  FILE* f = std::fopen(path, "r");
  if (!f) return -1;
  char line[256];
  double mb = -1;
  while (std::fgets(line, sizeof line, f)) {
    long kb = 0;
    if (std::sscanf(line, "VmHWM: %ld kB", &kb) == 1) {
      mb = (double)kb / 1024.0;
      break;
    }
  }
  std::fclose(f);
  return mb;
}

// Starts argv, reads its standard error until a line starting with `marker` and answers the
// milliseconds from just before the start to that line (a negative number when the line never
// came); `peakMb`, when given, receives the process's peak resident memory at that line. The
// process is then left to end by itself, and killed if it does not.
double TimeToLine(const std::vector<std::string>& argv, const char* marker, double* peakMb = nullptr) {
  int pipefd[2];
  if (pipe(pipefd) != 0) return -1;
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, pipefd[1], 2);
  posix_spawn_file_actions_addclose(&actions, pipefd[0]);
  posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
  std::vector<char*> args;
  for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
  args.push_back(nullptr);

  const Clock::time_point start = Clock::now();
  pid_t pid = 0;
  const int spawned = posix_spawn(&pid, args[0], &actions, nullptr, args.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  close(pipefd[1]);
  if (spawned != 0) {
    close(pipefd[0]);
    return -1;
  }

  double ms = -1;
  std::string pending;
  char buffer[4096];
  const size_t markerLength = std::strlen(marker);
  while (ms < 0) {
    const double waited = std::chrono::duration<double>(Clock::now() - start).count();
    if (waited > kGiveUpSeconds) break;
    pollfd p{pipefd[0], POLLIN, 0};
    if (poll(&p, 1, 1000) <= 0) continue;
    const ssize_t n = read(pipefd[0], buffer, sizeof buffer);
    if (n <= 0) break;
    pending.append(buffer, (size_t)n);
    size_t lineStart = 0, end;
    while ((end = pending.find('\n', lineStart)) != std::string::npos) {
      if (pending.compare(lineStart, markerLength, marker) == 0) {
        ms = std::chrono::duration<double, std::milli>(Clock::now() - start).count();
        if (peakMb) *peakMb = PeakMb(pid);
        break;
      }
      lineStart = end + 1;
    }
    pending.erase(0, lineStart);
  }
  // Let it end (the program quits through its own menu answer); drain what it still writes.
  const Clock::time_point stop = Clock::now();
  int status = 0;
  while (waitpid(pid, &status, WNOHANG) == 0) {
    if (std::chrono::duration<double>(Clock::now() - stop).count() > 20.0) {
      kill(pid, SIGKILL);
      waitpid(pid, &status, 0);
      break;
    }
    pollfd p{pipefd[0], POLLIN, 0};
    if (poll(&p, 1, 50) > 0 && read(pipefd[0], buffer, sizeof buffer) <= 0) usleep(10000);
  }
  close(pipefd[0]);
  return ms;
}

double StartProgram(double* peakMb = nullptr) {
  return TimeToLine({g_program, g_demo}, "automation: frame 1:", peakMb);
}
double StartFloor() { return TimeToLine({g_floor}, "presented"); }

double Median(std::vector<double> v) {
  if (v.empty()) return 0;
  std::sort(v.begin(), v.end());
  const size_t n = v.size();
  return n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
}

// One pair of starts per iteration; the reported time is the program's.
void BM_Startup(benchmark::State& state) {
  int pair = 0;
  for (auto _ : state) {
    double peak = -1, program = -1, floor = -1;
    if (pair++ % 2 == 0) {
      program = StartProgram(&peak);
      floor = StartFloor();
    } else {
      floor = StartFloor();
      program = StartProgram(&peak);
    }
    if (program < 0 || floor < 0) {
      state.SkipWithError("the first frame did not come");
      break;
    }
    g_programMs.push_back(program);
    g_floorMs.push_back(floor);
    if (peak >= 0) g_programPeakMb.push_back(peak);
    state.SetIterationTime(program / 1000.0);
  }
  state.counters["program_ms"] = Median(g_programMs);
  state.counters["floor_ms"] = Median(g_floorMs);
  state.counters["peak_mb"] = Median(g_programPeakMb);
}

}  // namespace

int main(int argc, char** argv) {
  setenv("SDL_VIDEODRIVER", "offscreen", 0);
  setenv("SDL_AUDIODRIVER", "dummy", 0);
  setenv("LIBGL_ALWAYS_SOFTWARE", "1", 0);

  // A folder of our own for the settings, the instance lock and the demo game.
  char tmpl[] = "/tmp/karvo_startup_XXXXXX";
  if (!mkdtemp(tmpl)) return 1;
  const std::string root = tmpl;
  setenv("XDG_CONFIG_HOME", root.c_str(), 1);
  setenv("XDG_RUNTIME_DIR", root.c_str(), 1);
  setenv("KARVO_AUTOMATION_SCRIPT", "dialog 109 1; at 1 quit; timeout 50", 1);
  unsetenv("KARVO_AUTOMATION");
  unsetenv("KARVO_DEBUG_OUTPUT");

  const std::string build = KARVO_BUILD_DIR;
  g_program = build + "/karvo2";
  g_floor = build + "/startup_floor";
  g_demo = root + "/demo";
  const std::string make = std::string("'") + KARVO_SOURCE_DIR + "/tools/demo/build_demo.sh' '" + build + "' '" +
                           g_demo + "' >/dev/null 2>&1";
  if (access(g_program.c_str(), X_OK) != 0 || std::system(make.c_str()) != 0) {
    std::fprintf(stderr, "startup: the program or its demo folder is missing\n");
    return 1;
  }

  // Warm-up: files in the page cache, settings written once.
  if (StartProgram() < 0 || StartFloor() < 0) {
    std::fprintf(stderr, "startup: a warm-up start did not reach its first frame\n");
    return 1;
  }

  benchmark::RegisterBenchmark("startup/pairs", BM_Startup)
      ->UseManualTime()->Iterations(kRuns)->Unit(benchmark::kMillisecond);
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();

  std::system(("rm -rf '" + root + "'").c_str());
  const double program = Median(g_programMs), floor = Median(g_floorMs), peak = Median(g_programPeakMb);
  std::printf("program: median %.1f ms over %zu starts\n", program, g_programMs.size());
  std::printf("floor:   median %.1f ms over %zu starts\n", floor, g_floorMs.size());
  if (floor > 0) std::printf("ratio %.2f\n", program / floor);
  std::printf("startup_ms program %.0f floor %.0f peak_mb %.0f\n", program, floor, peak);
  std::fflush(stdout);
  return g_programMs.empty() || g_floorMs.empty() ? 1 : 0;
}
