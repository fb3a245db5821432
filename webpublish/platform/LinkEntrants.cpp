// A group's entrants and standings on the platform: pages of ten entrants,
// the platform's ids written back to the competition file.
#include <algorithm>
#include <vector>

#include "datastore/DateBise.h"
#include "matchedit/MainDataSever.h"
#include "platform/format.h"
#include "platform/strings.h"
#include "webpublish/LinkVantora.h"
#include "webpublish/TextHelpers.h"
#include "webpublish/WebRequest.h"
#include "wpjson.h"
#include "wplink.h"
#include "wpstrings.h"

using wp::detail::JsonInt;
using wp::detail::MemberText;

namespace {

// The page counts in the callers and the loops that fill a page both use this; if they differed,
// rows would be left unsent or empty pages sent.
constexpr int kPageSize = 10;

// One entrant of a page, kept to match the platform's answer.
struct SentEntrant {
  std::string name, troop, guid, idNumber;
  int number = 0;
  // The row id in the achievement table, not the platform's id, which is stored in webLoginID.
  int id = 0;
  bool deleted = false;
  bool newGuid = false;  // given its GUID on this page
};

void ProgressStart(CTextProgressCtrl* bar, int count) {
  if (!bar) return;
  bar->SetRange(0, count);
  bar->SetStep(1);
  bar->SetPos(0);
  bar->ShowWindow(true);
}

void ProgressEnd(CTextProgressCtrl* bar) {
  if (!bar) return;
  bar->SetPos(0);
  bar->ShowWindow(false);
}

// Sends one page; the refusal texts follow the frame.
bool SendPage(CLinkVantora& link, const char* act, const std::string& items, Json::Value& answer) {
  // A refused or failed send returns false. True with a null answer means the page was sent but
  // the reply held no result code, so there is nothing to read from it.
  const std::string payload = "[" + items + "]";
  if (link.SendAct(act, &payload, false, answer, nullptr, "", false)) return false;
  int result = 0;
  if (!wp::ResultCode(answer, result)) {
    answer = Json::Value();
    return true;
  }
  if (result != 0) {
    // Result 1 drops the password held in memory, so it is not offered again with the next
    // request.
    if (result == 1) link.pDataSever->WebPasswd.clear();
    link.Fail(0, MemberText(answer, "msg"));
    return false;
  }
  return true;
}

// The platform id a "guid" member gives (a decimal text or a number); false
// when it gives none.
bool GuidId(const Json::Value& guid, const std::string& key, int& id) {
  if (!guid.isObject() || !guid.isMember(key)) return false;
  const Json::Value& v = guid[key];
  if (v.isString()) {
    const std::string t = v.asString();
    // Plain digits are accepted: "123" gives 123, while "", "-5" and "12a" count as no id and
    // leave the caller's value untouched.
    if (t.empty() || t.find_first_not_of("0123456789") != std::string::npos) return false;
    id = JsonInt(v);
    return true;
  }
  if (v.isIntegral()) {
    id = JsonInt(v);
    return true;
  }
  return false;
}

// Sends the next page of rows, starting where the recordset stands, and stores the ids that come
// back. The cursor is left after the last row taken, so the caller passes the same recordset for
// page after page and must not rewind it.
bool UpPlays(CLinkVantora& link, DbRecordset& rs, unsigned char teamRows, fGroup* group, int hideTeamNames) {
  if (group->Match.event_group_id == 0) return false;
  CMainDataSever* dm = link.pDataSever;
  CDateBise* db = wp::detail::OpenFile(dm);
  if (!db) return false;
  // This repeats the test by which upParticipantsf picks its query. The teamWebID column exists
  // only in the joined query, so it must not be read when this is true; change both tests
  // together.
  const bool nullTeam = teamRows || group->ToopType == 0 || group->BpType == 5;
  std::vector<SentEntrant> sent;
  std::string items;
  for (int taken = 0; taken < kPageSize && !rs.IsEOF(); ++taken, rs.MoveNext()) {
    SentEntrant e;
    e.id = rs.GetInt("id");
    e.guid = rs.GetString("MYGUID");
    // A row without a GUID gets one now, because the platform's answer is matched to rows by GUID.
    if (e.guid.empty()) {
      e.guid = CDateBise::newGUID();
      e.newGuid = true;
    }
    e.name = rs.GetString("name");
    e.number = rs.GetInt("number");
    if (!hideTeamNames) e.troop = rs.GetString("troop");
    e.idNumber = rs.GetString("IDNumber");
    e.deleted = rs.GetBool("isDel");
    std::string pid = "null";
    // A team that has no platform id yet is sent as the text "null". Teams therefore have to be
    // published before their players if the players are to be tied to them.
    if (!nullTeam && !rs.IsNull("teamWebID") && rs.GetInt("teamWebID") != 0)
      pid = pf::Format("%d", rs.GetInt("teamWebID"));
    std::string item = "{\":participantGuid\":\"" + CleanRecordField(e.guid) + "\",\":participantName\":\"" +
                       CleanRecordField(e.name) + "\",\":idCard\":\"" + CleanRecordField(e.idNumber) +
                       pf::Format("\",\":group_id\":%d,\":otherName\":\"", group->Match.event_group_id) +
                       CleanRecordField(e.troop) + "\",\":pID\":\"" + pid +
                       pf::Format("\",\":short\":%d,\":isDel\":\"%d\"}", e.number, e.deleted ? 1 : 0);
    if (!items.empty()) items += ',';
    items += item;
    sent.push_back(std::move(e));
  }
  if (!dm->pWebRequest) return false;
  // The page's new GUIDs are in the file before the platform sees them: an
  // entrant sent under a GUID the file does not keep would come back as a
  // second entrant on the next publish.
  if (std::any_of(sent.begin(), sent.end(), [](const SentEntrant& e) { return e.newGuid; })) {
    CDbTransaction tx(*db);
    for (const SentEntrant& e : sent)
      if (e.newGuid && !db->ExecuteSql("UPDATE achievement SET MYGUID=? WHERE id=?", {e.guid, e.id})) return false;
    if (!tx.Commit()) return false;
  }
  Json::Value answer;
  if (!SendPage(link, "participants", items, answer)) return false;
  // A null answer comes from a reply without a result code: the page counts as sent and the ids in
  // the file stay as they are.
  if (answer.isNull()) return true;
  if (SysParameter* event = dm->pSysParameter) event->webLoginName = dm->WebLoginName;
  if (!answer.isMember("guid") || !answer["guid"].isObject()) return true;
  const Json::Value& guid = answer["guid"];
  // The player lists in memory belong to the group that is open now, so they are updated only when
  // that is the group being published.
  const bool current = dm->pSysParameter && dm->pSysParameter->Group == group->id;
  CDbTransaction tx(*db);
  for (const SentEntrant& e : sent) {
    // A deleted entrant is still sent, with isDel set to 1, and its row is removed only after the
    // platform has answered with a guid object.
    if (e.deleted) {
      // Its id stays given out: its round records are kept under it.
      if (!CMainDataSever::KeepEntrantIdsGivenOut(*db, e.id) ||
          !db->ExecuteSql("DELETE FROM achievement WHERE id=?", {e.id}))
        return false;
      continue;
    }
    int id = 0;
    // An entrant the answer does not name keeps the id it has.
    if (!GuidId(guid, CleanRecordField(e.guid), id)) continue;
    if (!db->ExecuteSql("UPDATE achievement SET webLoginID=? WHERE id=?", {id, e.id})) return false;
    if (current)
      for (player* p = teamRows ? dm->TroopHead : dm->PlayerHead; p; p = p->next)
        if (p->id == e.id) p->webLoginID = id;
  }
  return tx.Commit() != 0;
}

// Builds the JSON object for one standings row. The play_id is the webLoginID that publishing the
// entrants stored, so entrants go up before standings. Many members are sent as fixed zeros
// whatever the row holds; the rest are read from the recordset's current row.
std::string AchievementItem(const DbRecordset& rs) {
  auto n = [&](const char* c) { return rs.GetInt(c); };
  std::string s = pf::Format("{\":play_id\":%d,\":iType\":%d,", n("webLoginID"), n("iType"));
  s += "\":bTroop\":\"0\",\":bCompos\":\"0\",\":bSeeds\":\"0\",\":IRating\":0,\":K\":0.00,\":RRating\":0,"
       "\":warning\":0,\":UpMove\":0,\":DnMove\":0,\":series\":0,\":Auxiliary\":0.00,\":Cumulative\":0.00,"
       "\":IRatingSum\":0,\":Ra\":0.00,\":Dp\":0.00,\":DpH\":0.00,\":DpL\":0.00,\":W\":0.00,\":We\":0.00,"
       "\":WeC\":0.00,\":DR\":0.00,\":EffectiveBou\":0,";
  s += pf::Format("\":Bou\":%d,", n("Bou"));
  s += "\":SmallMark\":0.00,\":sumIntegral\":0.00,\":DecreasingBou\":0,\":MaxDsf\":0.00,\":MinDsf\":0.00,"
       "\":MinDsfBou\":0,\":CycleSum\":0.00,\":average\":0.00,\":summation\":0.00,\":VictorySum\":0.00,"
       "\":DeuceSum\":0.00,\":FailSum\":0.00,";
  for (const char* c : {"vicCSum", "DeuCSum", "FaiCSum", "vicSum", "DeuSum", "FaiSum", "victory", "BackBou",
                        "sumwarning"})
    s += pf::Format("\":%s\":%d,", c, n(c));
  s += "\":Zvic\":0.00,\":Dqhs\":0,\":zjf\":0.00,";
  // The value is narrowed to single precision and printed with %g, which drops trailing zeros:
  // 12.5 goes out as 12.5 and 3.0 as 3.
  s += pf::Format("\":integral\":%g,", static_cast<double>(static_cast<float>(rs.GetDouble("integral"))));
  s += "\":headjf\":0.00,\":qianjf\":0.00,\":qianjfsum\":0,\":qiands\":0,\":qiandsMc\":0,\":ConVic\":0,"
       "\":Fide\":0.00,";
  s += pf::Format("\":compositor\":%d}", n("compositor"));
  return s;
}

}  // namespace

