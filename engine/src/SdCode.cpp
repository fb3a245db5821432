#include "engine/SdCode.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>
#include <cstdio>

#include "matchedit/EditHooks.h"
#include "platform/folders.h"
#include "platform/strings.h"
#include "platform/ui.h"

namespace {
QString S(int id) { return QString::fromStdString(pf::LoadStr(id)); }
}  // namespace

CSdCode::CSdCode() = default;
CSdCode::~CSdCode() = default;

int CSdCode::PardonCode(player* list) {
  CNameArrangeDlg dlg(list);
  return dlg.exec() == QDialog::Accepted ? 1 : 0;
}

CNameArrangeDlg::CNameArrangeDlg(player* list, QWidget* parent) : QDialog(parent), list_(list) {
  setObjectName("CNameArrangeDlg");
  setWindowTitle(S(70914));
  table_ = new QTableWidget(this);
  table_->setObjectName(kList);
  table_->setSelectionBehavior(QAbstractItemView::SelectRows);
  table_->setSelectionMode(QAbstractItemView::SingleSelection);
  table_->setEditTriggers(QAbstractItemView::NoEditTriggers);
  table_->setShowGrid(true);
  table_->verticalHeader()->hide();
  edit_ = new QLineEdit(QStringLiteral("1"), this);
  edit_->setObjectName(kNumber);
  auto* set = new QPushButton(S(70915), this);
  set->setObjectName(kSet);
  auto* help = new QPushButton(S(41125), this);
  help->setObjectName(kHelp);
  auto* ok = new QPushButton(S(64201), this);
  ok->setObjectName(kOk);
  auto* cancel = new QPushButton(S(64202), this);
  cancel->setObjectName(kCancel);

  const bool teams = list && list->iType != 0;
  std::vector<std::string> heads;
  SplitString(heads, pf::LoadStr(teams ? 232 : 231), ',');
  const int widths[] = {40, teams ? 180 : 80, 100, 40, 40};
  table_->setColumnCount(static_cast<int>(heads.size()));
  for (size_t i = 0; i < heads.size(); ++i) {
    table_->setHorizontalHeaderItem(static_cast<int>(i), new QTableWidgetItem(QString::fromStdString(heads[i])));
    table_->setColumnWidth(static_cast<int>(i), widths[i < 5 ? i : 4]);
  }
  int rows = 0;
  for (player* p = list; p && p->id >= 0; p = p->next) ++rows;
  table_->setRowCount(rows);
  int row = 0;
  for (player* p = list; p && p->id >= 0; p = p->next, ++row) {
    std::vector<std::string> cells{std::to_string(p->number), p->name};
    if (!teams) {
      cells.push_back(p->troop);
      cells.push_back(pf::LoadStr(p->sex != 0 ? 143 : 141));
      cells.push_back(p->bSeeds ? "√" : " ");
    }
    for (size_t c = 0; c < cells.size() && static_cast<int>(c) < table_->columnCount(); ++c)
      table_->setItem(row, static_cast<int>(c), new QTableWidgetItem(QString::fromStdString(cells[c])));
  }
  highest_ = rows;
  if (rows) table_->selectRow(0);

  auto* layout = new QVBoxLayout(this);
  layout->addWidget(table_);
  layout->addWidget(new QLabel(S(70916), this));
  auto* line = new QHBoxLayout;
  line->addWidget(new QLabel(S(70917), this));
  line->addWidget(edit_);
  line->addWidget(set);
  line->addStretch();
  line->addWidget(help);
  line->addWidget(ok);
  line->addWidget(cancel);
  layout->addLayout(line);

  connect(set, &QPushButton::clicked, this, [this] { OnSet(); });
  connect(table_, &QTableWidget::cellDoubleClicked, this, [this] { OnSet(); });
  connect(ok, &QPushButton::clicked, this, [this] { OnOK(); });
  connect(cancel, &QPushButton::clicked, this, [this] { reject(); });
  connect(help, &QPushButton::clicked, this, [] {
    auto& hooks = EditHooks();
    if (hooks.openHelp) hooks.openHelp(pf::JoinPath(GetProgramDir(), "kvexpr.chm"), 200000004);
  });
}

bool CNameArrangeDlg::OnSet() {
  bool ok = false;
  const QString text = edit_->text().trimmed();
  const long long value = text.toLongLong(&ok);
  if (!ok || value < 1 || value > highest_) {
    char msg[256];
    std::snprintf(msg, sizeof msg, pf::LoadStr(65361).c_str(), 1, highest_);
    ui::MessageBox(msg, "", MB_OK | MB_ICONWARNING);
    edit_->setFocus();
    return false;
  }
  newNumber_ = static_cast<unsigned>(value);
  const int row = table_->currentRow();
  if (row >= 0 && table_->item(row, 0)) {
    const QString wanted = QString::number(newNumber_);
    const QString old = table_->item(row, 0)->text();
    for (int i = 0; i < table_->rowCount(); ++i) {
      if (table_->item(i, 0) && table_->item(i, 0)->text() == wanted) {
        table_->item(i, 0)->setText(old);
        break;
      }
    }
    table_->item(row, 0)->setText(wanted);
  }
  newNumber_ = newNumber_ >= static_cast<unsigned>(highest_) ? 1 : newNumber_ + 1;
  edit_->setText(QString::number(newNumber_));
  return true;
}

void CNameArrangeDlg::OnOK() {
  int row = 0;
  for (player* p = list_; p && p->id >= 0 && row < table_->rowCount(); p = p->next, ++row)
    if (table_->item(row, 0)) p->number = table_->item(row, 0)->text().toInt();
  accept();
}
