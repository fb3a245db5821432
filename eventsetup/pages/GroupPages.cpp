// The team-ranking, automatic-withdrawal and time-and-place pages.
#include "eventsetup/GroupPages.h"

#include <QComboBox>
#include <QDate>
#include <QDateEdit>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>

#include "PageStrings.h"
#include "PageWidgets.h"
#include "platform/format.h"
#include "platform/strings.h"
#include "platform/ui.h"

using namespace es;

namespace {

// Numbers of text resources. An entry without a value counts on from the one before it, so
// kStrGroupCounts is 65301 and kStrPlaceTerms comes out as 65322; a name inserted in such a run
// shifts every later one onto another text.
enum : int {
  kStrBasicInfo = 19,
  kStrWithdrawal = 23,
  kStrDayFormat = 64,
  kStrDateFull = 65,
  kStrDateYear = 66,
  kStrDateMonth = 67,
  kStrDateDay = 68,
  kStrTeamLabels = 85,
  kStrClubLabels = 233,
  kStrMatchStartAfterEnd = 353,
  kStrRegStartAfterEnd = 354,
  kStrRegStartAfterMatch = 355,
  kStrRegEndAfterMatch = 356,
  kStrSchedule = 367,
  kStrRangePrompt = 64400,
  kStrChampionZero = 65300,
  kStrGroupCounts,
  kStrBestDecides,
  kStrEnableWithdrawal = 65310,
  kStrConsecutive, kStrRoundsOut, kStrForfeits, kStrFromRound, kStrRoundPoints, kStrPointsOut,
  kStrRoundPlace, kStrPlaceOut, kStrNoRanking, kStrZeroNote, kStrPointsTerms, kStrPlaceTerms,
  kStrAddress = 65330,
  kStrDetail, kStrMatchTime, kStrTo, kStrReportTime, kStrRegTime, kStrGroupNameLabel,
  kStrGroupNames,
  kStrIntegerPrompt = 65355,
  kStrMaxCharsPrompt,
  kStrEmptyGroupName = 65357,
};

QString Q(const std::string& s) { return QString::fromStdString(s); }

// Goes through QString so that Unicode blanks, such as the full-width space of Chinese input, are
// cut as well as ASCII ones.
std::string Trim(const std::string& s) { return QString::fromStdString(s).trimmed().toStdString(); }

// The message comes first and the focus after it, so that the cursor stands in the refused control
// once the box is closed.
void Refuse(QWidget* w, const std::string& text) {
  ui::MessageBox(text, "", MB_OK | MB_ICONWARNING);
  if (w) w->setFocus();
}

// Reads an unsigned number the way the dialog data exchange does: digits only,
// within [lo, hi] when hi is not negative.
bool ReadUnsigned(const std::string& text, int lo, int hi, int& out) {
  // The limit of nine digits keeps std::stoi inside int, the largest value being 999999999. A
  // sign, a decimal point or a blank between digits fails the digit test below.
  std::string t = Trim(text);
  if (t.empty() || t.size() > 9) return false;
  for (char c : t)
    if (c < '0' || c > '9') return false;
  // `out` is written before the range is tested, so it may hold a refused value. "31" with 0..30
  // gives false; with hi = -1 it is accepted, and lo is then not looked at.
  out = std::stoi(t);
  return hi < 0 || (out >= lo && out <= hi);
}

// ---------------------------------------------------------------- team ranking
enum : int {
  // Control numbers count within one page only: 1106 is kBestDecides here and kPlaceRound on the
  // withdrawal page.
  kTeamFrame = 1398, kByPlace = 1037, kByScore = 1038, kByPoints = 1133, kChampion = 1085,
  kUnequalFrame = 1399, kEachTeam = 1259, kEachGroup = 1260, kCountLabel = 1136, kCountBasis = 1167,
  kCount = 1039, kCount1 = 1165, kGroupSum = 1135, kGroupCounts = 1203, kAddAll = 1040,
  kAddBestOrNone = 1041, kAddBestOrAll = 1042, kPlacePoints = 1201, kBestDecides = 1106,
};

// The last number of a radio row names its set of alternatives: 1 for what teams are ranked by, 2
// for counting per team or per group, 3 for how an incomplete team is added up. Most rows with
// text 0 get their caption from SetTeamLabels. The count label shares row 6 with the two per-team
// and per-group buttons, and FillFromRecord shows either the label or the buttons.
std::vector<ControlSpec> TeamLayout() {
  using K = CtlKind;
  return {
      {kTeamFrame, K::Frame, 0, 0, 0, 1, 4},
      {kByPlace, K::Radio, 0, 1, 0, 1, 2, 1},
      {kPlacePoints, K::Check, 0, 1, 2, 1, 2},
      {kByScore, K::Radio, 0, 2, 0, 1, 4, 1},
      {kByPoints, K::Radio, 0, 3, 0, 1, 4, 1},
      {kChampion, K::Check, kStrChampionZero, 4, 0, 1, 4},
      {kUnequalFrame, K::Frame, 0, 5, 0, 1, 4},
      {kEachTeam, K::Radio, 0, 6, 0, 1, 1, 2},
      {kCountLabel, K::Label, 0, 6, 1},
      {kEachGroup, K::Radio, 0, 6, 2, 1, 1, 2},
      {kCountBasis, K::Combo, 0, 7, 0},
      {kCount, K::Edit, 0, 7, 1},
      {kCount1, K::Edit, 0, 7, 2},
      {kGroupSum, K::Check, 0, 8, 0, 1, 2},
      {kGroupCounts, K::Button, kStrGroupCounts, 8, 2},
      {kAddAll, K::Radio, 0, 9, 0, 1, 4, 3},
      {kAddBestOrNone, K::Radio, 0, 10, 0, 1, 4, 3},
      {kAddBestOrAll, K::Radio, 0, 11, 0, 1, 4, 3},
      {kBestDecides, K::Check, kStrBestDecides, 12, 0, 1, 4},
  };
}

// ------------------------------------------------------------------ withdrawal
enum : int {
  // Several of these numbers return on the time-and-place page (1101 and 1102 are its registration
  // dates), so a number must be used only with its own page's state and binder.
  kAutoExit = 1101, kConsecutive = 1102, kForfeits = 1109, kPointsRound = 1103, kPointsTerm = 1104,
  kPointsBound = 1105, kPointsBound2 = 1017, kPointsOut = 1405, kPlaceRound = 1106, kPlaceTerm = 1107,
  kPlaceBound = 1108, kPlaceBound2 = 1407, kPlaceOut = 1406, kNoRanking = 1237,
};
// The two rows whose closing label moves. PlaceAfter uses the same constants as the layout, so the
// rows can be moved here without the two falling out of step.
constexpr int kTermRowPoints = 3, kTermRowPlace = 4, kBound2Col = 5;

// The negative ids are fixed captions that no method of the page addresses; they only have to
// differ from each other. The closing labels kPointsOut and kPlaceOut have real ids because
// PlaceAfter looks them up.
std::vector<ControlSpec> WithdrawalLayout() {
  using K = CtlKind;
  return {
      {kAutoExit, K::Check, kStrEnableWithdrawal, 0, 0, 1, 7},
      {-2, K::Label, kStrConsecutive, 1, 0}, {kConsecutive, K::Edit, 0, 1, 1},
      {-3, K::Label, kStrRoundsOut, 1, 2},
      {-4, K::Label, kStrForfeits, 2, 0}, {kForfeits, K::Edit, 0, 2, 1},
      {-5, K::Label, kStrRoundsOut, 2, 2},
      {-6, K::Label, kStrFromRound, kTermRowPoints, 0}, {kPointsRound, K::Edit, 0, kTermRowPoints, 1},
      {-7, K::Label, kStrRoundPoints, kTermRowPoints, 2}, {kPointsTerm, K::Combo, 0, kTermRowPoints, 3},
      {kPointsBound, K::Edit, 0, kTermRowPoints, 4}, {kPointsBound2, K::Edit, 0, kTermRowPoints, kBound2Col},
      {kPointsOut, K::Label, kStrPointsOut, kTermRowPoints, kBound2Col + 1},
      {-8, K::Label, kStrFromRound, kTermRowPlace, 0}, {kPlaceRound, K::Edit, 0, kTermRowPlace, 1},
      {-9, K::Label, kStrRoundPlace, kTermRowPlace, 2}, {kPlaceTerm, K::Combo, 0, kTermRowPlace, 3},
      {kPlaceBound, K::Edit, 0, kTermRowPlace, 4}, {kPlaceBound2, K::Edit, 0, kTermRowPlace, kBound2Col},
      {kPlaceOut, K::Label, kStrPlaceOut, kTermRowPlace, kBound2Col + 1},
      {kNoRanking, K::Check, kStrNoRanking, 5, 0, 1, 7},
      {-10, K::Label, kStrZeroNote, 6, 0, 1, 7},
  };
}

// Puts a label right of the second bound when that is shown, else in its place.
void PlaceAfter(QWidget* page, PageBinder* binder, int label, int row, bool shown) {
  // A page without a grid layout, or a label without a widget, is left as it is.
  auto* grid = qobject_cast<QGridLayout*>(page->layout());
  QWidget* w = binder->Widget(label);
  if (!grid || !w) return;
  // Taken out of its old cell first, so that the label never stands in the grid twice. With the
  // second bound shown it goes to column 6, otherwise to column 5, the cell of the hidden bound,
  // which closes the gap in the sentence.
  grid->removeWidget(w);
  grid->addWidget(w, row, shown ? kBound2Col + 1 : kBound2Col);
}

// -------------------------------------------------------------- time and place
enum : int {
  kAddressLabel = 1219, kProvince = 1207, kCity = 1208, kCounty = 1209, kDetailLabel = 1119,
  kAddress = 1016, kMatchLabel = 1120, kToLabel = 1121, kMatchStart = 1098, kMatchEnd = 1099,
  kReportLabel = 1122, kReportTime = 1100, kRegStart = 1101, kRegEnd = 1102, kGroupLabel = 1447,
  kGroupName = 1048,
};

// The four date fields and the group-name box are missing here because the page's constructor
// creates them itself and puts them into the cells left free in rows 2, 4 and 5.
std::vector<ControlSpec> TimePlaceLayout() {
  using K = CtlKind;
  return {
      {kAddressLabel, K::Label, kStrAddress, 0, 0},
      {kProvince, K::Combo, 0, 0, 1}, {kCity, K::Combo, 0, 0, 2}, {kCounty, K::Combo, 0, 0, 3},
      {kDetailLabel, K::Label, kStrDetail, 1, 0}, {kAddress, K::Edit, 0, 1, 1, 1, 3},
      {kMatchLabel, K::Label, kStrMatchTime, 2, 0}, {kToLabel, K::Label, kStrTo, 2, 2},
      {kReportLabel, K::Label, kStrReportTime, 3, 0}, {kReportTime, K::Edit, 0, 3, 1, 1, 3},
      {-2, K::Label, kStrRegTime, 4, 0}, {-3, K::Label, kStrTo, 4, 2},
      {kGroupLabel, K::Label, kStrGroupNameLabel, 5, 0},
  };
}

// A page used as a tab: drawn on white, with the tabs' keys.
void AsTab(QWidget* page) {
  // Without the auto-fill a child widget lets its parent's background show through, and the white
  // set below would not be painted.
  page->setAutoFillBackground(true);
  QPalette p = page->palette();
  p.setColor(QPalette::Window, Qt::white);
  page->setPalette(p);
  new PageKeyFilter(page);
}

// A date that does not exist, such as 0-0-0, becomes an invalid QDate; FillFromRecord tests for
// that and shows today instead.
QDate ToQDate(const YmdDate& d) { return QDate(d.year, d.month, d.day); }
YmdDate FromQDate(const QDate& d) { return {d.year(), d.month(), d.day()}; }

}  // namespace

