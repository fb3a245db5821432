// The card-game scoring tables and their read-only view.
#include "eventsetup/PkScore.h"

#include <QGridLayout>
#include <QHeaderView>
#include <QTableWidget>

#include "OptionWidgets.h"
#include "RuleSetStrings.h"
#include "platform/folders.h"
#include "platform/format.h"

using namespace es;
using namespace es::opt;

// Takes the tables from the program folder; the other constructor lets the caller name a folder.
CPkScore::CPkScore(unsigned char form) : CPkScore(form, GetProgramDir()) {}

CPkScore::CPkScore(unsigned char form, const std::string& programDir) { Load(form, programDir); }

CPkScore::~CPkScore() = default;

void CPkScore::Load(unsigned char form, const std::string& programDir) {
  // One reader for the scorer and this view, so both see the same table.
  levels::LoadPkScoreForm(tables_, programDir, form);
}

namespace {
// Positions of the texts in kStrPkScoreTexts. The last three must stay next to each other and in
// this order, because ValueBox reaches them by counting up from kTxtMatchPoints.
enum { kTxtCaption, kTxtMatchTable, kTxtLevelTable, kTxtForfeit, kTxtBye, kTxtMatchPoints, kTxtLevelPoints,
       kTxtLevels };

// Turns a linked list of scores into a table of three columns. A null `first` gives a table with
// headings and no rows, and missing heading texts become empty ones.
QTableWidget* ScoreList(QDialog* dlg, int id, const stuctPk_Score* first) {
  auto* t = Named(new QTableWidget(dlg), id);
  const std::vector<std::string> heads = StrParts(kStrPkScoreColumns);
  t->setColumnCount(3);
  QStringList labels;
  for (size_t i = 0; i < 3; ++i) labels << Q(i < heads.size() ? heads[i] : std::string());
  t->setHorizontalHeaderLabels(labels);
  for (int c = 0; c < 3; ++c) t->setColumnWidth(c, 60);
  t->setShowGrid(true);
  t->setSelectionBehavior(QAbstractItemView::SelectRows);
  t->setSelectionMode(QAbstractItemView::SingleSelection);
  t->setEditTriggers(QAbstractItemView::NoEditTriggers);
  t->verticalHeader()->hide();
  // The list carries no length, so it is walked once to count and once to fill. The row count has
  // to be set first, since QTableWidget does not place an item in a row that does not exist.
  int rows = 0;
  for (const stuctPk_Score* r = first; r; r = r->next) ++rows;
  t->setRowCount(rows);
  int row = 0;
  for (const stuctPk_Score* r = first; r; r = r->next, ++row) {
    const std::string texts[3] = {pf::Format("%d", r->Ordinal), pf::FormatG(r->Victory), pf::FormatG(r->Fail)};
    for (int c = 0; c < 3; ++c) t->setItem(row, c, new QTableWidgetItem(Q(texts[c])));
  }
  return t;
}

// Read-only rather than disabled, so the text can still be selected and copied.
QLineEdit* ReadOnly(QDialog* dlg, int id, const std::string& text) {
  QLineEdit* e = Edit(dlg, id);
  e->setReadOnly(true);
  e->setText(Q(text));
  return e;
}

// One box with three captioned values, used for both forfeits and byes.
QGroupBox* ValueBox(QDialog* dlg, const std::string& title, int matchId, float match, int levelId, float level,
                    int jsId, int js) {
  auto* box = new QGroupBox(Q(title), dlg);
  auto* grid = new QGridLayout(box);
  // The order follows the captions: row 0 takes text 5 (kTxtMatchPoints), row 1 text 6 and row 2
  // text 7 (kTxtLevels). Reordering the rows alone would put values under the wrong captions.
  const std::pair<int, std::string> rows[3] = {
      {matchId, pf::FormatG(match)}, {levelId, pf::FormatG(level)}, {jsId, pf::Format("%d", js)}};
  for (int i = 0; i < 3; ++i) {
    grid->addWidget(new QLabel(Q(StrPart(kStrPkScoreTexts, kTxtMatchPoints + static_cast<size_t>(i))), box), i, 0);
    grid->addWidget(ReadOnly(dlg, rows[i].first, rows[i].second), i, 1);
  }
  return box;
}
}  // namespace

// All values are turned into text here, so later changes to the tables do not show in an open
// dialog.
CPkScoreGrade::CPkScoreGrade(const stuctPk_ScoreGrade* tables, QWidget* parent) : QDialog(parent) {
  setObjectName("CPkScoreGrade");
  setWindowTitle(Q(StrPart(kStrPkScoreTexts, kTxtCaption)));
  // Stands in for a null pointer, so the code below needs no further checks. It is static, which
  // keeps the reference valid.
  static const stuctPk_ScoreGrade kNone;
  const stuctPk_ScoreGrade& g = tables ? *tables : kNone;
  auto* grid = new QGridLayout(this);
  grid->addWidget(new QLabel(Q(StrPart(kStrPkScoreTexts, kTxtMatchTable)), this), 0, 0);
  grid->addWidget(new QLabel(Q(StrPart(kStrPkScoreTexts, kTxtLevelTable)), this), 0, 1);
  grid->addWidget(ScoreList(this, kMatchTable, g.ToopScoreHead), 1, 0);
  grid->addWidget(ScoreList(this, kLevelTable, g.StandardHead), 1, 1);
  grid->addWidget(ValueBox(this, StrPart(kStrPkScoreTexts, kTxtForfeit), kForfeitMatch, g.ForfeitToopScore,
                           kForfeitLevel, g.ForfeitScore, kForfeitJs, g.ForfeitJs),
                  2, 0);
  grid->addWidget(ValueBox(this, StrPart(kStrPkScoreTexts, kTxtBye), kByeMatch, g.ByeToopScore, kByeLevel,
                           g.ByeScore, kByeJs, g.ByeJs),
                  2, 1);
}
