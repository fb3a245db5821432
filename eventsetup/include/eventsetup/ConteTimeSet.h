#pragma once
// The round schedule of one group: date, start and end of every round, kept
// as one text "YYYY-MM-DD;HH:MM;HH:MM" per round in the group's MessList and
// the rounds' Mess column. Shown alone by CSysSet::SetContesttime and as the
// last page of the match-creation wizard.
#include <QDialog>
#include <QWidget>
#include <functional>
#include <string>
#include <vector>

#include "eventsetup/export.h"

class CMainDataSever;
class QTableWidget;
class QPushButton;
struct fGroup;

namespace es {

class ScheduleDelegate;

// The copy button's pop-up menu: the entries in order; the chosen position,
// or -1 when none. nullptr puts back the menu at the cursor.
using PopupMenuHook = std::function<int(const std::vector<std::string>& items)>;
ES_API void SetPopupMenuHook(PopupMenuHook hook);
ES_API int RunPopupMenu(const std::vector<std::string>& items, QWidget* parent);

}  // namespace es

class ES_API CConteTimeSet : public QWidget {
  Q_OBJECT

 public:
  enum Control : int { kList = 1178, kCopy = 1460 };
  enum Column { kColRound, kColDate, kColStart, kColEnd };

  // `data` may be null: the page then only rebuilds the group's list.
  CConteTimeSet(fGroup* group, bool wizard, CMainDataSever* data, QWidget* parent = nullptr);
  ~CConteTimeSet() override;

  // Rounds to list; negative: the group's Bout.
  short BoutCount = -1;

  // The sheet shows the page: the rows are rebuilt from the group.
  void OnSetActive();
  // Apply and OK: 1 when the schedule passed the checks and was stored.
  int OnApply();
  // Finish of the match-creation wizard: an open editor is committed first.
  int OnWizardFinish();
  void showList();
  int CheckData();
  // Takes the text of the open cell editor into its cell.
  void CheckItme();
  // The copy button: the menu of the other groups and the copy of the chosen one.
  void OnTbothetGroup();
  void OnTbothetGroupItme(int item);

  bool Modified() const { return modified_; }
  QTableWidget* List() const { return table_; }

 signals:
  // The page holds changes not yet applied (the sheet's Apply button).
  void ModifiedChanged(bool modified);

 private:
  std::vector<fGroup*> OtherGroups() const;
  void SetModified();

  fGroup* group_;
  bool wizard_;
  CMainDataSever* data_;
  QTableWidget* table_ = nullptr;
  QPushButton* copy_ = nullptr;
  es::ScheduleDelegate* delegate_ = nullptr;
  bool modified_ = false;
};

namespace es {

// The page alone in a sheet captioned "设置赛程": OK closes only when the
// schedule was stored. 1 on OK.
ES_API int RunConteTimeSheet(fGroup* group, CMainDataSever* data, bool finish = false, QWidget* parent = nullptr);

}  // namespace es
