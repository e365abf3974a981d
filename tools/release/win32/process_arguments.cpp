// SPDX-License-Identifier: MIT
#include "tools/release/process_arguments.hpp"

#include <windows.h>
#include <shellapi.h>

#include <memory>

#include "base/utf8.hpp"

namespace quillbox::release {

// The narrow argv is in the ANSI code page and loses characters; the wide command line does not.
std::vector<std::string> process_arguments(int /*argc*/, char** /*argv*/) {
  int count = 0;
  std::unique_ptr<LPWSTR, decltype(&LocalFree)> wide(CommandLineToArgvW(GetCommandLineW(), &count), &LocalFree);
  std::vector<std::string> arguments;
  for (int i = 0; wide && i < count; ++i) arguments.push_back(base::path_utf8(std::filesystem::path(wide.get()[i])));
  return arguments;
}

}  // namespace quillbox::release
