// Ratings and level titles on the platform: a player's rating and title,
// the event's rating rules, rating changes with their report page, and the
// level titles reported, confirmed and withdrawn.
#include <algorithm>
#include <ctime>
#include <fstream>
#include <optional>

#include "datastore/DateBise.h"
#include "matchedit/MainDataSever.h"
#include "netclient/exchange_control.h"
#include "platform/folders.h"
#include "platform/format.h"
#include "platform/idcard.h"
#include "platform/markup.h"
#include "platform/strings.h"
#include "platform/textcodec.h"
#include "platform/ui.h"
#include "report/ReportMainDlg.h"
#include "webpublish/LinkVantora.h"
#include "webpublish/TextHelpers.h"
#include "webpublish/WebRequest.h"
#include "webpublish/endpoints.h"
#include "wpjson.h"
#include "wplink.h"
#include "wpstrings.h"

using wp::detail::JsonDouble;
using wp::detail::JsonInt;
using wp::detail::JsonString;
using wp::detail::MemberText;
using wp::detail::Quiet;

namespace {

// The platform does not know the player.
constexpr int kUnknownPlayer = 15;
// A refused level title whose message is always shown.
constexpr int kTitleRefusedShown = 21;

// A stored login name is required here, so the requests that start with this test never get as far
// as asking an event without an account to log in.
bool HasAccount(const CMainDataSever* dm) {
  return dm && dm->pWebRequest && dm->pSysParameter && !dm->pSysParameter->webLoginName.empty();
}

// The K factor the event's bands give a rating: the first band's, then each
// following band's whose Score is at most the rating.
bool BandK(const SysParameter* event, float rating, int& k) {
  if (!event || event->KSections.empty()) return false;
  bool first = true;
  for (const RatingScore_K* band : event->KSections) {
    // Relies on the bands being in ascending order of Score, which RatingPlanrule establishes.
    // With bands 0, 2000 and 2400 and K values 40, 20 and 10, a rating of 2100 takes 40, then 20,
    // and stops at 2400, so the K is 20. The first band applies even to a rating below its Score.
    if (!first && band->Score > rating) break;
    k = static_cast<int>(band->K);
    first = false;
  }
  return true;
}

// Steps 3 to 5 of the frame for the envelope requests whose refusals each
// answer differently: 0 with the answer, -1, -3, or the refusal's result.
int Exchange(CLinkVantora& link, const std::string& act, const std::string* payload, const Json::Value* extra,
             bool get, Json::Value& answer, int& result) {
  // Two outcomes are kept apart: the return value says whether an answer arrived, and result says
  // what the platform decided. A caller has to look at both, as a refusal also returns 0.
  result = 0;
  if (const int code = link.SendAct(act, payload, get, answer, extra)) return code;
  // An answer without an integer result is treated as accepted.
  if (!wp::ResultCode(answer, result)) result = 0;
  if (result == 0 && link.pDataSever->pSysParameter)
    link.pDataSever->pSysParameter->webLoginName = link.pDataSever->WebLoginName;
  return 0;
}

// The level-title reports' refusals: -4 for a refused login and for a title
// the platform turns down with a message, else the platform's result.
int LevelReply(CLinkVantora& link, int code, int result, const Json::Value& answer) {
  // A failed exchange passes through unchanged. No answer exists in that case, so result and
  // answer must not be read.
  if (code) return code;
  if (result == 1) {
    link.pDataSever->WebPasswd.clear();
    link.strMsg = MemberText(answer, "msg");
    return -4;
  }
  if (result == kTitleRefusedShown) {
    link.strMsg = MemberText(answer, "msg");
    // Calls the message box directly and not through Fail, so the message appears even when the
    // caller asked for silence.
    ui::MessageBox(link.strMsg);
    return -4;
  }
  // Other refusals only leave their text in strMsg and return the platform's result, so showing it
  // is up to the caller.
  if (result != 0) link.strMsg = MemberText(answer, "msg");
  return result;
}

// The login of the two reads: -2 when it fails, else 0.
int ReadLogin(CMainDataSever* dm) {
  // The stored name is only a fallback: a name already in use during this session is kept.
  if (dm->WebLoginName.empty() && dm->pSysParameter) dm->WebLoginName = dm->pSysParameter->webLoginName;
  return dm->pWebRequest->checklogin(dm->WebLoginName, dm->WebPasswd) ? 0 : -2;
}

}  // namespace