// Publishes a group's teams (teamRows set) or its players, page by page. The group must already
// have its platform id, which upGroup stores. The result is false as soon as a page fails, and the
// pages sent before it stay published.
bool CLinkVantora::upParticipantsf(fGroup* group, unsigned char teamRows, int hideTeamNames) {
  if (!group || group->Match.event_group_id == 0 || !pDataSever || !pDataSever->pWebRequest) return false;
  if (SysParameter* event = pDataSever->pSysParameter) pDataSever->WebLoginName = event->webLoginName;
  if (!pDataSever->pWebRequest->UseLogin(pDataSever->WebLoginName, pDataSever->WebPasswd, 0)) return false;
  CDateBise* db = wp::detail::OpenFile(pDataSever);
  if (!db) return false;
  DbRecordset rs;
  bool read;
  if (teamRows || group->ToopType == 0 || group->BpType == 5)
    read = db->ExctSql("SELECT * FROM achievement WHERE [Group]=? AND iType=? ORDER BY id",
                       {group->id, teamRows ? 1 : 0}, rs);
  else
    read = db->ExctSql("SELECT a.*, t.webLoginID AS teamWebID FROM achievement a INNER JOIN achievement t "
                       "ON t.[Group]=a.[Group] AND t.iType=1 AND t.name=a.troop "
                       "WHERE a.[Group]=? AND a.iType=0 ORDER BY a.id",
                       {group->id}, rs);
  // A query that could not run has published nothing.
  if (!read) return false;
  // Rounds up: 23 rows give (23 + 9) / 10 = 3 pages, and 0 rows give 0 pages, so an empty group
  // sends nothing and returns true.
  const int pages = (rs.GetRecordCount() + kPageSize - 1) / kPageSize;
  ProgressStart(pProgress, pages);
  bool ok = true;
  for (int page = 0; page < pages; ++page) {
    ok = UpPlays(*this, rs, teamRows, group, hideTeamNames);
    if (pProgress) pProgress->StepIt();
    // Clearing bRun stops the run between pages, not inside one. The result is then that of the
    // last page sent, so a stopped run can still return true.
    if (!ok || !bRun) break;
  }
  ProgressEnd(pProgress);
  return ok;
}