// ======================================================================= Step4

CTeamRankPage::CTeamRankPage(QWidget* parent) : QWidget(parent) {
  // The positions matter, since the selected index itself is stored in iTheSele: 0 counts heads, 1
  // counts men and women apart.
  state_.SetItems(kCountBasis, {"人数", "男女分别"});
  binder_ = new PageBinder(this, state_, TeamLayout());
  // Place points belong to ranking by place alone, so the box follows the three ranking buttons as
  // the user changes them.
  binder_->OnUser(kByPlace, [this] { state_.Show(kPlacePoints); });
  binder_->OnUser(kByScore, [this] { state_.Hide(kPlacePoints); });
  binder_->OnUser(kByPoints, [this] { state_.Hide(kPlacePoints); });
  binder_->OnUser(kCountBasis, [this] { OnCountBasis(); });
  binder_->OnUser(kGroupSum, [this] { OnGroupSum(); });
  binder_->OnUser(kGroupCounts, [this] {
    if (hook_) hook_(hookArg_);
  });
  // Must come after the binder is created, because SetTeamLabels pulls and pushes through it.
  SetTeamLabels(0);
  state_.Enable(kGroupCounts, false);
  state_.ShowAll({kGroupSum, kEachTeam, kEachGroup, kGroupCounts}, false);
  binder_->Push();
}

