#include "library_service.h"

#include <algorithm>
#include <memory>
#include <optional>

#include <QDesktopServices>
#include <QUrl>

#include "cloud_store.h"
#include "datastore/WaitBound.h"
#include "platform/format.h"
#include "platform/strings.h"
#include "platform/ui.h"
#include "referee_link.h"
#include "webpublish/WebRequest.h"

#include "engine/ScoreSum.h"
#include "engine/ScoreSumPkpf.h"
#include "report/ReportDlgBase.h"

namespace {
// The program's one request object to the platform, kept to the end of the
// process; every library reaches it through the data manager.
CWebRequest& GlobalWebRequest() {
  static CWebRequest web;
  return web;
}
}  // namespace

LibraryService::LibraryService() : db_(std::make_unique<CDateBise>()) {
  CWebRequest& web = GlobalWebRequest();
  dm_.pWebRequest = &web;
  web.pWebLoginName = &dm_.WebLoginName;
  web.pWebPasswd = &dm_.WebPasswd;
  // Platform pages open in the desktop's browser, unless an opener is set.
  ui::ShellOpener opener = ui::SetShellOpener(nullptr);
  if (!opener)
    opener = [](const std::string& target) {
      return QDesktopServices::openUrl(QUrl(QString::fromStdString(target)));
    };
  ui::SetShellOpener(std::move(opener));
  // The results dialog's referee button reads through this data manager.
  ConnectRefereeResults(&dm_);
  // The start page and the competition chooser list, restore and delete
  // the platform's backups through the same request object.
  cloudStore_ = MakePlatformCloudStore(web);
  es::RegisterCloudBackupStore(cloudStore_);
}

// The data manager (declared after the file) goes first, while its file is
// still open; then the file closes.
LibraryService::~LibraryService() {
  ConnectRefereeResults(nullptr);
  if (es::GetCloudBackupStore() == cloudStore_) es::RegisterCloudBackupStore(nullptr);
  CWebRequest& web = GlobalWebRequest();
  if (web.pWebLoginName == &dm_.WebLoginName) {
    web.pWebLoginName = nullptr;
    web.pWebPasswd = nullptr;
  }
}

bool LibraryService::OpenCandidate(const std::string& path, bool compact) {
  auto db = std::make_unique<CDateBise>();
  // A database without the competition tables (an empty file, another
  // program's database), a damaged one or one whose rounds are out of range is
  // refused, naming the file, before the open compacts it or changes its mode.
  db->Vet = &CMainDataSever::VetCompetitionFile;
  const auto started = std::chrono::steady_clock::now();
  if (db->OpenMDB(path, compact) != 1) return false;
  const auto spent =
      std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - started);
  openWaitLeft_ = std::max(std::chrono::milliseconds(0), std::chrono::milliseconds(ds::kOpenWaitMs) - spent);
  openBounded_ = true;
  candidate_ = std::move(db);
  return true;
}

void LibraryService::CheckAhead(const std::string& path) {
  CDateBise::ExamineAhead(path, &CMainDataSever::VetCompetitionFile);
}

void LibraryService::AdoptCandidate() {
  if (!candidate_) return;
  retired_ = std::move(db_);
  db_ = std::move(candidate_);
}

void LibraryService::InitSettings() { dm_.initdat(); }

void LibraryService::LoadCompetition() {
  // The read of a file just opened waits only for what is left of the
  // open's bound: an open under a writer that never pauses is said to be in
  // use once, after one bound, not after one bound per step.
  bool loaded;
  {
    std::optional<ds::WaitBound> bound;
    if (openBounded_) bound.emplace(openWaitLeft_);
    openBounded_ = false;
    loaded = dm_.SetDateBise(db_.get());
  }
  if (!loaded) {
    // Refused whole (the message said why; nothing of it was written): the
    // competition that was open before stays open, else none is.
    db_->CloseMDB(true);
    db_ = retired_ ? std::move(retired_) : std::make_unique<CDateBise>();
    dm_.SetDateBise(db_.get());
    return;
  }
  if (retired_) {
    retired_->CloseMDB(true);
    retired_.reset();
  }
}

bool LibraryService::HasCompetition() const { return dm_.pSysParameter != nullptr; }

fGroup* LibraryService::group() const {
  return dm_.pSysParameter ? dm_.pSysParameter->pCurGroup : nullptr;
}

GroupState LibraryService::CurrentGroup() const {
  GroupState s;
  if (fGroup* g = group()) {
    s.present = true;
    s.id = g->id;
    s.BpType = g->BpType;
    s.ToopType = g->ToopType;
    s.doneBout = g->doneBout;
    s.eventGroupId = g->Match.event_group_id;
  }
  return s;
}

int LibraryService::RecordGroupId() const { return dm_.pSysParameter ? dm_.pSysParameter->Group : 0; }

int LibraryService::StandingsRounds() const {
  const fGroup* g = dm_.pSysParameter ? dm_.pSysParameter->pCurGroup : nullptr;
  if (!g) return 1;
  return std::max(1, RoundsCounted(const_cast<CMainDataSever*>(&dm_), *g));
}

void LibraryService::SetCurrentGroupDoneBout(int doneBout) {
  if (fGroup* g = group()) g->doneBout = static_cast<short>(doneBout);
}

int LibraryService::CurBout() const { return dm_.CurBout; }

void LibraryService::SetPlayReseat(int groupId, int round) {
  dm_.SetPlayReseat(groupId, static_cast<unsigned char>(round));
}

bool LibraryService::SwitchToGroup(int groupId) {
  for (fGroup* g = dm_.GroupHead; g; g = g->next)
    if (g->id == groupId) return dm_.SwitchToGroup(g);
  return false;
}

void LibraryService::SetStirplayer(int round, bool flag) { dm_.SetStirplayer(round, flag); }

void LibraryService::SaveAllPlay(int mode) { dm_.SaveAllPlay(static_cast<unsigned char>(mode)); }

void LibraryService::DelAllBoutField() { dm_.DelAllBoutField(); }

void LibraryService::BeginSum(EntrantList main, int curBout, int round, bool withMembers) {
  fGroup* g = group();
  if (!g) return;
  CScoreSum sum(&dm_);
  sum.BeginSum(main == EntrantList::Teams ? dm_.TroopHead : dm_.PlayerHead,
               static_cast<BYTE>(curBout), static_cast<BYTE>(round), g, dm_.DpFormHead,
               withMembers ? dm_.PlayerHead : nullptr);
}

void LibraryService::BeginEliminate(EntrantList list) {
  fGroup* g = group();
  if (!g) return;
  CScoreSum sum(&dm_);
  sum.BeginEliminate(list == EntrantList::Teams ? dm_.TroopHead : dm_.PlayerHead, g, dm_.DpFormHead);
}

void LibraryService::SumMp(bool store) {
  CScoreSumPkpf items(&dm_);
  items.SumMp(store);
}

void LibraryService::BeginPkpfCompostMc() {
  fGroup* g = group();
  if (!g) return;
  CScoreSum sum(&dm_);
  sum.BeginPkpfCompostMc(dm_.TroopHead, g, dm_.DpFormHead);
}

void LibraryService::BeginSumTournamentToop(int curBout, int round) {
  fGroup* g = group();
  if (!g) return;
  CScoreSum sum(&dm_);
  sum.BeginSumTournamentToop(dm_.TroopHead, static_cast<BYTE>(curBout), static_cast<BYTE>(round), g,
                             dm_.DpFormHead, dm_.PlayerHead);
}

std::unique_ptr<CompetitionService> CreateLibraryService() {
  return std::make_unique<LibraryService>();
}