// Reports one player's rating change and folds the outcome into three kinds: 0 for accepted, 1 for
// any positive code, and the negative code otherwise. upRating depends on this split, since it
// lists a positive answer as a failed player but stops the group on a negative one.
int CLinkVantora::addRatingLogs(const std::string& idCard, const std::string& name, int ratingType, int groupId,
                                float change, int wins, int losses, int draws, float differenceRating,
                                float differenceScore, float expected, float expectedScore, float finalScore,
                                int opponentRating, float opponentAverage, float originalRating, float valid,
                                bool show) {
  if (!HasAccount(pDataSever)) return -2;
  auto g = [](float v) { return pf::Format("%g", static_cast<double>(v)); };
  // The change is sent as a number with two decimals, so 12.346 becomes 12.35, while the figures
  // inside extra_json are sent as quoted text. JsonString writes the quotes around the id card and
  // the name itself, which is why none are printed here.
  const std::string payload =
      "{\":IDCard\":" + JsonString(idCard) + ",\":idCardName\":" + JsonString(name) +
      pf::Format(",\":ratin_type\":%d,\":groupID\":%d,\":ratin_R\":%.2f,\":victory\":%d,\":defeat\":%d,\":draw\":%d,",
                 ratingType, groupId, static_cast<double>(change), wins, losses, draws) +
      "\"extra_json\":{\"difference_rating\":\"" + g(differenceRating) + "\",\"difference_score\":\"" +
      g(differenceScore) + "\",\"expected\":\"" + g(expected) + "\",\"expected_score\":\"" + g(expectedScore) +
      "\",\"final_score\":\"" + g(finalScore) + pf::Format("\",\"opponent_rating\":\"%d\"", opponentRating) +
      ",\"opponent_rating_average\":\"" + g(opponentAverage) + "\",\"original_rating\":\"" + g(originalRating) +
      "\",\"valid\":\"" + g(valid) + "\"}}";
  Quiet quiet(bShowMsg, show);
  Json::Value reply;
  const int code = CallAct("addRatingLogs", &payload, false, reply);
  return code > 0 ? 1 : code;
}

int CLinkVantora::delRatingLogs(int groupId, bool show) {
  if (!HasAccount(pDataSever)) return -2;
  Json::Value extra(Json::objectValue);
  extra[":group"] = groupId;
  // Sent as the text "true"; delLevelLogs sends a JSON boolean under the same name.
  extra[":true"] = "true";
  Quiet quiet(bShowMsg, show);
  Json::Value reply;
  const int code = CallAct("delratinglogs", nullptr, false, reply, &extra);
  return code > 0 ? 1 : code;
}

// Reports a level title reached in a group. It goes through Exchange and LevelReply and not
// CallAct because the refusals of titles have their own codes and messages.
int CLinkVantora::addUserlevel(const std::string& idCard, const std::string& name, const std::string& team,
                               int levelId, short inc, float ranking, int rankingType, int levelType, fGroup* group,
                               bool show) {
  if (!HasAccount(pDataSever)) return -2;
  // Here the quotes are written by hand around what CleanRecordField returns, unlike in
  // addRatingLogs. A missing group is sent as group id 0.
  const std::string payload =
      "{\":IDCard\":\"" + CleanRecordField(idCard) + "\",\":idCardName\":\"" + CleanRecordField(name) +
      "\",\":teamName\":\"" + CleanRecordField(team) +
      pf::Format("\",\":levelID\":%d,\":groupID\":%d,\":levelType\":%d,\"ranking\":%.2f,\"ranking_type\":%d,"
                 "\"inc\":%d}",
                 levelId, group ? group->Match.event_group_id : 0, levelType, static_cast<double>(ranking),
                 rankingType, int(inc));
  Quiet quiet(bShowMsg, show);
  Json::Value answer;
  int result = 0;
  const int code = Exchange(*this, "addUserlevel", &payload, nullptr, false, answer, result);
  return LevelReply(*this, code, result, answer);
}

