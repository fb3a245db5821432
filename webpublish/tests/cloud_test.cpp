// The cloud store: the block file, and upload, restore, list and delete
// against the fake platform.
#include <gtest/gtest.h>

#include <atomic>
#include <filesystem>
#include <fstream>
#include <random>

#include "../../netclient/tests/resident_growth.h"
#include "fake_platform.h"
#include "netclient/exchange_control.h"
#include "platform/folders.h"
#include "test_support.h"
#include "webpublish/WebRequest.h"

namespace {

// Tests how CWebRequest packs a file into blocks and how it stores, restores, lists and deletes
// such files through a fake platform. Pack runs plain bytes through Compress and returns the block
// file, which the tests inspect, damage, or serve as a reply. Every test in the fixture starts
// with its own temporary folder, fake and client holding a token. A handler or answer has to be
// set before the call that sends, and the recorded requests are read after it.
std::string ReadFile(const std::string& path) {
  std::string s;
  pf::ReadWholeFile(path, s);
  return s;
}

void WriteFile(const std::string& path, const std::string& data) {
  std::ofstream(path, std::ios::binary) << data;
}

// The fixed seed makes every run see the same bytes. Random bytes do not shrink, so they drive the
// path where a block is kept as it is.
std::string RandomBytes(size_t n, unsigned seed) {
  std::mt19937 g(seed);
  std::string s(n, '\0');
  for (char& c : s) c = char(g() & 0xFF);
  return s;
}

// Repeats a short line whose number changes with the length so far, so blocks shrink well without
// being identical. The final resize may cut a character in half, which is harmless because the
// data is only compared as bytes.
std::string Compressible(size_t n) {
  std::string s;
  while (s.size() < n) s += "第" + std::to_string(s.size() % 97) + "轮 对局结果 1:0;";
  s.resize(n);
  return s;
}

// Reads a 16-bit little-endian number: bytes 01 00 give 1. The casts through unsigned char keep a
// byte such as 0xFF from turning negative before the shift. The caller must make sure that at + 1
// is inside the string.
unsigned Field(const std::string& s, size_t at) {
  return unsigned(static_cast<unsigned char>(s[at])) | unsigned(static_cast<unsigned char>(s[at + 1])) << 8;
}

class Cloud : public ::testing::Test {
 protected:
  void SetUp() override {
    dir = pf::test::MakeTempDir("cloud");
    wptest::UseFakePlatform(fake, pf::test::MakeTempDir("prog"));
    // The client gets pointers to the fixture's own strings, so a reply that ends the login shows
    // up in name and digest.
    web.pWebLoginName = &name;
    web.pWebPasswd = &digest;
    web.SetAsuthorizationVal("tok");
  }
  // The environment outlives the fixture, so the variable is removed before another test can see
  // it.
  void TearDown() override { ::unsetenv("TAVRIX_PROGRAM_DIR"); }

  // The block file of `data`.
  std::string Pack(const std::string& data) {
    WriteFile(dir + "/in", data);
    // Mode 1 packs and mode 0 unpacks. EXPECT is used because ASSERT does not compile in a
    // function that returns a value.
    EXPECT_TRUE(CWebRequest::Compress(dir + "/in", dir + "/packed", 1));
    return ReadFile(dir + "/packed");
  }

