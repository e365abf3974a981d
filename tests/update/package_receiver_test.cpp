// SPDX-License-Identifier: MIT
// The package buffer with the signature's hash on a thread of its own, alone and inside a download
// from a loopback server: every byte hashed once and in order whatever the chunks, the failures
// as before, and the thread stopped and joined on every way out. Part of the ThreadSanitizer run
// (label concurrency).
#include <unistd.h>

#include <cstdlib>
#include <functional>
#include <numeric>
#include <stdexcept>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "base/base64.hpp"
#include "base/minisign_keys.hpp"
#include "base/minisign_signing.hpp"
#include "base/url/url.hpp"
#include "loopback_server.hpp"
#include "update/download.hpp"
#include "update/package_receiver.hpp"
#include "update/signature_verification.hpp"

namespace quillbox::update {
namespace {

constexpr std::size_t mib = 1024 * 1024;

// The test server's bytes: byte i is i % 251.
std::vector<std::byte> pattern(std::size_t count) {
  std::vector<std::byte> out(count);
  // 251 does not divide the power-of-two piece sizes, so pieces do not all begin alike: the second
  // 16 KiB piece starts with 16384 % 251 = 69, not 0. Swapped or repeated pieces therefore change
  // the content.
  for (std::size_t i = 0; i < count; ++i) out[i] = static_cast<std::byte>(i % 251);
  return out;
}

// Both members are base64 around the complete minisign text, the form in which the check and the
// update settings take them.
struct SignedPair {
  std::string signature_b64;
  std::string pubkey_b64;
};

SignedPair sign(std::span<const std::byte> bytes,
                base::MinisignAlgorithm algorithm = base::MinisignAlgorithm::prehashed) {
  // Created on the first call and kept for the whole process, so all pairs share one public key.
  static const base::MinisignSecretKey key = base::generate_minisign_key();
  // The trusted comment names version 2.0.0, the same version the tests hand to the check and put
  // in the `UpdateInfo`.
  const auto signature = base::sign_minisign(key, bytes, "timestamp:1\tversion:2.0.0", algorithm);
  // An EXPECT because the ASSERT macros return without a value and do not compile in a function
  // that has a result.
  EXPECT_TRUE(signature.has_value());
  return {base::base64_encode(base::format_minisign_signature(*signature, "test package")),
          base::base64_encode(base::format_minisign_public_key(key.public_key()))};
}

// Turns either outcome into one string, so a failed comparison prints the actual error.
std::string text_of(const UpdateResult<void>& result) { return result ? "verified" : result.error().text(); }

// Feeds `bytes` in pieces of `piece(index)` bytes and returns what the receiver hands over.
PackageBytes receive(StreamingSignatureCheck& check, std::span<const std::byte> bytes,
                     const std::function<std::size_t(std::size_t)>& piece) {
  // The receiver lives only inside this function, while `check` belongs to the caller, who asks it
  // for the verdict after the receiver has finished and been destroyed.
  PackageReceiver receiver(check);
  for (std::size_t offset = 0, index = 0; offset < bytes.size(); ++index) {
    // The last piece is cut to what is left: a 4 MiB piece for 3 MiB + 17 bytes becomes one append
    // of 3145745. `piece` must return at least 1, or the loop would not advance. Empty input skips
    // the loop, so `finish` runs without any append.
    const std::size_t length = std::min(piece(index), bytes.size() - offset);
    // The limit of 1 GiB is far above the sizes used here and plays no part in these tests.
    EXPECT_TRUE(receiver.append(bytes.subspan(offset, length), 1024 * mib).has_value());
    offset += length;
  }
  return receiver.finish();
}

TEST(PackageReceiverTest, HashesEveryByteOnceInOrder) {
  struct Case {
    const char* name;
    std::size_t size;
    std::function<std::size_t(std::size_t)> piece;
  };
  // The ragged pieces run from 1 to 204800 bytes: index 0 gives 1, index 1 gives 7920, and index
  // 26 wraps round to 205894 - 204800 + 1 = 1095. The added 1 keeps a piece from being empty.
  const Case cases[] = {
      {"one byte at a time", 300'000, [](std::size_t) { return std::size_t{1}; }},
      {"curl's pieces", 5 * mib, [](std::size_t) { return std::size_t{16 * 1024}; }},
      {"one piece larger than a slice", 3 * mib + 17, [](std::size_t) { return 4 * mib; }},
      {"ragged pieces", 9 * mib, [](std::size_t i) { return (i * 7919) % (200 * 1024) + 1; }},
      {"nothing", 0, [](std::size_t) { return std::size_t{1}; }},
  };
  for (const auto algorithm : {base::MinisignAlgorithm::prehashed, base::MinisignAlgorithm::legacy}) {
    for (const auto& c : cases) {
      SCOPED_TRACE(std::string(c.name) + (algorithm == base::MinisignAlgorithm::legacy ? ", legacy" : ""));
      const auto bytes = pattern(c.size);
      const auto pair = sign(bytes, algorithm);
      StreamingSignatureCheck check(pair.signature_b64, pair.pubkey_b64, "2.0.0");
      // Only a prehashed signature can be checked on the fly, since it covers a hash of the
      // package. A legacy one signs the bytes themselves and needs the whole buffer, yet both must
      // end in the same verdict.
      EXPECT_EQ(check.streams(), algorithm == base::MinisignAlgorithm::prehashed);
      const PackageBytes received = receive(check, bytes, c.piece);
      // Must stop the test on a mismatch: `std::equal` below reads `bytes.size()` elements from
      // `received` and would run past a shorter buffer.
      ASSERT_EQ(received.size(), bytes.size());
      EXPECT_TRUE(std::equal(bytes.begin(), bytes.end(), received.begin()));
      EXPECT_EQ(text_of(check.finish(received)), "verified");
    }
  }
}

TEST(PackageReceiverTest, OneAlteredByteFailsTheCheck) {
  // Early, on a growth boundary and late: the hash follows the buffer across every move.
  for (const std::size_t at : {std::size_t{10}, 4 * mib, 7 * mib - 1}) {
    SCOPED_TRACE(at);
    const auto original = pattern(7 * mib);
    const auto pair = sign(original);
    auto altered = original;
    // Flips the lowest bit of one byte, so byte 10 changes from 10 to 11. The length stays as
    // signed, which leaves the content as the only reason to fail.
    altered[at] ^= std::byte{1};
    StreamingSignatureCheck check(pair.signature_b64, pair.pubkey_b64, "2.0.0");
    const PackageBytes received = receive(check, altered, [](std::size_t) { return std::size_t{16 * 1024}; });
    EXPECT_EQ(text_of(check.finish(received)), "The signature verification failed");
  }
}

TEST(PackageReceiverTest, DestroyedMidwayStopsTheHashWhereItIs) {
  const auto bytes = pattern(32 * mib);
  const auto pair = sign(bytes);
  // Declared outside the block below so that it outlives the receiver working on it. The final
  // call passes the complete, correctly signed bytes and still expects a failure, because the
  // verdict has to rest on the hash of what was streamed.
  StreamingSignatureCheck check(pair.signature_b64, pair.pubkey_b64, "2.0.0");
  {
    // Half the package arrives, then the download ends: the hashing thread must stop and be
    // joined wherever it is, however far it got.
    PackageReceiver receiver(check);
    // Runs 256 times for 16 MiB. `finish` is deliberately not called, so the receiver's destructor
    // alone has to end the thread.
    for (std::size_t offset = 0; offset < bytes.size() / 2; offset += 64 * 1024) {
      ASSERT_TRUE(receiver.append(std::span(bytes).subspan(offset, 64 * 1024), 1024 * mib).has_value());
    }
  }
  // The thread is gone, so the check is the test's again; it has seen at most half.
  EXPECT_EQ(text_of(check.finish(bytes)), "The signature verification failed");
}

// download() against the loopback server while its hashing thread runs.
class OverlappedDownloadTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    // Keeps a proxy set in the environment from taking the loopback requests; the last argument
    // replaces an existing value.
    setenv("NO_PROXY", "127.0.0.1,localhost", 1);
    // One server serves all tests of this suite, and `url` needs it running because it reads the
    // port from it.
    server = new test::LoopbackServer();
  }
  static void TearDownTestSuite() {
    delete server;
    server = nullptr;
  }

