/*
 * Turns tournament results into rows of players due for a level title, checks their ID numbers and
 * fees, uploads them through a LevelPlatform and writes an HTML report of the outcome.
 * SyncFeeStatus has to run before LoadLevelCandidates, since AddCandidateRow judges each row by
 * the fee list held at that moment. The uploads then rewrite the state and status of the same
 * rows, which the report and the fee order read. Paid players come from a local cache file or page
 * by page from the web, and AddFeeOrder orders the fees still missing, then refreshes list and
 * rows.
 */
#include "webpublish/UpLevel.h"

#include <cmath>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <fstream>
#include <iterator>
#include <unordered_set>

#include "../level_strings.h"
#include "datastore/DateBise.h"
#include "matchedit/MainDataSever.h"
#include "matchedit/levels.h"
#include "matchedit/records.h"
#include "platform/folders.h"
#include "platform/format.h"
#include "platform/idcard.h"
#include "platform/json.h"
#include "platform/markup.h"
#include "platform/strings.h"
#include "platform/textcodec.h"
#include "platform/ui.h"
#include "webpublish/LinkVantora.h"
#include "webpublish/TextHelpers.h"
#include "webpublish/WebRequest.h"
#include "webpublish/endpoints.h"

namespace {

std::string S(int id) { return pf::LoadStr(id); }

std::string Now() {
  const std::time_t t = std::time(nullptr);
  std::tm tm{};
  localtime_r(&t, &tm);
  return pf::Format("%04d-%02d-%02d %02d:%02d:%02d", tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday, tm.tm_hour,
                    tm.tm_min, tm.tm_sec);
}

std::string ReplaceAll(std::string s, const std::string& from, const std::string& to) {
  // The search resumes behind the inserted text, so a replacement that contains `from` is not
  // replaced again. `from` must not be empty: it would match everywhere and the loop would not
  // end.
  for (size_t p = 0; (p = s.find(from, p)) != std::string::npos; p += to.size()) s.replace(p, from.size(), to);
  return s;
}

std::string Trim(const std::string& s) {
  const char* blanks = " \t\r\n";
  const size_t b = s.find_first_not_of(blanks);
  if (b == std::string::npos) return {};
  return s.substr(b, s.find_last_not_of(blanks) - b + 1);
}

std::string Lower(std::string s) {
  // Only ASCII letters change, so the bytes of multi-byte UTF-8 characters stay intact.
  for (char& c : s)
    if (c >= 'A' && c <= 'Z') c = char(c - 'A' + 'a');
  return s;
}

std::string HalfWidth(const std::string& s) {
  // The buffer has room for the input length plus a terminator, so the conversion must not
  // lengthen the text. The result ends at the first zero byte.
  std::string out(s.size() + 1, '\0');
  FullWidthToAscii(s.c_str(), out.data());
  out.resize(std::strlen(out.c_str()));
  return out;
}

// The GBK bytes of a text cut to `width` - 1 bytes, zero-filled.
template <size_t N>
void PutGbk(char (&field)[N], const std::string& utf8) {
  // Clearing the whole field leaves a terminator after the at most N - 1 bytes copied, and gives
  // equal texts equal bytes, which the memcmp in FetchAllFeePages relies on.
  std::memset(field, 0, N);
  const std::string gbk = pf::Utf8ToGbkLossy(pf::CutGbkBytes(utf8, N - 1));
  std::memcpy(field, gbk.data(), std::min(gbk.size(), N - 1));
}
template <size_t N>
std::string GetGbk(const char (&field)[N]) {
  // strnlen stops at the field's end, so a field filled to the last byte without a terminator is
  // still read within bounds.
  return pf::GbkToUtf8(std::string(field, strnlen(field, N)));
}

int WinRate(const LevelCandidate& c) {
  // A draw counts half and the fraction is cut off: 5 wins and 3 draws in 9 games give 6.5 / 9 *
  // 100 = 72.2, so 72. Without games the rate is 0.
  return c.games > 0 ? int((c.draws * 0.5 + c.wins) / c.games * 100) : 0;
}

std::string ReplyText(const Json::Value& reply, const char* key) {
  const Json::Value& v = pf::json::Member(reply, key);
  return v.isString() ? v.asString() : std::string();
}

}  // namespace

// ---------------------------------------------------------------- helpers

GradeMatch FindGradeBand(const stuctGrade* head, float value, float limit, int method, const std::string& category) {
  // Walks the thresholds in list order and returns the first band that holds the value. Method 0
  // expects rising thresholds: with 3 and 8 and limit 1, rank 5 fails 1 to 3 and hits the band
  // above 3 up to 8. Other methods expect falling ones: with 80 and 60 and limit 100, a value of
  // 72 fails 80 to 100 and hits the band from 60 to below 80.
  GradeMatch m;
  const stuctGrade* prev = nullptr;
  for (const stuctGrade* g = head; g; g = g->next) {
    // Skipped before prev is updated, so a band's lower or upper edge comes from its own category.
    // An empty category takes every entry.
    if (!category.empty() && g->ifbjb != category) continue;
    const float t = g->compositor;
    bool hit;
    if (method == 0)
      hit = prev ? (prev->compositor < value && value <= t) : (limit <= value && value <= t);
    else
      hit = prev ? (t <= value && value < prev->compositor) : (t <= value && value <= limit);
    if (hit) {
      m.step = g->increment;
      // A band with a step carries a text built from that step instead of its title. The plus sign
      // is passed in for 2, while -1 brings its own minus.
      m.title = m.step == 0 ? g->title : pf::Format(S(lvs::kOldLevelStep).c_str(), m.step > 0 ? "+" : "", m.step);
      return m;
    }
    prev = g;
  }
  return m;
}

