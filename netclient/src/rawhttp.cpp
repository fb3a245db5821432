/*
 * Performs blocking HTTP/1.0 GET and POST requests over a plain IPv4 socket, with a new connection
 * for each attempt. SendRequest runs SendHTTP up to twice. SendHTTP splits the URL with ParseURL,
 * resolves the name with GetHostAddress, sends the request and divides the reply at its first
 * empty line. Request text, header block and body land in the caller's HTTPRequest; the status
 * line is not interpreted, so an error page counts as success too.
 */
#include <arpa/inet.h>
#include <netdb.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/time.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "netclient/rawhttp.h"
#include "platform/format.h"
#include "sockio.h"

namespace {

// The socket of one exchange, closed on every path.
struct Fd {
  int fd = -1;
  ~Fd() {
    if (fd >= 0) ::close(fd);
  }
};

// `size` counts a terminating zero, as for a char buffer: 20 keeps at most 19 characters. It must
// be at least 1.
std::string Cut(std::string s, size_t size) {
  if (s.size() > size - 1) s.resize(size - 1);
  return s;
}

}  // namespace

Request::Request() = default;
Request::~Request() = default;

// The colon is accepted so that a port stays attached to the host until ParseURL splits it off.
bool Request::ValidHostChar(char c) {
  return std::isalnum(static_cast<unsigned char>(c)) || c == '-' || c == '.' || c == ':';
}

void Request::ParseURL(const char* url, std::string& protocol, std::string& host, std::string& request,
                       int* port) {
  *port = 80;
  std::string orig = url ? url : "";
  std::string upper = orig;
  for (char& c : upper) c = char(std::toupper(static_cast<unsigned char>(c)));
  size_t pos = 0;
  size_t colon = upper.find(':');
  if (colon == std::string::npos) {
    protocol = "HTTP";
  } else {
    protocol = upper.substr(0, colon);
    pos = colon + 1;
  }
  if (upper.compare(pos, 2, "//") == 0) pos += 2;
  size_t start = pos;
  while (pos < upper.size() && ValidHostChar(upper[pos])) ++pos;
  host = upper.substr(start, pos - start);
  request = orig.substr(pos);
  // The port is read before the host is cut to length; "host:" yields port 0, which SendHTTP
  // refuses.
  size_t pc = host.find(':');
  if (pc != std::string::npos) {
    *port = std::atoi(host.c_str() + pc + 1);
    host.resize(pc);
  }
  protocol = Cut(protocol, 20);
  host = Cut(host, 256);
  request = Cut(request, 1024);
}

// Returns the first IPv4 address in network byte order, or 0 when the name does not resolve.
uint32_t Request::GetHostAddress(const char* name) {
  addrinfo hints{};
  hints.ai_family = AF_INET;
  hints.ai_socktype = SOCK_STREAM;
  addrinfo* res = nullptr;
  if (getaddrinfo(name, nullptr, &hints, &res) != 0 || !res) return 0;
  uint32_t addr = reinterpret_cast<sockaddr_in*>(res->ai_addr)->sin_addr.s_addr;
  freeaddrinfo(res);
  return addr;
}

// Returns 0 on success and 1 on failure, the reverse of SendRequest.
int Request::SendHTTP(const char* url, const char* headers, const unsigned char* body, unsigned long len,
                      HTTPRequest* out) {
  std::string protocol, host, request;
  int port = 80;
  ParseURL(url, protocol, host, request, &port);
  if (protocol != "HTTP") return 1;

  Fd s;
  s.fd = ::socket(AF_INET, SOCK_STREAM, 0);
  if (s.fd < 0) return 1;
  // Set before connecting, since on Linux the send time-out also bounds connect. 2500 ms would
  // become 2 s and 500000 µs.
  timeval tv{TimeoutMs / 1000, (TimeoutMs % 1000) * 1000};
  setsockopt(s.fd, SOL_SOCKET, SO_SNDTIMEO, &tv, sizeof tv);
  setsockopt(s.fd, SOL_SOCKET, SO_RCVTIMEO, &tv, sizeof tv);
  uint32_t addr = GetHostAddress(host.c_str());
  if (addr == 0 || port <= 0 || port > 65535) return 1;
  sockaddr_in sa{};
  sa.sin_family = AF_INET;
  sa.sin_port = htons(uint16_t(port));
  sa.sin_addr.s_addr = addr;
  if (::connect(s.fd, reinterpret_cast<sockaddr*>(&sa), sizeof sa) != 0) return 1;

  if (request.empty()) request = "/";
  std::string head = (body ? "POST " : "GET ") + request + " HTTP/1.0\r\n";
  head +=
      "Accept: image/gif, image/x-xbitmap, image/jpeg, image/pjpeg, application/vnd.ms-excel, "
      "application/msword, application/vnd.ms-powerpoint, */*\r\n";
  head += "Accept-Language: en-us\r\n";
  head += "Accept-Encoding: gzip, deflate\r\n";
  head += "User-Agent: Mozilla/4.0\r\n";
  if (len != 0) head += pf::Format("Content-Length: %lu\r\n", len);
  if (!Cookie.empty()) head += "Cookie: " + Cookie + "\r\n";
  head += "Host: " + host + "\r\n";
  // Appended unchanged, so each caller line must bring its own CRLF.
  if (headers && *headers) head += headers;
  head += "\r\n";
  out->RequestText = head;
  if (!nc::SendAll(s.fd, head.data(), head.size())) return 1;
  if (body && len && !nc::SendAll(s.fd, reinterpret_cast<const char*>(body), len)) return 1;

  // The reply is read to the end; the header block is whatever precedes the
  // first empty line (carriage returns do not count as line content).
  std::string reply;
  size_t headerEnd = std::string::npos;
  // Kept across reads, so an empty line split between two chunks is still found. In "A\r\n\r\nB"
  // the second '\n' meets a count of 0, headerEnd becomes 5 and the body is "B".
  size_t lineLen = 0;
  char buf[4096];
  for (;;) {
    ssize_t n = ::recv(s.fd, buf, sizeof buf, 0);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    size_t from = reply.size();
    reply.append(buf, size_t(n));
    if (reply.size() > MaxReplyBytes) return 1;
    for (size_t i = from; i < reply.size() && headerEnd == std::string::npos; ++i) {
      char c = reply[i];
      if (c == '\n') {
        if (lineLen == 0) headerEnd = i + 1;
        lineLen = 0;
      } else if (c != '\r') {
        ++lineLen;
      }
    }
  }
  // Without an empty line the whole reply counts as header and the body stays empty.
  if (headerEnd == std::string::npos) headerEnd = reply.size();
  out->HeaderText = reply.substr(0, headerEnd);
  out->BodyText = reply.substr(headerEnd);
  out->BodyLength = int(out->BodyText.size());
  return 0;
}

int Request::SendRequest(bool post, const char* url, const char* body, HTTPRequest* out) {
  if (!out) return 0;
  // Each attempt starts from a cleared result, so nothing of a failed one remains.
  for (int attempt = 0; attempt < 2; ++attempt) {
    *out = HTTPRequest{};
    int rc;
    if (post) {
      // A null body becomes "" because SendHTTP picks POST by a non-null pointer.
      const char* text = body ? body : "";
      rc = SendHTTP(url, "Content-Type: application/x-www-form-urlencoded\r\n",
                    reinterpret_cast<const unsigned char*>(text), std::strlen(text), out);
    } else {
      rc = SendHTTP(url, "", nullptr, 0, out);
    }
    if (rc == 0) return 1;
  }
  return 0;
}
