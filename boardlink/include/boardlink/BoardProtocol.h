#pragma once
// What the program says to an electronic go board and what it understands of
// its answers: the text commands and their output reports, the three replies,
// the battery meter and the addresses handed out to boards.
#include <array>
#include <string>
#include <vector>

#include "boardlink/export.h"
#include "matchedit/listex.h"

struct Echessboard_data;

namespace boardlink {

inline constexpr unsigned short kVendorId = 0xD686;
inline constexpr unsigned short kProductId = 0x5918;
inline constexpr size_t kReportSize = 65;  // report id and 64 bytes
inline constexpr size_t kMaxCommand = 250;  // a command with its terminating zero

inline constexpr char kDeviceIdQuery[] = "SET+DEVID=?\r\n";
inline constexpr char kBatteryQuery[] = "SET+READBAT=?\r\n";

using Report = std::array<unsigned char, kReportSize>;

// `count` bytes (a command with its zero) as consecutive output reports:
// byte 0 the report id 0, then the next 64 bytes, zero-filled at the end.
BL_API std::vector<Report> CommandReports(const unsigned char* data, int count);

// One input report read as text, recognised by its keyword.
struct BoardReply {
  enum Kind { None, WifiAccepted, DeviceId, Battery } kind = None;
  std::string deviceId;     // DeviceId: the board's id
  std::string batteryText;  // Battery: the voltage as sent, unit included ("3.96V")
  double value = 0;         // Battery: the voltage read from it
  bool decimal = false;     // Battery: read as a decimal ("%" in the reply) or as an integer
};
// The text ends at its first zero byte.
BL_API BoardReply ParseBoardReply(const char* text);

// The Wi-Fi command for a network name and password (both UTF-8) and the
// board's address. The board splits the values at commas and ends the
// command at a line break, so values holding either are refused, as is a
// password that has no GBK form (the board reads it so) and a command that
// would not fit. False with the reason in `error`.
BL_API bool BuildWifiCommand(const std::string& ssid, const std::string& password, const std::string& ip,
                             std::string& command, std::string& error);

// The battery meter: 50 voltage samples and the next one to write.
class BL_API BatteryMeter {
 public:
  static constexpr int kSamples = 50;
  void initVol(float value);
  // Stores a sample and returns the index of the next one.
  int setVol(float value);
  // The mean of the samples, summed in order in single precision.
  float getVol() const;

 private:
  float samples_[kSamples] = {};
  int index_ = 0;
};
// The charge in percent for a mean voltage (3.5 V empty, 4.2 V full); in
// integer mode the mean is first cut to whole volts. May be negative.
BL_API int BatteryPercent(float mean, bool decimal);

// The next address to hand out, as four octets.
struct BL_API IpCounter {
  unsigned char octet[4] = {192, 168, 29, 0};
  // Adds one, the last octet lowest. False when it wrapped from 255.255.255.255.
  bool CumIP();
  std::string Text() const;
};
// The first address from the counter on that no record of `list` holds
// (removed records included); the counter stays at it. Null list: the counter's.
BL_API std::string GetIPadd(IpCounter& counter, const CListEx<Echessboard_data*>* list);

}  // namespace boardlink
