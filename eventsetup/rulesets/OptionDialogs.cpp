// The pairing and total-score option dialogs and the adapter that opens the
// option dialogs for the settings pages.
#include "eventsetup/OptionDialogs.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QShowEvent>
#include <QVBoxLayout>

#include "OptionWidgets.h"
#include "RuleSetStrings.h"
#include "eventsetup/PkScore.h"
#include "eventsetup/RankingScheme.h"
#include "platform/format.h"

using namespace es;
using namespace es::opt;

// ---- pairing options ----

namespace {
// Positions of the pairing dialog's texts within kStrArrangeTexts. They count up from 0 and must
// keep the order of the parts in that string: a name added in the middle shifts the texts of all
// names after it.
enum { kAvCaption, kAvColourBox, kAvFloatBox, kAvOrderBox, kAvSecondLabel, kAvRoundsFrom, kAvOk, kAvCancel };
// The same for the total-score dialog and kStrVipTexts. The labels of its check boxes are numbered
// separately, in kStrVipChecks.
enum { kVsCaption, kVsMiddleBox, kVsHighest, kVsLowest, kVsFormulaBox, kVsNumberBox, kVsDecrease,
       kVsStart, kVsCompensationBox, kVsStrong, kVsBerger, kVsMinRating, kVsOk, kVsCancel };
}  // namespace

// Builds the controls without reading an option field, because the caller sets the fields after
// construction. showEvent later carries them into the controls, and accept carries them back.
CArrangeVip::CArrangeVip(unsigned char m, QWidget* parent) : QDialog(parent), mode(m) {
  setWindowTitle(Q(StrPart(kStrArrangeTexts, kAvCaption)));
  auto* lay = new QVBoxLayout(this);
  const std::vector<std::string> checks = StrParts(kStrArrangeChecks);
  // The second number is the label's position in kStrArrangeChecks, not its place on the dialog:
  // part 6 stands third in the floating box, ahead of parts 2 and 3. If the string has too few
  // parts, the box gets an empty label instead of a read past the end.
  auto check = [&](int id, size_t i) { return Check(this, id, i < checks.size() ? checks[i] : ""); };

  auto* colourBox = Box(this, StrPart(kStrArrangeTexts, kAvColourBox), lay);
  colour_ = Radios(this, kColourMethod, StrParts(kStrColourMethods), colourBox->layout());

  auto* floatBox = Box(this, StrPart(kStrArrangeTexts, kAvFloatBox), lay);
  floatBox->layout()->addWidget(check(kByeDown, 0));
  floatBox->layout()->addWidget(check(kAloneNoFloat, 1));
  floatBox->layout()->addWidget(check(kColoursWhenFloating, 6));
  lay->addWidget(check(kRepeatedFirst, 2));
  lay->addWidget(check(kIgnoreLastRound, 3));

  auto* orderBox = Box(this, StrPart(kStrArrangeTexts, kAvOrderBox), lay);
  order_ = Radios(this, kPairingOrder, StrParts(kStrPairingOrders), orderBox->layout());

  auto* secondRow = new QHBoxLayout;
  auto* secondLabel = Label(this, kSecondRoundLabel, StrPart(kStrArrangeTexts, kAvSecondLabel));
  second_ = Combo(this, kSecondRoundColours, StrParts(kStrSecondRoundColours));
  secondRow->addWidget(secondLabel);
  secondRow->addWidget(second_);
  lay->addLayout(secondRow);
  // The list is hidden but still created, so showEvent can set it for every mode. accept has to
  // use the same limit when it decides whether to read the list.
  if (mode > 1) {
    secondLabel->hide();
    second_->hide();
  }

  auto* highRow = new QHBoxLayout;
  highRow->addWidget(check(kHighFirst, 4));
  high_ = Edit(this, kHighFirstRound);
  highRow->addWidget(high_);
  highRow->addWidget(new QLabel(Q(StrPart(kStrArrangeTexts, kAvRoundsFrom)), this));
  lay->addLayout(highRow);
  lay->addWidget(check(kRepairForfeits, 5));
  lay->addLayout(OkCancel(this, StrPart(kStrArrangeTexts, kAvOk), StrPart(kStrArrangeTexts, kAvCancel)));
}

