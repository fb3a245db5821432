#pragma once
// CSeleGroup: the group chooser. One check box per listed group, starting
// from the group's mark (bTroop); OK stores every listed group's mark in
// one transaction and only then changes the records in memory.
#include <QDialog>

#include "matchedit/export.h"

struct fGroup;
class CDateBise;
class QListWidget;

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
  QListWidget* list_ = nullptr;
};
