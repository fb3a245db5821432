#pragma once
// What the report benchmarks share: a shipped template loaded, and a report
// generated with its event sink connected.
#include <memory>
#include <string>

#include "platform/folders.h"
#include "platform/report/report.h"
#include "report/ReportEvent.h"

// The shipped template `grf` (a file name under the program's grf folder).
inline std::shared_ptr<rpt::Report> ShippedTemplate(const char* grf) {
  auto r = std::make_shared<rpt::Report>();
  r->LoadFromFile(pf::JoinPath(GetProgramDir(), std::string("grf/") + grf));
  return r;
}

// Generates `r` with `e` connected; the number of records fetched.
inline size_t FetchRecords(const std::shared_ptr<rpt::Report>& r, const std::shared_ptr<CGridppReportEventImpl>& e) {
  e->m_pReport = r;
  e->Connect(r.get());
  r->Generate();
  e->Disconnect(r.get());
  return r->GetDetailGrid()->GetRecordset()->RecordCount();
}
