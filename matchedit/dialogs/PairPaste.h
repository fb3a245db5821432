#pragma once
// Reading a round's pairing from a table the organiser copied out of a
// spreadsheet or a text file: the paste settings kept in "PasetSet.ini", and
// the parser that turns the copied text into one line per board.
#include <string>
#include <string_view>
#include <vector>

#include "matchedit/export.h"

struct ME_API PasteSettings {
  int iDatType = 0;           // 0 spreadsheet (tab-separated), 1 text
  std::string FgChar = "|";   // separator of a text source (first character)
  int Lrow = 1;               // 1-based column of the first side's number (0: none)
  int ReRow = 5;              // column of the result
  int Rrow = 9;               // column of the second side's number
  std::string Res[6] = {"2:0", "0:2", "1:1", "-:2", "2:-", "-:-"};

  // "PasetSet.ini" of the data folder.
  static std::string File();
  // Missing keys keep their defaults.
  void Load(const std::string& file);
  // Writes every key of [main] in one replacement of the file; false (with
  // the reason) leaves the file as it was.
  bool Save(const std::string& file, std::string* err = nullptr) const;
  // 0 when the three columns differ; otherwise the id of the field that
  // takes the focus: 1338 when the first side's column repeats another,
  // 1339 when the result and second side share one.
  int ColumnClash() const;
};

// One line of a pasted table.
struct PastedLine {
  int left = 0;         // first side's start number (0: none)
  int right = 0;        // second side's start number
  std::string result;   // the result cell as it stands
};

// Splits `text` into lines of cells and reads the three columns. A cell ends
// at the separator, a carriage return or a line feed; a line ends at a line
// feed, and a last line without one counts too. At most `maxLines` lines are
// read.
ME_API std::vector<PastedLine> ParsePastedTable(std::string_view text, const PasteSettings& s,
                                                size_t maxLines);

// What a result cell stands for: the text shown on the board and the result
// of each side (1 win, 2 loss, 3 draw, 6 forfeit; 0 none).
struct PastedResult {
  int shown;   // index into string 64931: 胜,负,平,-:+,+:-,-:-,vs
  int first;
  int second;
};
ME_API PastedResult MatchPastedResult(const std::string& cell, const PasteSettings& s);
ME_API std::string PastedResultText(const PastedResult& r);
