#pragma once
// What every report of the library shares with the report engine: creating
// the report object, the event-sink base of the reports' event classes with
// its connection cookie, the shipped templates and the settings of the
// template library and the platform's mobile site.
#include <functional>
#include <memory>
#include <string>

#include "platform/report/report.h"
#include "report/export.h"

namespace rp {

using ReportFactory = std::function<std::shared_ptr<rpt::Report>()>;
// Installs how report objects are created (tests make it fail); an empty
// factory restores the engine's. Returns the one in use before.
RP_API ReportFactory SetReportFactory(ReportFactory f);
// A new report object; null when the engine cannot make one.
RP_API std::shared_ptr<rpt::Report> CreateReportObject();

// The template library's base address: string 333 formatted with the server
// of setting [Report] TemplateLibrary (the user's "qorl.ini", else the
// installation's "deploy.ini"). Ends in '/'.
RP_API std::string TemplateLibraryBase();
// The platform's mobile site, setting [Report] MobileSite; ends in '/' when
// not empty.
RP_API std::string MobileSiteBase();

// Copies the shipped template that belongs to a template path of the data
// folder (the same path under the program folder) when the data folder has
// none, or has a copy of an earlier shipped version that was never changed
// (its digest is in the program folder's "templates.md5"); a file the user
// changed is never replaced.
RP_API void EnsureTemplate(const std::string& path);

// The data folder formatted into a template or path string of the string
// table ("%s/grf/...").
RP_API std::string DataPath(int stringId);

// The shipped copy of a template path of the data folder (the same path
// under the program folder); empty for a path outside the data folder, or
// one that is the shipped file itself.
RP_API std::string ShippedTemplatePath(const std::string& path);

// Loads a template file into `report`. Returns why it cannot serve, in the
// user's words with the reader's detail (missing, unreadable, empty, not a
// template, a template with nothing in it); empty when `report` now holds
// it. A template that cannot serve leaves the report empty and failed
// (rpt::Report::TemplateFailed), so it prints nothing.
RP_API std::string LoadTemplateFile(rpt::Report& report, const std::string& path);

// How a report's template was loaded.
struct RP_API TemplateLoad {
  // A template is loaded: the file's, or the shipped copy in its place.
  bool ok = true;
  // The shipped copy stands in for a file that cannot serve.
  bool shipped = false;
  // What the report window says (the file, the reason, what was done);
  // empty when the file itself loaded.
  std::string message;
};
// The template of a report: the file (the shipped copy put in the data
// folder first when it has none); when the file cannot serve, the shipped
// copy, said in the message; when neither can, nothing (the report prints
// and exports nothing), and the message says so.
RP_API TemplateLoad LoadReportTemplate(rpt::Report& report, const std::string& path);

// A template names its parameters and fields in one script while the
// program asks for them by the names of the interface language (a list of
// the string table, items separated by `sep`): these find the template's own
// spelling. Of the name and its counterpart in the other script's list, the
// one the template shows (in a text, box, column or group) is taken, else the
// one it has; null when it has neither.
RP_API rpt::Ref<rpt::Parameter> TemplateParameter(const rpt::Report& report, const std::string& name);
RP_API rpt::Ref<rpt::Field> TemplateField(const rpt::Report& report, int listId, char sep, const std::string& name);

}  // namespace rp

// The base of every report's event class: the sink the engine calls while a
// report is generated and exported. Handlers that a class does not override
// do nothing.
class RP_API CGridppReportEventImpl : public rpt::ReportEventSink,
                                      public std::enable_shared_from_this<CGridppReportEventImpl> {
 public:
  ~CGridppReportEventImpl() override;

  bool Connected() const { return m_dwCookie != kNotConnected; }
  // Connects to the events of `report` and keeps the cookie; a sink that is
  // connected already, or a null report, is not connected (false). The sink
  // must be held by a shared_ptr.
  bool Connect(rpt::Report* report);
  // Disconnects with the cookie and marks the cookie not connected.
  void Disconnect(rpt::Report* report);

  // The proposed export file path (no extension).
  std::string m_sExportName;
  // The report whose fields the handlers look up and fill.
  std::shared_ptr<rpt::Report> m_pReport;

 protected:
  // The shared export-begin form: the proposed file name, and the PDF option
  // these reports use.
  void ExportBeginShared(rpt::ExportOption& option);
  // The shared export-end form: "ReportHeader1" visible again.
  void ExportEndShared();
  // A field of the template, null when it has none.
  rpt::Ref<rpt::Field> LookUpField(const char* name) const;
};

namespace rp {
// Field setters that leave a field the template lacks alone.
inline void SetText(const rpt::Ref<rpt::Field>& f, const std::string& v) {
  if (f) f->SetAsString(v);
}
inline void SetInt(const rpt::Ref<rpt::Field>& f, long long v) {
  if (f) f->SetAsInteger(v);
}
// A float (the competition's points and ratings) keeps its float type here,
// so that the field stores its shortest decimal.
template <class T>
inline void SetNum(const rpt::Ref<rpt::Field>& f, T v) {
  if (f) f->SetAsFloat(v);
}
}  // namespace rp

// Disconnects the sink from its report (when connected), releases it and
// clears the holder.
RP_API void ReleaseReportEvent(std::shared_ptr<CGridppReportEventImpl>& sink, rpt::Report* report);
