// The group pages and moves the new-competition and new-group wizards share.
#include "eventsetup/GroupPagesWizard.h"

#include <QVBoxLayout>
#include <QWizardPage>

#include "eventsetup/GroupBlocks.h"
#include "eventsetup/MethodRecords.h"
#include "eventsetup/RankingRules.h"

namespace es {

// One wizard page around a settings page; the sheet decides the moves.
class SheetPage : public QWizardPage {
 public:
  // addWidget() makes the page the parent of inner, so the settings page is deleted with its
  // wizard page. The sheet is only pointed to, and index is the id under which the page is
  // registered.
  SheetPage(GroupPagesWizard* sheet, int index, QWidget* inner) : sheet_(sheet), index_(index), inner_(inner) {
    auto* box = new QVBoxLayout(this);
    box->setContentsMargins(0, 0, 0, 0);
    box->addWidget(inner);
  }
  // QWizard calls this on Next and on Finish; false keeps the user on the page.
  bool validatePage() override { return sheet_->Validate(index_); }
  int nextId() const override {
    // The flags are asked for on each call, so a choice that changes them reroutes the wizard
    // without rebuilding pages.
    return RankingWizardFlow::SheetNext(sheet_->Kind(), index_, sheet_->FollowPageFlags());
  }
  // Going back keeps what the page holds.
  void cleanupPage() override {}
  QWidget* Inner() const { return inner_; }

 private:
  GroupPagesWizard* sheet_;
  int index_;
  QWidget* inner_;
};

QWidget* GroupPagesWizard::PageWidget(int index) const {
  // page() gives null for an unknown id and the cast gives null for another page class; both end
  // as a null result.
  auto* p = dynamic_cast<SheetPage*>(page(index));
  return p ? p->Inner() : nullptr;
}

void GroupPagesWizard::SetCaption(const std::string& caption) { setWindowTitle(QString::fromStdString(caption)); }

void GroupPagesWizard::HandOverRanking(int toopType, int bpType, int rankContext, int rounds) {
  // Needs MakeGroupPages() first, which creates the steps and sets ranking_.
  step3_->SetContext(toopType, bpType, rankContext);
  ranking_->rounds = rounds;
  // A fixed-board team's second ranking is its members' own.
  step3b_->SetContext(toopType, bpType, toopType == 1 ? 2 : 0);
  // Another game type brings its own team method, as it brings its pairing
  // presets.
  if (!match_ || !team_) return;
  // A negative event type counts as 1, so going from -1 to 1 is no change of sport.
  const int sport = match_->eventType < 0 ? 1 : match_->eventType;
  // With the sport unchanged, a team method already chosen stays; only a real change writes the
  // new sport's preset over it.
  if (sport == teamMethodSport_) return;
  teamMethodSport_ = sport;
  team_->bTmcType = SportTeamMethod(sport);
}

// Notes which sport the present method belongs to, so that the next HandOverRanking() for that
// sport leaves it alone. Without a given method, the sport's preset is filled in as well.
void GroupPagesWizard::TeamMethodFilled(bool given) {
  if (!match_ || !team_) return;
  teamMethodSport_ = match_->eventType < 0 ? 1 : match_->eventType;
  if (!given) team_->bTmcType = SportTeamMethod(teamMethodSport_);
}

void GroupPagesWizard::SetActivePage(int index) {
  // Forward moves follow the sheet's Next; a move back walks the visited pages.
  if (!visitedIds().contains(index) || index == currentId()) return;
  while (currentId() != index && currentId() != -1 && visitedIds().contains(index)) back();
}

int GroupPagesWizard::nextId() const { return RankingWizardFlow::SheetNext(Kind(), currentId(), flags_); }

void GroupPagesWizard::MakeGroupPages(CMainDataSever* dm, RankingMethodRecord& ranking) {
  // Only the address is kept, so the record must live as long as the sheet uses it.
  ranking_ = &ranking;
  step6_ = new CNew_Step6;
  step2_ = new CNew_Step2(dm);
  step3_ = new CNew_Step3;
  step5_ = new CNew_Step5;
  step4_ = new CNew_Step4;
  step3b_ = new CNew_Step3;
  // Both ranking pages are of one class; the name tells the second apart.
  step3b_->setObjectName("CNew_Step3_2");
}

void GroupPagesWizard::AddSheetPage(int index, QWidget* inner) { setPage(index, new SheetPage(this, index, inner)); }

// Takes a group-page number, not a wizard page id; a wizard with pages in front must subtract them
// first.
void GroupPagesWizard::ActivateGroupPage(int page) {
  switch (page) {
    case kGroupTimePlace: step6_->OnSetActive(); break;
    case kGroupMatch: step2_->OnSetActive(); break;
    case kGroupRanking: step3_->OnSetActive(); break;
    case kGroupWithdrawal: step5_->OnSetActive(); break;
    case kGroupTeamRanking: step4_->OnSetActive(); break;
    case kGroupSecondRanking: step3b_->OnSetActive(); break;
    default: break;
  }
}

// The steps report success differently: the match page by 0, the ranking and withdrawal pages by a
// result of at least 0, the others by true. On the last page the finishing handler runs instead.
// An unknown page gives false and so blocks the move.
bool GroupPagesWizard::ValidateGroupPage(int page, bool last) {
  switch (page) {
    case kGroupTimePlace: return step6_->OnWizardNext();
    case kGroupMatch: return step2_->OnWizardNext() == 0;
    case kGroupRanking: return last ? step3_->OnWizardFinish() : step3_->OnWizardNext() >= 0;
    case kGroupWithdrawal: return last ? step5_->OnWizardFinish() : step5_->OnWizardNext() >= 0;
    case kGroupTeamRanking: return last ? step4_->OnWizardFinish() : step4_->OnWizardNext();
    case kGroupSecondRanking: return step3b_->OnWizardFinish();
    default: return false;
  }
}

}  // namespace es
