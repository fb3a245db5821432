#pragma once
// What the new-competition and new-group wizards share: the six group pages
// they host (time and place, match method, ranking, withdrawal, team ranking,
// second ranking), a wizard page around each, the follow-page flags and
// buttons the pages set, and the moves between the pages.
#include <QWizard>
#include <string>

#include "eventsetup/GroupPages.h"
#include "eventsetup/PageHosts.h"
#include "eventsetup/Step2.h"
#include "eventsetup/Step3.h"
#include "eventsetup/export.h"

class CMainDataSever;
struct RankingMethodRecord;

namespace es {

class ES_API GroupPagesWizard : public QWizard, public WizardSheet {
  Q_OBJECT

 public:
  int Buttons() const { return buttons_; }
  // The settings page shown at `index`.
  QWidget* PageWidget(int index) const;

  // WizardSheet
  void SetCaption(const std::string& caption) override;
  void SetWizardButtons(int buttons) override { buttons_ = buttons; }
  int FollowPageFlags() const override { return flags_; }
  void SetFollowPageFlags(int flags) override { flags_ = flags; }
  void HandOverRanking(int toopType, int bpType, int rankContext, int rounds) override;
  void SetActivePage(int index) override;

  int nextId() const override;

 protected:
  explicit GroupPagesWizard(QWidget* parent) : QWizard(parent) {}

  // The group pages counted from the time-and-place page.
  enum GroupPage { kGroupTimePlace, kGroupMatch, kGroupRanking, kGroupWithdrawal, kGroupTeamRanking, kGroupSecondRanking };

  // Makes the six group pages. The match page hands the planned rounds to
  // `ranking`, the record of the first ranking page.
  void MakeGroupPages(CMainDataSever* dm, RankingMethodRecord& ranking);
  // Hands each group page its block of `data` (NewGroupData or
  // NewCompeteData). `timePlaceMode` is the time-and-place page's mode,
  // `withdrawalIndex` the withdrawal page's position in the sheet.
  template <class Data>
  void WireGroupPages(Data& data, int timePlaceMode, int withdrawalIndex) {
    step6_->SetSheet(this);
    step6_->SetRecord(&data.step6);
    step6_->SetMode(timePlaceMode);
    step2_->SetSheet(this);
    step2_->SetRecord(&data.match);
    step2_->SetNewGroup(true);
    step3_->SetSheet(this);
    step3_->SetRecord(&data.ranking);
    step3_->SetRole(RankPageRole::Ranking);
    step3b_->SetSheet(this);
    step3b_->SetRecord(&data.ranking2);
    step3b_->SetRole(RankPageRole::SecondRanking);
    step5_->SetSheet(this, withdrawalIndex);
    step5_->SetRecord(&data.step5);
    step4_->SetSheet(this, &data.match);
    step4_->SetRecord(&data.step4);
    match_ = &data.match;
    team_ = &data.step4;
  }
  // The team-ranking block was just filled (defaults, a rule set, a template
  // group). From here its method follows the game type chosen on the match
  // page; the team-ranking page, where the organiser may choose another,
  // always comes last and stores its choice with Finish. `given`: the source
  // holds a method of its own; otherwise the game type's is taken.
  void TeamMethodFilled(bool given);
  // Shows `inner` at `index` in a wizard page whose moves the sheet decides.
  void AddSheetPage(int index, QWidget* inner);
  void ActivateGroupPage(int page);
  // `last`: the page's Next finishes the wizard.
  bool ValidateGroupPage(int page, bool last);
  // Whether the page at `index` may be left.
  virtual bool Validate(int index) = 0;

  int flags_ = 0;
  int buttons_ = 0;
  CNew_Step6* step6_ = nullptr;
  CNew_Step2* step2_ = nullptr;
  CNew_Step3* step3_ = nullptr;
  CNew_Step5* step5_ = nullptr;
  CNew_Step4* step4_ = nullptr;
  CNew_Step3* step3b_ = nullptr;

 private:
  RankingMethodRecord* ranking_ = nullptr;
  MatchMethodRecord* match_ = nullptr;
  Step4Data* team_ = nullptr;
  int teamMethodSport_ = 1;  // the game type the team method was set for

  friend class SheetPage;
};

}  // namespace es
