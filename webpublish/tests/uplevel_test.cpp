// The level-title report's data: grade bands, identity checks, the upload's
// order of platform acts, the report page and the management-fee state with
// its cache file and orders (against the fake platform).
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QCheckBox>
#include <QLabel>
#include <QListView>
#include <QPushButton>
#include <QTimer>
#include <QTreeView>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <thread>
#include <cstring>
#include <iterator>
#include <map>
#include <memory>

#include "datastore/DateBise.h"
#include "fake_platform.h"
#include "matchedit/MainDataSever.h"
#include "matchedit/fixture.h"
#include "matchedit/levels.h"
#include "platform/folders.h"
#include "platform/textcodec.h"
#include "test_support.h"
#include "webpublish/LinkVantora.h"
#include "webpublish/QrodeDlg.h"
#include "webpublish/UpLevel.h"
#include "webpublish/UpLevelSheet.h"
#include "webpublish/WairDlg.h"
#include "webpublish/WebRequest.h"

namespace {

using wptest::ParseJson;

std::string ReadAll(const std::string& path) {
  std::ifstream f(path, std::ios::binary);
  return std::string((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
}

// Bands in list order from {threshold, title, increment, category}.
struct Bands {
  struct B {
    float t;
    const char* title;
    short inc;
    const char* cat;
  };
  // Builds the doubly linked list that the grade code walks. The given order is kept and matters:
  // FindGradeBand takes one end of a band's range from the band before it.
  explicit Bands(std::initializer_list<B> list) {
    for (const B& b : list) {
      auto* g = new stuctGrade;
      g->compositor = b.t;
      g->title = b.title;
      g->increment = b.inc;
      g->ifbjb = b.cat;
      g->prev = tail;
      (tail ? tail->next : head) = g;
      tail = g;
    }
  }
  // The list is owned here. A test that lends it to the data manager has to set GradeHead and
  // GradeTail back to null before this runs, or the manager is left pointing at freed bands.
  ~Bands() { levels::FreeGrades(head, tail); }
  stuctGrade* head = nullptr;
  stuctGrade* tail = nullptr;
};

TEST(LevelBands, RankScoreStepAndCategory) {
  // With the fourth argument 0 a band reaches from just above the previous threshold up to its
  // own: 4 is above 3 and not above 8, so it is "二级". The third argument is the lowest value
  // accepted, hence no title for 0, and 17 lies past the last band.
  Bands rank({{3, "一级", 0, ""}, {8, "二级", 0, ""}, {16, "三级", 0, ""}});
  const struct {
    float v;
    const char* want;
  } ranks[] = {{0, ""}, {1, "一级"}, {3, "一级"}, {4, "二级"}, {8, "二级"}, {9, "三级"}, {16, "三级"}, {17, ""}};
  for (const auto& k : ranks) EXPECT_EQ(FindGradeBand(rank.head, k.v, 1, 0, "").title, k.want) << k.v;

  // With the fourth argument 1 the thresholds are lower ends and the list descends: 6.9 misses 7
  // but reaches 5, so it is "乙". The third argument is now the top, 9, so 9.5 finds no band.
  Bands score({{7, "甲", 0, ""}, {5, "乙", 0, ""}});
  const struct {
    float v;
    const char* want;
  } scores[] = {{9, "甲"}, {7, "甲"}, {6.9f, "乙"}, {5, "乙"}, {4.9f, ""}, {9.5f, ""}};
  for (const auto& k : scores) EXPECT_EQ(FindGradeBand(score.head, k.v, 9, 1, "").title, k.want) << k.v;

  // A band with an increment other than 0 gives a step relative to the present level instead of
  // its own title, so "x" and "y" do not appear.
  Bands steps({{1, "x", 1, ""}, {2, "y", -1, ""}});
  GradeMatch up = FindGradeBand(steps.head, 1, 1, 0, "");
  GradeMatch down = FindGradeBand(steps.head, 2, 1, 0, "");
  EXPECT_EQ(up.title, "原等级+1");
  EXPECT_EQ(up.step, 1);
  EXPECT_EQ(down.title, "原等级-1");
  EXPECT_EQ(down.step, -1);

  // Bands of another category are skipped, also as the previous band.
  Bands cats({{3, "男一", 0, "男"}, {3, "女一", 0, "女"}, {8, "女二", 0, "女"}});
  // The band just before "女一" in the list is "男一" with the same threshold 3. Taken as the lower
  // end it would leave "女一" no range, and the value 2 would find nothing.
  EXPECT_EQ(FindGradeBand(cats.head, 2, 1, 0, "女").title, "女一");
  EXPECT_EQ(FindGradeBand(cats.head, 5, 1, 0, "女").title, "女二");
  EXPECT_EQ(FindGradeBand(cats.head, 2, 1, 0, "男").title, "男一");
}

TEST(LevelBands, IdCleaningAndEscaping) {
  // Separators and braces are dropped from inside the number as well as from its ends, which
  // leaves the eighteen digits. Full-width and square brackets both become plain round ones.
  EXPECT_EQ(CleanLevelIdNumber(" 1101,05=19&49?12;31{00}21 "), "110105194912310021");
  EXPECT_EQ(CleanLevelIdNumber("（港）[A]"), "(港)(A)");
  EXPECT_EQ(HtmlEscape("<a href=\"x\">&'"), "&lt;a href=&quot;x&quot;&gt;&amp;&#39;");
}

// A platform double that records the acts in order ("act:group" or
// "act:id") and answers addUserlevel from a table by identity number.
struct RecordingPlatform : LevelPlatform {
  std::vector<std::string> calls;
  // An identity number missing from the table is answered 0, success. A positive answer refuses
  // that row and the run goes on; a negative one ends the run.
  std::map<std::string, int> answers;
  std::string message = "平台拒绝";
  // The number of paid entrants the platform reports; a negative value plays a platform that
  // cannot tell. With due false the count answered is 0, whatever stands here.
  int paid = 0;
  bool due = true;

  int addUserlevel(const std::string& id, const std::string&, const std::string&, int levelId, short inc, float,
                   int rankingType, int, fGroup*) override {
    calls.push_back("addUserlevel:" + id + ":" + std::to_string(levelId) + ":" + std::to_string(inc) + ":" +
                    std::to_string(rankingType));
    auto it = answers.find(id);
    return it == answers.end() ? 0 : it->second;
  }
  int uploaduserlevel(const std::string& id, const std::string&, const std::string&, int, int, float, int, int, int,
                      fGroup*) override {
    calls.push_back("uploaduserlevel:" + id);
    auto it = answers.find(id);
    return it == answers.end() ? 0 : it->second;
  }
  int addRatingLogs(const LevelCandidate& c, int, int groupId) override {
    calls.push_back("addRatingLogs:" + c.idNumber + ":" + std::to_string(groupId));
    return 0;
  }
  int delLevelLogs(int g) override { return rec("delLevelLogs", g), 0; }
  int delRatingLogs(int g) override { return rec("delRatingLogs", g), 0; }
  int sureLevelLogs(int g, int n) override { return rec("sureLevelLogs", g, n), 0; }
  bool rankrule(int g) override { return rec("rankrule", g), true; }
  // feeDue is left unwritten when the count cannot be had, so a caller has to check for -1 before
  // using it.
  int get_ms_event_cost_count(bool& feeDue) override {
    calls.push_back("get_ms_event_cost_count");
    if (paid < 0) return -1;
    feeDue = due;
    return due ? paid : 0;
  }
  std::string Message() const override { return message; }
  void rec(const char* act, int g, int n = -1) {
    calls.push_back(std::string(act) + ":" + std::to_string(g) + (n >= 0 ? ":" + std::to_string(n) : ""));
  }
};

// A competition file with groups A (platform group 41) and B (42).
class UpLevel : public ::testing::Test {
 protected:
  void SetUp() override {
    pf::test::Ui()->Clear();
    me::fixture::Spec spec;
    spec.groupList = {{"A组"}, {"B组"}};
    const std::string path = pf::test::MakeTempDir("uplevel") + "/uplevel.kvex";
    ASSERT_TRUE(me::fixture::BuildCompetition(db, path, spec));
    m.initdat();
    m.SetDateBise(&db);
    ASSERT_NE(m.pSysParameter, nullptr);
    m.pSysParameter->event_id = 9;
    // The event and the session name the same account and a digest is held, so a login through the
    // real client finds nothing to ask for and no dialog blocks the run.
    m.pSysParameter->webLoginName = "alice";
    m.WebLoginName = "alice";
    m.WebPasswd = "d1";
    a = m.GroupHead;
    b = a->next;
    a->Match.event_group_id = 41;
    b->Match.event_group_id = 42;
    for (fGroup* g : {a, b}) {
      g->Match.eventType = 1;
      g->Match.GradeType = 0;
    }
    // A band's title is looked up in this rating list to get the level id, which is why candidates
    // titled "一级" carry 501. The single dialog lists no row for a title missing here.
    auto* r = new rating_ini;
    r->ID = 501;
    r->Name = "一级";
    r->Category = GetRatingCategory(1);
    r->prev = m.RatingTail;
    (m.RatingTail ? m.RatingTail->next : m.RatingHead) = r;
    m.RatingTail = r;
    std::remove(CUpLevelList::FeeCachePath().c_str());
    wptest::UseFakePlatform(fake, pf::test::MakeTempDir("prog"));
    // Appended, to keep what UseFakePlatform has put into deploy.ini; that call must come first,
    // as it also sets the variable read here. Orders and payment polls go to the same fake under
    // /pay, so handlers tell them apart by the path.
    std::ofstream(std::string(::getenv("TAVRIX_PROGRAM_DIR")) + "/deploy.ini", std::ios::app)
        << "OrderApiBase=" << fake.Base() << "/pay\n";
  }
  void TearDown() override { ::unsetenv("TAVRIX_PROGRAM_DIR"); }

  // Writes one row of the table the candidates are read from: the rank goes to compositor and the
  // games played to Bou. The running number keeps entrants apart, and the group id ties the row to
  // a or b.
  void Add(fGroup* g, const char* name, const std::string& id, int rank, int games = 5) {
    ASSERT_TRUE(db.ExecuteSql(
        "INSERT INTO achievement ([Group],[name],number,troop,IDNumber,compositor,Bou,vicSum,iType) "
        "VALUES (?,?,?,?,?,?,?,?,0)",
        {DbValue(g->id), DbValue(name), DbValue(++number), DbValue("队"), DbValue(id), DbValue(rank), DbValue(games),
         DbValue(2)}));
  }
  std::vector<std::string> Statuses(const CUpLevelList& l) {
    std::vector<std::string> out;
    for (const LevelRow& r : l.rows) out.push_back(r.status);
    return out;
  }

  CDateBise db;
  CMainDataSever m;
  wptest::FakePlatform fake;
  fGroup* a = nullptr;
  fGroup* b = nullptr;
  int number = 0;
};

TEST_F(UpLevel, CandidateRowsAndTheirChecks) {
  // Each row serves one check. 乙 is too short, 丙 holds a Chinese character, 丁 repeats 甲's number,
  // and 戊 passes with seventeen digits. 己 and 庚 differ in the last place alone: an ending of 1 is
  // rejected, X is accepted.
  Add(a, "甲", "220105198001010011", 1);
  Add(a, "乙", "1234", 2);
  Add(a, "丙", "1101中05", 3);
  Add(a, "丁", "220105198001010011", 4);
  Add(a, "戊", "12345678901234567", 5);
  Add(a, "己", "110105194912310021", 6);
  Add(a, "庚", "11010519491231002X", 7);
  // The rank 32767 stands for no rank. The row is left out while required_matches is -1 and
  // listed, without a title, once the minimum is 3, which these 3 games just reach.
  Add(a, "辛", "220105", 32767, 3);
  Bands bands({{8, "一级", 0, ""}});
  CUpLevelList l(&m);
  l.feeDue = true;
  l.fees.resize(2);
  // The fee records have fixed character fields, so they are zeroed before strcpy fills in the
  // numbers. The blanks and the small x in the first are deliberate: the match with 庚's number has
  // to ignore both.
  std::memset(l.fees.data(), 0, 2 * sizeof(CUpLevelList::event_cost_play));
  std::strcpy(l.fees[0].idCard, " 11010519491231002x ");
  std::strcpy(l.fees[1].idCard, "12345678901234567");

  m.pSysParameter->required_matches = -1;
  EXPECT_EQ(l.LoadLevelCandidates(a, bands.head), 7);
  // A faulty number outranks the fee. 乙, 丙, 丁 and 己 are missing from the fee list too, yet their
  // rows show the number's error; 甲, whose number passes, is the one row marked unpaid.
  EXPECT_EQ(Statuses(l), (std::vector<std::string>{"未缴赛事管理费", "证件号少于5个字", "证件号不允许有汉字符号",
                                                   "与'甲'重号", "", "身份证格式有误", ""}));
  EXPECT_EQ(l.rows[0].state, kLevelUnpaid);
  EXPECT_EQ(l.rows[3].state, kLevelBadId);
  EXPECT_TRUE(l.idProblem);
  EXPECT_TRUE(l.unpaid);
  EXPECT_EQ(l.rows[4].candidate->title, "一级");
  EXPECT_EQ(l.rows[4].candidate->levelId, 501);
  EXPECT_EQ(LevelScoreText(*l.rows[4].candidate), "排名5");

  // With a minimum of games the unranked player with enough games is listed.
  l.ClearRows();
  m.pSysParameter->required_matches = 3;
  EXPECT_EQ(l.LoadLevelCandidates(a, bands.head), 8);
  EXPECT_EQ(l.rows.back().candidate->name, "辛");
  EXPECT_EQ(l.rows.back().candidate->title, "");
}

TEST_F(UpLevel, UploadOrderStampsAndConfirms) {
  Add(a, "甲", "110105194912310029", 1);
  Add(a, "乙", "12345678901234567", 2);
  Add(b, "丙", "22345678901234567", 1);
  Bands bands({{8, "一级", 0, ""}});
  m.pSysParameter->required_matches = -1;

  {
    CUpLevelList l(&m);
    l.LoadLevelCandidates(a, bands.head);
    l.LoadLevelCandidates(b, bands.head);
    RecordingPlatform p;
    EXPECT_EQ(l.UploadLevelTitles(p), 0);
    EXPECT_TRUE(l.uploaded);
    // Each group starts by deleting its earlier logs. Then a title is followed by its rating log,
    // and sureLevelLogs confirms how many titles were sent: 2 for group 41 and 1 for group 42. The
    // rankrule notices wait until both groups are through.
    EXPECT_EQ(p.calls, (std::vector<std::string>{
                           "delLevelLogs:41", "delRatingLogs:41", "addUserlevel:110105194912310029:501:0:1",
                           "addRatingLogs:110105194912310029:41", "addUserlevel:12345678901234567:501:0:1",
                           "addRatingLogs:12345678901234567:41", "sureLevelLogs:41:2", "delLevelLogs:42",
                           "delRatingLogs:42", "addUserlevel:22345678901234567:501:0:1",
                           "addRatingLogs:22345678901234567:42", "sureLevelLogs:42:1", "rankrule:41", "rankrule:42"}));
    for (fGroup* g : {a, b}) {
      EXPECT_FALSE(g->Match.ReportData.empty());
      DbValue v;
      db.QueryValue("SELECT ReportData FROM GroupParameter WHERE [Group]=?", {DbValue(g->id)}, v);
      EXPECT_EQ(v.AsString(), g->Match.ReportData);
    }
  }
  // Answer 34: the row shows the platform's text, the group is confirmed,
  // its report date stays.
  for (fGroup* g : {a, b}) g->Match.ReportData.clear();
  {
    CUpLevelList l(&m);
    l.LoadLevelCandidates(a, bands.head);
    RecordingPlatform p;
    p.answers["12345678901234567"] = 34;
    EXPECT_EQ(l.UploadLevelTitles(p), 0);
    EXPECT_EQ(l.rows[1].status, "平台拒绝");
    EXPECT_EQ(l.rows[1].state, kLevelRefused);
    // Index 5 comes after two deletions, the first title with its rating log, and the refused
    // title. No rating log follows the refused one, yet it is still counted in the 2.
    EXPECT_EQ(p.calls[5], "sureLevelLogs:41:2");
    EXPECT_TRUE(a->Match.ReportData.empty());
  }
  // A negative answer on A's second title ends the run: nothing confirmed,
  // B untouched, not uploaded.
  {
    CUpLevelList l(&m);
    l.LoadLevelCandidates(a, bands.head);
    l.LoadLevelCandidates(b, bands.head);
    RecordingPlatform p;
    p.answers["12345678901234567"] = -4;
    EXPECT_EQ(l.UploadLevelTitles(p), -1);
    EXPECT_FALSE(l.uploaded);
    // The title sent before the stop still gets its ranking-rule notice.
    EXPECT_EQ(p.calls.size(), 6u);
    // The six acts are two deletions, 甲's title and rating log, 乙's failed title and the rankrule
    // notice. No sureLevelLogs is among them, so the group stays unconfirmed.
    EXPECT_EQ(p.calls[4], "addUserlevel:12345678901234567:501:0:1");
    EXPECT_EQ(p.calls.back(), "rankrule:41");
    EXPECT_EQ(l.rows[2].state, kLevelReady);
    EXPECT_TRUE(a->Match.ReportData.empty());
    EXPECT_TRUE(b->Match.ReportData.empty());
  }
}

TEST_F(UpLevel, ReportPageListsFailedRows) {
  Add(a, "甲<b>", "110105194912310029", 1);
  Add(a, "乙", "12345678901234567", 2);
  Add(a, "丙", "123", 3);
  Add(a, "丁", "32345678901234567", 4);
  Bands bands({{8, "一级", 0, ""}});
  m.pSysParameter->required_matches = -1;
  m.pSysParameter->title = "春季赛&";
  CUpLevelList l(&m);
  l.LoadLevelCandidates(a, bands.head);
  ASSERT_EQ(l.rows.size(), 4u);
  // The states are set by hand instead of by an upload, so that a refused, a reported, a faulty
  // and a ready row stand side by side.
  l.rows[0].state = kLevelRefused;
  l.rows[0].status = "已<经>申报";
  l.rows[1].state = kLevelReported;
  l.rows[1].status = "成功";
  for (const bool shortForm : {false, true}) {
    SCOPED_TRACE(shortForm);
    const std::string path = l.WriteLevelReport(shortForm);
    ASSERT_EQ(path, pf::JoinPath(GetDocumentsDir(), "报告.html"));
    const std::string html = pf::GbkToUtf8(ReadAll(path));
    EXPECT_NE(html.find("<p>春季赛&amp;-等级称号上报结果</p>"), std::string::npos);
    EXPECT_NE(html.find("<td>甲&lt;b&gt;</td>"), std::string::npos);
    EXPECT_NE(html.find("<td>已&lt;经&gt;申报</td>"), std::string::npos);
    EXPECT_NE(html.find("<td>证件号少于5个字</td>"), std::string::npos);
    EXPECT_EQ(html.find("<td>乙</td>"), std::string::npos);
    // The ready row only in the single dialog's form.
    EXPECT_EQ(html.find("<td>丁</td>") != std::string::npos, shortForm);
    // Failed are the rows listed: the refused and the bad number, and in the
    // single dialog's form the row never reached; never the reported one.
    EXPECT_NE(html.find(shortForm ? "<p>上报成功1人</p>\n<p>失败3人</p>" : "<p>上报成功1人</p>\n<p>失败2人</p>"),
              std::string::npos)
        << html;
    EXPECT_NE(html.find(shortForm ? "请进棋协管理系统内进行确认工作" : "请进协会竞赛管理系统内进行确认工作"),
              std::string::npos);
    EXPECT_NE(html.find("charset=gb2312"), std::string::npos);
    EXPECT_EQ(html.find("<td>局数") != std::string::npos || html.find("局数</div>") != std::string::npos, !shortForm);
  }
  // Every row reported: none failed.
  for (LevelRow& r : l.rows) r.state = kLevelReported;
  for (const bool shortForm : {false, true}) {
    const std::string html = pf::GbkToUtf8(ReadAll(l.WriteLevelReport(shortForm)));
    EXPECT_NE(html.find("<p>上报成功4人</p>\n<p>失败0人</p>"), std::string::npos) << html;
  }
}

// ---- fees ----

std::string CostPage(const std::vector<std::pair<std::string, std::string>>& rows) {
  // Makes one page of the paid list in the platform's form, from pairs of number and name. A page
  // made from no rows is what ends the paging.
  Json::Value list(Json::arrayValue);
  for (const auto& [id, name] : rows) {
    Json::Value e;
    e["idcard"] = id;
    e["idcardname"] = name;
    list.append(e);
  }
  Json::Value r;
  r["result"] = 0;
  r["data"]["report_cert"] = 0;
  r["data"]["list"] = list;
  Json::StreamWriterBuilder w;
  w["emitUTF8"] = true;
  return Json::writeString(w, r);
}

TEST_F(UpLevel, FeeStatusAndCache) {
  CUpLevelList l(&m);
  RecordingPlatform p;
  LevelCandidate c;
  c.idNumber = "11010519491231002X";

  // A certificate: nothing due, no page asked, no cache.
  p.due = false;
  EXPECT_EQ(l.SyncFeeStatus(p), 0);
  EXPECT_EQ(fake.Count(), 0u);
  EXPECT_FALSE(std::ifstream(CUpLevelList::FeeCachePath()).good());
  EXPECT_TRUE(l.IsFeePaid(c));

  // Paid 0 without a cache: every candidate unpaid.
  p.due = true;
  p.paid = 0;
  EXPECT_EQ(l.SyncFeeStatus(p), 0);
  EXPECT_FALSE(l.IsFeePaid(c));

  // Two paid: both pages fetched, then the empty one; the cache written.
  p.paid = 3;
  // Page 1 has two entrants, page 2 one, and the empty page 3 ends the list: three records from
  // three requests. The first number comes with blanks and a small x and must still match the
  // candidate.
  fake.Answer({CostPage({{" 11010519491231002x ", "张三"}, {"2", "一个很长很长很长很长很长很长很长很长很长的名字"}}),
               CostPage({{"3", "王五"}}), CostPage({})});
  EXPECT_EQ(l.SyncFeeStatus(p), 3);
  ASSERT_EQ(fake.Count(), 3u);
  const Json::Value first = ParseJson(fake.Requests()[0].body);
  EXPECT_EQ(first["act"].asString(), "get_ms_event_cost_page");
  // Json::Value compares types as well, so the event id and the page number must go out as
  // numbers; the text "9" would fail.
  EXPECT_EQ(first["event_id"], Json::Value(9));
  EXPECT_EQ(first["page"], Json::Value(1));
  EXPECT_EQ(ParseJson(fake.Requests()[2].body)["page"], Json::Value(3));
  const std::string cache = ReadAll(CUpLevelList::FeeCachePath());
  // A 12-byte header and three records of 70 bytes make 222 bytes. The header holds the event id 9
  // in eight bytes and the record count 3 in four, low byte first.
  ASSERT_EQ(cache.size(), 12u + 3 * 70);
  EXPECT_EQ(cache.substr(0, 12), std::string("\x09\0\0\0\0\0\0\0\x03\0\0\0", 12));
  // The second record starts at 12 + 70 = 82. Its number field takes 20 bytes and the name the
  // other 50, so offset 82 + 20 + 49 = 151 is the name's last byte and has to be a zero.
  EXPECT_EQ(cache.substr(12 + 70, 2), std::string("2\0", 2));
  EXPECT_EQ(cache[12 + 70 + 20 + 49], '\0');  // the long name cut to 49 bytes
  EXPECT_TRUE(l.IsFeePaid(c));

  // The same paid count: the cache serves, nothing fetched.
  CUpLevelList again(&m);
  // The new object has an empty list, so its records can come only from the file. The platform
  // still gives the count; the cache spares the pages when the two agree.
  EXPECT_EQ(again.SyncFeeStatus(p), 3);
  EXPECT_EQ(fake.Count(), 3u);
  EXPECT_TRUE(again.IsFeePaid(c));

  // A cache cut short gives only its whole records.
  {
    std::ofstream f(CUpLevelList::FeeCachePath(), std::ios::binary | std::ios::trunc);
    // These 112 bytes are the header, which still says 3, one whole record and 30 bytes of the
    // next. The number loaded has to follow from what is there, not from the header alone.
    f.write(cache.data(), std::streamsize(12 + 70 + 30));
  }
  EXPECT_EQ(again.LoadFeeCache(), 1);
  std::ofstream(CUpLevelList::FeeCachePath(), std::ios::binary | std::ios::trunc).write(cache.data(), 12 + 3 * 70);

  // Another event's cache is not used.
  m.pSysParameter->event_id = 10;
  // The file is whole again at this point, so the 0 is due to the event id alone: 10 asked for, 9
  // stored.
  EXPECT_EQ(again.LoadFeeCache(), 0);
}

TEST_F(UpLevel, FullWidthPaidNumbersStayWhole) {
  // Eighteen full-width characters are 36 GBK bytes: the paid number must be
  // made ordinary before it meets the 20-byte field, whole in the cache too.
  RecordingPlatform p;
  p.paid = 1;
  fake.Answer({CostPage({{"\u3000１１０１０５１９４９１２３１００２Ｘ", "张三"}}), CostPage({})});
  CUpLevelList l(&m);
  EXPECT_EQ(l.SyncFeeStatus(p), 1);
  LevelCandidate c;
  c.idNumber = "11010519491231002X";
  EXPECT_TRUE(l.IsFeePaid(c));
  CUpLevelList again(&m);
  EXPECT_EQ(again.LoadFeeCache(), 1);
  EXPECT_STREQ(again.fees[0].idCard, "11010519491231002X");
  EXPECT_TRUE(again.IsFeePaid(c));
}

TEST_F(UpLevel, FailedPagingCachesNothing) {
  RecordingPlatform p;
  p.paid = 2;
  // With two paid, each script breaks the paging in its own way: page 2 is refused, page 2 repeats
  // page 1, or a third entrant turns up. The result is -1 with an empty list and no file, so a
  // list read in part cannot pass for the paid state.
  const struct {
    std::vector<std::string> pages;
    const char* why;
  } cases[] = {
      {{CostPage({{"1", "a"}}), R"({"result":5,"msg":"服务忙"})"}, "a page refused"},
      {{CostPage({{"1", "a"}}), CostPage({{"1", "a"}})}, "a page repeated"},
      {{CostPage({{"1", "a"}}), CostPage({{"2", "b"}}), CostPage({{"3", "c"}})}, "more pages than paid"},
  };
  for (const auto& k : cases) {
    SCOPED_TRACE(k.why);
    std::remove(CUpLevelList::FeeCachePath().c_str());
    fake.Answer(k.pages);
    CUpLevelList l(&m);
    EXPECT_EQ(l.SyncFeeStatus(p), -1);
    EXPECT_TRUE(l.fees.empty());
    EXPECT_FALSE(std::ifstream(CUpLevelList::FeeCachePath()).good());
  }
}

TEST_F(UpLevel, OneOrderForTheUnpaidRows) {
  Add(a, "甲\"引号\"", "11010519491231002X", 1);
  Add(a, "乙", "12345678901234567", 2);
  Add(b, "丙", "22345678901234567", 1);
  Bands bands({{8, "一级", 0, ""}});
  m.pSysParameter->required_matches = -1;
  m.pSysParameter->under = 3;
  CUpLevelList l(&m);
  l.feeDue = true;
  l.LoadLevelCandidates(a, bands.head);
  l.LoadLevelCandidates(b, bands.head);
  ASSERT_TRUE(l.unpaid);

  int count = 0;
  const Json::Value items = ParseJson(l.FeeOrderJson(&count));
  EXPECT_EQ(count, 3);
  ASSERT_EQ(items.size(), 3u);
  EXPECT_EQ(items[0]["idCardName"].asString(), "甲\"引号\"");
  EXPECT_EQ(items[2]["group_id"].asInt(), 42);
  // The text has to open with idCard, whereas a Json::Value keeps its keys sorted and would write
  // group_id first.
  EXPECT_EQ(l.FeeOrderJson().substr(0, 10), "[{\"idCard\"");

  RecordingPlatform p;
  p.paid = 3;
  // The handler plays two services. The order path returns the code, the amount and the order
  // number; other requests are taken as the paged fee list, with the three payers on page 1 and an
  // empty page 2.
  fake.SetHandler([](const wptest::FakeRequest& r, int) {
    wptest::FakeReply reply;
    const Json::Value body = ParseJson(r.body);
    if (r.path == "/pay/admin/addOrder")
      reply.body = R"({"result":0,"qr_code":"https://pay.example/q?1","amount":15.5,"orderID":"OD7"})";
    else
      reply.body = body["page"].asInt() == 1
                       ? CostPage({{"11010519491231002X", "甲"}, {"12345678901234567", "乙"}, {"22345678901234567", "丙"}})
                       : CostPage({});
    return reply;
  });
  FeeOrder shown;
  // The callback takes the place of the payment dialog and gets the order as the platform
  // confirmed it. Once it returns true, the fee list served above decides which rows become ready,
  // and the number of paid entrants is returned.
  EXPECT_EQ(l.AddFeeOrder(p, [&](const FeeOrder& o) {
    shown = o;
    return true;
  }),
            3);
  const Json::Value sent = ParseJson(fake.Requests().at(0).body);
  EXPECT_EQ(fake.Requests()[0].path, "/pay/admin/addOrder");
  EXPECT_EQ(sent["act"].asString(), "addOrder");
  EXPECT_EQ(sent["type"], Json::Value("1"));
  EXPECT_EQ(sent["under"], Json::Value(3));
  // The items travel as JSON text inside the order's JSON, so they are parsed a second time. The
  // order's type is the text "1", while under is a number.
  EXPECT_EQ(ParseJson(sent["jsonData"].asString()).size(), 3u);
  EXPECT_EQ(shown.orderId, "OD7");
  EXPECT_FLOAT_EQ(shown.amount, 15.5f);
  EXPECT_EQ(shown.count, 3);
  EXPECT_EQ(pf::test::Ui()->Messages().front().text, "支付成功");
  EXPECT_FALSE(l.unpaid);
  for (const LevelRow& r : l.rows) EXPECT_EQ(r.state, kLevelReady);

  // A refused order changes nothing.
  CUpLevelList refused(&m);
  refused.feeDue = true;
  refused.LoadLevelCandidates(b, bands.head);
  fake.Answer({R"({"result":7,"msg":"余额不足"})"});
  // The callback would report a payment, yet the result is 0 and the rows stay unpaid: the
  // platform's refusal of the order decides.
  EXPECT_EQ(refused.AddFeeOrder(p, [](const FeeOrder&) { return true; }), 0);
  EXPECT_EQ(pf::test::Ui()->LastText(), "余额不足");
  EXPECT_TRUE(refused.unpaid);
}

// ---- the windows ----

TEST(LevelGroupItem, Html) {
  // The two groups have opposite gaps: the first has bands but no platform group id and shows as
  // unpublished, the second is published with id 5 but has no bands. The item merely points to the
  // band, which lives on the stack.
  fGroup ended, knockout;
  ended.name = "甲组";
  ended.BoutExit = 1;
  ended.Match.playSum = 12;
  knockout.name = "乙组";
  knockout.BpType = 3;
  // The value 1 reads as "第2阶段": the stage shown is one past the number here. Further down, -1
  // shows as not started.
  knockout.doneBout = 1;
  knockout.BsType = 1;
  knockout.ToopType = 1;
  knockout.Match.event_group_id = 5;
  knockout.Match.ReportData = "2026-01-02 03:04:05";
  stuctGrade band;
  EXPECT_EQ(LevelGroupItemHtml({&ended, &band, &band}),
            "<b>甲组</b><font color=\"#ff0000\">(未发布)</font><br>(<font color=\"#99ccff\">比赛结束</font>)人数:"
            "<font color=\"#ff0000\">12</font><br><font color=\"#999999\">积分编排制</font>");
  EXPECT_EQ(LevelGroupItemHtml({&knockout}),
            "<b>乙组</b><font color=\"#ff0000\">(需设置等级称号晋级范围)</font><br>(<font color=\"#008080\">"
            "正在第2阶段</font>)人数:<font color=\"#ff0000\">0</font><br><font color=\"#999999\">单败淘汰-团赛(定台制)"
            "</font><font color=\"#0000FF\">已申报[2026-01-02 03:04:05]</font>");
  knockout.doneBout = -1;
  knockout.BpType = 0;
  EXPECT_NE(LevelGroupItemHtml({&knockout, &band}).find("<font color=\"#ff6600\">未开赛</font>"), std::string::npos);
}

// The wizard on the recording platform: the shell's opens recorded.
class UpLevelWizard : public UpLevel {
 protected:
  void SetUp() override {
    UpLevel::SetUp();
    m.pSysParameter->type = 2;  // groups of eventType 1 are listed
    m.pSysParameter->required_matches = -1;
    platform = std::make_shared<RecordingPlatform>();
    // The factory gives away ownership of what it returns, so it returns a thin wrapper that
    // forwards to one shared recorder. The test can then change the answers while a window is open
    // and read the calls after the wrapper is gone.
    SetLevelPlatformFactory([this](CMainDataSever*) {
      struct Shared : LevelPlatform {
        std::shared_ptr<RecordingPlatform> p;
        int addUserlevel(const std::string& a, const std::string& b, const std::string& c, int d, short e, float f,
                         int g, int h, fGroup* i) override {
          return p->addUserlevel(a, b, c, d, e, f, g, h, i);
        }
        int uploaduserlevel(const std::string& a, const std::string& b, const std::string& c, int d, int e, float f,
                            int g, int h, int i, fGroup* j) override {
          return p->uploaduserlevel(a, b, c, d, e, f, g, h, i, j);
        }
        int addRatingLogs(const LevelCandidate& c, int t, int g) override { return p->addRatingLogs(c, t, g); }
        int delLevelLogs(int g) override { return p->delLevelLogs(g); }
        int delRatingLogs(int g) override { return p->delRatingLogs(g); }
        int sureLevelLogs(int g, int n) override { return p->sureLevelLogs(g, n); }
        bool rankrule(int g) override { return p->rankrule(g); }
        int get_ms_event_cost_count(bool& d) override { return p->get_ms_event_cost_count(d); }
        std::string Message() const override { return p->Message(); }
      };
      auto s = std::make_unique<Shared>();
      s->p = platform;
      return s;
    });
    // The band editor gives every group one band "一级" up to rank 8.
    SetGradeEditor([](stuctGrade** head, stuctGrade** tail, fGroup*, CMainDataSever*,
                      const std::vector<std::string>&) {
      // A band list that exists is left alone and answered with 1. Otherwise a new band is handed
      // over through both pointers, since in a list of one the head is also the tail.
      if (*head) return 1;
      auto* g = new stuctGrade;
      g->compositor = 8;
      g->title = "一级";
      *head = *tail = g;
      return 2;
    });
    ui::SetShellOpener([this](const std::string& t) {
      opened.push_back(t);
      return true;
    });
  }
  void TearDown() override {
    // The opener and the factory both refer to this fixture, so they are replaced before it is
    // destroyed; the factory goes back to the real platform client.
    ui::SetShellOpener({});
    SetLevelPlatformFactory([](CMainDataSever* dm) { return std::make_unique<LinkVantoraLevels>(dm); });
    UpLevel::TearDown();
  }
  static QAbstractItemModel* Groups(QWizard* s) { return s->currentPage()->findChild<QListView*>("list125")->model(); }

  std::shared_ptr<RecordingPlatform> platform;
  std::vector<std::string> opened;
};

TEST_F(UpLevelWizard, NoGroupOfTheTypeAndSelectAll) {
  m.pSysParameter->type = 5;
  {
    CUpLevelSheet s(nullptr, &m, 320u);
    s.show();
    EXPECT_EQ(s.currentPage()->objectName(), "10023");
    EXPECT_EQ(Groups(&s)->rowCount(), 0);
    EXPECT_FALSE(s.currentPage()->findChild<QPushButton*>("button1032")->isEnabled());
    EXPECT_FALSE(s.currentPage()->findChild<QCheckBox*>("check3027")->isEnabled());
    s.button(QWizard::NextButton)->click();
    EXPECT_EQ(pf::test::Ui()->LastText(), "请从列表中勾选一个组别!");
    EXPECT_EQ(pf::test::Ui()->Messages().back().caption, "温馨提示");
    EXPECT_EQ(s.currentPage()->objectName(), "10023");
  }
  // A is not published, B already reported: select-all finds nothing.
  m.pSysParameter->type = 2;
  // Group A has lost its platform id and B has a report date, so both are listed but neither can
  // be ticked by select-all.
  a->Match.event_group_id = 0;
  b->Match.ReportData = "2026-01-01 00:00:00";
  CUpLevelSheet s(nullptr, &m, 320u);
  s.show();
  ASSERT_EQ(Groups(&s)->rowCount(), 2);
  s.currentPage()->findChild<QCheckBox*>("check3027")->click();
  EXPECT_EQ(pf::test::Ui()->LastText(), "当前没有可用的组");
  EXPECT_EQ(Groups(&s)->index(0, 0).data(Qt::CheckStateRole).toInt(), Qt::Unchecked);
  // Ticking the unpublished group by hand is refused too.
  Groups(&s)->setData(Groups(&s)->index(0, 0), Qt::Checked, Qt::CheckStateRole);
  EXPECT_EQ(pf::test::Ui()->LastText(), "本组未发布到Vantora网,不可选!");
  EXPECT_EQ(Groups(&s)->index(0, 0).data(Qt::CheckStateRole).toInt(), Qt::Unchecked);
}

TEST_F(UpLevelWizard, RunToFinish) {
  Add(a, "甲", "11010519491231002X", 1);
  Add(a, "乙", "12345678901234567", 2);
  Add(b, "丙", "22345678901234567", 1);
  platform->due = false;
  CUpLevelSheet s(nullptr, &m, 320u);
  s.show();
  EXPECT_EQ(s.windowTitle(), "成绩上报向导");
  // Bands for both groups through the grade button.
  QListView* list = s.currentPage()->findChild<QListView*>("list125");
  for (int r : {0, 1}) {
    // The grade button works on the current row, so a row is chosen before each press. Once both
    // groups have bands, select-all can tick them.
    list->setCurrentIndex(Groups(&s)->index(r, 0));
    s.currentPage()->findChild<QPushButton*>("button1032")->click();
  }
  s.currentPage()->findChild<QCheckBox*>("check3027")->click();
  EXPECT_TRUE(s.currentPage()->findChild<QCheckBox*>("check3027")->isChecked());
  s.button(QWizard::NextButton)->click();
  ASSERT_EQ(s.currentPage()->objectName(), "10024");
  EXPECT_EQ(s.currentPage()->findChild<QLabel*>("static1295")->text(), "3人");
  EXPECT_EQ(s.currentPage()->findChild<QPushButton*>("button1311")->text(), "查看报告");
  QAbstractItemModel* rows = s.currentPage()->findChild<QTreeView*>("list3026")->model();
  EXPECT_EQ(rows->index(0, 4).data().toString(), "排名1");
  EXPECT_EQ(rows->index(0, 5).data().toString(), "一级");
  EXPECT_FALSE(s.button(QWizard::FinishButton)->isVisible());

  // On this page Next starts the upload instead of turning the page: the status column fills in,
  // and Finish becomes visible when it is through.
  s.button(QWizard::NextButton)->click();
  EXPECT_EQ(rows->index(0, 7).data().toString(), "成功");
  EXPECT_EQ(platform->calls.back(), "rankrule:42");
  EXPECT_FALSE(s.currentPage()->findChild<QLabel*>("static1159")->isVisible());
  ASSERT_TRUE(s.button(QWizard::FinishButton)->isVisible());
  s.button(QWizard::FinishButton)->click();
  EXPECT_EQ(s.result(), QDialog::Accepted);
  for (fGroup* g : {a, b}) {
    DbValue v;
    db.QueryValue("SELECT ReportData FROM GroupParameter WHERE [Group]=?", {DbValue(g->id)}, v);
    EXPECT_FALSE(v.AsString().empty());
  }
  const std::string page = pf::JoinPath(GetDocumentsDir(), "报告.html");
  EXPECT_TRUE(std::ifstream(page).good());
  EXPECT_EQ(opened, std::vector<std::string>{page});
}

TEST_F(UpLevelWizard, UnpaidRowsAskForPayment) {
  Add(a, "甲", "11010519491231002X", 1);
  a->Match.ReportData.clear();
  platform->due = true;
  platform->paid = 0;
  CUpLevelSheet s(nullptr, &m, 320u);
  s.show();
  s.currentPage()->findChild<QPushButton*>("button1032")->click();
  Groups(&s)->setData(Groups(&s)->index(0, 0), Qt::Checked, Qt::CheckStateRole);
  s.button(QWizard::NextButton)->click();
  ASSERT_EQ(s.currentPage()->objectName(), "10024");
  EXPECT_EQ(s.currentPage()->findChild<QPushButton*>("button1311")->text(), "补缴管理费");
  s.button(QWizard::NextButton)->click();
  EXPECT_EQ(pf::test::Ui()->LastText(), "有未缴赛事管理费的名单,请先操作补缴!");
  EXPECT_EQ(std::count(platform->calls.begin(), platform->calls.end(), "delLevelLogs:41"), 0);
  // The fee paid by code: the row is ready and the button shows the report.
  s.m_Play->pay = [](const FeeOrder& o) { return o.count == 1 && o.orderId == "OD9"; };
  platform->paid = 1;
  fake.SetHandler([](const wptest::FakeRequest& r, int) {
    wptest::FakeReply reply;
    reply.body = r.path == "/pay/admin/addOrder" ? R"({"result":0,"qr_code":"q","amount":5,"orderID":"OD9"})"
                 : ParseJson(r.body)["page"].asInt() == 1 ? CostPage({{"11010519491231002x", "甲"}})
                                                          : CostPage({});
    return reply;
  });
  s.currentPage()->findChild<QPushButton*>("button1311")->click();
  EXPECT_EQ(s.currentPage()->findChild<QPushButton*>("button1311")->text(), "查看报告");
  EXPECT_EQ(s.currentPage()->findChild<QTreeView*>("list3026")->model()->index(0, 7).data().toString(), "");
  // The platform cannot tell the fee state: the page does not open.
  s.button(QWizard::BackButton)->click();
  // The fee state is asked for again on entering the second page, so -1 keeps the wizard on the
  // first although the fee was settled a moment ago.
  platform->paid = -1;
  s.button(QWizard::NextButton)->click();
  EXPECT_EQ(s.currentPage()->objectName(), "10023");
}

TEST_F(UpLevelWizard, SingleDialog) {
  Add(a, "甲", "11010519491231002X", 1);
  Add(a, "乙", "", 2);
  Add(a, "丙", "12345678901234567", 5);
  Add(a, "丁", "22345678901234567", 9);
  Add(b, "戊", "32345678901234567", 1);
  Add(b, "己", "42345678901234567", 2);
  Bands two({{3, "一级", 0, ""}, {8, "二级", 0, ""}});  // "二级" is not in the rating list
  // The dialog starts with the event's current group ticked and takes that group's bands from
  // GradeHead. Group b has its band in the Grade table, where the insert sets the threshold 3.
  m.pSysParameter->Group = a->id;
  m.GradeHead = two.head;
  m.GradeTail = two.tail;
  ASSERT_TRUE(db.ExecuteSql("INSERT INTO Grade ([Group],title,compositor,Ordinal) VALUES (?,'一级',3,1)",
                            {DbValue(b->id)}));
  {
    CUpLevelDlg dlg(&m);
    dlg.show();
    // Only 甲: 乙 has no number, 丙's title is not a rating title, 丁 lies past the bands.
    ASSERT_EQ(dlg.List().rows.size(), 1u);
    EXPECT_EQ(dlg.List().rows[0].candidate->name, "甲");
    EXPECT_EQ(dlg.findChild<QLabel*>("static1295")->text(), "1人");
    // 戊 and 己 have ranks 1 and 2, within b's threshold 3, so two rows join. Ticking appends a
    // group's rows and unticking removes them, so 甲 stands last once a has been taken out and put
    // back.
    dlg.SetGroupTicked(1, true);
    EXPECT_EQ(dlg.List().rows.size(), 3u);
    dlg.SetGroupTicked(0, false);
    ASSERT_EQ(dlg.List().rows.size(), 2u);
    EXPECT_EQ(dlg.List().rows[0].candidate->name, "戊");
    dlg.SetGroupTicked(0, true);
    EXPECT_EQ(dlg.findChild<QLabel*>("static1295")->text(), "3人");

    // Rows now 戊, 己, 甲: 戊 refused, 己 unanswered, 甲 never reached.
    platform->answers["32345678901234567"] = 3;
    // The 3 given to 戊 is a refusal and the run goes on; this -1 means no answer and stops it
    // before 甲. No page is opened then, but a report written by hand counts the three as failed.
    platform->answers["42345678901234567"] = -1;
    dlg.findChild<QPushButton*>("button1")->click();
    EXPECT_FALSE(dlg.List().uploaded);
    EXPECT_TRUE(opened.empty());
    EXPECT_EQ(dlg.List().rows[0].state, kLevelRefused);
    const std::string html = pf::GbkToUtf8(ReadAll(dlg.List().WriteLevelReport(true)));
    for (const char* name : {"<td>戊</td>", "<td>己</td>", "<td>甲</td>"}) EXPECT_NE(html.find(name), std::string::npos);
    EXPECT_NE(html.find("<p>上报成功0人</p>\n<p>失败3人</p>\n<p>请进棋协管理系统内进行确认工作</p>"),
              std::string::npos);
    // Answered throughout: the page is written and opened.
    platform->answers.clear();
    // The second press sends the rows again. The last act is 甲's uploaduserlevel, so this dialog
    // sends no rankrule notice after its titles.
    dlg.findChild<QPushButton*>("button1")->click();
    EXPECT_TRUE(dlg.List().uploaded);
    EXPECT_EQ(opened.size(), 1u);
    EXPECT_EQ(platform->calls.back(), "uploaduserlevel:11010519491231002X");
  }
  // The bands belong to the local two, which is destroyed before the fixture's data manager, so
  // the borrowed pointers are cleared first.
  m.GradeHead = m.GradeTail = nullptr;
  // No rows: the dialog says so and stays.
  m.pSysParameter->Group = 0;
  CUpLevelDlg empty(&m);
  empty.show();
  empty.findChild<QPushButton*>("button1")->click();
  EXPECT_EQ(pf::test::Ui()->LastText(), "当前没有可上报的名单，请试下段级位范围设置.");
  EXPECT_TRUE(empty.isVisible());
}

// ---- the payment code ----

TEST_F(UpLevel, PaymentPoll) {
  const struct {
    std::vector<std::string> replies;
    int result;
    const char* shown;
  } cases[] = {
      {{R"({"code":"wait"})", R"({"code":"success"})"}, IDOK, ""},
      {{R"({"msg":"x"})"}, IDCANCEL, "code 错误"},
  };
  for (const auto& k : cases) {
    SCOPED_TRACE(k.result);
    pf::test::Ui()->Clear();
    fake.Answer(k.replies);
    // The fake keeps its requests from row to row, so each row counts from here. As many requests
    // as replies means that the polling stopped at the deciding reply.
    const size_t before = fake.Count();
    CQrodeDlg dlg("https://pay.example/q?order=OD7", 15.5f, "OD7", 3);
    dlg.PollIntervalMs = 10;
    EXPECT_EQ(dlg.DoModal(), k.result);
    EXPECT_EQ(fake.Requests().at(before).path, "/pay/pollingPay/Index?orderid=OD7");
    if (*k.shown) {
      EXPECT_EQ(pf::test::Ui()->LastText(), k.shown);
    }
    EXPECT_EQ(fake.Count() - before, k.replies.size());
  }
  // The server gone.
  std::ofstream(std::string(::getenv("TAVRIX_PROGRAM_DIR")) + "/deploy.ini", std::ios::trunc)
      << "[Platform]\nOrderApiBase=http://127.0.0.1:1\n";
  // deploy.ini now names another local port in place of the fake's, so the poll cannot connect.
  // The dialog then ends with IDCANCEL instead of polling on.
  CQrodeDlg gone("x", 1, "OD8", 1);
  gone.PollIntervalMs = 10;
  EXPECT_EQ(gone.DoModal(), IDCANCEL);
  EXPECT_EQ(pf::test::Ui()->LastText(), "连接服务器失败");
}

TEST_F(UpLevel, PaymentCodeLayout) {
  CQrodeDlg dlg("https://pay.example/q?order=OD7", 15.5f, "OD7", 3);
  EXPECT_GT(dlg.Modules(), 0);
  // Four pixels to a module and 8 more for the margin: a code of 25 modules would be 108 pixels
  // wide.
  EXPECT_EQ(dlg.Code().width(), 4 * dlg.Modules() + 8);
  const auto lines = dlg.Lines();
  ASSERT_EQ(lines.size(), 4u);
  EXPECT_EQ(lines[0].text, "订单号:OD7");
  EXPECT_EQ(lines[1].text, "3份");
  // The text is centred by its GBK length at 6 pixels a byte: "3份" is 1 + 2 bytes, 18 pixels, so
  // it starts at half of what the width leaves over.
  EXPECT_EQ(lines[1].x, (dlg.width() - 3 * 6) / 2);  // "3份": 3 GBK bytes
  EXPECT_EQ(lines[2].text, "￥15.50");
  EXPECT_EQ(lines[2].y, 4 * dlg.Modules() + 43);
  EXPECT_EQ(lines[3].text, "请用支付宝扫码支付");
  // The user closing the dialog ends the poll at once.
  fake.Answer({R"({"code":"wait"})"});
  QTimer::singleShot(50, &dlg, [&] { dlg.close(); });
  dlg.PollIntervalMs = 10;
  EXPECT_EQ(dlg.DoModal(), IDCANCEL);
}

// The report's acts as the platform client sends them.
TEST_F(UpLevel, UploadThroughThePlatformClient) {
  Add(a, "甲", "11010519491231002X", 1);
  Add(a, "乙", "12345678901234567", 2);
  Add(b, "丙", "22345678901234567", 1);
  Bands bands({{8, "一级", 0, ""}});
  m.pSysParameter->required_matches = -1;
  CWebRequest web;
  web.RetryWaitMs = 5;
  web.pWebLoginName = &m.WebLoginName;
  web.pWebPasswd = &m.WebPasswd;
  m.pWebRequest = &web;
  // One reply serves the whole run: the login takes the token from it, and the acts read its
  // result 0.
  fake.Answer({R"({"result":0,"access_token":"tok"})"});
  CUpLevelList l(&m);
  l.LoadLevelCandidates(a, bands.head);
  l.LoadLevelCandidates(b, bands.head);
  LinkVantoraLevels p(&m);
  EXPECT_EQ(l.UploadLevelTitles(p), 0);
  m.pWebRequest = nullptr;
  std::vector<std::string> acts;
  for (const auto& r : fake.Requests()) {
    const std::string act = ParseJson(r.body)["act"].asString();
    // Logins are left out, since the order of the report's acts is the point. The names are those
    // sent to the platform, such as "delratinglogs" for delRatingLogs.
    if (act != "checklogin") acts.push_back(act);
  }
  EXPECT_EQ(acts, (std::vector<std::string>{"delLevelLogs", "delratinglogs", "addUserlevel", "addRatingLogs",
                                            "addUserlevel", "addRatingLogs", "surelevellogs", "delLevelLogs",
                                            "delratinglogs", "addUserlevel", "addRatingLogs", "surelevellogs",
                                            "rankrule", "rankrule"}));
}

// Cancel pressed in the wait dialog of each exchange while the platform says
// nothing after the headers: the rating report (as the report command runs
// it), the single dialog's level upload and the wizard's fee sync. Each ends
// within about a second, shows no box (the stop was the user's own), and
// leaves the file, the rows, the report page and the fee cache as they were.
TEST_F(UpLevel, CancelInEachWaitDialogLeavesEverythingAsItWas) {
  Add(a, "甲", "11010519491231002X", 1);
  Add(a, "乙", "12345678901234567", 2);
  Add(b, "丙", "22345678901234567", 1);
  a->bTroop = true;
  m.pSysParameter->type = 2;
  m.pSysParameter->required_matches = -1;
  Bands two({{3, "一级", 0, ""}, {8, "一级", 0, ""}});
  CWebRequest web;
  web.RetryWaitMs = 5;
  web.pWebLoginName = &m.WebLoginName;
  web.pWebPasswd = &m.WebPasswd;
  // With a token held, no login request or dialog comes ahead of the act that is to stall.
  web.SetAsuthorizationVal("tok");
  m.pWebRequest = &web;
  SetGradeEditor([](stuctGrade** head, stuctGrade** tail, fGroup*, CMainDataSever*, const std::vector<std::string>&) {
    if (*head) return 1;
    auto* g = new stuctGrade;
    g->compositor = 8;
    g->title = "一级";
    *head = *tail = g;
    return 2;
  });
  std::vector<std::string> opened;
  ui::SetShellOpener([&](const std::string& t) {
    opened.push_back(t);
    return true;
  });
  // What the cases lend the data manager, given back however the test ends.
  struct Lent {
    CMainDataSever& m;
    // A failed ASSERT returns from the middle of the test, and this destructor still takes back
    // the bands, the request and the opener. They refer to locals declared before lent, so it runs
    // while those are alive.
    ~Lent() {
      m.GradeHead = m.GradeTail = nullptr;
      m.pWebRequest = nullptr;
      ui::SetShellOpener({});
    }
  } lent{m};
  const std::string report = pf::JoinPath(GetDocumentsDir(), "报告.html");
  // The SQLite log beside the database is read too: a committed change can stay there for a while
  // before it reaches the main file, so the main file alone could hide a write.
  auto fileBytes = [this] {
    std::string s, wal;
    pf::ReadWholeFile(db.FilePath, s);
    pf::ReadWholeFile(db.FilePath + "-wal", wal);
    return s + "|" + wal;
  };
  struct Case {
    const char* what;
    const char* stalledAct;
    int stalledAt;  // which request of that act stalls (from 0)
    // Runs the dialog; false when what it returned is not a stop.
    std::function<bool()> run;
  };
  std::unique_ptr<CUpLevelDlg> single;
  std::vector<std::string> statusesBefore;
  std::vector<int> statesBefore;
  const Case cases[] = {
      {"rating report, between two players", "addRatingLogs", 1,
       [&] {
         struct Job {
           CMainDataSever* dm;
           fGroup* group;
           int result = 0;
         } job{&m, a};
         // The dialog passes &job to the function while it is open, so job has to outlive DoModal.
         // The function stores its result there for the test to read; -1 is what a stopped report
         // returns.
         CWairDlg wait(318, [](void* arg) {
           auto* j = static_cast<Job*>(arg);
           return j->result = CLinkVantora(j->dm, true).upRating(j->group);
         }, &job, nullptr);
         wait.DoModal();
         return job.result == -1;
       }},
      {"level upload of the single dialog", "uploaduserlevel", 0,
       [&] {
         single->findChild<QPushButton*>("button1")->click();
         if (single->List().uploaded) return false;
         std::vector<std::string> statuses;
         std::vector<int> states;
         for (const LevelRow& r : single->List().rows) {
           statuses.push_back(r.status);
           states.push_back(r.state);
         }
         EXPECT_EQ(statuses, statusesBefore);
         EXPECT_EQ(states, statesBefore);
         return true;
       }},
      {"fee sync, the paid count", "get_ms_event_cost_count", 0, nullptr},
      {"fee sync, the second page", "get_ms_event_cost_page", 1, nullptr},
  };
  // Serves the cases without a run of their own. Staying on page "10023" is the sign of a stopped
  // fee sync, since success would open "10024".
  auto wizardSync = [&] {
    CUpLevelSheet s(nullptr, &m, 320u);
    s.show();
    QListView* list = s.currentPage()->findChild<QListView*>("list125");
    QAbstractItemModel* groups = list->model();
    list->setCurrentIndex(groups->index(0, 0));
    s.currentPage()->findChild<QPushButton*>("button1032")->click();
    groups->setData(groups->index(0, 0), Qt::Checked, Qt::CheckStateRole);
    s.button(QWizard::NextButton)->click();
    return s.currentPage()->objectName() == "10023";
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.what);
    std::remove(report.c_str());
    std::remove(CUpLevelList::FeeCachePath().c_str());
    opened.clear();
    if (k.run && std::string(k.stalledAct) == "uploaduserlevel") {
      // An earlier run that the platform refused throughout.
      m.pSysParameter->Group = a->id;
      m.GradeHead = two.head;
      m.GradeTail = two.tail;
      // This run leaves refusals in the rows; without them a cancelled upload that wiped the
      // statuses could not be noticed. The page and the opened list it produces are removed again,
      // because the checks at the end expect none.
      fake.Answer({R"({"result":3,"msg":"平台拒绝"})"});
      single = std::make_unique<CUpLevelDlg>(&m);
      single->show();
      single->findChild<QPushButton*>("button1")->click();
      statusesBefore.clear();
      statesBefore.clear();
      for (const LevelRow& r : single->List().rows) {
        statusesBefore.push_back(r.status);
        statesBefore.push_back(r.state);
      }
      ASSERT_EQ(statesBefore, (std::vector<int>{kLevelRefused, kLevelRefused}));
      std::remove(report.c_str());
      opened.clear();
    }
    std::atomic<bool> arrived{false};
    std::atomic<int> seen{0};
    fake.SetHandler([&](const wptest::FakeRequest& r, int) {
      const std::string act = ParseJson(r.body)["act"].asString();
      wptest::FakeReply reply;
      // seen rises on the stalled act alone, since && stops at another name. With stalledAt 1 the
      // first such request is answered and the second stalls.
      if (act == k.stalledAct && seen++ == k.stalledAt) {
        arrived = true;
        reply.body = "{}";  // announced, never sent
        reply.stall = true;
        return reply;
      }
      if (act == "get_ms_event_cost_count") reply.body = R"({"result":0,"data":{"report_cert":0,"count":2}})";
      else if (act == "get_ms_event_cost_page") reply.body = CostPage({{"1" + std::to_string(seen), "甲"}});
      else reply.body = R"({"result":0})";
      return reply;
    });
    pf::test::Ui()->Clear();
    const std::string before = fileBytes();
    std::chrono::steady_clock::time_point pressed;
    QTimer press;
    QObject::connect(&press, &QTimer::timeout, [&] {
      // A default time point means "not pressed yet", so the button is pressed once. The press
      // also waits for the stalled request to arrive and for the wait dialog to be the active
      // modal window; until then a tick does nothing.
      if (!arrived || pressed != std::chrono::steady_clock::time_point()) return;
      auto* wait = qobject_cast<CWairDlg*>(QApplication::activeModalWidget());
      if (!wait) return;
      // arrived is set before the reply goes out. The pause gives the headers time to reach the
      // client, so that the press meets an exchange waiting for its body.
      std::this_thread::sleep_for(std::chrono::milliseconds(100));
      pressed = std::chrono::steady_clock::now();
      wait->findChild<QPushButton*>("button2")->click();
    });
    // The modal dialogs run an event loop of their own, so the timer keeps ticking while this
    // function is blocked in the call below.
    press.start(5);
    const bool stopped = k.run ? k.run() : wizardSync();
    press.stop();
    EXPECT_TRUE(stopped);
    ASSERT_TRUE(arrived);
    ASSERT_NE(pressed, std::chrono::steady_clock::time_point());
    EXPECT_LT(std::chrono::steady_clock::now() - pressed, std::chrono::milliseconds(4000));
    EXPECT_EQ(fileBytes(), before);
    EXPECT_FALSE(std::filesystem::exists(report));
    EXPECT_FALSE(std::filesystem::exists(CUpLevelList::FeeCachePath()));
    EXPECT_TRUE(opened.empty());
    EXPECT_EQ(pf::test::Ui()->Count(), 0u) << pf::test::Ui()->LastText();
    if (single) {
      // The dialog is destroyed before its bands are taken from the data manager. The group is
      // reset as well, so that the wizard cases do not start from this case's settings.
      single.reset();
      m.GradeHead = m.GradeTail = nullptr;
      m.pSysParameter->Group = 0;
    }
  }
  for (fGroup* g : {a, b}) {
    DbValue v;
    db.QueryValue("SELECT ReportData FROM GroupParameter WHERE [Group]=?", {DbValue(g->id)}, v);
    EXPECT_TRUE(v.AsString().empty());
  }
}

}  // namespace
