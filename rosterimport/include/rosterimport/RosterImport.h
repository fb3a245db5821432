#pragma once
// The roster import's entry object: the five-page import wizard that fills a
// group from the open competition, another competition file or a workbook,
// and the late-entry dialog.
#include <memory>
#include <string>

#include "rosterimport/export.h"

class CMainDataSever;
class DbConnection;

class RI_API CRosterImportxd {
 public:
  CRosterImportxd();
  CRosterImportxd(const CRosterImportxd& o);
  CRosterImportxd& operator=(const CRosterImportxd& o);
  virtual ~CRosterImportxd();

  // Runs the wizard "导入名单" over the open competition (`connectionString`
  // is its file's path): 1 when it ended with Finish (the caller reloads its
  // players), else 0.
  int StartDlx(CMainDataSever* data, const std::string& connectionString, std::shared_ptr<DbConnection> connection);
  // The late-entry dialog on `connection`: 1 when it closed with OK.
  int ShowAddPlay(std::shared_ptr<DbConnection> connection, unsigned int groupId, int round);
  int ThreadAnimation() { return 1; }

 private:
  std::string text_;
  int values_[5] = {0, 0, 0, 0, 0};
};
