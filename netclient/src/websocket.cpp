/*
 * Speaks the client side of the WebSocket protocol over a plain TCP socket. connect() resolves the
 * host, performs the HTTP upgrade with blocking reads, then switches the socket to non-blocking
 * and marks the connection open. From there two byte buffers carry the traffic: sendData() appends
 * frames to TxBuffer and pollSend() drains it, while pollRecv() fills RxBuffer and dispatch() cuts
 * it into frames and hands finished messages to the callback. Received data thus reaches the
 * caller through pollRecv() followed by dispatch(). Errors and closes end in closeSocket(), which
 * sets the CLOSED state that the other methods test.
 */
#include "netclient/websocket.h"

#include <fcntl.h>
#include <netdb.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <openssl/evp.h>
#include <openssl/rand.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/time.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>

#include "netclient/netsettings.h"
#include "platform/textcodec.h"
#include "sockio.h"

namespace {

constexpr const char* kAcceptGuid = "258EAFA5-E914-47DA-95CA-C5AB0DC85B11";
constexpr size_t kRecvChunk = 64000;
constexpr size_t kMaxHeaderLine = 8192;

void RandomBytes(uint8_t* out, size_t n) {
  if (RAND_bytes(out, int(n)) != 1) {
    // Without the generator the key would be predictable; fall back to the
    // system's source.
    FILE* f = std::fopen("/dev/urandom", "rb");
    if (!f || std::fread(out, 1, n, f) != n) std::memset(out, 0, n);
    if (f) std::fclose(f);
  }
}

// The digest is taken over the base64 text of the key, not its 16 raw bytes. SHA-1 yields 20
// bytes, so the result has 28 characters.
std::string ExpectedAccept(const std::string& key) {
  std::string src = key + kAcceptGuid;
  unsigned char md[EVP_MAX_MD_SIZE];
  unsigned int len = 0;
  if (EVP_Digest(src.data(), src.size(), md, &len, EVP_sha1(), nullptr) != 1) return {};
  return pf::Base64Encode(std::string_view(reinterpret_cast<char*>(md), len));
}

// One byte at a time, so nothing after the handshake is consumed.
int ReadLine(int fd, std::string& line, size_t max) {
  line.clear();
  for (;;) {
    char c;
    ssize_t n = ::recv(fd, &c, 1, 0);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return -1;
    line += c;
    if (line.size() >= 2 && line[line.size() - 2] == '\r' && c == '\n') {
      line.resize(line.size() - 2);
      return 0;
    }
    if (line.size() > max) return 1;
  }
}

std::string Lower(std::string s) {
  for (char& c : s)
    if (c >= 'A' && c <= 'Z') c = char(c - 'A' + 'a');
  return s;
}

std::string Trim(const std::string& s) {
  size_t a = s.find_first_not_of(" \t");
  // A blank string has no last character to keep either, so it must leave before the length is
  // computed.
  if (a == std::string::npos) return {};
  size_t b = s.find_last_not_of(" \t");
  return s.substr(a, b - a + 1);
}

}  // namespace

WebSocket::WebSocket() : Origin(nc::ReadSetting(nc::kSocketOriginKey)) {}

WebSocket::~WebSocket() {
  // The owner normally calls close(); a socket left open is not leaked.
  if (Socket >= 0) ::close(Socket);
}

// Leaves both buffers as they are; setting Socket to -1 makes a second call harmless and keeps the
// destructor from closing the descriptor again.
void WebSocket::closeSocket() {
  if (Socket >= 0) ::close(Socket);
  Socket = -1;
  ReadyState = CLOSED;
}

// Reserves capacity ahead of time and sets no limit; a size of 0 reserves 2 MiB.
void WebSocket::initSize(int, int size) { RxBuffer.reserve(size ? size_t(size) : 2097152u); }