// Differs from addUserlevel in what it reports: levelType is fixed at 2, the ranking is a whole
// number sent as text, and the score and the counts of wins, losses and draws are added. The
// return codes are the same, as both end in LevelReply.
int CLinkVantora::uploaduserlevel(const std::string& idCard, const std::string& name, const std::string& team,
                                  int levelId, int ranking, float fraction, int wins, int losses, int draws,
                                  fGroup* group, bool show) {
  if (!HasAccount(pDataSever)) return -2;
  const std::string payload =
      "{\":IDCard\":\"" + CleanRecordField(idCard) + "\",\":idCardName\":\"" + CleanRecordField(name) +
      "\",\":teamName\":\"" + CleanRecordField(team) +
      pf::Format("\",\":levelID\":%d,\":groupID\":%d,\":levelType\":2,\"ranking\":\"%d\",\":fraction\":%g,"
                 "\":victory\":%d,\":defeat\":%d,\":draw\":%d}",
                 levelId, group ? group->Match.event_group_id : 0, ranking, static_cast<double>(fraction), wins,
                 losses, draws);
  Quiet quiet(bShowMsg, show);
  Json::Value answer;
  int result = 0;
  const int code = Exchange(*this, "uploaduserlevel", &payload, nullptr, false, answer, result);
  return LevelReply(*this, code, result, answer);
}

// Returns the code of CallAct unchanged, unlike delRatingLogs, which reduces positive codes to 1.
// An unpublished event gives -3 before any request.
int CLinkVantora::delLevelLogs(long groupId, bool show) {
  if (!pDataSever || !pDataSever->pWebRequest) return -1;
  if (!pDataSever->pSysParameter || pDataSever->pSysParameter->event_id < 1)
    return Fail(-3, pf::LoadStr(wp::ids::kNotPublished), show);
  Json::Value extra(Json::objectValue);
  extra[":group"] = Json::Int64(groupId);
  extra[":true"] = true;
  Quiet quiet(bShowMsg, show);
  Json::Value reply;
  return CallAct("delLevelLogs", nullptr, false, reply, &extra);
}

// Confirms a group's level titles and sends the caller's count along as level_num. The checks and
// return codes match delLevelLogs.
int CLinkVantora::sureLevelLogs(long groupId, int count, bool show) {
  if (!pDataSever || !pDataSever->pWebRequest) return -1;
  if (!pDataSever->pSysParameter || pDataSever->pSysParameter->event_id < 1)
    return Fail(-3, pf::LoadStr(wp::ids::kNotPublished), show);
  Json::Value extra(Json::objectValue);
  extra[":group"] = Json::Int64(groupId);
  extra[":level_num"] = count;
  Quiet quiet(bShowMsg, show);
  Json::Value reply;
  return CallAct("surelevellogs", nullptr, false, reply, &extra);
}

// Returns a count of 0 or more, or -1 on failure. The flag free is only ever set to true here, so
// the caller has to set it to false beforehand. It also tells a real count of 0 from the case
// where the count does not apply.
int CLinkVantora::get_ms_event_cost_count(bool& free, bool show) {
  if (!HasAccount(pDataSever)) return -1;
  Json::Value extra(Json::objectValue);
  extra["event_id"] = pDataSever->pSysParameter->event_id;
  Quiet quiet(bShowMsg, show);
  Json::Value answer;
  int result = 0;
  if (Exchange(*this, "get_ms_event_cost_count", nullptr, &extra, true, answer, result)) return -1;
  // Puts the platform's result in front of its text, as in "7:message", because the return value
  // is -1 for any refusal and would lose the number.
  if (result != 0) return Fail(-1, pf::Format("%d:%s", result, MemberText(answer, "msg").c_str()));
  const Json::Value& data = answer["data"];
  // The count applies only when report_cert is present and 0. If it is missing or has another
  // value, the answer is 0 and free stays untouched.
  if (!data.isObject() || !data.isMember("report_cert") || JsonInt(data["report_cert"]) != 0) return 0;
  free = true;
  // A negative count is raised to 0 so that it cannot be mistaken for the failure code -1.
  return std::max(0, JsonInt(data["count"]));
}

