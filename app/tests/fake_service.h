/*
 * Lets tests drive the frame and jobs without a real competition file. A test fills `files`, and
 * opening then runs OpenCandidate, AdoptCandidate, LoadCompetition, moving a path from `candidate`
 * to `path` and its group state into `group`. The calculation calls compute nothing and just leave
 * a log line, which tests read through Log or Count. The mutex covers the log alone, not the
 * public state.
 */
#pragma once
// A scripted competition service: files it can open, the state of the
// current group, and a log of every call the frame and the jobs make.
#include <map>
#include <mutex>
#include <string>
#include <vector>

#include "competition_service.h"
#include "platform/format.h"

class FakeService : public CompetitionService {
 public:
  struct File {
    // False makes OpenCandidate fail just as it does for a path that is not listed.
    bool openable = true;
    GroupState group;
  };
  std::map<std::string, File> files;
  GroupState group;
  bool loaded = false;
  int curBout = 0;
  std::string path, candidate;

  // Returns a copy, so a test can walk it while jobs go on logging.
  std::vector<std::string> Log() const {
    std::lock_guard<std::mutex> l(mu_);
    return log_;
  }
  void ClearLog() {
    std::lock_guard<std::mutex> l(mu_);
    log_.clear();
  }
  int Count(const std::string& prefix) const {
    std::lock_guard<std::mutex> l(mu_);
    int n = 0;
    // Matches at position 0 only, and as plain text: "SetPlayReseat 3" also counts "SetPlayReseat
    // 31 2".
    for (const auto& s : log_) n += s.rfind(prefix, 0) == 0;
    return n;
  }

  std::string FilePath() const override { return path; }
  std::string FileName() const override {
    size_t p = path.find_last_of('/');
    return p == std::string::npos ? path : path.substr(p + 1);
  }
  bool OpenCandidate(const std::string& p, bool) override {
    // Logged before the lookup, so failed attempts show up too. A failure leaves `candidate` and
    // `path` as they were.
    add("OpenCandidate " + p);
    auto it = files.find(p);
    if (it == files.end() || !it->second.openable) return false;
    candidate = p;
    return true;
  }
  void AdoptCandidate() override {
    add("AdoptCandidate " + candidate);
    path = candidate;
    candidate.clear();
  }
  void InitSettings() override { add("InitSettings"); }
  void LoadCompetition() override {
    add("LoadCompetition " + path);
    loaded = !path.empty();
    // Copies the scripted state, so later changes to `group` do not reach `files` and a reload
    // resets them. A path not in the map gets a default entry.
    if (loaded) group = files[path].group;
  }
  bool HasCompetition() const override { return loaded; }
  GroupState CurrentGroup() const override { return group; }
  int RecordGroupId() const override { return group.id; }
  void SetCurrentGroupDoneBout(int d) override {
    add(pf::Format("doneBout=%d", d));
    group.doneBout = d;
  }
  int CurBout() const override { return curBout; }
  // The rounds with results, when a test sets them; else every created round.
  int StandingsRounds() const override {
    return standingsRounds > 0 ? standingsRounds : CompetitionService::StandingsRounds();
  }
  int standingsRounds = 0;
  void SetPlayReseat(int id, int round) override { add(pf::Format("SetPlayReseat %d %d", id, round)); }
  void SetStirplayer(int round, bool) override {
    add(pf::Format("SetStirplayer %d", round));
    // Later CurBout() calls see this round, as if the entrants had been loaded for it.
    curBout = round;
  }
  void SaveAllPlay(int mode) override { add(pf::Format("SaveAllPlay %d %s", mode, path.c_str())); }
  void DelAllBoutField() override { add("DelAllBoutField"); }
  void BeginSum(EntrantList main, int cur, int round, bool members) override {
    add(pf::Format("BeginSum %s cur=%d round=%d members=%d", main == EntrantList::Teams ? "teams" : "players",
                   cur, round, members ? 1 : 0));
  }
  void BeginEliminate(EntrantList l) override {
    add(std::string("BeginEliminate ") + (l == EntrantList::Teams ? "teams" : "players"));
  }
  void SumMp(bool store) override { add(store ? "SumMp" : "SumMp unstored"); }
  void BeginPkpfCompostMc() override { add("BeginPkpfCompostMc"); }
  // The line also starts with "BeginSum", so a count of BeginSum calls needs the prefix "BeginSum
  // " with its space.
  void BeginSumTournamentToop(int cur, int round) override {
    add(pf::Format("BeginSumTournamentToop cur=%d round=%d", cur, round));
  }

 private:
  // Takes mu_ itself, and std::mutex is not recursive, so never call it with the lock held.
  void add(const std::string& s) const {
    std::lock_guard<std::mutex> l(mu_);
    log_.push_back(s);
  }
  mutable std::mutex mu_;
  mutable std::vector<std::string> log_;
};
