// Posting to the outside results sites: the form-post client against local
// servers, the three records built from small events, their tables, and the
// posts with the server-message window.
#include <gtest/gtest.h>

#include <QApplication>
#include <QLabel>
#include <QPushButton>
#include <QTimer>
#include <chrono>
#include <fstream>
#include <memory>
#include <thread>

#include "../../netclient/tests/net_test_util.h"
#include "../../netclient/tests/resident_growth.h"
#include "fake_platform.h"
#include "matchedit/levels.h"
#include "matchedit/player.h"
#include "matchedit/records.h"
#include "matchedit/rounds.h"
#include "platform/textcodec.h"
#include "test_support.h"
#include "webpublish/HtmlCtrl.h"
#include "webpublish/OutsideSites.h"
#include "webpublish/WairDlg.h"

namespace {

// ---------------------------------------------------------------- events

struct Event {
  // The constructor stores the address of `g` in `sys.pCurGroup`, and the destructor deletes
  // through raw pointers. A copy of an Event would therefore point at the other one's group and
  // delete the same objects twice, so the helpers take it by reference.
  SysParameter sys;
  fGroup g;
  // The vectors own the objects, while the next/prev pointers inside those objects form the chains
  // that the record builders walk. Creation order is the same in both, so `ps[0]` is also the head
  // of the player chain.
  std::vector<player*> ps, ts;
  std::vector<Event_partner*> partners;
  std::vector<structLevel*> levels;
  std::vector<stuctGrade*> grades;