int WebSocket::connect(const std::string& url) {
  // Staying below 128 characters guarantees that host and path fit their 128-byte buffers.
  if (url.size() >= 128) {
    std::fprintf(stderr, "ERROR: url size limit exceeded: %s\n", url.c_str());
    return -1;
  }
  if (Origin.size() >= 200) {
    std::fprintf(stderr, "ERROR: origin size limit exceeded: %s\n", Origin.c_str());
    return -1;
  }
  // The origin and the host go into header lines: nothing may end a line early.
  if (Origin.find_first_of("\r\n") != std::string::npos) {
    std::fprintf(stderr, "ERROR: invalid origin: %s\n", Origin.c_str());
    return -1;
  }
  char host[128] = {};
  char path[128] = {};
  int port = 80;
  if (std::sscanf(url.c_str(), "ws://%127[^:/]:%d/%127s", host, &port, path) == 3) {
  } else if (std::sscanf(url.c_str(), "ws://%127[^:/]/%127s", host, path) == 2) {
    port = 80;
  } else if (std::sscanf(url.c_str(), "ws://%127[^:/]:%d", host, &port) == 2) {
    path[0] = 0;
  } else if (std::sscanf(url.c_str(), "ws://%127[^:/]", host) == 1) {
    port = 80;
    path[0] = 0;
  } else {
    std::fprintf(stderr, "ERROR: Could not parse WebSocket url: %s\n", url.c_str());
    return -1;
  }
  // The host pattern stops only at ':' or '/', so spaces and line breaks could get through it into
  // the Host header. The path needs no such check, since %s ends at whitespace.
  for (const char* c = host; *c; ++c) {
    if (static_cast<unsigned char>(*c) <= ' ') {
      std::fprintf(stderr, "ERROR: Could not parse WebSocket url: %s\n", url.c_str());
      return -1;
    }
  }
  std::fprintf(stderr, "wsclient: connecting: host=%s port=%d path=/%s\n", host, port, path);

  // An earlier connection is dropped here, after the url has been accepted; a rejected url leaves
  // it running.
  if (Socket >= 0) closeSocket();
  addrinfo hints{};
  hints.ai_family = AF_UNSPEC;
  hints.ai_socktype = SOCK_STREAM;
  addrinfo* res = nullptr;
  std::string portText = std::to_string(port);
  int rc = getaddrinfo(host, portText.c_str(), &hints, &res);
  if (rc != 0) {
    std::fprintf(stderr, "getaddrinfo: %s\n", gai_strerror(rc));
    return -1;
  }
  // Splits milliseconds into seconds and microseconds: 2500 becomes 2 and 500000. The limit
  // applies to each blocking call, not to the handshake as a whole.
  timeval tv{HandshakeTimeoutMs / 1000, (HandshakeTimeoutMs % 1000) * 1000};
  int fd = -1;
  for (addrinfo* p = res; p; p = p->ai_next) {
    fd = ::socket(p->ai_family, p->ai_socktype, p->ai_protocol);
    if (fd < 0) continue;
    setsockopt(fd, SOL_SOCKET, SO_SNDTIMEO, &tv, sizeof tv);
    setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &tv, sizeof tv);
    if (::connect(fd, p->ai_addr, p->ai_addrlen) == 0) break;
    ::close(fd);
    // Resetting fd lets the check after the loop tell that the last address failed too.
    fd = -1;
  }
  freeaddrinfo(res);
  if (fd < 0) {
    std::fprintf(stderr, "Unable to connect to %s:%d\n", host, port);
    return -1;
  }

  // A fresh key per connection; the server proves it read this handshake by
  // answering with the key's digest.
  uint8_t keyBytes[16];
  RandomBytes(keyBytes, sizeof keyBytes);
  std::string key = pf::Base64Encode(std::string_view(reinterpret_cast<char*>(keyBytes), 16));
  std::string req = std::string("GET /") + path + " HTTP/1.1\r\n";
  req += port == 80 ? "Host: " + std::string(host) + "\r\n"
                    : "Host: " + std::string(host) + ":" + portText + "\r\n";
  req += "Upgrade: websocket\r\nConnection: Upgrade\r\n";
  if (!Origin.empty()) req += "Origin: " + Origin + "\r\n";
  req += "Sec-WebSocket-Key: " + key + "\r\n";
  req += "Sec-WebSocket-Version: 13\r\n\r\n";
  // Until the handshake succeeds the descriptor lives only in fd, not in Socket, so each failure
  // from here on must close it itself.
  auto fail = [&] {
    ::close(fd);
    return -1;
  };
  if (!nc::SendAll(fd, req.data(), req.size())) {
    std::fprintf(stderr, "Unable to connect to %s:%d\n", host, port);
    return fail();
  }

  std::string line;
  rc = ReadLine(fd, line, 255);
  if (rc != 0) {
    std::fprintf(stderr, "ERROR: Got invalid status line connecting to: %s\n", url.c_str());
    return fail();
  }
  int status = 0;
  if (std::sscanf(line.c_str(), "HTTP/1.1 %d", &status) != 1 || status != 101) {
    std::fprintf(stderr, "ERROR: Got bad status connecting to %s: %s", url.c_str(), line.c_str());
    return fail();
  }
  std::string accept;
  for (;;) {
    if (ReadLine(fd, line, kMaxHeaderLine) != 0) return fail();
    if (line.empty()) break;
    size_t colon = line.find(':');
    // Header names are compared without regard to case. If the header is repeated, the last value
    // counts.
    if (colon != std::string::npos && Lower(Trim(line.substr(0, colon))) == "sec-websocket-accept")
      accept = Trim(line.substr(colon + 1));
  }
  if (accept != ExpectedAccept(key)) {
    std::fprintf(stderr, "ERROR: Got bad Sec-WebSocket-Accept connecting to %s\n", url.c_str());
    return fail();
  }

  int one = 1;
  setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
  // Must come after the handshake: ReadLine() treats EAGAIN as failure, whereas pollSend() and
  // pollRecv() rely on it to end their loops.
  int flags = fcntl(fd, F_GETFL, 0);
  fcntl(fd, F_SETFL, flags | O_NONBLOCK);
  std::fprintf(stderr, "Connected to: %s\n", url.c_str());
  Socket = fd;
  // Leftovers of a previous connection, such as half a frame or an unfinished fragmented message,
  // would be misread as part of the new stream.
  RxBuffer.clear();
  TxBuffer.clear();
  message_.clear();
  messageOpcode_ = 0;
  closeSent_ = false;
  ReadyState = OPEN;
  return 0;
}

