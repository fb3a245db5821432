// The group's settings, the team-ranking settings and a round's pairing
// options as named parameters on the platform, and the items of a team's
// boards in a team match.
#include <functional>

#include "datastore/DateBise.h"
#include "matchedit/MainDataSever.h"
#include "platform/format.h"
#include "platform/strings.h"
#include "platform/ui.h"
#include "webpublish/LinkVantora.h"
#include "webpublish/WebRequest.h"
#include "wpjson.h"
#include "wplink.h"
#include "wpstrings.h"

using wp::detail::JsonString;
using wp::detail::MemberText;

namespace {

// One named parameter: its value as the text that goes between the quotes
// of ":parameterValue" (texts are escaped there).
struct GroupParam {
  // The name alone does not identify a parameter, because the second ranking set is sent under the
  // names of the first. Name and iType together do: iMaximal with 0 belongs to the first set and
  // with 1 to the second.
  const char* name;
  int iType;
  // Gives the plain text of the field. GroupParameterPayload passes it through JsonString, so an
  // entry that escaped its own text would be escaped twice.
  std::function<std::string(const fGroup&)> value;
};

// Widening to long long lets one format serve the integer fields of different sizes; passing a
// smaller type straight to %lld would be undefined.
std::string I(long long v) { return pf::Format("%lld", v); }
// Prints at most six significant digits without trailing zeros: 1.0 becomes "1" and 0.5 stays
// "0.5".
std::string G(double v) { return pf::Format("%g", v); }

#define PI(name, field) {name, 0, [](const fGroup& g) { return I(g.field); }}
#define PG(name, field) {name, 0, [](const fGroup& g) { return G(g.field); }}
#define PT(name, field) {name, 0, [](const fGroup& g) { return g.field; }}
#define SI(name, field) {name, 1, [](const fGroup& g) { return I(g.field); }}
#define SG(name, field) {name, 1, [](const fGroup& g) { return G(g.field); }}
#define ST(name, field) {name, 1, [](const fGroup& g) { return g.field; }}

// The list is built once, on the first call, and then shared. It holds functions and no values, so
// the same list serves any group, and a changed setting is seen the next time a payload is built.
// The order here is the order in which the parameters are sent.
const std::vector<GroupParam>& GroupParams() {
  static const std::vector<GroupParam> list = {
      PI("datFormat", datFormat), PT("time", time), PI("Bout", Bout), PI("doneBout", doneBout),
      PI("BpFormat", BpFormat), PI("bXhIco", bXhIco), PI("bNullDn", bNullDn), PI("bOnly", bOnly),
      PI("BpType", BpType), PI("BsType", BsType), PI("ToopType", ToopType), PI("bTowXh", bTowXh),
      PI("BoutExit", BoutExit), PI("AutoExit", AutoExit), PI("AuExforfei", AuExforfei), PI("AuExBout", AuExBout),
      PI("AuExBoutTerm", AuExBoutTerm), PG("AuExBoutScore", AuExBoutScore), PI("AuExMcBout", AuExMcBout),
      PI("AuExMcBoutTerm", AuExMcBoutTerm), PI("AuExMcBoutScore", AuExMcBoutScore), PI("bArrangeLj", bArrangeLj),
      PI("bArrangeLy", bArrangeLy), PI("jusum", jusum), PG("victory", victory), PG("deuce", deuce),
      PG("fail", fail), PG("victory_h", victory_h), PG("deuce_h", deuce_h), PG("fail_h", fail_h),
      PG("victory_c", victory_c), PG("deuce_c", deuce_c), PG("fail_c", fail_c),
      // the first ranking set
      PI("iMaximal", iMaximal), PI("iMinimum", iMinimum), PI("bGmcType", bGmcType), PI("bSex", bSex),
      PI("ifbjb", ifbjb), PI("ifbjb", ifbjb), PI("bSumScore", bSumScore), PI("bVictory", bVictory),
      PI("bNumberPm", bNumberPm), PI("bBoutNull", bBoutNull), PI("bBoutNullType", bBoutNullType),
      PG("fBoutNulldat", fBoutNulldat), PI("fide", fide), PI("warning_kf", warning_kf),
      PI("warning_type", warning_type), PG("warning_dat", warning_dat), PI("bPtf", bPtf),
      PT("sPtfFormat", sPtfFormat), PI("RankStart", RankStart), PI("bDecrement", bDecrement),
      PI("bDecreWay", bDecreWay), PI("bDecrMethod", bDecrMethod), PI("bDecrType", bDecrType),
      // the second ranking set, under the first set's names
      SI("iMaximal", iMaximal1), SI("iMinimum", iMinimum1), SI("bGmcType", bGmcType1), SI("bSex", bSex1),
      SI("ifbjb", ifbjb1), SI("ifbjb", ifbjb1), SI("bSumScore", bSumScore1), SI("bVictory", bVictory1),
      SI("bNumberPm", bNumberPm1), SI("bBoutNull", bBoutNull1), SI("bBoutNullType", bBoutNullType1),
      SG("fBoutNulldat", fBoutNulldat1), SI("fide", fide1), SI("warning_kf", warning_kf1),
      SI("warning_type", warning_type1), SG("warning_dat", warning_dat1), SI("bPtf", bPtf1),
      ST("sPtfFormat", sPtfFormat1), SI("RankStart", RankStart1), SI("bDecrement", bDecrement1),
      SI("bDecrMethod", bDecrMethod1), SI("bDecrType", bDecrType1),
      // team ranking and the match settings
      PI("bTroop", bTroop), PI("bTmcType", bTmcType), PT("sTrxh", sTrxh), PI("iThs", iThs), PI("iThs1", iThs1),
      PI("iTheSele", iTheSele), PI("iThsType", iThsType), PI("bChampion", bChampion), PI("bTdPtf", bTdPtf),
      PI("Match_AuExforfei", Match.AuExforfei), PI("Match_CoachNo", Match.CoachNo),
      PG("Match_Coach_c", Match.Coach_c), PI("Match_compositorType", Match.compositorType),
      PI("Match_playSum", Match.playSum), PI("Match_xhBalance", Match.xhBalance),
  };
  return list;
}

#undef PI
#undef PG
#undef PT
#undef SI
#undef SG
#undef ST

}  // namespace

