#pragma once
// The reading of an .xls workbook: the compound file's workbook stream is
// walked record by record and every cell that holds a value is read from its
// record (numbers, texts, shared texts, texts with runs, TRUE/FALSE and error
// cells, the cached results of formulas), numbers in a date or time format
// as the date or time they show.
// A book whose records do not add up (a record running past the stream, a
// sheet that does not start or end where its directory says, a shared string
// that does not exist, a shared-string table whose strings do not fill it
// exactly, a value cell given twice, a cell outside its row block's rows, a
// record of no known kind among the cells, a text record whose bytes are not
// what its count and width flag say, a text formula without its result,
// cells after the last sheet) is told from a whole one.
// What sound spreadsheet programs get wrong is a hint and never a reason to
// refuse a book: the rows and columns a ROW record states, the used area,
// formatted empty cells, the sheet's INDEX and the row blocks' offsets, a
// shared-string table stating more strings than it holds, an empty text
// without its width flag, a continuation holding only a width flag, a
// book-level record put among the cells, bytes that are no records after the
// last sheet, a stream whose last sector the file cuts short after the
// stream's bytes.
// Only the helper process runs it: the input may be any damaged file.
#include <cstdint>
#include <string>
#include <vector>

namespace xlsscan {

// A cell's displayed text; row and column from 0.
struct Cell {
  uint32_t row = 0;
  uint16_t col = 0;
  std::string text;
};

// One sheet as its records show it.
struct Sheet {
  std::string name;
  bool worksheet = true;  // charts, macro and dialog sheets hold no cells here
  std::vector<Cell> cells;  // every value cell, empty texts left out
};

// Why a book is not read.
enum class Refusal {
  None,
  Damaged,    // its records or its compound file do not add up
  Encrypted,  // saved with a password to open it
  CodePage,   // of the older format, its texts in a code page this system cannot convert
};

struct Book {
  int biff = 8;           // 8, or 5 for the older format
  uint16_t codepage = 0;  // from the CODEPAGE record, 0 when none
  bool date1904 = false;
  std::vector<Sheet> sheets;
  Refusal refusal = Refusal::None;
};

// Reads the workbook stream of the compound file `bytes`. False with the
// reason (a Chinese sentence for the organiser) and `book.refusal` set when
// the book cannot be read.
bool Scan(const std::string& bytes, Book& book, std::string& error);

// The two halves of Scan: the workbook stream of the compound file (false
// with the reason, `encrypted` for an encrypted package), and the book the
// stream holds.
bool WorkbookStream(const std::string& bytes, std::string& stream, bool& encrypted, std::string& error);
bool ScanStream(const std::string& stream, Book& book, std::string& error);

}  // namespace xlsscan
