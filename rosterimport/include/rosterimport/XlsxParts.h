#pragma once
// The parts of an .xlsx workbook (a zip of XML parts) read without trusting
// what the archive declares: every part is inflated as a stream under a cap
// on its size and on its ratio to the packed size, cell references are
// checked against the sheet grid, and the text a cell shows is built from
// its value and number format. Needs only libzip and pugixml, so that the
// fuzz target compiles it on its own.
#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "rosterimport/export.h"

typedef struct zip zip_t;

namespace ri::xlsx {

// The grid of the format: rows 1..1,048,576, columns A..XFD.
inline constexpr int kMaxRows = 1048576;
inline constexpr int kMaxColumns = 16384;

struct Limits {
  uint64_t maxPartBytes = 128ull << 20;  // inflated size of one part
  uint64_t maxRatio = 250;               // inflated : packed, checked past ratioFloor
  uint64_t ratioFloor = 2ull << 20;
  uint64_t maxCells = 3000000;           // cells of one sheet
};

// "B3" (or "b3") -> row 3, column 2. False for anything that is not letters then
// digits, or that lies outside the grid (no overflow for any length).
RI_API bool ParseCellRef(const char* ref, int& row, int& column);

// Decodes the "_xHHHH_" escapes of the format's strings ("_x000D_" is a
// carriage return, "_x005F_" an underscore); UTF-16 pairs are joined.
RI_API std::string DecodeEscapes(const std::string& text);

// Duration: elapsed time ("[h]:mm:ss"), its hours running past a day.
enum class DateKind { None, Date, Time, DateTime, Duration };
// Whether number format `numFmtId` (with `code` for the workbook's own
// formats) shows a date, a time, both, or elapsed time.
RI_API DateKind FormatKind(int numFmtId, const std::string& code);
// The text of a date serial in the form the .xls reader gives:
// "1940-01-01", "12:30:00" or "1940-01-01 12:30:00", elapsed time as
// "255:10:10"; empty when the serial is no date of the calendar.
RI_API std::string SerialText(double serial, DateKind kind, bool date1904);

// Number formats of the cell styles (index = the cell's "s").
struct Styles {
  std::vector<DateKind> xfKind;
  bool date1904 = false;
  // Why the cells' styles are not known (the styles part missing, or not
  // read as one); empty when they are. A number cell with a style then
  // cannot tell a date from a number.
  std::string unknown;
};
RI_API void ParseStyles(const char* xml, size_t size, Styles& out);
// The shared string table; false with the reason when it does not parse or
// holds fewer strings than it says it has. `broken`, when given, receives
// for each string why its text cannot be trusted (a character reference
// without its end, bytes that are no UTF-8 text), empty for a sound one.
RI_API bool ParseSharedStrings(const char* xml, size_t size, std::vector<std::string>& out, std::string& error,
                               std::vector<std::string>* broken = nullptr);

// Receives each non-empty cell of a sheet (1-based row and column).
using CellSink = std::function<void(int row, int column, std::string text)>;
// The cells of one sheet part; false with the reason (`sheetName` and the
// cell in it), also for a cell naming a shared string the table does not
// hold or one `brokenShared` gives a reason for, a number cell whose value
// is empty (without a formula) or no number, and a text that is no UTF-8 or
// holds a character reference without its end.
RI_API bool ParseSheet(const char* xml, size_t size, const std::vector<std::string>& shared, const Styles& styles,
                       const std::string& sheetName, const Limits& limits, const CellSink& sink, std::string& error,
                       const std::vector<std::string>* brokenShared = nullptr);

// An open .xlsx archive: its sheets, shared strings and styles.
class RI_API XlsxFile {
 public:
  XlsxFile();
  ~XlsxFile();
  XlsxFile(const XlsxFile&) = delete;
  XlsxFile& operator=(const XlsxFile&) = delete;

  Limits limits;

  // False with the reason (not a zip, an OpenDocument file, missing or
  // damaged parts, a part past the caps).
  bool OpenPath(const std::string& path, std::string& error);
  bool OpenBuffer(const void* data, size_t size, std::string& error);

  const std::vector<std::string>& SheetNames() const { return names_; }
  // After a failed open: the file is a binary workbook (.xlsb), a zip of
  // binary parts this reader does not read.
  bool BinaryWorkbook() const { return binaryBook_; }
  bool ReadSheet(int index, const CellSink& sink, std::string& error);

  enum class Part { Ok, Missing, Refused };
  // One part inflated whole under the caps.
  Part ReadPart(const std::string& name, std::string& out, std::string& error);

 private:
  bool Load(std::string& error);
  void Close();

  zip_t* zip_ = nullptr;
  // The archive's members by the name the parts are known by (a backslash
  // some writers put between folders read as the slash it stands for).
  std::map<std::string, uint64_t> members_;
  std::vector<std::string> names_, parts_, shared_, brokenShared_;
  Styles styles_;
  bool binaryBook_ = false;
};

}  // namespace ri::xlsx
