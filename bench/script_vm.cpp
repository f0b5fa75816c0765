// The script machine against Lua 5.4 on the same loop, s += (i * 3) % 7 for i below N, run
// headless with stub hooks; plus a loop that calls a no-op native command and one that pushes
// and pops text values. Both interpreters' final s must agree. The last line of the output is
// "script_vm_vs_lua R", R being the machine's loop iterations per second over Lua's.
#include <benchmark/benchmark.h>
#include <lua5.4/lua.hpp>

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include "engine/log.h"
#include "script/script_machine.h"
#include "tools/scrasm/scrasm.h"

namespace {

// Loop count of every timed run. For the arithmetic loop s ends at 600000: (i * 3) % 7 cycles
// 0,3,6,2,5,1,4 (21 per 7 steps), 28571 full cycles give 599991, and the last three values 0, 3
// and 6 add 9.
constexpr int64_t kIterations = 200000;

// Variables 0 to 2: s, i, n.
const char* const kGlobal = ".global s=0 i=0 n=0\n";

// g:0 is s, g:1 is i and g:2 is n. Each statement's leftover value is popped so the stack stays
// level from one pass to the next, and the loop leaves through jf once i < n is false.
const char* const kLoop =
    "loop:\n"
    "  push g:1\n  push g:2\n  op lt\n  jf done\n"
    "  push g:1\n  push int 3\n  op mul\n  push int 7\n  op rem\n  push g:0\n  op +=\n  pop\n"
    "  push g:1\n  op preinc\n  pop\n"
    "  jump loop\n"
    "done:\n  pop\n  end\n";

// Leaves s untouched, so s stays 0 and i ends equal to n; main checks both.
const char* const kCommandLoop =
    "loop:\n"
    "  push g:1\n  push g:2\n  op lt\n  jf done\n"
    "  cmd 1 0\n  pop\n"
    "  push g:1\n  op preinc\n  pop\n"
    "  jump loop\n"
    "done:\n  pop\n  end\n";

// The two texts differ in length, and both are pushed and then popped on each pass, so s stays 0
// as well.
const char* const kTextLoop =
    "loop:\n"
    "  push g:1\n  push g:2\n  op lt\n  jf done\n"
    "  push text \"a text longer than any short-string buffer\"\n  push text \"short\"\n  pop\n  pop\n"
    "  push g:1\n  op preinc\n  pop\n"
    "  jump loop\n"
    "done:\n  pop\n  end\n";

// The chunk takes n through its varargs and returns s, doing the same arithmetic as kLoop.
const char* const kLua =
    "local n = ...\n"
    "local s, i = 0, 0\n"
    "while i < n do\n"
    "  s = s + (i * 3) % 7\n"
    "  i = i + 1\n"
    "end\n"
    "return s\n";

std::string g_folder;
// Filled by WriteScript and read by name in RunMachine; a name that was never written yields an
// empty path.
std::map<std::string, std::string> g_paths;

// Installed in main as the command and script-end hooks; they do no work, so the loops time the
// machine's own dispatch.
bool NoOpCommand(uint32_t, const SCRIPT_ARGS&, float) { return true; }
bool KeepGoing(const char*, bool) { return true; }

// Assembles source with scrasm and writes the bytes to <folder>/<name>.scr. On an assembly error
// it prints the message and returns false without recording a path.
bool WriteScript(const char* name, const char* source) {
  std::vector<uint8_t> bytes;
  std::string error;
  if (!scrasm::Assemble(source, &bytes, &error)) {
    std::fprintf(stderr, "script_vm: %s: %s\n", name, error.c_str());
    return false;
  }
  const std::string path = g_folder + "/" + name + ".scr";
  std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()), (std::streamsize)bytes.size());
  g_paths[name] = path;
  return true;
}

// Runs one script over n iterations; answers s.
uint32_t RunMachine(const char* name, int64_t n) {
  // s and i are reset and n is set before each load so that every run starts from zero. These
  // variables exist only once the global script has been loaded through LoadGlobal.
  SetVar(0, 0);
  SetVar(1, 0);
  SetVar(2, (uint32_t)n);
  // A failed load answers 0xFFFFFFFF, which can never match Lua's 600000, so the check in main
  // fails.
  if (!Load(g_paths[name].c_str(), nullptr)) return 0xFFFFFFFFu;
  RunScript(0.0f);
  return GetVar(0);
}

// Fetches the compiled chunk stored under ref, calls it with n for one result, and pops that
// result so the Lua stack stays level over repeated runs.
int64_t RunLua(lua_State* L, int ref, int64_t n) {
  lua_rawgeti(L, LUA_REGISTRYINDEX, ref);
  lua_pushinteger(L, n);
  lua_call(L, 1, 1);
  const int64_t s = lua_tointeger(L, -1);
  lua_pop(L, 1);
  return s;
}

