#pragma once
// Copying a group from another competition file into the open one: its
// [Group] and GroupParameter rows (a knockout's bracket with them), its
// entrants with their rounds and the games of those rounds (old files that
// keep the rounds in numbered columns are converted to Rival rows), its
// pre-set pairings, per-round parameters and grade bands. Every column the
// open file stores for these rows is written; older files are read as they
// are: a column a file lacks, or a NULL, takes its default.
#include <functional>
#include <string>

#include "eventsetup/export.h"

class CDateBise;
struct fGroup;

class ES_API CGroupCopy {
 public:
  CGroupCopy(CDateBise& source, CDateBise& target) : source_(source), target_(target) {}

  // Told once before the entrants (0, count) and after each entrant read,
  // deleted ones included (position, count).
  std::function<void(int position, int count)> Progress;

  // Copies group `sourceGroupId` of the source file in one transaction of
  // the open file. The new group as the data manager loads it, with its
  // entrant counts, or null when nothing was written (the failure has been
  // reported).
  fGroup* CopyGroup(int sourceGroupId);

 private:
  struct GroupInfo;
  bool CopyEntrants(int sourceGroupId, GroupInfo& g);

  CDateBise& source_;
  CDateBise& target_;
};
