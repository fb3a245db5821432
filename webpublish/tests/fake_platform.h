#pragma once
// A fake of the online platform for tests: an HTTP server on 127.0.0.1 that
// reads every request itself (GETs carry JSON bodies, which cpp-httplib's
// server drops), records it and answers from a handler the test sets. Both
// API bases of deploy.ini point at it (see UseFakePlatform).
#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/time.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cctype>
#include <cstdlib>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace wptest {

struct FakeRequest {
  std::string method;
  std::string path;
  std::vector<std::pair<std::string, std::string>> headers;  // names lower-case
  std::string body;

  std::string Header(const std::string& name) const {
    for (const auto& [k, v] : headers)
      if (k == name) return v;
    return {};
  }
};

struct FakeReply {
  int status = 200;
  std::string body;
  std::string contentType = "application/json";
  bool withLength = true;  // false: no Content-Length, the body ends with the connection
  // Misbehaving servers. `filler` bytes of 'x' follow the body (counted in
  // the length), written as long as the client reads; `stall`: after the
  // headers nothing comes until the client leaves; `paceBytes` every
  // `paceMs` ms: the body trickles.
  int64_t filler = 0;
  bool stall = false;
  size_t paceBytes = 0;
  int paceMs = 0;
};

class FakePlatform {
 public:
  using Handler = std::function<FakeReply(const FakeRequest&, int index)>;

  FakePlatform() {
    lfd_ = ::socket(AF_INET, SOCK_STREAM, 0);
    int one = 1;
    setsockopt(lfd_, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ::bind(lfd_, reinterpret_cast<sockaddr*>(&a), sizeof a);
    ::listen(lfd_, 16);
    socklen_t l = sizeof a;
    ::getsockname(lfd_, reinterpret_cast<sockaddr*>(&a), &l);
    port_ = ntohs(a.sin_port);
    th_ = std::thread([this] { Run(); });
  }
  ~FakePlatform() {
    stop_ = true;
    if (th_.joinable()) th_.join();
    ::close(lfd_);
  }

  std::string Base() const { return "http://127.0.0.1:" + std::to_string(port_); }

  void SetHandler(Handler h) {
    std::lock_guard<std::mutex> g(mu_);
    handler_ = std::move(h);
  }
  // Answers every request with the bodies in turn (the last one repeats).
  void Answer(std::vector<std::string> bodies) {
    SetHandler([bodies](const FakeRequest&, int i) {
      FakeReply r;
      r.body = bodies.empty() ? "" : bodies[std::min<size_t>(size_t(i), bodies.size() - 1)];
      return r;
    });
  }
  std::vector<FakeRequest> Requests() const {
    std::lock_guard<std::mutex> g(mu_);
    return requests_;
  }
  size_t Count() const {
    std::lock_guard<std::mutex> g(mu_);
    return requests_.size();
  }

 private:
  void Run() {
    while (!stop_) {
      pollfd p{lfd_, POLLIN, 0};
      if (::poll(&p, 1, 20) <= 0) continue;
      int fd = ::accept(lfd_, nullptr, nullptr);
      if (fd < 0) continue;
      timeval tv{5, 0};
      setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &tv, sizeof tv);
      setsockopt(fd, SOL_SOCKET, SO_SNDTIMEO, &tv, sizeof tv);
      Serve(fd);
      ::close(fd);
    }
  }

  static bool WriteAll(int fd, const std::string& s) {
    size_t off = 0;
    while (off < s.size()) {
      ssize_t n = ::send(fd, s.data() + off, s.size() - off, MSG_NOSIGNAL);
      if (n <= 0) return false;
      off += size_t(n);
    }
    return true;
  }

