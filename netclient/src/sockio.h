#pragma once
// Blocking writes for the clients that speak over a plain socket.
#include <sys/socket.h>

#include <cerrno>
#include <cstddef>

namespace nc {

// Sends all `len` bytes, going on after a signal; false when the socket fails
// or the peer has gone (without a SIGPIPE).
inline bool SendAll(int fd, const char* data, size_t len) {
  while (len > 0) {
    const ssize_t n = ::send(fd, data, len, MSG_NOSIGNAL);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    data += n;
    len -= static_cast<size_t>(n);
  }
  return true;
}

}  // namespace nc