std::string CleanLevelIdNumber(const std::string& id) {
  std::string out;
  // strchr also finds the terminator of its list, hence the extra test: a zero byte in the text is
  // kept, not taken for one of the listed characters.
  for (char c : id)
    if (!std::strchr(" ,=&?;{}", c) || c == '\0') out += c;
  // The full-width brackets are multi-byte in UTF-8 and need a string replacement; square ones are
  // swapped byte by byte below. "[1 2]" comes out as "(12)".
  out = ReplaceAll(out, "（", "(");
  out = ReplaceAll(out, "）", ")");
  for (char& c : out) {
    if (c == '[') c = '(';
    if (c == ']') c = ')';
  }
  return out;
}

std::string LevelScoreText(const LevelCandidate& c) {
  switch (c.gradeType) {
    case 0: return pf::Format(S(lvs::kScoreRank).c_str(), c.rank);
    case 1: return pf::Format(S(lvs::kScorePoints).c_str(), double(c.score));
    default: return pf::Format(S(lvs::kScoreWinRate).c_str(), WinRate(c));
  }
}

std::string HtmlEscape(const std::string& text) { return pf::EscapeMarkup(text); }

// ---------------------------------------------------------------- candidates

CUpLevelList::CUpLevelList(CMainDataSever* d) : dm(d) {}

void CUpLevelList::ClearRows() {
  // The fee list and feeDue stay, so rows loaded next can be judged without another sync.
  rows.clear();
  unpaid = idProblem = false;
}

// Appends one row per matching player, including those no band fits, whose title stays empty.
// Existing rows are kept, so loading the same group twice in a row marks its players as duplicates
// of themselves. Returns the number of rows added, 0 also when the query fails.
int CUpLevelList::LoadLevelCandidates(fGroup* group, const stuctGrade* gradeHead) {
  if (!dm || !dm->pDateBise || !dm->pSysParameter || !group) return 0;
  // A negative setting drops the minimum number of games and instead leaves out players whose
  // compositor is 32767.
  const int minGames = dm->pSysParameter->required_matches;
  DbRecordset rs;
  const bool opened =
      minGames < 0
          ? dm->pDateBise->ExctSql("SELECT * FROM achievement WHERE(([Group]=?) AND ([iType]=0) AND ([isDel]=0) "
                                   "AND ([compositor]<>32767) AND ([name]<>'轮空')) ORDER BY compositor",
                                   {DbValue(group->id)}, rs)
          : dm->pDateBise->ExctSql("SELECT * FROM achievement WHERE(([Group]=?) AND ([iType]=0) AND ([isDel]=0) "
                                   "AND ([Bou]>=?) AND ([name]<>'轮空')) ORDER BY compositor",
                                   {DbValue(group->id), DbValue(int(minGames))}, rs);
  if (!opened || !rs.IsOpen()) return 0;
  const fGroupMatch& gm = group->Match;
  int added = 0;
  for (bool more = rs.MoveFirst(); more && !rs.IsEOF(); more = rs.MoveNext()) {
    auto c = std::make_shared<LevelCandidate>();
    c->group = group;
    c->name = rs.GetString("name");
    StripBlanks(c->name);
    c->team = rs.GetString("troop");
    c->idNumber = CleanLevelIdNumber(rs.GetString("IDNumber"));
    // A missing sex counts as 1, which selects the male category below.
    c->sex = rs.IsNull("sex") ? 1 : short(rs.GetInt("sex") != 0 ? 1 : 0);
    c->native = rs.GetString("Native");
    c->ratingClass = rs.GetString("RRating");
    c->rank = rs.GetInt("compositor");
    c->score = float(rs.GetDouble("integral"));
    c->ratingDiff = float(rs.GetDouble("DR"));
    c->wins = rs.GetInt("vicSum");
    c->losses = rs.GetInt("FaiSum");
    c->draws = rs.GetInt("DeuSum");
    c->games = rs.GetInt("Bou");
    c->gradeType = gm.GradeType;
    c->rating = float(rs.GetDouble("IRating"));
    c->ratingSum = float(rs.GetDouble("IRatingSum"));
    c->opponentAverage = float(rs.GetDouble("Ra"));
    c->dp = float(rs.GetDouble("Dp"));
    // Depends on dp from the line before: a positive dp takes its bound from DpH, zero or a
    // negative one from DpL.
    c->dpBound = float(rs.GetDouble(c->dp > 0 ? "DpH" : "DpL"));
    c->effectiveGames = rs.GetInt("EffectiveBou");
    c->we = float(rs.GetDouble("We"));
    c->w = float(rs.GetDouble("W"));
    c->weC = float(rs.GetDouble("WeC"));

    std::string category;
    // Without bSex the category stays empty and FindGradeBand considers all bands. Otherwise ifbjb
    // picks the column whose text must equal the band's own ifbjb.
    if (group->bSex) {
      switch (group->ifbjb) {
        case 1: category = c->team == "--" ? S(lvs::kSingle) : c->team; break;
        case 2: category = c->native; break;
        case 3: category = c->ratingClass; break;
        default: category = S(c->sex ? lvs::kMale : lvs::kFemale); break;
      }
    }
    GradeMatch m;
    // Ranks start at 1 and scores are capped by GradeBegin. The win rate is compared unrounded,
    // unlike in WinRate: 59.9 does not reach a threshold of 60. A player without games gets no
    // band there.
    switch (c->gradeType) {
      case 0: m = FindGradeBand(gradeHead, float(c->rank), 1, 0, category); break;
      case 1: m = FindGradeBand(gradeHead, c->score, gm.GradeBegin, 1, category); break;
      default:
        if (c->games >= 1)
          m = FindGradeBand(gradeHead, float((c->draws * 0.5 + c->wins) / c->games * 100), 100, 2, category);
        break;
    }
    c->title = m.title;
    c->step = m.step;
    // Only a real title has an ID to look up; a band with a step has none, and levelId is then
    // left as it was. An unknown title gives 0.
    if (c->step == 0 && !c->title.empty() && !c->idNumber.empty()) {
      const rating_ini* r = dm->FindRatingID(c->title, gm.eventType, false);
      c->levelId = r ? r->ID : 0;
    }
    AddCandidateRow(std::move(c));
    ++added;
  }
  return added;
}