// Copies the option fields into the controls on the first show, so the fields must be set between
// construction and exec().
void CArrangeVip::showEvent(QShowEvent* e) {
  // Qt sends a further show event when a hidden or minimised window comes back. Without this flag
  // the user's unsaved edits would then be overwritten by the old values.
  if (!filled_) {
    filled_ = true;
    // A value without a matching button, such as 255, leaves the whole group unchecked.
    SetRadio(colour_, bTowXh);
    SetChecked(this, kByeDown, bNullDn);
    SetChecked(this, kAloneNoFloat, bOnly);
    SetChecked(this, kRepeatedFirst, bArrangeLj);
    SetRadio(order_, bArrangeLy);
    SetChecked(this, kIgnoreLastRound, xhBalance);
    second_->setCurrentIndex(TowOrder);
    SetChecked(this, kHighFirst, bTowHighXh);
    SetChecked(this, kRepairForfeits, bWaiverCp);
    SetChecked(this, kColoursWhenFloating, bUpXhys);
    high_->setText(Q(pf::Format("%u", HighCHRound)));
  }
  QDialog::showEvent(e);
}

void CArrangeVip::accept() {
  unsigned high = 0;
  // The number is checked before any field is written, so a refused entry keeps the dialog open
  // and the options unchanged. It is read whether or not the kHighFirst box is checked, so a
  // number outside 1..200 holds up OK in both cases.
  if (!ReadUnsigned(high_, 1, 200, high)) return;
  // checkedId() is -1 while no button is checked; FromDialog later turns that into 255.
  bTowXh = colour_->checkedId();
  bNullDn = Checked(this, kByeDown);
  bOnly = Checked(this, kAloneNoFloat);
  bArrangeLj = Checked(this, kRepeatedFirst);
  bArrangeLy = order_->checkedId();
  xhBalance = Checked(this, kIgnoreLastRound);
  // With the list hidden, TowOrder keeps the value the caller put in.
  if (mode <= 1) TowOrder = second_->currentIndex();
  bTowHighXh = Checked(this, kHighFirst);
  bWaiverCp = Checked(this, kRepairForfeits);
  bUpXhys = Checked(this, kColoursWhenFloating);
  HighCHRound = high;
  QDialog::accept();
}

// ---- total-score options ----

CVipSet::CVipSet(int m, QWidget* parent) : QDialog(parent), mode(m) {
  setWindowTitle(Q(StrPart(kStrVipTexts, kVsCaption)));
  auto* lay = new QVBoxLayout(this);
  const std::vector<std::string> checks = StrParts(kStrVipChecks);

  auto* middle = Box(this, StrPart(kStrVipTexts, kVsMiddleBox), lay);
  auto* grid = new QGridLayout;
  // QLayout itself has no addLayout. The cast holds because Box gives each group box a
  // QVBoxLayout; another layout type there would break this line.
  static_cast<QVBoxLayout*>(middle->layout())->addLayout(grid);
  highest_ = Edit(this, kDropHighest);
  lowest_ = Edit(this, kDropLowest);
  grid->addWidget(new QLabel(Q(StrPart(kStrVipTexts, kVsHighest)), this), 0, 0);
  grid->addWidget(highest_, 0, 1);
  grid->addWidget(new QLabel(Q(StrPart(kStrVipTexts, kVsLowest)), this), 1, 0);
  grid->addWidget(lowest_, 1, 1);

  auto* formulaBox = Box(this, StrPart(kStrVipTexts, kVsFormulaBox), lay);
  formula_ = Radios(this, kFormula, StrParts(kStrTotalFormulas), formulaBox->layout());
  forfeit_ = Check(this, kForfeitVoid, checks.size() > 0 ? checks[0] : "");
  lay->addWidget(forfeit_);
  auto* numberBox = Box(this, StrPart(kStrVipTexts, kVsNumberBox), lay);
  number_ = Radios(this, kNumberOrder, StrParts(kStrNumberOrders), numberBox->layout());

  auto* form = new QGridLayout;
  lay->addLayout(form);
  decrease_ = Combo(this, kDecreaseOrder, StrParts(kStrDecreaseOrders));
  form->addWidget(new QLabel(Q(StrPart(kStrVipTexts, kVsDecrease)), this), 0, 0);
  form->addWidget(decrease_, 0, 1);
  allWin_ = Check(this, kAllWinBonus, checks.size() > 1 ? checks[1] : "");
  form->addWidget(allWin_, 1, 0, 1, 2);
  start_ = Edit(this, kRankStart);
  form->addWidget(Label(this, 1184, StrPart(kStrVipTexts, kVsStart)), 2, 0);
  form->addWidget(start_, 2, 1);
  negative_ = Check(this, kNegativeZero, checks.size() > 2 ? checks[2] : "");
  form->addWidget(negative_, 3, 0, 1, 2);
  mixed_ = Check(this, kMixedRating, checks.size() > 3 ? checks[3] : "");
  form->addWidget(mixed_, 4, 0, 1, 2);

  auto* compBox = Box(this, StrPart(kStrVipTexts, kVsCompensationBox), lay);
  compensation_ = Radios(this, kCompensation, StrParts(kStrUnplayedCompensation), compBox->layout());

  auto* more = new QGridLayout;
  lay->addLayout(more);
  auto* strongLabel = Label(this, kStrongLabel, StrPart(kStrVipTexts, kVsStrong));
  strong_ = Combo(this, kStrong, StrParts(kStrStrongOpponent));
  auto* bergerLabel = Label(this, kBergerLabel, StrPart(kStrVipTexts, kVsBerger));
  berger_ = Combo(this, kBerger, StrParts(kStrTeamBerger));
  auto* ratingLabel = Label(this, kMinRatingLabel, StrPart(kStrVipTexts, kVsMinRating));
  rating_ = Edit(this, kMinRating);
  more->addWidget(strongLabel, 0, 0);
  more->addWidget(strong_, 0, 1);
  more->addWidget(bergerLabel, 1, 0);
  more->addWidget(berger_, 1, 1);
  more->addWidget(ratingLabel, 2, 0);
  more->addWidget(rating_, 2, 1);
  lay->addLayout(OkCancel(this, StrPart(kStrVipTexts, kVsOk), StrPart(kStrVipTexts, kVsCancel)));
}

