// The new-group wizard.
#include "eventsetup/NewGoupSheet.h"

#include <QDate>
#include <algorithm>

#include "eventsetup/GroupRecordLoad.h"
#include "matchedit/records.h"
#include "matchedit/rounds.h"
#include "platform/modal.h"
#include "platform/strings.h"
#include "platform/ui.h"

using namespace es;

namespace {

enum : int { kStrCancelQuestion = 65865, kStrCancelCaption = 65866, kStrCaption = 65867 };

}  // namespace

CNewGoupSheet::CNewGoupSheet(CMainDataSever* dm, const std::string& caption, fGroup* templateGroup,
                             QWidget* parent, int firstPage)
    : GroupPagesWizard(parent), dm_(dm), template_(templateGroup) {
  setObjectName("CNewGoupSheet");
  setWindowTitle(QString::fromStdString(caption));
  setWizardStyle(QWizard::ClassicStyle);
  // Comes before LoadTemplate(), which places these steps in the wizard and sets their contexts.
  MakeGroupPages(dm_, data_.ranking);
  LoadTemplate();
  connect(this, &QWizard::currentIdChanged, this, [this](int id) { ActivateGroupPage(id); });
  // A start page out of range falls back to the first one.
  setStartId(firstPage >= 0 && firstPage < kPages ? firstPage : 0);
}

CNewGoupSheet::~CNewGoupSheet() { FreeUpPoints(); }

void CNewGoupSheet::FreeUpPoints() {
  // The list owns its records (the bye-points dialog frees those it replaces).
  for (BoutUpPoints* p : upPoints_) delete p;
  // Emptying the list lets this be called again, from LoadTemplate() and then the destructor,
  // without deleting a record twice.
  upPoints_.RemoveAll();
}

// Hands the records over without copying: they are appended to the target, which must free them
// from then on. The sheet's list is emptied but nothing is deleted.
void CNewGoupSheet::TakeUpPoints(CListEx<BoutUpPoints*>& into) {
  for (BoutUpPoints* p : upPoints_) into.AddTail(p);
  upPoints_.RemoveAll();
}

// Sets every page's data to a copy of the template's settings or, without one, to plain defaults.
// Pages already placed are not added again and old bye points are freed first, so it can run more
// than once.
void CNewGoupSheet::LoadTemplate() {
  flags_ = 0;
  QWidget* pages[kPages] = {step6_, step2_, step3_, step5_, step4_, step3b_};
  for (int i = 0; i < kPages; ++i)
    if (!page(i)) AddSheetPage(i, pages[i]);

  WireGroupPages(data_, 0, kWithdrawal);

  FreeUpPoints();
  if (template_) {
    const fGroup& t = *template_;
    LoadGroupRecord(t, data_);
    // The new group gets bye points of its own: records shared with the
    // template would be freed twice once either group goes.
    for (const BoutUpPoints* p : t.UpPointsList) {
      if (!p) continue;
      auto* copy = new BoutUpPoints(*p);
      // The copy must not keep the number of the group it was taken from.
      copy->Group = 0;
      upPoints_.AddTail(copy);
    }
    step3_->SetContext(t.ToopType, t.BpType, 0);
    step3b_->SetContext(0, t.BpType, 0);
    // A fixed-board team's stored method is its side rule, no team method.
    TeamMethodFilled(t.ToopType != 1);
  } else {
    // Starts from a blank record, which also clears the bye-point pointers; they are set again at
    // the end.
    data_ = NewGroupData{};
    MatchMethodRecord& m = data_.match;
    m.Bout = 7;
    m.BpType = m.BsType = m.ToopType = 0;
    m.iThs = 2;
    m.bTmcType = 1;
    m.eventType = 1;
    m.bTowHighXh = 1;
    m.bUpXhys = 1;
    // All three score sets start alike, with 2, 1 and 0 points.
    m.victory = m.victory_h = m.victory_c = 2.0f;
    m.deuce = m.deuce_h = m.deuce_c = 1.0f;
    m.fail = m.fail_h = m.fail_c = 0.0f;
    m.HighCHRound = 1;
    for (RankingMethodRecord* r : {&data_.ranking, &data_.ranking2}) {
      *r = RankingMethodRecord{};
      r->iMaximal = 1;
      r->iMinimum = 1;
      r->RankStart = 1;
      r->bPtf = 0;
    }
    // Set after the loop, which blanks both records and would wipe the round counts.
    data_.ranking.rounds = 7;
    data_.ranking2.rounds = 0;
    data_.step4 = Step4Data{};
    data_.step5 = Step5Data{};
    const QDate today = QDate::currentDate();
    const YmdDate d{today.year(), today.month(), today.day()};
    data_.step6.matchStart = data_.step6.matchEnd = data_.step6.regStart = data_.step6.regEnd = d;
    step3_->SetContext(0, 0, 0);
    step3b_->SetContext(0, 0, 0);
    TeamMethodFilled(false);
  }
  // A group that is only being made has not started.
  data_.match.doneBout = -1;
  // Cleared for both branches, so a template cannot bring in its own grouping.
  data_.step4.groupSum = 0;
  data_.step4.multiGroup = 0;
  // Comes last because the steps above replace the ranking records. Only the first ranking gets
  // the sheet's list.
  data_.ranking.UpPoints = &upPoints_;
  data_.ranking2.UpPoints = nullptr;
}