bool CLinkVantora::clear_participants(fGroup* group) {
  if (!group || group->Match.event_group_id == 0 || !pDataSever || !pDataSever->pWebRequest) return false;
  const std::string payload = pf::Format("{\":groupID\":%d}", group->Match.event_group_id);
  Json::Value reply;
  return CallAct("clear_participants", &payload, false, reply) == 0;
}

// Sends the standings of the rows whose iType equals kind. Nothing from the answers is written to
// the file, so unlike the entrants the rows are not remembered after sending.
bool CLinkVantora::upAchievement(fGroup* group, short kind) {
  if (!group || !pDataSever || !pDataSever->pWebRequest) return false;
  if (SysParameter* event = pDataSever->pSysParameter) pDataSever->WebLoginName = event->webLoginName;
  if (!pDataSever->pWebRequest->UseLogin(pDataSever->WebLoginName, pDataSever->WebPasswd, 0)) return false;
  CDateBise* db = wp::detail::OpenFile(pDataSever);
  if (!db) return false;
  DbRecordset rs;
  // COALESCE makes a missing isDel count as 0, so older rows with no value are sent and only those
  // marked deleted are left out.
  if (!db->ExctSql("SELECT * FROM achievement WHERE [Group]=? AND iType=? AND COALESCE(isDel,0)=0", {group->id, int(kind)}, rs))
    return false;
  const int pages = (rs.GetRecordCount() + kPageSize - 1) / kPageSize;
  ProgressStart(pProgress, pages);
  bool ok = true;
  for (int page = 0; page < pages; ++page) {
    std::string items;
    for (int taken = 0; taken < kPageSize && !rs.IsEOF(); ++taken, rs.MoveNext()) {
      if (!items.empty()) items += ',';
      items += AchievementItem(rs);
    }
    Json::Value answer;
    // The request object is tested again for each page, since the check at the top covers only the
    // start of the run.
    ok = pDataSever->pWebRequest && SendPage(*this, "achievement", items, answer);
    if (pProgress) pProgress->StepIt();
    if (!ok || !bRun) break;
  }
  rs.Close();
  ProgressEnd(pProgress);
  return ok;
}
