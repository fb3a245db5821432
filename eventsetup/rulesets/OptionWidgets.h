#pragma once
// Building blocks of the option dialogs: controls named by their template id
// ("ctl<id>", radios "ctl<id>_<n>"), and the range checks of their edits.
#include <QBoxLayout>
#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QDialog>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <string>
#include <vector>

#include "RuleSetStrings.h"
#include "eventsetup/PageState.h"
#include "matchedit/EditHooks.h"
#include "platform/folders.h"
#include "platform/format.h"
#include "platform/ui.h"

namespace es::opt {

inline QString Q(const std::string& s) { return QString::fromStdString(s); }

template <class W>
W* Named(W* w, int id) {
  w->setObjectName(Q(ControlName(id)));
  return w;
}

// The help file of the program folder at a topic.
inline void OpenHelpTopic(unsigned long topic) {
  if (EditHooks().openHelp) EditHooks().openHelp(pf::JoinPath(GetProgramDir(), "kvexpr.chm"), topic);
}

// A push button that Enter does not press unless it has the focus.
inline QPushButton* Button(QWidget* owner, int id, const std::string& text) {
  auto* b = Named(new QPushButton(Q(text), owner), id);
  b->setAutoDefault(false);
  return b;
}

inline QGroupBox* Box(QWidget* owner, const std::string& title, QBoxLayout* into) {
  auto* box = new QGroupBox(Q(title), owner);
  new QVBoxLayout(box);
  into->addWidget(box);
  return box;
}

// A radio group whose button ids are the positions 0, 1, ...
inline QButtonGroup* Radios(QWidget* owner, int id, const std::vector<std::string>& texts, QLayout* into) {
  auto* group = new QButtonGroup(owner);
  for (size_t i = 0; i < texts.size(); ++i) {
    auto* r = new QRadioButton(Q(texts[i]), owner);
    r->setObjectName(Q(ControlName(id) + "_" + std::to_string(i)));
    group->addButton(r, static_cast<int>(i));
    into->addWidget(r);
  }
  return group;
}

// Checks button `index`; an index outside the group leaves none checked.
inline void SetRadio(QButtonGroup* group, int index) {
  group->setExclusive(false);
  for (QAbstractButton* b : group->buttons()) b->setChecked(group->id(b) == index);
  group->setExclusive(true);
}

inline QCheckBox* Check(QWidget* owner, int id, const std::string& text) {
  return Named(new QCheckBox(Q(text), owner), id);
}
inline void SetChecked(QWidget* owner, int id, int on) {
  owner->findChild<QCheckBox*>(Q(ControlName(id)))->setChecked(on != 0);
}
inline int Checked(const QWidget* owner, int id) {
  return owner->findChild<QCheckBox*>(Q(ControlName(id)))->isChecked() ? 1 : 0;
}

inline QComboBox* Combo(QWidget* owner, int id, const std::vector<std::string>& items) {
  auto* c = Named(new QComboBox(owner), id);
  for (const std::string& s : items) c->addItem(Q(s));
  return c;
}
inline QLineEdit* Edit(QWidget* owner, int id) { return Named(new QLineEdit(owner), id); }
inline QLabel* Label(QWidget* owner, int id, const std::string& text) {
  return Named(new QLabel(Q(text), owner), id);
}

// OK (id 1) and Cancel (id 2) in a row of their own.
inline QHBoxLayout* OkCancel(QDialog* dlg, const std::string& ok, const std::string& cancel) {
  auto* row = new QHBoxLayout;
  row->addStretch();
  auto* okb = Named(new QPushButton(Q(ok), dlg), 1);
  auto* cb = Named(new QPushButton(Q(cancel), dlg), 2);
  okb->setDefault(true);
  QObject::connect(okb, &QPushButton::clicked, dlg, &QDialog::accept);
  QObject::connect(cb, &QPushButton::clicked, dlg, &QDialog::reject);
  row->addWidget(okb);
  row->addWidget(cb);
  return row;
}

// The edit's whole number in lo..hi; otherwise the range message, the edit
// focused and false.
inline bool ReadUnsigned(QLineEdit* e, unsigned lo, unsigned hi, unsigned& out) {
  bool ok = false;
  const qulonglong v = e->text().trimmed().toULongLong(&ok);
  if (ok && v >= lo && v <= hi) {
    out = static_cast<unsigned>(v);
    return true;
  }
  ui::MessageBox(pf::Format(pf::LoadStr(kStrRangeInt).c_str(), static_cast<int>(lo), static_cast<int>(hi)), "",
                 MB_ICONWARNING);
  e->setFocus();
  e->selectAll();
  return false;
}

inline bool ReadNumber(QLineEdit* e, double lo, double hi, double& out) {
  bool ok = false;
  const double v = e->text().trimmed().toDouble(&ok);  // '.' whatever the locale
  if (ok && v >= lo && v <= hi) {
    out = v;
    return true;
  }
  ui::MessageBox(pf::Format(pf::LoadStr(kStrRangeNumber).c_str(), pf::FormatG(lo).c_str(), pf::FormatG(hi).c_str()),
                 "", MB_ICONWARNING);
  e->setFocus();
  e->selectAll();
  return false;
}

}  // namespace es::opt