// Fills the controls once, like the pairing dialog, and also settles which optional rows are
// visible. That depends on field values and so can't be done in the constructor.
void CVipSet::showEvent(QShowEvent* e) {
  if (!filled_) {
    filled_ = true;
    highest_->setText(Q(pf::Format("%u", iMaximal)));
    lowest_->setText(Q(pf::Format("%u", iMinimum)));
    SetRadio(formula_, bSumScore);
    forfeit_->setChecked(bDecrement != 0);
    SetRadio(number_, bNumberPm);
    decrease_->setCurrentIndex(bDecreWay);
    allWin_->setChecked(bVictory != 0);
    start_->setText(Q(pf::Format("%u", RankStart)));
    negative_->setChecked(bNegative != 0);
    mixed_->setChecked(RatingType != 0);
    SetRadio(compensation_, fide);
    // 255 in qiandsType or Berger_type means the option does not apply, and its row is hidden. The
    // minimum rating depends on the mode instead and shows for 0 and below.
    const bool strong = qiandsType != 255, berger = Berger_type != 255, rating = mode <= 0;
    // The labels are not kept as members but found by the object name the constructor gave them.
    // The ids must match there and here, since a failed search returns null and is dereferenced at
    // once.
    findChild<QWidget*>(Q(ControlName(kStrongLabel)))->setVisible(strong);
    strong_->setVisible(strong);
    if (strong) strong_->setCurrentIndex(qiandsType);
    findChild<QWidget*>(Q(ControlName(kBergerLabel)))->setVisible(berger);
    berger_->setVisible(berger);
    if (berger) berger_->setCurrentIndex(Berger_type);
    findChild<QWidget*>(Q(ControlName(kMinRatingLabel)))->setVisible(rating);
    rating_->setVisible(rating);
    rating_->setText(Q(pf::FormatG(MinIRating)));
  }
  QDialog::showEvent(e);
}

