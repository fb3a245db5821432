/*
 * Lets the user bind to one event out of a JSON array. The caller sets pEvents before the dialog
 * is first shown, runs DoModal and reads EventId after IDOK; the list is filled on first show, and
 * OK asks for confirmation before storing the id.
 */
#include "webpublish/BindEventDlg.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>

#include "platform/format.h"
#include "platform/strings.h"
#include "platform/ui.h"
#include "wpstrings.h"

namespace {
QString str(int id) { return QString::fromStdString(pf::LoadStr(id)); }
}  // namespace

CBindEventDlg::CBindEventDlg(QWidget* parent) : QDialog(parent) {
  setObjectName("CBindEventDlg");
  setWindowTitle(str(wp::ids::kBindCaption));
  auto* box = new QVBoxLayout(this);
  box->addWidget(new QLabel(str(wp::ids::kBindLabel), this));
  list_ = new QListWidget(this);
  list_->setObjectName("2040");
  box->addWidget(list_);
  auto* ok = new QPushButton(str(wp::ids::kOk), this);
  ok->setObjectName("1");
  ok->setDefault(true);
  auto* cancel = new QPushButton(str(wp::ids::kCancel), this);
  cancel->setObjectName("2");
  connect(ok, &QPushButton::clicked, this, &CBindEventDlg::OnOK);
  connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
  auto* buttons = new QHBoxLayout;
  buttons->addStretch();
  buttons->addWidget(ok);
  buttons->addWidget(cancel);
  box->addLayout(buttons);
}

int CBindEventDlg::DoModal() { return exec() == QDialog::Accepted ? IDOK : IDCANCEL; }

void CBindEventDlg::showEvent(QShowEvent* e) {
  QDialog::showEvent(e);
  // A dialog can be shown more than once, so the flag prevents duplicate entries. It is set before
  // pEvents is checked, so events supplied after the first show are not picked up.
  if (filled_) return;
  filled_ = true;
  if (!pEvents || !pEvents->isArray()) return;
  for (const Json::Value& ev : *pEvents) {
    if (!ev.isObject()) continue;
    const Json::Value& id = ev["id"];
    // Accepts the id as a number or as text, so 12 and "12" both give 12; other kinds give 0.
    const int value = id.isInt() ? id.asInt() : id.isString() ? int(pf::ParseInt(id.asString())) : 0;
    auto* item = new QListWidgetItem(QString::fromStdString(ev["title"].isString() ? ev["title"].asString() : ""));
    item->setData(Qt::UserRole, value);
    list_->addItem(item);
  }
}

void CBindEventDlg::OnOK() {
  QListWidgetItem* item = list_->currentItem();
  // A list can have a current item that is not selected, so both are checked.
  if (!item || !item->isSelected()) {
    ui::MessageBox(pf::LoadStr(wp::ids::kBindChoose));
    return;
  }
  const std::string title = item->text().toStdString();
  if (ui::MessageBox(pf::Format(pf::LoadStr(wp::ids::kBindAsk).c_str(), title.c_str()), "",
                     MB_OKCANCEL | MB_ICONQUESTION) != IDOK)
    return;
  // Written only after the confirmation, so a declined question leaves EventId unchanged and the
  // dialog open.
  EventId = item->data(Qt::UserRole).toInt();
  accept();
}
