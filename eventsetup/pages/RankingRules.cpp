// The ranking-methods page's rules and its place in the wizards.
#include "eventsetup/RankingRules.h"

#include "PageStrings.h"
#include "platform/format.h"
#include "platform/strings.h"

namespace es {

using namespace rk;

namespace {

// Shown and hidden as one block by BuildMethodLists.
const int kDecrControls[] = {kDecrNote, kDecrStart, kDecrFrom, kDecrLabel, kDecrBasis};

// Foul deduction bases by team kind, in the string's own order: the stored
// value is the position, and the scoring reads 0 as the opponents' score,
// 1 as the cumulative score and 2 as the third basis.
int FoulBaseString(int toopType) {
  // Returns 0 for a team kind without bases; FillFoulBasis then offers an empty list.
  switch (toopType) {
    case 0: return kStrTeamKindsIndividual;
    case 1: return kStrTeamKindsFixedBoard;
    case 2: return kStrDeductCards;
    default: return 0;
  }
}

// Writes both radios, so one call leaves exactly one of them ticked in the state.
void SelectRadio(PageState& s, bool byTotal) {
  s.Check(kByTotal, byTotal);
  s.Check(kByPoints, !byTotal);
}

// No selection is -1 and is stored as 0; a plain cast to unsigned char would turn it into 255.
template <class T>
T Pos(const PageState& s, int id) {
  int sel = s.Sel(id);
  return static_cast<T>(sel < 0 ? 0 : sel);
}

}  // namespace

// Fills the fixed lists and sets the look of the page before it has a record. The board controls
// stay hidden until BuildMethodLists meets a record with zero rounds.
RankingRules::RankingRules() {
  state.SetText(kByTotal, pf::LoadStr(kStrByTotal));
  state.SetItems(kCategory, SplitStr(kStrCategories));
  state.SetItems(kByeType, SplitStr(kStrByeScores));
  state.SetItems(kBoard, SplitStr(kStrBoards));
  state.SetItems(kDecrStart, SplitStr(kStrDecrStart));
  state.SetItems(kDecrBasis, SplitStr(kStrDecrBasis));
  state.ShowAll({kByeRounds, kBoardLabel, kBoard, kMethodsInactive}, false);
  SelectRadio(state, true);
  UpdateDialogButtons();
}

// Dialogs set on this object come before the default ones. The result can be null, and the callers
// test for that.
PageDialogs* RankingRules::Dialogs() const { return dialogs ? dialogs : DefaultPageDialogs(); }

// Each button is enabled only when the current dialogs offer what it opens; without dialogs both
// are off.
void RankingRules::UpdateDialogButtons() {
  PageDialogs* d = Dialogs();
  state.Enable(kOptions, d && d->HasRankingOptions());
  state.Enable(kByeRounds, d && d->HasUpPoints());
}

// Loads the state from the record and, on the way, corrects out-of-range positions in the record
// itself. Set the context fields first, because the foul bases and the offered methods depend on
// them. Without a record nothing changes.
void RankingRules::FillFromRecord() {
  if (!record) return;
  UpdateDialogButtons();
  RankingMethodRecord& r = *record;
  // Undoes what an earlier bpType 6 build did: the caption comes back here and the hidden controls
  // on the next line. BuildMethodLists hides them again further down if the context still asks for
  // it.
  if (!savedCaption_.empty()) state.SetText(kByTotal, savedCaption_);
  state.ShowAll({kByPoints, kOptions, kByeScore, kByeType, kFoulDeduct, kFoulBase, kFoulValue});
  // A stored value other than 0 or 1 leaves the radios as they are.
  if (r.bGmcType == 0) SelectRadio(state, true);
  if (r.bGmcType == 1) SelectRadio(state, false);

  state.Check(kSeparate, r.bSex != 0);
  state.Select(kCategory, r.ifbjb);
  state.Check(kByeScore, r.bBoutNull != 0);
  // Lowered in the record before it is selected, so the list never gets a position past
  // kByeCustom.
  if (r.bBoutNullType > kByeCustom) r.bBoutNullType = kByeCustom;
  // Every board the list offers stays as stored.
  if (r.TPT >= state.Count(kBoard)) r.TPT = 0;
  state.Select(kBoard, r.TPT);

  // Two decimals are shown, and StoreToRecord parses this same text: 0.333 appears as 0.33 and is
  // stored as 0.33.
  state.SetText(kByeValue, pf::Format("%.2f", static_cast<double>(r.fBoutNulldat)));
  state.Select(kByeType, r.bBoutNullType);
  // Reads the selection made on the line before, so the two must stay in this order.
  OnByeTypeChanged();

  FillFoulBasis();
  state.Check(kFoulDeduct, r.warning_kf != 0);
  state.SetText(kFoulValue, pf::Format("%.2f", static_cast<double>(r.warning_dat)));

  state.Check(kUseMethods, r.bPtf != 0);
  state.Select(kDecrStart, r.bDecrMethod);
  state.Select(kDecrBasis, r.bDecrType);

  // Comes after the ticks are loaded, because for bpType 6 it unticks kByeScore and kFoulDeduct
  // and must have the last word. The arrows and the note follow, as they depend on the lists built
  // here.
  BuildMethodLists();
  UpdateArrowButtons();
  UpdateMethodsNote();
}

// The note appears when methods are chosen but the box that turns them on is unticked. With an
// empty list it stays hidden whatever the box says.
void RankingRules::UpdateMethodsNote() {
  state.Show(kMethodsInactive, !lists_.chosen.empty() && !state.Checked(kUseMethods));
}

// The list depends on toopType, so it is refilled when that changes. A stored position above 2 is
// lowered in the record too: 5 becomes 2 and selects the third basis.
void RankingRules::FillFoulBasis() {
  if (!record) return;
  int base = FoulBaseString(toopType);
  state.SetItems(kFoulBase, base ? SplitStr(base) : std::vector<std::string>{});
  if (record->warning_type > 2) record->warning_type = 2;
  state.Select(kFoulBase, record->warning_type);
}

// Adapts the page to the record and the context, then splits the methods into offered and chosen.
// The kDecrControls are shown first and hidden again where a case below asks for it, so an earlier
// context leaves no trace on them.
void RankingRules::BuildMethodLists() {
  if (!record) return;
  for (int id : kDecrControls) state.Show(id);
  // With zero rounds the bye controls give way to the choice of board.
  if (record->rounds == 0) {
    state.ShowAll({kByeScore, kByeType, kByeValue, kByeRounds}, false);
    state.ShowAll({kBoardLabel, kBoard});
  }
  OfferedList offered = ChooseOfferedList(toopType, bpType, rankContext);
  if (toopType <= 0) {
    state.ShowAll({kSeparate, kCategory, kCategoryLabel});
    // The member page of the recalculation dialog comes through here with the context 0, 0, 2: it
    // keeps the category controls and loses kDecrControls.
    if (rankContext == 2)
      for (int id : kDecrControls) state.Hide(id);
  } else {
    state.ShowAll({kSeparate, kCategory, kCategoryLabel}, false);
    if (bpType == 6) {
      // Outside the wizard the caption is saved only once, so a second build does not save the
      // replacement text as the original.
      if (wizardForm || savedCaption_.empty()) savedCaption_ = state.Text(kByTotal);
      state.SetText(kByTotal, pf::LoadStr(kStrTotalShare));
      // The other radio is hidden below, so this one has to be ticked. StoreToRecord then writes 0
      // to bGmcType and, through the two unticked boxes, 0 to bBoutNull and warning_kf.
      SelectRadio(state, true);
      state.ShowAll({kByPoints, kOptions}, false);
      state.Check(kByeScore, false);
      state.Check(kFoulDeduct, false);
      state.ShowAll({kByeScore, kFoulDeduct, kByeType, kFoulBase, kFoulValue}, false);
    } else if (bpType == 5) {
      // For bpType 5 StoreToRecord also writes bSex as 0, even when kSeparate is still ticked in
      // the state.
      for (int id : kDecrControls) state.Hide(id);
    }
  }
  // Takes the stored format, which StoreToRecord writes with Encode(), together with the offered
  // list picked above.
  lists_.Build(record->sPtfFormat, pf::LoadStr(OfferedListString(offered)));
  PushLists();
  UpdateMethodsNote();
}

// Reads the state, not the widgets, so the page must pull first. Returns 1 even when there is no
// record to write to.
int RankingRules::StoreToRecord() {
  if (!record) return 1;
  RankingMethodRecord& r = *record;
  PullLists();
  r.bGmcType = state.Checked(kByTotal) ? 0 : 1;
  r.bPtf = state.Checked(kUseMethods) ? 1 : 0;
  r.bSex = (state.Checked(kSeparate) && bpType != 5) ? 1 : 0;
  r.ifbjb = Pos<short>(state, kCategory);
  r.bBoutNull = state.Checked(kByeScore) ? 1 : 0;
  r.bBoutNullType = Pos<unsigned char>(state, kByeType);
  r.TPT = Pos<unsigned char>(state, kBoard);
  r.fBoutNulldat = static_cast<float>(pf::ParseDouble(state.Text(kByeValue)));
  r.warning_kf = state.Checked(kFoulDeduct) ? 1 : 0;
  r.warning_type = Pos<unsigned char>(state, kFoulBase);
  r.warning_dat = static_cast<float>(pf::ParseDouble(state.Text(kFoulValue)));
  r.sPtfFormat = lists_.Encode();
  r.bDecrMethod = Pos<unsigned char>(state, kDecrStart);
  r.bDecrType = Pos<unsigned char>(state, kDecrBasis);
  return 1;
}

// The value field and the rounds button exclude each other; a type that is neither fixed nor
// custom hides both.
void RankingRules::OnByeTypeChanged() {
  int t = state.Sel(kByeType);
  state.Show(kByeValue, t == kByeFixed);
  state.Show(kByeRounds, t == kByeCustom);
}

// Works on a copy, so a cancelled dialog leaves the record untouched. Accepted values go straight
// into the record and do not pass through the page state or StoreToRecord.
void RankingRules::OnOptions() {
  PageDialogs* d = Dialogs();
  if (!record || !d || !d->HasRankingOptions()) return;
  RankingMethodRecord& r = *record;
  RankingOptions v;
  v.iMaximal = r.iMaximal;
  v.iMinimum = r.iMinimum;
  v.bSumScore = r.bSumScore;
  v.fide = r.fide;
  v.bDecrement = r.bDecrement != 0;
  v.bNumberPm = r.bNumberPm;
  // Any stored value but 1 counts as 0, so a 2 is written back as 0 when the dialog is accepted
  // with this option unchanged.
  v.bDecreWay = r.bDecreWay == 1 ? 1 : 0;
  v.qiandsType = r.qiandsType;
  v.bVictory = r.bVictory != 0;
  v.RankStart = r.RankStart;
  v.bNegative = r.bNegative;
  v.RatingType = r.RatingType != 0;
  v.MinIRating = r.MinIRating;
  v.Berger_type = r.Berger_type;
  if (!d->RankingOptionsDialog(toopType, v)) return;
  r.iMaximal = v.iMaximal;
  r.iMinimum = v.iMinimum;
  r.bSumScore = static_cast<unsigned char>(v.bSumScore);
  r.fide = static_cast<unsigned char>(v.fide);
  r.bDecrement = v.bDecrement ? 1 : 0;
  r.bNumberPm = static_cast<unsigned char>(v.bNumberPm);
  r.bDecreWay = static_cast<unsigned char>(v.bDecreWay);
  r.qiandsType = static_cast<unsigned char>(v.qiandsType);
  r.bVictory = v.bVictory ? 1 : 0;
  r.RankStart = v.RankStart;
  r.bNegative = v.bNegative;
  r.RatingType = v.RatingType ? 1 : 0;
  r.MinIRating = v.MinIRating;
  r.Berger_type = static_cast<unsigned char>(v.Berger_type);
}

// UpPoints is a pointer that the record's user has to set; while it is null the button does
// nothing.
void RankingRules::OnByeRounds() {
  PageDialogs* d = Dialogs();
  if (!record || !record->UpPoints || !d || !d->HasUpPoints()) return;
  d->UpPointsDialog(record->rounds, *record->UpPoints);
}

// Entries go in before the selection, so that the position refers to the new list.
void RankingRules::PushLists() {
  state.SetItems(kAvailable, lists_.available);
  state.Select(kAvailable, lists_.availableSel);
  state.SetItems(kChosen, lists_.chosen);
  state.Select(kChosen, lists_.chosenSel);
}

// Only the selections come back; the entries themselves change solely through lists_.
void RankingRules::PullLists() {
  lists_.availableSel = state.Sel(kAvailable);
  lists_.chosenSel = state.Sel(kChosen);
}

// The shared frame of the four arrow buttons: take the current selections, apply the given
// MethodLists operation, then show the new lists and work out again which arrows apply.
void RankingRules::Move(void (MethodLists::*move)()) {
  PullLists();
  (lists_.*move)();
  PushLists();
  UpdateArrowButtons();
}

void RankingRules::OnChoose() {
  // The first method chosen turns the methods on: a list that does nothing
  // is not what the organiser meant. The box can still be unticked.
  const bool wasEmpty = lists_.chosen.empty();
  Move(&MethodLists::Choose);
  // Only the step from an empty list to a filled one ticks the box. If the user unticks it and
  // adds a second method, it stays unticked and the note appears instead.
  if (wasEmpty && !lists_.chosen.empty()) state.Check(kUseMethods, true);
  UpdateMethodsNote();
}
// Removing the last method hides the note, while the tick of kUseMethods stays as it is.
void RankingRules::OnRemove() {
  Move(&MethodLists::Remove);
  UpdateMethodsNote();
}
// Moving a method does not make the list empty or filled, so the note needs no update here or in
// OnDown.
void RankingRules::OnUp() { Move(&MethodLists::MoveUp); }
void RankingRules::OnDown() { Move(&MethodLists::MoveDown); }

void RankingRules::OnListSelection() {
  PullLists();
  UpdateArrowButtons();
}

void RankingRules::UpdateArrowButtons() {
  MethodLists::Arrows a = lists_.ArrowStates();
  state.Enable(kChoose, a.choose);
  state.Enable(kRemove, a.remove);
  state.Enable(kUp, a.up);
  state.Enable(kDown, a.down);
}

// Relies on the page numbers rising from ranking through withdrawal and team ranking to second
// ranking. From the ranking page with only kFollowMemberRanking set, the result is the second
// ranking page; with no flag it is -1, meaning no next page.
int RankingWizardFlow::SheetNext(WizardKind kind, int index, int flags) {
  if (index < 0) return -1;
  if (index < RankingPage(kind)) return index + 1;
  // The optional pages follow the ranking page in a fixed order, each only when its flag is set.
  if (index == RankingPage(kind) && (flags & kFollowWithdrawal)) return WithdrawalPage(kind);
  if (index <= WithdrawalPage(kind) && (flags & kFollowTeamRanking)) return TeamRankingPage(kind);
  if (index <= TeamRankingPage(kind) && (flags & kFollowMemberRanking)) return SecondRankingPage(kind);
  return -1;
}

// Next is offered only on the first ranking page, and only if some page follows it; otherwise the
// wizard ends here with Finish.
int RankingWizardFlow::Buttons(RankPageRole role, int flags) {
  if (role == RankPageRole::Ranking &&
      (flags & (kFollowWithdrawal | kFollowTeamRanking | kFollowMemberRanking)))
    return kWizBack | kWizNext;
  return kWizBack | kWizFinish;
}

// The first flag in page order decides. Without a flag the answer is the page number after the
// ranking page, and the second ranking page has no successor.
int RankingWizardFlow::Next(WizardKind kind, RankPageRole role, int flags) {
  if (role == RankPageRole::SecondRanking) return -1;
  if (flags & kFollowWithdrawal) return WithdrawalPage(kind);
  if (flags & kFollowTeamRanking) return TeamRankingPage(kind);
  if (flags & kFollowMemberRanking) return SecondRankingPage(kind);
  return RankingPage(kind) + 1;
}

// Checks the flags in the opposite order to Next, so the nearest earlier page wins: with both team
// ranking and withdrawal set, the second ranking page goes back to the page just before it.
int RankingWizardFlow::Back(WizardKind kind, RankPageRole role, int flags) {
  if (role == RankPageRole::Ranking) return RankingPage(kind) - 1;
  if (flags & kFollowTeamRanking) return SecondRankingPage(kind) - 1;
  if (flags & kFollowWithdrawal) return WithdrawalPage(kind);
  return RankingPage(kind);
}

std::string RankingWizardFlow::Caption(WizardKind kind, RankPageRole role, int toopType) {
  int title = kind == WizardKind::NewCompetition ? kStrNewCompetition : kStrNewGroup;
  // Captioned by whom the page ranks, as the group editor's tabs are: a
  // fixed-board team's first page ranks the teams, the second page always
  // ranks the members.
  int page = kStrCaptionMatchMethod;
  // The role is tested first, so the second page keeps the personal caption even when toopType is
  // 1.
  if (role == RankPageRole::SecondRanking)
    page = kStrCaptionPersonalRanking;
  else if (toopType == 1)
    page = kStrCaptionTeamRanking;
  return pf::LoadStr(title) + "-" + pf::LoadStr(page);
}

}  // namespace es