// Unlike the new-competition wizard, this takes the team ranking and withdrawal settings too. Of
// the rule set's match settings only ToopType is looked at.
void CNewGoupSheet::ApplyRuleSet(const RuleSetValues& values) {
  CopyRankingRules(values.ranking, data_.ranking);
  CopyRankingRules(values.ranking2, data_.ranking2);
  data_.step4 = values.step4;
  data_.step4.groupSum = data_.step4.multiGroup = 0;
  data_.step5 = values.step5;
  // Last, so that a preset it writes is not overwritten by the copies above. With ToopType 1 the
  // sport's preset is used; otherwise the method from the rule set stands.
  TeamMethodFilled(values.match.ToopType != 1);
}

int CNewGoupSheet::NextPage(int index, int flags) {
  return RankingWizardFlow::SheetNext(WizardKind::NewGroup, index, flags);
}

bool CNewGoupSheet::Validate(int id) {
  // Its pages stand in the group-page order from the first.
  return ValidateGroupPage(id, NextPage(id, flags_) < 0);
}

void CNewGoupSheet::reject() {
  // Cancel, Escape and the window's close button all arrive here. Any return before
  // QWizard::reject() keeps the wizard open with its entries, and only IDYES gets that far.
  if (ui::AskingOnClose(this)) return;
  if (ui::AskOnClose(this, [] {
        return ui::MessageBox(pf::LoadStr(kStrCancelQuestion), pf::LoadStr(kStrCancelCaption),
                              MB_YESNO | MB_ICONQUESTION);
      }) != IDYES)
    return;
  QWizard::reject();
}

namespace es {

// Returns 1 with the record filled after Finish, or 0 with the record untouched after a cancel.
int RunNewGroupWizard(CMainDataSever* dm, fGroup* templateGroup, GroupEditRecord& record, QWidget* parent) {
  CNewGoupSheet sheet(dm, pf::LoadStr(kStrCaption), templateGroup, parent);
  if (sheet.exec() != QDialog::Accepted) return 0;
  record.data = sheet.Data();
  // The copied data still points at the list inside the sheet, which is gone when this function
  // returns, so it is turned to the record's own list.
  record.data.ranking.UpPoints = &record.upPoints;
  record.data.ranking2.UpPoints = nullptr;
  // The bye points pass to the caller; the sheet no longer frees them.
  sheet.TakeUpPoints(record.upPoints);
  record.upPointsGiven = true;
  record.name = sheet.GroupName();
  return 1;
}

void RegisterNewGroupWizard() {
  SetNewGroupWizardHook([](CMainDataSever* dm, fGroup* templateGroup, GroupEditRecord& record) {
    return RunNewGroupWizard(dm, templateGroup, record);
  });
}

}  // namespace es
