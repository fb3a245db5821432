// The match-method page's widgets.
#include "eventsetup/Step2.h"

#include <QPainter>
#include <QPixmap>

#include "PageStrings.h"
#include "PageWidgets.h"
#include "platform/strings.h"

using namespace es;
using namespace es::mm;

namespace {

// Captions of the page's controls.
enum : int {
  // The values count up from 65110 and must follow the string table: kCapColourIcon is 65111 and
  // kCapOptions is 65131. A name inserted in the middle shifts the captions after it.
  kCapGameType = 65110, kCapColourIcon, kCapRounds, kCapTeam, kCapPlayers, kCapColourSame,
  kCapColourCross, kCapColourOrder, kCapCustom, kCapCoachNo, kCapOneGame, kCapTwoGames,
  kCapJusum, kCapPoints, kCapRow1, kCapDraw, kCapLoss, kCapRow2, kCapRow3, kCapDeals,
  kCapDetails, kCapOptions, kCapRuleSet, kCapRescore, kCapFrame, kCapKnockout,
};

// Each entry gives id, kind, caption, row, column, row span, column span and radio group. The
// numbers 4, 0, 1, 2, 1 of kColourSame mean row 4, column 0, one row, two columns, group 1. Edits
// and combos have caption 0, since the binder shows none for them.
std::vector<ControlSpec> Layout() {
  using K = CtlKind;
  // The order of the entries matters too: widgets join the focus chain as they are created, so it
  // sets the order for Tab and for PageKeyFilter.
  return {
      {-2, K::Frame, kCapFrame, 0, 0, 1, 6},
      {-3, K::Label, kCapGameType, 1, 0},
      {kGameType, K::Combo, 0, 1, 1},
      {kColourLabel, K::Label, kCapColourIcon, 1, 2},
      {kColourIcon, K::Combo, 0, 1, 3},
      {kSystem, K::Combo, 0, 2, 0, 1, 2},
      {kRoundsLabel, K::Label, kCapRounds, 2, 2},
      {kRounds, K::NumberEdit, 0, 2, 3},
      {kArrangeOptions, K::Button, kCapOptions, 2, 4},
      {kTeam, K::Check, kCapTeam, 3, 0},
      {kTeamKind, K::Combo, 0, 3, 1},
      {kPlayersLabel, K::Label, kCapPlayers, 3, 2},
      {kPlayers, K::NumberEdit, 0, 3, 3},
      {kColourSame, K::Radio, kCapColourSame, 4, 0, 1, 2, 1},
      {kColourCross, K::Radio, kCapColourCross, 4, 2, 1, 2, 1},
      {kColourOrder, K::Radio, kCapColourOrder, 4, 4, 1, 1, 1},
      {kCustomColours, K::Button, kCapCustom, 4, 5},
      {kCoachNo, K::Check, kCapCoachNo, 5, 0, 1, 2},
      {kOneGame, K::Radio, kCapOneGame, 5, 2, 1, 1, 2},
      {kTwoGames, K::Radio, kCapTwoGames, 5, 3, 1, 1, 2},
      {kJusum, K::Check, kCapJusum, 5, 4, 1, 2},
      {kPointsFrame, K::Frame, kCapPoints, 6, 0, 1, 6},
      {kRow1Win, K::Label, kCapRow1, 7, 0}, {kVictory, K::Edit, 0, 7, 1},
      {kRow1Draw, K::Label, kCapDraw, 7, 2}, {kDeuce, K::Edit, 0, 7, 3},
      {kRow1Loss, K::Label, kCapLoss, 7, 4}, {kFail, K::Edit, 0, 7, 5},
      {kRow2Win, K::Label, kCapRow2, 8, 0}, {kVictoryH, K::Edit, 0, 8, 1},
      {kRow2Draw, K::Label, kCapDraw, 8, 2}, {kDeuceH, K::Edit, 0, 8, 3},
      {kRow2Loss, K::Label, kCapLoss, 8, 4}, {kFailH, K::Edit, 0, 8, 5},
      {kRow3Win, K::Label, kCapRow3, 9, 0}, {kVictoryC, K::Edit, 0, 9, 1},
      {kRow3Draw, K::Label, kCapDraw, 9, 2}, {kDeuceC, K::Edit, 0, 9, 3},
      {kRow3Loss, K::Label, kCapLoss, 9, 4}, {kFailC, K::Edit, 0, 9, 5},
      {kDealsLabel, K::Label, kCapDeals, 10, 0},
      {kCardForm, K::Combo, 0, 10, 1, 1, 2},
      {kCardDetails, K::Button, kCapDetails, 10, 3},
      {kRuleSet, K::Button, kCapRuleSet, 10, 5},
      {kRescoreAll, K::Check, kCapRescore, 11, 0, 1, 3},
      {kKnockoutLabel, K::Label, kCapKnockout, 11, 3},
      {kKnockout, K::Combo, 0, 11, 4},
  };
}

// The colour displays' pictures: a strip of five 28x14 images, two pieces
// each. Entry 3 ("no colours") asks for a sixth image that the strip does
// not have, so it shows none.
QIcon ColourIcon(int entry) {
  // Maps the entry's position to its picture: entry 4 takes image 3, dark blue and dark yellow,
  // while entry 3 gets number 5, which lies past the strip.
  static const int kImageOfEntry[] = {0, 1, 2, 5, 3, 4};
  // Guards the table lookup; an entry outside 0 to 5 gets a null icon.
  if (entry < 0 || entry > 5) return {};
  int image = kImageOfEntry[entry];
  struct Pair {
    QColor first, second;
  };
  static const Pair kStrip[] = {
      {Qt::black, Qt::white},  {Qt::red, Qt::black},          {Qt::white, Qt::black},
      {Qt::darkBlue, Qt::darkYellow}, {Qt::darkYellow, Qt::darkBlue},
  };
  if (image >= 5) return {};
  // The same 28x14 that SetItemIcons sets as the icon size, so the picture needs no scaling.
  QPixmap pix(28, 14);
  pix.fill(Qt::transparent);
  QPainter p(&pix);
  p.setRenderHint(QPainter::Antialiasing);
  p.setPen(Qt::gray);
  p.setBrush(kStrip[image].first);
  // Each circle is 12 wide with a margin of 1 in its half of 14 pixels: one starts at x 1, the
  // other at 14 + 1 = 15.
  p.drawEllipse(1, 1, 12, 12);
  p.setBrush(kStrip[image].second);
  p.drawEllipse(15, 1, 12, 12);
  return QIcon(pix);
}

}  // namespace

