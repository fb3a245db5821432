#pragma once
// The report viewer: the pages of an attached report with print, export and
// zoom. A double click on a record row makes that record the current one of
// the report's recordset, then raises DblClick.
#include <QWidget>
#include <memory>

#include "platform/report/report.h"

class QLabel;
class QScrollArea;

namespace rpt {

class PageCanvas;

class PFR_API ReportViewer : public QWidget {
  Q_OBJECT
 public:
  // Object names of the viewer's parts, for tests and style sheets.
  static constexpr const char* kPrintButton = "printButton";
  static constexpr const char* kExportButton = "exportButton";
  static constexpr const char* kZoomInButton = "zoomInButton";
  static constexpr const char* kZoomOutButton = "zoomOutButton";
  static constexpr const char* kPageLabel = "pageLabel";
  static constexpr const char* kPages = "pages";

  explicit ReportViewer(QWidget* parent = nullptr);
  ~ReportViewer() override;

  void Attach(std::shared_ptr<Report> report);
  const std::shared_ptr<Report>& AttachedReport() const { return report_; }
  // A display setting, stored as given.
  void SetDisplaySetting(int v) { displaySetting_ = v; }
  int DisplaySetting() const { return displaySetting_; }

  // Generates the report (initialise, then fetch records) and shows its pages.
  void Start();
  // Clears the pages; the report keeps its records.
  void Stop();
  bool Running() const { return running_; }
  int PageCount() const;

  void SetZoom(double zoom);
  double Zoom() const { return zoom_; }
  // Where a record's row is drawn, in the coordinates of the page widget
  // (object name "pages"); empty when the record is on no page.
  QRect RecordRect(long record) const;

  // Print (with the print dialog) and export through the engine's hooks.
  bool PrintReport();
  bool ExportReport(int kind);

 signals:
  void DblClick();

 private:
  friend class PageCanvas;
  void rowDoubleClicked(long record);
  void refreshLabel();

  std::shared_ptr<Report> report_;
  PageCanvas* canvas_ = nullptr;
  QScrollArea* scroll_ = nullptr;
  QLabel* pageLabel_ = nullptr;
  QWidget* printButton_ = nullptr;
  QWidget* exportButton_ = nullptr;
  int displaySetting_ = 0;
  bool running_ = false;
  double zoom_ = 1.0;
};

}  // namespace rpt
