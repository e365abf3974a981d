// SPDX-License-Identifier: MIT
#include "app/context_thread.hpp"
#include "app/run.hpp"

// Names the main thread, then hands over to run(); a normal return exits with status 0.
int main() {
  quillbox::app::name_current_thread("main");
  quillbox::app::run();
}