// Takes over the event's rating rules from the platform, in memory and in the file. A part missing
// from the answer leaves the present rule as it is. Returns 0 also when the answer holds no data
// object.
int CLinkVantora::RatingPlanrule(bool show) {
  if (!pDataSever || !pDataSever->pWebRequest || !pDataSever->pSysParameter) return -1;
  SysParameter* event = pDataSever->pSysParameter;
  Json::Value extra(Json::objectValue);
  extra["event_id"] = pf::Format("%d", event->event_id);
  Json::Value answer;
  if (SendAct("planrule", nullptr, false, answer, &extra, "", false)) return -1;
  int result = 0;
  if (!wp::ResultCode(answer, result)) result = 0;
  if (result == 1) {
    pDataSever->WebPasswd.clear();
    strMsg = MemberText(answer, "msg");
    return -1;
  }
  if (result != 0) return Fail(result, MemberText(answer, "msg"), show);
  const Json::Value& data = answer["data"];
  if (!data.isObject()) return 0;
  CListEx<RatingScore_K*>& bands = event->KSections;
  if (data["k_json"].isArray()) {
    // All bands are marked for deletion first, and those found in the answer lose the mark again.
    // What is still marked after the loop no longer exists on the platform.
    for (RatingScore_K* b : bands) b->bDel = 1;
    for (const Json::Value& e : data["k_json"]) {
      const float rating = static_cast<float>(JsonDouble(e["rating"]));
      const float k = static_cast<float>(JsonDouble(e["k"]));
      // A band is recognised by its exact Score. If a threshold moves from 2000 to 2100, the old
      // band is therefore removed and a new one added. A rating that occurs twice in the answer
      // ends as one band with the later K.
      auto same = std::find_if(bands.begin(), bands.end(), [&](RatingScore_K* b) { return b->Score == rating; });
      if (same != bands.end()) {
        (*same)->K = k;
        (*same)->bDel = 0;
      } else {
        auto* b = new RatingScore_K;
        b->Score = rating;
        b->K = k;
        bands.AddTail(b);
      }
    }
    {
      // The marked bands must still be in the list here, so that SaveRatingScore_K is also called
      // for those to be deleted. With the file open, the saves form one transaction; without it
      // the loop runs without one.
      CDateBise* db = wp::detail::OpenFile(pDataSever);
      std::optional<CDbTransaction> tx;
      if (db) tx.emplace(*db);
      for (RatingScore_K* b : bands) pDataSever->SaveRatingScore_K(b);
      if (tx) tx->Commit();
    }
    for (auto it = bands.begin(); it != bands.end();) {
      if ((*it)->bDel) {
        delete *it;
        // The object is freed before its list entry goes, and erase returns the next position, so
        // the iterator must not be advanced as well.
        it = bands.erase(it);
      } else {
        ++it;
      }
    }
    // New bands were appended at the end whatever their Score. BandK needs ascending order, and
    // getRating takes the first band for an unknown player, so the list is put in order again.
    std::vector<RatingScore_K*> sorted(bands.begin(), bands.end());
    std::stable_sort(sorted.begin(), sorted.end(), [](auto* a, auto* b) { return a->Score < b->Score; });
    // The vector keeps the pointers while the list is emptied and refilled; the band objects
    // themselves stay the same.
    bands.clear();
    for (RatingScore_K* b : sorted) bands.AddTail(b);
  }
  if (data["filter_json"].isObject()) {
    // The type "game_point" is stored as 1 and any other text, a missing one included, as 2.
    event->filter_Type = MemberText(data["filter_json"], "type") == "game_point" ? 1 : 2;
    event->filter_value = static_cast<float>(JsonDouble(data["filter_json"]["value"]));
  }
  if (data.isMember("start_rank")) event->start_rank = static_cast<float>(JsonDouble(data["start_rank"]));
  // Writes all three values whichever of them the answer contained; those it left out are written
  // back with their present value.
  if (CDateBise* db = wp::detail::OpenFile(pDataSever))
    db->ExecuteSql("UPDATE SysParameter SET [start_rank]=?,[filter_Type]=?,[filter_value]=?",
                   {static_cast<double>(event->start_rank), int(event->filter_Type),
                    static_cast<double>(event->filter_value)});
  return 0;
}

