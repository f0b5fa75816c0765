// A temporary program folder for file-layer tests: made empty, set as the program folder (the
// file layer forgets its earlier folder and packs), with the settings file redirected into
// it (XDG_CONFIG_HOME), and removed again afterwards.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

class GameFolder {
 public:
  GameFolder();
  ~GameFolder();
  GameFolder(const GameFolder&) = delete;
  GameFolder& operator=(const GameFolder&) = delete;

  // The program folder (a Linux path).
  const std::string& Root() const { return root_; }
  // The game's absolute path of a relative name: "<root>\a\b" for "a\b" or "a/b".
  std::string Game(const std::string& relative) const;
  // Linux path of a file below the folder.
  std::string Linux(const std::string& relative) const { return root_ + "/" + relative; }

  // Writes a file below the folder (folders made as needed).
  void Write(const std::string& relative, const std::string& bytes) const;
  void Write(const std::string& relative, const std::vector<uint8_t>& bytes) const;
  std::string Read(const std::string& relative) const;
  bool Exists(const std::string& relative) const;
  // The log file's lines as written (each still ending in "\r\n").
  std::string Log() const { return Read("karvo2.log"); }

 private:
  std::string root_;
  std::string oldXdg_;
  bool hadXdg_ = false;
};

// Removes a folder tree.
void RemoveTree(const std::string& path);
