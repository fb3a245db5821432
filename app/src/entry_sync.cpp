#include "entry_sync.h"

#include "matchedit/MainDataSever.h"
#include "netclient/exchange_control.h"
#include "platform/strings.h"
#include "platform/ui.h"
#include "webpublish/LinkVantora.h"
#include "webpublish/WairDlg.h"
#include "webpublish/WebRequest.h"
#include "platform/format.h"
#include "platform/idcard.h"

namespace {

constexpr float kDefaultRating = 1500.0f;
constexpr float kDefaultK = 25.0f;

const fGroup* CurrentGroup(const CMainDataSever& dm) {
  return dm.pSysParameter ? dm.pSysParameter->pCurGroup : nullptr;
}

bool TitlesWanted(const CMainDataSever& dm) { return dm.pSysParameter && dm.pSysParameter->under; }

// The title (when wanted) and the rating of one entrant: negative when a
// request had no reply. `titleMustAnswer` off: a title request that had none
// still goes on to the rating.
int FetchLevel(const CMainDataSever& dm, EntryPlatform& platform, player* p, int eventType,
               bool titleMustAnswer = true) {
  if (TitlesWanted(dm)) {
    const int r = platform.GetUserLevel(p->IDNumber, p->RRating, p->Native);
    if (r < 0 && titleMustAnswer) return r;
  }
  float rating = 0, k = 0;
  const int r = platform.GetRating(p->IDNumber, eventType + 1, p->SourceId, rating, k);
  if (r < 0) return r;
  p->IRating = r == 0 ? rating : kDefaultRating;
  p->K = r == 0 ? k : kDefaultK;
  return 0;
}

// The status bar's progress over `steps` steps of one.
void ShowProgress(CMainDataSever& dm, int steps) {
  dm.ProgressCtrl.SetRange(0, steps);
  dm.ProgressCtrl.SetStep(1);
  dm.ProgressCtrl.SetPos(0);
  dm.ProgressCtrl.Show(true);
}

std::string Trimmed(const std::string& s) {
  const auto b = s.find_first_not_of(" \t\r\n");
  if (b == std::string::npos) return {};
  return s.substr(b, s.find_last_not_of(" \t\r\n") - b + 1);
}

}  // namespace

std::string RatingKey(int groupId) { return pf::Format("upRating_%d", groupId); }

