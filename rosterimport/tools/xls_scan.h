#pragma once
// A second reading of an .xls workbook beside the binary-workbook library:
// the compound file's workbook stream is walked record by record, so that
//  - the cached results of formulas and the TRUE/FALSE cells, which the
//    library does not hand out, are read, and
//  - a book whose records do not add up (a record running past the stream, a
//    sheet that does not start or end where its directory says, a shared
//    string that does not exist, a value cell given twice, a cell outside
//    its row block's rows, a record among the cells that is no cell, a row
//    block not where the sheet's index and the block itself say, a text
//    shorter than its stated length, a text formula without its result) is
//    told from a whole one, and
//  - what a book says only as a hint (each sheet's used area, the code page
//    of a current-format book, whose texts are all Unicode) is set right for
//    the library, which gives up on a book whose area leaves out a value
//    cell or whose code page it does not know.
// The rows and columns a ROW record states, the used area, and formatted
// empty cells are hints and never a reason to refuse a book: spreadsheet
// programs count formatted columns and rows in them.
// Only the helper process runs it: the input may be any damaged file.
#include <cstdint>
#include <map>
#include <string>
#include <utility>
#include <vector>

namespace xlsscan {

// One worksheet as its records show it. Cells are keyed by (row, column)
// from 0.
struct Sheet {
  std::string name;
  bool worksheet = true;  // charts, macro and dialog sheets hold no cells here
  // Cells the library reads too (numbers, texts, shared texts).
  std::map<std::pair<uint32_t, uint16_t>, bool> plainCells;
  // Formula results and TRUE/FALSE or error cells, as their texts.
  std::map<std::pair<uint32_t, uint16_t>, std::string> extraCells;
};

struct Book {
  int biff = 8;  // 8, or 5 for the older format
  uint16_t codepage = 0;  // from the CODEPAGE record, 0 when none
  std::vector<Sheet> sheets;
  // Bytes to write over the file (at its offsets) so that its hints agree
  // with its records; empty when they already do.
  std::vector<std::pair<size_t, std::string>> hintFixes;
};

// Reads the workbook stream of the compound file `bytes`. False with the
// reason (a Chinese sentence for the organiser) when the file does not add up.
bool Scan(const std::string& bytes, Book& book, std::string& error);

}  // namespace xlsscan
