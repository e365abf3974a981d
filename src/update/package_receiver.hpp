// SPDX-License-Identifier: MIT
#pragma once
// The package buffer while a download fills it, with the signature's hash following the bytes on
// a thread of its own.

#include <condition_variable>
#include <cstddef>
#include <mutex>
#include <span>
#include <thread>

#include "base/result.hpp"
#include "update/package_bytes.hpp"
#include "update/signature_verification.hpp"

namespace quillbox::update {

// Receiving and hashing each take about as long as the other on a fast link, so the hash of a
// prehashed signature runs beside the transfer instead of after every chunk: the receiving thread
// appends, the hashing thread feeds `check` with what has been appended, in order, from the
// buffer itself. A receiver far ahead of the hash waits for it, so that little is left to hash
// after the last byte. When `check` has nothing to stream (a legacy signature, a malformed pair) no
// thread is started; when no thread can be started, each chunk is hashed as it is appended.
// Thread: the methods on the one receiving thread; `check` belongs to the hashing thread until
// finish() returns or the receiver is destroyed.
class PackageReceiver {
 public:
  explicit PackageReceiver(StreamingSignatureCheck& check);
  // Stops the hashing thread where it is and waits for it; the bytes are dropped.
  ~PackageReceiver();
  PackageReceiver(const PackageReceiver&) = delete;
  PackageReceiver& operator=(const PackageReceiver&) = delete;

  // Appends `chunk` as PackageBytes::append does (growing geometrically up to `ceiling`) and hands
  // it to the hash; blocks while the hash is far behind. Fails, keeping what it holds, when the system has no memory
  // left.
  result<void> append(std::span<const std::byte> chunk, std::size_t ceiling);
  // Waits until every appended byte is hashed, ends the hashing thread and hands the buffer over;
  // `check` is then the caller's again. Call once.
  PackageBytes finish();

 private:
  enum class Stop { no, when_hashed, now };

  void hash_appended();
  void stop(Stop how);

  StreamingSignatureCheck& m_check;
  PackageBytes m_bytes;  // data pointer written only under m_mutex while the hasher is outside it
  std::mutex m_mutex;
  std::condition_variable m_more;      // for the hasher: bytes to hash, or a stop
  std::condition_variable m_released;  // for the receiver: the hasher left the buffer
  // Guarded by m_mutex:
  std::size_t m_appended = 0;  // bytes the hasher may read
  std::size_t m_hashed = 0;
  bool m_hashing = false;       // the hasher is reading the buffer outside the lock
  bool m_hasher_waits = false;  // the hasher sleeps on m_more
  bool m_receiver_waits = false;
  Stop m_stop = Stop::no;
  std::thread m_hasher;
};

}  // namespace quillbox::update