// Runs the checks in a fixed order, and the first that fails sets the status: length, wide
// characters, duplicate, card check, fee. The row is added in any case, so the user can see what
// is wrong with it.
void CUpLevelList::AddCandidateRow(std::shared_ptr<LevelCandidate> c) {
  LevelRow row;
  const std::string& id = c->idNumber;
  const int groupId = c->group ? c->group->Match.event_group_id : 0;
  if (id.size() < 5) {
    row.status = S(lvs::kIdShort);
    row.state = kLevelBadId;
  } else if (HasWideChar(id)) {
    row.status = S(lvs::kIdWide);
    row.state = kLevelBadId;
  } else {
    // The rows of this platform group are the trailing run of the list.
    for (auto it = rows.rbegin(); it != rows.rend(); ++it) {
      const LevelCandidate& o = *it->candidate;
      if ((o.group ? o.group->Match.event_group_id : 0) != groupId) break;
      if (o.idNumber == id) {
        // Only the later row is marked, and its status names the earlier holder of the number;
        // that earlier row keeps its state.
        row.status = pf::Format(S(lvs::kIdTwice).c_str(), o.name.c_str());
        row.state = kLevelBadId;
        break;
      }
    }
    // Only numbers of 18 bytes or more go through IsValidIdCard; shorter ones pass with the length
    // and width checks alone.
    if (row.state == kLevelReady && id.size() > 17 && !IsValidIdCard(id)) {
      row.status = S(lvs::kIdBadCard);
      row.state = kLevelBadId;
    } else if (row.state == kLevelReady && !IsFeePaid(*c)) {
      row.status = S(lvs::kFeeUnpaid);
      row.state = kLevelUnpaid;
    }
  }
  // These flags are only raised here, never lowered: one bad row marks the whole list until
  // ClearRows, or for unpaid also RecheckUnpaid, resets them.
  if (row.state == kLevelBadId) idProblem = true;
  if (row.state == kLevelUnpaid) unpaid = true;
  row.candidate = std::move(c);
  rows.push_back(std::move(row));
}

int CUpLevelList::LoadBandPlayers(fGroup* group, const stuctGrade* gradeHead) {
  if (!dm || !dm->pDateBise || !group) return 0;
  // Makes a reload replace the group's rows instead of doubling them. It happens before the query,
  // so a failed query leaves the group without rows.
  RemoveGroupRows(group);
  // Both ends start at 0, so thresholds 3 and 8 query ranks 0 to 8.
  int lo = 0, hi = 0;
  for (const stuctGrade* g = gradeHead; g; g = g->next) {
    lo = std::min(lo, int(g->compositor));
    hi = std::max(hi, int(g->compositor));
  }
  DbRecordset rs;
  if (!dm->pDateBise->ExctSql("SELECT * FROM achievement WHERE(([Group]=?) AND ([iType]=0) AND ([isDel]=0) "
                              "AND ([compositor]>=?) AND ([compositor]<=?) AND ([compositor]<>32767)) "
                              "ORDER BY compositor",
                              {DbValue(group->id), DbValue(lo), DbValue(hi)}, rs) ||
      !rs.IsOpen())
    return 0;
  int added = 0;
  for (bool more = rs.MoveFirst(); more && !rs.IsEOF(); more = rs.MoveNext()) {
    auto c = std::make_shared<LevelCandidate>();
    c->group = group;
    c->name = rs.GetString("name");
    c->team = rs.GetString("troop");
    c->idNumber = rs.GetString("IDNumber");
    c->score = float(rs.GetDouble("integral"));
    c->rank = rs.GetInt("compositor");
    c->wins = rs.GetInt("vicSum");
    c->losses = rs.GetInt("FaiSum");
    c->draws = rs.GetInt("DeuSum");
    int prev = 0;
    // Takes the first threshold at or above the rank whose predecessor lies below it. With 3 and
    // 8, rank 5 passes over 3, sets prev to 3 and stops at 8. As prev starts at 0, ranks below 1
    // get no title.
    for (const stuctGrade* g = gradeHead; g; g = g->next) {
      if (g->compositor >= float(c->rank) && prev < c->rank) {
        c->title = g->title;
        break;
      }
      prev = int(g->compositor);
    }
    // Here, unlike in LoadLevelCandidates, a player without title, ID number or known rating gets
    // no row at all.
    if (c->title.empty() || Trim(c->idNumber).empty()) continue;
    const rating_ini* r = dm->FindRatingID(c->title, group->Match.eventType, false);
    if (!r) continue;
    c->levelId = r->ID;
    // Added without AddCandidateRow, so neither the ID checks nor the fee check apply and the two
    // problem flags stay as they are.
    LevelRow row;
    row.candidate = std::move(c);
    rows.push_back(std::move(row));
    ++added;
  }
  return added;
}