  std::string dir;
  wptest::FakePlatform fake;
  CWebRequest web;
  std::string name = "alice", digest = "d";
};

TEST_F(Cloud, BlockFileLayout) {
  // Empty input gives an empty file, without even a block header.
  EXPECT_EQ(Pack(""), "");

  const std::string full = RandomBytes(65536, 1);
  const std::string one = Pack(full);
  // A full block of 65536 bytes does not fit a 16-bit length, so the raw length is written as 0.
  // The stored length is 0 as well here, because the random bytes are kept unpacked.
  ASSERT_EQ(one.size(), 4u + 65536u);
  EXPECT_EQ(one.substr(0, 4), std::string(4, '\0'));
  EXPECT_EQ(one.substr(4), full);

  // One byte more starts a second block, whose header lies at 4 + 65536 = 65540. Both its raw
  // length and its stored length are 1.
  const std::string more = Pack(RandomBytes(65537, 2));
  ASSERT_EQ(more.size(), 4u + 65536u + 4u + 1u);
  EXPECT_EQ(Field(more, 65540), 1u);
  EXPECT_EQ(Field(more, 65542), 1u);

  const std::string text = Compressible(150000);
  const std::string packed = Pack(text);
  EXPECT_LT(packed.size(), text.size() / 2);
  // Walks from header to header. The 150000 bytes split into blocks of 65536, 65536 and 18928, so
  // the raw fields read 0, 0 and 18928.
  for (size_t at = 0, left = text.size(); at < packed.size();) {
    const unsigned raw = Field(packed, at) ? Field(packed, at) : 65536u;
    const unsigned stored = Field(packed, at + 2);
    EXPECT_EQ(raw, std::min<size_t>(left, 65536));
    EXPECT_LT(stored, raw);
    // The stored length does not count the header, hence the extra 4.
    at += 4 + stored;
    left -= raw;
  }
}

TEST_F(Cloud, BlockFileRoundTrips) {
  // The sizes sit on the block edges: nothing, one byte, exactly one block, one byte more, and
  // several blocks. The last input puts a short incompressible block after a full compressed one.
  const std::string inputs[] = {"", "a", RandomBytes(65536, 3), RandomBytes(65537, 4), Compressible(200000),
                                Compressible(65536) + RandomBytes(100, 5)};
  for (const std::string& data : inputs) {
    WriteFile(dir + "/packed", Pack(data));
    ASSERT_TRUE(CWebRequest::Compress(dir + "/packed", dir + "/out", 0)) << data.size();
    EXPECT_EQ(ReadFile(dir + "/out"), data) << data.size();
  }
}

TEST_F(Cloud, DamagedBlockFileLeavesTheTargetAsItWas) {
  // These 170000 bytes make three blocks: a compressible one, a mixed one, and 38928 random bytes.
  const std::string good = Pack(Compressible(100000) + RandomBytes(70000, 6));
  std::string corrupt = good;
  // Bytes 10 to 59 are packed data of the first block. Its header in bytes 0 to 3 stays intact, so
  // the damage has to be found while unpacking.
  for (size_t i = 10; i < 60; ++i) corrupt[i] = char(0xFF);
  std::string longer = good;
  // Bytes 2 and 3 are the first block's stored length, which now reads 65535, more than the block
  // really holds.
  longer[2] = char(0xFF);  // stored length above the raw length
  longer[3] = char(0xFF);
  // Besides the two altered files, the cases are a last block cut short, a file shorter than one
  // header, and two stray bytes after the last block.
  const std::string cases[] = {good.substr(0, good.size() - 10), good.substr(0, 3), corrupt, longer,
                               good + "xy"};
  for (const std::string& bad : cases) {
    WriteFile(dir + "/bad", bad);
    // The target is written anew for each case, so one case cannot hide what another did to it.
    WriteFile(dir + "/target", "the file before");
    EXPECT_FALSE(CWebRequest::Compress(dir + "/bad", dir + "/target", 0)) << bad.size();
    EXPECT_EQ(ReadFile(dir + "/target"), "the file before");
    // A failed unpacking must not leave its partial file behind either.
    EXPECT_FALSE(std::filesystem::exists(dir + "/target.part"));
  }
}

TEST_F(Cloud, BackupPutsTheBlockFile) {
  const std::string data = Compressible(80000);
  WriteFile(dir + "/event.kvex", data);
  fake.SetHandler([](const wptest::FakeRequest&, int) { return wptest::FakeReply{201, "{}"}; });
  ASSERT_TRUE(web.backupFile("guid-1", dir + "/event.kvex", nullptr));
  const auto reqs = fake.Requests();
  ASSERT_EQ(reqs.size(), 1u);
  EXPECT_EQ(reqs[0].method, "PUT");
  EXPECT_EQ(reqs[0].path, "/dc/api/kvex/events/guid-1");
  EXPECT_EQ(reqs[0].Header("authorization"), "tok");
  EXPECT_EQ(reqs[0].Header("content-type"), "application/octet-stream");
  // Unpacking the recorded body shows that the block form was sent, not the plain file.
  WriteFile(dir + "/got", reqs[0].body);
  ASSERT_TRUE(CWebRequest::Compress(dir + "/got", dir + "/back", 0));
  EXPECT_EQ(ReadFile(dir + "/back"), data);

  // The same call with a 403 reply must report failure, so the result follows the HTTP status.
  fake.SetHandler([](const wptest::FakeRequest&, int) { return wptest::FakeReply{403, "refused"}; });
  EXPECT_FALSE(web.backupFile("guid-1", dir + "/event.kvex", nullptr));
}

TEST_F(Cloud, RestoreWritesOnlyAWholeFile) {
  const std::string data = Compressible(90000);
  const std::string packed = Pack(data);
  // Every failure says in words what failed, once.
  struct Case {
    int status;
    std::string served;
    bool ok;
    const char* shown;
  } cases[] = {
      {200, packed.substr(0, packed.size() / 2), false, "云端备份 guid-2 已损坏，无法恢复"},
      {200, std::string(packed.size(), 'z'), false, "云端备份 guid-2 已损坏，无法恢复"},
      {404, "", false, "无法下载云端备份 guid-2，请检查网络后再试"},
      {200, packed, true, ""},
  };
  // Half a block file and a body of the right size but wrong content both count as damaged. In the
  // latter, each header would read 0x7A7A = 31354 for both lengths. A 404 counts as a failed
  // download and gets a different message.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.status);
    // The recorded messages are shared by all cases, so the count below holds only after this
    // reset.
    pf::test::Ui()->Clear();
    fake.SetHandler([&](const wptest::FakeRequest&, int) {
      return wptest::FakeReply{c.status, c.served, "application/octet-stream"};
    });
    WriteFile(dir + "/restored.kvex", "old");
    EXPECT_EQ(web.reductionFile("guid-2", dir + "/restored.kvex", nullptr), c.ok);
    EXPECT_EQ(ReadFile(dir + "/restored.kvex"), c.ok ? data : "old");
    EXPECT_EQ(pf::test::Ui()->Count(), *c.shown ? 1u : 0u);
    if (*c.shown) {
      EXPECT_EQ(pf::test::Ui()->LastText(), c.shown);
    }
  }
  EXPECT_EQ(fake.Requests().back().path, "/dc/api/kvex/events/guid-2");
  EXPECT_EQ(fake.Requests().back().Header("authorization"), "tok");
}

