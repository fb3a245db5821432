#pragma once
// A small non-blocking WebSocket client (RFC 6455, version 13) driven by its
// owner through pollSend/pollRecv/dispatch; no thread of its own.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "netclient/export.h"

class NC_API WebSocket {
 public:
  enum readyStateValues { CLOSING = 0, CLOSED = 1, CONNECTING = 2, OPEN = 3 };
  using Callback = void (*)(void* user, const char* data, int len, int opcode);

  WebSocket();
  ~WebSocket();
  WebSocket(const WebSocket&) = delete;
  WebSocket& operator=(const WebSocket&) = delete;

  // 0 when the handshake succeeded (and the server's accept value matched);
  // -1 otherwise. The Origin line comes from the settings (nc::kSocketOriginKey)
  // unless the owner set Origin.
  int connect(const std::string& url);
  // Reserves the receive buffer (2 MiB when size is 0).
  void initSize(int unused, int size);
  void send(const char* text);
  void sendBinary(const unsigned char* data, int len);
  void sendPing();
  void pollRecv(int ms);
  // Calls `callback` once per complete message (fragments joined) with its
  // opcode (1 text, 2 binary); answers pings and close frames.
  void dispatch(Callback callback, void* user = nullptr);
  // Sends a close frame (best effort) and closes the socket.
  void close();
  readyStateValues getReadyState() const { return ReadyState; }
  // Sends what is queued; waits up to ms for the socket (no limit when negative).
  void pollSend(int ms);

  bool UseMask = true;
  int Socket = -1;
  std::vector<uint8_t> RxBuffer;
  std::vector<uint8_t> TxBuffer;
  readyStateValues ReadyState = OPEN;

  // Origin line of the handshake (empty: none). Starts from the settings.
  std::string Origin;
  // Largest frame or joined message accepted from the peer.
  uint64_t MaxMessageBytes = 16u << 20;
  // Time allowed for the opening handshake, in milliseconds.
  int HandshakeTimeoutMs = 10000;

 private:
  void sendData(int opcode, const uint8_t* data, size_t len);
  void failConnection(const char* why);
  void closeSocket();

  std::vector<uint8_t> message_;  // fragments of a message not yet final
  int messageOpcode_ = 0;
  bool closeSent_ = false;
};
