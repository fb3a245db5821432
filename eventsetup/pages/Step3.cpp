// The ranking-methods page's widgets.
#include "eventsetup/Step3.h"

#include "PageStrings.h"
#include "PageWidgets.h"
#include "platform/strings.h"

using namespace es;
using namespace es::rk;

namespace {

// The run counts up from 65210 to kCapTeamNote at 65229 and must follow the string table. The last
// two lie outside it; 65131 is the same number as kCapOptions of the match-method page.
enum : int {
  kCapModeFrame = 65210, kCapByTotal, kCapByPoints, kCapSeparate, kCapSeparateLabel, kCapBye,
  kCapByeRounds, kCapFoul, kCapBoard, kCapUseMethods, kCapAvailable, kCapChosen, kCapChoose,
  kCapRemove, kCapUp, kCapDown, kCapDecrNote, kCapDecrFrom, kCapDecrLabel, kCapTeamNote,
  kCapOptions = 65131, kCapMethodsInactive = 65061,
};

// Both method lists cover rows 7 to 10, in columns 0 to 1 and 3 to 4, which leaves column 2 for
// the four buttons stacked between them. The caption of kByTotal given here is replaced at the
// first Push by the text that the rules put into the state.
std::vector<ControlSpec> Layout() {
  using K = CtlKind;
  return {
      {kModeFrame, K::Frame, kCapModeFrame, 0, 0, 1, 6},
      {kByTotal, K::Radio, kCapByTotal, 1, 0, 1, 2, 1},
      {kByPoints, K::Radio, kCapByPoints, 1, 2, 1, 2, 1},
      {kSeparate, K::Check, kCapSeparate, 2, 0},
      {kCategory, K::Combo, 0, 2, 1},
      {kCategoryLabel, K::Label, kCapSeparateLabel, 2, 2},
      {kByeScore, K::Check, kCapBye, 3, 0},
      {kByeType, K::Combo, 0, 3, 1, 1, 2},
      {kByeValue, K::Edit, 0, 3, 3},
      {kByeRounds, K::Button, kCapByeRounds, 3, 4},
      {kFoulDeduct, K::Check, kCapFoul, 4, 0},
      {kFoulBase, K::Combo, 0, 4, 1},
      {kFoulValue, K::Edit, 0, 4, 2},
      {kBoardLabel, K::Label, kCapBoard, 4, 3},
      {kBoard, K::Combo, 0, 4, 4},
      {kOptions, K::Button, kCapOptions, 4, 5},
      {kMethodsFrame, K::Frame, 0, 5, 0},
      {kUseMethods, K::Check, kCapUseMethods, 5, 1, 1, 5},
      {kAvailableLabel, K::Label, kCapAvailable, 6, 0, 1, 2},
      {kChosenLabel, K::Label, kCapChosen, 6, 3, 1, 2},
      {kAvailable, K::List, 0, 7, 0, 4, 2},
      {kChoose, K::Button, kCapChoose, 7, 2},
      {kRemove, K::Button, kCapRemove, 8, 2},
      {kUp, K::Button, kCapUp, 9, 2},
      {kDown, K::Button, kCapDown, 10, 2},
      {kChosen, K::List, 0, 7, 3, 4, 2},
      {kDecrNote, K::Label, kCapDecrNote, 11, 0, 1, 6},
      {kDecrFrom, K::Label, kCapDecrFrom, 12, 0},
      {kDecrStart, K::Combo, 0, 12, 1},
      {kDecrLabel, K::Label, kCapDecrLabel, 12, 2},
      {kDecrBasis, K::Combo, 0, 12, 3},
      {-2, K::Label, kCapTeamNote, 13, 0, 1, 6},
      {kMethodsInactive, K::Label, kCapMethodsInactive, 14, 0, 1, 6},
  };
}

}  // namespace

