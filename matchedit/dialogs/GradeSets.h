#pragma once
// A group's grade conversion as the grade page edits it: the bands grouped in
// named sets, their ranges by conversion type, and the apply that writes them
// to the competition file in one transaction. The page works on copies of the
// data manager's bands, so Cancel leaves the list as it was.
#include <memory>
#include <string>
#include <vector>

#include "matchedit/export.h"
#include "matchedit/levels.h"
#include "matchedit/records.h"

class CDateBise;

class ME_API CGradeSets {
 public:
  enum Type { kByPlacing = 0, kByPoints = 1, kByWinRate = 2 };
  struct Item {
    std::unique_ptr<stuctGrade> band;
    bool deleted = false;
  };
  struct Programme {
    std::string name;
    float begin = 0;
    std::vector<Item> items;
  };
  // Bounds offered to the edit dialog, with its presets.
  struct Limits {
    float low = 0, high = 0, start = 0, end = 0;
  };

  CGradeSets(stuctGrade* head, fGroup* group, const std::vector<std::string>* setNames);

  int type = 0;
  std::vector<Programme> sets;
  int current = 0;
  bool changed = false;

  Programme& Current() { return sets[current]; }
  // Indices into the current set's items of the rows shown (not deleted).
  std::vector<int> Shown() const;
  // The band shown in row `row`, and the one shown before it (null first).
  stuctGrade* BandAt(int row);
  stuctGrade* BandBefore(int row);
  std::string CellText(int row, int col);

  bool AnyBands() const;
  // A new conversion type; every band is dropped (the caller asked first).
  void SetType(int t);
  Limits AddLimits();
  Limits ChangeLimits(int row);
  void Add(const std::string& title, short increment, float start, float end);
  // Writes the changed values of row `row`; true when something changed.
  bool Change(int row, const std::string& title, short increment, float start, float end);
  void Delete(int row);

  // Writes every set to the file in one transaction, then replaces the data
  // manager's list (`head`, `tail`) and the group's conversion settings.
  // False when a statement failed: the file, the list and the sets stay as
  // they were.
  bool Apply(CDateBise& db, stuctGrade** head, stuctGrade** tail);

 private:
  fGroup* group_;
  std::vector<std::unique_ptr<stuctGrade>> hidden_;  // in no shown set: deleted on apply
};

// The title column of a band: its title, or the step from the entrant's level.
ME_API std::string GradeBandTitle(const stuctGrade& g);
// The range column of a band by conversion type; `before` null for the first.
ME_API std::string GradeBandRange(int type, const stuctGrade& g, const stuctGrade* before,
                                  float begin);