  // The tie-break list is emptied and its switch turned off, so a fresh event is ranked without
  // tie-breaks until a test sets both `sPtfFormat` and `bPtf`.
  Event() {
    sys.pCurGroup = &g;
    g.name = "A组";
    g.sPtfFormat.clear();
    g.bPtf = 0;
  }
  // Deletes each object once through its vector. The chain pointers are not followed here, so the
  // order of the loops does not matter to them.
  ~Event() {
    for (player* p : ps) delete p;
    for (player* t : ts) delete t;
    for (auto* p : partners) delete p;
    for (auto* l : levels) delete l;
    for (auto* b : grades) delete b;
  }
  // The new object is tied to the current last one before it is pushed. After the push, `back()`
  // would be `p` itself and the chain would loop.
  static player* Link(std::vector<player*>& v, player* p) {
    if (!v.empty()) v.back()->next = p, p->prev = v.back();
    v.push_back(p);
    return p;
  }
  // `compositor` is the player's final place, 0 meaning not ranked yet. It is set by hand because
  // nothing in these tests computes a ranking.
  player* P(int number, const std::string& name, const std::string& troop = "红队", int compositor = 0) {
    auto* p = new player;
    p->number = number;
    p->name = name;
    p->troop = troop;
    p->compositor = compositor;
    return Link(ps, p);
  }
  // Type 1 marks the entry as a team. Joining also overwrites the member's `troop` with the team's
  // name, so a player created with the default unit ends up under the right team in the records.
  player* T(int number, const std::string& name, std::vector<player*> members = {}, int compositor = 0) {
    auto* t = new player;
    t->iType = 1;
    t->number = number;
    t->name = name;
    t->compositor = compositor;
    for (player* m : members) {
      m->troop = name;
      t->AppendMember(m);
    }
    return Link(ts, t);
  }
  // The role number decides which item of the record the name lands in: 10 is listed under 主办单位
  // and 11 under 承办单位. Names with the same role come out in call order, as in "甲 乙".
  void Host(unsigned short role, const std::string& name) {
    auto* u = new Event_partner;
    u->iType = role;
    u->name = name;
    if (!partners.empty()) partners.back()->next = u, u->prev = partners.back();
    else sys.PartnerHead = u;
    sys.PartnerTail = u;
    partners.push_back(u);
  }
  // The title is built from the mark, so mark 3 prints as "3段". The mark itself is what the
  // handicap remarks are worked out from.
  void Level(player* p, short mark) {
    auto* l = new structLevel;
    l->Mark = mark;
    l->Title = std::to_string(mark) + "段";
    levels.push_back(l);
    p->pLevel = l;
  }
  // `last` is the final place that the band covers, and a band begins where the previous one
  // ended, so bands must be added in rising order. With bands ending at 3 and 8, place 3 gets the
  // first title, places 4 and 8 the second, and place 9 none.
  void Band(const std::string& title, float last) {
    auto* b = new stuctGrade;
    b->title = title;
    b->compositor = last;
    if (!grades.empty()) grades.back()->next = b, b->prev = grades.back();
    grades.push_back(b);
  }
  // Gives the head of the chain, or null for an event without players. The matching count is
  // passed separately by `PS()`.
  player* Players() { return ps.empty() ? nullptr : ps[0]; }
  player* Teams() { return ts.empty() ? nullptr : ts[0]; }
  unsigned short PS() const { return static_cast<unsigned short>(ps.size()); }
  unsigned short TS() const { return static_cast<unsigned short>(ts.size()); }
  stuctGrade* Grades() { return grades.empty() ? nullptr : grades[0]; }
};

// Walks the team's list of member nodes, which point to the players rather than being players
// themselves. The result keeps joining order, and TeamMatch relies on that for its board numbers.
std::vector<player*> MembersOf(const player* t) {
  std::vector<player*> v;
  for (diskplaer* d = t->MemberHead; d; d = d->next) v.push_back(d->pPlayer);
  return v;
}

// Adds one side of a pairing to a player: `order` 0 is the first side and 1 the second. Results
// here are 1 win, 2 loss and 3 draw, with 4 and 6 used for games not played out. A bye is a single
// record with no counterpart at the same table.
Rival* Rec(player* p, int bout, int seat, int order, int result, float score, float integral = 0) {
  auto* r = new Rival;
  r->Bout = short(bout);
  r->Seat = seat;
  r->order = short(order);
  r->result = static_cast<unsigned char>(result);
  r->score = score;
  r->integral = integral;
  p->AppendRival(r);
  return r;
}

// A game of `a` (first side) against `b`; result of `a` 1 win, 2 loss, 3 draw.
void Game(int bout, int seat, player* a, player* b, int result) {
  // The second side gets the mirrored result: 1 becomes 2, 2 becomes 1, and a draw stays 3.
  const int rb = result == 1 ? 2 : result == 2 ? 1 : result;
  // The two scores of a game add up to 2, so a win gives 2 and 0 and a draw 1 and 1. This is why
  // the other side can be given `2.f - sa`.
  const float sa = result == 1 ? 2.f : result == 3 ? 1.f : 0.f;
  Rec(a, bout, seat, 0, result, sa);
  Rec(b, bout, seat, 1, rb, 2.f - sa);
}

// The fixed ids "E" and "G" keep the text the same on each run, so it can be compared whole with a
// golden string.
std::string DpRecordOf(Event& e, int hide = 0) {
  CSendURL s(nullptr);
  return s.DpRecord(&e.sys, e.Players(), e.Teams(), e.PS(), e.TS(), "E", "G", hide);
}

// Three players after round 1 of 2: 甲一 beat 乙二, 丙三 had the bye.
void SmallSwiss(Event& e) {
  // The title holds the characters that delimit the record. The golden texts expect the comma and
  // the equals sign to turn into spaces and the braces to vanish, giving "杯 赛 一二".
  e.sys.title = "杯,赛=一{二}";
  e.sys.province_Txt = "省";
  e.sys.city_Txt = "市";
  e.sys.county_Txt = "县";
  e.sys.add = "路";
  e.Host(10, "甲");
  e.Host(10, "乙");
  e.Host(11, "丙");
  // The group's own venue differs from the event's address on purpose: the DpRecord text prints
  // the address parts joined by "|", while the other two records print this venue.
  e.g.add = "馆";
  e.g.StartTime.wYear = 2026, e.g.StartTime.wMonth = 5, e.g.StartTime.wDay = 1;
  e.g.EndTime.wYear = 2026, e.g.EndTime.wMonth = 5, e.g.EndTime.wDay = 2;
  e.g.Bout = 2;
  // The last finished round counted from zero, so 0 means that round 1 is done and -1 that nothing
  // has been played.
  e.g.doneBout = 0;
  e.g.bXhIco = 1;
  e.g.bGmcType = 1;
  e.g.bPtf = 1;
  e.g.sPtfFormat = "1;4;";  // 对手分, 累进分
  e.g.iMaximal = 3;
  e.g.iMinimum = 1;
  // The places 1, 3, 2 differ from the order of the numbers, so the golden texts show which lists
  // follow the number (entrants) and which follow the place (rankings and result table).
  player* a = e.P(1, "甲一", "红队", 1);
  player* b = e.P(2, "乙二", "蓝队", 3);
  player* c = e.P(3, "丙三", "红队", 2);
  a->IRating = 1500;
  // The totals are typed in to agree with the games added below; adding a game does not update
  // them. A changed result needs these lines changed too.
  a->integral = 2, a->Cumulative = 2, a->Bou = 1, a->vicSum = 1;
  b->SmallMark = 2, b->Bou = 1, b->FaiSum = 1;
  c->integral = 2, c->Cumulative = 2;
  // The comma checks the cleaning of the phone field, which appears as "1 3" in the UTF record and
  // is absent from the other two.
  c->TEL = "1,3";
  Game(1, 1, a, b, 1);
  // The bye is one record at table 2 without a partner. The pairing item then fills the opponent's
  // side with NO,NO,0.
  Rec(c, 1, 2, 0, 1, 2);
}

TEST(OutsideRecord, SwissGoldenGbk) {
  Event e;
  SmallSwiss(e);
  // In a result row each round takes two cells, the opponent's number and the running score, with
  // a star when the player had the first side. So 甲一 reads "*2,2", then two empty cells for the
  // unplayed round 2, then the tie-breaks 0 and 2, then place 1.
  const std::string want =
      "{Soft=Tavrix比赛编排软件}{Ver=GBK2.00}{赛事ID=E}{组别ID=G}{比赛名称=杯 赛 一二}{主办单位=甲 乙}"
      "{承办单位=丙}{协办单位=}{赞助单位=}{比赛仲裁=}"
      "{比赛组别=A组}{比赛类型=个人赛}{开始日期=2026-05-01}{结束日期=2026-05-02}{比赛地点=省|市|县|路}"
      "{裁判长=}{编排长=}{比赛轮次=2}{每轮局数=1}{编排制度=积分编排}{先后方式=红黑}{轮空补分=0}"
      "{个人局分=先胜2.0和1.0负0.0后胜2.0和1.0负0.0}{个人排名=积分，对手分，累进分}"
      "{高级设置=排名起始=1,逐轮递减后=分大者靠前,强对手分计算方式=上轮最高名次,全胜的总得分加分=no,"
      "负数为零=no,对手分补偿=无,对手弃权为无效轮=no,中间分=2:1,编号排名方式=小号靠前}"
      "{队员总分=0,0,0}{总得分=积分+对手分/0.5*最高分-轮次}"
      "{个人棋手=1,甲一,红队,1500,25.0,0,0.0,2.0,1}{个人棋手=2,乙二,蓝队,0,25.0,0,0.0,0.0,3}"
      "{个人棋手=3,丙三,红队,0,25.0,0,0.0,2.0,2}"
      "{个人对阵=1,1,1,甲一,红队,2.0,1,2,0.0,蓝队,乙二,2}{个人对阵=1,2,3,丙三,红队,2.0,1,0,0.0,NO,NO,0}"
      "{个人排行=1,1,甲一,红队,2.0,0,2,1,1,0,0}{个人排行=2,3,丙三,红队,2.0,0,2,0,0,0,0}"
      "{个人排行=3,2,乙二,蓝队,0.0,2,0,1,0,0,1}"
      "{总成绩表=表头,2,编号,姓名,单位,第1轮,第2轮,对手分,累进分,名次}"
      "{总成绩表=数据,1,甲一,红队,*2,2,,,0,2,1}{总成绩表=数据,3,丙三,红队,,2,,,0,2,2}"
      "{总成绩表=数据,2,乙二,蓝队,1,0,,,2,0,3}";
  EXPECT_EQ(DpRecordOf(e), want);
}

TEST(OutsideRecord, SwissGoldenUtf) {
  Event e;
  SmallSwiss(e);
  // Braces inside an identity number would end the item early. They are dropped, and the last
  // field of this player's item reads 110.
  e.ps[1]->IDNumber = "11{0}";
  CSendURL s(nullptr);
  // This record differs from the GBK one in more than its version: it has a separate 中间分 item and
  // no 高级设置, each player item carries three more fields, and the ranking figures are printed with
  // a decimal.
  const std::string want =
      "{Soft=Tavrix比赛编排软件}{Ver=UTF1.03}{赛事ID=E}{组别ID=G}{比赛名称=杯 赛 一二}{主办单位=甲 乙}"
      "{承办单位=丙}{协办单位=}{赞助单位=}{比赛仲裁=}"
      "{比赛组别=A组}{比赛类型=个人赛}{开始日期=2026-05-01}{结束日期=2026-05-02}{比赛地点=馆}"
      "{裁判长=}{编排长=}{比赛轮次=2}{每轮局数=1}{编排制度=积分编排}{先后方式=红黑}{轮空补分=0}"
      "{个人局分=先胜2.0和1.0负0.0后胜2.0和1.0负0.0}{个人排名=积分，对手分，累进分}"
      "{队员总分=0,0,0}{中间分=2,1}{总得分=积分+对手分/0.5*最高分-轮次}"
      "{个人棋手=1,甲一,红队,1500,25.0,0,0.0,2.0,1,,0.00,}{个人棋手=2,乙二,蓝队,0,25.0,0,0.0,0.0,3,,0.00,110}"
      "{个人棋手=3,丙三,红队,0,25.0,0,0.0,2.0,2,1 3,0.00,}"
      "{个人对阵=1,1,1,甲一,红队,2.0,1,2,0.0,蓝队,乙二,2}{个人对阵=1,2,3,丙三,红队,2.0,1,0,0.0,NO,NO,0}"
      "{个人排行=1,1,甲一,红队,2.0,0.0,2.0,1,1,0,0}{个人排行=2,3,丙三,红队,2.0,0.0,2.0,0,0,0,0}"
      "{个人排行=3,2,乙二,蓝队,0.0,2.0,0.0,1,0,0,1}"
      "{总成绩表=表头,2,编号,姓名,单位,第1轮,第2轮,对手分,累进分,名次}"
      "{总成绩表=数据,1,甲一,红队,*2,2,,,0,2,1}{总成绩表=数据,3,丙三,红队,,2,,,0,2,2}"
      "{总成绩表=数据,2,乙二,蓝队,1,0,,,2,0,3}";
  EXPECT_EQ(s.NewyywqRecord(&e.sys, e.Players(), e.Teams(), e.PS(), e.TS(), "E", "G"), want);
}

TEST(OutsideRecord, SwissGoldenGo) {
  Event e;
  SmallSwiss(e);
  e.sys.iScale = 2;
  // Marks 3 and 6 are three apart with the weaker player on the first side, which gives the remark
  // 让3子 in the round 1 table. 丙三 has no level, so that cell stays empty.
  e.Level(e.ps[0], 3);
  e.Level(e.ps[1], 6);
  // The birthplace text shows up as the remark in the entrant list. In the ranking and result
  // tables the remark column holds the grade band instead.
  e.ps[0]->Native = "京";
  // The bands cover one place each, so places 1 and 2 get a title and place 3 ends with an empty
  // remark.
  e.Band("一级", 1);
  e.Band("二级", 2);
  BoutParameter bp;
  bp.Bout = 1;
  bp.order = 8;
  CSendYywqURL s;
  const std::string want =
      "{Soft=Tavrix比赛编排软件}{Ver=GBK1.02}{赛事ID=E}{组别ID=G}{比赛名称=杯 赛 一二}{比赛规模=2}{比赛轮次=2}"
      "{主办单位=甲 乙}{承办单位=丙}{协办单位=}{赞助单位=}{比赛仲裁=}{裁判长=}{编排长=}"
      "{比赛组别=A组}{比赛类型=个人赛}{开始日期=2026-05-01}{结束日期=2026-05-02}{比赛地点=馆}{每轮局数=1}"
      "{编排制度=积分编排}{比赛状态=正在进行第1轮}"
      "{比赛规程=个人局分:先胜2,先和1,先负0,后胜2,后和1,后负0<br/>个人排名方法:积分,对手分,累进分<br/>}"
      "{参赛名单=表头,编号,姓名,单位,段级位,备注}{参赛名单=数据,1,甲一,红队,3段,京}"
      "{参赛名单=数据,2,乙二,蓝队,6段,}{参赛名单=数据,3,丙三,红队,,}"
      "{第1轮对阵=表头,台次,编号,姓名,单位,段级位,积分,成绩,积分,段级位,单位,姓名,编号,备注}"
      "{第1轮对阵=数据,1台,1,甲一,红队,3段,0,胜,0,6段,蓝队,乙二,2,让3子}"
      "{第1轮对阵=数据,2台,3,丙三,红队,,0,胜,No,No,No,No,No,}"
      "{名次表=表头,编号,姓名,性别,单位,段级位,积分,累进分,名次,备注}"
      "{名次表=数据,1,甲一,男,红队,3段,2,2,1,一级}{名次表=数据,3,丙三,男,红队,,2,2,2,二级}"
      "{名次表=数据,2,乙二,男,蓝队,6段,0,0,3,}"
      "{总成绩表=表头,2,编号,姓名,性别,单位,段级位,第1轮,第2轮,对手分,累进分,名次,备注}"
      "{总成绩表=数据,1,甲一,男,红队,3段,*2,2,,,0,2,1,一级}{总成绩表=数据,3,丙三,男,红队,,,2,,,0,2,2,二级}"
      "{总成绩表=数据,2,乙二,男,蓝队,6段,1,0,,,2,0,3,}";
  EXPECT_EQ(s.Record(&e.sys, e.Players(), e.Teams(), e.PS(), e.TS(), e.Grades(), &bp, 0, "E", "G"), want);
}

}  // namespace

