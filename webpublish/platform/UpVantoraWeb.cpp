/*
 * Publishes an event to the platform from a modal dialog that logs its progress in a list. DoModal
 * starts a timer, which launches Sequence on a worker thread; Sequence logs in, sends the event
 * data, runs GroupSteps for the groups, then sends results and rank levels, and closes with cache
 * calls, notices and a cloud backup. Markers kept through SetWebTB let a later run skip finished
 * steps. The boolean g carries success from step to step, while cancelled_ and link_->bRun carry a
 * stop request. Platform pushes run on threads of their own and are joined before the dialog goes.
 */
#include "webpublish/UpVantoraWeb.h"

#include <sqlite3.h>

#include <QCoreApplication>
#include <QListWidget>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>
#include <chrono>
#include <cstdio>
#include <vector>

#include "datastore/DateBise.h"
#include "matchedit/MainDataSever.h"
#include "netclient/exchange_control.h"
#include "platform/folders.h"
#include "platform/format.h"
#include "platform/strings.h"
#include "platform/ui.h"
#include "webpublish/LinkVantora.h"
#include "webpublish/ResultsAdm.h"
#include "webpublish/WebRequest.h"
#include "webpublish/endpoints.h"
#include "wplink.h"
#include "wpstrings.h"

namespace {

// The event that is never backed up to the cloud store.
constexpr char kNoBackupGuid[] = "{E7A5CFB6-D7CE-4EFB-B10A-0E685A5A2EAB}";

// Step lines by their index in the step texts.
enum Step {
  // The numbers index steps_, so their order must match the text that Sequence splits at ";".
  // kCloseText stays last because steps_ is sized from it.
  kEventLine = 0, kCommission = 1, kPartner = 2, kUpload = 3, kScheduleIncomplete = 4, kGroupLine = 5,
  kTeamsLine = 6, kPlayersLine = 7, kScheduleLine = 8, kPairingsStart = 9, kRoundPairings = 10,
  kTeamStandings = 11, kPlayerStandings = 12, kRankingLine = 13, kWaitPushes = 14, kFailed = 15,
  kBackingUp = 16, kBackupFailed = 17, kDoneLine = 18, kAskRules = 19, kAskOpen = 20, kCancelled = 21,
  kCloseText = 22
};

QString Q(const std::string& s) { return QString::fromStdString(s); }

// The schedule text of round `round` (from 1) split at ";" with empty pieces
// dropped.
std::vector<std::string> SchedulePieces(const fGroup* g, int round) {
  std::vector<std::string> pieces;
  int i = 0;
  // A null entry still counts as a round, so the position in the list is the round number. A round
  // beyond the list gives no pieces.
  for (const BoutMess* m : g->MessList)
    if (++i == round) {
      if (m) SplitString(pieces, m->Mess, ';');
      break;
    }
  return pieces;
}

}  // namespace

CUpVantoraWeb::CUpVantoraWeb(CWebRequest* web, CMainDataSever* dm, QWidget* parent)
    : QDialog(parent), web_(web), dm_(dm) {
  setObjectName("CUpVantoraWeb");
  setWindowTitle(Q(pf::LoadStr(wp::ids::kPublishCaption)));
  auto* box = new QVBoxLayout(this);
  list_ = new QListWidget(this);
  list_->setObjectName("1011");
  box->addWidget(list_);
  cancel_ = new QPushButton(Q(pf::LoadStr(wp::ids::kCancel)), this);
  cancel_->setObjectName("2");
  box->addWidget(cancel_, 0, Qt::AlignRight);
  connect(cancel_, &QPushButton::clicked, this, &CUpVantoraWeb::reject);
  timer_ = new QTimer(this);
  timer_->setSingleShot(true);
  connect(timer_, &QTimer::timeout, this, &CUpVantoraWeb::Start);
  // isTimeEnd reads the time through this member, so another clock can be put in its place.
  Clock = [] { return std::time(nullptr); };
}

// The stop signals come first so that the worker ends soon. It is joined before the pushes because
// it is the thread that adds to pushes_.
CUpVantoraWeb::~CUpVantoraWeb() {
  cancelled_ = true;
  {
    std::lock_guard<std::mutex> g(linkMu_);
    if (link_) link_->bRun = 0;
  }
  if (worker_.joinable()) worker_.join();
  JoinPushes();
}

