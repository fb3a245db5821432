/*
 * Asks for the platform account and password and hands back the name with a digest of the
 * password, never its plain text. The constructor builds the form, showEvent fills in the
 * remembered name and sets the focus, and the caller reads Account and Digest after DoModal
 * returns IDOK. Two link labels open the registration and password pages in the browser.
 */
#include "webpublish/WebLogin.h"

#include <QDialogButtonBox>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "netclient/httpclient.h"
#include "platform/folders.h"
#include "platform/format.h"
#include "platform/profile.h"
#include "platform/strings.h"
#include "platform/ui.h"
#include "webpublish/WebRequest.h"
#include "webpublish/endpoints.h"
#include "wpstrings.h"

namespace {
QString str(int id) { return QString::fromStdString(pf::LoadStr(id)); }

QLabel* linkLabel(int id, int textId, QWidget* parent) {
  auto* l = new QLabel(QString("<a href=\"#\">%1</a>").arg(str(textId)), parent);
  // The constructor finds the label again by this name to connect it, so the id here and the one
  // given to findChild must agree.
  l->setObjectName(QString::number(id));
  l->setTextFormat(Qt::RichText);
  l->setTextInteractionFlags(Qt::LinksAccessibleByMouse | Qt::LinksAccessibleByKeyboard);
  return l;
}

// The check value the registration page expects with the platform's number.
int RegisterCheck(long long n) { return int((n & 0x0FFFFFFF) + 20190); }
}  // namespace

CWebLogin::CWebLogin(int lock, QWidget* parent) : QDialog(parent), lock_(lock) {
  setObjectName("CWebLogin");
  setWindowTitle(str(wp::ids::kLoginCaption));
  auto* grid = new QGridLayout;
  auto* accountLabel = new QLabel(str(wp::ids::kAccountLabel), this);
  accountLabel->setObjectName("1395");
  auto* passwordLabel = new QLabel(str(wp::ids::kPasswordLabel), this);
  passwordLabel->setObjectName("1396");
  account_ = new QLineEdit(this);
  account_->setObjectName("1017");
  password_ = new QLineEdit(this);
  password_->setObjectName("1211");
  password_->setEchoMode(QLineEdit::Password);
  grid->addWidget(accountLabel, 0, 0);
  grid->addWidget(account_, 0, 1);
  grid->addWidget(linkLabel(1013, wp::ids::kRegister, this), 0, 2);
  grid->addWidget(passwordLabel, 1, 0);
  grid->addWidget(password_, 1, 1);
  grid->addWidget(linkLabel(1014, wp::ids::kResetPassword, this), 1, 2);
  auto* note = new QLabel(str(wp::ids::kAccountNote), this);
  note->setObjectName("1393");
  for (QLabel* l : {accountLabel, passwordLabel, note}) l->setAttribute(Qt::WA_TranslucentBackground);

  auto* ok = new QPushButton(str(wp::ids::kOk), this);
  ok->setObjectName("1");
  ok->setDefault(true);
  auto* cancel = new QPushButton(str(wp::ids::kCancel), this);
  cancel->setObjectName("2");
  connect(ok, &QPushButton::clicked, this, &QDialog::accept);
  connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
  connect(findChild<QLabel*>("1013"), &QLabel::linkActivated, this, [this] { OnRegister(); });
  connect(findChild<QLabel*>("1014"), &QLabel::linkActivated, this, [this] { OnResetPassword(); });
  auto* buttons = new QHBoxLayout;
  buttons->addStretch();
  buttons->addWidget(ok);
  buttons->addWidget(cancel);

  auto* box = new QVBoxLayout(this);
  box->addLayout(grid);
  box->addWidget(note);
  box->addLayout(buttons);
}

void CWebLogin::SetAccount(const std::string& account) { account_->setText(QString::fromStdString(account)); }

int CWebLogin::DoModal() { return exec() == QDialog::Accepted ? IDOK : IDCANCEL; }

std::string CWebLogin::Account() const { return account_->text().toStdString(); }

// The digest is computed from the field at each call, so it has to be read while the dialog object
// still exists.
std::string CWebLogin::Digest() const { return wp::PasswordDigest(password_->text().toStdString()); }

void CWebLogin::showEvent(QShowEvent* e) {
  QDialog::showEvent(e);
  // With no account set, the remembered name is offered and stays editable even when lock_ is set.
  // The lock applies only to a name given through SetAccount before the dialog is shown; the focus
  // then goes straight to the password.
  if (account_->text().isEmpty()) {
    const std::string file = pf::JoinPath(GetDocumentsDir(), "qorl.ini");
    // At most 100 characters of the remembered name.
    const QString name =
        QString::fromStdString(GetPrivateProfileString("SysParameter", "WebLoadName", "", file)).left(100);
    account_->setText(name);
    account_->setFocus();
  } else {
    if (lock_) account_->setReadOnly(true);
    password_->setFocus();
  }
}

// Fetches a number from the platform first and opens the registration page with the check value
// made from it. An empty base address or a failed request shows the connection message and opens
// no page.
void CWebLogin::OnRegister() {
  // Through libcurl, so an https base is reached with its certificate checked.
  CHttpClient client;
  std::string reply;
  const std::string base = wp::PairingApiBase();
  if (base.empty() || client.HttpGet((base + "/api/get/t.php").c_str(), nullptr, reply, 20000) != 0) {
    ui::MessageBox(pf::LoadStr(wp::ids::kConnectFailed));
    return;
  }
  const std::string page = wp::PlatformSiteBase() + "/orgRegister";
  ui::ShellOpen(pf::Format("%s?t=%d", page.c_str(), RegisterCheck(pf::ParseInt(reply))));
}

void CWebLogin::OnResetPassword() { ui::ShellOpen(wp::PlatformSiteBase() + "/resetpassword"); }