// Returns 0 on success, 1 when the platform gives nothing usable or refuses, -1 without a reply
// and -2 when the login fails. Both outputs may be null. They are left alone when the reply lacks
// them, so the caller should set starting values.
int CLinkVantora::getRating(const std::string& idCard, int ratingType, int groupId, float* rating, int* K,
                            bool show) {
  if (!pDataSever || !pDataSever->pWebRequest) return 0;
  if (ReadLogin(pDataSever)) return -2;
  SysParameter* event = pDataSever->pSysParameter;
  Json::Value body(Json::objectValue);
  body["u"] = pDataSever->WebLoginName;
  body["p"] = pDataSever->WebPasswd;
  body["act"] = "getRating";
  body["idCard"] = idCard;
  if (event && event->type > 0) body["event_guid"] = event->MYGUID;
  body["type"] = ratingType;
  body["groupId"] = groupId;
  const Json::Value reply = pDataSever->pWebRequest->Get(body, wp::PairingApiBase() + "/api/Info", 20000, false);
  if (reply.isNull()) return Fail(-1, pDataSever->pWebRequest->ServiceErrorText(), show);
  int result = 0;
  if (!reply.isMember("data") || !wp::ResultCode(reply, result)) return 1;
  const bool bands = event && !event->KSections.empty();
  if (result == kUnknownPlayer) {
    // A player unknown to the platform counts as a newcomer if the event has bands: the rating
    // becomes the event's start_rank and the K that of the first band. Without bands there is
    // nothing to start from.
    if (!bands) return 1;
    if (K) *K = static_cast<int>(event->KSections.front()->K);
    if (rating) *rating = event->start_rank;
    return 0;
  }
  if (result != 0) {
    strMsg = MemberText(reply, "msg");
    ui::MessageBox(strMsg);
    return 1;
  }
  // The data may be a single object or a list; from a list the first entry is used, and an empty
  // list counts as no rating.
  const Json::Value* data = &reply["data"];
  if (data->isArray()) {
    if (data->empty()) return 1;
    data = &(*data)[0];
  }
  if (data->isObject()) {
    if (data->isMember("ratin_V") && rating) *rating = static_cast<float>(JsonDouble((*data)["ratin_V"]));
    if (data->isMember("ratin_K") && K) *K = JsonInt((*data)["ratin_K"]);
  }
  // For an event whose type is above 0 its own bands decide the K and override the one just read.
  // This has to come after the rating was filled in, since the band depends on it. Without a
  // rating pointer the K is looked up for 0.
  if (event && event->type > 0 && bands && K) BandK(event, rating ? *rating : 0.0f, *K);
  return 0;
}

// Writes title only when the platform answers with result 0. An answer without an integer result
// also returns 0 but leaves title as it was, so the caller should clear it first. The two unnamed
// parameters are not used.
int CLinkVantora::getUserLevel(const std::string& idCard, std::string& title, std::string&, int, bool show) {
  if (!pDataSever || !pDataSever->pWebRequest) return 0;
  if (ReadLogin(pDataSever)) return -2;
  Json::Value body(Json::objectValue);
  body["u"] = pDataSever->WebLoginName;
  body["p"] = pDataSever->WebPasswd;
  body["act"] = "getuserlevel";
  body["idCard"] = idCard;
  body["under"] = pDataSever->pSysParameter ? pDataSever->pSysParameter->under : 0;
  const Json::Value reply = pDataSever->pWebRequest->Get(body, wp::PairingApiBase() + "/api/Info", 20000, false);
  if (reply.isNull()) return Fail(-1, pDataSever->pWebRequest->ServiceErrorText(), show);
  int result = 0;
  if (!wp::ResultCode(reply, result)) return 0;
  if (result == 0) {
    if (pDataSever->pSysParameter) pDataSever->pSysParameter->webLoginName = pDataSever->WebLoginName;
    title = MemberText(reply["data"], "levelName");
    return 0;
  }
  if (result == 1) {
    pDataSever->WebPasswd.clear();
    return Fail(-1, MemberText(reply, "msg"), show);
  }
  return Fail(result, MemberText(reply, "msg"), show);
}

