// SPDX-License-Identifier: MIT
#pragma once
// A folder of its own per case for running quillbox-release and Debian's minisign, and the
// updater's own signature check.

#include <unistd.h>

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <span>
#include <string>

#include "base/base64.hpp"
#include "update/signature_verification.hpp"

namespace quillbox::release::test {

namespace fs = std::filesystem;

struct Outcome {
  int exit_code = -1;
  std::string out;
  std::string err;
};

inline std::string read(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

inline void write(const fs::path& path, const std::string& text) { std::ofstream(path, std::ios::binary) << text; }

class ReleaseTool : public ::testing::Test {
 protected:
  void SetUp() override {
    // The process id keeps two checkouts that test at once out of each other's folders.
    m_dir = fs::temp_directory_path() /
            ("quillbox-release-" + std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()) + "-" +
             std::to_string(getpid()));
    fs::remove_all(m_dir);
    fs::create_directories(m_dir);
    write(m_dir / "package.exe", "MZ pretend installer bytes\n");
    write(m_dir / "password", "s3cret pass\n");
  }
  void TearDown() override { fs::remove_all(m_dir); }

  fs::path at(const std::string& name) const { return m_dir / name; }

  // Runs a shell command in the test folder; `input` goes to its standard input.
  Outcome shell(const std::string& command, const std::string& input = "") const {
    write(at("stdin"), input);
    const auto full = "cd '" + m_dir.string() + "' && (" + command + ") <stdin >stdout 2>stderr";
    const int status = std::system(full.c_str());
    return {WIFEXITED(status) ? WEXITSTATUS(status) : -1, read(at("stdout")), read(at("stderr"))};
  }
  Outcome tool(const std::string& arguments, const std::string& input = "") const {
    return shell(std::string("'") + QUILLBOX_RELEASE_TOOL + "' " + arguments, input);
  }

  // The updater's own check, given what the manifest and the build setting carry.
  std::string verify_with_updater(const std::string& package, const std::string& sig, const std::string& pub) const {
    const auto data = read(at(package));
    auto verified = update::verify_signature(std::as_bytes(std::span(data)), base::base64_encode(read(at(sig))),
                                             base::base64_encode(read(at(pub))));
    return verified ? "verified" : verified.error().text();
  }

  fs::path m_dir;
};

}  // namespace quillbox::release::test
