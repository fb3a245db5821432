#pragma once
// The rule-set manager: lists the user's stored rule sets, adds, changes,
// deletes, orders, exports and imports them and marks the default one; in
// selection mode it lets a caller pick one. The list lives in memory while
// the dialog is open and reaches the store only through OK in management
// mode, as one replace of the whole file.
#include <QDialog>
#include <memory>
#include <string>
#include <vector>

#include "eventsetup/RuleSetStore.h"
#include "eventsetup/export.h"

class CMainDataSever;
class QTableWidget;
class QPushButton;

namespace es {

// The rule-set designer, through which Add and Change edit one rule set.
// Until one is registered those two commands are greyed.
class ES_API RuleSetDesigner {
 public:
  virtual ~RuleSetDesigner();
  // Edits `rs` (a fresh rule set when `isNew`); true on OK with `rs` holding
  // the designer's title and blocks.
  virtual bool Design(RuleSet& rs, bool isNew, QWidget* parent) = 0;
};
ES_API void SetRuleSetDesigner(std::shared_ptr<RuleSetDesigner> designer);
ES_API std::shared_ptr<RuleSetDesigner> GetRuleSetDesigner();

}  // namespace es

class ES_API CRankingScheme : public QDialog {
  Q_OBJECT

 public:
  enum Control : int {
    kList = 1113,
    kOk = 1,
    kCancel = 2,
    kAdd = 1164,
    kDelete = 1005,
    kChange = 1117,
    kSetDefault = 1125,
    kImport = 1004,
    kExport = 1127,
    kUp = 1243,
    kDown = 1244,
  };
  enum Column { kColName, kColMethod, kColType, kColScoring, kColRanking };

  // A null target gives management mode; a target gives selection mode, whose
  // OK copies the chosen rule set into it. A filter of 0 lists every rule set;
  // another value only those whose ToopType (teamKind) or BpType (system)
  // equals it minus 1.
  CRankingScheme(CMainDataSever* data, es::RuleSet* target, short teamKindFilter = 0,
                 short systemFilter = 0, QWidget* parent = nullptr);
  ~CRankingScheme() override;

  bool SelectionMode() const { return target_ != nullptr; }
  int DefaultPos() const { return list_.defaultPos; }
  int RowCount() const { return static_cast<int>(list_.rows.size()); }
  const es::RuleSet& Row(int i) const { return list_.rows[static_cast<size_t>(i)]; }
  // The text a cell shows.
  std::string CellText(int row, int column);

  void OnAdd();
  void OnChange();
  void OnDelete();
  void OnSetDefault();
  void OnMoveUp();
  void OnMoveDown();
  void OnImport();
  void OnExport();
  void accept() override;
  void reject() override;

 private:
  void Refresh();
  // The rows selected, in ascending order; empty after the "nothing chosen" box.
  std::vector<int> SelectedRows();
  int SelectionMark();
  void Move(int delta);

  CMainDataSever* data_;
  es::RuleSet* target_;
  es::RuleSetList list_;
  std::string path_;
  QTableWidget* table_ = nullptr;
};
