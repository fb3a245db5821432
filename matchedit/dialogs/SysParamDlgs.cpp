/*
 * Edits the user settings and the lock password. Each dialog trades data through public fields:
 * the caller fills them, runs exec() and reads them back when it returns Accepted.
 * CSetSysParameter opens CSetPassWd for a new password and reaches the hot-key editor and folder
 * chooser through EditHooks(), where either hook may be empty. CUpPassWd only collects what the
 * user types.
 */
#include "SysParamDlgs.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

#include "DlgUtil.h"
#include "matchedit/EditHooks.h"
#include "matchedit/syssettings.h"
#include "platform/password.h"
#include "platform/strings.h"
#include "platform/ui.h"

using namespace dlg;

namespace {

// Shared by the old, new, confirm and unlock fields, so a password that can be set can also be
// typed in full later.
constexpr int kPasswordMax = 50;

QLineEdit* PasswordEdit(QWidget* parent, int id) {
  auto* e = Named(new QLineEdit(parent), id);
  e->setEchoMode(QLineEdit::Password);
  e->setMaxLength(kPasswordMax);
  return e;
}

}  // namespace

// ---------------------------------------------------------------------------

CSetSysParameter::CSetSysParameter(QWidget* parent) : QDialog(parent) {
  setWindowTitle(Str(64470));
  auto* top = new QVBoxLayout(this);
  editScore_ = Named(new QCheckBox(Str(64471), this), 3062);
  editSeat_ = Named(new QCheckBox(Str(64472), this), 3063);
  top->addWidget(editScore_);
  top->addWidget(editSeat_);

  auto* show = new QGroupBox(Str(64473), this);
  auto* grid = new QGridLayout(show);
  resultWinLoss_ = Named(new QRadioButton(Str(64474), show), 3068);
  resultScore_ = Named(new QRadioButton(Str(64475), show), 3069);
  numberEnds_ = Named(new QRadioButton(Str(64476), show), 1479);
  numberMiddle_ = Named(new QRadioButton(Str(64477), show), 1053);
  // All four radio buttons have the same parent, and Qt would let only one of them be checked at a
  // time. The two button groups split them into independent pairs.
  auto* resultGroup = new QButtonGroup(this);
  resultGroup->addButton(resultWinLoss_, 0);
  resultGroup->addButton(resultScore_, 1);
  auto* numberGroup = new QButtonGroup(this);
  numberGroup->addButton(numberEnds_, 0);
  numberGroup->addButton(numberMiddle_, 1);
  grid->addWidget(resultWinLoss_, 0, 0);
  grid->addWidget(resultScore_, 0, 1);
  grid->addWidget(numberEnds_, 1, 0);
  grid->addWidget(numberMiddle_, 1, 1);
  top->addWidget(show);

  pairBoardUpdta_ = Named(new QCheckBox(Str(64478), this), 1007);
  top->addWidget(pairBoardUpdta_);

  top->addWidget(new QLabel(Str(64479), this));
  auto* pathRow = new QHBoxLayout;
  reportPath_ = Named(new QLineEdit(this), 1012);
  auto* browse = Button(this, 1013, Str(64482));
  pathRow->addWidget(reportPath_);
  pathRow->addWidget(browse);
  top->addLayout(pathRow);

  auto* buttons = new QHBoxLayout;
  auto* passWd = Button(this, 3064, Str(64480));
  hotKeys_ = Button(this, 3089, Str(64481));
  buttons->addWidget(passWd);
  buttons->addWidget(hotKeys_);
  top->addLayout(buttons);
  AddOkCancel(this, top, Button(this, 1129, Str(64432)));

  connect(passWd, &QPushButton::clicked, this, &CSetSysParameter::OnChangePassWd);
  connect(hotKeys_, &QPushButton::clicked, this, &CSetSysParameter::OnHotKeys);
  connect(browse, &QPushButton::clicked, this, &CSetSysParameter::OnBrowse);
  // Finds the help button by its object name, so the button must already have been created with id
  // 1129 above.
  connect(findChild<QPushButton*>("1129"), &QPushButton::clicked, this, [] { OpenHelp(500000001); });
}

