// SPDX-License-Identifier: MIT
// The real start-up sequence and web view, loading the page at argv[1] as its own frontend, with
// one extra command for the bridge benchmark:
//   "bench_bytes" {size}: answers with `size` raw bytes.
#include <cstdint>
#include <cstdio>
#include <string>

#include "app/app_context.hpp"
#include "app/run.hpp"
#include "app/webview_wiring.hpp"
#include "bridge/command/command_invocation.hpp"

namespace {

using quillbox::bridge::argument;
using quillbox::bridge::CommandInvocation;

bool bench_commands(CommandInvocation& invocation) {
  if (invocation.command() != "bench_bytes") return false;
  const auto size = argument<std::uint32_t>(invocation, "size");
  if (!size) return invocation.reject("bad bench_bytes arguments");
  // Filled once, so that a reply costs the copy every raw reply costs and nothing more.
  static quillbox::bridge::Bytes pattern;
  if (pattern.size() < *size) {
    pattern.resize(*size);
    for (std::size_t i = 0; i < pattern.size(); ++i) pattern[i] = static_cast<std::uint8_t>(i % 251);
  }
  return invocation.resolve_raw(quillbox::bridge::Bytes(pattern.begin(), pattern.begin() + *size));
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr, "usage: %s <frontend url>\n", argv[0]);
    return 2;
  }
  static std::string url = argv[1];
  quillbox::app::add_own_command_handler(&bench_commands);
  quillbox::app::detail::run_with([] {
    quillbox::app::ContextInputs inputs = quillbox::app::compiled_context_inputs();
    inputs.frontend_url = url;
    inputs.identifier = "org.quillbox.bench-probe";
    return quillbox::app::build_context(inputs);
  });
}
