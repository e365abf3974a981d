// SPDX-License-Identifier: MIT
#include "base/random_bytes.hpp"

#include <windows.h>

namespace quillbox::base {

namespace {
using process_prng_fn = BOOL(WINAPI*)(PBYTE, SIZE_T);
using rtl_gen_random_fn = BOOLEAN(WINAPI*)(PVOID, ULONG);
}  // namespace

result<void> fill_random(std::span<std::byte> out) {
  // ProcessPrng lives in bcryptprimitives.dll from Windows 10 on; older systems (and some
  // Wine versions) only have RtlGenRandom, exported by advapi32 as SystemFunction036.
  static const auto process_prng = [] {
    HMODULE module = LoadLibraryW(L"bcryptprimitives.dll");
    return module ? reinterpret_cast<process_prng_fn>(reinterpret_cast<void*>(GetProcAddress(module, "ProcessPrng")))
                  : nullptr;
  }();
  if (process_prng) {
    if (process_prng(reinterpret_cast<PBYTE>(out.data()), out.size())) return {};
  }
  static const auto rtl_gen_random = [] {
    HMODULE module = LoadLibraryW(L"advapi32.dll");
    return module ? reinterpret_cast<rtl_gen_random_fn>(
                        reinterpret_cast<void*>(GetProcAddress(module, "SystemFunction036")))
                  : nullptr;
  }();
  if (rtl_gen_random && rtl_gen_random(out.data(), static_cast<ULONG>(out.size()))) return {};
  return fail("the operating system's random source is unavailable");
}

}  // namespace quillbox::base
