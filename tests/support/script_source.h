// Pieces of script source for the program tests (assembled by the project's assembler), and the
// reading of what the scripts wrote into the settings file.
#pragma once
#include <cstdlib>
#include <regex>
#include <string>
#include <vector>

namespace script_source {

// One argument pushed: "g:N" a variable, "floatbits W" a float's bit pattern, "\"text\"" a text,
// a number with a point a float, anything else an integer.
inline std::string Arg(const std::string& a) {
  if (a.rfind("g:", 0) == 0 || a.rfind("floatbits ", 0) == 0) return "  push " + a + "\n";
  if (a[0] == '"') return "  push text " + a + "\n";
  if (a.find('.') != std::string::npos) return "  push float " + a + "\n";
  return "  push int " + a + "\n";
}

// A sub-command of group 0 with its arguments, as Arg pushes them.
inline std::string Sub(int number, const std::vector<std::string>& args) {
  std::string s = "  push int " + std::to_string(number) + "\n";
  for (const std::string& a : args) s += Arg(a);
  return s + "  cmd 0 " + std::to_string(args.size() + 1) + "\n  pop\n";
}

// Writes a value into the settings value `name` (story command 16).
inline std::string Report(const std::string& name, const std::string& value) {
  return "  push text \"" + name + "\"\n  push " + value + "\n  cmd 16 2\n  pop\n";
}

// The settings value `name` the scripts wrote, or -1.
inline long Value(const std::string& registry, const std::string& name) {
  std::smatch m;
  if (!std::regex_search(registry, m, std::regex("\"" + name + "\"=dword:([0-9a-fA-F]{8})"))) return -1;
  return std::strtol(m[1].str().c_str(), nullptr, 16);
}

}  // namespace script_source
