#pragma once
// A second reading of an .xls workbook beside the binary-workbook library:
// the compound file's workbook stream is walked record by record, so that
//  - the cached results of formulas and the TRUE/FALSE cells, which the
//    library does not hand out, are read, and
//  - a book whose records do not add up (a record running past the stream, a
//    sheet that does not start or end where its directory says, a shared
//    string that does not exist, a cell outside the sheet's stated area or
//    its row's columns, a row block not where the sheet's index and the
//    block itself say, a text formula without its result) is told from a
//    whole one.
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
  std::vector<Sheet> sheets;
};

// Reads the workbook stream of the compound file `bytes`. False with the
// reason (a Chinese sentence for the organiser) when the file does not add up.
bool Scan(const std::string& bytes, Book& book, std::string& error);

}  // namespace xlsscan