// Connects the controls to the rules. Both lists share one handler, because a selection in either
// of them can change which arrows apply. The texts and most ticks need no handler; they are read
// by the Pull before the next rule or store.
CRankingPage::CRankingPage(bool wizard, QWidget* parent) : QWidget(parent) {
  rules_.wizardForm = wizard;
  binder_ = new PageBinder(this, rules_.state, Layout());
  RankingRules& r = rules_;
  binder_->OnUser(kByeType, [&r] { r.OnByeTypeChanged(); });
  binder_->OnUser(kOptions, [&r] { r.OnOptions(); });
  binder_->OnUser(kByeRounds, [&r] { r.OnByeRounds(); });
  binder_->OnUser(kChoose, [&r] { r.OnChoose(); });
  binder_->OnUser(kRemove, [&r] { r.OnRemove(); });
  binder_->OnUser(kUp, [&r] { r.OnUp(); });
  binder_->OnUser(kDown, [&r] { r.OnDown(); });
  binder_->OnUser(kAvailable, [&r] { r.OnListSelection(); });
  binder_->OnUser(kChosen, [&r] { r.OnListSelection(); });
  binder_->OnUser(kUseMethods, [&r] { r.UpdateMethodsNote(); });
  if (QWidget* note = binder_->Widget(kMethodsInactive)) note->setStyleSheet("color: rgb(255,0,0);");
  // The first Push also hides the controls that the rules start out hidden, such as the note about
  // inactive methods.
  binder_->Push();
}

// Only keeps the values. They take effect at the next FillFromRecord, BuildMethodLists or
// RefillFoulBasis, so call it before those.
void CRankingPage::SetContext(int toopType, int bpType, int rankContext) {
  rules_.toopType = toopType;
  rules_.bpType = bpType;
  rules_.rankContext = rankContext;
}

// Like the match-method page, this pushes without a Pull, so set the dialogs before the user edits
// anything.
void CRankingPage::SetDialogs(PageDialogs* dialogs) {
  rules_.dialogs = dialogs;
  rules_.UpdateDialogButtons();
  binder_->Push();
}

// The record wins over the widgets: what was typed but not stored is replaced.
void CRankingPage::FillFromRecord() {
  rules_.FillFromRecord();
  binder_->Push();
}

// Pulls first, as the rules store from the state and typed text has not reached it yet.
int CRankingPage::StoreToRecord() {
  binder_->Pull();
  return rules_.StoreToRecord();
}

// For a changed context without a full reload. The Pull keeps what the user has entered through
// the Push at the end, and the arrows are worked out again because the lists are new.
void CRankingPage::BuildMethodLists() {
  binder_->Pull();
  rules_.BuildMethodLists();
  rules_.UpdateArrowButtons();
  binder_->Push();
}

// Renews only the foul bases. The selection comes from the record, not from the entry the user had
// picked.
void CRankingPage::RefillFoulBasis() {
  binder_->Pull();
  rules_.FillFoulBasis();
  binder_->Push();
}

// The Pull keeps typed text from being overwritten when the Push shows the changed visibility.
void CRankingPage::ShowControls(std::initializer_list<int> ids, bool on) {
  binder_->Pull();
  rules_.state.ShowAll(ids, on);
  binder_->Push();
}

CStep3::CStep3(QWidget* parent) : CRankingPage(false, parent) {
  setObjectName("CStep3");
  // Only the dialog form gets the key filter; the wizard form below leaves Enter, Escape and the
  // arrows to Qt.
  new PageKeyFilter(this);
}

CNew_Step3::CNew_Step3(QWidget* parent) : CRankingPage(true, parent) { setObjectName("CNew_Step3"); }

// The same class serves as first and second ranking page; role_ decides the caption and the
// buttons. The flags come from the sheet, where the match-method page puts them on Next, so they
// are read again on each activation.
void CNew_Step3::OnSetActive() {
  if (sheet_) {
    WizardKind kind = sheet_->Kind();
    sheet_->SetCaption(RankingWizardFlow::Caption(kind, role_, rules_.toopType));
    sheet_->SetWizardButtons(RankingWizardFlow::Buttons(role_, sheet_->FollowPageFlags()));
  }
  FillFromRecord();
}

// Stores before leaving the page. A result of -1 means there is no sheet or no following page, and
// the active page then stays.
int CNew_Step3::OnWizardNext() {
  StoreToRecord();
  if (!sheet_) return -1;
  int page = RankingWizardFlow::Next(sheet_->Kind(), role_, sheet_->FollowPageFlags());
  if (page >= 0) sheet_->SetActivePage(page);
  return page;
}

// Does not store. When the page is shown again, OnSetActive loads the values that the record
// holds.
int CNew_Step3::OnWizardBack() {
  if (!sheet_) return -1;
  int page = RankingWizardFlow::Back(sheet_->Kind(), role_, sheet_->FollowPageFlags());
  sheet_->SetActivePage(page);
  return page;
}

// The record has to be up to date before the sheet finishes, so the store comes first.
bool CNew_Step3::OnWizardFinish() {
  StoreToRecord();
  if (sheet_) sheet_->Finish();
  return true;
}
