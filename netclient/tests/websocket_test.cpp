// The WebSocket client against a small local server that speaks the server
// side of RFC 6455 and checks every frame the client sends.
#include <gtest/gtest.h>
#include <openssl/evp.h>

#include "net_test_util.h"
#include "netclient/netsettings.h"
#include "netclient/websocket.h"
#include "platform/profile.h"
#include "platform/textcodec.h"

namespace {

using nctest::Problems;
using nctest::SocketServer;

// Hashes the key's Base64 text as it was sent, not the 16 bytes it stands for. The 20-byte SHA-1
// digest becomes 28 Base64 characters.
std::string AcceptFor(const std::string& key) {
  std::string src = key + "258EAFA5-E914-47DA-95CA-C5AB0DC85B11";
  unsigned char md[EVP_MAX_MD_SIZE];
  unsigned int len = 0;
  EVP_Digest(src.data(), src.size(), md, &len, EVP_sha1(), nullptr);
  return pf::Base64Encode(std::string_view(reinterpret_cast<char*>(md), len));
}

std::string HeaderValue(const std::string& head, const std::string& name) {
  size_t at = head.find("\r\n" + name + ": ");
  if (at == std::string::npos) return "<none>";
  at += name.size() + 4;
  return head.substr(at, head.find("\r\n", at) - at);
}

// One frame as read from the wire. lenCode keeps the raw 7-bit length field, so a test can check
// which length form the client chose, not just the resulting size.
struct Frame {
  bool fin = false;
  int opcode = -1;
  bool masked = false;
  int lenCode = 0;
  std::string key;
  std::string payload;
};

// Returns false when the two header bytes or the payload come up short. The payload is left
// unmasked in f, and the key is kept so that keys of different frames can be compared.
bool ReadFrame(int fd, Frame& f) {
  std::string h = nctest::ReadExact(fd, 2);
  if (h.size() != 2) return false;
  f.fin = (h[0] & 0x80) != 0;
  f.opcode = h[0] & 0x0f;
  f.masked = (h[1] & 0x80) != 0;
  f.lenCode = h[1] & 0x7f;
  uint64_t len = uint64_t(f.lenCode);
  if (f.lenCode >= 126) {
    std::string ext = nctest::ReadExact(fd, f.lenCode == 126 ? 2 : 8);
    len = 0;
    // The extended length comes high byte first. The loop variable is unsigned, so a byte of 0x80
    // or more does not spread its sign into the sum: 01 00 gives 256.
    for (unsigned char c : ext) len = (len << 8) | c;
  }
  if (f.masked) f.key = nctest::ReadExact(fd, 4);
  f.payload = nctest::ReadExact(fd, size_t(len));
  if (f.payload.size() != len) return false;
  if (f.masked)
    for (size_t i = 0; i < len; ++i) f.payload[i] = char(f.payload[i] ^ f.key[i & 3]);
  return true;
}

// Builds a server frame, whose mask bit stays clear because only clients mask. The shortest length
// form is used: 125 fits in the second byte, 126 becomes 7e 00 7e, and 65536 takes 7f with eight
// bytes. With fin false the top bit of the first byte is clear, which starts or continues a
// fragmented message.
std::string FrameBytes(int opcode, const std::string& payload, bool fin = true) {
  std::string out;
  out += char((fin ? 0x80 : 0) | opcode);
  size_t n = payload.size();
  if (n < 126) {
    out += char(n);
  } else if (n < 65536) {
    out += char(126);
    out += char(n >> 8);
    out += char(n & 0xff);
  } else {
    out += char(127);
    for (int i = 7; i >= 0; --i) out += char((uint64_t(n) >> (8 * i)) & 0xff);
  }
  return out + payload;
}

// Reads the client's handshake and answers it; returns the request.
std::string ServerHandshake(int fd, bool goodAccept = true) {
  std::string req = nctest::ReadUntil(fd, "\r\n\r\n");
  // The wrong answer is a well-formed digest of another key, so a client that only looked for the
  // header's presence would accept it.
  std::string accept = goodAccept ? AcceptFor(HeaderValue(req, "Sec-WebSocket-Key")) : AcceptFor("other");
  nctest::WriteAll(fd, "HTTP/1.1 101 Switching Protocols\r\nUpgrade: websocket\r\nConnection: Upgrade\r\n"
                       "Sec-WebSocket-Accept: " + accept + "\r\n\r\n");
  return req;
}

struct Inbox {
  std::vector<std::pair<int, std::string>> messages;
  // Static so that it can be handed to dispatch as a plain function, with the inbox coming back
  // through user. The bytes are copied with their length, so zero bytes survive and the record
  // does not depend on the client's buffer.
  static void Take(void* user, const char* data, int len, int opcode) {
    static_cast<Inbox*>(user)->messages.emplace_back(opcode, std::string(data, size_t(len)));
  }
};

// Drives the client until `done` or five seconds pass.
template <class Done>
bool Pump(WebSocket& ws, Inbox& in, Done done) {
  auto until = std::chrono::steady_clock::now() + std::chrono::seconds(5);
  while (std::chrono::steady_clock::now() < until) {
    // Each round sends what is queued, waits briefly for input and then delivers messages. The
    // condition is tested before the closed state, so a message that arrives together with the
    // close still counts.
    ws.pollSend(0);
    ws.pollRecv(10);
    ws.dispatch(&Inbox::Take, &in);
    if (done()) return true;
    if (ws.getReadyState() == WebSocket::CLOSED) return done();
  }
  return false;
}

// A repeating run of 91 values. From 'A' it covers 65 to 155, so the data holds bytes above 127
// that are not text.
std::string Payload(size_t n, char seed) {
  std::string s(n, '\0');
  for (size_t i = 0; i < n; ++i) s[i] = char(seed + i % 91);
  return s;
}

// Checks the helper itself against a known pair, since the handshakes in the other tests are
// answered with its result.
TEST(WebSocketTest, AcceptHelperMatchesTheRfcExample) {
  EXPECT_EQ(AcceptFor("dGhlIHNhbXBsZSBub25jZQ=="), "s3pPLMBiTxaQ9kYGzzhZRbK+xOo=");
}

TEST(WebSocketTest, HandshakeUsesFreshKeysAndChecksTheAccept) {
  // The setting has to be in the file before the first connect, whose request is then checked for
  // this origin.
  ASSERT_TRUE(WritePrivateProfileString("NetClient", nc::kSocketOriginKey, "https://origin.test",
                                        nc::SettingsFile()));
  // Sized before the server starts, so each handler call writes its own element and the vector
  // never grows under it. The third connection, index 2, gets the wrong accept value.
  std::vector<std::string> requests(3);
  SocketServer srv([&](int fd, int i) { requests[size_t(i)] = ServerHandshake(fd, i != 2); }, 3);
  std::string port = std::to_string(srv.Port());
  WebSocket a, b, c;
  EXPECT_EQ(a.connect("ws://127.0.0.1:" + port + "/chat"), 0);
  EXPECT_EQ(a.getReadyState(), WebSocket::OPEN);
  EXPECT_EQ(b.connect("ws://127.0.0.1:" + port), 0);
  EXPECT_EQ(c.connect("ws://127.0.0.1:" + port + "/chat"), -1);  // wrong accept value
  srv.Stop();
  EXPECT_EQ(requests[0].substr(0, requests[0].find("\r\n")), "GET /chat HTTP/1.1");
  EXPECT_EQ(HeaderValue(requests[0], "Host"), "127.0.0.1:" + port);
  EXPECT_EQ(HeaderValue(requests[0], "Origin"), "https://origin.test");
  EXPECT_EQ(HeaderValue(requests[0], "Sec-WebSocket-Version"), "13");
  // An address without a path asks for "/".
  EXPECT_EQ(requests[1].substr(0, requests[1].find("\r\n")), "GET / HTTP/1.1");
  std::string k0 = HeaderValue(requests[0], "Sec-WebSocket-Key");
  std::string k1 = HeaderValue(requests[1], "Sec-WebSocket-Key");
  std::string raw;
  // The key must be Base64 of exactly 16 bytes, and two connections must not share one.
  EXPECT_TRUE(pf::Base64Decode(k0, raw));
  EXPECT_EQ(raw.size(), 16u);
  EXPECT_NE(k0, k1);
  a.close();
  b.close();
  c.close();
}

TEST(WebSocketTest, RefusedAndMalformedUrls) {
  WebSocket ws;
  EXPECT_EQ(ws.connect("http://127.0.0.1/"), -1);
  EXPECT_EQ(ws.connect("ws://127.0.0.1:" + std::to_string(nctest::FreePort()) + "/x"), -1);
  EXPECT_EQ(ws.connect("ws://127.0.0.1/" + std::string(130, 'p')), -1);
  // A line break inside the address would add a header line of its own to the request.
  EXPECT_EQ(ws.connect("ws://127.0.0.1\r\nX-Injected: 1/x"), -1);
  // An origin setting that would end its header line is refused before connecting.
  SocketServer srv([](int fd, int) { ServerHandshake(fd); });
  ws.Origin = "https://a.test\r\nX-Injected: 1";
  EXPECT_EQ(ws.connect("ws://127.0.0.1:" + std::to_string(srv.Port()) + "/x"), -1);
  srv.Stop();
  // The server would have answered with a good handshake, so a count of zero shows that the -1
  // came before any connection was made.
  EXPECT_EQ(srv.Accepted(), 0);
}

TEST(WebSocketTest, PingBeforeConnectClosesAtOnce) {
  WebSocket ws;
  ::testing::internal::CaptureStderr();
  ws.sendPing();
  std::string err = ::testing::internal::GetCapturedStderr();
  EXPECT_EQ(err, "Connection error!\n");
  // The state is read without polling in between, so sendPing itself must have closed the socket.
  EXPECT_EQ(ws.getReadyState(), WebSocket::CLOSED);
}

// The whole exchange: frames of each length form both ways, a ping answered
// by a masked pong, a fragmented message joined, and a close frame at the end.
TEST(WebSocketTest, ExchangeWithLocalServer) {
  // The handler notes its failures here, and the test body compares the list with an empty one
  // after stopping the server.
  Problems p;
  // One size at each edge: 125 is the largest that fits the 7-bit field, 126 the smallest with a
  // 16-bit length, and 65536 the smallest with a 64-bit length.
  const std::vector<size_t> sizes = {125, 126, 65536};
  std::vector<std::string> keys;
  SocketServer srv([&](int fd, int) {
    ServerHandshake(fd);
    for (size_t n : sizes) {
      Frame f;
      p.Expect(ReadFrame(fd, f), "frame of " + std::to_string(n));
      p.Expect(f.fin && f.opcode == 2 && f.masked, "binary masked final frame");
      p.Expect(f.lenCode == (n < 126 ? int(n) : n < 65536 ? 126 : 127), "length form for " + std::to_string(n));
      p.Expect(f.payload == Payload(n, 'A'), "payload of " + std::to_string(n));
      keys.push_back(f.key);
      // The answer starts from 'a' while the client's data starts from 'A', so a frame merely
      // handed back to the client would not pass.
      nctest::WriteAll(fd, FrameBytes(2, Payload(n, 'a')));
    }
    Frame t;
    p.Expect(ReadFrame(fd, t) && t.opcode == 1 && t.payload == "比赛", "text frame");
    nctest::WriteAll(fd, FrameBytes(9, "are-you-there"));
    Frame pong;
    p.Expect(ReadFrame(fd, pong), "pong frame");
    p.Expect(pong.opcode == 10 && pong.masked && pong.payload == "are-you-there", "masked pong with the payload");
    // A ping between the fragments must be answered without ending or entering the message. The
    // pieces with opcodes 1, 0 and 0 join to one text message, "Hello, whole world".
    nctest::WriteAll(fd, FrameBytes(1, "Hello, ", false) + FrameBytes(9, "mid") + FrameBytes(0, "whole ", false) +
                             FrameBytes(0, "world", true));
    Frame pong2, close;
    p.Expect(ReadFrame(fd, pong2) && pong2.opcode == 10 && pong2.payload == "mid", "pong inside fragments");
    p.Expect(ReadFrame(fd, close), "close frame");
    // 03 e8 is 1000 with the high byte first. The explicit length keeps the comparison to these
    // two bytes.
    p.Expect(close.opcode == 8 && close.masked && close.payload == std::string("\x03\xe8", 2), "close 1000");
  });
  WebSocket ws;
  ws.initSize(0, 0);
  ASSERT_EQ(ws.connect("ws://127.0.0.1:" + std::to_string(srv.Port()) + "/live"), 0);
  Inbox in;
  for (size_t n : sizes) {
    std::string out = Payload(n, 'A');
    ws.sendBinary(reinterpret_cast<const unsigned char*>(out.data()), int(out.size()));
    // Messages reach the inbox only through dispatch inside Pump, so the count taken here is the
    // one before the answer.
    size_t before = in.messages.size();
    ASSERT_TRUE(Pump(ws, in, [&] { return in.messages.size() > before; })) << n;
    EXPECT_EQ(in.messages.back().first, 2);
    EXPECT_EQ(in.messages.back().second, Payload(n, 'a'));
  }
  ws.send("比赛");
  // Three binary answers and one joined text make four messages. The pings must not be delivered
  // as messages, or the count would pass four.
  ASSERT_TRUE(Pump(ws, in, [&] { return in.messages.size() == sizes.size() + 1; }));
  EXPECT_EQ(in.messages.back(), std::make_pair(1, std::string("Hello, whole world")));
  ws.close();
  EXPECT_EQ(ws.getReadyState(), WebSocket::CLOSED);
  srv.Stop();
  EXPECT_EQ(p.List(), std::vector<std::string>{});
  ASSERT_EQ(keys.size(), 3u);
  // Only three equal keys in a row fail, so a chance repeat between two frames does not break the
  // test.
  EXPECT_FALSE(keys[0] == keys[1] && keys[1] == keys[2]);  // a fresh key per frame
}

TEST(WebSocketTest, OversizedFrameFromPeerClosesTheConnection) {
  Problems p;
  SocketServer srv([&](int fd, int) {
    ServerHandshake(fd);
    // Announces 2^40 bytes: nothing of it may be awaited or allocated.
    nctest::WriteAll(fd, std::string("\x82\x7f\x00\x00\x01\x00\x00\x00\x00\x00", 10));
    Frame close;
    p.Expect(ReadFrame(fd, close) && close.opcode == 8, "close frame after the oversized one");
  });
  WebSocket ws;
  // The limit is 1 MiB, far below the announced length, so the header alone is enough to refuse
  // the frame.
  ws.MaxMessageBytes = 1 << 20;
  ASSERT_EQ(ws.connect("ws://127.0.0.1:" + std::to_string(srv.Port())), 0);
  Inbox in;
  ::testing::internal::CaptureStderr();
  // The result is not used: the state is asserted below, after the captured error output has been
  // released.
  Pump(ws, in, [&] { return ws.getReadyState() == WebSocket::CLOSED; });
  ::testing::internal::GetCapturedStderr();
  EXPECT_EQ(ws.getReadyState(), WebSocket::CLOSED);
  EXPECT_TRUE(in.messages.empty());
  srv.Stop();
  EXPECT_EQ(p.List(), std::vector<std::string>{});
}

TEST(WebSocketTest, ServerCloseIsAnswered) {
  Problems p;
  SocketServer srv([&](int fd, int) {
    ServerHandshake(fd);
    // 03 e9 is close code 1001. It differs from the 1000 that the client sends in the exchange
    // test, so the reply shows an echo and not a fixed code.
    nctest::WriteAll(fd, FrameBytes(8, std::string("\x03\xe9", 2)));
    Frame reply;
    p.Expect(ReadFrame(fd, reply) && reply.opcode == 8 && reply.payload == std::string("\x03\xe9", 2),
             "close echoed with the server's code");
  });
  WebSocket ws;
  ASSERT_EQ(ws.connect("ws://127.0.0.1:" + std::to_string(srv.Port())), 0);
  Inbox in;
  EXPECT_TRUE(Pump(ws, in, [&] { return ws.getReadyState() == WebSocket::CLOSED; }));
  srv.Stop();
  EXPECT_EQ(p.List(), std::vector<std::string>{});
}

}  // namespace