namespace {

// ---------------------------------------------------------------- transport

// One connection answered with raw bytes (or none), then held open until
// the test lets go.
struct RawAnswer {
  // Written by the test thread and read by the server's handler, hence atomic. It is declared
  // before `server` so that it exists before a handler can run and is destroyed after the server.
  std::atomic<bool> done{false};
  nctest::SocketServer server;
  RawAnswer(std::string answer)
      : server([this, answer](int fd, int) {
          // Reads as far as the blank line that ends the request head, so the client has sent its
          // request before any answer or silence begins.
          nctest::ReadUntil(fd, "\r\n\r\n");
          if (!answer.empty()) nctest::WriteAll(fd, answer);
          while (!done) std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }) {}
  // Must be set before the members are destroyed. Otherwise the handler would still be looping
  // while the server is being torn down.
  ~RawAnswer() { done = true; }
  std::string Url() const { return "http://127.0.0.1:" + std::to_string(server.Port()) + "/p"; }
};

// HttpPost gives 0 for a good answer, 1 for a failure or an error status, and 2 for a time-out.
// The blocks share one message recorder, so those expecting a count of 0 have to come before the
// first one that causes a message.
TEST(OutsideTransport, Outcomes) {
  auto ui = pf::test::Ui();
  CWebPublish web;
  std::string reply = "old";

  // Not http(s): no traffic, no message.
  EXPECT_EQ(web.HttpPost("ftp://127.0.0.1/x", "a=1", reply, 1000), 1);
  EXPECT_EQ(ui->Count(), 0u);

  // An error page is an answer: its body comes back, without a message.
  {
    // The status makes the result 1, yet the body replaces the old reply. Callers can thus show a
    // site's own error page.
    wptest::FakePlatform fake;
    fake.SetHandler([](const wptest::FakeRequest&, int) {
      wptest::FakeReply r;
      r.status = 404;
      r.body = "<html>无此页</html>";
      r.contentType = "text/html";
      return r;
    });
    EXPECT_EQ(web.HttpPost((fake.Base() + "/x").c_str(), "a=1", reply, 5000), 1);
    EXPECT_EQ(reply, "<html>无此页</html>");
    EXPECT_EQ(ui->Count(), 0u);
  }

  // A silent server: time-out after the receive time, nothing kept.
  {
    RawAnswer silent("");
    // The limit of 300 ms is reported as 1 second, so the message shows it rounded up to a whole
    // second.
    EXPECT_EQ(web.HttpPost(silent.Url().c_str(), "a=1", reply, 300), 2);
    silent.done = true;
    // The message says which limit ended the exchange.
    EXPECT_EQ(ui->LastText(), "操作超时\n服务器在1秒内没有传来任何数据，已停止等待");
    EXPECT_TRUE(reply.empty());
  }

  // A site that trickles its reply a byte at a time never trips the receive
  // time-out; the whole exchange is bounded all the same, and said so.
  {
    // One byte every 50 ms stays well inside the 1000 ms receive limit, and 300 bytes at most
    // cannot complete the announced 100000. Without an overall limit the post would go on for
    // about 15 seconds; with a receive limit of 1000 ms it ends at 3 seconds.
    std::atomic<bool> stop{false};
    nctest::SocketServer trickle([&stop](int fd, int) {
      nctest::ReadUntil(fd, "\r\n\r\n");
      nctest::WriteAll(fd, "HTTP/1.1 200 OK\r\nContent-Length: 100000\r\n\r\n");
      for (int i = 0; i < 300 && !stop; ++i) {
        // The write fails once the client has closed its end, which ends the handler early.
        if (!nctest::WriteAll(fd, "x")) break;
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
      }
    });
    // Filled again because the previous block left it empty, and the check below would then prove
    // nothing.
    reply = "old";
    EXPECT_EQ(web.HttpPost(("http://127.0.0.1:" + std::to_string(trickle.Port()) + "/p").c_str(), "a=1", reply, 1000),
              2);
    stop = true;
    EXPECT_EQ(ui->LastText(), "操作超时\n整个传送超过了3秒的时限，已停止等待");
    EXPECT_TRUE(reply.empty());
  }

  // The reply breaks off mid-body: a failed exchange, and the part that came
  // is not handed out as the answer.
  {
    RawAnswer cut("HTTP/1.1 200 OK\r\nContent-Length: 100\r\n\r\n<html>half");
    // Set before the post, so the handler returns straight after its answer instead of holding the
    // connection open. The client sees 10 of the promised 100 bytes and then the end, which counts
    // as a failure and not as a time-out.
    cut.done = true;
    reply = "old";
    EXPECT_EQ(web.HttpPost(cut.Url().c_str(), "a=1", reply, 3000), 1);
    EXPECT_EQ(ui->LastText(), "操作失败");
    EXPECT_TRUE(reply.empty());
  }

  // Nobody listens.
  const std::string refused = "http://127.0.0.1:" + std::to_string(nctest::FreePort()) + "/p";
  // The block before ended with the same text, so without clearing, the check below could pass on
  // the old message.
  ui->Clear();
  EXPECT_EQ(web.HttpPost(refused.c_str(), "a=1", reply, 1000), 1);
  EXPECT_EQ(ui->LastText(), "操作失败");
}

// Replies past the cap, endless or announced, error page or answer: the
// post ends, keeps nothing and says why, and holds no more of the reply than
// the cap while it runs.
TEST(OutsideTransport, AReplyPastTheCapIsRefusedWithTheReason) {
  // The filler of 2^40 bytes stands for a body that does not end in practice and is sent without a
  // length. The 200 MB case announces its size, so there the header already tells that the cap
  // will be passed.
  const struct {
    const char* what;
    int status;
    bool withLength;
    int64_t filler;
  } cases[] = {
      {"endless", 200, false, int64_t(1) << 40},
      {"endless error page", 500, false, int64_t(1) << 40},
      {"200 MB", 200, true, int64_t(200) << 20},
  };
  for (const auto& k : cases) {
    SCOPED_TRACE(k.what);
    // All cases expect the same message, so one left from an earlier case must not satisfy the
    // next.
    pf::test::Ui()->Clear();
    wptest::FakePlatform fake;
    fake.SetHandler([&k](const wptest::FakeRequest&, int) {
      wptest::FakeReply r;
      r.status = k.status;
      r.body = "<html>";
      r.contentType = "text/html";
      r.withLength = k.withLength;
      r.filler = k.filler;
      return r;
    });
    CWebPublish web;
    // The cap is lowered from its default to 1 MiB, which keeps the test quick. The message is
    // expected to name the value set here.
    web.MaxReplyBytes = 1u << 20;
    std::string reply = "old";
    // Created right before the post so that memory taken by the setup is not counted as growth.
    // The margin in the check below leaves room for what the exchange itself needs beyond the cap.
    nctest::ResidentGrowth rss;
    EXPECT_EQ(web.HttpPost((fake.Base() + "/x").c_str(), "a=1", reply, 5000), 1);
    const int64_t grew = rss.PeakBytes();
    EXPECT_EQ(reply, "");
    EXPECT_EQ(pf::test::Ui()->LastText(), "操作失败\n服务器的回复超过了1 MB的上限，已停止接收");
    EXPECT_LT(grew, int64_t(web.MaxReplyBytes) + nctest::kExchangeMargin) << double(grew) / nctest::kMiB << " MB";
  }
}

TEST(OutsideTransport, RequestForm) {
  wptest::FakePlatform fake;
  fake.Answer({"ok"});
  CWebPublish web;
  std::string reply;
  // A null body is still a POST, with a length of 0 rather than no length header at all.
  ASSERT_EQ(web.HttpPost((fake.Base() + "/a").c_str(), nullptr, reply, 5000), 0);
  ASSERT_EQ(web.HttpPost((fake.Base() + "/b").c_str(), "post=x", reply, 5000), 0);
  EXPECT_EQ(reply, "ok");
  const auto reqs = fake.Requests();
  ASSERT_EQ(reqs.size(), 2u);
  EXPECT_EQ(reqs[0].method, "POST");
  EXPECT_EQ(reqs[0].body, "");
  EXPECT_EQ(reqs[0].Header("content-length"), "0");
  EXPECT_EQ(reqs[1].body, "post=x");
  // The headers in order, each once; the agent text is the User-Agent.
  std::vector<std::string> names;
  for (const auto& [k, v] : reqs[1].headers) names.push_back(k);
  const std::vector<std::string> order = {"accept", "accept-charset", "accept-language", "accept-encoding",
                                          "cache-control", "pragma", "content-type", "connection"};
  // Walks the received names once and steps forward on each expected one, so other headers may
  // stand in between. `at` reaches 8 only when the eight appear in this order.
  size_t at = 0;
  for (const std::string& n : names)
    if (at < order.size() && n == order[at]) ++at;
  EXPECT_EQ(at, order.size());
  for (const std::string& n : order) EXPECT_EQ(std::count(names.begin(), names.end(), n), 1) << n;
  EXPECT_EQ(reqs[1].Header("user-agent"), kOutsideAgent);
  EXPECT_EQ(reqs[1].Header("content-type"), "application/x-www-form-urlencoded");
  // With an Expect header the client would hold back the body until the server agreed, so none may
  // be sent.
  EXPECT_EQ(reqs[1].Header("expect"), "");
}

TEST(OutsideTransport, TextFunctions) {
  struct Enc {
    // The last pair shows that the encoder works on bytes: 中 is already in GBK here and becomes
    // %D6%D0, while the space turns into a plus and the comma into %2C.
    std::string in, out;
  } enc[] = {{"", ""}, {" ", "+"}, {"%", "%25"}, {"+", "%2B"}, {pf::Utf8ToGbkLossy("a b,中"), "a+b%2C%D6%D0"}};
  for (const auto& c : enc) EXPECT_EQ(CWebPublish::URLEncode(c.in), c.out) << c.in;
  // Plus signs have to become spaces before the percent codes are resolved. In the other order the
  // "+" made from %2B would turn into a space as well. The lower-case %e4 yields a lone byte,
  // which is kept as it is.
  std::string t = "a%2Bb+c%e4";
  CWebPublish::UrlDecode(t);
  EXPECT_EQ(t, std::string("a+b c\xE4"));
  EXPECT_EQ(CWebPublish::U2G(""), "");
  // The four UTF-8 bytes of a character that GBK lacks become a single question mark, not one for
  // each byte.
  EXPECT_EQ(CWebPublish::U2G("中\xF0\x9F\x98\x80"), "\xD6\xD0?");
  EXPECT_EQ(CWebPublish::G2U("\xD6\xD0"), "中");
  // The euro sign goes out as code page 936's 0x80, and comes back.
  EXPECT_EQ(CWebPublish::URLEncode(CWebPublish::U2G("报名费50€")), "%B1%A8%C3%FB%B7%D150%80");
  EXPECT_EQ(CWebPublish::G2U("50\x80"), "50€");
  EXPECT_EQ(CWebPublish::Fun_InternetGetConnectedState(5), 0);
}

}  // namespace

