#pragma once
// Helpers shared by the report engine's tests: a sink built from lambdas, a
// Qt application for fonts and widgets, and readers of written files.
#include <zip.h>

#include <QApplication>
#include <cstdio>
#include <functional>
#include <memory>
#include <string>

#include "platform/qt_translations.h"
#include "platform/report/report.h"
#include "pdf_text.h"

namespace rpt::test {

inline QApplication& App() {
  static int argc = 1;
  static char arg0[] = "report_tests";
  static char* argv[] = {arg0, nullptr};
  static QApplication* a = [] {
    auto* made = new QApplication(argc, argv);
    pf::InstallQtTranslations(made);
    return made;
  }();
  return *a;
}

// An event sink whose handlers are set per test; it logs the events it got.
struct LambdaSink : ReportEventSink {
  std::function<void()> init, fetch;
  std::function<void(ExportOption&)> begin, end;
  std::string log;
  void OnReportInitialize() override {
    log += "1 ";
    if (init) init();
  }
  void OnReportFetchRecord() override {
    log += "2 ";
    if (fetch) fetch();
  }
  void OnExportBegin(ExportOption& o) override {
    log += "50 ";
    if (begin) begin(o);
  }
  void OnExportEnd(ExportOption& o) override {
    log += "51 ";
    if (end) end(o);
  }
};

// Output of a command line (stdout).
inline std::string RunTool(const std::string& cmd) { return pf::test::ToolOutput(cmd); }

// The text of a PDF as pdftotext reads it.
using pf::test::PdfText;

// One entry of a zip file (xlsx, odt); empty when missing.
inline std::string ZipEntry(const std::string& path, const std::string& entry) {
  int err = 0;
  zip_t* z = zip_open(path.c_str(), ZIP_RDONLY, &err);
  if (!z) return {};
  std::string out;
  zip_stat_t st;
  if (zip_stat(z, entry.c_str(), 0, &st) == 0) {
    if (zip_file_t* f = zip_fopen(z, entry.c_str(), 0)) {
      out.resize(st.size);
      zip_int64_t got = zip_fread(f, out.data(), st.size);
      out.resize(got > 0 ? static_cast<size_t>(got) : 0);
      zip_fclose(f);
    }
  }
  zip_close(z);
  return out;
}

inline size_t CountOf(const std::string& hay, const std::string& needle) {
  size_t n = 0;
  for (size_t p = hay.find(needle); p != std::string::npos; p = hay.find(needle, p + needle.size())) ++n;
  return n;
}

}  // namespace rpt::test
