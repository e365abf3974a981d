// SPDX-License-Identifier: MIT
// Prints the page client's generated module of granted commands (client/src/granted.ts), made
// from the same catalogue and capability that the program resolves at start-up.
#include <cstdio>

#include "app/granted_command_arguments.hpp"
#include "app/permission_catalogue.hpp"
#include "app/permission_grant.hpp"

int main() {
  using namespace quillbox::app;
  auto grant = resolve_grant(build_permission_catalogue(), {main_window_capability()});
  if (!grant) {
    std::fprintf(stderr, "%s\n", grant.error().text.c_str());
    return 1;
  }
  auto text = client_grant_text(*grant);
  if (!text) {
    std::fprintf(stderr, "%s\n", text.error().text.c_str());
    return 1;
  }
  std::fputs(text->c_str(), stdout);
  return 0;
}