// Every ":parameterValue" is a JSON string written by JsonCpp, so a quote in
// a text cannot break the list; the other members are printed as given.
std::string CLinkVantora::GroupParameterPayload(const fGroup* group) const {
  // Writes the whole table as one JSON array. The group is used without a test, so the caller has
  // to rule out null, as upGroupParameter does. For a group with platform id 12 and Bout 7 an
  // element reads {":group_id":12,":parameterName":"Bout",":parameterValue":"7",":iType":0}.
  std::string out = "[";
  bool first = true;
  for (const GroupParam& p : GroupParams()) {
    if (!first) out += ',';
    first = false;
    // Names are printed without escaping, which holds as long as the table contains plain
    // identifiers. Values go out as quoted text even when they are numbers.
    out += pf::Format("{\":group_id\":%d,\":parameterName\":\"%s\",\":parameterValue\":", group->Match.event_group_id,
                      p.name) +
           JsonString(p.value(*group)) + pf::Format(",\":iType\":%d}", p.iType);
  }
  return out + "]";
}

// Reads the event without testing it, so pSysParameter must exist; upTroopParameter checks that
// first. These elements carry the event's id and have no iType.
std::string CLinkVantora::TroopParameterPayload() const {
  const SysParameter* e = pDataSever->pSysParameter;
  // The common type long long lets settings of different integer sizes share one table and one
  // format.
  const std::pair<const char*, long long> numbers[] = {
      {"Group", e->Group},       {"bTroop", e->bTroop},         {"bTmcType", e->bTmcType},
      {"iThs", e->iThs},         {"iThs1", e->iThs1},           {"iTheSele", e->iTheSele},
      {"iThsType", e->iThsType}, {"bChampion", e->bChampion},   {"compositorType", e->compositorType},
      {"bTdPtf", e->bTdPtf},     {"GroupSum", e->GroupSum},
  };
  // MYGUID is the one text among these settings and opens the array. That is why the elements
  // added in the loop can all begin with a comma.
  std::string out = pf::Format("[{\":event_id\":%d,\":parameterName\":\"MYGUID\",\":parameterValue\":", e->event_id) +
                    JsonString(e->MYGUID) + "}";
  for (const auto& [name, value] : numbers)
    out += pf::Format(",{\":event_id\":%d,\":parameterName\":\"%s\",\":parameterValue\":\"%lld\"}", e->event_id, name,
                      value);
  return out + "]";
}