void CUpLevelList::RemoveGroupRows(const fGroup* group) {
  std::erase_if(rows, [group](const LevelRow& r) { return r.candidate->group == group; });
}

// ---------------------------------------------------------------- upload

namespace {

// The data manager's bar, shown from 0 to `n` in steps of one.
ui::ProgressBar* StartBar(CMainDataSever* dm, size_t n) {
  if (!dm) return nullptr;
  ui::ProgressBar* bar = &dm->ProgressCtrl;
  bar->SetRange(0, int(n));
  bar->SetStep(1);
  bar->SetPos(0);
  bar->Show(true);
  return bar;
}

void Stamp(CMainDataSever* dm, fGroup* g) {
  if (!g) return;
  // The group in memory gets the new time even when there is no database to store it in.
  g->Match.ReportData = Now();
  if (dm && dm->pDateBise)
    dm->pDateBise->ExecuteSql("UPDATE [GroupParameter] SET ReportData=? WHERE([Group]=?)",
                              {DbValue(g->Match.ReportData), DbValue(g->id)});
}

}  // namespace

// Sends the rows in list order and treats each run of equal platform groups as a batch: delete the
// old logs, send the rows, then confirm with the number sent. Rows of one platform group must be
// adjacent, or the delete would run again after some of them were sent. Refused rows do not fail
// the run; it returns -1 only when the last platform call gave a negative result.
int CUpLevelList::UploadLevelTitles(LevelPlatform& p, const std::function<void(size_t)>& rowChanged) {
  ui::ProgressBar* bar = StartBar(dm, rows.size());
  int current = -1, sent = 0, refused = 0, last = 0;
  fGroup* pending = nullptr;
  bool clean = false;
  std::vector<int> ruleIds;
  bool stopped = false;
  for (size_t i = 0; i < rows.size() && !stopped; ++i) {
    last = 0;
    LevelRow& row = rows[i];
    LevelCandidate& c = *row.candidate;
    if (c.idNumber.empty()) continue;
    // A row the platform never answered keeps what an earlier run left.
    const int before = row.state;
    row.state = kLevelReady;
    const int gid = c.group ? c.group->Match.event_group_id : 0;
    if (gid != 0 && gid != current) {
      // A change of group is the moment to confirm the previous one, and only if no refusal was
      // counted for it. Group id 0 never gets here, so such rows cause neither a delete nor a
      // confirmation of their own.
      if (sent > 0 && refused == 0 && (last = p.sureLevelLogs(current, sent)) != 0) break;
      sent = refused = 0;
      current = gid;
      if ((last = p.delLevelLogs(gid)) != 0) break;
      // The result is ignored, so a failure with the rating logs does not hold up the titles.
      p.delRatingLogs(gid);
    }
    // Tracks the local group apart from the platform id, because several local groups may share
    // one id. A group gets its report time only if every row sent for it was accepted.
    if (c.group != pending) {
      if (pending && clean) Stamp(dm, pending);
      pending = c.group;
      clean = true;
    }
    float ranking = 0;
    switch (c.gradeType) {
      case 0: ranking = float(c.rank); break;
      case 1: ranking = c.score; break;
      default: ranking = float(WinRate(c)); break;
    }
    // The ranking type sent is one above the local grade type: rank 0 becomes 1, points 1 becomes
    // 2, win rate 2 becomes 3. A negative result means no answer, 0 accepted, and a positive one
    // refused.
    last = p.addUserlevel(c.idNumber, c.name, c.team, c.levelId, c.step, ranking, c.gradeType + 1, competitionType,
                          c.group);
    if (last < 0) {
      row.state = before;
      clean = false;
      // Keeps the confirmation after the loop from running for a group that was only partly sent.
      sent = 0;
      stopped = true;
    } else {
      // Counts every answered row, refused ones included; this is the number passed to
      // sureLevelLogs.
      ++sent;
      if (last > 0) {
        row.status = p.Message();
        row.state = kLevelRefused;
        clean = false;
        // Code 34 marks the row as refused but does not block the group's confirmation.
        if (last != 34) ++refused;
      } else {
        p.addRatingLogs(c, competitionType, gid);
        // Comparing with the last id is enough to avoid repeats while the rows of a group are
        // adjacent.
        if (ruleIds.empty() || ruleIds.back() != gid) ruleIds.push_back(gid);
        row.status = S(lvs::kSuccess);
        row.state = kLevelReported;
      }
    }
    if (bar) bar->StepIt();
    if (rowChanged) rowChanged(i);
  }
  if (pending && clean) Stamp(dm, pending);
  // The last group has no successor in the loop to trigger its confirmation. The result replaces
  // last and so decides what the method returns.
  if (sent > 0 && refused == 0) last = p.sureLevelLogs(current, sent);
  // Runs after the confirmations, also when the upload stopped early, for each group with an
  // accepted row.
  for (int id : ruleIds) p.rankrule(id);
  if (bar) bar->Show(false);
  if (last >= 0) {
    uploaded = true;
    return 0;
  }
  return -1;
}