// Words the page for the kind of team: types 0 and 1 take the team captions, 2 and above the club
// captions. Only the first two offer the choice of a count basis.
void CTeamRankPage::SetTeamLabels(int type) {
  // A host calls this each time the tab is chosen: what was typed stays.
  binder_->Pull();
  labelType_ = type;
  // The captions arrive as one resource string cut into parts, and part i goes to kIds[i], so this
  // order must match the order in both strings. With fewer parts than ids, the remaining controls
  // keep their old text.
  static const int kIds[] = {kTeamFrame, kByPlace,   kByScore, kByPoints,     kUnequalFrame,
                             kEachTeam,  kCountLabel, kEachGroup, kGroupSum,  kAddAll,
                             kAddBestOrNone, kAddBestOrAll, kPlacePoints};
  std::vector<std::string> parts = SplitStr(type < 2 ? kStrTeamLabels : kStrClubLabels);
  for (size_t i = 0; i < std::size(kIds) && i < parts.size(); ++i) state_.SetText(kIds[i], parts[i]);
  if (type < 2) {
    state_.Show(kCountBasis);
  } else {
    // Set back to 0 before hiding, because StoreToRecord reads the selection of a hidden box too
    // and would otherwise store a separate count the user cannot see.
    state_.Select(kCountBasis, 0);
    state_.Hide(kCountBasis);
  }
  binder_->Push();
}

// Gives the button its action; an empty function turns the button off. `arg` is handed back to the
// hook as it is, and the page neither reads nor frees it.
void CTeamRankPage::SetGroupCountsHook(std::function<void(void*)> hook, void* arg) {
  hook_ = std::move(hook);
  hookArg_ = arg;
  // Tests the member, not the parameter, whose content has just been moved away.
  state_.Enable(kGroupCounts, static_cast<bool>(hook_));
  binder_->Push();
}

// Counting men and women apart needs the second number, and it excludes the option that the best
// result decides, so exactly one of the two controls is shown.
void CTeamRankPage::OnCountBasis() {
  bool apart = state_.Sel(kCountBasis) != 0;
  state_.Show(kCount1, apart);
  state_.Show(kBestDecides, !apart);
}

