// SPDX-License-Identifier: MIT
#include "app/run.hpp"
#include "app/thread_name.hpp"

#ifdef _WIN32
#include <windows.h>

// Names the main thread first, then calls run(), which never returns, so no exit code follows it.
int WINAPI wWinMain(HINSTANCE, HINSTANCE, PWSTR, int) {
  quillbox::app::name_current_thread("main");
  quillbox::app::run();
}
#else
int main() {
  quillbox::app::name_current_thread("main");
  quillbox::app::run();
}
#endif
