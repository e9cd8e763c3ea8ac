// A fresh folder per test for the file tests, removed afterwards.
#pragma once

#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/resource.h>

#include <csignal>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>

// Gives each test its own new directory under the system's temporary path and deletes it with its
// contents in TearDown. A derived fixture that overrides SetUp or TearDown has to call these,
// since folder_ is filled in SetUp and the path helpers build on it. Bytes are written and read in
// binary mode, so line ends stay as given.
class TempFolderTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string pattern = std::filesystem::temp_directory_path() / "kxgui.XXXXXX";
    // mkdtemp overwrites the X's in place, so folder_ takes the pattern only after the call.
    ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
    folder_ = pattern;
  }
  void TearDown() override { std::filesystem::remove_all(folder_); }

  const std::string& Folder() const { return folder_; }
  std::string Path(const std::string& name) const { return folder_ + "/" + name; }
  static void WriteBytes(const std::string& file, const std::string& bytes) {
    std::ofstream(file, std::ios::binary) << bytes;
  }
  static std::string ReadBytes(const std::string& file) {
    std::ifstream in(file, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  }
  // Runs fn while writes beyond `bytes` fail with EFBIG (not a signal): a full disk in small.
  template <class F>
  static auto WithFileSizeLimit(rlim_t bytes, F fn) {
    const auto oldHandler = std::signal(SIGXFSZ, SIG_IGN);
    rlimit old{};
    ::getrlimit(RLIMIT_FSIZE, &old);
    rlimit small = old;
    // Only the soft limit is lowered; with the hard limit unchanged the process may raise it back
    // afterwards.
    small.rlim_cur = bytes;
    ::setrlimit(RLIMIT_FSIZE, &small);
    auto result = fn();
    ::setrlimit(RLIMIT_FSIZE, &old);
    std::signal(SIGXFSZ, oldHandler);
    return result;
  }
  size_t FileCount() const {
    const auto it = std::filesystem::directory_iterator(folder_);
    return static_cast<size_t>(std::distance(begin(it), end(it)));
  }

 private:
  std::string folder_;
};
