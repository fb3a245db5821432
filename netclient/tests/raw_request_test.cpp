// The raw-socket HTTP client and the ICMP echo probe, against local sockets.
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>

#include "net_test_util.h"
#include "netclient/rawhttp.h"

namespace {

using nctest::SocketServer;

std::string HeaderValue(const std::string& head, const std::string& name) {
  size_t at = head.find("\r\n" + name + ": ");
  if (at == std::string::npos) return "<none>";
  // Skips the line break, the name and the colon with its space: for Host that is 4 + 4 = 8
  // characters.
  at += name.size() + 4;
  return head.substr(at, head.find("\r\n", at) - at);
}

// Records what the client sent and answers with a fixed reply.
struct Recorder {
  nctest::Problems problems;
  std::string head, body;
  std::string reply = "HTTP/1.0 200 OK\r\nServer: t\r\n\r\nhello body";
  // Declared after the strings, so they exist before the server can call Serve and outlive it on
  // destruction.
  SocketServer srv;
  explicit Recorder(int connections = 1)
      : srv([this](int fd, int) { Serve(fd); }, connections) {}
  // Each connection overwrites head and body, so a test sees the latest request. A body is read
  // only when Content-Length announces one.
  void Serve(int fd) {
    head = nctest::ReadUntil(fd, "\r\n\r\n");
    std::string len = HeaderValue(head, "Content-Length");
    body = len == "<none>" ? "" : nctest::ReadExact(fd, size_t(std::stoul(len)));
    nctest::WriteAll(fd, reply);
  }
  std::string Url(const std::string& host, const std::string& path) const {
    return "http://" + host + ":" + std::to_string(srv.Port()) + path;
  }
};

TEST(RawRequest, GetSendsUpperCaseHostWithoutPortAndNoLength) {
  Recorder r;
  Request req;
  HTTPRequest out;
  ASSERT_EQ(req.SendRequest(false, r.Url("localhost", "/update/check?v=1&Lang=zh").c_str(), nullptr, &out), 1);
  r.srv.Stop();
  EXPECT_EQ(r.head.substr(0, r.head.find("\r\n")), "GET /update/check?v=1&Lang=zh HTTP/1.0");
  EXPECT_EQ(HeaderValue(r.head, "Host"), "LOCALHOST");
  EXPECT_EQ(HeaderValue(r.head, "Content-Length"), "<none>");
  EXPECT_EQ(HeaderValue(r.head, "Cookie"), "xrlwirmg=ksjgajmbp");
  // RequestText must equal the received head byte for byte, which works here because a GET without
  // data has nothing after the empty line.
  EXPECT_EQ(out.RequestText, r.head);
  EXPECT_EQ(out.HeaderText, "HTTP/1.0 200 OK\r\nServer: t\r\n\r\n");
  EXPECT_EQ(out.BodyText, "hello body");
  EXPECT_EQ(out.BodyLength, 10);
}

TEST(RawRequest, PostSendsFormBodyAndEmptyRequestBecomesSlash) {
  Recorder r(2);
  Request req;
  HTTPRequest out;
  ASSERT_EQ(req.SendRequest(true, r.Url("127.0.0.1", "").c_str(), "name=%E4%B8%AD&x=1", &out), 1);
  EXPECT_EQ(r.head.substr(0, r.head.find("\r\n")), "POST / HTTP/1.0");
  // "name=" is 5 bytes, the three escapes 9 and "&x=1" 4, together 18. The escapes are counted as
  // sent, not decoded.
  EXPECT_EQ(HeaderValue(r.head, "Content-Length"), "18");
  EXPECT_EQ(HeaderValue(r.head, "Content-Type"), "application/x-www-form-urlencoded");
  EXPECT_EQ(r.body, "name=%E4%B8%AD&x=1");

  // An empty form is sent without a length line, so Serve reads no body for it.
  ASSERT_EQ(req.SendRequest(true, r.Url("127.0.0.1", "/p").c_str(), "", &out), 1);
  r.srv.Stop();
  EXPECT_EQ(HeaderValue(r.head, "Content-Length"), "<none>");
}

TEST(RawRequest, OnlyPlainHttpIsServed) {
  Recorder r(2);
  Request req;
  HTTPRequest out;
  std::string port = std::to_string(r.srv.Port());
  EXPECT_EQ(req.SendRequest(false, ("https://127.0.0.1:" + port + "/").c_str(), nullptr, &out), 0);
  EXPECT_EQ(req.SendRequest(false, ("ftp://127.0.0.1:" + port + "/").c_str(), nullptr, &out), 0);
  // This address is plain http but names a port other than the recorder's, so the zero accepted
  // connections below still speak for the two refused schemes.
  std::string refused = "http://127.0.0.1:" + std::to_string(nctest::FreePort()) + "/";
  EXPECT_EQ(req.SendRequest(false, refused.c_str(), nullptr, &out), 0);
  r.srv.Stop();
  EXPECT_EQ(r.srv.Accepted(), 0);
}

TEST(RawRequest, ReplyCutBeforeTheEmptyLineStillCompletes) {
  Recorder r;
  r.reply = "HTTP/1.0 200 OK\r\nX-Partial: yes\r\n";
  Request req;
  HTTPRequest out;
  ASSERT_EQ(req.SendRequest(false, r.Url("127.0.0.1", "/").c_str(), nullptr, &out), 1);
  // Without an empty line the whole reply counts as header and the body stays empty.
  EXPECT_EQ(out.HeaderText, "HTTP/1.0 200 OK\r\nX-Partial: yes\r\n");
  EXPECT_EQ(out.BodyText, "");
  EXPECT_EQ(out.BodyLength, 0);
}

// A reply above the cap fails both attempts instead of growing without bound.
TEST(RawRequest, ReplyAboveTheCapFails) {
  Recorder r(2);
  // The header takes 19 bytes, so the reply is 5019 bytes against a cap of 1000.
  r.reply = "HTTP/1.0 200 OK\r\n\r\n" + std::string(5000, 'z');
  Request req;
  req.MaxReplyBytes = 1000;
  HTTPRequest out;
  EXPECT_EQ(req.SendRequest(false, r.Url("127.0.0.1", "/big").c_str(), nullptr, &out), 0);
  r.srv.Stop();
  EXPECT_EQ(r.srv.Accepted(), 2);
  EXPECT_LE(out.BodyText.size(), 1000u);
}

TEST(Ping, ChecksumFollowsRfc1071) {
  // The worked example of RFC 1071: the sum of these words is ddf2, so the
  // checksum on the wire is 22 0d.
  const unsigned char example[8] = {0x00, 0x01, 0xf2, 0x03, 0xf4, 0xf5, 0xf6, 0xf7};
  // The sum of 16-bit words with end-around carry gives the same bytes in memory whatever the
  // machine's byte order. The test therefore compares the bytes and not the number: ddf2 inverted
  // is 220d.
  unsigned short ck = CPing::in_cksum(reinterpret_cast<const unsigned short*>(example), 8);
  const unsigned char* wire = reinterpret_cast<const unsigned char*>(&ck);
  EXPECT_EQ(wire[0], 0x22);
  EXPECT_EQ(wire[1], 0x0d);
  // An odd last byte counts as the low byte of a last word.
  const unsigned char odd[3] = {0x12, 0x34, 0x56};
  const unsigned char padded[4] = {0x12, 0x34, 0x56, 0x00};
  EXPECT_EQ(CPing::in_cksum(reinterpret_cast<const unsigned short*>(odd), 3),
            CPing::in_cksum(reinterpret_cast<const unsigned short*>(padded), 4));
}

TEST(Ping, LoopbackAnswers) {
  // A datagram ICMP socket is tried first, then a raw one, which usually needs higher rights.
  // Where neither opens, the test is skipped and not failed.
  int probe = ::socket(AF_INET, SOCK_DGRAM, IPPROTO_ICMP);
  if (probe < 0) probe = ::socket(AF_INET, SOCK_RAW, IPPROTO_ICMP);
  if (probe < 0) GTEST_SKIP() << "no ICMP socket is permitted here";
  ::close(probe);
  CPing ping;
  EXPECT_EQ(ping.Ping(0, "127.0.0.1"), 0);
  EXPECT_EQ(ping.Ping(1, "127.0.0.1"), 1);
}

}  // namespace
