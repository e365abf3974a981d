// SPDX-License-Identifier: MIT
#pragma once
// Returning heap memory that start-up work has freed.

namespace quillbox::base {

// Hands the free pages of every heap arena back to the system, so that memory used once (the
// start-up update check, for one) does not stay with an idle process. Costs a walk of the free
// lists; call it after such work, not in a loop. Thread: any.
void release_free_memory();

}  // namespace quillbox::base