// Simpler than UploadLevelTitles: each row is sent on its own, with no delete or confirmation per
// group and no report time. The first negative answer ends the run with -1, while refusals are
// only noted in their rows.
int CUpLevelList::UploadUserLevels(LevelPlatform& p, const std::function<void(size_t)>& rowChanged) {
  ui::ProgressBar* bar = StartBar(dm, rows.size());
  bool stopped = false;
  for (size_t i = 0; i < rows.size(); ++i) {
    LevelRow& row = rows[i];
    const LevelCandidate& c = *row.candidate;
    const int before = row.state;
    row.state = kLevelReady;
    const int r = p.uploaduserlevel(c.idNumber, c.name, c.team, c.levelId, c.rank, c.score, c.wins, c.losses,
                                    c.draws, c.group);
    if (r < 0) {
      row.state = before;  // not answered: as an earlier run left it
      stopped = true;
      break;
    }
    row.status = r > 0 ? p.Message() : S(lvs::kSuccess);
    row.state = r > 0 ? kLevelRefused : kLevelReported;
    if (bar) bar->StepIt();
    if (rowChanged) rowChanged(i);
  }
  if (bar) bar->Show(false);
  if (!stopped) uploaded = true;
  return stopped ? -1 : 0;
}

// ---------------------------------------------------------------- report page

std::string CUpLevelList::LevelReportHtml(bool shortForm) const {
  // The declared charset fits the GBK bytes that WriteLevelReport produces from this UTF-8 string;
  // change both together.
  std::string h =
      "<!DOCTYPE html PUBLIC \"-//W3C//DTD XHTML 1.0 Transitional//EN\" "
      "\"http://www.w3.org/TR/xhtml1/DTD/xhtml1-transitional.dtd\">\n"
      "<html xmlns=\"http://www.w3.org/1999/xhtml\">\n<head>\n"
      "<meta http-equiv=\"Content-Type\" content=\"text/html; charset=gb2312\" />\n"
      "<title>报告</title>\n</head>\n<body>\n";
  const std::string title = dm && dm->pSysParameter ? dm->pSysParameter->title : std::string();
  h += pf::Format("<p>%s-等级称号上报结果</p>\n", HtmlEscape(title).c_str());
  h += "<td><table width=\"99%\" border=\"1\" cellpadding=\"0\" cellspacing=\"0\" bordercolor=\"#000000\">\n"
       "      <tr bgcolor=\"#CCCCCC\">\n"
       "        <td height=\"25\"><div align=\"center\">序号</div></td>\n"
       "\t\t<td><div align=\"center\">组别</div></td>\n"
       "        <td><div align=\"center\">姓名</div></td>\n"
       "        <td><div align=\"center\">证件号</div></td>\n";
  // The short form has six columns, the long one nine. Each condition on the header must match the
  // row formats further down, or the cells shift.
  if (!shortForm)
    h += "\t\t<td><div align=\"center\">单位</div></td>\n"
         "\t\t<td><div align=\"center\">成绩</div></td>\n";
  h += "        <td><div align=\"center\">称号</div></td>\n";
  if (!shortForm) h += "\t\t<td><div align=\"center\">局数</div></td>\n";
  h += "        <td><div align=\"center\">状态</div></td>\n        </tr>\n";
  int n = 0, reported = 0;
  for (const LevelRow& r : rows) {
    // Reported players are only counted. The short form goes on to list rows that are still ready,
    // so they count as failed there.
    if (r.state == kLevelReported) {
      ++reported;
      continue;
    }
    if (!shortForm && r.state == kLevelReady) continue;
    const LevelCandidate& c = *r.candidate;
    const std::string group = HtmlEscape(c.group ? c.group->name : std::string());
    if (shortForm)
      h += pf::Format("<tr>\n<td height=\"21\">%d</td>\n<td>%s</td>\n<td>%s</td>\n<td>%s</td>\n<td>%s</td>\n"
                      "<td>%s</td>\n</tr>\n",
                      ++n, group.c_str(), HtmlEscape(c.name).c_str(), HtmlEscape(c.idNumber).c_str(),
                      HtmlEscape(c.title).c_str(), HtmlEscape(r.status).c_str());
    else
      h += pf::Format("<tr>\n<td height=\"21\">%d</td>\n<td>%s</td>\n<td>%s</td>\n<td>%s</td>\n<td>%s</td>\n"
                      "<td>%s</td>\n<td>%s</td>\n<td>%d</td>\n<td>%s</td>\n</tr>\n",
                      ++n, group.c_str(), HtmlEscape(c.name).c_str(), HtmlEscape(c.idNumber).c_str(),
                      HtmlEscape(c.team).c_str(), HtmlEscape(LevelScoreText(c)).c_str(),
                      HtmlEscape(c.title).c_str(), c.games, HtmlEscape(r.status).c_str());
  }
  // The failed are the rows listed above: neither reported nor, in the long
  // form, still ready.
  h += pf::Format("</table>\n<p>上报成功%d人</p>\n<p>失败%d人</p>\n<p>%s</p>\n", reported, n,
                  shortForm ? "请进棋协管理系统内进行确认工作" : "请进协会竞赛管理系统内进行确认工作");
  h += "<p>上报时间" + Now() + "</p>";
  h += "</body>\n</html>";
  return h;
}