// Queues one complete frame and tries to send it at once; what the socket does not take stays in
// TxBuffer for a later pollSend(). Once the connection is closing or closed, the data is silently
// dropped. The header needs at most 2 + 8 + 4 = 14 bytes.
void WebSocket::sendData(int opcode, const uint8_t* data, size_t len) {
  if (ReadyState == CLOSING || ReadyState == CLOSED) return;
  uint8_t head[14];
  size_t h = 0;
  head[h++] = uint8_t(0x80 | opcode);
  uint8_t maskBit = UseMask ? 0x80 : 0;
  // The shortest length form is chosen, high byte first. A masked payload of 300 bytes gives 0xFE
  // (0x80 | 126), then 0x01 and 0x2C.
  if (len < 126) {
    head[h++] = uint8_t(maskBit | len);
  } else if (len < 65536) {
    head[h++] = uint8_t(maskBit | 126);
    head[h++] = uint8_t(len >> 8);
    head[h++] = uint8_t(len);
  } else {
    head[h++] = uint8_t(maskBit | 127);
    for (int i = 7; i >= 0; --i) head[h++] = uint8_t(uint64_t(len) >> (8 * i));
  }
  uint8_t key[4] = {};
  if (UseMask) {
    // A new unpredictable key for every frame (RFC 6455 section 5.3).
    RandomBytes(key, 4);
    for (uint8_t k : key) head[h++] = k;
  }
  // Earlier frames may still be queued, so masking has to start at this frame's payload, at + h,
  // and leave the header and older bytes alone.
  size_t at = TxBuffer.size();
  TxBuffer.insert(TxBuffer.end(), head, head + h);
  TxBuffer.insert(TxBuffer.end(), data, data + len);
  if (UseMask)
    for (size_t i = 0; i < len; ++i) TxBuffer[at + h + i] ^= key[i & 3];
  pollSend(10);
}

