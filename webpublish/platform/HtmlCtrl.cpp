/*
 * Shows HTML in a text browser that takes the place of a placeholder widget, and turns clicked
 * "app:" links into commands for the host. A clicked link first passes a check that either
 * consumes it as a command or lets it load as a local file, an HTTP page or another source. The
 * second control keeps the HTML it was given, so a page set before placement is shown again once
 * the placeholder has been replaced; the dialog at the end relies on that order.
 */
#include "webpublish/HtmlCtrl.h"

#include <QFile>
#include <QLabel>
#include <QLayout>
#include <QPushButton>
#include <QVBoxLayout>

#include "netclient/httpclient.h"
#include "platform/strings.h"
#include "platform/ui.h"
#include "wpstrings.h"

namespace {
bool startsNoCase(const QString& text, const QString& prefix) {
  return text.startsWith(prefix, Qt::CaseInsensitive);
}
}  // namespace

CHtmlCtrl::CHtmlCtrl() {
  // With its own link handling off, QTextBrowser still emits anchorClicked but does not load the
  // target, so the lambda below decides what a click does.
  setOpenLinks(false);
  connect(this, &QTextBrowser::anchorClicked, this, [this](const QUrl& url) {
    const QString address = url.toString();
    if (OnBeforeNavigate2(address)) Navigate(address);
  });
}

bool CHtmlCtrl::replaceStatic(unsigned id, QWidget* parent) {
  if (!parent) return false;
  const QString name = QString::number(id);
  // The placeholder is found by its object name, which is the decimal text of the id: 2000 looks
  // for "2000".
  QWidget* stat = parent->findChild<QWidget*>(name);
  if (!stat || stat == this) return false;
  setParent(stat->parentWidget());
  setGeometry(stat->geometry());
  // QLayout::replaceWidget hands back the old layout item, which the caller owns, hence the
  // delete. The placeholder itself goes only after its parent, geometry and layout slot have been
  // taken over.
  if (QLayout* l = stat->parentWidget()->layout()) delete l->replaceWidget(stat, this);
  delete stat;
  setObjectName(name);
  show();
  return true;
}

int CHtmlCtrl::CreateFromStatic(unsigned id, QWidget* parent, const QString& address) {
  if (!replaceStatic(id, parent)) return 0;
  start_ = address;
  Navigate(address.isEmpty() ? QStringLiteral("about:blank") : address);
  return 1;
}

void CHtmlCtrl::SetHideContextMenu(int hide) {
  hideMenu_ = hide;
  // Hidden: the parent gets the context-menu request instead.
  setContextMenuPolicy(hide ? Qt::NoContextMenu : Qt::DefaultContextMenu);
}

void CHtmlCtrl::Navigate(const QString& address) {
  if (address.isEmpty() || address.compare("about:blank", Qt::CaseInsensitive) == 0) {
    clear();
    return;
  }
  const QUrl url(address);
  if (url.isLocalFile()) {
    setSource(url);
    return;
  }
  if (url.scheme() == "http" || url.scheme() == "https") {
    CHttpClient client;
    std::string page;
    if (client.HttpGet(address.toStdString().c_str(), nullptr, page, 20000) == 0)
      setHtml(QString::fromStdString(page));
    else
      clear();
    return;
  }
  setSource(url);
}

bool CHtmlCtrl::OnBeforeNavigate2(const QString& address) {
  if (!startsNoCase(address, "app:")) return true;
  OnAppCmd(address.mid(4));
  return false;
}

void CHtmlCtrl::OnAppCmd(const QString& text) {
  if (!cmdMap_ || !cmdMap_->prefix) return;
  const QString prefix = QString::fromUtf8(cmdMap_->prefix);
  if (!startsNoCase(text, prefix)) return;
  arg_ = text.mid(prefix.size());
  const int id = cmdMap_->id;
  // The signal is queued so that it goes out after the click handler has returned, when a slot may
  // replace the page. With the prefix "do:", the link "app:do:5" leaves "5" in arg_ before the
  // signal is emitted.
  QMetaObject::invokeMethod(this, [this, id] { emit Command(id); }, Qt::QueuedConnection);
}

CHTMLCtrl::CHTMLCtrl() = default;

int CHTMLCtrl::CreateFromStatic(unsigned id, QWidget* parent) {
  if (!replaceStatic(id, parent)) return 0;
  Navigate(QStringLiteral("about:blank"));
  // Navigating to the blank page has just cleared the browser, so the remembered content has to be
  // set again here.
  if (!html_.isEmpty()) setHtml(html_);
  return 1;
}

bool CHTMLCtrl::SetNewHTMLContent(const QString& html, bool) {
  html_ = html;
  setHtml(html);
  return true;
}

int CHTMLCtrl::LoadFromResource(const QString& name) {
  QFile f(":/" + name);
  if (!f.open(QIODevice::ReadOnly)) return 0;
  SetNewHTMLContent(QString::fromUtf8(f.readAll()));
  return 1;
}

QString CHTMLCtrl::GetFullName() const { return source().toString(); }
QString CHTMLCtrl::GetType() const { return QStringLiteral("HTML Document"); }
QString CHTMLCtrl::GetLocationName() const { return documentTitle(); }
QString CHTMLCtrl::GetLocationURL() const {
  return source().isEmpty() ? QStringLiteral("about:blank") : source().toString();
}

CHtmlDlg::CHtmlDlg(const QString& html, QWidget* parent) : QDialog(parent) {
  setObjectName("CHtmlDlg");
  setWindowTitle(QString::fromStdString(pf::LoadStr(wp::ids::kServerInfo)));
  auto* box = new QVBoxLayout(this);
  auto* placeholder = new QLabel(this);
  placeholder->setObjectName("2000");
  box->addWidget(placeholder);
  auto* ok = new QPushButton(QString::fromStdString(pf::LoadStr(wp::ids::kOk)), this);
  ok->setObjectName("1");
  connect(ok, &QPushButton::clicked, this, &QDialog::accept);
  box->addWidget(ok, 0, Qt::AlignRight);
  resize(560, 420);
  html_.SetHideContextMenu(1);
  html_.SetNewHTMLContent(html);
  html_.CreateFromStatic(2000, this);
}

int CHtmlDlg::DoModal() { return exec() == QDialog::Accepted ? IDOK : IDCANCEL; }
