// SPDX-License-Identifier: MIT
// quillbox-release: the maker's side of the updater (keys, signatures, manifest).

#include <chrono>
#include <fstream>
#include <iostream>
#include <variant>

#include "base/rfc3339.hpp"
#include "base/utf8.hpp"
#include "tools/release/command_line.hpp"
#include "tools/release/key_files.hpp"
#include "tools/release/package_signing.hpp"
#include "tools/release/process_arguments.hpp"

namespace quillbox::release {
namespace {

// Runs the tool: main parses the arguments into a Command, and std::visit picks the run overload
// for the alternative it holds. Results such as the public key or the manifest go to stdout,
// progress and errors to stderr, so stdout can be piped. The exit code is 2 for a command line
// that does not parse, 1 for a command that returns an error and 0 on success.
std::int64_t now_seconds() {
  return std::chrono::duration_cast<std::chrono::seconds>(std::chrono::system_clock::now().time_since_epoch()).count();
}

result<void> run(const HelpCommand& command) {
  std::cout << command.text;
  return {};
}

result<void> run(const KeygenCommand& command) {
  auto public_key = generate_key_files(command.options);
  if (!public_key) return unexpected(std::move(public_key).error());
  std::cerr << "Wrote " << base::path_utf8(command.options.public_key_file) << " and "
            << base::path_utf8(command.options.secret_key_file)
            << ". Build the program with QUILLBOX_UPDATER_PUBKEY set to:\n";
  std::cout << *public_key << '\n';
  return {};
}

result<void> run(const SignCommand& command) {
  auto key = read_secret_key_file(command.secret_key_file, command.password);
  if (!key) return unexpected(std::move(key).error());
  for (const auto& file : command.files) {
    // Each package gets its own timestamp. The loop stops at the first failure, and the signature
    // files written before it stay.
    auto signature = sign_package(*key, file, command.version, now_seconds());
    if (!signature) return unexpected(std::move(signature).error());
    std::cerr << "Wrote " << base::path_utf8(*signature) << '\n';
  }
  return {};
}

result<void> run(const ManifestCommand& command) {
  auto input = command.input;
  if (command.now_as_pub_date) input.pub_date = base::format_rfc3339({.unix_seconds = now_seconds()}).value();
  auto text = write_manifest(input);
  if (!text) return unexpected(std::move(text).error());
  if (!command.output) {
    std::cout << *text;
    return {};
  }
  // Opening truncates the target, so it waits until write_manifest has accepted the input; a
  // refused manifest leaves an existing file untouched.
  std::ofstream out(*command.output, std::ios::binary | std::ios::trunc);
  out << *text;
  out.close();
  if (!out) return fail("cannot write " + base::path_utf8(*command.output));
  return {};
}

}  // namespace
}  // namespace quillbox::release

int main(int argc, char** argv) {
  using namespace quillbox::release;
  const auto arguments = process_arguments(argc, argv);
  // Drops the program name. A process may be started with argc 0, and then there is no first
  // element to step over.
  auto command = parse_command_line({arguments.begin() + (arguments.empty() ? 0 : 1), arguments.end()});
  if (!command) {
    std::cerr << "quillbox-release: " << command.error().text << "\nRun quillbox-release --help for usage.\n";
    return 2;
  }
  auto done = std::visit([](const auto& c) { return run(c); }, *command);
  if (!done) {
    std::cerr << "quillbox-release: " << done.error().text << '\n';
    return 1;
  }
  return 0;
}
