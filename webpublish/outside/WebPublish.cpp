// The form-post client of the outside results sites, on the network client's
// libcurl exchange (certificates and host names verified).
#include <algorithm>
#include <map>

#include "../../netclient/src/transfer.h"
#include "outside_common.h"
#include "platform/folders.h"
#include "platform/markup.h"
#include "platform/profile.h"
#include "platform/strings.h"
#include "matchedit/levels.h"
#include "platform/random.h"
#include "platform/textcodec.h"
#include "platform/ui.h"
#include "webpublish/HtmlCtrl.h"
#include "webpublish/OutsideSites.h"
#include "webpublish/WairDlg.h"

#include <QApplication>

CWebPublish::CWebPublish() : CWebPublish(kOutsideAgent) {}

CWebPublish::CWebPublish(const char* agent) : agent_(agent ? agent : "") {}

CWebPublish::~CWebPublish() {
  Clear();
  // session_ is set only after nc::Curl() has supplied the library, so its result is not tested
  // again.
  if (session_) nc::Curl()->easy_cleanup(static_cast<CURL*>(session_));
}

void CWebPublish::Clear() {}

int CWebPublish::HttpPost(const char* url, const char* body, std::string& reply, unsigned long receiveMs) {
  return ExecuteRequest("POST", url, body, reply, receiveMs);
}

// Returns 0 for status 200, 2 for a time-out and 1 for everything else. A completed exchange with
// another status returns 1 but still hands its page over in reply, while a failed one leaves reply
// empty. A refused address returns before reply is touched.
int CWebPublish::ExecuteRequest(const char* verb, const char* url, const char* body, std::string& reply,
                                unsigned long receiveMs) {
  if (!url || !nc::detail::IsServableUrl(url)) return 1;
  static const char* const kHeaders[] = {
      "Accept: text/html,application/xhtml+xml",
      "Accept-Charset: gb2312",
      "Accept-Language: zh-cn",
      "Accept-Encoding:no,deflate",
      "Cache-Control:max-age",
      "Pragma:no-cache",
      // The agent text goes out as User-Agent already.
      "Content-Type: application/x-www-form-urlencoded",
      "Connection:keep-alive",
  };
  nc::detail::Exchange ex;
  ex.method = verb;
  ex.url = url;
  ex.userAgent = agent_;
  ex.headers.assign(std::begin(kHeaders), std::end(kHeaders));
  ex.options.connectMs = 5000;
  ex.options.idleMs = long(receiveMs);
  // The form's reply is a short page: three receive time-outs bound it whole.
  ex.options.totalMs = long(std::min<unsigned long>(receiveMs, 600000)) * 3;
  // The exchange holds only a pointer to this string, so it must stay alive until Perform returns.
  const std::string data = body ? body : "";
  ex.body = &data;  // a null body is a POST of no data
  // The site's answer is a page to show; one past the cap is no answer, and
  // holding it whole would only exhaust the memory.
  nc::detail::ReplySink got{MaxReplyBytes};
  ex.onData = [&got](std::string_view d) { return got.Add(d); };
  // The handle is made by the first request, so that libcurl is loaded only
  // once something is sent; without it the request fails with the reason.
  if (!session_)
    if (const nc::CurlApi* c = nc::Curl()) session_ = c->easy_init();
  const nc::detail::Outcome out = nc::detail::Perform(static_cast<CURL*>(session_), ex);
  Clear();
  reply.clear();
  // Looked at before the outcome, so that an oversized page gets its own message instead of the
  // general failure text.
  if (got.tooLarge) {
    ui::MessageBox("操作失败\n" + nc::detail::TooLargeText(MaxReplyBytes));
    return 1;
  }
  // The user's Cancel: nothing to tell them.
  if (out.cancelled) return 1;
  if (!out.Ok()) {
    // What arrived before the failure is no answer.
    if (out.NetError() == 12002) {
      ui::MessageBox("操作超时\n" + nc::detail::TimeLimitText(out));
      return 2;
    }
    ui::MessageBox(nc::detail::WithLoadError("操作失败", out));
    return 1;
  }
  reply = got.Take();
  return out.status == 200 ? 0 : 1;
}

std::string CWebPublish::URLEncode(std::string_view text) { return ChttpStr::URLEncode(text); }

void CWebPublish::UrlDecode(std::string& text) { text = ChttpStr::UrlDecode(text); }

std::string CWebPublish::U2G(std::string_view utf8) { return ChttpStr::U2G(utf8); }

std::string CWebPublish::G2U(std::string_view gbk) { return ChttpStr::G2U(gbk); }

