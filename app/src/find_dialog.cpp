/*
 * Builds a modeless search box that does no searching itself: each press hands the typed text and
 * the two check boxes to the callback given at construction, and a false answer brings up a
 * message. The widgets are not kept as members; the constructor gives them object names and the
 * search handler looks them up by those names. The cell comparison stands apart from the dialog as
 * a plain function for code that walks cells.
 */
#include "find_dialog.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "platform/format.h"
#include "platform/strings.h"
#include "platform/ui.h"

namespace {
constexpr int kStrNotFound = 70205;

QString S(int id) { return QString::fromStdString(pf::LoadStr(id)); }

// Works byte by byte and changes only a to z, so the bytes of multi-byte UTF-8 characters pass
// through unchanged.
std::string Upper(std::string s) {
  for (char& ch : s)
    if (ch >= 'a' && ch <= 'z') ch = static_cast<char>(ch - 'a' + 'A');
  return s;
}
}  // namespace

bool FindCellMatches(std::string cell, std::string text, bool wholeWord, bool matchCase) {
  if (!matchCase) {
    cell = Upper(std::move(cell));
    text = Upper(std::move(text));
  }
  // Whole word means the whole cell: with case ignored, "li" is found in "Lily" as a part but does
  // not equal it. An empty text would be part of every cell.
  return wholeWord ? cell == text : cell.find(text) != std::string::npos;
}

CFindDialog::CFindDialog(FindNext next, QWidget* parent) : QDialog(parent), next_(std::move(next)) {
  setObjectName("CFindDialog");
  setWindowTitle(S(64618));
  setModal(false);
  auto* box = new QVBoxLayout(this);
  auto* row = new QHBoxLayout;
  row->addWidget(new QLabel(S(64629), this));
  auto* what = new QLineEdit(this);
  what->setObjectName("findWhat");
  row->addWidget(what);
  auto* find = new QPushButton(S(64630), this);
  find->setObjectName("findNext");
  find->setDefault(true);
  row->addWidget(find);
  box->addLayout(row);
  auto* opts = new QHBoxLayout;
  auto* matchCase = new QCheckBox(S(64631), this);
  matchCase->setObjectName("matchCase");
  auto* whole = new QCheckBox(S(64632), this);
  whole->setObjectName("wholeWord");
  auto* cancel = new QPushButton(S(64628), this);
  cancel->setObjectName("cancel");
  opts->addWidget(matchCase);
  opts->addWidget(whole);
  opts->addStretch();
  opts->addWidget(cancel);
  box->addLayout(opts);
  connect(find, &QPushButton::clicked, this, &CFindDialog::OnFindNext);
  connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
}

bool CFindDialog::OnFindNext() {
  const auto* what = findChild<QLineEdit*>("findWhat");
  // With no callback or no text it returns before the message, so an empty search stays silent.
  if (!next_ || what->text().isEmpty()) return false;
  const std::string text = what->text().toStdString();
  if (next_(text, findChild<QCheckBox*>("wholeWord")->isChecked(), findChild<QCheckBox*>("matchCase")->isChecked()))
    return true;
  // A search that finds nothing says so rather than leaving the list as if
  // it had not run.
  ui::MessageBox(pf::Format(pf::LoadStr(kStrNotFound).c_str(), text.c_str()), windowTitle().toStdString(),
                 MB_OK | MB_ICONINFORMATION);
  return false;
}