int DownloadEntries(CMainDataSever& dm, std::vector<DownloadedEntrant>& list, const EntryDownload& how) {
  const fGroup* g = CurrentGroup(dm);
  if (!g) return 0;
  // What the platform holds for the entrants is fetched first and nothing is
  // stored until all of it is in: the wait dialog's Cancel during the
  // fetching leaves the group as it was. The questions and the storing come
  // after, as one walk the Cancel no longer interrupts.
  struct Fetched {
    PictureBlob photo;
    bool photoArrived = false;
    bool rated = false;
  };
  std::vector<Fetched> fetched(list.size());
  const auto rates = [&](const player* p) { return how.platform && (!how.teamGroup || IsValidIdCard(p->IDNumber)); };
  for (size_t i = 0; i < list.size(); ++i) {
    if (nc::CancelRequested()) break;
    player* p = list[i].record.get();
    if (!p) continue;
    if (!list[i].photoUrl.empty() && how.fetchPhoto)
      fetched[i].photoArrived = how.fetchPhoto(list[i].photoUrl, fetched[i].photo) && fetched[i].photo.nSize > 0;
    // A name the group holds already is asked about later; its rating is
    // not the download's to fetch.
    if (rates(p) && !FindSameEntrant(dm.PlayerHead, p, how.teamGroup)) {
      if (FetchLevel(dm, *how.platform, p, g->Match.eventType, false) < 0) {
        p->IRating = kDefaultRating;
        p->K = kDefaultK;
      }
      fetched[i].rated = true;
    }
  }
  if (nc::CancelRequested()) {
    list.clear();
    return 0;
  }
  DuplicateState state;
  int last = 0, added = 0;
  for (size_t i = 0; i < list.size(); ++i) {
    DownloadedEntrant& d = list[i];
    std::unique_ptr<player> p = std::move(d.record);
    if (!p) continue;
    Fetched& f = fetched[i];
    const auto prefetched = [&f](const std::string&, PictureBlob& photo) {
      if (f.photoArrived) photo.Assign(f.photo.pData, f.photo.nSize);
      return f.photoArrived;
    };
    if (last != -1) {
      DuplicateCheck check;
      check.teamGroup = how.teamGroup;
      check.matchExists = g->doneBout >= 0;
      check.photoUrl = d.photoUrl;
      check.fetchPhoto = prefetched;
      check.ask = how.ask;
      last = FindDuplicateEntrant(dm, p.get(), state, check);
    }
    if (last != 0) continue;  // overwritten, skipped or cancelled: the record goes
    p->iType = 0;
    p->number = dm.PlayerSum + 1;
    p->ClearMembers();
    p->ClearRivals();
    if (f.photoArrived) {
      p->photo.Assign(f.photo.pData, f.photo.nSize);
      p->photo.bFlag = 1;
    }
    // Team rosters ask only for real identity numbers.
    if (!f.rated && rates(p.get()))
      if (FetchLevel(dm, *how.platform, p.get(), g->Match.eventType, false) < 0) {
        p->IRating = kDefaultRating;
        p->K = kDefaultK;
      }
    player* raw = p.get();
    if (!dm.SavePlay(raw, 0)) continue;
    p.release();  // the player list owns it now
    ++added;
    if (how.addRow) how.addRow(raw);
    if (!how.teamGroup) {
      player* found = nullptr;
      dm.AddRoop(g->ToopType, raw->troop, &dm.TroopHead, &dm.TroopTail, &found);
    }
  }
  list.clear();
  if (!how.teamGroup) dm.SetWebTB(RatingKey(g->id), 1);
  return added;
}

namespace {

// One entrant's answers, kept until every entrant has had them.
struct FetchedLevel {
  player* p = nullptr;
  std::string id;
  std::string title;
  float rating = 0, k = 0;
};

// As FetchLevel, into `out` instead of the entrant.
int FetchLevelInto(const CMainDataSever& dm, EntryPlatform& platform, player* p, const std::string& id,
                   int eventType, FetchedLevel& out) {
  out.p = p;
  out.id = id;
  out.title = p->RRating;
  if (TitlesWanted(dm)) {
    const int r = platform.GetUserLevel(id, out.title, p->Native);
    if (r < 0) return r;
  }
  float rating = 0, k = 0;
  const int r = platform.GetRating(id, eventType + 1, p->SourceId, rating, k);
  if (r < 0) return r;
  out.rating = r == 0 ? rating : kDefaultRating;
  out.k = r == 0 ? k : kDefaultK;
  return 0;
}

// Stores what was fetched; nothing after the user's Cancel.
void StoreLevels(CMainDataSever& dm, const std::vector<FetchedLevel>& levels,
                 const std::function<void(player*)>& rowChanged) {
  if (nc::CancelRequested()) return;
  for (const FetchedLevel& l : levels) {
    l.p->IDNumber = l.id;
    l.p->RRating = l.title;
    l.p->IRating = l.rating;
    l.p->K = l.k;
    dm.SavePlay(l.p, 1);
    if (rowChanged) rowChanged(l.p);
  }
}

}  // namespace

