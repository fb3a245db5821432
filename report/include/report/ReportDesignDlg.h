#pragma once
// The template designer: the calling dialog's report template as a tree of
// its sections with their boxes, its grid columns and its parameters, whose
// texts the user edits; "保存" writes the template back to its file.
#include <QDialog>
#include <memory>
#include <string>

#include "platform/report/report.h"
#include "report/export.h"

class QTreeWidget;
class QTreeWidgetItem;

class RP_API CReportDesignDlg : public QDialog {
  Q_OBJECT
 public:
  CReportDesignDlg(const std::string& templatePath, QWidget* parent = nullptr);
  ~CReportDesignDlg() override;

  int DoModal();
  // Loads the template into the report and fills the designer.
  bool OnInitDialog();
  // The designer's save request: posts the edits into the report and saves
  // the template; false (with a message naming the file and the reason) when
  // it cannot be written, and the old file stays.
  bool OnSaveReport();

  std::shared_ptr<rpt::Report> m_pReport;
  QTreeWidget* m_pDesigner = nullptr;  // "designer1015"
  std::string m_sTemplatePath;

 private:
  void Fill();
  void PostEdits();
};
