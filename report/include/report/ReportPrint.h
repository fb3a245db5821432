#pragma once
// The report library's one entry: the main program keeps one instance, sets
// the data manager and the current round before every call, and calls one
// export. Each export opens its report dialog modally, or prints a sheet
// without a dialog (OrCode, ReportRollCalling, ReportCzt).
#include <memory>
#include <string>

#include "report/ReportEvent.h"
#include "report/SheetEvents.h"
#include "report/export.h"

class CMainDataSever;

class RP_API CReportPrint {
 public:
  // Creates the report object through the engine; when that fails, string
  // 189 is shown once and the dialogless prints try again when called.
  CReportPrint();
  ~CReportPrint();
  CReportPrint(const CReportPrint&) = default;
  CReportPrint& operator=(const CReportPrint&) = default;

  void ReportDisk();                    // table-number cards
  void ReportName(int entrantId);       // name cards (-1 all)
  void ReportJfCar(int entrantId);      // points cards (-1 all)
  void ReportNamefrom();                // entry list
  void ReportMain();                    // results table
  void ReportCjb(unsigned char memberRanking);  // ranking table
  void ReportLyzs();                    // honour certificates
  void ReportDjbp();                    // pairing sheet of m_nBout
  void ReportDjjfk();                   // game score cards of m_nBout
  void ReportTdcjb();                   // team results
  void ReportCount(int entrantId, short mode);  // rating calculation sheet
  void OrCode(const std::string& picturePath);  // the event's QR-code sheet
  void ReportRollCalling();                     // roll-call sheet of the current group
  void ReportCzt(const IMAGE* pictures, int count, int layout, bool print);  // bracket pictures

  CMainDataSever* m_pDataSever = nullptr;
  std::shared_ptr<rpt::Report> m_pReport;
  std::shared_ptr<CGridppReportEventImpl> m_pReportEvent;
  unsigned char m_nBout = 0;

 private:
  bool TestGridReportDLLRegister();
  bool RegisterGridReportDLL();
  // Common start and end of the dialogless prints: the previous sink
  // disconnected; the new one connected to the report object.
  bool BeginSheet();
  void ConnectSheet(std::shared_ptr<CGridppReportEventImpl> sink);
};
