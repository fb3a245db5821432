#include "UpdateMesDlg.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include "platform/ui.h"

CUpdateMesDlg::CUpdateMesDlg(const std::string& text, QWidget* parent) : QDialog(parent) {
  setObjectName("CUpdateMesDlg");
  setWindowTitle(QStringLiteral("更改成绩"));
  auto* box = new QVBoxLayout(this);
  message_ = new QLabel(this);
  message_->setObjectName(kMessage);
  message_->setText(QString::fromStdString(text));
  message_->setWordWrap(true);
  box->addWidget(message_);
  dontAsk_ = new QCheckBox(QStringLiteral("下次不再提示"), this);
  dontAsk_->setObjectName(kDontAsk);
  box->addWidget(dontAsk_);
  auto* buttons = new QHBoxLayout;
  auto* ok = new QPushButton(QStringLiteral("确定"), this);
  ok->setObjectName(kOk);
  ok->setDefault(true);
  auto* cancel = new QPushButton(QStringLiteral("取消"), this);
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
  dontAsk = ok && dlg.DontAskAgain();
  return ok ? IDOK : IDCANCEL;
}