  static std::string url(const std::string& path) {
    return "http://127.0.0.1:" + std::to_string(server->port()) + path;
  }

  static UpdateInfo update_for(const std::string& path, const SignedPair& pair) {
    UpdateInfo info{.version = "2.0.0",
                    .current_version = "1.0.0",
                    .date = std::nullopt,
                    .notes = std::nullopt,
                    .target = "linux-x86_64",
                    .download_url = *base::Url::parse(url(path)),
                    .signature = pair.signature_b64,
                    .raw_json = {},
                    .settings = {}};
    // The public key travels in the settings while the signature is a field of the info itself;
    // both must come from the same pair.
    info.settings.pubkey = pair.pubkey_b64;
    info.settings.no_proxy = true;
    return info;
  }

  static inline test::LoopbackServer* server = nullptr;
};

TEST_F(OverlappedDownloadTest, VerifiesWhatArrived) {
  // 6291461 bytes, so the end does not fall on a MiB boundary.
  const std::size_t size = 6 * mib + 5;
  const auto expected = pattern(size);
  std::uint64_t received = 0;
  int finished = 0;
  DownloadProgress progress;
  progress.on_chunk = [&](std::uint64_t length, std::optional<std::uint64_t> total) {
    // Fails if a chunk is reported after the finish callback has run.
    EXPECT_EQ(finished, 0);
    EXPECT_EQ(total, std::optional<std::uint64_t>(size));
    // Each call reports the length of its own chunk, not a running total, so the sum has to reach
    // `size`.
    received += length;
  };
  progress.on_finished = [&] { ++finished; };
  for (const auto algorithm : {base::MinisignAlgorithm::prehashed, base::MinisignAlgorithm::legacy}) {
    // Both runs share the callbacks, which hold these counters by reference, so they start again
    // at zero.
    received = 0;
    finished = 0;
    const auto bytes = download(update_for("/fixed/" + std::to_string(size), sign(expected, algorithm)), progress);
    ASSERT_TRUE(bytes.has_value()) << bytes.error().text();
    ASSERT_EQ(bytes->size(), size);
    EXPECT_TRUE(std::equal(expected.begin(), expected.end(), bytes->begin()));
    EXPECT_EQ(received, size);
    EXPECT_EQ(finished, 1);
  }
}

TEST_F(OverlappedDownloadTest, FailuresMidwayKeepTheirTexts) {
  // Signs 8388608 bytes, the length named in the truncated request.
  const auto pair = sign(pattern(8 * mib));
  struct Case {
    const char* name;
    std::string path;
    std::uint64_t limit;
    std::string error;
  };
  // The limit of 4 MiB is the 4194304 in the second error text. The third body is one byte shorter
  // than the signed one but arrives complete, so the transfer succeeds and only the signature
  // check can refuse it.
  const Case cases[] = {
      {"body cut short", "/truncated/8388608", default_max_package_bytes,
       UpdateError::http_client("request or response body error for url (" + url("/truncated/8388608") + ")").text()},
      {"past the limit", "/endless?size=65536", 4 * mib,
       UpdateError::network("Download refused: the package is larger than the limit of 4194304 bytes").text()},
      {"other bytes", "/fixed/8388607", default_max_package_bytes, "The signature verification failed"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto info = update_for(c.path, pair);
    info.settings.max_package_bytes = c.limit;
    const auto bytes = download(info, {});
    ASSERT_FALSE(bytes.has_value());
    EXPECT_EQ(bytes.error().text(), c.error);
  }
}

TEST_F(OverlappedDownloadTest, ProgressCallbackThatThrowsLeavesNoThreadBehind) {
  const auto pair = sign(pattern(8 * mib));
  std::uint64_t received = 0;
  DownloadProgress progress;
  progress.on_chunk = [&](std::uint64_t length, std::optional<std::uint64_t>) {
    received += length;
    // Thrown after a little over 3 of 8 MiB, while data is still due. The exception has to leave
    // `download` with its type intact, which means the receiver is torn down during unwinding.
    if (received > 3 * mib) throw std::runtime_error("stopped by the caller");
  };
  EXPECT_THROW((void)download(update_for("/fixed/8388608", pair), progress), std::runtime_error);
}

}  // namespace
}  // namespace quillbox::update
