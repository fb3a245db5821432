#pragma once
// The criterion columns of the standings tables: one row per column a
// criterion code adds, in a table's test order.
#include <string>
#include <vector>

enum CritTitle : int {
  kTitleN = 0,        // the criterion's own title
  kTitleDecr,         // the group's progressive method
  kTitleQiands,       // by the strong-opponent method
  kTitleZjf,          // by the group kind
  kTitleBackBou,      // the column title "后手局"
  kTitleFouls,        // the column title "犯规"; marks the fouls column added
  kTitleCrossFouls,   // the cross table's "犯规"
};

struct Crit {
  int code;
  int code2;  // a second code of the same column, -1 for none
  const char* field;
  double width;
  int title;
  bool nameN;  // the column is named by the criterion title
};

std::string CriterionTitle(const Crit& c, int code, const std::vector<std::string>& T,
                           const std::vector<std::string>& N, const std::vector<std::string>& W, int qiandsType,
                           int toopType, const std::string& decr);

// A criterion column that a group's tie-break text selects: its catalogue
// row, the code the text names it by, and its column name and title.
struct SelectedCrit {
  const Crit* crit;
  int code;
  std::string name;
  std::string title;
};

// The criterion columns of `table` that the tie-break text `ptfFormat`
// selects: in the text's order, and in the table's for one item.
std::vector<SelectedCrit> SelectCriteria(const std::string& ptfFormat, const Crit* table, size_t count,
                                         const std::vector<std::string>& T, const std::vector<std::string>& N,
                                         const std::vector<std::string>& W, int qiandsType, int toopType,
                                         const std::string& decr);
