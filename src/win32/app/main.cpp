// SPDX-License-Identifier: MIT
#include <fcntl.h>
#include <io.h>
#include <windows.h>

#include <cstdio>
#include <initializer_list>

#include "app/context_thread.hpp"
#include "app/run.hpp"

int WINAPI wWinMain(HINSTANCE, HINSTANCE, PWSTR, int) {
  // Console lines end in a bare line feed; the C runtime's text mode would add a carriage return.
  // A program started without a console has no streams (descriptor -2); nothing to set then.
  for (std::FILE* stream : {stdout, stderr}) {
    if (const int descriptor = _fileno(stream); descriptor >= 0) (void)_setmode(descriptor, _O_BINARY);
  }
  quillbox::app::name_current_thread("main");
  quillbox::app::run();
}
