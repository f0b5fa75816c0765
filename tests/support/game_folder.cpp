/*
 * Builds a temporary program folder for the file-layer tests and takes it down again. The
 * constructor makes a fresh folder with mkdtemp under TMPDIR (or /tmp) and points XDG_CONFIG_HOME
 * at its config subfolder, remembering any earlier value. It then hands the folder to the engine
 * hooks. The destructor resets the file layer, clears the program folder, puts the environment
 * back and deletes the tree. Game gives the backslashed path the game uses, while Write, Read and
 * Exists go through the Linux path of the same name.
 */
#include "game_folder.h"

#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <iterator>
#include <sstream>

#include "engine/test_hooks.h"
#include "platform/win32/path.h"
#include "platform/win32/registry.h"

namespace {
// Makes every folder that ends just before a '/', starting at index 1 so that a leading '/' never
// asks for an empty name; for "/t/a/b.txt" it makes "/t" and "/t/a" but not the file. Failures,
// such as a folder that already exists, are ignored.
void MakeParents(const std::string& path) {
  for (size_t i = 1; i < path.size(); ++i)
    if (path[i] == '/') ::mkdir(path.substr(0, i).c_str(), 0755);
}
}  // namespace

void RemoveTree(const std::string& path) {
  struct stat st;
  // lstat rather than stat, so that a link to a folder is unlinked and never followed into; a path
  // that does not exist is left alone.
  if (lstat(path.c_str(), &st) != 0) return;
  if (S_ISDIR(st.st_mode)) {
    if (DIR* d = opendir(path.c_str())) {
      while (dirent* e = readdir(d)) {
        std::string n = e->d_name;
        if (n != "." && n != "..") RemoveTree(path + "/" + n);
      }
      closedir(d);
    }
    ::chmod(path.c_str(), 0755);
    ::rmdir(path.c_str());
  } else {
    ::unlink(path.c_str());
  }
}

GameFolder::GameFolder() {
  const char* tmp = std::getenv("TMPDIR");
  // mkdtemp needs a name ending in exactly "XXXXXX" and overwrites those characters in place, so
  // the pattern is copied into a writable buffer with a closing NUL.
  std::string pattern = std::string(tmp && *tmp ? tmp : "/tmp") + "/karvo-game-XXXXXX";
  std::vector<char> buf(pattern.begin(), pattern.end());
  buf.push_back(0);
  root_ = mkdtemp(buf.data()) ? buf.data() : "/tmp";
  // Records whether the variable was set at all, not only its value, so that the destructor can
  // tell an unset variable from one set to an empty string.
  if (const char* x = std::getenv("XDG_CONFIG_HOME")) {
    hadXdg_ = true;
    oldXdg_ = x;
  }
  // Set before the hooks below run, so that they see the settings location inside the folder.
  setenv("XDG_CONFIG_HOME", (root_ + "/config").c_str(), 1);
  Win32_RegistryForget();
  Win32_SetProgramFolder(root_.c_str());
  FileLayer_Reset();
  Log_ResetRun();
}

GameFolder::~GameFolder() {
  FileLayer_Reset();
  Win32_SetProgramFolder(nullptr);
  // Restores the earlier value, or unsets the variable when there was none.
  if (hadXdg_) setenv("XDG_CONFIG_HOME", oldXdg_.c_str(), 1);
  else unsetenv("XDG_CONFIG_HOME");
  Win32_RegistryForget();
  RemoveTree(root_);
}

// Only the relative part is converted; for root "/tmp/karvo-game-Ab12Cd" and "a/b" it gives
// "/tmp/karvo-game-Ab12Cd\a\b".
std::string GameFolder::Game(const std::string& relative) const {
  std::string r = relative;
  for (char& c : r)
    if (c == '/') c = '\\';
  return root_ + "\\" + r;
}

void GameFolder::Write(const std::string& relative, const std::string& bytes) const {
  std::string path = Linux(relative);
  MakeParents(path);
  // trunc replaces any earlier contents; a failed open or write is not reported.
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), (std::streamsize)bytes.size());
}

void GameFolder::Write(const std::string& relative, const std::vector<uint8_t>& bytes) const {
  Write(relative, std::string(bytes.begin(), bytes.end()));
}

std::string GameFolder::Read(const std::string& relative) const {
  // A missing file leaves the stream failed, so the result is an empty string.
  std::ifstream in(Linux(relative), std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

bool GameFolder::Exists(const std::string& relative) const {
  struct stat st;
  // stat follows links and is also true for folders.
  return stat(Linux(relative).c_str(), &st) == 0;
}
