// SPDX-License-Identifier: MIT
#pragma once
// The payload members that the handler of each granted command reads, for the typed page
// client. Kept beside the grant so that a command added to or dropped from either one is
// caught by `client_grant_text`.

#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "base/result.hpp"
#include "bridge/command/resolved_grant.hpp"

namespace quillbox::app {

// Command key ("plugin:window|title") to argument names, in the order the handler reads them.
// Thread: any.
const std::map<std::string, std::vector<std::string_view>, std::less<>>& granted_command_arguments();

// The client's generated module: every allowed command of `grant` with its argument names.
// Fails with "granted command <key> has no argument list" or "argument list for <key>, which
// the grant does not allow" when the two disagree. Thread: any.
result<std::string> client_grant_text(const bridge::ResolvedGrant& grant);

}  // namespace quillbox::app