// Takes over the entries of the list: they must have been created with new, and the caller must
// not use them once the login has succeeded. The list object itself stays with the caller and is
// empty afterwards.
int CLinkVantora::RankLevel(CListEx<Rank_Level*>* list, bool show) {
  if (!pDataSever || !pDataSever->pWebRequest || !list || list->empty()) return -1;
  SysParameter* event = pDataSever->pSysParameter;
  if (!event || event->event_id < 1) {
    if (show) ui::MessageBox(pf::LoadStr(wp::ids::kNotPublished));
    return -1;
  }
  // The login comes before the entries are freed, so a failed login leaves the list whole for
  // another attempt.
  if (!pDataSever->pWebRequest->checklogin(pDataSever->WebLoginName, pDataSever->WebPasswd)) return -1;
  // The entries are taken out of the list and freed here, whatever the
  // platform then answers.
  Json::Value titles(Json::arrayValue);
  for (Rank_Level* l : *list) {
    Json::Value e(Json::objectValue);
    e["participant_id"] = l->webLoginID;
    e["idcard"] = l->IDNumber;
    e["name"] = l->name;
    e["level_id"] = l->ratingId;
    e["group_id"] = l->event_group_id;
    titles.append(e);
    delete l;
  }
  // The pointers in the list are dangling after the loop and have to go before anyone walks the
  // list again.
  list->clear();
  const Json::Value reply =
      pDataSever->pWebRequest->post(titles, wp::DataCenterApiBase() + "/api/kvex/report/rank-titles", 20000, false);
  if (reply.isNull()) return Fail(-1, pDataSever->pWebRequest->ServiceErrorText(), show);
  // A reply without a result member is a failure here, which is stricter than in getUserLevel.
  if (!reply.isObject() || !reply.isMember("result")) return -1;
  int result = 0;
  if (wp::ResultCode(reply, result) && result != 0) return Fail(-1, MemberText(reply, "msg"), show);
  return 0;
}

