#pragma once
// The text of a written PDF as a reader gets it, for checking what a report
// printed.
#include <cstdio>
#include <cstdlib>
#include <string>

namespace pf::test {

// What a command writes on its standard output.
inline std::string ToolOutput(const std::string& cmd) {
  std::string out;
  if (FILE* f = popen(cmd.c_str(), "r")) {
    char buf[4096];
    size_t n;
    while ((n = fread(buf, 1, sizeof buf, f)) > 0) out.append(buf, n);
    pclose(f);
  }
  return out;
}

// pdftotext's reading of `path` (UTF-8), or of its page `page` (from 1) only;
// with `layout` the words keep their places on the line. Empty when the file
// cannot be read.
inline std::string PdfText(const std::string& path, bool layout = false, int page = 0) {
  std::string cmd = std::string("pdftotext -enc UTF-8 ") + (layout ? "-layout " : "");
  if (page > 0) cmd += "-f " + std::to_string(page) + " -l " + std::to_string(page) + " ";
  return ToolOutput(cmd + "'" + path + "' - 2>/dev/null");
}

// The number of pages pdfinfo finds in `path`; 0 when it cannot be read.
inline int PdfPages(const std::string& path) {
  const std::string out = ToolOutput("pdfinfo '" + path + "' 2>/dev/null");
  const size_t p = out.find("Pages:");
  return p == std::string::npos ? 0 : std::atoi(out.c_str() + p + 6);
}

}  // namespace pf::test
