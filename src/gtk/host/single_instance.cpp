// SPDX-License-Identifier: MIT
// The claim is an flock on a file in a folder of the user's alone (the kernel drops it when the
// holder dies, so a crashed instance never blocks the next start); later starts reach the
// holder through a Unix-domain socket beside it. Whatever arrives on that socket is treated as
// hostile: only the user's own processes are heard, reads are bounded and anything but the
// exact activate line is dropped.
#include "host/single_instance.hpp"

#include <fcntl.h>
#include <glib-unix.h>
#include <glib.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <map>
#include <optional>
#include <string>
#include <system_error>
#include <thread>
#include <utility>

namespace quillbox::host {
namespace instance_claim {

// An owned file descriptor.
class Fd {
 public:
  Fd() = default;
  explicit Fd(int fd) : m_fd(fd) {}
  Fd(Fd&& other) noexcept : m_fd(std::exchange(other.m_fd, -1)) {}
  Fd& operator=(Fd&& other) noexcept {
    if (this != &other) {
      reset();
      m_fd = std::exchange(other.m_fd, -1);
    }
    return *this;
  }
  ~Fd() { reset(); }
  Fd(const Fd&) = delete;
  Fd& operator=(const Fd&) = delete;
  int get() const { return m_fd; }
  explicit operator bool() const { return m_fd >= 0; }
  void reset() {
    if (m_fd >= 0) close(m_fd);
    m_fd = -1;
  }

 private:
  int m_fd = -1;
};

}  // namespace instance_claim

namespace {

using instance_claim::Fd;

using namespace std::chrono_literals;

// How many later starts may be heard at once, how much each may send and for how long.
constexpr std::size_t max_pending_peers = 4;
constexpr std::size_t max_message_bytes = 16;
constexpr guint peer_timeout_ms = 2000;
// How long a later start keeps trying to reach a first one that holds the claim but does not
// listen yet (it is still starting).
constexpr auto connect_patience = 3s;

std::string instance_errno_text(int code) { return std::error_code(code, std::generic_category()).message(); }

// `folder` exists as a real folder of this user that no one else may enter; made when missing.
bool private_folder_ready(const std::filesystem::path& folder) {
  std::error_code ignored;
  std::filesystem::create_directories(folder.parent_path(), ignored);
  if (mkdir(folder.c_str(), 0700) != 0 && errno != EEXIST) return false;
  struct stat info {};
  if (lstat(folder.c_str(), &info) != 0 || !S_ISDIR(info.st_mode) || info.st_uid != getuid()) return false;
  if ((info.st_mode & 077) != 0 && chmod(folder.c_str(), 0700) != 0) return false;
  return true;
}

// The per-user runtime folder, when the session names a usable one.
std::optional<std::filesystem::path> runtime_folder() {
  const char* value = std::getenv("XDG_RUNTIME_DIR");
  if (!value || !*value || value[0] != '/') return std::nullopt;
  struct stat info {};
  if (stat(value, &info) != 0 || !S_ISDIR(info.st_mode) || info.st_uid != getuid() || (info.st_mode & 077) != 0)
    return std::nullopt;
  return std::filesystem::path(value);
}

// The socket's address: its path, or, when that is too long for an address (a deep profile),
// the same file reached through the process's descriptor of its folder.
std::optional<sockaddr_un> socket_address(const std::filesystem::path& path, int folder_fd) {
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  std::string text = path.string();
  if (text.size() >= sizeof(address.sun_path) && folder_fd >= 0) {
    text = "/proc/self/fd/" + std::to_string(folder_fd) + "/" + path.filename().string();
  }
  if (text.size() >= sizeof(address.sun_path)) return std::nullopt;
  std::memcpy(address.sun_path, text.c_str(), text.size() + 1);
  return address;
}

bool peer_is_this_user(int fd) {
  ucred peer{};
  socklen_t size = sizeof(peer);
  return getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &peer, &size) == 0 && size == sizeof(peer) && peer.uid == getuid();
}

// A later start: tells the holder to come to the front. Gives up quietly; the start ends anyway.
void ask_holder_to_activate(const std::optional<sockaddr_un>& address) {
  if (!address) return;
  const auto deadline = std::chrono::steady_clock::now() + connect_patience;
  for (;;) {
    Fd fd(socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0));
    if (!fd) return;
    if (connect(fd.get(), reinterpret_cast<const sockaddr*>(&*address), sizeof(*address)) == 0) {
      if (!peer_is_this_user(fd.get())) return;
      const timeval bound{1, 0};
      setsockopt(fd.get(), SOL_SOCKET, SO_SNDTIMEO, &bound, sizeof(bound));
      (void)send(fd.get(), SingleInstance::activate_line.data(), SingleInstance::activate_line.size(), MSG_NOSIGNAL);
      return;
    }
    if ((errno != ECONNREFUSED && errno != ENOENT && errno != EAGAIN) || std::chrono::steady_clock::now() >= deadline)
      return;
    std::this_thread::sleep_for(50ms);
  }
}

}  // namespace

struct SingleInstance::Impl {
  Fd folder;
  Fd lock;
  Fd listener;
  std::filesystem::path socket_path;
  guint accept_source = 0;
  std::function<void()> activate;

  struct Peer {
    Fd fd;
    std::string received;
    guint read_source = 0;
    guint timeout_source = 0;
  };
  std::map<int, Peer> peers;  // by descriptor

