#pragma once
// Seeding other groups from the current group's roster: CNameDc copies the
// players of typed start-number ranges into each listed group, CNameFp deals
// the whole roster evenly over the ticked groups. Both add the new entrant
// rows in one transaction: a failure adds nothing and changes no count.
#include <QDialog>
#include <QTreeWidget>
#include <functional>
#include <string>
#include <vector>

#include "matchedit/export.h"

struct fGroup;
class CDateBise;
class QLineEdit;
class QProgressBar;

// One group that may receive players.
struct ME_API NameDcTarget {
  fGroup* group = nullptr;
  int start = 0;     // first start number of the range (copy)
  int end = 0;       // last start number of the range (copy)
  int existing = 0;  // the group's entrants when the dialog opened
  int quota = 0;     // numbers in the range (copy), players dealt (distribution)
  bool ticked = false;

  // A typed start or end: cut to `cap`; the other end follows so that the
  // range never turns round; then the quota is recounted.
  void SetStart(int value, int cap);
  void SetEnd(int value, int cap);
  void Recount();
};

// Groups that have not started, of individuals, other than the current one,
// in list order.
ME_API std::vector<NameDcTarget> NameDcTargets(fGroup* head, int currentGroupId);

// Copies the players of each target's range into its group, numbered after
// its entrants. The number of rows added, or -1 after a failure (reported;
// nothing added). `step` runs once per added row.
ME_API int CopyPlayersToGroups(CDateBise& db, int groupId, std::vector<NameDcTarget>& targets,
                               const std::function<void()>& step = {});
// Deals the current group's players, in number order, over the ticked
// targets in turn. Rows added (0 when the group has none), or -1.
ME_API int DistributePlayers(CDateBise& db, int groupId, std::vector<NameDcTarget>& targets,
                             const std::function<void()>& step = {});

// The target list with in-place editing of the start and end columns.
class ME_API CEditList_NaneDC : public QTreeWidget {
  Q_OBJECT
 public:
  explicit CEditList_NaneDC(QWidget* parent = nullptr);
 signals:
  // An in-place edit ended with `text` in cell (item, column).
  void editEnded(int item, int column, const QString& text);
};

class ME_API CNameDc : public QDialog {
  Q_OBJECT
 public:
  CNameDc(fGroup* groups, int currentGroupId, CDateBise* db, QWidget* parent = nullptr);
  void SetAssignable(int count);  // "可分配数"
  void accept() override;
  const std::vector<NameDcTarget>& targets() const { return targets_; }

 private:
  void OnEditEnded(int item, int column, const QString& text);
  void ShowRow(int item);
  int Cap() const;

  int groupId_;
  CDateBise* db_;
  std::vector<NameDcTarget> targets_;
  CEditList_NaneDC* list_ = nullptr;
  QLineEdit* assignable_ = nullptr;
  QProgressBar* progress_ = nullptr;
};

class ME_API CNameFp : public QDialog {
  Q_OBJECT
 public:
  CNameFp(fGroup* groups, int currentGroupId, CDateBise* db, QWidget* parent = nullptr);
  void SetAssignable(int count);
  void accept() override;

 private:
  int groupId_;
  CDateBise* db_;
  std::vector<NameDcTarget> targets_;
  QTreeWidget* list_ = nullptr;
  QLineEdit* assignable_ = nullptr;
  QProgressBar* progress_ = nullptr;
};
