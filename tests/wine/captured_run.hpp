// SPDX-License-Identifier: MIT
#pragma once
// A test's helper program run to its end, with what it wrote to standard output and error.
#include <windows.h>

#include <gtest/gtest.h>

#include <cstddef>
#include <filesystem>
#include <fstream>
#include <string>

struct CapturedRun {
  bool started = false;
  DWORD exit_code = 0;
  std::string output;  // standard output and error
};

// Starts PROGRAM with COMMAND_LINE (the program's own name first), its standard output and error
// both going to a new file at OUTPUT_PATH and its standard input this process's, waits up to a
// minute for it to end and reads the file. A program that does not start or does not end fails
// the test; WHAT names it in the message. Nothing is read when it did not start.
inline CapturedRun run_captured(const std::filesystem::path& program, std::wstring command_line,
                                const std::filesystem::path& output_path, const char* what) {
  SECURITY_ATTRIBUTES inherit{sizeof(inherit), nullptr, TRUE};
  HANDLE output = CreateFileW(output_path.c_str(), GENERIC_WRITE, FILE_SHARE_READ, &inherit, CREATE_ALWAYS,
                              FILE_ATTRIBUTE_NORMAL, nullptr);
  EXPECT_NE(output, INVALID_HANDLE_VALUE);
  STARTUPINFOW startup{};
  startup.cb = sizeof(startup);
  startup.dwFlags = STARTF_USESTDHANDLES;
  startup.hStdInput = GetStdHandle(STD_INPUT_HANDLE);
  startup.hStdOutput = output;
  startup.hStdError = output;
  PROCESS_INFORMATION process{};
  CapturedRun run;
  run.started = CreateProcessW(program.c_str(), command_line.data(), nullptr, nullptr, TRUE, 0, nullptr, nullptr,
                               &startup, &process) != FALSE;
  // The child holds its own copy; this one would keep the file open after the child has ended.
  CloseHandle(output);
  EXPECT_TRUE(run.started) << "CreateProcessW failed: " << GetLastError();
  if (!run.started) return run;
  EXPECT_EQ(WaitForSingleObject(process.hProcess, 60000), WAIT_OBJECT_0) << "the " << what << " did not end";
  EXPECT_TRUE(GetExitCodeProcess(process.hProcess, &run.exit_code)) << "GetExitCodeProcess failed: " << GetLastError();
  CloseHandle(process.hThread);
  CloseHandle(process.hProcess);
  std::ifstream file(output_path, std::ios::binary | std::ios::ate);
  if (!file) return run;
  run.output.resize(static_cast<std::size_t>(file.tellg()));
  file.seekg(0);
  file.read(run.output.data(), static_cast<std::streamsize>(run.output.size()));
  return run;
}
