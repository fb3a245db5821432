#pragma once
// A competition file read as the source of an import: its groups and the
// entrants of one group. The file is judged by content, opened for reading
// only (an old Jet file through a temporary SQLite copy) and never changed.
#include <string>
#include <vector>

#include "datastore/DateBise.h"
#include "rosterimport/ImportEntry.h"

namespace ri {

struct SourceGroup {
  int id = 0;
  std::string name;  // spaces stripped; "未命名" when empty
};

class RI_API RosterSource {
 public:
  RosterSource();
  ~RosterSource();
  RosterSource(const RosterSource&) = delete;
  RosterSource& operator=(const RosterSource&) = delete;

  // Opens `path` (any earlier source is closed). False when it is not a
  // readable competition file, with the reason in LastError(); nothing is
  // shown (the caller reports).
  bool Open(const std::string& path);
  const std::string& LastError() const { return error_; }
  void Close();
  bool IsOpen() const;
  const std::string& Path() const { return path_; }

  // Every group in the table's order.
  std::vector<SourceGroup> Groups();
  // The group's players that are not deleted, in start-number order.
  std::vector<ImportEntry> Entrants(int groupId);

 private:
  CDateBise db_;
  std::string path_;
  std::string copy_;  // temporary SQLite copy of a Jet file
  std::string error_;
};

}  // namespace ri