namespace {

// ---------------------------------------------------------------- tables

// Player 1's rounds: 1 first side against 12 (won), 2 forfeited as second
// side (0.5 kept), 3 won against 4, 4 paired beyond the rounds made.
void SwissRows(Event& e) {
  e.g.Bout = 7;
  // Counted from zero, so three rounds are made. The game of round 4 added below must leave its
  // cells empty.
  e.g.doneBout = 2;
  player* a = e.P(1, "甲", "红队", 1);
  player* b = e.P(12, "乙", "蓝队", 2);
  player* c = e.P(3, "丙", "蓝队", 3);
  player* d = e.P(4, "丁", "蓝队", 4);
  Game(1, 1, a, b, 1);
  Rec(c, 2, 1, 0, 1, 2);
  // Result 6 prints as "-" in place of the running score, but its half point still counts: after
  // round 3 the cell reads 2 + 0.5 + 2 = 4.5.
  Rec(a, 2, 1, 1, 6, 0.5f);
  Game(3, 1, a, d, 1);
  Game(4, 1, a, c, 1);
}

TEST(OutsideTables, SwissRows) {
  // `hide` 1 drops the 单位 column, and both the header and the row must lose it or the cells would
  // shift. The eight empty cells are rounds 4 to 7 with two cells each.
  struct Case {
    int hide;
    const char* header;
    const char* row;
  } cases[] = {
      {0, "{总成绩表=表头,7,编号,姓名,单位,第1轮,", "{总成绩表=数据,1,甲,红队,*12,2,3,-,*4,4.5,,,,,,,,,2.00,1}"},
      {1, "{总成绩表=表头,7,编号,姓名,第1轮,", "{总成绩表=数据,1,甲,*12,2,3,-,*4,4.5,,,,,,,,,2.00,1}"},
  };
  for (const auto& c : cases) {
    Event e;
    SwissRows(e);
    // The total column prints this stored value, 2.00, and not the 4.5 that the round cells add up
    // to.
    e.ps[0]->summation = 2;
    CSendURL s(nullptr);
    const std::string t = s.jfbpzcjb(&e.sys, e.Players(), e.Teams(), e.PS(), e.TS(), c.hide);
    EXPECT_EQ(t.rfind(c.header, 0), 0u) << t;
    EXPECT_NE(t.find(c.row), std::string::npos) << t;
    EXPECT_NE(t.find("第7轮,总得分,名次}"), std::string::npos) << t;
  }
}

// Five players over two rounds: 1 and 2 win one each, 3 beats 4 twice, 5
// has the bye twice.
void FivePlayers(Event& e) {
  e.g.BpType = 2;
  e.g.Bout = 2;
  e.g.doneBout = 2;
  e.g.jusum = 1;
  // Points for a whole meeting rather than for one game: 7 when a player comes out ahead, 5 when
  // level, 3 when behind. P1 and P2 won one game each, so each shows 5, while P3 shows 7 against
  // P4's 3.
  e.g.victory_c = 7, e.g.deuce_c = 5, e.g.fail_c = 3;
  player* p[5];
  for (int i = 0; i < 5; ++i) p[i] = e.P(i + 1, "P" + std::to_string(i + 1));
  for (int r = 1; r <= 2; ++r) {
    Game(r, 1, p[0], p[1], r == 1 ? 1 : 2);
    Game(r, 2, p[2], p[3], 1);
    Rec(p[4], r, 3, 0, 1, 2);
  }
}

TEST(OutsideTables, CrossTable) {
  // An odd number of players adds a sixth column for the bye. P5's two byes fill it with the
  // points of a won meeting, 7.
  Event e;
  FivePlayers(e);
  CSendURL s(nullptr);
  const std::string t = s.xhbpzcjb(&e.sys, e.Players(), e.Teams(), e.PS(), e.TS());
  const char* want[] = {
      "{总成绩表=表头,0,编号,姓名,单位,1<br/>P1,2<br/>P2,3<br/>P3,4<br/>P4,5<br/>P5,6<br/>轮空,总得分,名次}",
      "{总成绩表=数据,1,P1,红队,,5,,,,,0.00,0}",  // one win each way: even
      "{总成绩表=数据,3,P3,红队,,,,7,,,0.00,0}",  // two wins
      "{总成绩表=数据,4,P4,红队,,,3,,,,0.00,0}",  // two losses
      "{总成绩表=数据,5,P5,红队,,,,,,7,0.00,0}",  // the bye cell
  };
  for (const char* w : want) EXPECT_NE(t.find(w), std::string::npos) << w << "\n" << t;

  // A name with markup in it: the header cell beside "<br/>" carries no tag
  // of the name's own.
  const struct {
    // Angle brackets must come out as full-width characters, because the header cell already uses
    // a real "<br/>" between number and name. The equals signs become spaces, as elsewhere in the
    // record.
    const char* name;
    const char* column;
  } names[] = {
      {"<b>强</b>", "1<br/>＜b＞强＜\\/b＞,"},
      {"<img src=x onerror=alert(1)>", "1<br/>＜img src x onerror alert(1)＞,"},
      {"a>b<c", "1<br/>a＞b＜c,"},
  };
  const std::string kept = e.ps[0]->name;
  for (const auto& n : names) {
    e.ps[0]->name = n.name;
    const std::string marked = s.xhbpzcjb(&e.sys, e.Players(), e.Teams(), e.PS(), e.TS());
    // Cuts off the header item at its first closing brace, so the rows below it, which hold the
    // same name, do not take part in the check.
    const std::string header = marked.substr(0, marked.find('}') + 1);
    EXPECT_NE(header.find(n.column), std::string::npos) << header;
    // The 6 is the length of "1<br/>". The first angle bracket after it has to be the one of
    // column 2's own "<br/>", which proves that the name brought none along.
    const size_t after = header.find("1<br/>") + 6;
    EXPECT_EQ(header.find_first_of("<>", after), header.find("<br/>", after)) << header;
  }
  e.ps[0]->name = kept;

  // Grade bands ending at ranks 3 and 8 on the go site's cross table.
  e.Band("甲级", 3);
  e.Band("乙级", 8);
  // Place 5 falls in the band that ends at 8, place 9 lies beyond both bands, and place 3 is the
  // last one of the first band.
  e.ps[0]->compositor = 5;
  e.ps[1]->compositor = 9;
  e.ps[2]->compositor = 3;
  CSendYywqURL go;
  const std::string gt = go.xhbpzcjb(&e.sys, e.Players(), e.Teams(), e.PS(), e.TS(), e.Grades());
  EXPECT_NE(gt.find(",0.00,5,乙级}"), std::string::npos) << gt;
  EXPECT_NE(gt.find(",0.00,9,}"), std::string::npos) << gt;
  EXPECT_NE(gt.find(",0.00,3,甲级}"), std::string::npos) << gt;
}

TEST(OutsideTables, TeamTable) {
  // Places 1, 4 and 6 with the champion's place counted 0; a team one
  // member short is left out with its entrant item.
  {
    Event e;
    e.g.BsType = 1;
    e.g.bTmcType = 1;
    // Counts the champion's place as 0, so places 1, 4 and 6 add up to 10 and not 11. The member
    // list still shows 1[T1].
    e.g.bChampion = 1;
    e.g.iThsType = 1;
    e.g.iThs = 3;
    // Added out of order so that the table has to sort the members by place. The teams created
    // below get no member list, so players are matched to them by unit name.
    for (int c : {4, 1, 6}) e.P(c, "T" + std::to_string(c), "强队", c);
    // Two players where three are needed, so this team must be missing from the ranking even
    // though its places are better.
    e.P(2, "S2", "弱队", 2);
    e.P(3, "S3", "弱队", 3);
    e.T(1, "强队");
    e.T(2, "弱队");
    CSendURL s(nullptr);
    const std::string t = s.DtToopCjbDp(&e.sys, e.Players(), e.Teams(), e.PS(), e.TS());
    EXPECT_EQ(t,
              "{团体排名=名次总和,队员[1],队员[2],队员[3],人数}"
              "{团体排行=1,1,强队,团体,10,1[T1],4[T4],6[T6],3,1,999,999,999}{团体棋手=1,强队,团体,0,10,1}");
    // The go site's table holds the same figures under other item names, without the 999 fields
    // and without an entrant item.
    CSendYywqURL go;
    EXPECT_EQ(go.DtToopCjbDp(&e.sys, e.Players(), e.Teams(), e.PS(), e.TS()),
              "{团队排名=表头,名次,名称,名次总和,队员[1],队员[2],队员[3],人数}{团队排名=数据,1,强队,10,1[T1],4[T4],6[T6],3}");
  }
  // Equal totals share a place; the next place counts them both.
  {
    Event e;
    e.g.bTmcType = 0;
    const char* teams[] = {"X", "Y", "Z"};
    // Totals 5, 5 and 3 give the places 1, 1 and 3. In each item the place comes first and the
    // team's number second, hence "1,1,X" and "1,2,Y".
    const float sums[] = {5, 5, 3};
    for (int i = 0; i < 3; ++i) e.P(i + 1, std::string("m") + teams[i], teams[i])->summation = sums[i];
    for (int i = 0; i < 3; ++i) e.T(i + 1, teams[i]);
    e.g.bTdPtf = 1;
    e.g.doneBout = 2;
    e.g.iThsType = 2;
    e.g.iThs = 1;
    CSendURL s(nullptr);
    const std::string t = s.DtToopCjbDp(&e.sys, e.Players(), e.Teams(), e.PS(), e.TS());
    EXPECT_NE(t.find("{团体排行=1,1,X,团体,5.00,5.00[mX],1,0,999,999,999}{团体排行=1,2,Y,团体,5.00,"),
              std::string::npos)
        << t;
    EXPECT_NE(t.find("{团体排行=3,3,Z,团体,3.00,"), std::string::npos) << t;
    EXPECT_NE(t.find("{团体棋手=3,Z,团体,0,3.00,3}"), std::string::npos) << t;
  }
}

// ---------------------------------------------------------------- go site

std::string GoRecord(Event& e, BoutParameter* bp = nullptr, int maxRzs = 0) {
  // `bp` may be left null, in which case no particular round is chosen. `maxRzs` limits the
  // handicap stones, 0 meaning no limit.
  CSendYywqURL s;
  return s.Record(&e.sys, e.Players(), e.Teams(), e.PS(), e.TS(), e.Grades(), bp, maxRzs, "E", "G");
}

TEST(OutsideGoSite, StateAndSystem) {
  struct Case {
    int exit, done, bp;
    const char* has;
    const char* lacks;
  } cases[] = {
      {1, 3, 0, "{比赛状态=比赛结束}", nullptr},
      {0, -1, 0, "{比赛状态=未开赛}", nullptr},
      {0, 3, 0, "{比赛状态=正在进行第4轮}", nullptr},
      {0, 3, 4, "{每轮局数=1}{比赛状态=", "编排制度"},
  };
  // The end flag wins over the round count. Otherwise the state names the round after counting
  // from zero: 3 finished gives 第4轮. With type 4 the system item is left out entirely.
  for (const auto& c : cases) {
    Event e;
    e.g.BoutExit = c.exit;
    e.g.doneBout = short(c.done);
    e.g.BpType = short(c.bp);
    const std::string r = GoRecord(e);
    EXPECT_NE(r.find(c.has), std::string::npos) << c.has;
    if (c.lacks) { EXPECT_EQ(r.find(c.lacks), std::string::npos) << c.lacks; }
  }
  Event e;  // no tie-breaks: the criteria alone
  e.g.bGmcType = 1;
  e.g.sPtfFormat = "1;";
  EXPECT_NE(GoRecord(e).find("个人排名方法:积分<br/>}"), std::string::npos);
}

// The remark follows from second-side mark minus first-side mark: 3 gives 让3子, or 让2子 under a
// limit of 2, then 1 gives 让先 and 0 gives 猜先. When the first side is the higher one, the remark
// stays empty however large the gap.
TEST(OutsideGoSite, HandicapRemarks) {
  struct Case {
    short m1, m2;
    int maxRzs;
    const char* tail;
  } cases[] = {
      {3, 6, 0, ",2,让3子}"}, {3, 6, 2, ",2,让2子}"}, {4, 5, 0, ",2,让先}"}, {5, 5, 0, ",2,猜先}"}, {6, 3, 0, ",2}"},
  };
  BoutParameter bp;
  bp.Bout = 2;
  bp.order = 3;
  for (const auto& c : cases) {
    Event e;
    e.g.doneBout = 1;
    player* a = e.P(1, "甲");
    player* b = e.P(2, "乙");
    e.Level(a, c.m1);
    e.Level(b, c.m2);
    Game(2, 1, a, b, 1);
    const std::string r = GoRecord(e, &bp, c.maxRzs);
    EXPECT_NE(r.find("{第2轮对阵=数据,1台,1,甲,红队," + std::to_string(c.m1) + "段,0,胜,0," + std::to_string(c.m2) +
                     "段,红队,乙" + c.tail),
              std::string::npos)
        << c.m1 << " " << c.m2 << "\n"
        << r;
  }
}

TEST(OutsideGoSite, TablesAndRanking) {
  Event e;
  e.g.doneBout = 0;
  player* p[10];
  for (int i = 0; i < 10; ++i) p[i] = e.P(i + 1, "P" + std::to_string(i + 1));
  Game(1, 1, p[0], p[1], 1);
  // These two share table 2 and form one row. A win against result 4 is printed as "+-" instead of
  // 胜.
  Rec(p[2], 1, 2, 0, 1, 2);
  Rec(p[3], 1, 2, 1, 4, 0);  // 1 against a withdrawn player
  Game(1, 4, p[4], p[5], 1);  // table 3 is missing
  // The first five places sit on the edges of the bands: 0, 3, 4, 8 and 9. An unranked player,
  // with place 0, still falls into the first band.
  const int ranks[] = {0, 3, 4, 8, 9, 1, 2, 5, 6, 7};
  for (int i = 0; i < 10; ++i) p[i]->compositor = ranks[i];
  e.Band("甲级", 3);
  e.Band("乙级", 8);
  const std::string r = GoRecord(e);
  EXPECT_NE(r.find("{第1轮对阵=数据,2台,3,P3,红队,,0,+-,0,,红队,P4,4}"), std::string::npos) << r;
  // The list of pairings ends at the first table that has no record, so table 4 is not printed
  // although its game exists.
  EXPECT_EQ(r.find("4台"), std::string::npos);
  const char* rows[] = {"{名次表=数据,1,P1,男,红队,,0.00,0,甲级}", "{名次表=数据,2,P2,男,红队,,0.00,3,甲级}",
                        "{名次表=数据,3,P3,男,红队,,0.00,4,乙级}", "{名次表=数据,4,P4,男,红队,,0.00,8,乙级}",
                        "{名次表=数据,5,P5,男,红队,,0.00,9,}"};
  for (const char* w : rows) EXPECT_NE(r.find(w), std::string::npos) << w;
}

// ---------------------------------------------------------------- posts

// Closes each server-message window that opens, keeping its text.
struct ReplyWindows {
  std::vector<std::string> texts;
  QTimer timer;
  // Must be alive before a post is started. The window is modal and blocks the sender, and this
  // timer, firing inside the window's own event loop, is what lets the call return.
  ReplyWindows() {
    timer.setInterval(5);
    QObject::connect(&timer, &QTimer::timeout, [this] {
      if (auto* d = qobject_cast<CHtmlDlg*>(QApplication::activeModalWidget())) {
        // The plain text drops the markup, so a reply of "<p>收到</p>" is recorded as "收到".
        texts.push_back(d->Html()->toPlainText().toStdString());
        d->reject();
      }
    });
    timer.start();
  }
};

class OutsidePost : public ::testing::Test {
 protected:
  void SetUp() override {
    const std::string dir = pf::test::MakeTempDir("prog");
    // The third address ends with a slash and the others do not, yet the request paths must come
    // out with a single one. The stream is a temporary, so the file is closed before anything
    // reads it.
    std::ofstream(dir + "/deploy.ini") << "[OutsideSites]\nXiangqiSite=" << fake.Base() << "\nGoSite=" << fake.Base()
                                       << "\nAmateurSite=" << fake.Base() << "/\n";
    ::setenv("TAVRIX_PROGRAM_DIR", dir.c_str(), 1);
    SmallSwiss(e);
  }
  // Removes the variable so that later tests do not look for their settings in this folder.
  void TearDown() override { ::unsetenv("TAVRIX_PROGRAM_DIR"); }