void WebSocket::send(const char* text) {
  sendData(1, reinterpret_cast<const uint8_t*>(text ? text : ""), text ? std::strlen(text) : 0);
}

void WebSocket::sendBinary(const unsigned char* data, int len) {
  sendData(2, data, len > 0 ? size_t(len) : 0);
}

void WebSocket::sendPing() { sendData(9, nullptr, 0); }

// Waits up to ms for room, indefinitely if negative and not at all if 0, then writes until the
// queue is empty or the socket is full.
void WebSocket::pollSend(int ms) {
  if (ReadyState == CLOSED) return;
  if (Socket < 0) {
    std::fprintf(stderr, "Connection error!\n");
    closeSocket();
    return;
  }
  if (ms != 0 && !TxBuffer.empty()) {
    pollfd p{Socket, POLLOUT, 0};
    ::poll(&p, 1, ms < 0 ? -1 : ms);
  }
  size_t off = 0;
  while (off < TxBuffer.size()) {
    // MSG_NOSIGNAL turns a write to a connection the peer has closed into an error return instead
    // of a SIGPIPE that would end the process.
    ssize_t n = ::send(Socket, TxBuffer.data() + off, TxBuffer.size() - off, MSG_NOSIGNAL);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) break;
    if (n <= 0) {
      std::fprintf(stderr, n < 0 ? "Connection error!\n" : "Connection closed!\n");
      TxBuffer.clear();
      closeSocket();
      return;
    }
    off += size_t(n);
  }
  // Keeps the unsent tail in order: with 1000 bytes queued and 600 taken, the other 400 move to
  // the front.
  TxBuffer.erase(TxBuffer.begin(), TxBuffer.begin() + long(off));
}

void WebSocket::pollRecv(int ms) {
  if (ReadyState == CLOSED) return;
  if (Socket < 0) {
    std::fprintf(stderr, "Connection error!\n");
    closeSocket();
    return;
  }
  if (ms > 0) {
    pollfd p{Socket, POLLIN, 0};
    ::poll(&p, 1, ms);
  }
  // Leaves the rest in the socket once a full message's worth is waiting.
  while (RxBuffer.size() <= MaxMessageBytes + kRecvChunk) {
    size_t at = RxBuffer.size();
    // The buffer is grown by a full chunk for recv() to write into, then cut back to what arrived,
    // also when nothing did.
    RxBuffer.resize(at + kRecvChunk);
    ssize_t n = ::recv(Socket, RxBuffer.data() + at, kRecvChunk, 0);
    RxBuffer.resize(at + (n > 0 ? size_t(n) : 0));
    if (n < 0 && errno == EINTR) continue;
    if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) break;
    if (n <= 0) {
      std::fprintf(stderr, n < 0 ? "Connection error!\n" : "Connection closed!\n");
      closeSocket();
      return;
    }
  }
}

void WebSocket::failConnection(const char* why) {
  std::fprintf(stderr, "ERROR: %s\n", why);
  close();
}