// The controls are loaded here and not in the constructor because the caller sets the fields
// between the two. Opening the dialog by show() or open() would skip this step.
int CSetSysParameter::exec() {
  editScore_->setChecked(EditScore != 0);
  editSeat_->setChecked(EditSeat != 0);
  (ResultShow == 1 ? resultScore_ : resultWinLoss_)->setChecked(true);
  (NumberShow == 1 ? numberMiddle_ : numberEnds_)->setChecked(true);
  pairBoardUpdta_->setChecked(PairBoardUpdta != 0);
  reportPath_->setText(Q(ReportSavePath));
  // The result hot-key editor is its own dialog; without it the keys stay
  // as they are.
  hotKeys_->setEnabled(static_cast<bool>(EditHooks().editResultHotKeys));
  return QDialog::exec();
}

void CSetSysParameter::accept() {
  EditScore = editScore_->isChecked() ? 1 : 0;
  EditSeat = editSeat_->isChecked() ? 1 : 0;
  // Any value other than 1 was displayed as the first choice, so a ResultShow of 7 comes back from
  // OK as 0.
  ResultShow = resultScore_->isChecked() ? 1 : 0;
  NumberShow = numberMiddle_->isChecked() ? 1 : 0;
  PairBoardUpdta = pairBoardUpdta_->isChecked() ? 1 : 0;
  // PassWd and HotKey are not collected here because their own handlers have already written them.
  // Cancel does not restore those two fields, so the caller should take them over only on
  // Accepted.
  ReportSavePath = S(reportPath_->text());
  QDialog::accept();
}

void CSetSysParameter::OnChangePassWd() {
  CSetPassWd dlg(this);
  dlg.PassWd = PassWd;
  if (dlg.exec() == QDialog::Accepted) PassWd = dlg.PassWd;
}

// The editor works on a copy, which replaces HotKey only if the hook returns true.
void CSetSysParameter::OnHotKeys() {
  auto& edit = EditHooks().editResultHotKeys;
  if (!edit) return;
  ResultsInputHotKey copy = HotKey;
  if (edit(copy, this)) HotKey = copy;
}

void CSetSysParameter::OnBrowse() {
  auto& choose = EditHooks().chooseFolder;
  if (!choose) return;
  // The chosen folder goes into the edit field only; ReportSavePath follows in accept(). An empty
  // result keeps the current text.
  std::string folder = choose(this, pf::LoadStr(118), S(reportPath_->text()));
  if (!folder.empty()) reportPath_->setText(Q(folder));
}

// ---------------------------------------------------------------------------

CSetPassWd::CSetPassWd(QWidget* parent) : QDialog(parent) {
  setWindowTitle(Str(64485));
  auto* top = new QVBoxLayout(this);
  auto* grid = new QGridLayout;
  old_ = PasswordEdit(this, 3071);
  new_ = PasswordEdit(this, 3065);
  confirm_ = PasswordEdit(this, 3066);
  grid->addWidget(new QLabel(Str(64486), this), 0, 0);
  grid->addWidget(old_, 0, 1);
  grid->addWidget(new QLabel(Str(64487), this), 1, 0);
  grid->addWidget(new_, 1, 1);
  grid->addWidget(new QLabel(Str(64488), this), 2, 0);
  grid->addWidget(confirm_, 2, 1);
  top->addLayout(grid);
  top->addWidget(new QLabel(Str(64489), this));
  AddOkCancel(this, top);
}

void CSetPassWd::accept() {
  // PassWd holds a salted digest, so the typed text cannot be compared with it directly. Each
  // failed check leaves PassWd unchanged and the dialog open.
  if (!LockPasswordMatches(S(old_->text()), PassWd)) {
    ui::MessageBox(pf::LoadStr(82), "", MB_OK | MB_ICONWARNING);
    old_->setFocus();
    return;
  }
  if (new_->text() != confirm_->text()) {
    ui::MessageBox(pf::LoadStr(84), "", MB_OK | MB_ICONWARNING);
    confirm_->setFocus();
    return;
  }
  std::string stored = pf::MakePasswordDigest(S(new_->text()));
  if (stored.empty()) return;  // no salt to be had: keep the old password
  PassWd = stored;
  QDialog::accept();
}

// ---------------------------------------------------------------------------

CUpPassWd::CUpPassWd(QWidget* parent) : QDialog(parent) {
  setWindowTitle(Str(64490));
  auto* top = new QVBoxLayout(this);
  top->addWidget(new QLabel(Str(64491), this));
  edit_ = PasswordEdit(this, 3067);
  top->addWidget(edit_);
  AddOkCancel(this, top);
}

void CUpPassWd::accept() {
  // Hands out the typed text without checking it; the comparison with the stored form is up to the
  // caller. This PassWd is plain text, unlike the field of the same name in the other two dialogs.
  PassWd = S(edit_->text());
  QDialog::accept();
}