void CTeamRankPage::OnGroupSum() {
  if (state_.Checked(kGroupSum)) {
    // When the groups' results are summed, the numbers are set per group behind the button, so the
    // page's own count fields go.
    state_.ShowAll({kBestDecides, kEachTeam, kEachGroup, kCount, kCountBasis, kCount1}, false);
    state_.Show(kGroupCounts);
  } else {
    state_.ShowAll({kBestDecides, kEachTeam, kEachGroup, kCount});
    state_.Show(kCountBasis, labelType_ == 0);
    state_.Hide(kGroupCounts);
    // Has to run last: the ShowAll above has turned kBestDecides on whatever the basis is. With
    // basis 1, this call hides it again and brings back the second count.
    OnCountBasis();
  }
}

// Shows the record and sets the visibility of dependent controls directly from it, in the same way
// as the user handlers do after a click. Without a record the page stays as it is.
void CTeamRankPage::FillFromRecord() {
  if (!record_) return;
  const Step4Data& r = *record_;
  // Stored values: 1 by place, 0 by score, 2 by points. The order of the buttons differs from the
  // order of the codes, and StoreToRecord must use the same mapping.
  state_.Check(kByPlace, r.bTmcType == 1);
  state_.Check(kByScore, r.bTmcType == 0);
  state_.Check(kByPoints, r.bTmcType == 2);
  state_.Show(kPlacePoints, r.bTmcType == 1);
  state_.Check(kChampion, r.bChampion != 0);
  state_.Check(kPlacePoints, r.compositorType != 0);
  state_.Check(kAddAll, r.iThsType == 0);
  state_.Check(kAddBestOrNone, r.iThsType == 1);
  state_.Check(kAddBestOrAll, r.iThsType == 2);
  state_.Check(kEachTeam, r.perGroup == 0);
  state_.Check(kEachGroup, r.perGroup != 0);
  state_.Select(kCountBasis, r.iTheSele);
  // Taken from the list after the selection, so the visibility below agrees with what the box
  // shows.
  const bool apart = state_.Sel(kCountBasis) > 0;
  // Only a ranking over several groups offers the sum and the choice between per team and per
  // group; for a single group a plain label stands in their row.
  if (r.multiGroup) {
    state_.ShowAll({kGroupSum, kEachTeam, kEachGroup});
    state_.Hide(kCountLabel);
    if (r.groupSum) {
      state_.Check(kGroupSum);
      state_.ShowAll({kBestDecides, kEachTeam, kEachGroup, kCount, kCountBasis, kCount1}, false);
      state_.Show(kGroupCounts);
    } else {
      state_.Check(kGroupSum, false);
      state_.Hide(kGroupCounts);
      state_.Show(kBestDecides, !apart);
      state_.Show(kCount1, apart);
    }
  } else {
    state_.Show(kCountLabel);
    state_.ShowAll({kEachTeam, kEachGroup, kGroupSum, kGroupCounts}, false);
    state_.Show(kBestDecides, !apart);
    state_.Show(kCount1, apart);
  }
  state_.Check(kBestDecides, r.bTdPtf != 0);
  state_.SetText(kCount, std::to_string(r.iThs));
  state_.SetText(kCount1, std::to_string(r.iThs1));
  binder_->Push();
}

// Writes each choice back with the codes FillFromRecord reads. Nothing is refused, so the result
// is true, also without a record.
bool CTeamRankPage::StoreToRecord() {
  binder_->Pull();
  if (!record_) return true;
  Step4Data& r = *record_;
  // With none of the three buttons checked, the record keeps its former ranking kind, whereas
  // iThsType below falls back to 0, adding all.
  if (state_.Checked(kByPlace)) r.bTmcType = 1;
  else if (state_.Checked(kByScore)) r.bTmcType = 0;
  else if (state_.Checked(kByPoints)) r.bTmcType = 2;
  r.bChampion = state_.Checked(kChampion) ? 1 : 0;
  r.compositorType = state_.Checked(kPlacePoints) ? 1 : 0;
  r.iThsType = state_.Checked(kAddBestOrNone) ? 1 : state_.Checked(kAddBestOrAll) ? 2 : 0;
  r.perGroup = state_.Checked(kEachTeam) ? 0 : 1;
  r.groupSum = state_.Checked(kGroupSum) ? 1 : 0;
  r.bTdPtf = state_.Checked(kBestDecides) ? 1 : 0;
  // An empty selection is -1 and would turn into 255 in the unsigned char, hence the lower limit
  // of 0.
  r.iTheSele = static_cast<unsigned char>(std::max(0, state_.Sel(kCountBasis)));
  r.iThs = static_cast<int>(pf::ParseInt(state_.Text(kCount)));
  r.iThs1 = static_cast<int>(pf::ParseInt(state_.Text(kCount1)));
  return true;
}

CStep4::CStep4(QWidget* parent) : CTeamRankPage(parent) {
  setObjectName("CStep4");
  AsTab(this);
}

CNew_Step4::CNew_Step4(QWidget* parent) : CTeamRankPage(parent) { setObjectName("CNew_Step4"); }

