// SPDX-License-Identifier: MIT
// The desktop launcher against a desktop set up for the test: a private session bus, and
// default handlers (mimeapps.list in a temporary XDG_CONFIG_HOME) that run a recording script.

#include <gio/gio.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "opener/desktop_launcher.hpp"
#include "opener/reveal_plan.hpp"

namespace quillbox::opener {
namespace {

namespace fs = std::filesystem;

// Runs the real launcher against a throwaway desktop and checks what arrives at the other end.
// DesktopEnvironment prepares folders, variables and a private bus before the first test; the
// recording script, installed as the default handler, writes one file per run into the calls
// folder, and recorded() polls that folder and reads the files back. Some reveal tests add
// FakeFileManager, which answers on the bus from a thread of its own. The calls folder is shared,
// so the fixture empties it before each test.
constexpr const char* recorder_id = "quillbox-test-recorder.desktop";

// Owns the temporary desktop for the whole test program; set up before any GLib call reads
// the XDG variables, which GLib reads once per process.
class DesktopEnvironment final : public ::testing::Environment {
 public:
  void SetUp() override {
    // mkdtemp replaces the X characters in place, so this has to be a writable array and not a
    // pointer to a literal.
    char pattern[] = "/tmp/quillbox-opener-XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    s_root = pattern;
    fs::create_directories(s_root / "config");
    fs::create_directories(s_root / "config-dirs");
    fs::create_directories(s_root / "data" / "applications");
    fs::create_directories(calls_dir());

    const fs::path script = s_root / "record.sh";
    // Each argument is written with a NUL byte after it, so spaces, quotes and line breaks in it
    // survive. The output first goes to a dot-file named after the shell's process id and is then
    // renamed, so a record shows up complete or not at all; recorded() skips names that start with
    // a dot.
    std::ofstream(script) << "#!/bin/sh\n"
                             "tmp=\""
                          << calls_dir().string()
                          << "/.$$\"\n"
                             "for a in \"$@\"; do printf '%s\\0' \"$a\"; done > \"$tmp\"\n"
                             "mv \"$tmp\" \""
                          << calls_dir().string() << "/$$\"\n";
    fs::permissions(script, fs::perms::owner_all);
    // Names the same four types that mimeapps.list below assigns to this entry; keep the two lists
    // in step when a test needs another type.
    std::ofstream(s_root / "data" / "applications" / recorder_id)
        << "[Desktop Entry]\nType=Application\nName=Recorder\nExec=" << script.string() << " %u\n"
        << "MimeType=x-scheme-handler/https;x-scheme-handler/http;inode/directory;text/plain;\nNoDisplay=true\n";
    std::ofstream(s_root / "config" / "mimeapps.list")
        << "[Default Applications]\n"
        << "x-scheme-handler/https=" << recorder_id << "\nx-scheme-handler/http=" << recorder_id << "\n"
        << "inode/directory=" << recorder_id << "\ntext/plain=" << recorder_id << "\n";

    // The config variables and the data home point into the temporary tree, and config-dirs stays
    // empty, so default applications configured on the machine do not replace the recorder.
    setenv("XDG_CONFIG_HOME", (s_root / "config").c_str(), 1);
    setenv("XDG_CONFIG_DIRS", (s_root / "config-dirs").c_str(), 1);
    setenv("XDG_DATA_HOME", (s_root / "data").c_str(), 1);
    // A desktop name would make GLib look for desktop-specific mimeapps files as well, and the
    // portal variables could send the request to a portal instead of the handler.
    unsetenv("XDG_CURRENT_DESKTOP");
    unsetenv("GTK_USE_PORTAL");
    unsetenv("GIO_USE_PORTALS");
    setenv("GIO_USE_VFS", "local", 1);

    // The bus starts after the variables are set, so its process inherits them. g_test_dbus_up
    // also sets DBUS_SESSION_BUS_ADDRESS, which FakeFileManager reads.
    m_bus = g_test_dbus_new(G_TEST_DBUS_NONE);
    g_test_dbus_up(m_bus);
  }

  void TearDown() override {
    g_test_dbus_down(m_bus);
    g_object_unref(m_bus);
    fs::remove_all(s_root);
  }

  static fs::path calls_dir() { return s_root / "calls"; }
  static const fs::path& root() { return s_root; }

