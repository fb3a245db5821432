#pragma once
// Local servers for the network client's tests: an HTTP server (cpp-httplib)
// and a bare TCP server for exchanges that need exact bytes. Both listen on
// 127.0.0.1 only.
#include <arpa/inet.h>
#include <httplib.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/time.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace nctest {

// An HTTP server on a free port of 127.0.0.1, stopped by the destructor.
class HttpServer {
 public:
  httplib::Server svr;

  void Start() {
    port_ = svr.bind_to_any_port("127.0.0.1");
    th_ = std::thread([this] { svr.listen_after_bind(); });
    for (int i = 0; i < 500 && !svr.is_running(); ++i)
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  ~HttpServer() {
    svr.stop();
    if (th_.joinable()) th_.join();
  }
  int Port() const { return port_; }
  std::string Url(const std::string& path) const {
    return "http://127.0.0.1:" + std::to_string(port_) + path;
  }

 private:
  int port_ = 0;
  std::thread th_;
};

// A port on 127.0.0.1 that nothing listens on (bound, then released).
inline int FreePort() {
  int fd = ::socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  ::bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a);
  socklen_t l = sizeof a;
  ::getsockname(fd, reinterpret_cast<sockaddr*>(&a), &l);
  ::close(fd);
  return ntohs(a.sin_port);
}

// A TCP server that accepts up to `connections` clients one after another
// and runs `handler` on each (the socket has 5-second time-outs).
class SocketServer {
 public:
  using Handler = std::function<void(int fd, int index)>;

  SocketServer(Handler h, int connections = 1) : handler_(std::move(h)), max_(connections) {
    lfd_ = ::socket(AF_INET, SOCK_STREAM, 0);
    int one = 1;
    setsockopt(lfd_, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ::bind(lfd_, reinterpret_cast<sockaddr*>(&a), sizeof a);
    ::listen(lfd_, 8);
    socklen_t l = sizeof a;
    ::getsockname(lfd_, reinterpret_cast<sockaddr*>(&a), &l);
    port_ = ntohs(a.sin_port);
    th_ = std::thread([this] { Run(); });
  }
  ~SocketServer() { Stop(); }
  void Stop() {
    stop_ = true;
    if (th_.joinable()) th_.join();
    if (lfd_ >= 0) ::close(lfd_);
    lfd_ = -1;
  }
  int Port() const { return port_; }
  int Accepted() const { return accepted_; }

 private:
  void Run() {
    auto until = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (!stop_ && accepted_ < max_ && std::chrono::steady_clock::now() < until) {
      pollfd p{lfd_, POLLIN, 0};
      if (::poll(&p, 1, 50) <= 0) continue;
      int fd = ::accept(lfd_, nullptr, nullptr);
      if (fd < 0) continue;
      timeval tv{5, 0};
      setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &tv, sizeof tv);
      setsockopt(fd, SOL_SOCKET, SO_SNDTIMEO, &tv, sizeof tv);
      int index = accepted_++;
      handler_(fd, index);
      ::close(fd);
    }
  }

  Handler handler_;
  int max_;
  int lfd_ = -1;
  int port_ = 0;
  std::atomic<bool> stop_{false};
  std::atomic<int> accepted_{0};
  std::thread th_;
};

inline bool WriteAll(int fd, const std::string& s) {
  size_t off = 0;
  while (off < s.size()) {
    ssize_t n = ::send(fd, s.data() + off, s.size() - off, MSG_NOSIGNAL);
    if (n <= 0) return false;
    off += size_t(n);
  }
  return true;
}

// Reads up to and including `end`; returns what came when the peer stopped.
inline std::string ReadUntil(int fd, const std::string& end) {
  std::string s;
  char c;
  while (s.size() < end.size() || s.compare(s.size() - end.size(), end.size(), end) != 0) {
    if (::recv(fd, &c, 1, 0) != 1) break;
    s += c;
  }
  return s;
}

inline std::string ReadExact(int fd, size_t n) {
  std::string s(n, '\0');
  size_t off = 0;
  while (off < n) {
    ssize_t r = ::recv(fd, s.data() + off, n - off, 0);
    if (r <= 0) break;
    off += size_t(r);
  }
  s.resize(off);
  return s;
}

// Collects failed expectations of a server thread for the test to check.
class Problems {
 public:
  void Expect(bool ok, const std::string& what) {
    if (ok) return;
    std::lock_guard<std::mutex> g(mu_);
    list_.push_back(what);
  }
  std::vector<std::string> List() const {
    std::lock_guard<std::mutex> g(mu_);
    return list_;
  }

 private:
  mutable std::mutex mu_;
  std::vector<std::string> list_;
};

}  // namespace nctest