void CNew_Step4::OnSetActive() {
  if (sheet_) {
    int flags = sheet_->FollowPageFlags();
    // The ranking of members is the only page that can follow this one; without it the button
    // reads Finish.
    sheet_->SetWizardButtons(kWizBack | ((flags & kFollowMemberRanking) ? kWizNext : kWizFinish));
    bool group = sheet_->Kind() == WizardKind::NewGroup;
    sheet_->SetCaption(pf::LoadStr(group ? kStrNewGroup : kStrNewCompetition) + "-" +
                       pf::LoadStr(kStrCaptionTeamRanking));
  }
  // System 6 gets the club captions whatever the team type is. The labels come before the fill
  // because SetTeamLabels may reset the count basis, which FillFromRecord then sets from the
  // record.
  if (match_) SetTeamLabels(match_->BpType == 6 ? 2 : match_->ToopType);
  FillFromRecord();
}

bool CNew_Step4::OnWizardNext() { return StoreToRecord(); }

bool CNew_Step4::OnWizardFinish() {
  bool ok = StoreToRecord();
  // The sheet ends only after the page is stored, so its finishing work finds the choices in the
  // record.
  if (ok && sheet_) sheet_->Finish();
  return ok;
}

int CNew_Step4::OnWizardBack() const {
  WizardKind kind = sheet_ ? sheet_->Kind() : WizardKind::NewCompetition;
  int flags = sheet_ ? sheet_->FollowPageFlags() : 0;
  // The page is number 5 in the competition wizard and 4 in the group wizard. The withdrawal page
  // stands just before it and is skipped when not called for: from 5 the way back leads to 4 with
  // it and to 3 without.
  int here = kind == WizardKind::NewCompetition ? 5 : 4;
  if (!(flags & kFollowWithdrawal)) return here - 2;
  return here - 1;
}

// ======================================================================= Step5

CWithdrawalPage::CWithdrawalPage(QWidget* parent) : QWidget(parent) {
  state_.SetItems(kPointsTerm, SplitStr(kStrPointsTerms));
  state_.SetItems(kPlaceTerm, SplitStr(kStrPlaceTerms));
  binder_ = new PageBinder(this, state_, WithdrawalLayout());
  // The same limit of six characters that StoreToRecord checks.
  if (auto* e = qobject_cast<QLineEdit*>(binder_->Widget(kPointsBound))) e->setMaxLength(6);
  binder_->OnUser(kPointsTerm, [this] { OnPointsTerm(); });
  binder_->OnUser(kPlaceTerm, [this] { OnPlaceTerm(); });
  // Run once by hand so that the second bounds and the closing labels fit the initial selection
  // before the first push.
  OnPointsTerm();
  OnPlaceTerm();
  binder_->Push();
}

void CWithdrawalPage::OnPointsTerm() {
  // Item 3 of the points terms is the one that takes two bounds; among the place terms it is item
  // 2. The numbers follow the order of the two resource strings.
  bool shown = state_.Sel(kPointsTerm) == 3;
  state_.Show(kPointsBound2, shown);
  PlaceAfter(this, binder_, kPointsOut, kTermRowPoints, shown);
}

void CWithdrawalPage::OnPlaceTerm() {
  bool shown = state_.Sel(kPlaceTerm) == 2;
  state_.Show(kPlaceBound2, shown);
  PlaceAfter(this, binder_, kPlaceOut, kTermRowPlace, shown);
}

// Copies the record into the controls. The terms are selected before OnPointsTerm and OnPlaceTerm
// run, since these decide from the selection whether a second bound appears.
void CWithdrawalPage::FillFromRecord() {
  if (!record_) return;
  const Step5Data& r = *record_;
  state_.Check(kAutoExit, r.AutoExit != 0);
  state_.SetText(kConsecutive, std::to_string(r.AuExforfei));
  state_.SetText(kForfeits, std::to_string(r.AuExforfei2));
  state_.SetText(kPointsRound, std::to_string(r.AuExBout));
  state_.SetText(kPlaceRound, std::to_string(r.AuExMcBout));
  state_.SetText(kPlaceBound, std::to_string(r.AuExMcBoutScore));
  state_.SetText(kPlaceBound2, std::to_string(r.AuExMcBoutScore1));
  state_.Select(kPointsTerm, r.AuExBoutTerm);
  state_.Select(kPlaceTerm, r.AuExMcBoutTerm);
  // Points are shown with one decimal, so that half points can be seen: 2.5 stays "2.5" and 3
  // becomes "3.0".
  state_.SetText(kPointsBound, pf::FormatFixed(r.AuExBoutScore, 1));
  state_.SetText(kPointsBound2, pf::FormatFixed(r.AuExBoutScore1, 1));
  state_.Check(kNoRanking, r.bTsNoRanking != 0);
  OnPointsTerm();
  OnPlaceTerm();
  binder_->Push();
}