  // The record a request carried, as UTF-8.
  static std::string Posted(const wptest::FakeRequest& r, bool gbk) {
    EXPECT_EQ(r.body.rfind("post=", 0), 0u);
    // Drops the 5 characters of "post=" and undoes the form encoding first. The conversion from
    // GBK has to come after that, since it needs the raw bytes.
    std::string t = r.body.substr(5);
    CWebPublish::UrlDecode(t);
    return gbk ? CWebPublish::G2U(t) : t;
  }

  wptest::FakePlatform fake;
  Event e;
};

TEST_F(OutsidePost, XiangqiSite) {
  ReplyWindows shown;
  CSendURL s(nullptr);
  // The answers are given out in order, one for each post. The empty one makes the second post
  // return 0 and opens no window.
  fake.Answer({"<p>收到</p>", "", "<p>收到</p>"});
  // The comma would split the id item, so the posted record is expected to carry "ab cd".
  e.sys.MYGUID = "ab,cd";
  e.g.MYGUID = "g1";
  // The argument 0 sends the event's own ids; 1 in the posts below puts test ids in their place.
  EXPECT_EQ(s.SendDpURL(&e.sys, e.Players(), e.Teams(), e.PS(), e.TS(), 0, 0), 1);
  EXPECT_EQ(shown.texts, std::vector<std::string>{"收到"});
  EXPECT_EQ(s.SendDpURL(&e.sys, e.Players(), e.Teams(), e.PS(), e.TS(), 1, 0), 0);  // empty reply
  EXPECT_EQ(shown.texts.size(), 1u);
  EXPECT_EQ(s.SendDpURL(&e.sys, e.Players(), e.Teams(), e.PS(), e.TS(), 1, 0), 1);
  const auto reqs = fake.Requests();
  ASSERT_EQ(reqs.size(), 3u);
  EXPECT_EQ(reqs[0].path, "/hldcg/post.asp");
  // %B1%C8 is 比 in GBK, so this checks the character set on the wire. Posted() would hide a
  // mistake here only by converting it back.
  EXPECT_EQ(reqs[0].body.rfind("post=%7BSoft%3DTavrix%B1%C8", 0), 0u);
  EXPECT_NE(reqs[0].body.find("%7BVer%3DGBK2%2E00%7D"), std::string::npos);
  const std::string real = Posted(reqs[0], true);
  // "{赛事ID=" and "{组别ID=" are 10 bytes each in UTF-8, and the single letter behind them is swapped
  // for the real id. The event id must go first: the offset of the group id is taken from the
  // posted text, where the longer event id has already moved it.
  EXPECT_EQ(real, DpRecordOf(e).replace(real.find("{赛事ID=") + 10, 1, "ab cd").replace(real.find("{组别ID=") + 10, 1, "g1"));
  for (int i = 1; i < 3; ++i) {
    const std::string t = Posted(reqs[size_t(i)], true);
    EXPECT_NE(t.find("{赛事ID=E7A5CFB6-D7CE-4EFB-B10A-0E685A5A2EAB}"), std::string::npos);
    bool known = false;
    // The group id of a test post may be any of three known ones, so the check accepts each of
    // them.
    for (int g = 0; g < 3; ++g) known |= t.find(std::string("{组别ID=") + TestGroupId(g) + "}") != std::string::npos;
    EXPECT_TRUE(known) << t.substr(0, 200);
  }
}

TEST_F(OutsidePost, ErrorPageAndSites) {
  ReplyWindows shown;
  // The two sites differ only in the page's ending. The .asp page fails with 404 and its body is
  // shown all the same; the other reply arrives form-encoded and has to be decoded to "比 x".
  fake.SetHandler([](const wptest::FakeRequest& r, int) {
    wptest::FakeReply a;
    a.contentType = "text/html";
    if (r.path == "/kvpr.asp") a.status = 404, a.body = "<h1>找不到</h1>";
    else a.body = "%E6%AF%94+x";
    return a;
  });
  CSendYywqURL go;
  EXPECT_EQ(go.SendDpURL(&e.sys, e.Players(), e.Teams(), e.PS(), e.TS(), 1, nullptr, nullptr, 0), 1);
  CSendURL s(nullptr);
  EXPECT_EQ(s.SendNewyywqURL(&e.sys, e.Players(), e.Teams(), e.PS(), e.TS(), 1), 1);
  EXPECT_EQ(shown.texts, (std::vector<std::string>{"找不到", "比 x"}));
  const auto reqs = fake.Requests();
  ASSERT_EQ(reqs.size(), 2u);
  EXPECT_NE(Posted(reqs[0], true).find("{Ver=GBK1.02}"), std::string::npos);
  EXPECT_EQ(reqs[1].path, "/kvpr.php");
  // The same 比 goes out here as its three UTF-8 bytes, in contrast to the two GBK bytes of the
  // other sites.
  EXPECT_NE(reqs[1].body.find("Tavrix%E6%AF%94"), std::string::npos);
  EXPECT_NE(Posted(reqs[1], false).find("{Ver=UTF1.03}"), std::string::npos);
}

// The post runs behind the wait dialog, off the window thread: its Cancel
// ends a post the site never answers, and nothing is shown. A reply without
// end is cut at the platform client's cap, and the message says so; the
// process never held much more than the cap of it.
TEST_F(OutsidePost, TheWaitDialogCancelsAndTheReplyIsCapped) {
  ReplyWindows shown;
  CSendURL s(nullptr);
  std::string waitText;
  QTimer cancelPress;
  cancelPress.setInterval(5);
  // Waits until the server has the request, so the cancel hits a running exchange and not one
  // still to begin. CancelRequested keeps a later tick from pressing the button twice.
  QObject::connect(&cancelPress, &QTimer::timeout, [&] {
    for (QWidget* w : QApplication::topLevelWidgets())
      if (auto* d = qobject_cast<CWairDlg*>(w); d && d->isVisible() && !d->CancelRequested() && fake.Count() > 0) {
        waitText = d->findChild<QLabel*>("1159")->text().toStdString();
        d->findChild<QPushButton*>("button2")->click();
      }
  });
  cancelPress.start();
  fake.SetHandler([](const wptest::FakeRequest&, int) {
    wptest::FakeReply r;
    r.stall = true;
    r.filler = 100000;
    return r;
  });
  EXPECT_EQ(s.SendDpURL(&e.sys, e.Players(), e.Teams(), e.PS(), e.TS(), 1, 0), 0);
  // The second post opens a wait dialog as well, and this timer would cancel it before the cap is
  // reached.
  cancelPress.stop();
  EXPECT_FALSE(waitText.empty());
  EXPECT_TRUE(shown.texts.empty());
  // A cancel is the user's own choice, so it must not leave an error message.
  EXPECT_EQ(pf::test::Ui()->Count(), 0u) << pf::test::Ui()->LastText();

  fake.SetHandler([](const wptest::FakeRequest&, int) {
    wptest::FakeReply r;
    r.status = 500;
    r.withLength = false;
    r.filler = int64_t(1) << 40;
    return r;
  });
  nctest::ResidentGrowth rss;
  EXPECT_EQ(s.SendDpURL(&e.sys, e.Players(), e.Teams(), e.PS(), e.TS(), 1, 0), 0);
  const int64_t grew = rss.PeakBytes();
  EXPECT_TRUE(shown.texts.empty());
  EXPECT_EQ(pf::test::Ui()->LastText(), "操作失败\n服务器的回复超过了64 MB的上限，已停止接收");
  // A fresh client supplies the default cap, the same 64 MB that the message names.
  EXPECT_LT(grew, int64_t(CWebPublish().MaxReplyBytes) + nctest::kExchangeMargin)
      << double(grew) / nctest::kMiB << " MB";
}

TEST_F(OutsidePost, UnsetSiteAsksNothing) {
  // Writing the file anew drops the addresses from SetUp. The message must name the missing key so
  // the user knows what to set, and no request may go out.
  std::ofstream(std::string(std::getenv("TAVRIX_PROGRAM_DIR")) + "/deploy.ini") << "[OutsideSites]\nXiangqiSite=\n";
  CSendURL s(nullptr);
  EXPECT_EQ(s.SendDpURL(&e.sys, e.Players(), e.Teams(), e.PS(), e.TS(), 1, 0), 0);
  EXPECT_NE(pf::test::Ui()->LastText().find("XiangqiSite"), std::string::npos);
  EXPECT_EQ(fake.Count(), 0u);
}

}  // namespace

