// A road of the real program: the demo folder built by the project's tools, played headless
// along the automation scripts of a folder under tools/demo/ (each with its fixed frame step
// and random seed), run after run in the same folders, so that a later run finds what an
// earlier one saved. The frames the scripts capture land in one folder, to be compared with the
// road's reference pictures (made only by its update-references.sh). A road that fails leaves
// beside the build, in demo-<road>-failures/, what tells why: each differing frame with a
// picture of its differences, and the folder of its runs (captures, each run's log, standard
// error and frame times, the demo folder with its saves).
#pragma once
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <system_error>
#include <utility>
#include <vector>

#include "support/picture_compare.h"
#include "support/program_sandbox.h"

namespace program_road {

namespace fs = std::filesystem;

struct RoadRun {
  int exitCode = -1;
  std::string err, log;
  std::vector<int> frameLabels;  // the label (the game mode) of every present after the first, in order
};

// The file names a road script captures ("at N capture NAME" lines), in order.
inline std::vector<std::string> Captures(const std::string& script) {
  std::vector<std::string> names;
  std::istringstream lines(script);
  for (std::string line; std::getline(lines, line);) {
    std::istringstream words(line);
    std::string at, when, verb, name;
    if (words >> at >> when >> verb >> name && at == "at" && verb == "capture") names.push_back(name);
  }
  return names;
}

// The labels of the frame-time file: one "MS LABEL" line a present.
inline std::vector<int> FrameLabels(const std::string& text) {
  std::vector<int> labels;
  std::istringstream in(text);
  double ms = 0;
  int label = 0;
  while (in >> ms >> label) labels.push_back(label);
  return labels;
}

// Finds each step in the text in order; empty when all are there, else the first one missing.
inline std::string MissingStep(const std::string& text, const std::vector<std::string>& steps) {
  size_t at = 0;
  for (const std::string& step : steps) {
    const size_t found = text.find(step, at);
    if (found == std::string::npos) return step;
    at = found + step.size();
  }
  return "";
}

// The lines of the log that tell of a file that could not be loaded, but for save games, which
// a new game does not have yet.
inline std::string LoadErrors(const std::string& log) {
  std::string errors;
  std::istringstream lines(log);
  for (std::string line; std::getline(lines, line);)
    if (line.find("load error") != std::string::npos && line.find("\\save\\save") == std::string::npos)
      errors += line + "\n";
  return errors;
}

// Where a road keeps what tells why it failed: beside the build, demo-<road>-failures/.
inline fs::path FailuresFolder(const std::string& road) {
  return fs::path(KARVO_BINARY_DIR) / ("demo-" + road + "-failures");
}

// Keeps a picture that differs from its reference in `folder` (made when missing): the picture
// as `name`, and the picture of its differences (picture_compare::Difference) as the same name
// with "-diff" before ".png" (none when the sizes differ). Tells what was kept where, for the
// failure's message.
inline std::string KeepMismatch(const fs::path& folder, const std::string& name, const picture_compare::Image& got,
                                const picture_compare::Image& want) {
  std::error_code ec;
  fs::create_directories(folder, ec);
  const fs::path kept = folder / name;
  std::string text = (picture_compare::WritePng(kept, got) ? "the captured picture is kept as "
                                                           : "the captured picture could not be kept as ") +
                     kept.string();
  const picture_compare::Image diff = picture_compare::Difference(got, want);
  if (diff.rgb.empty()) return text;
  const fs::path diffPath = folder / (kept.stem().string() + "-diff.png");
  text += (picture_compare::WritePng(diffPath, diff) ? ", its differences (red) as "
                                                     : ", its differences could not be kept as ") +
          diffPath.string();
  return text;
}

// Moves the folder `from` to `to`, replacing what stood there; copies it and removes it where
// it cannot be renamed (another file system). Empty when it is there, else why not.
inline std::string KeepFolder(const fs::path& from, const fs::path& to) {
  std::error_code ec;
  fs::remove_all(to, ec);
  fs::create_directories(to.parent_path(), ec);
  fs::rename(from, to, ec);
  if (!ec) return "";
  ec.clear();
  fs::copy(from, to, fs::copy_options::recursive | fs::copy_options::copy_symlinks, ec);
  if (ec) return ec.message();
  fs::remove_all(from, ec);
  return "";
}

// A further check of a captured frame against its reference: empty when it passes, else what
// differs.
using MoreCheck = std::function<std::string(const std::string& name, const picture_compare::Image& got,
                                            const picture_compare::Image& want)>;

// Checks the frames `names` (in the order captured) in the folder `captures` against the
// reference pictures in `references`: each frame captured once, with a reference it matches
// and that `more` passes, and each reference captured by some frame. A frame that differs is
// kept with the picture of its differences in `failures` (KeepMismatch), and its failure tells
// where. `errs` (what the runs wrote to standard error) goes with a frame that is missing.
inline void CheckPictures(const std::vector<std::string>& names, const fs::path& references, const fs::path& captures,
                          const fs::path& failures, const std::string& errs, const MoreCheck& more = {}) {
  EXPECT_FALSE(names.empty());
  for (const std::string& name : names) {
    SCOPED_TRACE(name);
    EXPECT_EQ(std::count(names.begin(), names.end(), name), 1) << "captured twice";
    picture_compare::Image got, want;
    if (!picture_compare::ReadPng(references / name, &want)) {
      ADD_FAILURE() << "no reference picture; see update-references.sh";
      continue;
    }
    if (!picture_compare::ReadPng(captures / name, &got)) {
      ADD_FAILURE() << "not captured\n" << errs;
      continue;
    }
    std::string differs = picture_compare::Compare(got, want);
    if (differs.empty() && more) differs = more(name, got, want);
    if (!differs.empty()) ADD_FAILURE() << name << ": " << differs << "\n" << KeepMismatch(failures, name, got, want);
  }
  for (const auto& e : fs::directory_iterator(references))
    EXPECT_NE(std::find(names.begin(), names.end(), e.path().filename().string()), names.end())
        << e.path().filename() << " is captured by no step of the road";
}

// Builds the demo folder once and plays the road's runs once for every test of the program
// (add it with ::testing::AddGlobalTestEnvironment).
class Road : public ::testing::Environment {
 public:
  // Makes a shell command that finishes the demo folder `demo` for the road, its output
  // appended to the file `output`.
  using Finish = std::function<std::string(const fs::path& demo, const fs::path& output)>;

