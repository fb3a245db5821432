#pragma once
// The pattern every report dialog follows: it owns a report object and a
// viewer (control 1009); its builder loads the template, sets parameters,
// connects a new event object and starts the viewer. Refresh (1014), report
// design (1033), template library (1077) and help (1129) behave the same in
// every report dialog. Controls are named by their ids ("viewer1009",
// "button1014", "edit1012", ...).
#include <QDialog>
#include <memory>
#include <string>
#include <vector>

#include "platform/report/report.h"
#include "report/ReportEvent.h"
#include "report/export.h"

class CMainDataSever;
class QHBoxLayout;
class QLabel;
class QPushButton;
struct fGroup;

namespace rpt {
class ReportViewer;
}

// The rounds the current standings of group `g` count: the closed rounds,
// and the one in progress as soon as one of its tables has a result (a card
// game's from its first stored deal). `complete`, when given, says whether
// every table of those rounds has its result. The sheets are titled by it,
// and the round views recompute the standings over the same rounds.
RP_API int RoundsCounted(CMainDataSever* dm, const fGroup& g, bool* complete = nullptr);

// The folder reports are exported to: the one the settings name, or the
// documents folder while that setting is empty (never the file system's
// root).
RP_API std::string ReportExportFolder(const CMainDataSever* dm);

class RP_API CReportDlgBase : public QDialog {
  Q_OBJECT
 public:
  // `templateStringId`: the string that names the template with the data
  // folder ("%s/grf/..."); `helpId`: the help topic of the dialog.
  CReportDlgBase(int templateStringId, unsigned long helpId, QWidget* parent = nullptr);
  ~CReportDlgBase() override;

  // Initialisation then the modal run; the dialog's options are stored when
  // it closes.
  int DoModal();
  // Initialisation (shown maximised, options, report object, template path,
  // first build). Tests call it and then show the dialog.
  virtual bool OnInitDialog();

  // The buttons.
  void OnRefresh();
  void OnReportDesign();
  void OnTemplateLibrary();
  void OnHelp();

  std::shared_ptr<rpt::Report> m_pReport;
  rpt::ReportViewer* m_pViewer = nullptr;
  std::shared_ptr<CGridppReportEventImpl> m_pReportEvent;
  CMainDataSever* m_pDataSever = nullptr;
  std::string m_sTemplatePath;
  // How the latest build loaded its template.
  const rp::TemplateLoad& TemplateState() const { return templateLoad_; }

  void done(int r) override;

 protected:
  // Maximised, and covering the available screen where the window system
  // does not maximise (no window manager).
  void ShowMaximised();
  // Each dialog's own part.
  virtual void SetUpOptions() {}
  virtual void Build() = 0;
  // Controls into options; false stops a refresh (the message was shown).
  virtual bool UpdateData() { return true; }
  virtual void SaveOptions() {}

  // The row above the viewer where a dialog puts its option controls; the
  // shared buttons follow them.
  QHBoxLayout* OptionRow() const { return optionRow_; }
  // Adds the shared buttons and the viewer after the dialog's own controls.
  void FinishLayout(QWidget* note = nullptr);

  // Builder steps shared by every report.
  std::vector<std::string> ParameterNames() const;
  // Loads m_sTemplatePath (the shipped copy first when the data folder has
  // none). A file that cannot serve is named with the reason in the window
  // ("templateNote") and the shipped copy used in its place; where neither
  // can, the viewer shows and exports nothing.
  void LoadTemplate();
  void SetParameter(const std::string& name, const std::string& value);
  // Item `i` of the parameter names; empty past the end.
  std::string ParameterName(size_t i) const;
  // The competition's title, and as the subtitle the sheet caption that is
  // item `caption` of the parameter names.
  void SetTitleAndSubtitle(size_t caption);
  // The header of a standings sheet of group `g`: the title, `groupTitle`,
  // the referee and the pairing officer, the round while rounds remain (a
  // round robin's the rounds its standings count), the time and the place.
  void SetStandingsHeader(const fGroup& g, const std::string& groupTitle);
  // The rounds the current standings of group `g` count: the closed rounds,
  // and the one in progress as soon as one of its tables has a result (the
  // standings are recomputed with every result stored). `complete`, when
  // given, says whether every table of those rounds has its result.
  int RoundsReported(const fGroup& g, bool* complete = nullptr) const;
  std::string ExportFolder() const { return ReportExportFolder(m_pDataSever); }
  // Export name of the standard form (report folder, cleaned title and
  // group name).
  // `forGroup` false: a sheet of several groups, whose name takes no one
  // group's. A name left without a title or group is the sheet's own word.
  std::string ExportName(int stringId, bool forGroup = true) const;
  // Shows `note` under the template's note (or alone), for this run.
  void ShowNote(const std::string& note);
  // Stores the event object, hands it the report, connects it and starts the
  // viewer.
  void ConnectAndStart(std::shared_ptr<CGridppReportEventImpl> sink);
  fGroup* CurrentGroup() const;
  std::string CompetitionTitle() const;
  // The report's picture list holds the competition's logo alone (empty
  // when it has none).
  void LoadLogo();
  // The link to the competition's page on the platform's mobile site; empty
  // when the group is not on the platform.
  std::string EventDetailLink(const fGroup* g) const;

  // The detail grid's look before the viewer starts: alternate row colour,
  // grid lines with their widths, the grid setting and the row height (in
  // hundredths of the length unit).
  void GridLook(int alternate, int gridLines, int lineWidth, int gridSetting, double rowHeight);

  // Release steps of the dialog's end; then SaveOptions. Runs once.
  void OnDestroy();

 private:
  int templateStringId_;
  unsigned long helpId_;
  bool destroyed_ = false;
  QHBoxLayout* optionRow_ = nullptr;
  QLabel* templateNote_ = nullptr;
  rp::TemplateLoad templateLoad_;
};
