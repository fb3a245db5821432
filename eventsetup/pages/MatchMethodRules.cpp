// The match-method page's rules: system catalogue, team kinds, presets and the
// pages that follow.
#include "eventsetup/MatchMethodRules.h"

#include "PageStrings.h"
#include "platform/folders.h"
#include "platform/format.h"
#include "platform/profile.h"
#include "platform/strings.h"

namespace es {

using namespace mm;

namespace {

// Each row groups six control ids, so ShowRows can show or hide them together.
const int kRow1[] = {kRow1Win, kRow1Draw, kRow1Loss, kVictory, kDeuce, kFail};
const int kRow2[] = {kRow2Win, kRow2Draw, kRow2Loss, kVictoryH, kDeuceH, kFailH};
const int kRow3[] = {kRow3Win, kRow3Draw, kRow3Loss, kVictoryC, kDeuceC, kFailC};
// The position in this array is the value kept in bTmcType, so the order must not change.
const int kColourRadios[] = {kColourSame, kColourCross, kColourOrder};

std::string ProgramFile(const char* name) { return pf::JoinPath(GetProgramDir(), name); }

int ReadInt(const ControlState& c) { return static_cast<int>(pf::ParseInt(c.text)); }
float ReadFloat(const ControlState& c) { return static_cast<float>(pf::ParseDouble(c.text)); }

}  // namespace

// Builds the lists and default visibility without a record; FillFromRecord adds the group's values
// later.
MatchMethodRules::MatchMethodRules(Form form) : form_(form) {
  // The lists as the page's template holds them.
  state.SetItems(kSystem, SplitStr(kStrSystems));
  state.SetItems(kGameType, SplitStr(kStrGameTypes));
  state.SetItems(kTeamKind, SplitStr(kStrTemplateTeamKinds));
  std::vector<std::string> icons;
  SplitString(icons, pf::LoadStr(kStrColourIcons), ',');
  state.SetItems(kColourIcon, icons);
  state.SetItems(kKnockout, SplitStr(kStrKnockoutRounds));
  state.Hide(kKnockoutLabel);
  state.Hide(kKnockout);
  state.Check(kOneGame);
  if (form_ == Form::Dialog) {
    state.SetItems(kTeamKind, SplitStr(kStrTeamKinds));
    state.Hide(kRuleSet);
  }
  UpdateDialogButtons();
}

// Dialogs set on this page win over the shared default. The result can be null, so callers test it
// first.
PageDialogs* MatchMethodRules::Dialogs() const { return dialogs ? dialogs : DefaultPageDialogs(); }

// Without a dialog host all four buttons are disabled. FillFromRecord repeats this, so a host set
// after construction is picked up.
void MatchMethodRules::UpdateDialogButtons() {
  PageDialogs* d = Dialogs();
  state.Enable(kArrangeOptions, d && d->HasArrangeOptions());
  state.Enable(kCustomColours, d && d->HasTeamColours());
  state.Enable(kCardDetails, d && d->HasCardScoreTable());
  state.Enable(kRuleSet, d && d->HasRuleSets());
}

void MatchMethodRules::SelectOneGame() {
  state.Check(kOneGame, true);
  state.Check(kTwoGames, false);
}

// Sets the visibility of all three rows at once; a caller that wants a row left alone passes its
// current visibility.
void MatchMethodRules::ShowRows(bool first, bool second, bool match) {
  for (int id : kRow1) state.Show(id, first);
  for (int id : kRow2) state.Show(id, second);
  for (int id : kRow3) state.Show(id, match);
}

void MatchMethodRules::HideMatchRow() {
  for (int id : kRow3) state.Hide(id);
}

// The dialog passes flags on at once, or drops them when postFlags is unset; the wizard keeps them
// in followFlags_.
void MatchMethodRules::SetFlags(int flags) {
  if (form_ == Form::Dialog) {
    if (postFlags) postFlags(flags);
    return;
  }
  followFlags_ = flags;
}

// Leaves only positions 0 to 2. A stored system of 3 or more then finds no entry, and
// FillFromRecord falls back to 0.
void MatchMethodRules::RestrictSystemList() {
  state.SetItems(kSystem, {pf::LoadStr(kStrPointsSystem), pf::LoadStr(kStrRoundRobin),
                           pf::LoadStr(kStrDoubleRoundRobin)});
}

// Loads the record into the controls, then runs the change handlers to settle visibility. It also
// corrects the record itself: jusum, eventType, iThs and, through FillCardTableList, pkScore.
void MatchMethodRules::FillFromRecord() {
  if (!record) return;
  UpdateDialogButtons();
  MatchMethodRecord& r = *record;
  // Colour order and games per pairing.
  int order = r.bTmcType <= 2 ? r.bTmcType : 0;
  // Exactly one radio ends up checked; a stored bTmcType of 7 gives order 0 and checks the first.
  for (int i = 0; i < 3; ++i) state.Check(kColourRadios[i], i == order);
  state.Check(kOneGame, r.Multibureau == 0);
  state.Check(kTwoGames, r.Multibureau != 0);

  // A card-game team group can only move among the points system and the round robins.
  if (!newGroup && r.ToopType > 1) RestrictSystemList();

  // Drops jusum where the system cannot use it: system 3 clears it, system 2 keeps it, and 0 or 1
  // clear it only for a team group. Systems 5 and 6 are skipped because OnSystemChanged unchecks
  // the box for them.
  if (r.BpType != 5 && r.BpType != 6) {
    if (r.BpType > 2 || ((r.BpType == 0 || r.BpType == 1) && r.BsType != 0 && r.ToopType > 0))
      r.jusum = 0;
  }
  state.Select(kSystem, r.BpType);
  // Select leaves -1 for a position outside the list, so an unknown system becomes the first one.
  if (state.Sel(kSystem) < 0) state.Select(kSystem, 0);

  // Zero or more in doneBout locks the system, colour order, game count and jusum; a negative
  // value leaves them open and hides the rescore box.
  if (r.doneBout >= 0) {
    for (int id : {kSystem, kColourSame, kColourCross, kColourOrder, kOneGame, kTwoGames, kJusum})
      state.Enable(id, false);
  } else {
    state.Hide(kRescoreAll);
  }
  if (form_ == Form::Dialog) state.Hide(kRescoreAll);

  state.Select(kColourIcon, r.bXhIco);
  // A negative type is replaced in the record too, so the list shows position 1.
  if (r.eventType < 0) r.eventType = 1;
  state.Select(kGameType, r.eventType);

  state.Check(kTeam, r.BsType != 0);
  state.Check(kCoachNo, r.CoachNo != 0);

  // A team has at least two players, and kind 2 has exactly two whatever was stored.
  if (r.iThs < 2) r.iThs = 2;
  if (r.ToopType == 2) {
    r.iThs = 2;
    state.SetText(kPlayers, "");
  } else {
    // Every other kind shows the players per team, an individual group too.
    state.SetText(kPlayers, pf::Format("%d", r.iThs));
  }

  // An existing group keeps its kind of event. Systems 5 and 6 lock the system but leave the
  // movement list open until doneBout reaches 0; the other systems lock the list instead.
  if (!newGroup) {
    if (r.ToopType > 0) state.Enable(kTeam, false);
    if (r.BpType == 5 || r.BpType == 6) {
      state.Enable(kSystem, false);
      if (r.doneBout >= 0) {
        state.Enable(kTeamKind, false);
        if (form_ == Form::Dialog && r.BpType == 6) state.Enable(kCardForm, false);
      }
    } else {
      state.Enable(kTeamKind, false);
    }
  }

  state.Check(kJusum, r.jusum != 0);

  // The handlers read the team, jusum and game count boxes, so those must be set before this call.
  // OnSystemChanged also rebuilds the team-kind list that OnTeamKindChanged reads.
  OnSystemChanged();
  OnTeamKindChanged();
  if (form_ == Form::Wizard) FillCardTableList();
  OnTeamKindChanged();

  state.SetText(kRounds, pf::Format("%d", r.Bout));
  const float pts[] = {r.victory, r.deuce, r.fail, r.victory_h, r.deuce_h, r.fail_h,
                       r.victory_c, r.deuce_c, r.fail_c};
  const int edits[] = {kVictory, kDeuce, kFail, kVictoryH, kDeuceH, kFailH, kVictoryC, kDeuceC, kFailC};
  // The %g format drops trailing zeros, so 2 shows as "2" and 0.5 as "0.5".
  for (int i = 0; i < 9; ++i) state.SetText(edits[i], pf::Format("%g", static_cast<double>(pts[i])));
}

// Copies the controls back to the record and returns 1 in every case, even without a record. The
// card table is not stored here, since OnCardFormChanged writes pkScore at once.
int MatchMethodRules::StoreToRecord() {
  if (!record) return 1;
  MatchMethodRecord& r = *record;
  int s = state.Sel(kSystem);
  int c = state.Sel(kTeamKind);
  // In systems 5 and 6 the team-kind list holds movements, so its position picks a section name
  // for sTrxh and is not a team kind.
  if (s == 5 || s == 6) {
    r.BpType = static_cast<short>(s);
    r.ToopType = 1;
    // With no movement chosen (a missing or empty table) the stored one stays.
    if (c >= 0 && c < static_cast<int>(sections_.size())) r.sTrxh = sections_[static_cast<size_t>(c)];
  } else {
    // No selection (-1) is stored as 0.
    r.BpType = static_cast<short>(s < 0 ? 0 : s);
    r.ToopType = static_cast<short>(c < 0 ? 0 : c);
  }
  r.BsType = state.Checked(kTeam) ? 1 : 0;
  r.iThs = ReadInt(state[kPlayers]);
  r.CoachNo = state.Checked(kCoachNo) ? 1 : 0;
  // With no radio checked the stored colour order stays.
  for (int i = 0; i < 3; ++i)
    if (state.Checked(kColourRadios[i])) r.bTmcType = static_cast<unsigned char>(i);
  r.Multibureau = state.Checked(kTwoGames) ? 1 : 0;
  int icon = state.Sel(kColourIcon);
  r.bXhIco = static_cast<unsigned char>(icon < 0 ? 0 : icon);
  int type = state.Sel(kGameType);
  r.eventType = type < 0 ? 0 : type;
  r.Bout = ReadInt(state[kRounds]);
  r.jusum = state.Checked(kJusum) ? 1 : 0;

  r.victory = ReadFloat(state[kVictory]);
  r.deuce = ReadFloat(state[kDeuce]);
  r.fail = ReadFloat(state[kFail]);
  r.victory_h = ReadFloat(state[kVictoryH]);
  r.deuce_h = ReadFloat(state[kDeuceH]);
  r.fail_h = ReadFloat(state[kFailH]);
  r.victory_c = ReadFloat(state[kVictoryC]);
  r.deuce_c = ReadFloat(state[kDeuceC]);
  r.fail_c = ReadFloat(state[kFailC]);

  r.bReScoreAll = state.Checked(kRescoreAll) ? 1 : 0;
  return 1;
}

// Resets visibility to a common base, rebuilds the team-kind list, applies the system's own
// settings and ends in OnTeamKindChanged. The order matters, as each step overrides the one
// before.
void MatchMethodRules::OnSystemChanged() {
  if (!record) return;
  MatchMethodRecord& r = *record;
  int s = state.Sel(kSystem);
  // An existing individual or members'-total group cannot become a team match or a Howell event.
  if (r.ToopType == 0 && !newGroup && (s == 5 || s == 6)) {
    // Puts the stored system back and leaves before any control has been changed.
    state.Select(kSystem, r.BpType);
    return;
  }
  state.ShowAll({kRoundsLabel, kRounds, kArrangeOptions}, false);
  state.ShowAll({kTeam, kTeamKind, kPointsFrame, kColourIcon, kColourLabel});
  // The third row keeps its present visibility here; the jusum handling decides it.
  ShowRows(true, true, state.Visible(kVictoryC));
  state.ShowAll({kDealsLabel, kCardDetails, kCardForm, kJusum}, false);
  // Systems 5 and 6 disable the team box, so a new group that moves on to another system needs it
  // enabled again.
  if (newGroup) {
    state.Enable(kTeamKind);
    state.Enable(kTeam);
  }
  if (form_ == Form::Wizard && sheet) sheet->SetWizardButtons(kWizBack | kWizNext);

  // Only systems 0 and 1 offer the choice of one or two games, and jusum goes with two games.
  if (s > 1) {
    state.ShowAll({kOneGame, kTwoGames}, false);
  } else {
    state.ShowAll({kOneGame, kTwoGames});
    if (state.Checked(kTwoGames)) state.Show(kJusum);
  }

  if (s == 5 || s == 6) {
    if (s == 5) {
      LoadTeamMovementList();
    } else {
      LoadHowellList();
      state.Select(kGameType, kGameCards);
      state[kPlayers].readOnly = true;
      state.SetText(kPlayers, "2");
      FillCardTableList();
    }
    // Looks up the stored movement by its full section name; with no match the first entry, chosen
    // by LoadSections, stays selected.
    if (!r.sTrxh.empty())
      for (size_t i = 0; i < sections_.size(); ++i)
        if (sections_[i] == r.sTrxh) state.Select(kTeamKind, static_cast<int>(i));
  } else {
    // Rebuilt for every other system, because the list may still hold movements from 5 or 6. The
    // selection comes from the record, not from what was last picked on the page.
    state.SetItems(kTeamKind, SplitStr(kStrTeamKinds));
    // A stored kind beyond the three of the list (the free-team card game)
    // shows as the card-game kind, so storing never writes a missing position.
    int kind = r.ToopType;
    if (kind > state.Count(kTeamKind) - 1) kind = state.Count(kTeamKind) - 1;
    state.Select(kTeamKind, kind < 0 ? 0 : kind);
  }

  int c = state.Sel(kTeamKind);
  switch (s) {
    case 0:
      state.ShowAll({kRoundsLabel, kRounds, kArrangeOptions});
      break;
    case 2:
      if (c != 1) state.Show(kJusum);
      break;
    case 3:
    case 4:
      // Systems 3 and 4 have no team match: the box is cleared and kind 0 selected, so
      // StoreToRecord saves BsType and ToopType as 0.
      state.ShowAll({kTeam, kPointsFrame}, false);
      ShowRows(false, false, state.Visible(kVictoryC));
      state.Check(kJusum, false);
      state.Select(kTeamKind, 0);
      state.Check(kTeam, false);
      state.ShowAll({kTeamKind, kColourIcon, kColourLabel}, false);
      state.Select(kColourIcon, kColourNone);
      break;
    case 5:
      // The box must be checked before OnTeamKindChanged runs, which would otherwise reset the
      // chosen movement to the first.
      state.Check(kTeam);
      state.Enable(kTeam, false);
      state.Check(kJusum, false);
      break;
    case 6:
      state.ShowAll({kPlayersLabel, kPlayers});
      state.Check(kTeam);
      state.Enable(kTeam, false);
      state.Check(kJusum, false);
      state.Hide(kPointsFrame);
      ShowRows(false, false, state.Visible(kVictoryC));
      state.ShowAll({kDealsLabel, kCardForm});
      break;
    default:
      break;
  }
  // Comes after the switch so that it overrides the rounds shown for system 0.
  if (hideRounds) state.ShowAll({kRoundsLabel, kRounds}, false);
  OnTeamKindChanged();
}

// Sorts the page into fixed boards, card-game team or the rest, sets the matching controls and
// reports through SetFlags which pages follow.
void MatchMethodRules::OnTeamKindChanged() {
  if (!record) return;
  MatchMethodRecord& r = *record;
  int s = state.Sel(kSystem);
  if (state.Checked(kTeam)) {
    state.Show(kTeamKind);
  } else {
    // Without a team match only kind 0 is valid, so a hidden list cannot leave another kind to be
    // stored.
    state.Select(kTeamKind, 0);
    state.Hide(kTeamKind);
  }
  if (r.doneBout >= 0 && (form_ == Form::Wizard || s != 6)) state.Show(kRescoreAll);
  int c = state.Sel(kTeamKind);

  // Systems 5 and 6 are excluded because there position 1 is the second movement, not the
  // fixed-board kind.
  if (c == 1 && s != 5 && s != 6) {  // fixed boards
    state.ShowAll({kOneGame, kTwoGames}, false);
    SelectOneGame();
    state.ShowAll({kPlayersLabel, kPlayers, kCoachNo});
    // Undoes the read-only state that the card-game branch and system 6 put on this edit.
    state[kPlayers].readOnly = false;
    state.ShowAll({kColourSame, kColourCross, kColourOrder, kCustomColours});
    state.Check(kJusum, false);
    state.Hide(kJusum);
    ShowRows(true, true, true);
    state.ShowAll({kCardDetails, kCardForm}, false);
    if (form_ == Form::Dialog)
      SetFlags(kFollowMemberRanking);
    else
      SetFlags(kFollowMemberRanking | (s == 0 ? kFollowWithdrawal : 0));
    return;
  }

  int flags = 0;
  // The limit of 4 keeps movement positions of 2 and above in systems 5 and 6 out of this branch.
  if (c >= 2 && s <= 4) {  // card-game team
    state.ShowAll({kOneGame, kTwoGames}, false);
    SelectOneGame();
    state.ShowAll({kPlayersLabel, kPlayers});
    state.Hide(kCoachNo);
    state[kPlayers].readOnly = true;
    state.SetText(kPlayers, "2");
    state.ShowAll({kColourSame, kColourCross, kColourOrder, kCustomColours}, false);
    state.Check(kJusum, false);
    state.Hide(kJusum);
    ShowRows(false, false, false);
    state.Hide(kRescoreAll);
    state.Select(kGameType, kGameCards);
    if (form_ == Form::Wizard) state.Select(kColourIcon, kColourCards);
    state.ShowAll({kCardDetails, kCardForm});
    FillCardTableList();
    if (s == 0) flags |= kFollowWithdrawal;
  } else {
    if (s < 2) state.ShowAll({kOneGame, kTwoGames});
    state.ShowAll({kCoachNo, kColourSame, kColourCross, kColourOrder, kCustomColours}, false);
    // System 6 keeps the players and card table controls that OnSystemChanged has just shown.
    if (s != 6) {
      state.ShowAll({kPlayersLabel, kPlayers}, false);
      ShowRows(true, true, state.Visible(kVictoryC));
      state.ShowAll({kCardDetails, kCardForm}, false);
    }
    if (s == 0) flags |= kFollowWithdrawal;
    if (!state.Checked(kJusum)) HideMatchRow();
    if (s == 2) state.Show(kJusum);
    // Systems 5 and 6 return with one fixed flag each, so the general team flag below is not
    // added.
    if (s == 5) {
      SetFlags(kFollowMemberRanking);
      return;
    }
    if (s == 6) {
      SetFlags(kFollowTeamRanking);
      return;
    }
  }
  // System 0 with the team box checked and kind 0 gives kFollowWithdrawal and kFollowTeamRanking
  // together.
  if (state.Checked(kTeam)) flags |= kFollowTeamRanking;
  SetFlags(flags);
}

// Fills sections_ and the visible list in step, so a list position is also the index of its
// section name.
void MatchMethodRules::LoadSections(const std::string& file, bool howell) {
  state.SetItems(kTeamKind, {});
  sections_.clear();
  std::vector<std::string> entries;
  // The names are read into a buffer of 1024 bytes, each name with its terminator.
  size_t used = 0;
  for (const std::string& name : GetPrivateProfileSectionNames(file)) {
    used += name.size() + 1;
    // Skipped names count towards the limit too. With names of 9 characters each takes 10, so 102
    // fit and the 103rd, reaching 1030, ends the loop.
    if (used >= 1024) break;
    std::vector<std::string> parts;
    SplitString(parts, name, '-');
    if (parts.size() != 2) continue;
    sections_.push_back(name);
    // A Howell name ending in "-8" shows the numbers 7 and 8. For a team movement the first
    // character is dropped, so "A12-5" shows 12 and 5.
    int n = static_cast<int>(pf::ParseInt(parts[1]));
    if (howell)
      entries.push_back(pf::Format(pf::LoadStr(kStrHowellEntry).c_str(), n - 1, n));
    else
      entries.push_back(pf::Format(pf::LoadStr(kStrMovementEntry).c_str(),
                                   static_cast<int>(pf::ParseInt(parts[0].substr(1))), n));
  }
  state.SetItems(kTeamKind, entries);
  state.Select(kTeamKind, 0);
}

void MatchMethodRules::LoadTeamMovementList() { LoadSections(ProgramFile("Dks.ini"), false); }
void MatchMethodRules::LoadHowellList() { LoadSections(ProgramFile("HOWELLMOVEMENT.ini"), true); }

// System 6 lists the numbers 1 to 24; other systems list the names of Form0, Form1 and so on from
// the ini file.
void MatchMethodRules::FillCardTableList() {
  std::vector<std::string> items;
  if (state.Sel(kSystem) == 6) {
    for (int i = 1; i <= 24; ++i) items.push_back(pf::Format("%d", i));
  } else {
    std::string file = ProgramFile("PkScoreM.ini");
    for (int i = 0;; ++i) {
      std::string name = GetPrivateProfileString(pf::Format("Form%d", i), "name", "NULL", file, 101);
      // The default value marks the end, so a gap in the numbering hides all later forms.
      if (name == "NULL") break;
      items.push_back(name);
    }
  }
  state.SetItems(kCardForm, items);
  if (record) {
    // The two lists differ in length: a pkScore of 20 fits system 6, but becomes 0 in the record
    // when only four forms exist.
    if (record->pkScore >= items.size()) record->pkScore = 0;
    state.Select(kCardForm, record->pkScore);
  }
}

// One game leaves no match score, so jusum is unchecked as well as hidden; a hidden check would
// still be stored.
void MatchMethodRules::OnOneGame() {
  if (state.Checked(kOneGame)) {
    state.Hide(kJusum);
    state.Check(kJusum, false);
    HideMatchRow();
    state.Hide(kRescoreAll);
  } else {
    state.Show(kJusum);
  }
}

void MatchMethodRules::OnTwoGames() {
  if (state.Checked(kTwoGames)) {
    state.Show(kJusum);
  } else {
    state.Hide(kJusum);
    state.Check(kJusum, false);
    HideMatchRow();
    state.Hide(kRescoreAll);
  }
}

// The first two rows keep their visibility; only the third follows the box.
void MatchMethodRules::OnJusum() { ShowRows(state.Visible(kVictory), state.Visible(kVictoryH), state.Checked(kJusum)); }

// Written at once because FillCardTableList restores its selection from the record when it
// rebuilds the list.
void MatchMethodRules::OnCardFormChanged() {
  if (record && state.Sel(kCardForm) >= 0) record->pkScore = static_cast<unsigned char>(state.Sel(kCardForm));
}

// Reads the preset from the section named after the list position, such as TYP2; a missing key
// counts as 0. Only the colour icon goes to a control, the rest straight into the record.
void MatchMethodRules::ApplyGameTypePreset() {
  if (!record) return;
  MatchMethodRecord& r = *record;
  std::string file = ProgramFile("jfvip.ini");
  std::string section = pf::Format("TYP%d", state.Sel(kGameType));
  auto get = [&](const char* key) { return GetPrivateProfileInt(section, key, 0, file); };
  state.Select(kColourIcon, get("bXhIco"));
  r.TowOrder = static_cast<unsigned char>(get("TowOrder"));
  r.bTowXh = static_cast<unsigned char>(get("bTowXh"));
  r.bTowHighXh = get("bTowHighXh") != 0 ? 1 : 0;
  r.bNullDn = get("bNullDn") != 0 ? 1 : 0;
  r.bOnly = get("bOnly") != 0 ? 1 : 0;
  r.bUpXhys = get("bUpXhys") != 0 ? 1 : 0;
  r.bArrangeLj = static_cast<unsigned char>(get("bArrangeLj"));
  r.xhBalance = static_cast<unsigned char>(get("bXhBalance"));
  r.bWaiverCp = get("bWaiverCp") != 0 ? 1 : 0;
  r.bArrangeLy = static_cast<unsigned char>(get("bArrangeLy"));
}

void MatchMethodRules::OnArrangeOptions() {
  PageDialogs* d = Dialogs();
  if (!record || !d || !d->HasArrangeOptions()) return;
  MatchMethodRecord& r = *record;
  // Corrected before the dialog opens, so 0 or 201 becomes 1 in the record even if the user
  // cancels.
  if (r.HighCHRound < 1 || r.HighCHRound > 200) r.HighCHRound = 1;
  // The dialog edits a copy, and the options reach the record only when it is accepted.
  ArrangeOptions v;
  v.bTowXh = r.bTowXh;
  v.bNullDn = r.bNullDn != 0;
  v.bOnly = r.bOnly != 0;
  v.bArrangeLj = r.bArrangeLj != 0;
  v.bArrangeLy = r.bArrangeLy;
  v.xhBalance = r.xhBalance != 0;
  v.TowOrder = r.TowOrder;
  v.bTowHighXh = r.bTowHighXh;
  v.bWaiverCp = r.bWaiverCp;
  v.bUpXhys = r.bUpXhys;
  v.HighCHRound = r.HighCHRound;
  if (!d->ArrangeOptionsDialog(v)) return;
  r.bTowXh = static_cast<unsigned char>(v.bTowXh);
  r.bNullDn = v.bNullDn ? 1 : 0;
  r.bOnly = v.bOnly ? 1 : 0;
  r.bArrangeLj = v.bArrangeLj ? 1 : 0;
  r.bArrangeLy = static_cast<unsigned char>(v.bArrangeLy);
  r.xhBalance = v.xhBalance ? 1 : 0;
  r.TowOrder = static_cast<unsigned char>(v.TowOrder);
  r.bTowHighXh = v.bTowHighXh;
  r.bWaiverCp = v.bWaiverCp;
  r.bUpXhys = v.bUpXhys;
  r.HighCHRound = v.HighCHRound;
}

void MatchMethodRules::OnCustomColours() {
  PageDialogs* d = Dialogs();
  if (!record || !d || !d->HasTeamColours()) return;
  // The field sTrxh holds this layout for fixed boards, but the movement's section name in systems
  // 5 and 6, where the button is hidden.
  std::string layout = record->sTrxh;
  if (d->TeamColoursDialog(ReadInt(state[kPlayers]), layout)) record->sTrxh = layout;
}

void MatchMethodRules::OnCardDetails() {
  PageDialogs* d = Dialogs();
  if (record && d && d->HasCardScoreTable()) d->CardScoreTableDialog(record->pkScore);
}

void MatchMethodRules::OnRuleSet() {
  PageDialogs* d = Dialogs();
  // Only the new-group wizard applies rule sets.
  if (!record || !d || !d->HasRuleSets() || form_ != Form::Wizard || !sheet ||
      sheet->Kind() != WizardKind::NewGroup)
    return;
  RuleSetValues v;
  if (!d->RuleSetDialog(data, v)) return;
  MatchMethodRecord& r = *record;
  const MatchMethodRecord& m = v.match;
  // The group's own rounds, game count scoring, knockout rounds and rescore request stay.
  int bout = r.Bout;
  unsigned char jusum = r.jusum;
  int high = r.HighCHRound;
  int rescore = r.bReScoreAll;
  short doneBout = r.doneBout;
  // Replaces the whole record, so the group's own values must be saved above and put back below.
  r = m;
  r.Bout = bout;
  r.jusum = jusum;
  r.HighCHRound = high;
  r.bReScoreAll = rescore;
  r.doneBout = doneBout;
  sheet->ApplyRuleSet(v);
  // The controls still show the old values, and without a refill StoreToRecord would write them
  // over the rule set.
  FillFromRecord();
}

// Gives the team kind StoreToRecord would save, read from the controls without touching the
// record.
int MatchMethodRules::HandOverToopType() const {
  int s = state.Sel(kSystem);
  if (s == 5 || s == 6) return 1;
  int c = state.Sel(kTeamKind);
  return c < 0 ? 0 : c;
}

int MatchMethodRules::RankContext() const { return state.Checked(kJusum) ? 1 : 0; }

}  // namespace es