namespace {

// Team `a` (first side on odd boards) against `b` on table `seat`; a's
// members win every board.
void TeamMatch(int round, int seat, player* a, player* b) {
  // The team's records use the table of the match, while the members' records below use the board
  // number within it. `b` needs at least as many members as `a`, since both lists are read with
  // the same index.
  Rec(a, round, seat, 0, 1, 2);
  Rec(b, round, seat, 1, 2, 0);
  const auto ma = MembersOf(a), mb = MembersOf(b);
  for (size_t i = 0; i < ma.size(); ++i) {
    const int board = int(i) + 1;
    const bool aFirst = board % 2 == 1;
    Rec(ma[i], round, board, aFirst ? 0 : 1, 1, 2);
    Rec(mb[i], round, board, aFirst ? 1 : 0, 2, 0);
  }
}

TEST(OutsideRecord, TeamBoardsAndRankOrder) {
  Event e;
  e.g.ToopType = 1;
  e.g.iThs = 4;
  e.g.Bout = 1;
  e.g.doneBout = 0;
  const char* names[] = {"A", "B", "C", "D"};
  // Place 0 means unranked, and 9 is higher than the count of four teams. The expected order is
  // therefore A, C, B, with no row for D.
  const int ranks[] = {0, 2, 1, 9};
  for (int t = 0; t < 4; ++t) {
    std::vector<player*> members;
    for (int m = 1; m <= 4; ++m) members.push_back(e.P(t * 4 + m, names[t] + std::to_string(m)));
    e.T(t + 1, names[t], members, ranks[t]);
  }
  TeamMatch(1, 1, e.ts[0], e.ts[1]);
  TeamMatch(1, 2, e.ts[2], e.ts[3]);
  const std::string r = DpRecordOf(e);
  // The numbers beside the names come from the table, not from the player: table n gives 2n-1 and
  // 2n, so table 2 has 3 and 4. The team score of 8.0 is the sum of four won boards and not the 2
  // stored for the team.
  EXPECT_NE(r.find("{团体对阵=1,2,3,C,团体,8.0,1,2,0.0,团体,D,4}"), std::string::npos) << r;
  // Boards are numbered on through the matches: with four boards each, board 1 of match 2 is table
  // 5. At table 6 the first side changes, so D2 stands before C2.
  EXPECT_NE(r.find("{个人对阵=1,5,9,C1,C,2.0,1,2,0.0,D,D1,10}"), std::string::npos) << r;
  EXPECT_NE(r.find("{个人对阵=1,6,11,D2,D,0.0,2,1,2.0,C,C2,12}"), std::string::npos) << r;
  EXPECT_NE(r.find("{个人对阵=1,8,"), std::string::npos);
  EXPECT_EQ(r.find("{个人对阵=1,9,"), std::string::npos);
  // Unranked first, then by place; a place above the count has no row.
  const size_t a = r.find("{团体排行=0,1,A,"), c = r.find("{团体排行=1,3,C,"), b = r.find("{团体排行=2,2,B,");
  ASSERT_NE(a, std::string::npos);
  EXPECT_LT(a, c);
  EXPECT_LT(c, b);
  EXPECT_EQ(r.find("排行=9,"), std::string::npos);
  // The team members follow their team.
  EXPECT_NE(r.find("{团体棋手=1,A,团体,0,25.0,0,0.0,0.0,0}{个人棋手=1,A1,A,0,25.0,0,0.0,0.0,0}"), std::string::npos);
}

TEST(OutsideRecord, TieBreakValues) {
  Event e;
  e.g.bPtf = 1;
  e.g.sPtfFormat = "34;16;9;21;";  // 胜率, 编号, 胜局数, 逐轮递减法
  e.g.bDecrType = 3;
  e.g.bDecrMethod = 1;
  e.g.Bout = 7;
  player* p = e.P(1, "甲", "红队", 1);
  // Six games with three wins and one draw give 3.5 / 6, printed as 58%. The last tie-break joins
  // two fields into "2-3.5".
  p->Bou = 6, p->vicSum = 3, p->DeuSum = 1, p->victory = 1, p->DecreasingBou = 2, p->sumIntegral = 3.5f;
  const std::string r = DpRecordOf(e);
  // Wins of either side and half the draws: (3 + 0.5) / 6.
  EXPECT_NE(r.find("{个人排行=1,1,甲,红队,0.0,58%,3,2-3.5,6,3,1,0}"), std::string::npos) << r;
  EXPECT_NE(r.find("{个人排名=总得分，胜率，编号，胜局数，累进分逆减}"), std::string::npos) << r;
  // The table has a column for 编号, so its row has an empty cell there.
  EXPECT_NE(r.find("第7轮,总得分,胜率,编号,胜局数,累进分逆减,名次}"), std::string::npos) << r;
  EXPECT_NE(r.find(",0.00,58%,,3,2-3.5,1}"), std::string::npos) << r;
  CSendURL s(nullptr);
  const std::string u = s.NewyywqRecord(&e.sys, e.Players(), e.Teams(), e.PS(), e.TS(), "E", "G");
  // The same settings give the last tie-break a different name in this record, so the two lists of
  // names cannot be shared.
  EXPECT_NE(u.find("{个人排名=总得分，胜率，编号，胜局数，对手分逆减}"), std::string::npos) << u;
}

TEST(OutsideRecord, RoundRobinListsAllRounds) {
  Event e;
  FivePlayers(e);
  // These lines replace values that FivePlayers has just set, so they must follow the call. Two of
  // the five rounds are marked as made.
  e.g.BpType = 1;
  e.g.Bout = 5;
  e.g.doneBout = 1;
  const std::string r = DpRecordOf(e);
  EXPECT_NE(r.find("{个人对阵=2,2,3,P3,红队,2.0,1,2,0.0,红队,P4,4}"), std::string::npos) << r;
  EXPECT_NE(r.find("{个人对阵=2,3,5,P5,红队,2.0,1,0,0.0,NO,NO,0}"), std::string::npos) << r;
  EXPECT_NE(r.find("{编排制度=单循环}"), std::string::npos);
  // A header with 0 where the number of rounds would stand announces the cross table.
  EXPECT_NE(r.find("{总成绩表=表头,0,"), std::string::npos);  // the cross table
}

}  // namespace

