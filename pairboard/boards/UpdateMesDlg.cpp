/*
 * Asks the user to confirm a message with OK or Cancel and offers a box to stop being asked.
 * RunUpdateMesDlg runs the dialog modally and turns the outcome into IDOK or IDCANCEL; acting on
 * the ticked box is left to the caller.
 */
#include "UpdateMesDlg.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include "platform/strings.h"
#include "platform/ui.h"

namespace {
QString Str(int id) { return QString::fromStdString(pf::LoadStr(id)); }
}  // namespace

CUpdateMesDlg::CUpdateMesDlg(const std::string& text, QWidget* parent) : QDialog(parent) {
  setObjectName("CUpdateMesDlg");
  setWindowTitle(Str(64625));
  auto* box = new QVBoxLayout(this);
  message_ = new QLabel(this);
  message_->setObjectName(kMessage);
  message_->setText(QString::fromStdString(text));
  message_->setWordWrap(true);
  box->addWidget(message_);
  dontAsk_ = new QCheckBox(Str(64626), this);
  dontAsk_->setObjectName(kDontAsk);
  box->addWidget(dontAsk_);
  auto* buttons = new QHBoxLayout;
  auto* ok = new QPushButton(Str(64627), this);
  ok->setObjectName(kOk);
  ok->setDefault(true);
  auto* cancel = new QPushButton(Str(64628), this);
  cancel->setObjectName(kCancel);
  buttons->addStretch();
  buttons->addWidget(ok);
  buttons->addWidget(cancel);
  box->addLayout(buttons);
  connect(ok, &QPushButton::clicked, this, &QDialog::accept);
  connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
}

bool CUpdateMesDlg::DontAskAgain() const { return dontAsk_->isChecked(); }

int RunUpdateMesDlg(const std::string& text, bool& dontAsk, QWidget* parent) {
  CUpdateMesDlg dlg(text, parent);
  const bool ok = dlg.exec() == QDialog::Accepted;
  // The tick counts only together with OK: ticking the box and then cancelling gives false. The
  // caller's variable is overwritten in either case, so its earlier value does not survive.
  dontAsk = ok && dlg.DontAskAgain();
  return ok ? IDOK : IDCANCEL;
}
