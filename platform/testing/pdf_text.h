#pragma once
// The text of a written PDF as a reader gets it, for checking what a report
// printed.
#include <cstdio>
#include <string>

namespace pf::test {

// pdftotext's reading of `path` (UTF-8); with `layout` the words keep their
// places on the line. Empty when the file cannot be read.
inline std::string PdfText(const std::string& path, bool layout = false) {
  std::string out;
  const std::string cmd =
      std::string("pdftotext -enc UTF-8 ") + (layout ? "-layout " : "") + "'" + path + "' - 2>/dev/null";
  if (FILE* f = popen(cmd.c_str(), "r")) {
    char buf[4096];
    size_t n;
    while ((n = fread(buf, 1, sizeof buf, f)) > 0) out.append(buf, n);
    pclose(f);
  }
  return out;
}

}  // namespace pf::test