// Checks everything first and writes afterwards, so a refusal leaves the record untouched and puts
// the focus on the field at fault.
bool CWithdrawalPage::StoreToRecord() {
  binder_->Pull();
  struct Number {
    int id, lo, hi;
    int value;
  };
  // The assignments further down pick the values by position, so this order must be kept. A high
  // limit of -1 means no upper limit, and then the prompt asks for a whole number instead of
  // naming a range.
  Number numbers[] = {{kConsecutive, 0, 30, 0}, {kForfeits, 0, 30, 0},  {kPointsRound, 0, 30, 0},
                      {kPlaceRound, 0, -1, 0},  {kPlaceBound, 0, -1, 0}, {kPlaceBound2, 0, -1, 0}};
  for (Number& n : numbers) {
    if (ReadUnsigned(state_.Text(n.id), n.lo, n.hi, n.value)) continue;
    std::string prompt = n.hi < 0 ? pf::LoadStr(kStrIntegerPrompt)
                                  : pf::Format(pf::LoadStr(kStrRangePrompt).c_str(), n.lo, n.hi);
    Refuse(binder_->Widget(n.id), prompt);
    return false;
  }
  // Counts characters of the QString, not the UTF-8 bytes of the stored text.
  if (QString::fromStdString(state_.Text(kPointsBound)).size() > 6) {
    Refuse(binder_->Widget(kPointsBound), pf::Format(pf::LoadStr(kStrMaxCharsPrompt).c_str(), 6));
    return false;
  }
  if (!record_) return true;
  Step5Data& r = *record_;
  r.AutoExit = state_.Checked(kAutoExit) ? 1 : 0;
  r.AuExforfei = static_cast<unsigned char>(numbers[0].value);
  r.AuExforfei2 = static_cast<unsigned char>(numbers[1].value);
  r.AuExBout = static_cast<unsigned char>(numbers[2].value);
  r.AuExMcBout = static_cast<unsigned char>(numbers[3].value);
  r.AuExMcBoutScore = numbers[4].value;
  r.AuExMcBoutScore1 = numbers[5].value;
  // As on the team page, no selection (-1) is stored as item 0 and not as 255.
  r.AuExBoutTerm = static_cast<unsigned char>(std::max(0, state_.Sel(kPointsTerm)));
  r.AuExMcBoutTerm = static_cast<unsigned char>(std::max(0, state_.Sel(kPlaceTerm)));
  r.AuExBoutScore = static_cast<float>(pf::ParseDouble(state_.Text(kPointsBound)));
  r.AuExBoutScore1 = static_cast<float>(pf::ParseDouble(state_.Text(kPointsBound2)));
  r.bTsNoRanking = state_.Checked(kNoRanking) ? 1 : 0;
  return true;
}

CStep5::CStep5(QWidget* parent) : CWithdrawalPage(parent) {
  setObjectName("CStep5");
  AsTab(this);
}

CNew_Step5::CNew_Step5(QWidget* parent) : CWithdrawalPage(parent) { setObjectName("CNew_Step5"); }

void CNew_Step5::OnSetActive() {
  if (sheet_) {
    int flags = sheet_->FollowPageFlags();
    // Either ranking page may follow; only when neither is called for does the wizard end here.
    bool more = flags & (kFollowTeamRanking | kFollowMemberRanking);
    sheet_->SetWizardButtons(kWizBack | (more ? kWizNext : kWizFinish));
    bool group = sheet_->Kind() == WizardKind::NewGroup;
    sheet_->SetCaption(pf::LoadStr(group ? kStrNewGroup : kStrNewCompetition) + "-" +
                       pf::LoadStr(kStrWithdrawal));
  }
  FillFromRecord();
}

// Returns the number of the next page, or -1 to stay when the entries were refused, there is no
// sheet, or index_ is not this page's place in the running wizard.
int CNew_Step5::OnWizardNext() {
  if (!StoreToRecord() || !sheet_) return -1;
  WizardKind kind = sheet_->Kind();
  int here = kind == WizardKind::NewCompetition ? 4 : 3;
  if (index_ != here) return -1;
  int flags = sheet_->FollowPageFlags();
  // The team ranking comes directly after this page and the members' ranking after that. If only
  // the members' ranking is wanted, the competition wizard goes from 4 to 6 and the group wizard
  // from 3 to 5.
  if ((flags & kFollowMemberRanking) && !(flags & kFollowTeamRanking)) return here + 2;
  return here + 1;
}

bool CNew_Step5::OnWizardFinish() {
  bool ok = StoreToRecord();
  if (ok && sheet_) sheet_->Finish();
  return ok;
}

// ======================================================================= Step6