// Connects the controls to the rules. The binder keeps a reference to rules_.state and the lambdas
// one to rules_, so both rely on the page keeping the same rules object for its whole life.
CMatchMethodPage::CMatchMethodPage(MatchMethodRules::Form form, QWidget* parent)
    : QWidget(parent), rules_(form) {
  binder_ = new PageBinder(this, rules_.state, Layout());
  // Set before the Push below, so the first filling of the list already gets its pictures.
  binder_->SetItemIcons(kColourIcon, ColourIcon);
  MatchMethodRules& r = rules_;
  binder_->OnUser(kSystem, [&r] { r.OnSystemChanged(); });
  binder_->OnUser(kTeam, [&r] { r.OnTeamKindChanged(); });
  binder_->OnUser(kTeamKind, [&r] { r.OnTeamKindChanged(); });
  binder_->OnUser(kOneGame, [&r] { r.OnOneGame(); });
  binder_->OnUser(kTwoGames, [&r] { r.OnTwoGames(); });
  binder_->OnUser(kJusum, [&r] { r.OnJusum(); });
  // Through this connection the preset is applied only when the user picks a game type. A
  // selection made by Push is ignored by the binder and does not overwrite loaded values.
  binder_->OnUser(kGameType, [&r] { r.ApplyGameTypePreset(); });
  binder_->OnUser(kCardForm, [&r] { r.OnCardFormChanged(); });
  binder_->OnUser(kArrangeOptions, [&r] { r.OnArrangeOptions(); });
  binder_->OnUser(kCustomColours, [&r] { r.OnCustomColours(); });
  binder_->OnUser(kCardDetails, [&r] { r.OnCardDetails(); });
  binder_->OnUser(kRuleSet, [&r] { r.OnRuleSet(); });
  // Brings the widgets in line with the state that the rules set up on construction.
  binder_->Push();
}

// Pushes without pulling first, so text typed since the last rule is replaced by the state. Call
// it before the user edits the page.
void CMatchMethodPage::SetDialogs(PageDialogs* dialogs) {
  rules_.dialogs = dialogs;
  rules_.UpdateDialogButtons();
  binder_->Push();
}

void CMatchMethodPage::FillFromRecord() {
  rules_.FillFromRecord();
  binder_->Push();
}

// The Pull is needed because line edits trigger no rule: without it, a number typed last would be
// missing from the state.
int CMatchMethodPage::StoreToRecord() {
  binder_->Pull();
  return rules_.StoreToRecord();
}

CStep2::CStep2(QWidget* parent) : CMatchMethodPage(MatchMethodRules::Form::Dialog, parent) {
  setObjectName("CStep2");
  // The rules hand their flags to this callback, and the page passes them on as its Qt signal.
  rules_.postFlags = [this](int flags) { emit FollowPageFlags(flags); };
  // Created after the base constructor has built the controls, since the filter reaches only
  // existing children. The page owns it, so no pointer is kept.
  new PageKeyFilter(this);
}

CNew_Step2::CNew_Step2(CMainDataSever* data, QWidget* parent)
    : CMatchMethodPage(MatchMethodRules::Form::Wizard, parent) {
  setObjectName("CNew_Step2");
  rules_.data = data;
}

// Prepares the page each time the wizard shows it. The rule set button appears only when a new
// group is being set up; without a sheet it is hidden.
void CNew_Step2::OnSetActive() {
  WizardSheet* sheet = rules_.sheet;
  if (sheet) {
    sheet->SetWizardButtons(kWizBack | kWizNext);
    bool newGroup = sheet->Kind() == WizardKind::NewGroup;
    sheet->SetCaption(pf::LoadStr(newGroup ? kStrNewGroup : kStrNewCompetition) + "-" +
                      pf::LoadStr(kStrCaptionMatchMethod));
    rules_.state.Show(kRuleSet, newGroup);
  } else {
    rules_.state.Hide(kRuleSet);
  }
  // Comes last because its Push also carries the changed visibility of kRuleSet to the widget.
  FillFromRecord();
}

// Stores first, then passes the sheet what the ranking page needs: team kind, system, context and
// the number of rounds, or 0 without a record. The flags sent last decide which pages follow, and
// the ranking page reads them from the sheet.
void CNew_Step2::HandOver() {
  StoreToRecord();
  if (!rules_.sheet) return;
  rules_.sheet->HandOverRanking(rules_.HandOverToopType(), rules_.state.Sel(kSystem),
                                rules_.RankContext(), rules_.record ? rules_.record->Bout : 0);
  rules_.sheet->SetFollowPageFlags(rules_.FollowPageFlags());
}

// Unlike the ranking page, this one activates no page itself.
int CNew_Step2::OnWizardNext() {
  HandOver();
  return 0;
}

// Hands over before finishing, so ending the wizard here passes on the same data as Next would.
bool CNew_Step2::OnWizardFinish() {
  HandOver();
  if (rules_.sheet) rules_.sheet->Finish();
  return true;
}
