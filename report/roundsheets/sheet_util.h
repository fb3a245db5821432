#pragma once
// Small pieces the round sheets share inside the library.
#include <string>
#include <vector>

#include "matchedit/levels.h"
#include "matchedit/player.h"
#include "platform/folders.h"
#include "platform/report/report.h"

namespace sheet {

// A list of the string table split at `sep`, empty parts dropped.
std::vector<std::string> List(int id, char sep);
// Entry i of a list, empty past its end.
std::string At(const std::vector<std::string>& l, size_t i);
// The level value of an entrant (0 without a level).
int MarkOf(const player* p);
// The field of that name; added with `type` when the template lacks it.
rpt::Ref<rpt::Field> FieldOrAdd(rpt::Recordset& rs, const std::string& name, int type);
// The score form of a result: "1:0", "0.5:0.5", "-:1", ":"; with `byeDash`
// a missing second side appends "-" ("1:-").
std::string ResultScores(const Rival* a, const Rival* b, bool byeDash);

// Columns added at run time: every cell centred, a current heading group
// that a column may be put under.
struct Columns {
  rpt::DetailGrid& grid;
  rpt::Ref<rpt::ColumnTitleGroup> current;

  static void Center(rpt::Column& c);
  rpt::Column& Add(const std::string& name, const std::string& heading, const std::string& field, double width,
                   bool under);
  void Group(const std::string& name, const std::string& heading);
  // A grouping with empty header and footer whose header spans `column`
  // over the records with equal `byField`.
  void Merge(const std::string& column, const std::string& byField);
};

}  // namespace sheet
