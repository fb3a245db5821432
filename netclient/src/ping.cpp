/*
 * Probes a host with one ICMP echo request and reports whether it answered within two seconds.
 * Ping resolves the name, opens a socket, sends the packet and then reads replies until one
 * matches or time runs out. It sets raw_ to the kind of socket it got, and RecvEchoReply relies on
 * that to find where the ICMP part begins.
 */
#include <arpa/inet.h>
#include <netdb.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <time.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstring>

#include "netclient/rawhttp.h"

namespace {

// 8 bytes of ICMP header, 1 zero byte, 4 of send time and 32 of filler.
constexpr int kPacketSize = 45;
constexpr int kReplyMax = 321;

// Identifier and sequence counters shared by every CPing.
std::atomic<uint16_t> g_id{0};
std::atomic<uint16_t> g_seq{0};

uint32_t TickCount() {
  timespec ts{};
  clock_gettime(CLOCK_MONOTONIC, &ts);
  // Wraps after 2^32 ms, about 49.7 days; unsigned subtraction still gives the right interval
  // across one wrap.
  return uint32_t(uint64_t(ts.tv_sec) * 1000u + uint64_t(ts.tv_nsec) / 1000000u);
}

}  // namespace

unsigned short CPing::in_cksum(const unsigned short* data, int len) {
  const unsigned char* p = reinterpret_cast<const unsigned char*>(data);
  uint32_t sum = 0;
  while (len > 1) {
    unsigned short w;
    std::memcpy(&w, p, 2);
    sum += w;
    p += 2;
    len -= 2;
  }
  if (len == 1) sum += *p;
  // Folds the carries back in, twice because the first fold can carry again: 0x2FFFE gives
  // 0x10000, then 0x10001, whose low half 0x0001 is inverted to 0xFFFE.
  sum = (sum >> 16) + (sum & 0xffff);
  sum += sum >> 16;
  return static_cast<unsigned short>(~sum);
}

int CPing::SendEchoRequest(int socket, sockaddr_in* to) {
  unsigned char pkt[kPacketSize] = {};
  pkt[0] = 8;  // echo request
  pkt[1] = 0;
  uint16_t id = ++g_id;
  uint16_t seq = ++g_seq;
  std::memcpy(pkt + 4, &id, 2);
  std::memcpy(pkt + 6, &seq, 2);
  pkt[8] = 0;
  uint32_t tick = TickCount();
  // Low byte first, as RecvEchoReply reads it back: 0x01020304 is stored as 04 03 02 01.
  for (int i = 0; i < 4; ++i) pkt[9 + i] = static_cast<unsigned char>(tick >> (8 * i));
  for (int i = 0; i < 32; ++i) pkt[13 + i] = static_cast<unsigned char>(0x20 + i);
  // Computed while bytes 2 and 3 are still zero, as the checksum requires, and stored in the byte
  // order the words were summed in.
  unsigned short ck = in_cksum(reinterpret_cast<const unsigned short*>(pkt), kPacketSize);
  std::memcpy(pkt + 2, &ck, 2);
  ssize_t n = ::sendto(socket, pkt, kPacketSize, 0, reinterpret_cast<sockaddr*>(to), sizeof *to);
  return n < 0 ? -1 : int(n);
}

int CPing::WaitForEchoReply(int socket) {
  pollfd p{socket, POLLIN, 0};
  int rc = ::poll(&p, 1, 1000);
  return rc < 0 ? -1 : (rc > 0 ? 1 : 0);
}

// Returns the send time carried in the packet, or 0 when nothing usable came. In that case type
// may be left untouched, so the caller presets it.
uint32_t CPing::RecvEchoReply(int socket, sockaddr_in* from, unsigned char* ttl, int* type) {
  unsigned char buf[kReplyMax];
  socklen_t fl = sizeof(sockaddr_in);
  ssize_t n = ::recvfrom(socket, buf, sizeof buf, 0, reinterpret_cast<sockaddr*>(from), &fl);
  if (n <= 0) return 0;
  size_t off = 0;
  if (raw_) {
    // Raw sockets deliver the IP header too; its low nibble counts 4-byte words, so 0x45 gives 5 *
    // 4 = 20.
    off = size_t(buf[0] & 0x0f) * 4;
    if (ttl && n > 8) *ttl = buf[8];
  }
  // The send time ends at byte 13 of the ICMP part, so behind a 20-byte IP header at least 33
  // bytes are needed.
  if (size_t(n) < off + 13) return 0;
  if (type) *type = buf[off];
  uint32_t tick = 0;
  for (int i = 0; i < 4; ++i) tick |= uint32_t(buf[off + 9 + i]) << (8 * i);
  return tick;
}

int CPing::Ping(unsigned int wait, const char* host, void* window) {
  window_ = window;
  addrinfo hints{};
  hints.ai_family = AF_INET;
  addrinfo* res = nullptr;
  if (!host || getaddrinfo(host, nullptr, &hints, &res) != 0 || !res) return 0;
  sockaddr_in to{};
  std::memcpy(&to, res->ai_addr, sizeof to);
  freeaddrinfo(res);

  // An unprivileged ICMP socket where the system grants one; a raw socket
  // otherwise (needs root or CAP_NET_RAW).
  raw_ = false;
  int s = ::socket(AF_INET, SOCK_DGRAM, IPPROTO_ICMP);
  if (s < 0) {
    s = ::socket(AF_INET, SOCK_RAW, IPPROTO_ICMP);
    raw_ = true;
  }
  if (s < 0) return 0;
  int result = 0;
  if (wait != 0 && SendEchoRequest(s, &to) > 0) {
    // The classic probe slept a second and then waited one more for the
    // answer; the same two seconds are allowed, ending early on an answer.
    auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(2000);
    for (;;) {
      // Worked out anew on each pass, so unrelated packets cannot stretch the wait: one arriving
      // after 500 ms leaves 1500.
      auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
                      deadline - std::chrono::steady_clock::now()).count();
      if (left <= 0) break;
      pollfd p{s, POLLIN, 0};
      int rc = ::poll(&p, 1, int(left));
      if (rc <= 0) break;
      sockaddr_in from{};
      unsigned char ttl = 0;
      // Not a valid type, so a packet too short to parse is not mistaken for type 0, the echo
      // reply.
      int type = -1;
      RecvEchoReply(s, &from, &ttl, &type);
      // A raw socket also sees other ICMP traffic, our own request included.
      if (type == 0 && from.sin_addr.s_addr == to.sin_addr.s_addr) {
        result = 1;
        break;
      }
    }
  }
  ::close(s);
  return result;
}
