/*
 * Turns the dialog's requests into board commands and the board's text answers into values. A
 * command is checked and assembled as one string, then cut into fixed-size reports; an incoming
 * text is sorted by the keyword found in it. Battery readings pass through a running mean before
 * they become a percentage. The address counter is shared between choosing an address and
 * recording it, so it must stay where GetIPadd left it until the board has answered.
 */
#include "boardlink/BoardProtocol.h"

#include <cstring>

#include "matchedit/records.h"
#include "platform/format.h"
#include "platform/textcodec.h"

namespace boardlink {

// Byte 0 of each report is left for the report id, and unused bytes stay zero. A count of 70 gives
// two reports, carrying 64 and 6 bytes; a count of 0 gives none.
std::vector<Report> CommandReports(const unsigned char* data, int count) {
  std::vector<Report> reports;
  for (int offset = 0; offset < count; offset += 64) {
    Report r{};
    const int n = count - offset < 64 ? count - offset : 64;
    std::memcpy(r.data() + 1, data + offset, static_cast<size_t>(n));
    reports.push_back(r);
  }
  return reports;
}

// Null is read as empty text, and text without a known keyword, or with an unusable voltage, keeps
// the reply's initial kind.
BoardReply ParseBoardReply(const char* text) {
  BoardReply reply;
  const std::string s = text ? text : "";
  if (s.find("SET+WIFI=") != std::string::npos) {
    reply.kind = BoardReply::WifiAccepted;
    return reply;
  }
  static const std::string kDevId = "SET+DEVID=";
  if (size_t at = s.find(kDevId); at != std::string::npos) {
    std::string rest = s.substr(at + kDevId.size());
    // A comma past the first character ends the id (firmware version after it).
    if (size_t comma = rest.find(','); comma != std::string::npos && comma > 0) rest.resize(comma);
    reply.kind = BoardReply::DeviceId;
    reply.deviceId = rest;
    return reply;
  }
  static const std::string kBat = "SET+READBAT=";
  if (size_t at = s.find(kBat); at != std::string::npos) {
    const size_t from = at + kBat.size();
    const size_t v = s.find('V', from);
    // The voltage comes with its unit; anything else is not a reading.
    if (v == std::string::npos || v - from + 1 > 99) return reply;
    reply.kind = BoardReply::Battery;
    reply.batteryText = s.substr(from, v - from + 1);
    // A percent sign anywhere after the keyword marks a decimal voltage; without one the voltage
    // is taken as a whole number.
    reply.decimal = s.find('%', at) != std::string::npos;
    reply.value = reply.decimal ? pf::ParseDouble(reply.batteryText)
                                : static_cast<double>(pf::ParseInt(reply.batteryText));
  }
  return reply;
}

bool BuildWifiCommand(const std::string& ssid, const std::string& password, const std::string& ip,
                      std::string& command, std::string& error) {
  // Commas separate the fields and a line break ends the command, so either one inside a value
  // would shift what follows.
  auto unsafe = [](const std::string& v) { return v.find_first_of(",\r\n") != std::string::npos; };
  if (unsafe(ssid)) {
    error = "wifi路由器名称不能包含逗号或换行";
    return false;
  }
  if (unsafe(password)) {
    error = "wifi密码不能包含逗号或换行";
    return false;
  }
  std::string gbkPassword;
  if (!pf::Utf8ToGbk(password, gbkPassword)) {
    error = "wifi密码含有无法写入棋盘的字符";
    return false;
  }
  std::string text = "SET+WIFI=" + ssid + "," + gbkPassword + "," + ip + "\r\n";
  // The limit includes the terminating zero that is sent along.
  if (text.size() + 1 > kMaxCommand) {
    error = "wifi路由器名称和密码太长";
    return false;
  }
  command = std::move(text);
  return true;
}

void BatteryMeter::initVol(float value) {
  for (float& s : samples_) s = value;
  index_ = 0;
}

// Overwrites the oldest slot once all are filled; the index wraps on the call after the last slot.
int BatteryMeter::setVol(float value) {
  if (index_ < 0 || index_ > kSamples - 1) index_ = 0;
  samples_[index_] = value;
  return ++index_;
}

float BatteryMeter::getVol() const {
  float sum = 0.0f;
  for (float s : samples_) sum += s;
  return sum / static_cast<float>(kSamples);
}

// Maps 3.5 V to 0 and 4.2 V to 100 without clamping: a mean of 3.96 gives 65, a whole 3 gives -71.
int BatteryPercent(float mean, bool decimal) {
  double m = decimal ? static_cast<double>(mean) : static_cast<double>(static_cast<int>(mean));
  return static_cast<int>((1.0 - (4.2 - m) / (4.2 - 3.5)) * 100.0);
}

bool IpCounter::CumIP() {
  for (int i = 3; i >= 0; --i) {
    if (octet[i] < 255) {
      ++octet[i];
      return true;
    }
    octet[i] = 0;
  }
  return false;
}

std::string IpCounter::Text() const {
  return pf::Format("%d.%d.%d.%d", octet[0], octet[1], octet[2], octet[3]);
}

// Leaves the counter on the address it returns. Records marked as removed still occupy theirs.
std::string GetIPadd(IpCounter& counter, const CListEx<Echessboard_data*>* list) {
  std::string candidate = counter.Text();
  if (!list) return candidate;
  for (;;) {
    bool taken = false;
    for (const Echessboard_data* b : *list)
      if (b && b->dev_IP == candidate) {
        taken = true;
        break;
      }
    if (!taken) return candidate;
    const bool wrapped = !counter.CumIP();
    candidate = counter.Text();
    if (wrapped) return candidate;
  }
}

}  // namespace boardlink
