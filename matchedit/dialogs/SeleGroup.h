#pragma once
// CSeleGroup: the group chooser. One checked row per listed group (name,
// pairing system, state, dates), starting from the group's mark (bTroop);
// "全选" ticks or clears them all. OK stores every listed group's mark in one
// transaction and only then changes the records in memory; without a
// database object the marks change in memory only.
#include <QDialog>

#include "matchedit/export.h"

struct fGroup;
class CDateBise;
class QTreeWidget;

class ME_API CSeleGroup : public QDialog {
  Q_OBJECT
 public:
  // groupKind 0: individual groups only, 1: team groups only, other: all.
  CSeleGroup(fGroup* groups, CDateBise* db, int groupKind, QWidget* parent = nullptr);

  void accept() override;

 private:
  fGroup* groups_;
  CDateBise* db_;
  int kind_;
  QTreeWidget* list_ = nullptr;
};