// Reports the rating changes of all groups whose bTroop is set, not just those of the group passed
// in, which only serves to check that something is published. For each one the earlier logs are
// deleted, then its players are sent one by one. Refusals are collected in an HTML page that is
// opened at the end.
int CLinkVantora::upRating(fGroup* group) {
  if (!group || group->Match.event_group_id == 0) {
    ui::MessageBox(pf::LoadStr(wp::ids::kNotPublished));
    return -2;
  }
  if (!pDataSever || !pDataSever->pWebRequest) return 0;
  SysParameter* event = pDataSever->pSysParameter;
  if (event) pDataSever->WebLoginName = event->webLoginName;
  if (!pDataSever->pWebRequest->UseLogin(pDataSever->WebLoginName, pDataSever->WebPasswd, 0)) return -1;
  if (event) event->webLoginName = pDataSever->WebLoginName;

  // The page declares the gb2312 character set, so it has to be converted when it is written out
  // below. Changing one without the other would garble the Chinese text.
  std::string page =
      "<!DOCTYPE html PUBLIC \"-//W3C//DTD XHTML 1.0 Transitional//EN\" "
      "\"http://www.w3.org/TR/xhtml1/DTD/xhtml1-transitional.dtd\">\n"
      "<html xmlns=\"http://www.w3.org/1999/xhtml\">\n<head>\n"
      "<meta http-equiv=\"Content-Type\" content=\"text/html; charset=gb2312\" />\n"
      "<title>报告</title>\n</head>\n<body>\n";
  page += "<p>" + pf::EscapeMarkup(event ? event->title : std::string()) + "-等级分变动值上报结果</p>\n";
  page += "<table border=\"1\" cellspacing=\"0\" cellpadding=\"0\">\n<tr>\n<td>序号</td>\n<td>组别</td>\n"
          "<td>姓名</td>\n<td>证件号</td>\n<td>△R变动值</td>\n<td>状态</td>\n</tr>\n";
  int rowNumber = 0, playersOk = 0, groupsOk = 0, playersFailed = 0, groupsFailed = 0;
  std::string failedGroups;
  // Adds a table row and counts the player as failed in the same step, so the rows and the total
  // at the foot of the page agree. Names and reasons are escaped because they come from data and
  // may contain markup characters.
  auto failedRow = [&](const std::string& groupName, const std::string& name, const std::string& id, float change,
                       const std::string& reason) {
    page += pf::Format("<tr>\n<td height=\"21\">%d</td>\n<td>", ++rowNumber) + pf::EscapeMarkup(groupName) +
            "</td>\n<td>" + pf::EscapeMarkup(name) + "</td>\n<td>" + pf::EscapeMarkup(id) +
            pf::Format("</td>\n<td>%g</td>\n<td>", double(change)) + pf::EscapeMarkup(reason) + "</td>\n</tr>\n";
    ++playersFailed;
  };
  CDateBise* db = wp::detail::OpenFile(pDataSever);
  for (fGroup* g = pDataSever->GroupHead; g && !nc::CancelRequested(); g = g->next) {
    if (!g->bTroop) continue;
    const int webGroup = g->Match.event_group_id;
    // A group that is unpublished or has an event type of 5 or more is counted as failed; only the
    // unpublished one gets the remark behind its name. The check also keeps the rating type sent
    // below, eventType + 1, at 5 or less.
    if (webGroup == 0 || g->Match.eventType >= 5) {
      failedGroups += g->name + (webGroup == 0 ? "[未发布]," : ",");
      ++groupsFailed;
      continue;
    }
    // The group's earlier logs go first, so that a repeated report replaces them instead of adding
    // the same changes again. If the deletion fails, no player of the group is sent.
    if (delRatingLogs(webGroup, true) != 0) {
      failedGroups += g->name + "[未发布],";
      ++groupsFailed;
      continue;
    }
    ++groupsOk;
    DbRecordset rs;
    if (db && db->ExctSql("SELECT * FROM achievement WHERE(([Group]=?) AND ([iType]=?) AND ([isDel]=0)) ",
                          {g->id, 0}, rs)) {
      if (pProgress) {
        pProgress->SetRange(0, rs.GetRecordCount());
        pProgress->SetStep(1);
        pProgress->SetPos(0);
        pProgress->ShowWindow(true);
      }
      for (; !rs.IsEOF(); rs.MoveNext()) {
        std::string id = rs.GetString("IDNumber");
        StripBlanks(id);
        const std::string name = rs.GetString("name");
        auto f = [&](const char* c) { return static_cast<float>(rs.GetDouble(c)); };
        const float dr = f("DR");
        const bool valid = IsValidIdCard(id);
        // A number that is not a valid identity card passes only if it is not empty and the event
        // either has a type above 0 or has one of the two lowest bits of eventType set. For
        // example, eventType 2 passes, as 2 & 3 is 2, while eventType 4 gives 0 and the player is
        // listed as failed.
        if (!valid && (id.empty() || (!(event && event->type > 0) && !((event ? event->eventType : 0) & 3)))) {
          failedRow(g->name, name, id, dr, "证件号不对或非身份证");
          if (pProgress) pProgress->StepIt();
          continue;
        }
        // The lambda limits the life of quiet to this one request, so the message setting is not
        // held for the rest of the loop. The reason for a refusal is read from strMsg further
        // down.
        const int answer = [&] {
          Quiet quiet(bShowMsg);
          // The arguments go by position and many share a type, so a swapped pair would compile
          // without a warning. The final score is taken from DpH when Dp is above 0 and from DpL
          // otherwise.
          return addRatingLogs(id, name, g->Match.eventType + 1, webGroup, dr, rs.GetInt("vicSum"),
                               rs.GetInt("FaiSum"), rs.GetInt("DeuSum"), f("IRating"), f("IRatingSum"), f("Ra"),
                               f("Dp"), f("Dp") > 0 ? f("DpH") : f("DpL"), rs.GetInt("EffectiveBou"), f("We"),
                               f("W"), f("WeC"), false);
        }();
        if (pProgress) pProgress->StepIt();
        if (answer == 0) {
          ++playersOk;
        } else if (answer > 0) {
          failedRow(g->name, name, id, dr, strMsg);
        } else {
          // A negative code means that the request itself did not get through, so the remaining
          // players of this group are skipped. The loop over the groups goes on unless the user
          // has cancelled.
          break;
        }
      }
    }
    if (event && event->type > 0) rankrule(webGroup);
  }
  if (pProgress) pProgress->ShowWindow(false);
  // Stopped by the user: no report replaces the last one.
  if (nc::CancelRequested()) return -1;
  const std::time_t now = std::time(nullptr);
  std::tm t{};
  localtime_r(&now, &t);
  page += pf::Format("</table>\n<p>上报成功%d人%d组</p>\n<p>失败%d人%d组(", playersOk, groupsOk, playersFailed,
                     groupsFailed) +
          pf::EscapeMarkup(failedGroups) + ")</p>\n";
  page += pf::Format("<p>上报时间%04d-%02d-%02d %02d:%02d:%02d</p>", t.tm_year + 1900, t.tm_mon + 1, t.tm_mday,
                     t.tm_hour, t.tm_min, t.tm_sec);
  page += "</body>\n</html>";
  const std::string path = GetDocumentsDir() + "/报告.html";
  {
    // The inner block closes the file and so writes out its buffer before the page is opened for
    // viewing. A report from an earlier run is overwritten.
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << pf::Utf8ToGbkLossy(page);
  }
  ui::ShellOpen(path);
  return 0;
}