// A restore that trickles or comes without end, and a backup or restore the
// user cancels while the server says nothing: each ends, the competition
// file stays as it was, and only the limit is reported (a Cancel is the
// user's own doing). A body without a length is held in memory as the
// platform's words: never more of it than the cap.
TEST_F(Cloud, AnEndlessOrCancelledTransferKeepsTheFile) {
  // The 20000 random bytes pack to 20004, which at 400 bytes a second would take about 50 seconds,
  // far beyond the one-second limit set below.
  const std::string packed = Pack(RandomBytes(20000, 9));
  WriteFile(dir + "/event.kvex", "the competition");
  web.Transfer = {1000, 1 << 30};
  // The cap is 1 MB, the figure that the expected message names.
  web.MaxReplyBytes = 1u << 20;
  const struct {
    const char* what;
    bool restore;
    wptest::FakeReply reply;
    bool cancel;
    const char* shown;
  } cases[] = {
      {"restore at 400 bytes a second", true, {200, packed, "application/octet-stream", true, 0, false, 40, 100},
       false, "整个传送超过了1秒的时限"},
      {"restore without a length or end", true, {200, "", "application/octet-stream", false, int64_t(1) << 40},
       false, "服务器的回复超过了1 MB的上限，已停止接收"},
      {"restore cancelled", true, {200, packed, "application/octet-stream", true, 0, true}, true, ""},
      {"backup cancelled", false, {200, "{}", "application/json", true, 0, true}, true, ""},
  };
  for (const auto& k : cases) {
    SCOPED_TRACE(k.what);
    pf::test::Ui()->Clear();
    std::atomic<bool> cancel{false};
    fake.SetHandler([&](const wptest::FakeRequest&, int) {
      // The flag is raised only once the request has reached the server, so the cancel hits an
      // exchange under way and not one yet to start.
      if (k.cancel) cancel = true;
      return k.reply;
    });
    bool ok = true;
    // Created before the transfer, so that the peak read afterwards covers the whole exchange.
    nctest::ResidentGrowth rss;
    {
      // The scope ends with this block, while the flag it points to lives on until the end of the
      // round.
      const nc::CancelScope scope(&cancel);
      ok = k.restore ? web.reductionFile("guid-3", dir + "/event.kvex", nullptr)
                     : web.backupFile("guid-3", dir + "/event.kvex", nullptr);
    }
    const int64_t grew = rss.PeakBytes();
    EXPECT_LT(grew, int64_t(web.MaxReplyBytes) + nctest::kExchangeMargin) << double(grew) / nctest::kMiB << " MB";
    EXPECT_FALSE(ok);
    EXPECT_EQ(ReadFile(dir + "/event.kvex"), "the competition");
    if (*k.shown) {
      EXPECT_NE(pf::test::Ui()->LastText().find(k.shown), std::string::npos) << pf::test::Ui()->LastText();
    } else {
      EXPECT_EQ(pf::test::Ui()->Count(), 0u) << pf::test::Ui()->LastText();
    }
  }
}

