/*
 * Gives the tests a controlled outside world: files on disk, dialogs that answer at once, and a
 * sheet that only remembers. ProgramDir must exist before WriteTables runs, and both must come
 * before a page is filled from the tables. The two fakes work through public fields: a test sets
 * the answers first, lets the page call in, then reads what was recorded. The one thing shared
 * across objects is the process environment, so two ProgramDir lives must not overlap.
 */
#pragma once
// Shared pieces of the settings-page tests: a program folder of their own
// with the shipped tables they need, and fakes of the option dialogs and the
// wizard sheet.
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include "eventsetup/PageHosts.h"
#include "platform/folders.h"
#include "test_support.h"

namespace settingstest {

// Points TAVRIX_PROGRAM_DIR at a fresh folder for the life of the object.
class ProgramDir {
 public:
  ProgramDir() : dir_(pf::test::MakeTempDir("prog")) { setenv("TAVRIX_PROGRAM_DIR", dir_.c_str(), 1); }
  // Removes the variable and does not put an earlier value back.
  ~ProgramDir() { unsetenv("TAVRIX_PROGRAM_DIR"); }
  // Binary mode keeps the line ends as given. The stream is a temporary, so the file is closed and
  // complete when the call returns.
  void Write(const std::string& name, const std::string& text) const {
    std::ofstream(pf::JoinPath(dir_, name), std::ios::binary) << text;
  }
  const std::string& Dir() const { return dir_; }

 private:
  std::string dir_;
};

// Movement, Howell and card-form tables as the page reads them.
inline void WriteTables(const ProgramDir& prog) {
  // X9 stands between two D sections so that a test can see it left out of the team movements.
  prog.Write("Dks.ini", "[D8-4]\nr1=1\n[X9]\nr1=1\n[D6-3]\nr1=1\n");
  prog.Write("HOWELLMOVEMENT.ini", "[H-10]\nr1=1\n[H-8]\nr1=1\n");
  prog.Write("PkScoreM.ini", "[Form0]\nname=甲表\n[Form1]\nname=乙表\n[Form2]\nname=丙表\n");
}

// Option dialogs that record what they were given and answer as told.
class FakeDialogs : public es::PageDialogs {
 public:
  // Set to false to play a cancelled dialog: the input is still recorded, but the caller's value
  // is left untouched.
  bool accept = true;
  es::ArrangeOptions arrangeIn, arrangeOut;
  es::RankingOptions rankingIn, rankingOut;
  es::RuleSetValues ruleSet;
  // The -1 here and below marks a dialog that was not opened, since 0 could be a real argument.
  int colourPlayers = -1;
  std::string colourLayout;
  int cardForm = -1;
  int upPointsRounds = -1;
  int upPointsCalls = 0;

  // Every dialog counts as installed, so a test that needs one absent leaves the dialogs pointer
  // unset.
  bool HasArrangeOptions() const override { return true; }
  bool HasTeamColours() const override { return true; }
  bool HasCardScoreTable() const override { return true; }
  bool HasRuleSets() const override { return true; }
  bool HasRankingOptions() const override { return true; }
  bool HasUpPoints() const override { return true; }

  bool ArrangeOptionsDialog(es::ArrangeOptions& v) override {
    // v is both input and result, so it is copied before the answer overwrites it.
    arrangeIn = v;
    if (accept) v = arrangeOut;
    return accept;
  }
  bool TeamColoursDialog(int players, std::string& layout) override {
    colourPlayers = players;
    if (accept) layout = colourLayout;
    return accept;
  }
  void CardScoreTableDialog(int form) override { cardForm = form; }
  bool RuleSetDialog(CMainDataSever*, es::RuleSetValues& out) override {
    if (accept) out = ruleSet;
    return accept;
  }
  bool RankingOptionsDialog(int, es::RankingOptions& v) override {
    rankingIn = v;
    if (accept) v = rankingOut;
    return accept;
  }
  bool UpPointsDialog(int rounds, CListEx<BoutUpPoints*>&) override {
    upPointsRounds = rounds;
    ++upPointsCalls;
    return accept;
  }
};

class FakeSheet : public es::WizardSheet {
 public:
  es::WizardKind kind = es::WizardKind::NewGroup;
  std::string caption;
  int buttons = 0;
  int flags = 0;
  int activePage = -1;
  // -1 means nothing was handed over; the tests expect 0 as a real value for some of these.
  int handToop = -1, handBp = -1, handCtx = -1, handRounds = -1;
  int ruleSetsApplied = 0;
  bool finished = false;

  es::WizardKind Kind() const override { return kind; }
  void SetCaption(const std::string& c) override { caption = c; }
  void SetWizardButtons(int b) override { buttons = b; }
  int FollowPageFlags() const override { return flags; }
  // Flags stored by one page are what FollowPageFlags returns to the next, as in a real run
  // through the wizard.
  void SetFollowPageFlags(int f) override { flags = f; }
  void HandOverRanking(int toop, int bp, int ctx, int rounds) override {
    handToop = toop;
    handBp = bp;
    handCtx = ctx;
    handRounds = rounds;
  }
  void ApplyRuleSet(const es::RuleSetValues&) override { ++ruleSetsApplied; }
  void SetActivePage(int index) override { activePage = index; }
  void Finish() override { finished = true; }
};

}  // namespace settingstest