 private:
  // Static, so that free functions and fixtures can reach the tree without the environment object.
  // It is empty until SetUp has run.
  static inline fs::path s_root;
  GTestDBus* m_bus = nullptr;
};

// GoogleTest takes ownership and deletes the environment itself. The variable exists so that
// registration happens during static initialisation, before any test starts.
[[maybe_unused]] auto* const desktop_environment = ::testing::AddGlobalTestEnvironment(new DesktopEnvironment);

// The argument lists of the recording script's runs so far, once `count` runs have finished.
std::vector<std::vector<std::string>> recorded(std::size_t count) {
  std::vector<std::vector<std::string>> out;
  // A launched program runs on after the launcher has returned, hence the polling. At the deadline
  // the records found so far are returned, so callers must check the size before they index. A
  // count of 0 returns after the first look without waiting.
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
  while (true) {
    out.clear();
    // Directory order is unspecified, so with several runs the records come in no fixed order.
    for (const auto& file : fs::directory_iterator(DesktopEnvironment::calls_dir())) {
      if (file.path().filename().string().starts_with(".")) continue;
      std::ifstream in(file.path(), std::ios::binary);
      const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
      std::vector<std::string> args;
      std::size_t start = 0;
      // Cuts at the NUL that ends each argument: the bytes "a", NUL, "b c", NUL give the two
      // entries "a" and "b c". An empty argument becomes an empty string, and a run without
      // arguments gives an empty list.
      for (std::size_t end; (end = text.find('\0', start)) != std::string::npos; start = end + 1) {
        args.push_back(text.substr(start, end - start));
      }
      out.push_back(std::move(args));
    }
    if (out.size() >= count || std::chrono::steady_clock::now() > deadline) return out;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
}

// Lets GLib do the escaping, a space becoming "%20" for example. The string from g_file_get_uri
// belongs to the caller, so it is copied before it is freed.
std::string file_uri(const fs::path& path) {
  GFile* file = g_file_new_for_path(path.c_str());
  gchar* uri = g_file_get_uri(file);
  std::string out(uri);
  g_free(uri);
  g_object_unref(file);
  return out;
}

// A desktop entry's "%u" receives a local file as its path or as its file URI, depending on
// the GLib version; both name the same file.
::testing::AssertionResult names_file(const std::vector<std::string>& args, const fs::path& path) {
  // Exactly one argument is required, so a path that was split at a space fails here.
  if (args.size() == 1 && (args[0] == path.string() || args[0] == file_uri(path))) return ::testing::AssertionSuccess();
  std::string shown;
  for (const auto& arg : args) shown += "[" + arg + "]";
  return ::testing::AssertionFailure() << shown << " does not name " << path;
}

class GioDesktopLauncherTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // A record left by an earlier test would let recorded(1) return at once with the wrong run.
    for (const auto& file : fs::directory_iterator(DesktopEnvironment::calls_dir())) fs::remove(file.path());
  }
  // Built anew with each fixture object, which GoogleTest constructs after the global
  // environment's SetUp, so the variables are already in place.
  std::shared_ptr<DesktopLauncher> launcher = make_desktop_launcher();
};

// A shell would run the "$(id)" and backquote parts and cut the text at ";" and "&". The untouched
// URL as the single element shows that none took part.
TEST_F(GioDesktopLauncherTest, OpenUrlRunsTheDefaultHandlerWithTheUrlAsOneArgument) {
  for (const std::string url : {"https://example.com/a/b?x=1&y=$(id);z=`id`#frag", "https://a.example/&calc.exe"}) {
    SCOPED_TRACE(url);
    // Two launches happen within one test, so the first record has to go before the second is
    // awaited.
    for (const auto& file : fs::directory_iterator(DesktopEnvironment::calls_dir())) fs::remove(file.path());
    ASSERT_TRUE(launcher->open_default(url, TargetKind::url));
    const auto calls = recorded(1);
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_EQ(calls[0], std::vector<std::string>{url});
  }
}

TEST_F(GioDesktopLauncherTest, OpenPathRunsTheDefaultHandlerForTheFileType) {
  const fs::path file = DesktopEnvironment::root() / "notes.txt";
  std::ofstream(file) << "plain text\n";
  ASSERT_TRUE(launcher->open_default(file.string(), TargetKind::path));
  const auto calls = recorded(1);
  ASSERT_EQ(calls.size(), 1u);
  EXPECT_TRUE(names_file(calls[0], file));
}

// The file name begins like a web address, so a launcher that guessed from the text would open a
// URL. The TargetKind argument has to decide.
TEST_F(GioDesktopLauncherTest, RelativePathsAreFilesEvenWhenTheyLookLikeAddresses) {
  const fs::path file = DesktopEnvironment::root() / "https:example.com.txt";
  std::ofstream(file) << "plain text\n";
  const auto cwd = fs::current_path();
  fs::current_path(DesktopEnvironment::root());
  const auto opened = launcher->open_default("https:example.com.txt", TargetKind::path);
  // The working folder belongs to the whole process. It is restored before the assertions, because
  // a failed ASSERT returns at once and would leave later tests in the wrong folder.
  fs::current_path(cwd);
  ASSERT_TRUE(opened) << opened.error().text;
  const auto calls = recorded(1);
  ASSERT_EQ(calls.size(), 1u);
  EXPECT_TRUE(names_file(calls[0], file));
}

TEST_F(GioDesktopLauncherTest, NamedProgramGetsTheTargetAsOneArgumentWithoutAShell) {
  const std::string target = "two words; $(touch pwned) 'q' \"d\" *";
  ASSERT_TRUE(launcher->open_with((DesktopEnvironment::root() / "record.sh").string(), target));
  const auto calls = recorded(1);
  ASSERT_EQ(calls.size(), 1u);
  EXPECT_EQ(calls[0], std::vector<std::string>{target});
  // This file would appear if a shell had expanded the "$(touch pwned)" part of the target.
  EXPECT_FALSE(fs::exists("pwned"));
}

TEST_F(GioDesktopLauncherTest, MissingProgramFailsWithTheSystemText) {
  const auto started = launcher->open_with("quillbox-no-such-program-here", "x");
  ASSERT_FALSE(started);
  // Just the program name is looked for, as the wording around it depends on the system and its
  // language.
  EXPECT_NE(started.error().text.find("quillbox-no-such-program-here"), std::string::npos) << started.error().text;
}

// A file manager on the private session bus that records ShowItems calls.
class FakeFileManager {
 public:
  // Returns once run() has tried to claim the bus name, so a test can send calls right away. The
  // wait also ends when the claim failed; owns_name() tells which.
  FakeFileManager() {
    m_thread = std::thread([this] { run(); });
    std::unique_lock lock(m_mutex);
    m_ready_cv.wait(lock, [this] { return m_ready; });
  }
  // The quit is queued into the loop's own context instead of being called from here. If run() has
  // signalled ready but not yet entered the loop, a direct quit would be lost, while the queued
  // one is dispatched once the loop runs. The join then keeps the members alive until run() is
  // done with them.
  ~FakeFileManager() {
    g_main_context_invoke(
        m_context,
        [](gpointer loop) -> gboolean {
          g_main_loop_quit(static_cast<GMainLoop*>(loop));
          return G_SOURCE_REMOVE;
        },
        m_loop);
    m_thread.join();
  }
  bool owns_name() const { return m_owns_name; }
  std::vector<std::vector<std::string>> calls() const {
    std::lock_guard lock(m_mutex);
    return m_calls;
  }