TEST_F(Cloud, BackupNamesAreOneEncodedSegment) {
  // The publish sequence names backups by the event's braced GUID.
  fake.SetHandler([](const wptest::FakeRequest&, int) { return wptest::FakeReply{200, "{\"result\":0}"}; });
  WriteFile(dir + "/event.kvex", "x");
  ASSERT_TRUE(web.backupFile("{6F9619FF-8B86-D011}", dir + "/event.kvex", nullptr));
  EXPECT_EQ(fake.Requests().back().path, "/dc/api/kvex/events/%7B6F9619FF-8B86-D011%7D");
  // The slash becomes %2F and the question mark %3F. Left as they are, they would split the name
  // into two segments or start a query.
  EXPECT_TRUE(web.delWebFile("a/b c?"));
  EXPECT_EQ(fake.Requests().back().path, "/dc/api/kvex/events/a%2Fb%20c%3F");
}

TEST_F(Cloud, ListReadsOnePage) {
  fake.Answer({R"({"result":0,"total":2,"total_size":300,"per_page":20,"current_page":1,"last_page":1,
      "data":[{"file":"g1","title":"春季赛","size":100,"last_modified":"2024-05-01 09:30"},{"file":"g2","size":"x"}]})"});
  CWebRequest::FileHead head;
  ASSERT_TRUE(web.doFilesList(0, head));
  const auto req = fake.Requests().back();
  EXPECT_EQ(req.method, "GET");
  EXPECT_EQ(req.path, "/dc/api/kvex/events");
  const Json::Value sent = wptest::ParseJson(req.body);
  // Callers count pages from 0 and the platform from 1, so page 0 is sent as 1.
  EXPECT_EQ(sent["page"].asInt(), 1);
  EXPECT_EQ(head.total, 2);
  EXPECT_EQ(head.last_page, 1);
  ASSERT_EQ(head.list.size(), 2u);
  EXPECT_EQ(head.list.front()->title, "春季赛");
  EXPECT_EQ(head.list.front()->size, 100);
  EXPECT_EQ(head.list.front()->last_modified, "2024-05-01 09:30");
  EXPECT_EQ(head.list.back()->file, "g2");
  // The size "x" is not a number and reads as 0; the entry is kept all the same.
  EXPECT_EQ(head.list.back()->size, 0);
  // The list holds raw pointers that the caller has to delete.
  for (auto* item : head.list) delete item;
}

TEST_F(Cloud, ListFailures) {
  {
    // This reply has no last_page and an empty data list. The call fails, yet current_page has
    // already been filled in, so head may be partly set after a failure.
    fake.Answer({R"({"result":0,"total":2,"total_size":300,"per_page":20,"current_page":1,"data":[]})"});
    CWebRequest::FileHead head;
    EXPECT_FALSE(web.doFilesList(4, head));
    EXPECT_EQ(head.current_page, 1);
    const Json::Value sent = wptest::ParseJson(fake.Requests().back().body);
    EXPECT_EQ(sent["page"].asInt(), 5);
  }
  {
    // Result 1 ends the login completely: token, account name and digest are all cleared, and the
    // platform's message is shown.
    fake.Answer({R"({"result":1,"msg":"请重新登录"})"});
    CWebRequest::FileHead head;
    EXPECT_FALSE(web.doFilesList(0, head));
    EXPECT_FALSE(web.HasToken());
    EXPECT_EQ(name, "");
    EXPECT_EQ(digest, "");
    EXPECT_EQ(pf::test::Ui()->LastText(), "请重新登录");
  }
}

TEST_F(Cloud, Delete) {
  fake.Answer({R"({"result":0})"});
  EXPECT_TRUE(web.delWebFile("g1"));
  EXPECT_EQ(fake.Requests().back().method, "DELETE");
  EXPECT_EQ(fake.Requests().back().path, "/dc/api/kvex/events/g1");
  // Result 255 drops the token and the digest but keeps the account name, unlike result 1 in
  // ListFailures.
  fake.Answer({R"({"result":255,"msg":"令牌过期"})"});
  EXPECT_FALSE(web.delWebFile("g1"));
  EXPECT_FALSE(web.HasToken());
  EXPECT_EQ(digest, "");
  EXPECT_EQ(name, "alice");
  EXPECT_EQ(pf::test::Ui()->LastText(), "令牌过期");
}

// A token alone is not enough: without the name and digest pointers each operation returns false
// before any request goes out.
TEST_F(Cloud, WithoutLoginPointersNothingIsSent) {
  CWebRequest bare;
  bare.SetAsuthorizationVal("tok");
  WriteFile(dir + "/event.kvex", "x");
  CWebRequest::FileHead head;
  EXPECT_FALSE(bare.backupFile("g", dir + "/event.kvex", nullptr));
  EXPECT_FALSE(bare.reductionFile("g", dir + "/r", nullptr));
  EXPECT_FALSE(bare.doFilesList(0, head));
  EXPECT_FALSE(bare.delWebFile("g"));
  EXPECT_EQ(fake.Count(), 0u);
}

}  // namespace