// Reads all the edits into locals first and writes the fields afterwards, so a refused number
// never leaves half of the options changed.
void CVipSet::accept() {
  unsigned high = 0, low = 0, start = 0;
  double rating = MinIRating;
  // The || chain stops at the first bad edit, so the user gets one range message at a time and the
  // focus lands on that edit.
  if (!ReadUnsigned(highest_, 0, 10, high) || !ReadUnsigned(lowest_, 0, 10, low) ||
      !ReadUnsigned(start_, 1, 100, start))
    return;
  // A hidden rating edit is not checked, as the user could not correct it. The local then still
  // holds MinIRating, and the way from float to double and back does not change it.
  if (mode <= 0 && !ReadNumber(rating_, 0.0, 99999.9, rating)) return;
  iMaximal = high;
  iMinimum = low;
  bSumScore = formula_->checkedId();
  bDecrement = forfeit_->isChecked() ? 1 : 0;
  bNumberPm = number_->checkedId();
  bDecreWay = decrease_->currentIndex();
  bVictory = allWin_->isChecked() ? 1 : 0;
  RankStart = start;
  bNegative = negative_->isChecked() ? 1 : 0;
  RatingType = mixed_->isChecked() ? 1 : 0;
  fide = compensation_->checkedId();
  // 255 has to survive: the hidden list has a current index of its own, and storing that would
  // switch on an option that does not apply.
  if (qiandsType != 255) qiandsType = strong_->currentIndex();
  if (Berger_type != 255) Berger_type = berger_->currentIndex();
  MinIRating = static_cast<float>(rating);
  QDialog::accept();
}

// ---- the pages' adapter ----