void BM_ScriptLoop(benchmark::State& state) {
  for (auto _ : state) benchmark::DoNotOptimize(RunMachine("loop", kIterations));
  // Items are loop iterations, so the reported items per second are iterations per second.
  state.SetItemsProcessed(state.iterations() * kIterations);
}

void BM_ScriptNativeCommandLoop(benchmark::State& state) {
  for (auto _ : state) benchmark::DoNotOptimize(RunMachine("command", kIterations));
  state.SetItemsProcessed(state.iterations() * kIterations);
}

void BM_ScriptTextLoop(benchmark::State& state) {
  for (auto _ : state) benchmark::DoNotOptimize(RunMachine("text", kIterations));
  state.SetItemsProcessed(state.iterations() * kIterations);
}

lua_State* g_lua = nullptr;
int g_luaRef = 0;

void BM_LuaLoop(benchmark::State& state) {
  for (auto _ : state) benchmark::DoNotOptimize(RunLua(g_lua, g_luaRef, kIterations));
  state.SetItemsProcessed(state.iterations() * kIterations);
}

// Keeps the console output and notes each benchmark's iterations per second.
class RateReporter : public benchmark::ConsoleReporter {
 public:
  // Keyed by benchmark name; a benchmark that never ran, for example one left out by a filter, has
  // no entry, and operator[] later reads it as 0.
  std::map<std::string, double> rates;
  // Forwards to the console report first, then keeps each run's items_per_second counter.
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
  char tmpl[] = "/tmp/karvo_script_vm_XXXXXX";
  if (!mkdtemp(tmpl)) return 1;
  g_folder = tmpl;
  EnableLog(0);

  // The global script is written with the others, and LoadGlobal needs its file.
  if (!WriteScript("global", kGlobal) || !WriteScript("loop", kLoop) || !WriteScript("command", kCommandLoop) ||
      !WriteScript("text", kTextLoop))
    return 1;
  SCRIPT_HOOKS hooks;
  hooks.ExecFunction = NoOpCommand;
  hooks.ScriptEnd = KeepGoing;
  SetScriptHooks(&hooks);
  // Hooks are installed before the global script and any other script is loaded.
  if (!LoadGlobal(g_paths["global"].c_str())) {
    std::fprintf(stderr, "script_vm: the global script does not load\n");
    return 1;
  }

  g_lua = luaL_newstate();
  luaL_openlibs(g_lua);
  if (luaL_loadstring(g_lua, kLua) != LUA_OK) {
    std::fprintf(stderr, "script_vm: %s\n", lua_tostring(g_lua, -1));
    return 1;
  }
  // luaL_ref pops the compiled chunk off the stack and stores it in the registry, where RunLua
  // fetches it by this ref.
  g_luaRef = luaL_ref(g_lua, LUA_REGISTRYINDEX);

  // The correctness gate: both loops end with the same s.
  const uint32_t machineSum = RunMachine("loop", kIterations);
  const int64_t luaSum = RunLua(g_lua, g_luaRef, kIterations);
  std::printf("final s: script machine %u, Lua %lld\n", machineSum, (long long)luaSum);
  // Beyond equal sums, both the command loop and the text loop must leave s at 0 and i at 1000,
  // which shows that each ran every pass.
  if ((int64_t)machineSum != luaSum || RunMachine("command", 1000) != 0 || GetVar(1) != 1000 ||
      RunMachine("text", 1000) != 0 || GetVar(1) != 1000) {
    std::fprintf(stderr, "script_vm: the loops disagree\n");
    return 1;
  }

  // Registration comes after the check, so loops that disagree are never timed.
  benchmark::RegisterBenchmark("script_vm/loop", BM_ScriptLoop)->Unit(benchmark::kMillisecond);
  benchmark::RegisterBenchmark("lua/loop", BM_LuaLoop)->Unit(benchmark::kMillisecond);
  benchmark::RegisterBenchmark("script_vm/native_command_loop", BM_ScriptNativeCommandLoop)->Unit(benchmark::kMillisecond);
  benchmark::RegisterBenchmark("script_vm/text_push_pop_loop", BM_ScriptTextLoop)->Unit(benchmark::kMillisecond);
  benchmark::Initialize(&argc, argv);
  RateReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  benchmark::Shutdown();

  ShutdownScript();
  lua_close(g_lua);
  std::system(("rm -rf " + g_folder).c_str());

  // A missing rate reads as 0, and then the ratio prints 0 instead of dividing by zero.
  const double vm = reporter.rates["script_vm/loop"];
  const double lua = reporter.rates["lua/loop"];
  std::printf("script machine: %.0f iterations/s\n", vm);
  std::printf("Lua 5.4:        %.0f iterations/s\n", lua);
  std::printf("native command loop: %.0f iterations/s\n", reporter.rates["script_vm/native_command_loop"]);
  std::printf("text push/pop loop:  %.0f iterations/s\n", reporter.rates["script_vm/text_push_pop_loop"]);
  std::printf("script_vm_vs_lua %.3f\n", lua > 0 ? vm / lua : 0.0);
  std::fflush(stdout);
  return 0;
}