namespace {

TEST(OutsideGoSite, CleanedTextsAndUnknownColumns) {
  Event e;
  e.g.bPtf = 1;
  e.g.sPtfFormat = "13;9;";  // 参赛局数 (no value on this site), 胜局数
  e.g.Bout = 1;
  player* p = e.P(1, "甲", "红队", 1);
  e.Level(p, 2);
  // Replaces the title that Level has just built. The comma becomes a space and the braces go,
  // which leaves "2段 业" in both the entrant list and the result table.
  e.levels.back()->Title = "2段,{业}";
  p->vicSum = 4;
  const std::string r = GoRecord(e);
  // A level title cannot break the record.
  EXPECT_NE(r.find("{参赛名单=数据,1,甲,红队,2段 业,}"), std::string::npos) << r;
  // The header has a column for every name; the row keeps its cells under it.
  EXPECT_NE(r.find("第1轮,总得分,参赛局数,胜局数,名次,备注}"), std::string::npos) << r;
  EXPECT_NE(r.find("{总成绩表=数据,1,甲,男,红队,2段 业,,,0.00,,4,1,}"), std::string::npos) << r;
}

}  // namespace

namespace {

TEST(OutsideGoSite, TeamMatchGroupRanksItsTeams) {
  Event e;
  e.g.ToopType = 1;
  e.g.BpType = 5;
  e.g.Bout = 1;
  // The players' numbers 11 and 12 differ from the team numbers 1 and 2, so the rows show that
  // teams are listed. The places are reversed against the numbers, which puts Y before X in the
  // ranking while the cross table keeps number order.
  player* a = e.P(11, "甲", "", 2);
  player* b = e.P(12, "乙", "", 1);
  e.T(1, "X", {a}, 2);
  e.T(2, "Y", {b}, 1);
  const std::string r = GoRecord(e);
  EXPECT_NE(r.find("{名次表=表头,编号,名称,总得分,名次,备注}{名次表=数据,2,Y,0.00,1,}{名次表=数据,1,X,0.00,2,}"),
            std::string::npos)
      << r;
  EXPECT_NE(r.find("{总成绩表=表头,0,编号,名称,1<br/>X,2<br/>Y,"), std::string::npos) << r;
}

}  // namespace
