/*
 * Builds and reads the controls of the data-editing dialogs. Captions come from the string table
 * through Str, and Named gives a control its numeric id as object name. ReadInt and ReadFloat set
 * their out parameter only on success; on a refusal the user has already been warned and the field
 * has the focus, so the caller just returns.
 */
#include "DlgUtil.h"

#include <QBoxLayout>
#include <QDialog>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QPushButton>

#include "matchedit/EditHooks.h"
#include "platform/folders.h"
#include "platform/format.h"
#include "platform/strings.h"
#include "platform/ui.h"

namespace dlg {

QString Str(int id) { return QString::fromStdString(pf::LoadStr(id)); }

std::string Trimmed(const QString& s) {
  // b and e close in on a half-open range, so text of blanks alone ends with b == e and gives an
  // empty string.
  int b = 0, e = s.size();
  auto blank = [](QChar c) { return c.isSpace() || c == QChar(0x3000); };
  while (b < e && blank(s[b])) ++b;
  while (e > b && blank(s[e - 1])) --e;
  return s.mid(b, e - b).toStdString();
}

QPushButton* Button(QWidget* parent, int id, const QString& text) {
  return Named(new QPushButton(text, parent), id);
}

QLabel* Label(QWidget* parent, int id, const QString& text) {
  return Named(new QLabel(text, parent), id);
}

void AddOkCancel(QDialog* d, QBoxLayout* layout, QWidget* extra) {
  auto* row = new QHBoxLayout;
  if (extra) row->addWidget(extra);
  row->addStretch();
  auto* ok = Button(d, IDOK, Str(64201));
  ok->setDefault(true);
  auto* cancel = Button(d, IDCANCEL, Str(64202));
  row->addWidget(ok);
  row->addWidget(cancel);
  layout->addLayout(row);
  // accept is virtual, so a dialog that overrides it gets to check its fields before it closes.
  QObject::connect(ok, &QPushButton::clicked, d, &QDialog::accept);
  QObject::connect(cancel, &QPushButton::clicked, d, &QDialog::reject);
}

namespace {
void Refuse(QLineEdit* edit, const std::string& text) {
  ui::MessageBox(text, "", MB_OK | MB_ICONWARNING);
  edit->setFocus();
  edit->selectAll();
}
}  // namespace

bool ReadInt(QLineEdit* edit, int lo, int hi, int& out) {
  bool ok = false;
  // Parsed wider than int, so 3000000000 reaches the range check unchanged and is refused before
  // the narrowing cast below.
  long long v = edit->text().trimmed().toLongLong(&ok);
  if (!ok || v < lo || v > hi) {
    Refuse(edit, pf::Format(pf::LoadStr(64400).c_str(), lo, hi));
    return false;
  }
  out = static_cast<int>(v);
  return true;
}

bool ReadFloat(QLineEdit* edit, float& out) {
  const QString t = edit->text().trimmed();
  // An empty field counts as 0 here, while ReadInt refuses one.
  if (t.isEmpty()) {
    out = 0.0f;
    return true;
  }
  // The C locale's reading, whatever the process locale says.
  bool ok = false;
  const double v = QLocale::c().toDouble(t, &ok);
  if (!ok) {
    Refuse(edit, pf::LoadStr(64401));
    return false;
  }
  out = static_cast<float>(v);
  return true;
}

QString Num(double v) { return QString::fromStdString(pf::FormatG(v)); }

void OpenHelp(unsigned long context) {
  auto& hooks = EditHooks();
  if (hooks.openHelp) hooks.openHelp(pf::JoinPath(GetProgramDir(), "kvexpr.chm"), context);
}

}  // namespace dlg
