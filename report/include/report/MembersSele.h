#pragma once
// The member filter: the entries of a list as a check tree grouped by a text
// of each entry; OK writes the checks back into the entries' selected flags.
#include <QDialog>
#include <string>

#include "report/export.h"

class QCheckBox;
class QTreeWidget;

// One entry of the filter (the staff cards' committee entries: member name,
// role title, selected).
struct CMembersSeleEntry {
  std::string name;   // shown under its group
  std::string group;  // the group text
  unsigned char bSele = 0;
  CMembersSeleEntry* next = nullptr;
};

class RP_API CMembersSele : public QDialog {
  Q_OBJECT
 public:
  CMembersSele(CMembersSeleEntry* entries, QWidget* parent = nullptr);
  ~CMembersSele() override;

  int DoModal();
  // Fills the tree (tests call it and then drive the widgets).
  bool OnInitDialog();
  void OnOK();
  // "全选": checks or clears every entry.
  void OnSelectAll(bool on);

  QTreeWidget* m_Tree = nullptr;  // "tree3030"

 private:
  CMembersSeleEntry* entries_;
  QCheckBox* all_ = nullptr;
};