int LevelSyncIndividuals(CMainDataSever& dm, EntryPlatform& platform, const std::function<void(player*)>& rowChanged) {
  const fGroup* g = CurrentGroup(dm);
  if (!g || g->Match.eventType > 4) return -1;
  int rows = 0;
  for (player* p = dm.PlayerHead; p; p = p->next) ++rows;
  ShowProgress(dm, rows);
  // The answers are stored once all are in, so that the wait dialog's
  // Cancel leaves every entrant as it was.
  std::vector<FetchedLevel> levels;
  bool answered = true;
  for (player* p = dm.PlayerHead; p && answered; p = p->next) {
    if (nc::CancelRequested()) break;
    dm.ProgressCtrl.StepIt();
    const std::string id = Trimmed(p->IDNumber);
    if (id.empty()) continue;
    FetchedLevel l;
    if (FetchLevelInto(dm, platform, p, id, g->Match.eventType, l) < 0) {
      answered = false;  // no reply: the key stays unset
      break;
    }
    levels.push_back(std::move(l));
  }
  StoreLevels(dm, levels, rowChanged);
  dm.ProgressCtrl.Show(false);
  if (answered && !nc::CancelRequested()) dm.SetWebTB(RatingKey(g->id), 1);
  return 0;
}

int LevelSyncTeams(CMainDataSever& dm, EntryPlatform& platform, const std::function<void(player*)>& rowChanged) {
  const fGroup* g = CurrentGroup(dm);
  if (!g || g->Match.eventType > 4) return -1;
  ShowProgress(dm, dm.PlayerSum);
  std::vector<FetchedLevel> levels;
  bool anyFailed = false;
  for (player* t = dm.TroopHead; t && !nc::CancelRequested(); t = t->next)
    for (diskplaer* d = t->MemberHead; d; d = d->next) {
      player* m = d->pPlayer;
      if (!m) continue;
      dm.ProgressCtrl.StepIt();
      FetchedLevel l;
      if (FetchLevelInto(dm, platform, m, m->IDNumber, g->Match.eventType, l) < 0) {
        anyFailed = true;
        break;  // on with the next team
      }
      levels.push_back(std::move(l));
    }
  StoreLevels(dm, levels, rowChanged);
  dm.ProgressCtrl.Show(false);
  // Synchronised only when every team had its answers.
  if (!anyFailed && !nc::CancelRequested()) dm.SetWebTB(RatingKey(g->id), 1);
  return 0;
}

namespace {

class LinkEntryPlatform : public EntryPlatform {
 public:
  explicit LinkEntryPlatform(CMainDataSever* dm) : link_(dm, false) {}
  int GetUserLevel(const std::string& idNumber, std::string& title, const std::string& native) override {
    std::string unused = native;
    return link_.getUserLevel(idNumber, title, unused, 2, true);
  }
  int GetRating(const std::string& idNumber, int eventType, int sourceId, float& rating, float& k) override {
    int K = static_cast<int>(k);
    const int r = link_.getRating(idNumber, eventType, sourceId, &rating, &K, true);
    k = static_cast<float>(K);
    return r;
  }

 private:
  CLinkVantora link_;
};

struct LevelSyncJob {
  CMainDataSever* dm;
  bool teams;
  int result = 0;
  static int Run(void* arg) {
    auto* job = static_cast<LevelSyncJob*>(arg);
    auto platform = MakeLinkEntryPlatform(job->dm);
    job->result = job->teams ? LevelSyncTeams(*job->dm, *platform) : LevelSyncIndividuals(*job->dm, *platform);
    return job->result;
  }
};

}  // namespace

std::unique_ptr<EntryPlatform> MakeLinkEntryPlatform(CMainDataSever* dm) {
  return std::make_unique<LinkEntryPlatform>(dm);
}

int RunLevelSync(CMainDataSever* dm, bool teams, QWidget* parent) {
  if (!dm || !dm->pSysParameter) return 0;
  // Ratings go by identity number: the team roster asks whether or not the
  // event is on the platform.
  if (!teams && dm->pSysParameter->event_id == 0) {
    ui::MessageBox(pf::LoadStr(261));
    return 0;
  }
  LevelSyncJob job{dm, teams};
  CWairDlg wait(264, &LevelSyncJob::Run, &job, parent);
  wait.DoModal();
  return job.result;
}