std::string CUpLevelList::WriteLevelReport(bool shortForm) const {
  const std::string path = pf::JoinPath(GetDocumentsDir(), "报告.html");
  // Written under a temporary name and renamed at the end, so a failed write leaves an earlier
  // report as it was. An empty return value signals failure.
  const std::string part = path + ".part";
  {
    std::ofstream f(part, std::ios::binary | std::ios::trunc);
    const std::string gbk = pf::Utf8ToGbkLossy(LevelReportHtml(shortForm));
    f.write(gbk.data(), std::streamsize(gbk.size()));
    if (!f) {
      std::remove(part.c_str());
      return {};
    }
  }
  if (std::rename(part.c_str(), path.c_str()) != 0) {
    std::remove(part.c_str());
    return {};
  }
  return path;
}

// ---------------------------------------------------------------- fees

std::string CUpLevelList::FeeCachePath() { return pf::JoinPath(GetDocumentsDir(), "eventcostplay.ply"); }

// Asks the platform whether fees are due and how many players have paid, and downloads the list
// only when the cache holds a different number. With 40 cached records and a count of 41 the pages
// are fetched again. Returns the number of paid records, 0 when no fee is due and -1 on failure.
int CUpLevelList::SyncFeeStatus(LevelPlatform& p, const std::function<bool(CUpLevelList&)>& fetch) {
  bool due = false;
  const int count = p.get_ms_event_cost_count(due);
  if (count < 0) return -1;
  feeDue = due;
  paidCount = count;
  if (!feeDue) {
    fees.clear();
    indexedData_ = nullptr;
    return 0;
  }
  if (LoadFeeCache() == count) return count;
  const bool ok = fetch ? fetch(*this) : FetchAllFeePages();
  return ok ? int(fees.size()) : -1;
}

// Appends one page to fees and returns its number of entries. 0 means the end of the list, also
// when the reply has no list array, and -1 a failure.
int CUpLevelList::GetEventCostPage(int page) {
  if (!dm || !dm->pSysParameter) return -1;
  dm->WebLoginName = dm->pSysParameter->webLoginName;
  CWebRequest request;
  if (!request.UseLogin(dm->WebLoginName, dm->WebPasswd, 0)) return -1;
  Json::Value body(Json::objectValue);
  body["u"] = dm->WebLoginName;
  body["p"] = dm->WebPasswd;
  body["act"] = "get_ms_event_cost_page";
  body["event_id"] = dm->pSysParameter->event_id;
  body["page"] = page;
  const Json::Value reply = request.Get(body, "", 20000, false);
  if (reply.isNull() || !reply.isObject() || !reply["result"].isNumeric()) return -1;
  const int result = pf::json::Int(reply, "result", -1);
  if (result != 0) {
    // Result 1 also drops the stored password, so it is not used for a further request.
    if (result == 1) dm->WebPasswd.clear();
    ui::MessageBox(ReplyText(reply, "msg"));
    return -1;
  }
  const Json::Value& list = reply["data"]["list"];
  if (!list.isArray()) return 0;
  for (const Json::Value& e : list) {
    event_cost_play r;
    // Full-width digits take three bytes each: made ordinary before the cut
    // to the field, or a paid number would lose its tail and never match.
    PutGbk(r.idCard, Trim(HalfWidth(ReplyText(e, "idcard"))));
    PutGbk(r.name, ReplyText(e, "idcardname"));
    fees.push_back(r);
  }
  // Growing the vector in place can keep its address, so the lookup set in IsFeePaid is marked
  // stale by hand.
  indexedData_ = nullptr;
  return int(list.size());
}

// All or nothing: only an empty page after the data counts as a complete list. Every other way out
// of the loop ends at the clear below, so a partial list never passes for the full one.
bool CUpLevelList::FetchAllFeePages() {
  fees.clear();
  // With 3 paid players the limit is 4 pages: three with one player each and the empty one.
  indexedData_ = nullptr;
  // At most one page per paid player and the empty one after them.
  const int maxPages = std::max(paidCount, 0) + 1;
  size_t before = 0, lastStart = 0;
  for (int page = 1;; ++page) {
    before = fees.size();
    const int n = GetEventCostPage(page);
    if (n < 0) break;
    if (n == 0) {
      if (!fees.empty()) SaveFeeCache();
      return true;
    }
    // A page that repeats the one before it: the paging does not move on.
    if (page > 1 && fees.size() - before == before - lastStart &&
        std::equal(fees.begin() + long(before), fees.end(), fees.begin() + long(lastStart),
                   [](const event_cost_play& a, const event_cost_play& b) {
                     return std::memcmp(&a, &b, sizeof a) == 0;
                   }))
      break;
    if (page >= maxPages) break;
    // Remembers where this page began. If page 1 filled records 0 to 19, page 2 starts at 20 and
    // is compared with the 20 records from 0.
    lastStart = before;
  }
  fees.clear();
  return false;
}

