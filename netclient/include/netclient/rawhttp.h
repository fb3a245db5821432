#pragma once
// A minimal HTTP/1.0 client written on plain TCP sockets (plain http only),
// and an ICMP echo probe.
#include <cstddef>
#include <cstdint>
#include <string>

#include "netclient/export.h"

struct sockaddr_in;

// What one exchange sent and received; owned by the caller and reused.
struct HTTPRequest {
  std::string RequestText;  // request line and headers as sent (no body)
  std::string HeaderText;   // status line and headers up to the empty line
  std::string BodyText;     // the body bytes
  int BodyLength = 0;
};

class NC_API Request {
 public:
  Request();
  virtual ~Request();

  // A GET, or with `post` a form POST of the text `body`. 1 after a complete
  // exchange, 0 when two attempts failed.
  int SendRequest(bool post, const char* url, const char* body, HTTPRequest* out);

  // Largest reply (header block and body together) an exchange accepts.
  size_t MaxReplyBytes = 16u << 20;
  // Send and receive time-outs of the socket, in milliseconds.
  int TimeoutMs = 60000;
  // The cookie line the update server expects.
  std::string Cookie = "xrlwirmg=ksjgajmbp";

 private:
  int SendHTTP(const char* url, const char* headers, const unsigned char* body, unsigned long len,
               HTTPRequest* out);
  void ParseURL(const char* url, std::string& protocol, std::string& host, std::string& request,
                int* port);
  uint32_t GetHostAddress(const char* name);
  static bool ValidHostChar(char c);

  friend struct RequestTestAccess;
};

class NC_API CPing {
 public:
  // 1 when an echo reply came back within the waits after one echo request,
  // else 0 (also when `wait` is 0). Uses an unprivileged ICMP socket where
  // the system allows one, else a raw socket (root).
  int Ping(unsigned int wait, const char* host, void* window = nullptr);

  int SendEchoRequest(int socket, sockaddr_in* to);
  // 1 readable within a second, 0 time-out, -1 error.
  int WaitForEchoReply(int socket);
  // Reads one reply; stores the TTL when the reply carries an IP header (raw
  // sockets) and returns the tick count echoed back, or 0 on failure. `type`
  // gets the ICMP type when not null.
  uint32_t RecvEchoReply(int socket, sockaddr_in* from, unsigned char* ttl, int* type = nullptr);
  static unsigned short in_cksum(const unsigned short* data, int len);

  // True when the last Ping used a raw socket (replies carry an IP header).
  bool UsedRawSocket() const { return raw_; }

 private:
  void* window_ = nullptr;
  bool raw_ = false;
};
