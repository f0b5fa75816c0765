// Small helpers of the rules tests: temporary folders, fixture files, log capture.
#pragma once
#include <gtest/gtest.h>
#include <stdlib.h>

#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "support/game_folder.h"

namespace rules_test {

// A fresh folder under the system's temporary folder, removed at the end of the test.
class TempDir {
 public:
  TempDir() {
    std::string pattern = (std::filesystem::temp_directory_path() / "karvo-rules-XXXXXX").string();
    std::vector<char> buf(pattern.begin(), pattern.end());
    buf.push_back(0);
    if (mkdtemp(buf.data())) m_path = buf.data();
  }
  ~TempDir() {
    std::error_code ec;
    if (!m_path.empty()) std::filesystem::remove_all(m_path, ec);
  }
  const std::string& path() const { return m_path; }
  std::string operator/(const std::string& name) const { return m_path + "/" + name; }

 private:
  std::string m_path;
};

inline void WriteBytes(const std::string& path, const void* data, size_t size) {
  std::filesystem::create_directories(std::filesystem::path(path).parent_path());
  std::ofstream f(path, std::ios::binary | std::ios::trunc);
  f.write(static_cast<const char*>(data), static_cast<std::streamsize>(size));
}

template <class T>
std::vector<uint8_t> RecordBytes(const std::vector<T>& records) {
  std::vector<uint8_t> bytes(records.size() * sizeof(T));
  if (!records.empty()) std::memcpy(bytes.data(), records.data(), bytes.size());
  return bytes;
}

template <class T>
T ZeroRecord() {
  T r;
  std::memset(&r, 0, sizeof r);
  return r;
}

// Captures what the log writes while it lives (the log's debugger output goes to standard
// error when KARVO_DEBUG_OUTPUT is 1).
class LogCapture {
 public:
  LogCapture() {
    setenv("KARVO_DEBUG_OUTPUT", "1", 1);
    testing::internal::CaptureStderr();
  }
  ~LogCapture() {
    if (!m_done) testing::internal::GetCapturedStderr();
  }
  const std::string& Text() {
    if (!m_done) {
      m_text = testing::internal::GetCapturedStderr();
      m_done = true;
    }
    return m_text;
  }
  bool Contains(const std::string& s) { return Text().find(s) != std::string::npos; }

 private:
  std::string m_text;
  bool m_done = false;
};

}  // namespace rules_test
