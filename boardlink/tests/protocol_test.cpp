#include <gtest/gtest.h>

#include <cstring>

#include "boardlink/BoardProtocol.h"
#include "matchedit/records.h"

using namespace boardlink;

namespace {
std::vector<Report> Reports(const std::string& text) {
  return CommandReports(reinterpret_cast<const unsigned char*>(text.c_str()), static_cast<int>(text.size() + 1));
}
}  // namespace

TEST(BoardCommands, SplitIntoReportsWithTheirZero) {
  auto bat = Reports(kBatteryQuery);
  ASSERT_EQ(bat.size(), 1u);
  EXPECT_EQ(bat[0][0], 0);
  EXPECT_EQ(std::memcmp(bat[0].data() + 1, "SET+READBAT=?\r\n", 16), 0);  // the zero is the 16th byte
  for (size_t i = 17; i < kReportSize; ++i) EXPECT_EQ(bat[0][i], 0) << i;  // 48 zeros

  EXPECT_EQ(sizeof kDeviceIdQuery, 14u);
  std::string sixtyFive(64, 'x');  // with its zero: 65 bytes
  auto two = Reports(sixtyFive);
  ASSERT_EQ(two.size(), 2u);
  EXPECT_EQ(two[1][1], 0);  // the last byte (the zero), then 63 zeros
  for (size_t i = 2; i < kReportSize; ++i) EXPECT_EQ(two[1][i], 0);
  EXPECT_TRUE(CommandReports(nullptr, 0).empty());
}

TEST(BoardReplies, KeywordsValuesAndRefusals) {
  struct Case {
    const char* text;
    BoardReply::Kind kind;
    const char* id;
    const char* battery;
    double value;
  };
  const Case cases[] = {
      {"SET+DEVID=B0123,1.0\r\n", BoardReply::DeviceId, "B0123", "", 0},
      {"SET+DEVID=B0123\r\n", BoardReply::DeviceId, "B0123\r\n", "", 0},
      {"SET+DEVID=,B0123", BoardReply::DeviceId, ",B0123", "", 0},
      {"SET+READBAT=1 SET+WIFI=OK", BoardReply::WifiAccepted, "", "", 0},
      {"SET+READBAT=3.96V,85%", BoardReply::Battery, "", "3.96V", 3.96},
      {"SET+READBAT=4V", BoardReply::Battery, "", "4V", 4},
      {"SET+READBAT=3.96V", BoardReply::Battery, "", "3.96V", 3},
      {"SET+READBAT=3.96", BoardReply::None, "", "", 0},  // no unit: not a reading
      {"noise", BoardReply::None, "", "", 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    BoardReply r = ParseBoardReply(c.text);
    EXPECT_EQ(r.kind, c.kind);
    EXPECT_EQ(r.deviceId, c.id);
    EXPECT_EQ(r.batteryText, c.battery);
    EXPECT_DOUBLE_EQ(r.value, c.value);
  }
  std::string longReply = "SET+READBAT=" + std::string(99, '1') + "V";
  EXPECT_EQ(ParseBoardReply(longReply.c_str()).kind, BoardReply::None);
  longReply = "SET+READBAT=" + std::string(98, '1') + "V";
  EXPECT_EQ(ParseBoardReply(longReply.c_str()).kind, BoardReply::Battery);
}

TEST(BoardCommands, WifiCommandRefusesWhatTheBoardWouldMisread) {
  std::string cmd, err;
  ASSERT_TRUE(BuildWifiCommand("net", "pass", "192.168.29.0", cmd, err));
  EXPECT_EQ(cmd, "SET+WIFI=net,pass,192.168.29.0\r\n");
  // The name goes as UTF-8, the password as GBK bytes.
  ASSERT_TRUE(BuildWifiCommand("棋网", "密码", "1.2.3.4", cmd, err));
  EXPECT_EQ(cmd, "SET+WIFI=棋网,\xC3\xDC\xC2\xEB,1.2.3.4\r\n");
  for (auto [name, pass] : {std::pair{"a,b", "p"}, {"a", "p,q"}, {"a\r", "p"}, {"a", "p\n"}}) {
    err.clear();
    EXPECT_FALSE(BuildWifiCommand(name, pass, "1.2.3.4", cmd, err)) << name << " " << pass;
    EXPECT_FALSE(err.empty());
  }
  EXPECT_FALSE(BuildWifiCommand("a", "\xF0\x9F\x98\x80", "1.2.3.4", cmd, err));  // no GBK form
  // 249 bytes and the zero fit; one more is refused, never cut.
  const std::string fixed = "SET+WIFI=,p,1.2.3.4\r\n";
  const std::string name(249 - fixed.size(), 'n');
  EXPECT_TRUE(BuildWifiCommand(name, "p", "1.2.3.4", cmd, err));
  EXPECT_EQ(cmd.size(), 249u);
  EXPECT_FALSE(BuildWifiCommand(name + "n", "p", "1.2.3.4", cmd, err));
}

TEST(BatteryMeter, MeanAndPercentage) {
  struct Case {
    float volts;
    int percent;
  };
  for (Case c : {Case{4.2f, 99}, {4.0f, 71}, {3.85f, 50}, {3.5f, 0}}) {
    BatteryMeter m;
    m.initVol(0);
    for (int i = 0; i < 50; ++i) m.setVol(c.volts);
    EXPECT_EQ(BatteryPercent(m.getVol(), true), c.percent) << c.volts;
  }
  BatteryMeter m;
  m.initVol(0);
  m.setVol(4.2f);
  EXPECT_NEAR(m.getVol(), 0.084f, 1e-6);
  EXPECT_LT(BatteryPercent(m.getVol(), true), 0);
  // Integer mode cuts the mean to whole volts first.
  EXPECT_EQ(BatteryPercent(3.96f, false), BatteryPercent(3.0f, true));
  // The 51st sample overwrites sample 0.
  m.initVol(1.0f);
  for (int i = 0; i < 50; ++i) EXPECT_EQ(m.setVol(1.0f), i + 1);
  EXPECT_EQ(m.setVol(51.0f), 1);
  EXPECT_NEAR(m.getVol(), (49.0f + 51.0f) / 50.0f, 1e-6);
}

TEST(BoardAddresses, NextFreeAddress) {
  IpCounter c;
  CListEx<Echessboard_data*> list;
  EXPECT_EQ(GetIPadd(c, &list), "192.168.29.0");
  Echessboard_data a, b;
  a.dev_IP = "192.168.29.0";
  list.AddTail(&a);
  EXPECT_EQ(GetIPadd(c, &list), "192.168.29.1");
  b.dev_IP = "192.168.29.1";
  b.bDel = 1;  // a removed board's address stays taken
  list.AddTail(&b);
  IpCounter fresh;
  EXPECT_EQ(GetIPadd(fresh, &list), "192.168.29.2");

  IpCounter edge;
  edge.octet[3] = 255;
  a.dev_IP = "192.168.29.255";
  EXPECT_EQ(GetIPadd(edge, &list), "192.168.30.0");

  IpCounter top;
  for (auto& o : top.octet) o = 255;
  EXPECT_FALSE(top.CumIP());
  EXPECT_EQ(top.Text(), "0.0.0.0");
  IpCounter none;
  EXPECT_EQ(GetIPadd(none, nullptr), "192.168.29.0");
}
