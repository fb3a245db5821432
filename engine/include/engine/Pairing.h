#pragma once
// What every pairer of the engine shares: the pre-set pairing entries of a
// round, the bye placeholder, the met-before and had-a-bye tests, the reset
// of the round record every pairer writes, and the frame of a pairer that
// runs on a worker thread behind the progress dialog (or headless, on the
// calling thread, with the same algorithm).
#include <atomic>
#include <string>

#include "engine/export.h"
#include "matchedit/player.h"
#include "platform/ui.h"

class CTextProgressCtrl;

// One entry of a round's pre-set pairing list, as the pairing-scheme dialog
// builds it. The list does not own the entrants.
struct Prefabricate {
  enum Kind { Forced = 1, Forbidden = 2, PreferredBye = 3, Withdrawn = 4 };
  player* pFirst = nullptr;   // the entrant the entry is about
  player* pSecond = nullptr;  // the other entrant of a forced or forbidden pairing
  int type = 0;               // Kind
};

namespace pairing {

// The score the classic and old points-system pairers give the bye
// placeholder, so that it sorts below every real score group.
constexpr float kNullScore = -10000.0f;
// The same for the new points-system and window-exchange pairers.
constexpr float kNullScoreNew = -1000.0f;
// Scores closer than this are equal.
constexpr float kScoreEps = 0.000001f;

// `text` without its blanks (spaces, tabs and full-width spaces), as names
// typed by organisers are compared.
SUM_API std::string WithoutBlanks(const std::string& text);

// True for the entrant that stands for a bye: its name with every blank
// removed is "轮空".
SUM_API bool IsNullPlayer(const player* p);

// The `troop` text of an entrant without a team (string 272).
SUM_API const std::string& NoTeamText();

// Two entrants of one team: both have a team and it is the same.
SUM_API bool SameTeam(const player* a, const player* b, const std::string& noTeam);

// Which rounds the met-before test passes over.
enum class MeetRule {
  Classic,  // a round in which either entrant sat out (result 5)
  Old,      // a round in which both sat out
};

// Whether `a` and `b` were seated at one table in a round before `bout`.
// With `waiverSkip` (the group's bWaiverCp, old rule only) a round in which
// both results lie in 4..6 does not count either.
SUM_API bool HaveMet(const player* a, const player* b, int bout, MeetRule rule,
                     bool waiverSkip = false);

// Whether `p` has had a bye in a round before `bout`: `rival` 1, or 1 or 2
// when `tcNull` (a bye after the opponent's forfeit counts) is set.
SUM_API bool CheckNull(const player* p, int bout, bool tcNull);

// Clears what a pairer writes into the round record of the round being
// paired (table, side, bye kind, float mark, score, game points, fouls) and
// gives the team members of a team record boards 1..n with their result
// fields cleared. `result` is left to the caller.
SUM_API void ResetRoundRecord(player* p);

// The value the colour rules compare when no balance-only setting applies:
// whichever of colour balance and colour run has the larger magnitude (the
// run on equal magnitudes); the balance alone with `xhBalance`.
SUM_API int ColourValue(const player* p, bool xhBalance);

}  // namespace pairing

// Where a pairer's progress and status line go. Headless runs send progress
// to the shared status-bar control; the progress dialog hands both to its UI
// thread.
class SUM_API PairingReport {
 public:
  virtual ~PairingReport();
  virtual void Progress(const ui::ProgressEvent& e) = 0;
  virtual void Status(const std::string& text) = 0;
};

// Progress of a pairer, to its report when one is set, else to the progress
// control the caller gave (may be null).
class SUM_API CPairingProgress {
 public:
  CTextProgressCtrl* pProgress = nullptr;
  PairingReport* pReport = nullptr;

 protected:
  void ProgressRange(int lo, int hi);
  void ProgressStep(int step);
  void ProgressPos(int pos);
  void ProgressStepIt();
  void ProgressShow(bool show);
  void StatusText(const std::string& text);

 private:
  void Send(const ui::ProgressEvent& e);
};

// How a points-system pairer's run ended, for its caller to report: the
// organiser's abort, or the pairer's own finding that its round still holds
// repeat meetings or second byes it cannot show to be the fewest possible.
enum class PairStop {
  None,        // every rule kept, or what is left is the fewest possible
  Aborted,     // the abort button: the rest was seated without the rules
  Unresolved,  // repeats or second byes left, not shown to be the fewest
};

// A pairer that runs behind the progress dialog. Its whole run is
// ThreadAnimation(); the dialog's abort button sets the stop flag, which the
// pairer polls and answers by finishing quickly with every entrant placed.
// How a run ended is the caller's to report (Ended()).
class SUM_API CArrangedPairer : public CPairingProgress {
 public:
  virtual ~CArrangedPairer();

  // Set by the abort button (UI thread), read by the worker.
  std::atomic<unsigned char> bStop{0};

  // The whole run.
  virtual void ThreadAnimation() = 0;
  // Whether the dialog shows the hint to abort and fall back to the old
  // algorithm (the new points-system pairer only).
  virtual bool ShowsAbortHint() const { return false; }

  // Headless entry: the same run on the calling thread, without a dialog.
  // Returns true, as the dialog entry does; an abort shows only in bStop.
  bool Run();
  // Dialog entry: runs the pairer on a worker thread behind the modal
  // progress dialog (needs a QApplication). Returns true.
  bool CreateDisk();

  bool Stopped() const { return bStop.load(std::memory_order_relaxed) != 0; }

  // How the last run ended (an abort first), and the repeat meetings and
  // second byes its round holds when it did not end with PairStop::None.
  PairStop Ended() const { return Stopped() ? PairStop::Aborted : unresolved_ ? PairStop::Unresolved : PairStop::None; }
  int RepeatsLeft() const { return repeatsLeft_; }
  int SecondByesLeft() const { return secondByesLeft_; }

 protected:
  // What the round holds as the run ends; `unresolved` when the pairer
  // could not show that no pairing of its entrants holds fewer.
  void SetLeft(int repeats, int secondByes, bool unresolved) {
    repeatsLeft_ = repeats;
    secondByesLeft_ = secondByes;
    unresolved_ = unresolved;
  }

 private:
  bool unresolved_ = false;
  int repeatsLeft_ = 0;
  int secondByesLeft_ = 0;
};