  // One request per connection; the reply closes it.
  void Serve(int fd) {
    std::string in;
    char buf[4096];
    size_t headEnd;
    while ((headEnd = in.find("\r\n\r\n")) == std::string::npos) {
      ssize_t n = ::recv(fd, buf, sizeof buf, 0);
      if (n <= 0) return;
      in.append(buf, size_t(n));
    }
    FakeRequest req;
    const std::string head = in.substr(0, headEnd);
    size_t lineEnd = head.find("\r\n");
    const std::string first = head.substr(0, lineEnd);
    const size_t sp1 = first.find(' '), sp2 = first.rfind(' ');
    req.method = first.substr(0, sp1);
    req.path = first.substr(sp1 + 1, sp2 - sp1 - 1);
    size_t length = 0;
    bool expectContinue = false;
    for (size_t pos = lineEnd; pos != std::string::npos && pos < head.size();) {
      const size_t start = pos + 2;
      const size_t end = head.find("\r\n", start);
      const std::string line = head.substr(start, end == std::string::npos ? std::string::npos : end - start);
      const size_t colon = line.find(':');
      if (colon != std::string::npos) {
        std::string name = line.substr(0, colon);
        for (char& c : name) c = char(std::tolower(static_cast<unsigned char>(c)));
        std::string value = line.substr(colon + 1);
        while (!value.empty() && value.front() == ' ') value.erase(0, 1);
        if (name == "content-length") length = size_t(std::strtoull(value.c_str(), nullptr, 10));
        if (name == "expect") expectContinue = true;
        req.headers.emplace_back(name, value);
      }
      pos = end;
    }
    req.body = in.substr(headEnd + 4);
    if (expectContinue && req.body.size() < length) WriteAll(fd, "HTTP/1.1 100 Continue\r\n\r\n");
    while (req.body.size() < length) {
      ssize_t n = ::recv(fd, buf, sizeof buf, 0);
      if (n <= 0) break;
      req.body.append(buf, size_t(n));
    }
    Handler h;
    int index;
    {
      std::lock_guard<std::mutex> g(mu_);
      h = handler_;
      index = int(requests_.size());
      requests_.push_back(req);
    }
    FakeReply r = h ? h(req, index) : FakeReply{};
    std::string out = "HTTP/1.1 " + std::to_string(r.status) + " X\r\nContent-Type: " + r.contentType +
                      "\r\nConnection: close\r\n";
    if (r.withLength) out += "Content-Length: " + std::to_string(int64_t(r.body.size()) + r.filler) + "\r\n";
    out += "\r\n";
    if (r.stall) {
      WriteAll(fd, out);
      WaitForTheClientToLeave(fd);
      return;
    }
    if (r.paceBytes == 0) {
      WriteAll(fd, out + r.body);
    } else {
      bool open = WriteAll(fd, out);
      for (size_t at = 0; open && at < r.body.size(); at += r.paceBytes) {
        open = WriteAll(fd, r.body.substr(at, r.paceBytes));
        std::this_thread::sleep_for(std::chrono::milliseconds(r.paceMs));
      }
    }
    // One chunk written over and over: the server's own memory stays flat
    // however much filler goes out, so that the client's can be measured.
    const std::string chunk(65536, 'x');
    for (int64_t left = r.filler; left > 0; left -= int64_t(chunk.size()))
      if (!(left < int64_t(chunk.size()) ? WriteAll(fd, chunk.substr(0, size_t(left))) : WriteAll(fd, chunk))) break;
    ::shutdown(fd, SHUT_WR);
  }

  // Up to a minute, until the peer closes the connection.
  static void WaitForTheClientToLeave(int fd) {
    for (int i = 0; i < 3000; ++i) {
      pollfd p{fd, POLLIN, 0};
      if (::poll(&p, 1, 20) > 0) {
        char c;
        if (::recv(fd, &c, 1, MSG_DONTWAIT) <= 0) return;
      }
    }
  }

  int lfd_ = -1;
  int port_ = 0;
  std::atomic<bool> stop_{false};
  std::thread th_;
  mutable std::mutex mu_;
  Handler handler_;
  std::vector<FakeRequest> requests_;
};

}  // namespace wptest

#include <json/json.h>

#include <fstream>
#include <memory>

namespace wptest {

// The JSON value of a request body (null when it is not JSON).
inline Json::Value ParseJson(const std::string& text) {
  Json::Value v;
  Json::CharReaderBuilder b;
  std::string errs;
  std::unique_ptr<Json::CharReader> r(b.newCharReader());
  r->parse(text.data(), text.data() + text.size(), &v, &errs);
  return v;
}

// Points the platform's addresses (deploy.ini in a program folder of the
// test's own) at the fake: the pairing API at its root, the data center
// under "/dc" and the web site under "/site".
inline void UseFakePlatform(const FakePlatform& fake, const std::string& programDir) {
  std::ofstream(programDir + "/deploy.ini") << "[Platform]\n"
                                            << "PairingApiBase=" << fake.Base() << "\n"
                                            << "DataCenterApiBase=" << fake.Base() << "/dc\n"
                                            << "PlatformSiteBase=" << fake.Base() << "/site\n"
                                            << "MobileSiteBase=" << fake.Base() << "/m\n";
  ::setenv("TAVRIX_PROGRAM_DIR", programDir.c_str(), 1);
}

}  // namespace wptest