  ~Impl() {
    for (auto& [fd, peer] : peers) remove_sources(peer);
    if (accept_source) g_source_remove(accept_source);
    if (listener) unlink(socket_path.c_str());
  }

  static void remove_sources(Peer& peer) {
    if (peer.read_source) g_source_remove(peer.read_source);
    if (peer.timeout_source) g_source_remove(peer.timeout_source);
    peer.read_source = peer.timeout_source = 0;
  }

  void drop(int fd) {
    auto found = peers.find(fd);
    if (found == peers.end()) return;
    remove_sources(found->second);
    peers.erase(found);
  }

  static gboolean on_accept(gint, GIOCondition, gpointer data) {
    auto* self = static_cast<Impl*>(data);
    for (;;) {
      Fd fd(accept4(self->listener.get(), nullptr, nullptr, SOCK_CLOEXEC | SOCK_NONBLOCK));
      if (!fd) break;
      if (!peer_is_this_user(fd.get()) || self->peers.size() >= max_pending_peers) continue;
      const int key = fd.get();
      Peer& peer = self->peers[key];
      peer.fd = std::move(fd);
      peer.read_source = g_unix_fd_add(key, static_cast<GIOCondition>(G_IO_IN | G_IO_HUP | G_IO_ERR), &on_peer, self);
      peer.timeout_source = g_timeout_add_full(G_PRIORITY_DEFAULT, peer_timeout_ms, &on_peer_timeout,
                                               new PeerKey{self, key}, &free_peer_key);
    }
    return G_SOURCE_CONTINUE;
  }

  static gboolean on_peer(gint fd, GIOCondition, gpointer data) {
    auto* self = static_cast<Impl*>(data);
    auto found = self->peers.find(fd);
    if (found == self->peers.end()) return G_SOURCE_REMOVE;
    Peer& peer = found->second;
    char buffer[max_message_bytes];
    const ssize_t got = read(fd, buffer, max_message_bytes - peer.received.size());
    if (got < 0 && (errno == EAGAIN || errno == EINTR)) return G_SOURCE_CONTINUE;
    if (got > 0) peer.received.append(buffer, static_cast<std::size_t>(got));
    const std::string_view wanted = activate_line;
    const bool complete = peer.received == wanted;
    const bool on_track = wanted.starts_with(peer.received) && !complete;
    if (got > 0 && on_track) return G_SOURCE_CONTINUE;
    // The source is removed by returning; the timeout goes with the peer.
    peer.read_source = 0;
    self->drop(fd);
    if (complete && self->activate) self->activate();
    return G_SOURCE_REMOVE;
  }

  struct PeerKey {
    Impl* self;
    int fd;
  };
  static void free_peer_key(gpointer data) { delete static_cast<PeerKey*>(data); }

  static gboolean on_peer_timeout(gpointer data) {
    const auto [self, fd] = *static_cast<PeerKey*>(data);
    auto found = self->peers.find(fd);
    if (found != self->peers.end()) {
      found->second.timeout_source = 0;
      self->drop(fd);
    }
    return G_SOURCE_REMOVE;
  }
};

SingleInstance::SingleInstance(std::unique_ptr<Impl> impl) : m_impl(std::move(impl)) {}

SingleInstance::~SingleInstance() = default;

result<std::unique_ptr<SingleInstance>> SingleInstance::claim(const std::string& name,
                                                              const std::filesystem::path& private_folder) {
  std::filesystem::path folder;
  if (auto runtime = runtime_folder(); runtime && private_folder_ready(*runtime / name)) {
    folder = *runtime / name;
  } else if (private_folder_ready(private_folder)) {
    folder = private_folder;
  } else {
    return fail("no private folder for the instance claim: " + private_folder.string());
  }

  auto impl = std::make_unique<Impl>();
  impl->lock = Fd(open((folder / "lock").c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600));
  if (!impl->lock) return fail("cannot open the instance lock: " + instance_errno_text(errno));
  impl->socket_path = folder / "socket";
  impl->folder = Fd(open(folder.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC | O_NOFOLLOW));
  const auto address = socket_address(impl->socket_path, impl->folder.get());
  if (flock(impl->lock.get(), LOCK_EX | LOCK_NB) != 0) {
    if (errno != EWOULDBLOCK) return fail("cannot lock the instance: " + instance_errno_text(errno));
    ask_holder_to_activate(address);
    return std::unique_ptr<SingleInstance>();
  }

  // Ours now: a socket left here belongs to an instance that has died.
  if (address) {
    unlink(impl->socket_path.c_str());
    Fd listener(socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0));
    if (listener && bind(listener.get(), reinterpret_cast<const sockaddr*>(&*address), sizeof(*address)) == 0) {
      // The folder already keeps others out; the socket says so too.
      (void)chmod(impl->socket_path.c_str(), 0600);
      if (listen(listener.get(), static_cast<int>(max_pending_peers)) == 0) impl->listener = std::move(listener);
    }
  }
  // Without a socket (its path too long for one) the claim still holds; later starts then end
  // without bringing the window forward.
  if (impl->listener) impl->accept_source = g_unix_fd_add(impl->listener.get(), G_IO_IN, &Impl::on_accept, impl.get());
  return std::unique_ptr<SingleInstance>(new SingleInstance(std::move(impl)));
}

void SingleInstance::on_activation(std::function<void()> activate) { m_impl->activate = std::move(activate); }

}  // namespace quillbox::host