  static inline fs::path dir;                   // tools/demo/<road>: scripts and reference pictures
  static inline std::vector<std::string> scripts;  // the runs' automation files in dir, in order
  static inline std::vector<RoadRun> runs;
  static inline bool played = false;
  static inline std::string skipped;
  static inline fs::path folder;       // where the captures are
  static inline std::string saveFile;  // save\save01.dat after the first run

  Road(const std::string& name, std::vector<std::string> runScripts, Finish finish = {})
      : name_(name), finish_(std::move(finish)) {
    dir = fs::path(KARVO_SOURCE_DIR) / "tools" / "demo" / name;
    scripts = std::move(runScripts);
  }

  void SetUp() override {
    if (!program_sandbox::HaveProgram()) {
      skipped = "karvo2 is not built";
      return;
    }
    // What an earlier run of the road kept goes.
    fs::remove_all(Failures());
    root_ = fs::temp_directory_path() / ("karvo_" + name_ + "_" + std::to_string(getpid()));
    fs::remove_all(root_);
    for (const char* d : {"run", "config", "runtime"}) fs::create_directories(root_ / d);
    const fs::path demo = root_ / "demo";
    const fs::path made = root_ / "build_demo.txt";
    std::string make = program_sandbox::BuildDemoCommand(demo, made);
    if (finish_) make += " && " + finish_(demo, made);
    ASSERT_EQ(std::system(make.c_str()), 0) << make << "\n" << program_sandbox::ReadFile(made);
    folder = root_ / "run";
    runs.clear();
    for (size_t n = 0; n < scripts.size(); ++n) {
      // The road script as it is.
      runs.push_back(Play(program_sandbox::ReadFile(dir / scripts[n]), name_ + std::to_string(n + 1)));
      if (n == 0) saveFile = program_sandbox::ReadFile(demo / "save" / "save01.dat");
    }
    played = true;
  }
  // The runs' folder goes, unless a test of the program failed: then it is kept in the
  // failures folder (runs/), and the test output says where.
  void TearDown() override {
    if (root_.empty()) return;
    if (::testing::UnitTest::GetInstance()->failed_test_count() == 0) {
      fs::remove_all(root_);
      return;
    }
    const fs::path kept = Failures() / "runs";
    const std::string why = KeepFolder(root_, kept);
    if (why.empty())
      std::printf("The road's runs are kept in %s: captures in run/, each run's karvo2-*.log, stderr-*.txt and "
                  "frametimes-*.txt, the demo folder with its saves in demo/.\n",
                  kept.c_str());
    else
      std::printf("The road's runs in %s could not be kept in %s: %s\n", root_.c_str(), kept.c_str(), why.c_str());
  }