// Sends the settings of a published group; a platform id of 0 returns false before anything is
// built. CallAct returns 0 on success, hence the comparison.
bool CLinkVantora::upGroupParameter(fGroup* group) {
  if (!group || !pDataSever || !pDataSever->pWebRequest || group->Match.event_group_id == 0) return false;
  const std::string payload = GroupParameterPayload(group);
  Json::Value reply;
  return CallAct("groupParameter", &payload, false, reply) == 0;
}

// Does for the event's team ranking what upGroupParameter does for a group, and needs an event id
// other than 0.
bool CLinkVantora::upTroopParameter() {
  if (!pDataSever || !pDataSever->pWebRequest || !pDataSever->pSysParameter ||
      pDataSever->pSysParameter->event_id == 0)
    return false;
  const std::string payload = TroopParameterPayload();
  Json::Value reply;
  return CallAct("troopParameter", &payload, false, reply) == 0;
}

// Sends the stored pairing options of one round, for the current group or, without one, for the
// group whose id the event has stored. True also covers the cases with nothing to send, such as no
// finished round or no stored options, so it does not prove that a request went out.
bool CLinkVantora::upBoutParameter(short round, int seat) {
  if (!pDataSever || !pDataSever->pWebRequest || !pDataSever->pSysParameter) return false;
  fGroup* group = pDataSever->pSysParameter->pCurGroup;
  if (!group)
    for (fGroup* g = pDataSever->GroupHead; g; g = g->next)
      if (g->id == pDataSever->pSysParameter->Group) group = g;
  if (!group || group->Match.event_group_id == 0) return false;
  // Before the first round is done there is nothing to report, and this counts as success without
  // a login.
  if (group->doneBout < 1) return true;
  pDataSever->WebLoginName = pDataSever->pSysParameter->webLoginName;
  if (!pDataSever->pWebRequest->UseLogin(pDataSever->WebLoginName, pDataSever->WebPasswd, 0)) return false;
  CDateBise* db = wp::detail::OpenFile(pDataSever);
  if (!db) return true;
  DbRecordset rs;
  // A round without a stored row is not an error; the options are just not sent.
  if (!db->ExctSql("SELECT * FROM BoutParameter WHERE [Group]=? AND Bout=?", {group->id, static_cast<int>(round)}, rs) ||
      rs.IsEOF())
    return true;
  // A null column takes the default given with it, not 0. This matters for move, tcNull and
  // beginBout, whose default is 1: a row where move was never filled in is sent as upDown "1".
  auto num = [&](const char* column, double def) { return rs.IsNull(column) ? def : rs.GetDouble(column, def); };
  const int evite = static_cast<int>(num("evite", 0));
  const bool move = num("move", 1) != 0;
  const bool tcNull = num("tcNull", 1) != 0;
  const int priority = static_cast<int>(num("priority", 0));
  const int order = static_cast<int>(num("order", 0));
  const int beginBout = static_cast<int>(num("beginBout", 1));
  const int bout = static_cast<int>(num("Bout", 0));
  // Narrowed to float first, then widened again by the assignment, since %g expects a double.
  const double upPoints = static_cast<float>(num("UpPoints", 0));
  const std::string mess = rs.GetString("Mess", "");
  // All values have been copied by now, so the recordset is not held open during the network
  // request.
  rs.Close();
  const std::string payload =
      pf::Format("{\":group_id\":%d,\":Bout\":%d,\":evite\":%d,\":upDown\":\"%d\",\":tcNull\":\"%d\",\":priority\":%d,"
                 "\":short\":%d,\":beginBout\":%d,\":UpPoints\":%g,\":Mess\":",
                 group->Match.event_group_id, bout, evite, move ? 1 : 0, tcNull ? 1 : 0, priority, order, beginBout,
                 upPoints) +
      JsonString(mess) + pf::Format(",\":seatNum\":%d}", seat);
  Json::Value reply;
  // Uses SendAct and not CallAct, so the result is judged here: 1 also drops the password, and
  // anything but 0 shows the platform's message.
  if (SendAct("boutParameter", &payload, false, reply, nullptr, "", false)) return false;
  int result = 0;
  if (!wp::ResultCode(reply, result)) return true;
  if (result != 0) {
    if (result == 1) pDataSever->WebPasswd.clear();
    strMsg = MemberText(reply, "msg");
    ui::MessageBox(strMsg);
    return false;
  }
  // Stored only after the platform answered with result 0; the earlier returns leave the event's
  // name as it was.
  pDataSever->pSysParameter->webLoginName = pDataSever->WebLoginName;
  return true;
}