// The dialog opens first and the work starts half a second later. After exec the worker is joined
// before pushes_ is read, since the worker appends to that list.
int CUpVantoraWeb::DoModal() {
  timer_->start(500);
  const int r = exec();
  if (worker_.joinable()) worker_.join();
  // A push still under way may need this thread for a message before it
  // ends: the thread keeps serving it meanwhile.
  auto busy = [this] {
    for (const SeandPt_dat* p : pushes_)
      if (!p->done) return true;
    return false;
  };
  while (busy()) {
    QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  JoinPushes();
  return r == QDialog::Accepted ? IDOK : IDCANCEL;
}

// While the sequence runs, a close request only becomes a stop request. The exchange on cancelled_
// logs the stopping line once, however often Cancel is pressed.
void CUpVantoraWeb::reject() {
  if (running_) {
    // The exchange under way ends too (within about a second), not only
    // the steps still to come; the dialog stays until the worker returned.
    if (!cancelled_.exchange(true)) AddLine(pf::LoadStr(wp::ids::kStopping), false);
    // Sequence clears link_ under this lock before its local object dies, so the pointer is either
    // null or valid here.
    std::lock_guard<std::mutex> g(linkMu_);
    if (link_) link_->bRun = 0;
    return;
  }
  QDialog::reject();
}

void CUpVantoraWeb::Start() {
  // A finished worker stays joinable until it is joined, so a second timeout cannot start a second
  // sequence beside it.
  if (running_ || worker_.joinable()) return;
  running_ = true;
  worker_ = std::thread([this] {
    const nc::CancelScope scope(&cancelled_);
    Sequence();
  });
}

// The worker may not touch widgets, so the text is copied into a call that the list's own thread
// runs later. Queued calls keep their order, and so do the lines.
void CUpVantoraWeb::AddLine(const std::string& text, bool select) {
  QMetaObject::invokeMethod(
      list_,
      [list = list_, t = Q(text), select] {
        list->addItem(t);
        if (select) list->setCurrentRow(list->count() - 1);
      },
      Qt::QueuedConnection);
}

// The worker must be joined before this runs, or it could add a push during the loop. After the
// clear a second call finds nothing to do.
void CUpVantoraWeb::JoinPushes() {
  for (SeandPt_dat* p : pushes_) {
    if (p->thread.joinable()) p->thread.join();
    delete p;
  }
  pushes_.clear();
}

// A round counts as planned when its text has more than two pieces, and the group is complete when
// such rounds reach Bout. With Bout 7, six planned rounds give false.
bool CUpVantoraWeb::isSchedule(fGroup* group) const {
  if (!group) return false;
  int complete = 0;
  for (const BoutMess* m : group->MessList) {
    if (!m) continue;
    std::vector<std::string> pieces;
    SplitString(pieces, m->Mess, ';');
    if (pieces.size() > 2) ++complete;
  }
  return complete >= group->Bout;
}

// True holds from the start of the round: with begin 9:00 and end 12:00, 8:59 gives false and 9:30
// gives true. A missing group or an unreadable schedule also gives true, so callers treat such a
// round as due.
bool CUpVantoraWeb::isTimeEnd(fGroup* group, int round) const {
  if (!group) return true;
  const std::vector<std::string> pieces = SchedulePieces(group, round);
  std::time_t begin = 0, end = 0;
  // A date or time that does not read, or lies outside the calendar,
  // compares with nothing.
  if (!wp::detail::ScheduleTimes(pieces, 0, begin, end)) return true;
  const std::time_t now = Clock ? Clock() : std::time(nullptr);
  return !(now >= begin || now >= end);
}

// Starts a background push of rounds first to last and returns at once. True means that it was
// started, not that it succeeded; without a running sequence there is no link to copy and the
// result is false.
bool CUpVantoraWeb::conSeandPlatformPush(long groupId, int first, int last, bool show) {
  CLinkVantora* running = nullptr;
  {
    std::lock_guard<std::mutex> g(linkMu_);
    running = link_;
  }
  if (!running) return false;
  auto* p = new SeandPt_dat;
  // Each push works on a platform object of its own, which outlives a
  // sequence that fails or is cancelled meanwhile.
  p->link = std::make_unique<CLinkVantora>(*running);
  // The copy starts with bRun set whatever the original held, so a stop reaches this push through
  // cancelled_. Without pProgress it leaves the main sequence's progress bar alone.
  p->link->bRun = 1;
  p->link->pProgress = nullptr;
  p->groupId = groupId;
  p->first = first;
  p->last = last;
  p->thread = std::thread([p, show, flag = &cancelled_] {
    const nc::CancelScope scope(flag);
    p->link->SeandPlatformPush(p->groupId, p->first, p->last, show);
    p->done = true;
  });
  pushes_.AddTail(p);
  return true;
}

// Local groups take the platform's guid where the names agree once blanks and tabs at both ends
// are cut. If several platform groups share a name the last one wins, and a group without a match
// keeps its guid.
void CUpVantoraWeb::Duplicate_Group(CLinkVantora* link) {
  if (!link || !pGroups || !dm_ || !dm_->pSysParameter) return;
  CListEx<webGroup_strut*> platform;
  link->getGroupList(platform, dm_->pSysParameter->event_id, false);
  auto trim = [](std::string s) {
    const size_t b = s.find_first_not_of(" \t");
    return b == std::string::npos ? std::string() : s.substr(b, s.find_last_not_of(" \t") - b + 1);
  };
  for (fGroup* g : *pGroups)
    for (webGroup_strut* w : platform)
      if (trim(g->name) == trim(w->groupName)) g->MYGUID = w->event_group_guid;
  for (webGroup_strut* w : platform) delete w;
}

bool CUpVantoraWeb::BackupSnapshot(CLinkVantora& link) {
  CDateBise* db = wp::detail::OpenFile(dm_);
  if (!db || !web_ || !dm_->pSysParameter) return false;
  // The cloud store gets one committed state of the file, never a file
  // that a save is changing meanwhile.
  std::string snapshot;
  if (!web_->GetTimeFileName(snapshot, true)) return false;
  sqlite3* src = nullptr;
  sqlite3* out = nullptr;
  bool ok = false;
  if (sqlite3_open_v2(db->FilePath.c_str(), &src, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK &&
      sqlite3_open_v2(snapshot.c_str(), &out, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr) == SQLITE_OK) {
    sqlite3_busy_timeout(src, 5000);
    if (sqlite3_backup* b = sqlite3_backup_init(out, "main", src, "main")) {
      int rc;
      int tries = 0;
      // A step of -1 copies all remaining pages in one call. A busy or locked database is tried
      // again after 20 ms, up to 250 times or 5 seconds of sleep, on top of the busy timeout.
      // Giving up leaves rc other than SQLITE_DONE, so ok stays false.
      while ((rc = sqlite3_backup_step(b, -1)) == SQLITE_BUSY || rc == SQLITE_LOCKED) {
        if (++tries > 250) break;
        sqlite3_sleep(20);
      }
      sqlite3_backup_finish(b);
      ok = rc == SQLITE_DONE;
    }
  }
  // SQLite can hand back a handle even when opening fails, so both are closed on every path;
  // closing null does nothing. The upload comes after this, when the copy is finished.
  sqlite3_close_v2(src);
  sqlite3_close_v2(out);
  if (ok) ok = web_->backupFile(dm_->pSysParameter->MYGUID, snapshot, link.pProgress);
  std::remove(snapshot.c_str());
  std::remove((snapshot + "-journal").c_str());
  return ok;
}

// g enters as the state so far and leaves as the result, which the caller's loop reads; a false g
// holds back the later uploads. groupIds and notices collect one JSON object per group for the
// closing calls of Sequence.
bool CUpVantoraWeb::GroupSteps(CLinkVantora& link, fGroup* G, bool& g, std::string& groupIds,
                               std::string& notices) {
  CMainDataSever* dm = dm_;
  SysParameter* ev = dm->pSysParameter;
  auto running = [&] { return link.bRun != 0; };
  // Markers are kept per group: the group with id 12 uses "upGroup_12".
  auto key = [&](const char* name) { return pf::Format("%s_%d", name, G->id); };
  const int platform = ev->platform_id;
  const bool fixedRounds = G->BpType == 1 || G->BpType == 2 || G->BpType == 5;
  AddLine(steps_[kUpload] + "-" + G->name);
  if (platform > 0 && !(g = isSchedule(G))) {
    AddLine(steps_[kScheduleIncomplete]);
    return false;
  }
  if (dm->GetWebTB(key("upGroup")) == 0 && g && running()) {
    AddLine(steps_[kGroupLine]);
    // The marker is written only when both calls succeed, so a failure in the second repeats both
    // next time.
    g = link.upGroup(G) && link.UpGroupRequirement(G);
    if (g) dm->SetWebTB(key("upGroup"), 1);
  }
  if (!groupIds.empty()) groupIds += ',';
  groupIds += pf::Format("{\"id\":\"%d\"}", G->Match.event_group_id);
  if (dm->GetWebTB(key("clear_participants")) == 0 && g && running()) {
    g = link.clear_participants(G);
    if (g) {
      // With the participants cleared, the round marker returns to 0. U is read further down, so
      // this same run sends the rounds again from 1.
      dm->SetWebTB(key("clear_participants"), 1);
      dm->SetWebTB(key("upBout"), 0);
    }
    if (g && platform == 0) g = link.clear_againstPlan(G, 0);
  }
  if (g && running()) {
    if (G->ToopType > 0 && G->BpType != 5) {
      AddLine(steps_[kTeamsLine]);
      g = link.upParticipantsf(G, 1, 0);
    }
    if (g && running()) {
      AddLine(steps_[kPlayersLine]);
      g = link.upParticipantsf(G, 0, G->ToopType == 0 ? bShowToop : 0);
    }
    if (g) dm->SetWebTB(key("upParticipantsf"), 1);
  }
  const int U = dm->GetWebTB(key("upBout"));
  const int W = dm->GetWebTB(key("upWebBout"));
  const bool started = G->doneBout >= 0;
  bool scheduleFailed = false;
  if (g && running() && started && (platform != 0 || isSchedule(G))) {
    if (bSchedule || platform > 0) AddLine(steps_[kScheduleLine], false);
    // SeandSchedule reports success as 0. The separate flag is needed because a failed schedule
    // must also hold back the pushes, whose condition does not include g.
    if (link.SeandSchedule(G, platform > 0 ? 1 : bSchedule, true) != 0) {
      g = false;
      scheduleFailed = true;
    } else {
      dm->SetWebTB(key("Schedule"), 1);
    }
  }
  // E is the last round to send. A fixed plan not sent before goes up whole, so Bout 7 gives 7;
  // otherwise it is the round after the last finished one, so doneBout 2 gives 3.
  const int E = fixedRounds && U < 1 ? G->Bout : G->doneBout + 1;
  if (!scheduleFailed) {
    // A step that failed is not undone by the clearing that follows.
    if (g && running()) {
      AddLine(steps_[kPairingsStart]);
      // A round the platform has just cleared is not asked for again.
      int cleared = -1;
      if (platform != 0) {
        const int R = U >= 1 ? U : G->doneBout + 1;
        if (isTimeEnd(G, R) && (g = link.clear_againstPlan(G, R))) cleared = R;
      }
      const int X = fixedRounds ? G->Bout + 1 : G->doneBout + 1;
      // For a group sent round by round, doneBout 2 makes X 3: if W is already 3, round 3 is
      // cleared before it is sent again. With a fixed plan X lies one past Bout.
      const bool stale = fixedRounds ? W > X : W >= X;
      if ((stale || U == 0) && X != cleared) g = link.clear_againstPlan(G, X);
    }
    if (g && running() && started) {
      // The loop starts at U and not after it, so the last round sent goes up once more: U 2 and
      // doneBout 2 send rounds 2 and 3.
      for (int i = U < 1 ? 1 : U; i <= E; ++i) {
        AddLine(pf::Format(steps_[kRoundPairings].c_str(), i));
        g = link.upAgainstPlan(G, static_cast<short>(i));
        if (!g) break;
        // The markers are saved per round so that a broken run can resume at the last round that
        // went through. Rounds of a fixed plan beyond the next one do not count for upWebBout.
        if (!fixedRounds || i <= G->doneBout + 1) dm->SetWebTB(key("upWebBout"), i);
        if (U < i) dm->SetWebTB(key("upBout"), i);
        if (!running()) break;
      }
    }
    if (running() && platform > 0 && started) {
      if (fixedRounds) {
        // j moves to the first unfinished round that is due, or to Bout when no earlier one is.
        // When all rounds are finished it starts at Bout + 1 and nothing is pushed.
        int j = G->doneBout + 1;
        while (j < G->Bout && !isTimeEnd(G, j)) ++j;
        if (j <= G->Bout) conSeandPlatformPush(G->Match.event_group_id, j, G->Bout, true);
      } else if (isTimeEnd(G, E)) {
        conSeandPlatformPush(G->Match.event_group_id, E, E, true);
      }
    }
  }
  if (g && running()) {
    if (G->ToopType > 0 && G->BpType != 5) {
      AddLine(steps_[kTeamStandings]);
      g = link.upAchievement(G, 1);
    }
    if (g && running()) {
      AddLine(steps_[kPlayerStandings]);
      g = link.upAchievement(G, 0);
      if (g) dm->SetWebTB(key("upAchievement"), 1);
    }
    if (g && running() && G->doneBout > 0 && bRanking) {
      AddLine(steps_[kRankingLine]);
      // upRanking reports success as 0, unlike upAchievement, whose result is used as it is.
      g = link.upRanking(G, bShowToop) == 0;
    }
  }
  if (started) {
    if (!notices.empty()) notices += ',';
    notices += pf::Format("{\"group_id\":%d, \"bout\":%d}", G->Match.event_group_id, G->doneBout + 1);
  }
  return g;
}

void CUpVantoraWeb::Sequence() {
  CMainDataSever* dm = dm_;
  SysParameter* ev = dm ? dm->pSysParameter : nullptr;
  CLinkVantora link(dm, true);
  {
    std::lock_guard<std::mutex> guard(linkMu_);
    // link lives on this thread's stack. link_ shows it to reject and to the pushes, and has to be
    // null again before this method returns.
    link_ = &link;
  }
  bDone = 0;
  link.pProgress = dm ? &dm->ProgressCtrl : nullptr;
  SplitString(steps_, pf::LoadStr(wp::ids::kPublishSteps), ';');
  // A text with fewer pieces gives empty lines instead of an index past the end.
  steps_.resize(kCloseText + 1);
  auto running = [&] { return link.bRun != 0; };
  bool g = dm && ev && web_;
  bool reachedEnd = false;
  if (g) {
    // Read before upEvent runs, because the closing question depends on whether the event had an
    // id at the start.
    const bool newEvent = ev->event_id < 1;
    // checklogin accepts a token already held, so one obtained for another account has to go
    // first.
    if (ev->webLoginName != dm->WebLoginName) web_->DropToken();
    dm->WebLoginName = ev->webLoginName;
    g = web_->checklogin(dm->WebLoginName, dm->WebPasswd);
    if (g) ev->webLoginName = dm->WebLoginName;
    if (g && running() && dm->GetWebTB("upEvent") == 0) {
      AddLine(steps_[kEventLine]);
      g = link.upEvent();
      if (g && running()) dm->SetWebTB("upEvent", 1);
    }
    if (g && running()) link.SeandPlatform(true);
    bool skipToResults = false;
    if (g && running() && dm->GetWebTB("upEventCommission") == 0) {
      AddLine(steps_[kCommission]);
      // Old entries are deleted before new ones are sent, and the marker follows both, so a failed
      // upload repeats the deletion next time.
      g = link.DelEventCommission();
      if (g) g = link.upEventCommission();
      if (g) dm->SetWebTB("upEventCommission", 1);
      skipToResults = !g;
    }
    if (!skipToResults && g && running() && dm->GetWebTB("upEventPartner") == 0) {
      AddLine(steps_[kPartner]);
      g = link.DelEventPartner();
      if (g && running()) g = link.upEventPartner();
      if (g && running()) dm->SetWebTB("upEventPartner", 1);
      skipToResults = !g;
    }
    if (!skipToResults && g && running() && ev->type > 0 && dm->GetWebTB("RatingPlanrule") == 0) {
      g = link.RatingPlanrule(true) == 0;
      if (g) dm->SetWebTB("RatingPlanrule", 1);
      skipToResults = !g;
    }
    std::string groupIds, notices;
    if (!skipToResults && pGroups)
      for (fGroup* G : *pGroups) {
        if (!g || !running()) break;
        GroupSteps(link, G, g, groupIds, notices);
      }
    if (!strResults.empty() && g && running()) {
      std::string name = strResultsName;
      bool confirmed = false;
      // The name dialog belongs on the UI thread, and this thread reads confirmed and name right
      // after it. Declining sets g to false, which ends the publish.
      ui::RunOnUiThread([&] {
        CResultsNameEdit dlg(this);
        dlg.name = name;
        confirmed = dlg.DoModal() == 1;
        name = dlg.name;
      });
      g = confirmed;
      if (confirmed) {
        strResultsName = name;
        AddLine(steps_[kUpload] + "-" + strResultsName);
        const int groupId = ev->pCurGroup ? ev->pCurGroup->Match.event_group_id : 0;
        g = link.upResults(groupId, strResultsName, strResults, bEventResults);
        if (g) g = bEventResults ? link.setCache("eventR", ev->event_id) : link.setCache("groupR", groupId);
      }
    }
    if (pRankLevels && g && running()) {
      AddLine(pf::LoadStr(wp::ids::kReportLevels), false);
      link.RankLevel(pRankLevels, true);
    }
    if (!pushes_.empty() && g && running()) {
      AddLine(steps_[kWaitPushes], false);
      // The closing cache calls and the backup come after the pushes. The objects stay in pushes_,
      // where JoinPushes skips threads already joined and frees them.
      for (SeandPt_dat* p : pushes_)
        if (p->thread.joinable()) p->thread.join();
    }
    if (g && running()) {
      // From here on a failure is reported inside this block, so the general failure line further
      // down is left out.
      reachedEnd = true;
      bool t = link.setCache("event", ev->event_id);
      if (t && !groupIds.empty()) t = link.setCache("group", groupIds);
      if (!notices.empty()) t = link.wechatMsg("[" + notices + "]", true) == 0;
      if (t && ev->MYGUID != kNoBackupGuid) {
        AddLine(steps_[kBackingUp], false);
        t = BackupSnapshot(link);
        if (!t) AddLine(cancelled_ ? pf::LoadStr(wp::ids::kExchangeCancelled) : steps_[kBackupFailed], false);
      }
      if (t && running()) {
        AddLine(steps_[kDoneLine], false);
        bDone = 1;
        if (newEvent) {
          if (ui::AskYesNo(steps_[kAskRules])) link.WebEventedit();
        } else if (ui::AskYesNo(steps_[kAskOpen])) {
          ui::ShellOpen(wp::PlatformSiteBase() +
                        pf::Format("/tpl/eventFeatures/eventDetail-%d.html", ev->event_id));
        }
      } else {
        AddLine(steps_[kCancelled], false);
      }
    }
  }
  if (!reachedEnd) {
    if (cancelled_) AddLine(pf::LoadStr(wp::ids::kExchangeCancelled), false);
    AddLine(steps_[kFailed], false);
  }
  // Pushes still under way keep their own platform objects; they are
  // joined when the dialog goes.
  {
    std::lock_guard<std::mutex> guard(linkMu_);
    link_ = nullptr;
  }
  // Posted last, so it runs after the queued lines and can select the final row. Clearing running_
  // there is what lets reject close the dialog.
  QMetaObject::invokeMethod(
      this,
      [this, close = Q(steps_[kCloseText])] {
        cancel_->setText(close);
        list_->setCurrentRow(list_->count() - 1);
        running_ = false;
      },
      Qt::QueuedConnection);
}

// The result is bDone, which is 1 only when the sequence completed, and not the way the dialog was
// closed.
int RunPublishDialog(CMainDataSever* dm, QWidget* parent, CListEx<fGroup*>* groups, int bRanking, int bShowToop,
                     int bSchedule) {
  if (!dm) return 0;
  CUpVantoraWeb dlg(dm->pWebRequest, dm, parent);
  dlg.pGroups = groups;
  dlg.bRanking = bRanking;
  dlg.bShowToop = bShowToop;
  dlg.bSchedule = bSchedule;
  dlg.DoModal();
  return dlg.bDone;
}

int RunPublishResultsDialog(CMainDataSever* dm, QWidget* parent, const std::string& text,
                            const std::string& tableName, CListEx<Rank_Level*>* levels, bool eventResults) {
  if (!dm) return 0;
  CUpVantoraWeb dlg(dm->pWebRequest, dm, parent);
  dlg.strResults = text;
  dlg.strResultsName = tableName;
  // Sequence tests only the pointer, so an empty list is passed as null to skip the rank step.
  dlg.pRankLevels = levels && !levels->empty() ? levels : nullptr;
  dlg.bEventResults = eventResults;
  dlg.DoModal();
  return dlg.bDone;
}