// Handles each complete frame in RxBuffer and leaves a partial one for the next call. The callback
// runs inside this loop, on the caller's thread.
void WebSocket::dispatch(Callback callback, void* user) {
  size_t off = 0;
  while (RxBuffer.size() - off >= 2 && ReadyState != CLOSED) {
    const uint8_t* b = RxBuffer.data() + off;
    size_t avail = RxBuffer.size() - off;
    bool fin = (b[0] & 0x80) != 0;
    int opcode = b[0] & 0x0f;
    bool masked = (b[1] & 0x80) != 0;
    int code = b[1] & 0x7f;
    // An unmasked short frame has a 2-byte header; a masked one with a 16-bit length has 2 + 2 + 4
    // = 8.
    size_t hdr = 2 + (code == 126 ? 2 : code == 127 ? 8 : 0) + (masked ? 4 : 0);
    if (avail < hdr) break;
    uint64_t len = uint64_t(code);
    if (code == 126) {
      len = (uint64_t(b[2]) << 8) | b[3];
    } else if (code == 127) {
      len = 0;
      for (int i = 0; i < 8; ++i) len = (len << 8) | b[2 + i];
    }
    // The announced length is checked before any of it is awaited.
    if (len > MaxMessageBytes) {
      failConnection("WebSocket frame too large");
      break;
    }
    if (opcode >= 8 && (len > 125 || !fin)) {
      failConnection("Got invalid WebSocket control frame");
      break;
    }
    // Leaving before the unmasking matters: the payload is XORed in place, and doing that to a
    // partial frame would undo the mask when the frame is parsed again.
    if (avail - hdr < len) break;
    uint8_t* payload = RxBuffer.data() + off + hdr;
    if (masked) {
      const uint8_t* key = b + hdr - 4;
      for (uint64_t i = 0; i < len; ++i) payload[i] ^= key[i & 3];
    }
    size_t frameEnd = off + hdr + size_t(len);
    switch (opcode) {
      case 0:
        if (messageOpcode_ == 0) {
          failConnection("Got a continuation frame outside a message");
          break;
        }
        // Each frame has passed the size check by itself; this one bounds the sum of the
        // fragments.
        if (message_.size() + len > MaxMessageBytes) {
          failConnection("WebSocket message too large");
          break;
        }
        message_.insert(message_.end(), payload, payload + len);
        if (fin) {
          std::vector<uint8_t> whole;
          // The fragment state is emptied before the callback runs, so the message is already
          // finished from this object's point of view.
          whole.swap(message_);
          int op = messageOpcode_;
          messageOpcode_ = 0;
          callback(user, reinterpret_cast<const char*>(whole.data()), int(whole.size()), op);
        }
        break;
      case 1:
      case 2:
        if (messageOpcode_ != 0) {
          failConnection("Got a new message inside a fragmented one");
          break;
        }
        if (fin) {
          callback(user, reinterpret_cast<const char*>(RxBuffer.data() + off + hdr), int(len), opcode);
        } else {
          message_.assign(payload, payload + len);
          messageOpcode_ = opcode;
        }
        break;
      case 8: {
        // Answer the close with the peer's status code, then drop the socket.
        std::vector<uint8_t> echo(payload, payload + (len >= 2 ? 2 : 0));
        if (!closeSent_) {
          closeSent_ = true;
          sendData(8, echo.data(), echo.size());
        }
        closeSocket();
        break;
      }
      case 9: {
        // The pong returns the ping's own payload.
        std::vector<uint8_t> data(payload, payload + len);
        sendData(10, data.data(), data.size());
        break;
      }
      case 10:
        break;
      default:
        std::fprintf(stderr, "ERROR: Got unexpected WebSocket message.\n");
        close();
        break;
    }
    // The breaks above leave just the switch, so a connection that ended in it is caught here and
    // the remaining input is discarded.
    if (ReadyState == CLOSED) {
      off = RxBuffer.size();
      break;
    }
    off = frameEnd;
  }
  RxBuffer.erase(RxBuffer.begin(), RxBuffer.begin() + long(std::min(off, RxBuffer.size())));
}

void WebSocket::close() {
  if (ReadyState == CLOSING || ReadyState == CLOSED) return;
  if (Socket >= 0 && !closeSent_) {
    closeSent_ = true;
    const uint8_t normal[2] = {0x03, 0xE8};  // 1000: normal closure
    sendData(8, normal, 2);
    // Give the close frame a short chance to leave behind queued data.
    auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(200);
    // sendData() has already tried once; this loop retries for up to 200 ms and stops early if a
    // send error closes the socket.
    while (!TxBuffer.empty() && ReadyState != CLOSED && std::chrono::steady_clock::now() < until)
      pollSend(20);
  }
  TxBuffer.clear();
  closeSocket();
}
