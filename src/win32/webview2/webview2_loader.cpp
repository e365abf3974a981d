// SPDX-License-Identifier: MIT
#include "win32/webview2/webview2_loader.hpp"

#include <shobjidl.h>
#include <winver.h>

#include <memory>
#include <optional>
#include <vector>

#include "win32/webview2/com_callback.hpp"
#include "win32/webview2/com_memory.hpp"
#include "win32/webview2/runtime_search_rules.hpp"
#include "win32/webview2/runtime_version.hpp"

namespace quillbox::host::win32::webview2 {

namespace {

// Locates a web-view runtime and starts an environment from its client DLL. Overrides from
// environment variables and registry policies are read first, because they can name a fixed folder
// or change the channel order. Without a fixed folder, the search tries client DLLs recorded in
// the registry, then plain version records. The version query and the environment start both go
// through search(), which caches nothing, so each call reads the settings afresh. A found location
// may lack a DLL path: that is enough to report a version but not to create an environment.
constexpr HRESULT not_found = HRESULT_FROM_WIN32(ERROR_FILE_NOT_FOUND);

// The client DLL must match the architecture of this process, not of the system.
constexpr ProcessArchitecture this_architecture() {
#if defined(__aarch64__) || defined(_M_ARM64)
  return ProcessArchitecture::arm64;
#elif defined(__x86_64__) || defined(_M_X64)
  return ProcessArchitecture::x64;
#else
  return ProcessArchitecture::x86;
#endif
}

// Presence counts, not content: a variable set to "" blocks the policy of the same setting.
std::optional<std::wstring> environment_variable(std::wstring_view name) {
  const std::wstring key(name);
  // A successful call need not reset the last error, so it is cleared here. Otherwise an old
  // ERROR_ENVVAR_NOT_FOUND could make an empty variable look absent.
  SetLastError(ERROR_SUCCESS);
  DWORD size = GetEnvironmentVariableW(key.c_str(), nullptr, 0);
  if (size == 0) {
    if (GetLastError() == ERROR_ENVVAR_NOT_FOUND) return std::nullopt;
    return std::wstring();
  }
  // The first call returns a size that includes the terminator, the second a length without it.
  // For "abc" that is 4, then 3, so the resize drops the terminator.
  std::wstring value(size, L'\0');
  size = GetEnvironmentVariableW(key.c_str(), value.data(), size);
  value.resize(size);
  return value;
}

// REG_SZ / REG_EXPAND_SZ as stored, REG_DWORD as its decimal text; nullopt when absent or of another type.
std::optional<std::wstring> registry_value(HKEY root, const std::wstring& subkey, const std::wstring& name,
                                           REGSAM view) {
  HKEY key = nullptr;
  if (RegOpenKeyExW(root, subkey.c_str(), 0, KEY_QUERY_VALUE | view, &key) != ERROR_SUCCESS) return std::nullopt;
  std::optional<std::wstring> value;
  DWORD type = 0;
  DWORD bytes = 0;
  // This first query fetches only type and size, which decide how the data is read below. A failed
  // read leaves value as nullopt and still reaches RegCloseKey.
  if (RegQueryValueExW(key, name.c_str(), nullptr, &type, nullptr, &bytes) == ERROR_SUCCESS) {
    if (type == REG_DWORD && bytes == sizeof(DWORD)) {
      DWORD number = 0;
      if (RegQueryValueExW(key, name.c_str(), nullptr, nullptr, reinterpret_cast<BYTE*>(&number), &bytes) ==
          ERROR_SUCCESS)
        value = std::to_wstring(number);
    } else if (type == REG_SZ || type == REG_EXPAND_SZ) {
      // One spare character leaves room beyond the stored data. "ab" with its terminator takes 6
      // bytes, so the buffer holds 4 characters. The second query sets bytes back to 6, the resize
      // gives 3, and the cut at the terminator leaves "ab".
      std::wstring text(bytes / sizeof(wchar_t) + 1, L'\0');
      bytes = static_cast<DWORD>(text.size() * sizeof(wchar_t));
      if (RegQueryValueExW(key, name.c_str(), nullptr, nullptr, reinterpret_cast<BYTE*>(text.data()), &bytes) ==
          ERROR_SUCCESS) {
        // Registry strings need not be terminated; cut at the first terminator either way.
        text.resize(bytes / sizeof(wchar_t));
        if (const auto end = text.find(L'\0'); end != std::wstring::npos) text.resize(end);
        value = std::move(text);
      }
    }
  }
  RegCloseKey(key);
  return value;
}

// A return value equal to the buffer size means the path was cut off, so the buffer doubles (260,
// 520, 1040) until the result is strictly shorter. Gives an empty string if the call fails.
std::wstring executable_path() {
  std::wstring path(MAX_PATH, L'\0');
  while (true) {
    const DWORD length = GetModuleFileNameW(nullptr, path.data(), static_cast<DWORD>(path.size()));
    if (length == 0) return {};
    if (length < path.size()) {
      path.resize(length);
      return path;
    }
    path.resize(path.size() * 2);
  }
}

// The call fails when the process has set no explicit ID, which yields an empty string here rather
// than an error.
std::wstring app_user_model_id() {
  PWSTR id = nullptr;
  if (FAILED(GetCurrentProcessExplicitAppUserModelID(&id))) return {};
  return take_co_task_string(id).value_or(std::wstring());
}

// The first hit wins, with the root as the outer loop: a machine-wide value under the last
// candidate name still beats a per-user value under the first. The view argument 0 keeps the
// registry view native to this process.
std::optional<std::wstring> policy_setting(std::wstring_view setting, std::wstring_view app_id,
                                           std::wstring_view executable_name) {
  const std::wstring key = policy_key(setting);
  for (HKEY root : {HKEY_LOCAL_MACHINE, HKEY_CURRENT_USER})
    for (const auto& name : policy_value_names(setting, app_id, executable_name))
      if (auto value = registry_value(root, key, name, 0)) return value;
  return std::nullopt;
}

// Both strings are computed once and captured by reference, so they have to stay alive while
// resolve_loader_overrides calls the policy lookup.
LoaderOverrides current_overrides() {
  const std::wstring executable = executable_path();
  const std::wstring executable_name(last_path_component(executable));
  const std::wstring app_id = app_user_model_id();
  return resolve_loader_overrides(
      [](std::wstring_view name) { return environment_variable(name); },
      [&](std::wstring_view setting) { return policy_setting(setting, app_id, executable_name); });
}

// A directory with the DLL's name counts as missing, as does a path whose attributes cannot be
// read.
bool file_exists(const std::wstring& path) {
  const DWORD attributes = GetFileAttributesW(path.c_str());
  return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) == 0;
}

// The ProductVersion string of the English/Unicode block, else the fixed product version.
std::optional<RuntimeVersion> dll_product_version(const std::wstring& path) {
  DWORD ignored = 0;
  const DWORD size = GetFileVersionInfoSizeW(path.c_str(), &ignored);
  if (size == 0) return std::nullopt;
  // The pointers VerQueryValueW hands out below point into this block, so it must outlive every
  // use of data.
  std::vector<BYTE> block(size);
  if (!GetFileVersionInfoW(path.c_str(), 0, size, block.data())) return std::nullopt;
  void* data = nullptr;
  UINT length = 0;
  // The length counts the terminator, so 1 means an empty string, and length - 1 trims it from the
  // view. A string that does not parse falls through to the fixed version.
  if (VerQueryValueW(block.data(), L"\\StringFileInfo\\040904B0\\ProductVersion", &data, &length) && length > 1) {
    if (auto version = parse_runtime_version(std::wstring_view(static_cast<const wchar_t*>(data), length - 1)))
      return version;
  }
  if (VerQueryValueW(block.data(), L"\\", &data, &length) && length >= sizeof(VS_FIXEDFILEINFO)) {
    const auto* fixed = static_cast<const VS_FIXEDFILEINFO*>(data);
    // Each 32-bit half packs two parts: MS 0x00780000 and LS 0x08980035 give 120.0.2200.53.
    return RuntimeVersion{{HIWORD(fixed->dwProductVersionMS), LOWORD(fixed->dwProductVersionMS),
                           HIWORD(fixed->dwProductVersionLS), LOWORD(fixed->dwProductVersionLS)}};
  }
  return std::nullopt;
}

// Used when an override names the folder. The version is read from the DLL itself, and any failure
// is final: search() does not go on to installed runtimes.
result<RuntimeLocation, HRESULT> fixed_version_runtime(const std::wstring& folder) {
  const std::wstring executable = executable_path();
  // Cuts the file name but keeps the separator: "C:\App\host.exe" is 15 characters, less 8 leaves
  // "C:\App\". The view points into executable, which must outlive it.
  const std::wstring_view executable_folder =
      std::wstring_view(executable).substr(0, executable.size() - last_path_component(executable).size());
  const std::wstring resolved = resolve_browser_folder(folder, executable_folder);
  // Checked before the DLL is looked for, so a browser's install folder reports "not supported"
  // even if a DLL is present there.
  if (is_browser_install_folder(resolved)) return unexpected(HRESULT_FROM_WIN32(ERROR_NOT_SUPPORTED));
  std::wstring dll = client_dll_path(resolved, this_architecture());
  if (!file_exists(dll)) return unexpected(not_found);
  const auto version = dll_product_version(dll);
  if (!version) return unexpected(not_found);
  return RuntimeLocation{format_browser_version(*version, L""), std::move(dll), RuntimeKind::fixed_version};
}

// Takes the version from the last component of the registered folder. A missing, malformed or
// stale entry under the machine root only moves the loop on to the user root.
std::optional<RuntimeLocation> channel_runtime(const ReleaseChannelInfo& channel) {
  const std::wstring key = client_state_key(channel.guid);
  for (HKEY root : {HKEY_LOCAL_MACHINE, HKEY_CURRENT_USER}) {
    // The 32-bit view is requested explicitly, so 32-bit and 64-bit processes read the same entry.
    const auto folder = registry_value(root, key, L"EBWebView", KEY_WOW64_32KEY);
    if (!folder || folder->empty()) continue;
    const auto version = parse_runtime_version(last_path_component(*folder));
    if (!version || !is_installed_version(*version)) continue;
    std::wstring dll = client_dll_path(*folder, this_architecture());
    // A stale registration can outlive an uninstall; only a present DLL counts.
    if (!file_exists(dll)) continue;
    return RuntimeLocation{format_browser_version(*version, channel.suffix), std::move(dll), RuntimeKind::installed};
  }
  return std::nullopt;
}

// Fallback that accepts a version record without proof of a DLL. The first usable version ends the
// search, even when client_dll stays empty; callers that load the DLL must check for that.
std::optional<RuntimeLocation> registered_runtime(const ReleaseChannelInfo& channel) {
  const std::wstring key = clients_key(channel.guid);
  for (HKEY root : {HKEY_LOCAL_MACHINE, HKEY_CURRENT_USER}) {
    for (REGSAM view : {KEY_WOW64_32KEY, KEY_WOW64_64KEY}) {
      const auto pv = registry_value(root, key, L"pv", view);
      if (!pv) continue;
      const auto version = parse_runtime_version(*pv);
      if (!version || !is_installed_version(*version)) continue;
      RuntimeLocation location{format_browser_version(*version, channel.suffix), {}, RuntimeKind::installed};
      // Read from the same root and view as the version, so the two belong to one registration.
      if (const auto install = registry_value(root, key, L"location", view); install && !install->empty()) {
        std::wstring folder = *install;
        if (folder.back() != L'\\') folder += L'\\';
        // The folder name is the version text as stored, not the formatted one, which may carry a
        // channel suffix: "D:\Web" and "120.0.2210.91" give "D:\Web\120.0.2210.91".
        std::wstring dll = client_dll_path(folder + *pv, this_architecture());
        if (file_exists(dll)) location.client_dll = std::move(dll);
      }
      return location;
    }
  }
  return std::nullopt;
}

// Keeps the overrides beside the location they led to, so environment creation applies the same
// settings that steered the search.
struct SearchResult {
  LoaderOverrides overrides;
  result<RuntimeLocation, HRESULT> location;
};

SearchResult search() {
  LoaderOverrides overrides = current_overrides();
  if (overrides.browser_executable_folder)
    return {overrides, fixed_version_runtime(*overrides.browser_executable_folder)};
  // Two full passes over the same order: a later channel whose DLL is on disk beats an earlier one
  // that has only a version record.
  const auto order = channel_search_order(overrides.search_kind, overrides.channels);
  for (const ReleaseChannel channel : order)
    if (auto location = channel_runtime(release_channel_info(channel))) return {overrides, std::move(*location)};
  for (const ReleaseChannel channel : order)
    if (auto location = registered_runtime(release_channel_info(channel))) return {overrides, std::move(*location)};
  return {overrides, unexpected(not_found)};
}

// The entry point is undocumented; its shape is what every open loader uses. The first argument is
// passed as a full 32-bit TRUE, which reads the same whether the callee takes a bool or a wider int.
using CreateEnvironmentEntry = HRESULT(STDMETHODCALLTYPE*)(BOOL, std::int32_t, PCWSTR, IUnknown*,
                                                           ICoreWebView2CreateCoreWebView2EnvironmentCompletedHandler*);

}  // namespace