CTimePlacePage::CTimePlacePage(bool wizard, QWidget* parent) : QWidget(parent), wizard_(wizard) {
  binder_ = new PageBinder(this, state_, TimePlaceLayout());
  auto* grid = qobject_cast<QGridLayout*>(layout());
  // The index order of match start, match end, registration start and registration end holds for
  // dates_ throughout the page. These fields and the group box are not in the layout given to the
  // binder, so the page reads and sets them directly.
  const int ids[4] = {kMatchStart, kMatchEnd, kRegStart, kRegEnd};
  const int rows[4] = {2, 2, 4, 4};
  const int cols[4] = {1, 3, 1, 3};
  for (int i = 0; i < 4; ++i) {
    dates_[i] = new QDateEdit(QDate::currentDate(), this);
    dates_[i]->setObjectName(Q(ControlName(ids[i])));
    dates_[i]->setDisplayFormat("yyyy-MM-dd");
    dates_[i]->setCalendarPopup(true);
    grid->addWidget(dates_[i], rows[i], cols[i]);
  }
  // Only the two match dates are connected, because the report text is made from them; changing a
  // registration date leaves it alone.
  connect(dates_[0], &QDateEdit::dateChanged, this, [this] { OnMatchDates(); });
  connect(dates_[1], &QDateEdit::dateChanged, this, [this] { OnMatchDates(); });
  groupBox_ = new QComboBox(this);
  groupBox_->setObjectName(Q(ControlName(kGroupName)));
  groupBox_->setEditable(true);
  for (const std::string& n : SplitStr(kStrGroupNames)) groupBox_->addItem(Q(n));
  // An empty box selects the first item added to it; -1 clears that, so the user has to choose or
  // type a name.
  groupBox_->setCurrentIndex(-1);
  groupBox_->lineEdit()->setMaxLength(50);
  grid->addWidget(groupBox_, 5, 1, 1, 3);
  groupBox_->hide();
  state_.Hide(kGroupLabel);
  binder_->OnUser(kProvince, [this] { OnProvince(); });
  binder_->OnUser(kCity, [this] { OnCity(); });
  binder_->Push();
}

// Fills one of the three region lists and selects `wantedId`. ids_[k] runs parallel to the shown
// names, which lets the other methods turn a list position into an id. Parent 0 gives an empty
// list with nothing selected.
void CTimePlacePage::FillRegion(int ctl, const char* kind, int parentId, int wantedId) {
  int k = ctl == kProvince ? 0 : ctl == kCity ? 1 : 2;
  ids_[k].clear();
  std::vector<std::string> names;
  if (parentId != 0) {
    for (auto& [id, name] : RegionEntries(regions_, kind, parentId)) {
      ids_[k].push_back(id);
      names.push_back(name);
    }
  }
  state_.SetItems(ctl, names);
  // An id that is not in the list selects the first entry. With ids 11, 12, 13, a wanted 12
  // selects position 1 and a wanted 99 position 0.
  int sel = names.empty() ? -1 : 0;
  for (size_t i = 0; i < ids_[k].size(); ++i)
    if (ids_[k][i] == wantedId) {
      sel = static_cast<int>(i);
      break;
    }
  state_.Select(ctl, sel);
}

void CTimePlacePage::OnProvince() {
  int p = state_.Sel(kProvince);
  // The city list is filled first, because its new selection is the parent of the county list. The
  // handlers pass -1 as the wanted id, having no earlier choice to restore.
  FillRegion(kCity, "City", p >= 0 ? ids_[0][p] : -1, -1);
  int c = state_.Sel(kCity);
  FillRegion(kCounty, "County", c >= 0 ? ids_[1][c] : -1, -1);
}

void CTimePlacePage::OnCity() {
  int c = state_.Sel(kCity);
  FillRegion(kCounty, "County", c >= 0 ? ids_[1][c] : -1, -1);
}

// Writes a period in short form: the first date in full, then "-" and only the differing part of
// the second. 1 May to 3 May adds just the day, 30 May to 2 June adds month and day, and equal
// dates give one date without a dash.
std::string CTimePlacePage::DateText(const YmdDate& a, const YmdDate& b) {
  std::string text = pf::Format(pf::LoadStr(kStrDateFull).c_str(), a.year, a.month, a.day);
  // Once a larger unit differs, every smaller one is written too.
  std::string suffix;
  if (b.year != a.year) {
    suffix = pf::Format(pf::LoadStr(kStrDateYear).c_str(), b.year) +
             pf::Format(pf::LoadStr(kStrDateMonth).c_str(), b.month) +
             pf::Format(pf::LoadStr(kStrDateDay).c_str(), b.day);
  } else if (b.month != a.month) {
    suffix = pf::Format(pf::LoadStr(kStrDateMonth).c_str(), b.month) +
             pf::Format(pf::LoadStr(kStrDateDay).c_str(), b.day);
  } else if (b.day != a.day) {
    suffix = pf::Format(pf::LoadStr(kStrDateDay).c_str(), b.day);
  }
  return suffix.empty() ? text : text + "-" + suffix;
}

// Replaces the report text, also one typed by hand, whenever the user changes a match date. The
// pull before and the push after keep what was typed in the other controls.
void CTimePlacePage::OnMatchDates() {
  if (filling_) return;
  binder_->Pull();
  state_.SetText(kReportTime, DateText(FromQDate(dates_[0]->date()), FromQDate(dates_[1]->date())));
  binder_->Push();
}

