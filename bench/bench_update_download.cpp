// SPDX-License-Identifier: MIT
// The update download against the curl command-line tool, both fetching the same package from a
// loopback HTTP server in the same run: throughput of a 256 MiB package, peak memory of a
// process that does nothing but the download and its signature check, and the time from the last
// byte to the verified package for a 100 MiB package. Packages are signed with Debian's minisign
// under a key pair made for this run.
//
// Usage: bench_update_download <work dir> [--rounds N]
//        bench_update_download --child <url> <signature file> <public key file>
//          (one download; prints "download_ms finish_to_verified_ms vmhwm_kib rss_before_kib")
//        bench_update_download --libcurl-child <url>
//          (a plain libcurl loop that keeps the body in memory; prints "download_ms bytes")
#include <curl/curl.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "base/base64.hpp"
#include "base/url/url.hpp"
#include "support/child_process.hpp"
#include "support/loopback_http_server.hpp"
#include "support/report_row.hpp"
#include "update/download.hpp"

namespace {

using namespace quillbox::bench;
namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

constexpr std::uint64_t mib = 1024 * 1024;

std::string read_file(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

// The field must include its colon, because it is matched as a line prefix and the number is
// parsed right behind it. strtoull skips the padding and stops at the unit: "VmHWM:   280000 kB"
// gives 280000. A missing field gives 0.
std::uint64_t status_kib(const char* field) {
  std::ifstream in("/proc/self/status");
  for (std::string line; std::getline(in, line);) {
    if (line.rfind(field, 0) == 0) return std::strtoull(line.c_str() + std::string(field).size(), nullptr, 10);
  }
  return 0;
}

double ms_since(Clock::time_point start, Clock::time_point end) {
  return std::chrono::duration<double, std::milli>(end - start).count();
}

// Runs in a process of its own because VmHWM is a high-water mark for the whole process life: a
// second download, or the package generator, would blur the figure.
int child_main(const std::string& url, const fs::path& signature_file, const fs::path& pubkey_file) {
  quillbox::update::UpdateInfo info{.version = "9.9.9",
                                    .current_version = "1.0.0",
                                    .date = std::nullopt,
                                    .notes = std::nullopt,
                                    .target = "linux-x86_64",
                                    .download_url = *quillbox::base::Url::parse(url),
                                    .signature = read_file(signature_file),
                                    .raw_json = {},
                                    .settings = {}};
  info.settings.product_name = "Quillbox";
  info.settings.pubkey = read_file(pubkey_file);
  info.settings.no_proxy = true;
  // Taken after the key and signature are loaded, so that the parent can show what the process
  // held before the first byte arrived.
  const std::uint64_t rss_before = status_kib("VmRSS:");

  // Stays at the clock's epoch until on_finished runs; the second printed figure means something
  // only once that callback has set it.
  Clock::time_point finished{};
  quillbox::update::DownloadProgress progress;
  progress.on_chunk = [](std::uint64_t, std::optional<std::uint64_t>) {};
  progress.on_finished = [&] { finished = Clock::now(); };
  const auto start = Clock::now();
  const auto bytes = quillbox::update::download(info, progress);
  const auto end = Clock::now();
  if (!bytes) {
    std::fprintf(stderr, "download failed: %s\n", bytes.error().text().c_str());
    return 1;
  }
  // own_download reads these four numbers back by position, so their order must match its
  // extractions. Nothing else may go to stdout.
  std::printf("%.3f %.3f %llu %llu\n", ms_since(start, end), ms_since(finished, end),
              static_cast<unsigned long long>(status_kib("VmHWM:")), static_cast<unsigned long long>(rss_before));
  return 0;
}

// The second baseline: the least a program can do to hold a download in memory with libcurl.
// Memory that is touched for the first time is expensive on some virtual machines; curl writing
// to /dev/null never pays that, this loop pays it as the update download does.
int libcurl_child_main(const std::string& url) {
  // Starts empty with no reserve, so the measured time includes the regrowing and copying of the
  // vector.
  std::vector<char> body;
  CURL* easy = curl_easy_init();
  curl_easy_setopt(easy, CURLOPT_URL, url.c_str());
  // An empty string turns proxies off, even one set in the environment; the curl run gets the same
  // from --noproxy.
  curl_easy_setopt(easy, CURLOPT_PROXY, "");
  curl_easy_setopt(easy, CURLOPT_WRITEDATA, &body);
  // The plus turns the lambda into a plain function pointer, which a variadic call such as
  // curl_easy_setopt needs. Returning any count other than size * count would make libcurl abort
  // the transfer.
  curl_easy_setopt(easy, CURLOPT_WRITEFUNCTION, +[](char* data, std::size_t size, std::size_t count, void* user) {
    auto* out = static_cast<std::vector<char>*>(user);
    out->insert(out->end(), data, data + size * count);
    return size * count;
  });
  const auto start = Clock::now();
  const CURLcode code = curl_easy_perform(easy);
  const auto end = Clock::now();
  curl_easy_cleanup(easy);
  // An HTTP error status still counts as CURLE_OK here, since CURLOPT_FAILONERROR is not set. The
  // byte count printed below lets libcurl_download_ms reject such a reply.
  if (code != CURLE_OK) {
    std::fprintf(stderr, "libcurl: %s\n", curl_easy_strerror(code));
    return 1;
  }
  std::printf("%.3f %zu\n", ms_since(start, end), body.size());
  return 0;
}

// Fills the file with xorshift output, repeatable for a given seed. The seed must not be 0, as the
// generator would then yield only zeros. Whole 1 MiB blocks are written, so a size of 1.5 MiB
// would give a 2 MiB file; callers pass multiples of mib.
void write_package(const fs::path& path, std::uint64_t size, std::uint64_t seed) {
  std::vector<std::uint64_t> block(mib / 8);
  std::ofstream out(path, std::ios::binary);
  std::uint64_t state = seed;
  for (std::uint64_t written = 0; written < size; written += mib) {
    for (auto& word : block) {
      state ^= state << 13;
      state ^= state >> 7;
      state ^= state << 17;
      word = state;
    }
    out.write(reinterpret_cast<const char*>(block.data()), static_cast<std::streamsize>(mib));
  }
}

// Goes through the shell, which the output redirections in the commands need.
void run(const std::string& command) {
  if (std::system(command.c_str()) != 0) throw std::runtime_error("failed: " + command);
}

std::string run_capture(const std::vector<std::string>& argv, const fs::path& out) {
  const pid_t pid = start_child(argv, {.environment = {}, .stdout_path = out.string(), .stderr_path = out.string() + ".err"});
  const auto code = wait_child(pid, std::chrono::minutes(5));
  // With no exit code the child is stopped here, and the next check throws as well, because an
  // empty optional compares unequal to 0.
  if (!code) stop_child(pid);
  if (code != 0) throw std::runtime_error(argv[0] + " failed: " + read_file(out.string() + ".err"));
  return read_file(out);
}

struct OwnRun {
  double download_ms = 0;
  double finish_to_verified_ms = 0;
  std::uint64_t vmhwm_kib = 0;
  std::uint64_t rss_before_kib = 0;
};

// Expects <name>.sig.b64 and key.pub.b64 in dir, so main must have signed the package before the
// first call.
OwnRun own_download(const std::string& self, const std::string& url, const fs::path& dir, const std::string& name) {
  std::istringstream fields(run_capture({self, "--child", url, (dir / (name + ".sig.b64")).string(), (dir / "key.pub.b64").string()},
                                        dir / "child.out"));
  OwnRun out;
  fields >> out.download_ms >> out.finish_to_verified_ms >> out.vmhwm_kib >> out.rss_before_kib;
  return out;
}

// The body goes to /dev/null, which leaves only the two -w numbers on stdout. curl reports
// seconds, so 0.5 becomes 500 ms. The size check keeps a short error reply from passing as a very
// fast download.
double curl_download_ms(const std::string& url, const fs::path& dir, std::uint64_t size) {
  std::istringstream fields(run_capture({"curl", "-s", "--noproxy", "*", "-o", "/dev/null", "-w", "%{time_total} %{size_download}", url},
                                        dir / "curl.out"));
  double seconds = 0;
  std::uint64_t received = 0;
  fields >> seconds >> received;
  if (received != size) throw std::runtime_error("curl received " + std::to_string(received) + " bytes");
  return seconds * 1000;
}

double libcurl_download_ms(const std::string& self, const std::string& url, const fs::path& dir, std::uint64_t size) {
  std::istringstream fields(run_capture({self, "--libcurl-child", url}, dir / "libcurl.out"));
  double ms = 0;
  std::uint64_t received = 0;
  fields >> ms >> received;
  if (received != size) throw std::runtime_error("the libcurl loop received " + std::to_string(received) + " bytes");
  return ms;
}

// Needs at least one value. For an even count it takes the upper of the middle two: with 4 values,
// index 2, the third smallest.
double median(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  return values[values.size() / 2];
}

}  // namespace

int main(int argc, char** argv) {
  // The child modes come first, since their arguments would otherwise be taken for a work
  // directory.
  if (argc == 5 && std::string(argv[1]) == "--child") return child_main(argv[2], argv[3], argv[4]);
  if (argc == 3 && std::string(argv[1]) == "--libcurl-child") return libcurl_child_main(argv[2]);
  if (argc < 2) {
    std::fprintf(stderr, "usage: %s <work dir> [--rounds N]\n", argv[0]);
    return 2;
  }
  const fs::path dir = argv[1];
  // Recognised only straight after the work directory. atoi gives 0 for text that is no number,
  // and the lower bound of 1 keeps median from getting an empty list.
  const int rounds = argc >= 4 && std::string(argv[2]) == "--rounds" ? std::max(1, std::atoi(argv[3])) : 3;
  // The resolved path of the running binary lets the children start the same program, however
  // argv[0] was spelled.
  const std::string self = fs::canonical("/proc/self/exe").string();
  try {
    // Whatever the work directory held is deleted, here and again after the last row. After an
    // exception it stays, with the children's .err files.
    fs::remove_all(dir);
    fs::create_directories(dir / "www");
    const std::string d = dir.string();
    // A throwaway key pair without a password, made for this run and deleted with its folder.
    run("minisign -G -W -f -p " + d + "/key.pub -s " + d + "/key.sec >/dev/null");
    // The temporary stream closes at the end of the statement, so the file is complete before a
    // child reads it.
    std::ofstream(dir / "key.pub.b64") << quillbox::base::base64_encode(read_file(dir / "key.pub"));
    const std::vector<std::pair<std::string, std::uint64_t>> packages{{"package-256", 256 * mib}, {"package-100", 100 * mib}};
    for (const auto& [name, size] : packages) {
      const fs::path file = dir / "www" / (name + ".bin");
      // Adding the size gives each package its own seed and so different content.
      write_package(file, size, 0x9E3779B97F4A7C15ull + size);
      run("minisign -S -s " + d + "/key.sec -m " + file.string() + " -x " + d + "/" + name + ".minisig -t 'bench package' >/dev/null");
      std::ofstream(dir / (name + ".sig.b64")) << quillbox::base::base64_encode(read_file(dir / (name + ".minisig")));
    }

    // Port 0 lets the system choose a free port, read back below. Only www is served; keys and
    // signatures lie one level above it.
    LoopbackHttpServer server(0, [&](const HttpRequest& request) { return file_response(dir / "www", request.path); });
    const std::string base = "http://127.0.0.1:" + std::to_string(server.port()) + "/";

    std::vector<double> own_ms, curl_ms, libcurl_ms;
    std::uint64_t peak_kib = 0, rss_before_kib = 0;
    // The three programs take turns within each round, so that a drift in machine load touches
    // them all.
    for (int i = 0; i < rounds; ++i) {
      curl_ms.push_back(curl_download_ms(base + "package-256.bin", dir, 256 * mib));
      libcurl_ms.push_back(libcurl_download_ms(self, base + "package-256.bin", dir, 256 * mib));
      const auto own = own_download(self, base + "package-256.bin", dir, "package-256");
      own_ms.push_back(own.download_ms);
      peak_kib = std::max(peak_kib, own.vmhwm_kib);
      rss_before_kib = own.rss_before_kib;
    }
    // 256 MiB is 268.4 MB, so a median of 500 ms gives about 537 MB/s. The time of the own
    // download includes the signature check, which neither baseline does.
    const double own_mbs = 256 * mib / 1e6 / (median(own_ms) / 1000);
    const double curl_mbs = 256 * mib / 1e6 / (median(curl_ms) / 1000);
    report_row("update download 256 MiB throughput", fixed(own_mbs, 0) + " MB/s", fixed(curl_mbs, 0) + " MB/s (curl)",
               own_mbs / curl_mbs, ">= 0.90x", own_mbs / curl_mbs >= 0.9);
    const double libcurl_mbs = 256 * mib / 1e6 / (median(libcurl_ms) / 1000);
    report_row("update download 256 MiB throughput", fixed(own_mbs, 0) + " MB/s", fixed(libcurl_mbs, 0) + " MB/s (libcurl to memory)",
               own_mbs / libcurl_mbs, ">= 0.90x", own_mbs / libcurl_mbs >= 0.9);
    // The package itself plus 16 MiB for everything else in the process: 272 * 1024 = 278528 KiB.
    // It is held against the worst round, not the median.
    const std::uint64_t limit_kib = (256 + 16) * 1024;
    report_row("update download peak memory (VmHWM)", fixed(static_cast<double>(peak_kib) / 1024, 1) + " MiB",
               fixed(static_cast<double>(rss_before_kib) / 1024, 1) + " MiB before", NAN, "<= 272 MiB", peak_kib <= limit_kib);

    std::vector<double> finish_ms;
    for (int i = 0; i < rounds; ++i) {
      finish_ms.push_back(own_download(self, base + "package-100.bin", dir, "package-100").finish_to_verified_ms);
    }
    const double finish = median(finish_ms);
    report_row("update last byte to verified (100 MiB)", fixed(finish, 2) + " ms", "", NAN, "<= 50 ms", finish <= 50);
    fs::remove_all(dir);
  } catch (const std::exception& failure) {
    report_row("update download benchmark", std::string("failed: ") + failure.what(), "", NAN, "", false);
    return 1;
  }
  // Reached also when a target was missed: that shows only in the flag passed to report_row, while
  // exit status 1 means a step threw.
  return 0;
}