// Adds the items of a team's players to the caller's batch. The parameter board is the number of
// the table where the team sits, while the Seat column of the rows read here is the player's board
// within the match. Items still in pending at the end are not sent here; upAgainstPlan flushes
// them.
bool CLinkVantora::FindSubPlay(fGroup* group, const std::string& team, int round, int board, std::string& pending) {
  CDateBise* db = wp::detail::OpenFile(pDataSever);
  if (!group || !db) return false;
  DbRecordset rs;
  // The team's players are found by team name within the group. Only boards 1 to iThs are taken,
  // the same figure upAgainstPlan uses for the length of the progress bar.
  if (!db->ExctSql("SELECT a.webLoginID,r.Seat,r.[order],r.integral,r.jf,r.score,r.result,r.warning,r.move,"
                   "r.compositor FROM Rival r INNER JOIN achievement a ON r.playid=a.id "
                   "WHERE a.[Group]=? AND a.iType=0 AND a.troop=? AND r.Bout=? AND r.Seat BETWEEN 1 AND ? "
                   "ORDER BY r.Seat",
                   {group->id, team, round, static_cast<int>(group->iThs)}, rs))
    return false;
  bool ok = true;
  for (; ok && !rs.IsEOF(); rs.MoveNext()) {
    std::string item = "{";
    auto add = [&](const std::string& member) {
      if (item.size() > 1) item += ',';
      item += member;
    };
    if (!rs.IsNull("webLoginID") && rs.GetInt("webLoginID") != 0)
      add(pf::Format("\":participantID\":%d", rs.GetInt("webLoginID")));
    add(pf::Format("\":bout\":%d", round));
    add(pf::Format("\":group_id\":%d", group->Match.event_group_id));
    // Table and board are sent side by side: board 3 of the match at table 5 gives seatNum 5 and
    // seatNum1 3.
    add(pf::Format("\":seatNum\":%d", board));
    if (!rs.IsNull("Seat"))
      add(pf::Format("\":seatNum1\":%d,\":isTeam\":\"0\",\":isDel\":\"0\"", rs.GetInt("Seat")));
    if (!rs.IsNull("order")) {
      const int order = rs.GetInt("order");
      // A stored order of 255 stands for side 1. So 0 is sent as "1", while 1 and 255 are both
      // sent as "2".
      add(pf::Format("\":first\":\"%d\",\":rival\":\"0\"", (order == 255 ? 1 : order) + 1));
    }
    // For these three the column name is also the member name, so a name added here has to be
    // selected by the query as well.
    for (const char* c : {"integral", "jf", "score"})
      if (!rs.IsNull(c)) add(pf::Format("\":%s\":%g", c, static_cast<double>(static_cast<float>(rs.GetDouble(c)))));
    if (!rs.IsNull("result")) add(pf::Format("\":result\":%d", rs.GetInt("result")));
    if (!rs.IsNull("warning")) add(pf::Format("\":warining\":%d", rs.GetInt("warning")));
    if (!rs.IsNull("move")) add(pf::Format("\":upDown\":%d", rs.GetInt("move")));
    // This member is always sent, with 0 standing for null.
    add(pf::Format("\":compositor\":%d", rs.IsNull("compositor") ? 0 : rs.GetInt("compositor")));
    item += '}';
    if (pProgress) pProgress->StepIt();
    // May send the batch in the middle of a team. A false answer ends the loop and goes back
    // through the return value, which also ends the loop over the tables.
    ok = upAgainstPlan_itme(pending, item, false);
  }
  return ok;
}