 private:
  // Runs on the manager's thread, dispatched by its loop, while the test reads m_calls from
  // another; hence the lock. ShowFolders is answered but not recorded.
  static void on_call(GDBusConnection*, const gchar*, const gchar*, const gchar*, const gchar* method,
                      GVariant* parameters, GDBusMethodInvocation* invocation, gpointer self) {
    auto* manager = static_cast<FakeFileManager*>(self);
    if (std::string(method) == "ShowItems") {
      GVariantIter* uris = nullptr;
      const gchar* startup = nullptr;
      // "as" yields an iterator that must be freed, while "&s" borrows text from parameters. The
      // borrowed URIs are therefore copied into call and startup is not freed.
      g_variant_get(parameters, "(as&s)", &uris, &startup);
      std::vector<std::string> call;
      const gchar* uri = nullptr;
      while (g_variant_iter_loop(uris, "&s", &uri)) call.emplace_back(uri);
      g_variant_iter_free(uris);
      std::lock_guard lock(manager->m_mutex);
      manager->m_calls.push_back(std::move(call));
    }
    // Both methods get an empty reply; without one the caller would wait for its timeout. The call
    // is stored first, so whoever waits for the reply finds it in calls() afterwards.
    g_dbus_method_invocation_return_value(invocation, nullptr);
  }

