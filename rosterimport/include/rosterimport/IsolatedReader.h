#pragma once
// Outside files whose readers may loop, eat memory or crash on a damaged
// file (old Jet databases through libmdb, .xls record by record) are read by
// the helper program pairvix_reader, installed beside the libraries, in a
// process of its own under a time and a memory limit. The organiser's
// program only ever reads the SQLite file the helper leaves.
#include <cstdint>
#include <string>
#include <vector>

#include "rosterimport/export.h"

namespace ri {

struct ReaderLimits {
  int timeoutMs = 30000;
  uint64_t memoryBytes = 1024ull << 20;
};

// The limits the roster source and the workbook reader run the helper under
// (the defaults above unless set; tests set tighter ones).
RI_API ReaderLimits DefaultReaderLimits();
RI_API void SetDefaultReaderLimits(const ReaderLimits& limits);

// Runs `program` with `args` under `limits` and waits for it. True when it
// ended with status 0; otherwise false with the reason in `error`: what the
// program wrote on its standard output, or why it was stopped (time, memory,
// a crash).
RI_API bool RunIsolated(const std::string& program, const std::vector<std::string>& args, const ReaderLimits& limits,
                        std::string& error);

// The helper's path: beside the library that holds this function.
RI_API std::string ReaderProgram();

// ds::CopyJetTables run by the helper; `target` does not exist after false.
RI_API bool CopyJetTablesIsolated(const std::string& jetPath, const std::string& target,
                                  const std::vector<std::string>& tables, std::string& error,
                                  const ReaderLimits& limits = DefaultReaderLimits());

// Every sheet's cells of an .xls, by the helper, into `target`: tables
// sheets(idx, name) and cells(sheet, row, col, text). `target` does not
// exist after false.
RI_API bool DumpXlsIsolated(const std::string& xlsPath, const std::string& target, std::string& error,
                            const ReaderLimits& limits = DefaultReaderLimits());

// A fresh path in the temporary folder for a helper's result.
RI_API std::string ReaderTempPath(const char* kind);

}  // namespace ri