void CTimePlacePage::FillFromRecord() {
  if (!record_) return;
  const Step6Data& r = *record_;
  // setDate sends dateChanged; the flag keeps OnMatchDates from making a report text out of dates
  // that are only half filled in.
  filling_ = true;
  const YmdDate* from[4] = {&r.matchStart, &r.matchEnd, &r.regStart, &r.regEnd};
  for (int i = 0; i < 4; ++i) {
    QDate d = ToQDate(*from[i]);
    dates_[i]->setDate(d.isValid() ? d : QDate::currentDate());
  }
  filling_ = false;
  std::string time = r.time;
  // Without a stored text today's date is proposed. Month and day get two digits, so May is put in
  // as "05".
  if (time.empty()) {
    QDate t = QDate::currentDate();
    time = QString::fromStdString(pf::LoadStr(kStrDayFormat))
               .replace("%Y", QString::number(t.year()))
               .replace("%m", QString::asprintf("%02d", t.month()))
               .replace("%d", QString::asprintf("%02d", t.day()))
               .toStdString();
  }
  state_.SetText(kReportTime, time);
  if (mode_) {
    state_.ShowAll({kAddressLabel, kProvince, kCity, kCounty, kDetailLabel, kAddress});
    state_.SetText(kAddress, r.add);
    // Each list is filled with the record's own ids as parent and wanted entry. Going through
    // OnProvince instead would select the first city and county and lose the stored ones.
    FillRegion(kProvince, "Province", -1, r.province_id);
    FillRegion(kCity, "City", r.province_id, r.city_id);
    FillRegion(kCounty, "County", r.city_id, r.county_id);
  } else {
    state_.ShowAll({kAddressLabel, kProvince, kCity, kCounty, kDetailLabel, kAddress}, false);
  }
  // The group name is asked for only in the wizard and only when the address is not shown, so the
  // page has either the address part or the name field.
  bool groupName = wizard_ && !mode_;
  state_.Show(kGroupLabel, groupName);
  binder_->Push();
  groupBox_->setVisible(groupName);
  if (groupName) groupBox_->setFocus();
}

// Returns false with the focus on the field at fault when the group name is blank or the dates
// contradict each other. All checks come before the first write, so neither groupName_ nor the
// record changes then.
bool CTimePlacePage::StoreToRecord() {
  binder_->Pull();
  std::string name;
  if (wizard_ && !mode_) {
    name = groupBox_->currentText().trimmed().toStdString();
    if (name.empty()) {
      Refuse(groupBox_, pf::LoadStr(kStrEmptyGroupName));
      return false;
    }
  }
  std::string add = Trim(state_.Text(kAddress));
  // A blank address is stored as a single space, not as an empty text.
  if (add.empty()) add = " ";
  QDate d[4];
  for (int i = 0; i < 4; ++i) d[i] = dates_[i]->date();
  // Each row refuses when date a lies after date b; equal days pass. With a match starting on 10
  // May, registration ending on 11 May fails at the last row, and the focus goes to the
  // registration end, which is date a.
  struct Check {
    int a, b, message;
  } checks[] = {{0, 1, kStrMatchStartAfterEnd}, {2, 3, kStrRegStartAfterEnd},
                {2, 0, kStrRegStartAfterMatch}, {3, 0, kStrRegEndAfterMatch}};
  for (const Check& c : checks) {
    if (d[c.a].isValid() && d[c.b].isValid() && d[c.a] > d[c.b]) {
      Refuse(dates_[c.a], pf::LoadStr(c.message));
      return false;
    }
  }
  // Kept before the test for a record, so the wizard gets the name even when no record is set. It
  // is empty when the page does not ask for one.
  groupName_ = name;
  if (!record_) return true;
  Step6Data& r = *record_;
  if (mode_) r.add = add;
  r.matchStart = FromQDate(d[0]);
  r.matchEnd = FromQDate(d[1]);
  r.regStart = FromQDate(d[2]);
  r.regEnd = FromQDate(d[3]);
  r.time = state_.Text(kReportTime);
  if (mode_) {
    std::string* names[3] = {&r.province_Txt, &r.city_Txt, &r.county_Txt};
    int* ids[3] = {&r.province_id, &r.city_id, &r.county_id};
    const int ctls[3] = {kProvince, kCity, kCounty};
    for (int k = 0; k < 3; ++k) {
      int sel = state_.Sel(ctls[k]);
      // The range test guards the access to ids_. A region without a valid selection is stored as
      // id -1 with an empty name, so id and name always change together.
      bool has = sel >= 0 && sel < static_cast<int>(ids_[k].size());
      *ids[k] = has ? ids_[k][sel] : -1;
      *names[k] = has ? state_.Items(ctls[k])[sel] : std::string();
    }
  }
  return true;
}

CStep6::CStep6(QWidget* parent) : CTimePlacePage(false, parent) {
  setObjectName("CStep6");
  // Mode 0 leaves the address part out; as the page is no wizard page either, the group name stays
  // hidden too.
  mode_ = 0;
  AsTab(this);
}

CNew_Step6::CNew_Step6(QWidget* parent) : CTimePlacePage(true, parent) { setObjectName("CNew_Step6"); }

void CNew_Step6::OnSetActive() {
  if (sheet_) {
    bool group = sheet_->Kind() == WizardKind::NewGroup;
    // In the group wizard this page offers no way back; in the competition wizard it does.
    sheet_->SetWizardButtons(group ? kWizNext : (kWizBack | kWizNext));
    sheet_->SetCaption(group ? pf::LoadStr(kStrNewGroup) + "-" + pf::LoadStr(kStrBasicInfo)
                             : pf::LoadStr(kStrNewCompetition) + "-" + pf::LoadStr(kStrSchedule));
  }
  FillFromRecord();
}

bool CNew_Step6::OnWizardNext() { return StoreToRecord(); }