int CUpLevelList::SaveFeeCache() const {
  if (!dm || !dm->pSysParameter) return 0;
  std::ofstream f(FeeCachePath(), std::ios::binary | std::ios::trunc);
  if (!f) return 0;
  // The header is 12 bytes: event id at 0, four zero bytes, record count at 8, both numbers with
  // the low byte first. Event id 258 is stored as 2, 1, 0, 0. LoadFeeCache reads the same layout,
  // followed by the raw event_cost_play records, so a change to that struct changes the file
  // format.
  unsigned char head[12] = {};
  const int32_t ev = dm->pSysParameter->event_id;
  const int32_t n = int32_t(fees.size());
  for (int i = 0; i < 4; ++i) {
    head[i] = static_cast<unsigned char>((uint32_t(ev) >> (8 * i)) & 0xFF);
    head[8 + i] = static_cast<unsigned char>((uint32_t(n) >> (8 * i)) & 0xFF);
  }
  f.write(reinterpret_cast<const char*>(head), sizeof head);
  for (const event_cost_play& r : fees) f.write(reinterpret_cast<const char*>(&r), sizeof r);
  return f ? int(fees.size()) : 0;
}

// Returns the number of records loaded. Each early return of 0 comes before the clear and leaves
// fees untouched.
int CUpLevelList::LoadFeeCache() {
  if (!dm || !dm->pSysParameter) return 0;
  std::ifstream f(FeeCachePath(), std::ios::binary);
  if (!f) return 0;
  const std::string data((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
  if (data.size() < 12) return 0;
  auto i32 = [&](size_t at) {
    uint32_t v = 0;
    for (int i = 0; i < 4; ++i) v |= uint32_t(static_cast<unsigned char>(data[at + size_t(i)])) << (8 * i);
    return int32_t(v);
  };
  // The file name is the same for all events, so the stored id tells whether the list belongs to
  // the current one.
  if (i32(0) != dm->pSysParameter->event_id) return 0;
  const int32_t n = i32(8);
  if (n <= 0) return 0;
  fees.clear();
  indexedData_ = nullptr;
  // Only whole records that the file holds.
  const size_t whole = (data.size() - 12) / sizeof(event_cost_play);
  // A file cut short yields fewer records than its header states, and SyncFeeStatus then sees a
  // count that differs from the platform's and downloads the list.
  for (size_t i = 0; i < size_t(n) && i < whole; ++i) {
    event_cost_play r;
    std::memcpy(&r, data.data() + 12 + i * sizeof r, sizeof r);
    // Bytes from a file may lack a terminator, so the last byte of each field is forced to zero.
    r.idCard[sizeof r.idCard - 1] = '\0';
    r.name[sizeof r.name - 1] = '\0';
    fees.push_back(r);
  }
  indexedData_ = nullptr;
  return int(fees.size());
}

bool CUpLevelList::IsFeePaid(const LevelCandidate& c) const {
  // With no fee due everyone counts as paid; with a fee due but no list, nobody does.
  if (!feeDue) return true;
  if (fees.empty()) return false;
  // The set is rebuilt only when address or size of fees changed. Refilling the vector can leave
  // both equal, which is why code that changes fees also sets indexedData_ to null.
  if (indexedData_ != fees.data() || indexedSize_ != fees.size()) {
    paidIds_.clear();
    // Both sides of the comparison are lowered and made half-width, so "11010X" in the list
    // matches "11010x" in a row.
    for (const event_cost_play& r : fees) paidIds_.insert(HalfWidth(Lower(Trim(GetGbk(r.idCard)))));
    indexedData_ = fees.data();
    indexedSize_ = fees.size();
  }
  return paidIds_.count(HalfWidth(Lower(c.idNumber))) != 0;
}

std::string CUpLevelList::FeeOrderJson(int* count) const {
  std::string out = "[";
  int n = 0;
  for (const LevelRow& r : rows) {
    if (r.state != kLevelUnpaid) continue;
    const LevelCandidate& c = *r.candidate;
    // The comma goes in front of every entry but the first. Without unpaid rows the result is "[]"
    // and the count 0.
    if (n++) out += ",";
    out += "{\"idCard\":" + Json::valueToQuotedString(c.idNumber.c_str()) +
           ",\"idCardName\":" + Json::valueToQuotedString(c.name.c_str()) +
           ",\"group_id\":" + std::to_string(c.group ? c.group->Match.event_group_id : 0) + "}";
  }
  if (count) *count = n;
  return out + "]";
}

void CUpLevelList::RecheckUnpaid(const std::function<void(size_t)>& rowChanged) {
  // Recomputed from the rows that remain unpaid. A paid row can go straight to ready, because
  // AddCandidateRow tests the fee only after the ID checks have passed.
  unpaid = false;
  for (size_t i = 0; i < rows.size(); ++i) {
    LevelRow& r = rows[i];
    if (r.state != kLevelUnpaid) continue;
    if (IsFeePaid(*r.candidate)) {
      r.state = kLevelReady;
      r.status.clear();
    } else {
      r.status = S(lvs::kFeeUnpaid);
      unpaid = true;
    }
    if (rowChanged) rowChanged(i);
  }
}

// Orders the fees of all unpaid rows and lets `pay` collect the money. Returns the number of
// players ordered, whether or not they were paid for, and 0 when the order fails.
int CUpLevelList::AddFeeOrder(LevelPlatform& p, const std::function<bool(const FeeOrder&)>& pay) {
  if (!dm || !dm->pSysParameter) return 0;
  CWebRequest request;
  if (!request.UseLogin(dm->WebLoginName, dm->WebPasswd, 0)) return 0;
  FeeOrder order;
  Json::Value body(Json::objectValue);
  body["u"] = dm->WebLoginName;
  body["p"] = dm->WebPasswd;
  body["act"] = "addOrder";
  // Building the list also fills order.count, so the number returned matches the players sent.
  body["jsonData"] = FeeOrderJson(&order.count);
  body["under"] = dm->pSysParameter->under;
  body["type"] = "1";
  const std::string base = wp::EndpointBase("OrderApiBase");
  if (base.empty()) {
    ui::MessageBox(S(lvs::kConnectFailed));
    return 0;
  }
  const Json::Value reply = request.post(body, base + "/admin/addOrder", 20000, false);
  if (reply.isNull() || !reply.isObject() || !reply["result"].isNumeric()) return 0;
  const int result = pf::json::Int(reply, "result", -1);
  if (result != 0) {
    if (result == 1) dm->WebPasswd.clear();
    ui::MessageBox(ReplyText(reply, "msg"));
    return 0;
  }
  order.qrCode = ReplyText(reply, "qr_code");
  order.amount = reply["amount"].isNumeric() ? reply["amount"].asFloat() : 0.0f;
  // The order id is accepted as a string or a number and kept as text; another type gives an empty
  // id.
  order.orderId = reply["orderID"].isString() ? reply["orderID"].asString()
                                              : reply["orderID"].isNumeric() ? reply["orderID"].asString() : "";
  // Without a QR code there is nothing to show for payment, so `pay` is not called.
  if (order.qrCode.empty()) return order.count;
  if (pay && pay(order)) {
    ui::MessageBox(S(lvs::kPaid));
    // The paid list has to be refreshed first, since RecheckUnpaid judges the rows by it. If the
    // sync fails, players not known as paid stay unpaid.
    SyncFeeStatus(p);
    RecheckUnpaid();
  }
  return order.count;
}

// ---------------------------------------------------------------- platform client

LinkVantoraLevels::LinkVantoraLevels(CMainDataSever* dm) : link_(std::make_unique<CLinkVantora>(dm, true)) {}
// Defined here, where CLinkVantora is a complete type, as the unique_ptr needs it to delete the
// object.
LinkVantoraLevels::~LinkVantoraLevels() = default;

int LinkVantoraLevels::addUserlevel(const std::string& idCard, const std::string& name, const std::string& team,
                                    int levelId, short inc, float ranking, int rankingType, int levelType,
                                    fGroup* group) {
  return link_->addUserlevel(idCard, name, team, levelId, inc, ranking, rankingType, levelType, group, true);
}

int LinkVantoraLevels::uploaduserlevel(const std::string& idCard, const std::string& name, const std::string& team,
                                       int levelId, int ranking, float fraction, int wins, int losses, int draws,
                                       fGroup* group) {
  return link_->uploaduserlevel(idCard, name, team, levelId, ranking, fraction, wins, losses, draws, group, true);
}

int LinkVantoraLevels::addRatingLogs(const LevelCandidate& c, int ratingType, int groupId) {
  // The last argument is false for the two rating-log calls, whose results UploadLevelTitles
  // ignores, and true for the other forwarded calls that take one.
  return link_->addRatingLogs(c.idNumber, c.name, ratingType, groupId, c.ratingDiff, c.wins, c.losses, c.draws,
                              c.rating, c.ratingSum, c.opponentAverage, c.dp, c.dpBound, c.effectiveGames, c.we, c.w,
                              c.weC, false);
}

int LinkVantoraLevels::delLevelLogs(int groupId) { return link_->delLevelLogs(groupId, true); }
int LinkVantoraLevels::delRatingLogs(int groupId) { return link_->delRatingLogs(groupId, false); }
int LinkVantoraLevels::sureLevelLogs(int groupId, int count) { return link_->sureLevelLogs(groupId, count, true); }
bool LinkVantoraLevels::rankrule(int groupId) { return link_->rankrule(groupId); }
int LinkVantoraLevels::get_ms_event_cost_count(bool& feeDue) { return link_->get_ms_event_cost_count(feeDue, true); }
// Read straight after a refused call, before a further call could replace the text.
std::string LinkVantoraLevels::Message() const { return link_->strMsg; }
