// Fuzz target: the workbook's parts. The first byte chooses what the rest
// is: a whole .xlsx archive, or one part (a sheet, the shared strings, the
// styles) read as the reader reads it. Nothing may read out of bounds, abort
// or allocate past the caps; every cell handed out lies on the sheet grid.
#include <cstdint>
#include <string>
#include <vector>

#include "rosterimport/XlsxParts.h"

namespace {

void CheckCell(int row, int column, const std::string& text) {
  if (row < 1 || row > ri::xlsx::kMaxRows || column < 1 || column > ri::xlsx::kMaxColumns || text.empty())
    __builtin_trap();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 1) return 0;
  const char* body = reinterpret_cast<const char*>(data + 1);
  const size_t n = size - 1;
  ri::xlsx::Limits limits;
  limits.maxCells = 100000;
  auto sink = [](int row, int column, std::string text) { CheckCell(row, column, text); };
  std::string error;
  switch (data[0] % 4) {
    case 0: {
      ri::xlsx::XlsxFile book;
      book.limits.maxPartBytes = 8u << 20;
      book.limits.maxCells = limits.maxCells;
      if (!book.OpenBuffer(body, n, error)) {
        if (error.empty()) __builtin_trap();  // a refusal always says why
        return 0;
      }
      for (int i = 0; i < static_cast<int>(book.SheetNames().size()) && i < 8; ++i) {
        error.clear();
        if (!book.ReadSheet(i, sink, error) && error.empty()) __builtin_trap();
      }
      break;
    }
    case 1: {
      const std::vector<std::string> shared = {"a", "b"};
      ri::xlsx::Styles styles;
      styles.xfKind = {ri::xlsx::DateKind::None, ri::xlsx::DateKind::Date, ri::xlsx::DateKind::DateTime};
      if (!ri::xlsx::ParseSheet(body, n, shared, styles, "s", limits, sink, error) && error.empty())
        __builtin_trap();
      break;
    }
    case 2: {
      std::vector<std::string> shared;
      if (!ri::xlsx::ParseSharedStrings(body, n, shared, error) && (error.empty() || !shared.empty()))
        __builtin_trap();  // a refused table says why and hands out nothing
      for (const std::string& s : shared)
        if (s.size() > n * 4 + 4) __builtin_trap();  // an escape never grows the text past UTF-8 width
      break;
    }
    case 3: {
      ri::xlsx::Styles styles;
      ri::xlsx::ParseStyles(body, n, styles);
      for (size_t i = 0; i < styles.xfKind.size() && i < 64; ++i)
        ri::xlsx::SerialText(static_cast<double>(i) * 1234.5678, styles.xfKind[i], i % 2 != 0);
      const std::string text(body, n);
      int row = 0, column = 0;
      if (ri::xlsx::ParseCellRef(text.c_str(), row, column)) CheckCell(row, column, "x");
      ri::xlsx::DecodeEscapes(text);
      break;
    }
  }
  return 0;
}