  void run() {
    m_context = g_main_context_new();
    // GDBus delivers method calls to the context that is the thread's default when the object is
    // registered. Without this push they would go to the global context, which this thread's loop
    // does not serve.
    g_main_context_push_thread_default(m_context);
    m_loop = g_main_loop_new(m_context, FALSE);
    // A connection of its own makes the fake a separate client on the bus, so closing it later
    // does not disturb GLib's shared session connection.
    GDBusConnection* bus = g_dbus_connection_new_for_address_sync(
        g_getenv("DBUS_SESSION_BUS_ADDRESS"),
        static_cast<GDBusConnectionFlags>(G_DBUS_CONNECTION_FLAGS_AUTHENTICATION_CLIENT |
                                          G_DBUS_CONNECTION_FLAGS_MESSAGE_BUS_CONNECTION),
        nullptr, nullptr, nullptr);
    GDBusNodeInfo* node = g_dbus_node_info_new_for_xml(
        "<node><interface name='org.freedesktop.FileManager1'>"
        "<method name='ShowItems'><arg type='as' direction='in'/><arg type='s' direction='in'/></method>"
        "<method name='ShowFolders'><arg type='as' direction='in'/><arg type='s' direction='in'/></method>"
        "</interface></node>",
        nullptr);
    const GDBusInterfaceVTable vtable{on_call, nullptr, nullptr, {}};
    guint registration = 0;
    if (bus && node) {
      // The object is registered before the name is requested, so a caller that finds the name
      // also finds a handler behind it.
      registration = g_dbus_connection_register_object(bus, "/org/freedesktop/FileManager1", node->interfaces[0],
                                                       &vtable, this, nullptr, nullptr);
      GVariant* reply =
          g_dbus_connection_call_sync(bus, "org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus",
                                      "RequestName", g_variant_new("(su)", "org.freedesktop.FileManager1", 4u),
                                      G_VARIANT_TYPE("(u)"), G_DBUS_CALL_FLAGS_NONE, -1, nullptr, nullptr);
      if (reply) {
        guint32 code = 0;
        g_variant_get(reply, "(u)", &code);
        // Another code, or no reply, leaves this false, and the test stops at its owns_name()
        // assertion.
        m_owns_name = code == 1;
        g_variant_unref(reply);
      }
    }
    {
      // Changing the flag under the mutex keeps the constructor from missing it between testing
      // the flag and going to sleep.
      std::lock_guard lock(m_mutex);
      m_ready = true;
    }
    m_ready_cv.notify_all();
    g_main_loop_run(m_loop);
    if (registration) g_dbus_connection_unregister_object(bus, registration);
    if (node) g_dbus_node_info_unref(node);
    if (bus) {
      // Closing the connection makes the bus give up the name, so a later test can run without a
      // file manager.
      g_dbus_connection_close_sync(bus, nullptr, nullptr);
      g_object_unref(bus);
    }
    g_main_loop_unref(m_loop);
    g_main_context_pop_thread_default(m_context);
    g_main_context_unref(m_context);
  }

  // Assigned in the constructor's body, when the mutex and condition variable declared below
  // already exist. Started in a member initialiser, run() could use them before their
  // construction.
  std::thread m_thread;
  GMainContext* m_context = nullptr;
  GMainLoop* m_loop = nullptr;
  mutable std::mutex m_mutex;
  std::condition_variable m_ready_cv;
  bool m_ready = false;
  // Written by the thread before it sets m_ready and not afterwards, so it can be read without the
  // lock once the constructor has returned. The same holds for m_context and m_loop until the
  // destructor joins.
  bool m_owns_name = false;
  std::vector<std::vector<std::string>> m_calls;
};

class RevealOnTheBusTest : public GioDesktopLauncherTest {
 protected:
  void SetUp() override {
    GioDesktopLauncherTest::SetUp();
    // The test's name keeps the folders of different tests apart; they are removed together with
    // the root when the program ends.
    folder = DesktopEnvironment::root() /
             ("reveal-" + std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()));
    fs::create_directories(folder / "one");
    fs::create_directories(folder / "two");
    for (const char* name : {"one/a.txt", "one/b.txt", "two/c.txt"}) std::ofstream(folder / name) << name;
  }
  fs::path folder;
};

// The paths go one, two, one on purpose: three files in two folders must give two calls, with both
// files of "one" in the first.
TEST_F(RevealOnTheBusTest, OneShowItemsCallPerFolder) {
  FakeFileManager manager;
  ASSERT_TRUE(manager.owns_name());
  auto groups =
      plan_reveal({(folder / "one/a.txt").string(), (folder / "two/c.txt").string(), (folder / "one/b.txt").string()});
  ASSERT_TRUE(groups);
  ASSERT_TRUE(launcher->show_items(*groups));
  const std::vector<std::vector<std::string>> expected = {
      {file_uri(folder / "one/a.txt"), file_uri(folder / "one/b.txt")}, {file_uri(folder / "two/c.txt")}};
  EXPECT_EQ(manager.calls(), expected);
  // The folder fallback must not have run as well. This looks once and does not wait for a late
  // run.
  EXPECT_TRUE(recorded(0).empty());
}

// No FakeFileManager is created here, so nothing on the private bus answers ShowItems and the
// directory handler, the recorder, gets the folder.
TEST_F(RevealOnTheBusTest, WithoutAFileManagerTheFolderOpensInstead) {
  auto groups = plan_reveal({(folder / "one/a.txt").string()});
  ASSERT_TRUE(groups);
  ASSERT_TRUE(launcher->show_items(*groups));
  const auto calls = recorded(1);
  ASSERT_EQ(calls.size(), 1u);
  EXPECT_TRUE(names_file(calls[0], folder / "one"));
}

}  // namespace
}  // namespace quillbox::opener
