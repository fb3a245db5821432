#pragma once
// Results that referees entered on the platform's terminals: applying them to
// the rows of the results grid, the audit dialog of the tables whose entered
// result differs, and the detail page of one table's referee record.
#include <QDialog>
#include <functional>
#include <string>
#include <vector>

#include "eventsetup/export.h"
#include "matchedit/listex.h"

class QTreeWidget;
class ResultsInputRows;
struct RefereeArrange;
struct fGroup;
struct player;

namespace es {

// The grid code of a referee code (1..6) on `row`: straight, or mirrored for
// board rows of team groups whose home side plays second. 0 for other codes.
ES_API unsigned short RefereeGridCode(const ResultsInputRows& rows, int row, int refereeCode);

// The grid row of a table and board (board 0 for single tables), or -1.
// Rows are found by what they show, so a short team or a missing table never
// sends a result to another game.
ES_API int RefereeRow(const ResultsInputRows& rows, int table, int board);

// Applies the records in list order. A row that has no result takes the
// referee's; a row with a different result goes to `conflicts` when given,
// else takes the referee's. Returns the last row touched, or -1.
ES_API int SetAutoDn(ResultsInputRows& rows, const std::vector<RefereeArrange*>& list,
                     std::vector<RefereeArrange*>* conflicts);

// "台号" text and "成绩" text of a record as the audit list shows them.
ES_API std::string RefereeTableText(const RefereeArrange& r);
ES_API std::string RefereeResultText(const fGroup* group, const RefereeArrange& r);

// The detail page's data: the styled JSON text of both sides and the record.
ES_API std::string RefereeDetailJson(const fGroup* group, const RefereeArrange* r, const player* first,
                                     const player* second);

// Where the results dialog's button 1251 fetches the round's referee records
// from the platform; the program installs it. Without one the button is greyed.
using RefereeFetcher = std::function<void(CListEx<RefereeArrange*>* list, fGroup* group, int round)>;
ES_API void SetRefereeFetcher(RefereeFetcher f);
ES_API const RefereeFetcher& GetRefereeFetcher();

}  // namespace es

// The audit dialog: the tables whose entered result differs from the
// referee's; after OK the list holds the ticked records, after Cancel none.
class ES_API CFereeValeSeleDlg : public QDialog {
  Q_OBJECT
 public:
  CFereeValeSeleDlg(fGroup* group, std::vector<RefereeArrange*>* conflicts, QWidget* parent = nullptr);
  void accept() override;
  void reject() override;
  QTreeWidget* List() const { return list_; }

 private:
  fGroup* group_;
  std::vector<RefereeArrange*>* conflicts_;
  std::vector<RefereeArrange*> items_;
  QTreeWidget* list_;
};

// One table's referee record as plain text, the photos as links opened in
// the system browser; buttons "ButtonOK" and "ButtonCancel".
class ES_API CRefreeMessDlg : public QDialog {
  Q_OBJECT
 public:
  CRefreeMessDlg(fGroup* group, RefereeArrange* record, player* first, player* second, QWidget* parent = nullptr);
  // What the page shows (the JSON text).
  std::string Loaddata() const;

 private:
  fGroup* group_;
  RefereeArrange* record_;
  player* first_;
  player* second_;
};