const char* TestGroupId(int index) {
  static const char* const kIds[] = {"DE12681E-BC21-452C-84CB-D6DD742F4326",
                                     "3E45D95B-201A-41BA-89C1-04C47BE754A3",
                                     "4A63A51D-E6B9-471B-8D07-1C8837F63A10"};
  // An index outside the table takes the nearest end: -1 gives the first id and 7 the last.
  return kIds[std::clamp(index, 0, 2)];
}

// Trailing slashes and blanks are cut so that a page path can be appended directly; "site/app/ /"
// becomes "site/app". A missing key gives empty text.
std::string OutsideSiteBase(const char* key) {
  std::string v = GetPrivateProfileString("OutsideSites", key, "", pf::JoinPath(GetProgramDir(), "deploy.ini"));
  while (!v.empty() && (v.back() == '/' || v.back() == ' ')) v.pop_back();
  return v;
}

namespace wpo {

// Stops at the end of the chain or at count, whichever comes first, so a count that is too high
// does no harm and a longer chain is cut.
std::vector<player*> ListOf(player* head, unsigned count) {
  std::vector<player*> v;
  v.reserve(count);
  for (player* p = head; p && v.size() < count; p = p->next) v.push_back(p);
  return v;
}

// A null team gives an empty list, and entries without a player are left out.
std::vector<player*> MembersOf(const player* team) {
  std::vector<player*> v;
  for (diskplaer* d = team ? team->MemberHead : nullptr; d; d = d->next)
    if (d->pPlayer) v.push_back(d->pPlayer);
  return v;
}

// Files each player under the bout and seat of each of their games, so those who met at a table
// share one list. The index keeps bare pointers: the players must outlive it, and later changes to
// their games are not seen.
SeatIndex::SeatIndex(const std::vector<player*>& entrants) {
  for (player* p : entrants)
    for (Rival* r = p->RivalHead; r; r = r->next) map_[Key(r->Bout, r->Seat)].push_back(p);
}

// Null means that nobody is filed there. The returned list belongs to the index.
const std::vector<player*>* SeatIndex::At(int bout, int seat) const {
  auto it = map_.find(Key(bout, seat));
  return it == map_.end() ? nullptr : &it->second;
}

// Takes the first other player in the order the index was built; null means that self is alone at
// that seat, as with a bye.
player* OpponentOf(const SeatIndex& idx, const player* self, const Rival* r) {
  if (const auto* list = idx.At(r->Bout, r->Seat))
    for (player* p : *list)
      if (p != self) return p;
  return nullptr;
}

// A stable bucket sort on compositor. With first 1 and passes 3, the values 2, 1, 9, 2 come out as
// 1, 2, 2: equal values keep their entry order, and 9 falls outside and is dropped.
std::vector<player*> RankPasses(const std::vector<player*>& entrants, int first, int passes) {
  std::vector<std::vector<player*>> buckets(size_t(std::max(passes, 0)));
  for (player* p : entrants) {
    const long k = long(p->compositor) - first;
    if (k >= 0 && k < passes) buckets[size_t(k)].push_back(p);
  }
  std::vector<player*> out;
  out.reserve(entrants.size());
  for (auto& b : buckets) out.insert(out.end(), b.begin(), b.end());
  return out;
}

// Only text closed by a semicolon counts: "A;B;C" gives A and B, and "A;;" gives A and an empty
// name.
std::vector<std::string> WalkNames(const std::string& text) {
  std::vector<std::string> names;
  size_t pos = 0;
  for (size_t semi; (semi = text.find(';', pos)) != std::string::npos; pos = semi + 1)
    names.push_back(text.substr(pos, semi - pos));
  return names;
}

// The loaded text is a comma list of pairs, one pair for each type, with the method choosing
// within the pair. Type 2 with method 1 reads entry 4 + 1 = 5; type 3 without withKind3 falls back
// to the pair at 2. An entry past the end of the list gives empty text.
std::string DecrementName(int decrType, int decrMethod, bool withKind3) {
  std::vector<std::string> entries;
  SplitString(entries, pf::LoadStr(62534), ',');
  int base;
  if (decrType == 1) base = 0;
  else if (decrType == 2) base = 4;
  else if (decrType == 3 && withKind3) base = 6;
  else base = 2;
  const size_t i = size_t(base + (decrMethod == 0 ? 0 : 1));
  return i < entries.size() ? entries[i] : std::string();
}

// The search resumes behind the inserted text, so a replacement that contains the searched text is
// not replaced again. The searched text must not be empty, or each position would match.
std::string ReplaceAll(std::string s, const std::string& from, const std::string& to) {
  for (size_t pos = 0; (pos = s.find(from, pos)) != std::string::npos; pos += to.size())
    s.replace(pos, from.size(), to);
  return s;
}

std::string ReplaceDecrement(const std::string& names, int decrType, int decrMethod, bool withKind3) {
  if (names.find("逐轮递减法") == std::string::npos) return names;
  return ReplaceAll(names, "逐轮递减法", DecrementName(decrType, decrMethod, withKind3));
}

std::string DateText(const SYSTEMTIME& t) { return pf::Format("%04d-%02d-%02d", t.wYear, t.wMonth, t.wDay); }

// Slots are indexed by seat number, so slot 0 stays empty: seats 1 and 3 give four slots, with 0
// and 2 blank. Order 0 fills side a and any other order side b. If two players claim one side the
// first stays, and a player without an opponent leaves the other side null.
std::vector<TableSides> TablesOf(const std::vector<player*>& entrants, int round) {
  std::vector<TableSides> tables;
  for (player* p : entrants) {
    Rival* r = p->FindRival(round);
    if (!r || r->Seat < 1) continue;
    if (size_t(r->Seat) >= tables.size()) tables.resize(size_t(r->Seat) + 1);
    // Taken after the resize, which may move the elements.
    TableSides& t = tables[size_t(r->Seat)];
    if (r->order == 0) {
      if (!t.a) t.a = p, t.ra = r;
    } else if (!t.b) {
      t.b = p, t.rb = r;
    }
  }
  return tables;
}

// Sorts the row player's games by the column of whoever shared the table; games without another
// player go to alone. column must contain every player in idx, as at() throws for a missing one.
// The pointers refer to the row player's own game records.
CrossRow CrossGames(const player* row, const std::vector<player*>& list, const SeatIndex& idx,
                    const std::unordered_map<const player*, size_t>& column) {
  CrossRow out;
  out.byColumn.resize(list.size());
  for (const Rival* r = row->RivalHead; r; r = r->next) {
    bool shared = false;
    if (const auto* at = idx.At(r->Bout, r->Seat))
      for (player* q : *at)
        if (q != row) shared = true, out.byColumn[column.at(q)].push_back(r);
    if (!shared) out.alone.push_back(r);
  }
  return out;
}

// With jusum set, the games are weighed as a match: two results of 1 and one of 2 leave a balance
// of 1 and show victory_c, while an even balance shows deuce_c. Otherwise the scores are added up.
// The comma is written even without games, to keep the columns aligned.
std::string CrossCell(const fGroup* g, const std::vector<const Rival*>& games, bool skipUnplayed) {
  bool any = false;
  float value = 0;
  int balance = 0;
  for (const Rival* r : games) {
    if (skipUnplayed && r->result == 0) continue;
    any = true;
    if (g->jusum) {
      if (r->result == 1) ++balance;
      else if (r->result == 2) --balance;
      value = balance > 0 ? g->victory_c : balance < 0 ? g->fail_c : g->deuce_c;
    } else {
      value += r->score;
    }
  }
  return any ? G(value) + "," : ",";
}

// The index and the column map come from the same list, which is what CrossGames relies on.
CrossColumns::CrossColumns(const std::vector<player*>& list) : list_(list), idx_(list) {
  for (size_t i = 0; i < list.size(); ++i) column_.emplace(list[i], i);
}

namespace {
// The site shows a header cell as markup (hence its "<br/>"), so a name's own
// angle brackets must not reach it as tags. Entities are no way out: the
// record's cleaning blanks "&" and ";". The full-width forms read the same.
std::string MarkupFreeName(const std::string& name) { return pf::FullWidthBrackets(Clean(name)); }
}  // namespace

// An odd field gets one more column for the bye, numbered after the last player: five players give
// column 6. Cells uses the same test and ends with the same total column, so change the two
// together.
std::string CrossColumns::Titles(const fGroup* g) const {
  std::string o;
  for (const player* p : list_) o += pf::Format("%d<br/>%s,", p->number, MarkupFreeName(p->name).c_str());
  if (list_.size() % 2 == 1) o += pf::Format("%d<br/>轮空,", int(list_.size()) + 1);
  return o + (g->bGmcType ? "积分," : "总得分,");
}

// The player's own column stays blank. Unplayed games are always skipped against opponents; the
// flag decides only for the bye column. A negative summation is shown as 0.00.
std::string CrossColumns::Cells(const fGroup* g, const player* row, bool skipUnplayedBye) const {
  const CrossRow games = CrossGames(row, list_, idx_, column_);
  std::string o;
  for (size_t col = 0; col < list_.size(); ++col)
    o += list_[col] == row ? "," : CrossCell(g, games.byColumn[col], true);
  if (list_.size() % 2 == 1) o += CrossCell(g, games.alone, skipUnplayedBye);
  return o + (g->bGmcType ? G(row->integral) + "," : pf::Format("%.2f,", std::max(row->summation, 0.0f)));
}

// Writes two cells for each round up to Bout, even for rounds past limit or without a game, so
// that rows stay equally wide. The first holds the opponent's number, with a star when this
// player's order is 0 ("*12"), the second the running total.
std::string RoundCells(const fGroup* g, const SeatIndex& idx, const player* p, int limit) {
  std::string o;
  float total = 0;
  for (int r = 1; r <= g->Bout; ++r) {
    const Rival* rv = r > limit ? nullptr : p->FindRival(r);
    if (!rv) {
      o += ",,";
      continue;
    }
    // Added before the seat test, so points from a round without a table still count in later
    // totals although its own cells are blank.
    total += rv->score;
    if (rv->Seat < 1) {
      o += ",,";
      continue;
    }
    const player* opp = OpponentOf(idx, p, rv);
    o += opp ? pf::Format("%s%d,", rv->order == 0 ? "*" : "", opp->number) : ",";
    o += rv->result == 0 ? "," : rv->result == 6 ? "-," : G(total) + ",";
  }
  return o;
}

std::string LevelTitle(const player* p) { return p && p->pLevel ? p->pLevel->Title : std::string(); }
int LevelMark(const player* p) { return p && p->pLevel ? p->pLevel->Mark : 0; }

std::string RandomTestGroup() { return TestGroupId(pf::RandomInt(3)); }

// The code returned by HttpPost is dropped, so callers know a failure only by an empty reply; a
// page sent with an error status comes back like any other.
std::string PostRecord(const std::string& url, const std::string& encoded, const std::string& progressText) {
  struct Job {
    std::string url, body, reply;
    static int Run(void* arg) {
      auto* j = static_cast<Job*>(arg);
      CWebPublish web(kOutsideAgent);
      web.HttpPost(j->url.c_str(), j->body.c_str(), j->reply, 50000);
      return 0;
    }
  } job{url, "post=" + encoded, {}};
  // The post runs off the window thread behind the wait dialog, whose
  // Cancel ends it; without a window system it runs here.
  if (qobject_cast<QApplication*>(QCoreApplication::instance())) {
    // The job lives on this stack frame, so Run must be finished with it when DoModal returns.
    CWairDlg wait(QString::fromStdString(progressText), &Job::Run, &job, QApplication::activeWindow());
    wait.DoModal();
  } else {
    Job::Run(&job);
  }
  return job.reply;
}

void ShowReply(const std::string& utf8) {
  CHtmlDlg dlg(QString::fromStdString(utf8), nullptr);
  dlg.DoModal();
}

// Empty text means that the user has already been told about the missing address, so callers just
// stop.
std::string SiteUrl(const char* key, const char* page) {
  const std::string base = OutsideSiteBase(key);
  if (base.empty()) {
    ui::MessageBox(std::string("未设置发布网站的地址(deploy.ini [OutsideSites] ") + key + ")。");
    return {};
  }
  return base + page;
}

// Returns 1 once a reply has been shown, whatever that reply says, and 0 without a group, an
// address or a reply. A test run swaps only the two ids; the record comes from the same build
// call.
int SendRecord(const SitePost& site, const SysParameter* sys, bool test,
               const std::function<std::string(const std::string& eventId, const std::string& groupId)>& build) {
  if (!sys || !sys->pCurGroup) return 0;
  const std::string url = SiteUrl(site.key, site.page);
  // Checked before build runs, so no record is prepared without an address to send it to.
  if (url.empty()) return 0;
  const std::string eventId = test ? std::string(kTestEventId) : Clean(sys->MYGUID);
  const std::string groupId = test ? RandomTestGroup() : Clean(sys->pCurGroup->MYGUID);
  const std::string record = build(eventId, groupId);
  // The change of character set must precede the URL encoding, which works on the bytes to be
  // sent.
  std::string reply = PostRecord(
      url, CWebPublish::URLEncode(site.legacyRecord ? CWebPublish::U2G(record) : record), site.progressText);
  if (reply.empty()) return 0;
  // Escapes have to be undone first, as they hide the bytes that the text decoding looks at.
  if (site.encodedReply) CWebPublish::UrlDecode(reply);
  ShowReply(pf::DecodeLegacyText(reply));
  return 1;
}

}  // namespace wpo