  // Where this road keeps what tells why it failed (FailuresFolder).
  static fs::path Failures() { return FailuresFolder(dir.filename().string()); }

  // Plays an automation script with the program on the demo folder, in the folder where the
  // captures go and with the road's user configuration; `name` names its stderr and frame-time
  // files.
  static RoadRun Play(const std::string& automation, const std::string& name) {
    const fs::path demo = root_ / "demo";
    const fs::path timesPath = root_ / ("frametimes-" + name + ".txt");
    program_sandbox::Launch launch;
    launch.game = demo;
    launch.config = root_ / "config";
    launch.runtime = root_ / "runtime";
    launch.err = root_ / ("stderr-" + name + ".txt");
    launch.workDir = folder;
    launch.script = automation + "\nframetimes " + timesPath.string() + "\n";
    RoadRun r;
    r.exitCode = program_sandbox::WaitProgram(program_sandbox::StartProgram(launch));
    r.err = program_sandbox::ReadFile(launch.err);
    r.log = program_sandbox::ReadFile(demo / "karvo2.log");  // each run writes the log anew
    std::ofstream(root_ / ("karvo2-" + name + ".log"), std::ios::binary) << r.log;  // kept with the runs
    r.frameLabels = FrameLabels(program_sandbox::ReadFile(timesPath));
    return r;
  }

  // The file names all the runs capture, in order.
  static std::vector<std::string> CaptureNames() {
    std::vector<std::string> names;
    for (const std::string& script : scripts) {
      const std::vector<std::string> some = Captures(program_sandbox::ReadFile(dir / script));
      names.insert(names.end(), some.begin(), some.end());
    }
    return names;
  }

  // Checks the frames the runs capture against the reference pictures in dir/reference/
  // (CheckPictures, keeping differing frames in Failures()). `more` checks a frame and its
  // reference further. The names captured, in order.
  static std::vector<std::string> CheckCaptures(const MoreCheck& more = {}) {
    const std::vector<std::string> names = CaptureNames();
    std::string errs;
    for (const RoadRun& r : runs) errs += r.err;
    CheckPictures(names, dir / "reference", folder, Failures(), errs, more);
    return names;
  }

 private:
  std::string name_;
  Finish finish_;
  static inline fs::path root_;
};

#define REQUIRE_ROAD()                                                             \
  if (!program_road::Road::skipped.empty()) GTEST_SKIP() << program_road::Road::skipped; \
  ASSERT_TRUE(program_road::Road::played)

}  // namespace program_road