result<RuntimeLocation, HRESULT> find_runtime() { return search().location; }

// Succeeds even when the location has no client DLL, so a version reported here does not guarantee
// that an environment can be created.
result<std::wstring, HRESULT> get_available_browser_version() {
  auto location = find_runtime();
  if (!location) return unexpected(location.error());
  return std::move(location->version_string);
}

// Returns an error without calling completed when the lookup, the load or the symbol search fails.
// Success means only that the start was accepted; the environment or a later error arrives through
// completed.
result<void, HRESULT> create_environment_with_options(const EnvironmentRequest& request,
                                                      EnvironmentCompleted completed) {
  SearchResult found = search();
  if (!found.location) return unexpected(found.location.error());
  const RuntimeLocation& runtime = *found.location;
  if (runtime.client_dll.empty()) return unexpected(not_found);

  // Never freed: the runtime keeps objects alive beyond any point where unloading would be safe.
  HMODULE module = LoadLibraryExW(runtime.client_dll.c_str(), nullptr, LOAD_WITH_ALTERED_SEARCH_PATH);
  // The last error is read at once, before another system call can overwrite it.
  if (!module) return unexpected(HRESULT_FROM_WIN32(GetLastError()));
  const FARPROC symbol = GetProcAddress(module, "CreateWebViewEnvironmentWithOptionsInternal");
  if (!symbol) return unexpected(HRESULT_FROM_WIN32(GetLastError()));
  const auto entry = reinterpret_cast<CreateEnvironmentEntry>(reinterpret_cast<void (*)()>(symbol));

  EnvironmentOptionsValues values = request.options;
  // Override arguments are added to those of the request, whereas an overriding user data folder
  // below replaces the requested one.
  if (found.overrides.additional_browser_arguments)
    values.additional_browser_arguments = append_browser_arguments(
        values.additional_browser_arguments.value_or(std::wstring()), *found.overrides.additional_browser_arguments);
  const com_ptr<ICoreWebView2EnvironmentOptions> options = make_environment_options(values);
  const std::wstring user_data_folder = found.overrides.user_data_folder.value_or(request.user_data_folder);

  // Set when the start fails, so a late callback cannot report a second outcome.
  auto settled = std::make_shared<bool>(false);
  auto handler = make_callback<ICoreWebView2CreateCoreWebView2EnvironmentCompletedHandler>(
      [completed = std::move(completed), settled](HRESULT hr, ICoreWebView2Environment* created) {
        // The flag is set before completed runs, so a repeated or nested call from the runtime is
        // dropped.
        if (*settled || !completed) return;
        *settled = true;
        if (FAILED(hr)) return completed(unexpected(hr));
        if (!created) return completed(unexpected(E_POINTER));
        // What the runtime hands over is queried for the interface rather than trusted to be it.
        com_ptr<ICoreWebView2Environment> environment;
        const HRESULT query = com_ptr<ICoreWebView2Environment>(created).query_to(environment);
        if (FAILED(query)) return completed(unexpected(query));
        completed(std::move(environment));
      });
  // An empty folder is passed as null, not as an empty path. options and handler keep their own
  // references until this function returns.
  const HRESULT hr = entry(TRUE, static_cast<std::int32_t>(runtime.kind),
                           user_data_folder.empty() ? nullptr : user_data_folder.c_str(), options.get(), handler.get());
  if (FAILED(hr)) {
    *settled = true;
    return unexpected(hr);
  }
  return {};
}

}  // namespace quillbox::host::win32::webview2