namespace es {

// Blocks until the dialog closes and gives 1 for OK, 0 for Cancel or closing the window.
int OptionPageDialogs::Run(QDialog& dlg) { return dlg.exec() == QDialog::Accepted ? 1 : 0; }

namespace {
// Has to run before exec(), because the dialog takes over the fields when it is first shown. The
// flags are reduced to 0 or 1 on the way in.
void ToDialog(const ArrangeOptions& v, CArrangeVip& d) {
  d.bTowXh = v.bTowXh;
  d.bNullDn = v.bNullDn ? 1 : 0;
  d.bOnly = v.bOnly ? 1 : 0;
  d.bArrangeLj = v.bArrangeLj ? 1 : 0;
  d.bArrangeLy = v.bArrangeLy;
  d.xhBalance = v.xhBalance ? 1 : 0;
  d.TowOrder = v.TowOrder;
  d.bTowHighXh = v.bTowHighXh != 0 ? 1 : 0;
  d.bWaiverCp = v.bWaiverCp != 0 ? 1 : 0;
  d.bUpXhys = v.bUpXhys != 0 ? 1 : 0;
  d.HighCHRound = static_cast<unsigned>(v.HighCHRound);
}

// Radio and list indexes go back as one byte, so an empty group gives 255.
int Byte(int v) { return static_cast<unsigned char>(v); }

// Called after OK alone, so a cancelled dialog leaves the caller's options as they were. Byte cuts
// the indexes to 0..255: button 2 stays 2, and -1 for no choice becomes 255, which SetRadio shows
// as an empty group next time.
void FromDialog(const CArrangeVip& d, ArrangeOptions& v) {
  v.bTowXh = Byte(d.bTowXh);
  v.bNullDn = d.bNullDn != 0;
  v.bOnly = d.bOnly != 0;
  v.bArrangeLj = d.bArrangeLj != 0;
  v.bArrangeLy = Byte(d.bArrangeLy);
  v.xhBalance = d.xhBalance != 0;
  v.TowOrder = Byte(d.TowOrder);
  v.bTowHighXh = d.bTowHighXh;
  v.bWaiverCp = d.bWaiverCp;
  v.bUpXhys = d.bUpXhys;
  v.HighCHRound = static_cast<int>(d.HighCHRound);
}
}  // namespace

bool OptionPageDialogs::ArrangeOptionsDialog(ArrangeOptions& values) {
  // Mode 0 keeps the second-round list visible, so TowOrder can be edited here.
  CArrangeVip dlg(0);
  ToDialog(values, dlg);
  if (!Run(dlg)) return false;
  FromDialog(dlg, values);
  return true;
}

// The layout is replaced after OK only; on Cancel the caller's string stays as it was.
bool OptionPageDialogs::TeamColoursDialog(int players, std::string& layout) {
  CXhSetDlg dlg(static_cast<short>(players), layout);
  if (!Run(dlg)) return false;
  layout = dlg.Result();
  return true;
}

// Shows the tables for one form. The view has nothing to hand back, so the result of Run is
// dropped.
void OptionPageDialogs::CardScoreTableDialog(int form) {
  CPkScore tables(static_cast<unsigned char>(form));
  CPkScoreGrade dlg(&tables.Tables());
  Run(dlg);
}

bool OptionPageDialogs::RuleSetDialog(CMainDataSever* data, RuleSetValues& out) {
  RuleSet chosen;
  // Passing a target makes the scheme dialog a chooser: it copies the marked rule set into
  // `chosen` and does not save the store.
  CRankingScheme dlg(data, &chosen, 0, 0);
  if (!Run(dlg)) return false;
  // Just these five parts go to the page. The rule set's title, for one, is not passed on.
  out.match = chosen.match;
  out.ranking = chosen.ranking;
  out.ranking2 = chosen.ranking2;
  out.step4 = chosen.step4;
  out.step5 = chosen.step5;
  return true;
}

// Copies the options into the dialog field by field and back after OK. toopType becomes the
// dialog's mode, which decides whether the minimum rating is shown and checked.
bool OptionPageDialogs::RankingOptionsDialog(int toopType, RankingOptions& v) {
  CVipSet dlg(toopType);
  dlg.iMaximal = static_cast<unsigned>(v.iMaximal);
  dlg.iMinimum = static_cast<unsigned>(v.iMinimum);
  dlg.bSumScore = v.bSumScore;
  dlg.bDecrement = v.bDecrement ? 1 : 0;
  dlg.bNumberPm = v.bNumberPm;
  // The list index is forced to 0 or 1, so a stored 255 shows the first entry.
  dlg.bDecreWay = v.bDecreWay == 1 ? 1 : 0;
  dlg.bVictory = v.bVictory ? 1 : 0;
  dlg.RankStart = static_cast<unsigned>(v.RankStart);
  dlg.bNegative = v.bNegative != 0 ? 1 : 0;
  dlg.RatingType = v.RatingType ? 1 : 0;
  dlg.fide = v.fide;
  // 255 passes through in both directions: the dialog hides the row, keeps the value, and Byte
  // returns 255 again.
  dlg.qiandsType = v.qiandsType;
  dlg.Berger_type = v.Berger_type;
  dlg.MinIRating = v.MinIRating;
  if (!Run(dlg)) return false;
  v.iMaximal = static_cast<int>(dlg.iMaximal);
  v.iMinimum = static_cast<int>(dlg.iMinimum);
  v.bSumScore = Byte(dlg.bSumScore);
  v.bDecrement = dlg.bDecrement != 0;
  v.bNumberPm = Byte(dlg.bNumberPm);
  v.bDecreWay = Byte(dlg.bDecreWay);
  v.bVictory = dlg.bVictory != 0;
  v.RankStart = static_cast<int>(dlg.RankStart);
  v.bNegative = dlg.bNegative;
  v.RatingType = dlg.RatingType != 0;
  v.fide = Byte(dlg.fide);
  v.qiandsType = Byte(dlg.qiandsType);
  v.Berger_type = Byte(dlg.Berger_type);
  v.MinIRating = dlg.MinIRating;
  return true;
}

// The dialog works on the caller's list through the pointer, so there is nothing to copy back
// here.
bool OptionPageDialogs::UpPointsDialog(int rounds, CListEx<BoutUpPoints*>& list) {
  CupPointsSet dlg(rounds, &list);
  return Run(dlg) != 0;
}

// One shared object, built on the first call and alive until the program ends, so callers may keep
// the reference.
OptionPageDialogs& StandardPageDialogs() {
  static OptionPageDialogs dialogs;
  return dialogs;
}

// The same round trip as ArrangeOptionsDialog, but with the caller's mode and parent window. With
// a mode above 1 the second-round choice is hidden and TowOrder comes back as it went in, cut to a
// byte.
int RunArrangeVip(unsigned char mode, ArrangeOptions& values, QWidget* parent) {
  CArrangeVip dlg(mode, parent);
  ToDialog(values, dlg);
  if (dlg.exec() != QDialog::Accepted) return 0;
  FromDialog(dlg, values);
  return 1;
}

int RunSetGroupsPlayNumber(fGroup* first, QWidget* parent) {
  CSetGroupsPlayNumber dlg(first, parent);
  return dlg.exec() == QDialog::Accepted ? 1 : 0;
}

}  // namespace es
