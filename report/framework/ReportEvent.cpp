#include "report/ReportEvent.h"

#include <algorithm>
#include <filesystem>
#include <mutex>
#include <system_error>

#include "matchedit/MainDataSever.h"
#include "platform/folders.h"
#include "platform/format.h"
#include "platform/profile.h"
#include "platform/strings.h"
#include "platform/textcodec.h"

namespace fs = std::filesystem;

namespace rp {

namespace {

ReportFactory& Factory() {
  static ReportFactory f;
  return f;
}

std::string Setting(const char* key) {
  std::string v = GetPrivateProfileString("Report", key, "", CMainDataSever::SettingsFile());
  if (v.empty()) v = GetPrivateProfileString("Report", key, "", pf::JoinPath(GetProgramDir(), "deploy.ini"));
  return v;
}

std::string WithoutTrailingSlash(std::string s) {
  while (!s.empty() && s.back() == '/') s.pop_back();
  return s;
}

void CopyWhenMissing(const fs::path& from, const fs::path& to) {
  std::error_code ec;
  if (fs::exists(to, ec) || !fs::is_regular_file(from, ec)) return;
  fs::create_directories(to.parent_path(), ec);
  fs::copy_file(from, to, fs::copy_options::skip_existing, ec);
}

// Whether `digest` is the MD5 of a version of the template at `rel` (a path
// under the program folder, '/' between its parts) that the program has
// shipped: the list of every version is shipped beside the templates.
bool ShippedVersion(const std::string& rel, const std::string& digest) {
  std::string list;
  if (!pf::ReadWholeFile(pf::JoinPath(GetProgramDir(), "templates.md5"), list)) return false;
  size_t at = 0;
  while (at < list.size()) {
    size_t end = list.find('\n', at);
    if (end == std::string::npos) end = list.size();
    std::string line = list.substr(at, end - at);
    at = end + 1;
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (line.empty() || line[0] == '#') continue;
    const size_t gap = line.find("  ");
    if (gap != std::string::npos && line.compare(0, gap, digest) == 0 && line.substr(gap + 2) == rel) return true;
  }
  return false;
}

// A copy in the data folder that is byte for byte a template the program
// shipped before (the organiser never changed it) follows the template
// shipped now; a copy the organiser changed is the organiser's and stays.
void RenewWhenUnchanged(const fs::path& from, const fs::path& to, const std::string& rel) {
  std::error_code ec;
  if (!fs::is_regular_file(from, ec) || !fs::is_regular_file(to, ec)) return;
  std::string now, copy;
  if (!pf::ReadWholeFile(from.string(), now) || !pf::ReadWholeFile(to.string(), copy) || copy == now) return;
  if (!ShippedVersion(rel, pf::Md5Hex(copy.data(), copy.size()))) return;
  // Written whole or not at all: a failed write leaves the old copy.
  pf::WriteFileAtomic(to.string(), now);
}

// Whether a template holds anything a report prints: a box of a section
// (hidden ones count: a report may show a section as it runs), a grid column
// or a box of a group band. Which reports build their grid themselves is not
// known while the template loads, so one of those with every box deleted
// (a table without its titles) is refused as well.
// What a template draws: a column or a box on the paper; else whether it
// has boxes at all, every one of them off the paper (they print nowhere).
enum class Draws { Something, Nothing, OffPaper };
Draws WhatItDraws(const rpt::Report& report) {
  if (!report.GetDetailGrid()->columns.empty()) return Draws::Something;
  const std::vector<rpt::PlacedBox> boxes = rpt::WhereBoxesLand(report);
  for (const rpt::PlacedBox& b : boxes)
    if (b.landing != rpt::BoxLanding::OffPaper) return Draws::Something;
  return boxes.empty() ? Draws::Nothing : Draws::OffPaper;
}

}  // namespace

ReportFactory SetReportFactory(ReportFactory f) {
  ReportFactory old = std::move(Factory());
  Factory() = std::move(f);
  return old;
}

std::shared_ptr<rpt::Report> CreateReportObject() {
  try {
    if (Factory()) return Factory()();
    return std::make_shared<rpt::Report>();
  } catch (const std::exception&) {
    return nullptr;
  }
}

std::string TemplateLibraryBase() {
  const std::string server = WithoutTrailingSlash(Setting("TemplateLibrary"));
  if (server.empty()) return {};
  return pf::Format(pf::LoadStr(333).c_str(), server.c_str());
}

std::string MobileSiteBase() {
  std::string base = Setting("MobileSite");
  if (!base.empty() && base.back() != '/') base += '/';
  return base;
}

void EnsureTemplate(const std::string& path) {
  const fs::path data = fs::path(GetDocumentsDir()).lexically_normal();
  const fs::path rel = fs::path(path).lexically_normal().lexically_relative(data);
  if (rel.empty() || *rel.begin() == "..") return;
  const fs::path shipped = fs::path(GetProgramDir()) / rel;
  std::error_code ec;
  if (fs::equivalent(shipped, fs::path(path), ec)) return;
  RenewWhenUnchanged(shipped, fs::path(path), rel.generic_string());
  CopyWhenMissing(shipped, fs::path(path));
}

std::string DataPath(int stringId) {
  return pf::Format(pf::LoadStr(stringId).c_str(), GetDocumentsDir().c_str());
}

std::string ShippedTemplatePath(const std::string& path) {
  const fs::path data = fs::path(GetDocumentsDir()).lexically_normal();
  const fs::path rel = fs::path(path).lexically_normal().lexically_relative(data);
  if (rel.empty() || *rel.begin() == "..") return {};
  const fs::path shipped = fs::path(GetProgramDir()) / rel;
  std::error_code ec;
  if (fs::equivalent(shipped, fs::path(path), ec)) return {};
  return shipped.string();
}

std::string LoadTemplateFile(rpt::Report& report, const std::string& path) {
  constexpr int kMissing = 70301, kUnreadable = 70302, kEmptyFile = 70303, kNotTemplate = 70304, kNothing = 70305,
                kOffPaper = 70345;
  std::string bytes, why;
  std::error_code ec;
  if (!fs::exists(fs::path(path), ec)) why = pf::LoadStr(kMissing);
  else if (!pf::ReadWholeFile(path, bytes)) why = pf::LoadStr(kUnreadable);
  else if (bytes.find_first_not_of(" \t\r\n") == std::string::npos) why = pf::LoadStr(kEmptyFile);
  else if (!report.LoadFromText(bytes)) {
    // The reader's own words stay as the detail, on one line.
    std::string detail;
    for (char c : report.LastError()) {
      const bool blank = c == '\n' || c == '\r' || c == '\t' || c == ' ';
      if (!blank) detail += c;
      else if (!detail.empty() && detail.back() != ' ') detail += ' ';
    }
    while (!detail.empty() && detail.back() == ' ') detail.pop_back();
    why = pf::Format(pf::LoadStr(kNotTemplate).c_str(), detail.c_str());
  } else if (const Draws d = WhatItDraws(report); d != Draws::Something) {
    // A template left with parameters and fields but no box and no column
    // (every box deleted in the designer), or with its boxes all moved off
    // the paper, prints a blank page.
    why = pf::LoadStr(d == Draws::OffPaper ? kOffPaper : kNothing);
  } else {
    // A page whose header and footer (or a band of it) leave no room on the
    // paper would print the report without rows, or without whole bands.
    why = rpt::PageRoomProblem(report);
  }
  if (!why.empty()) report.RefuseTemplate(path + ": " + why);
  return why;
}

namespace {

constexpr int kStrParameterNames = 159;

// The name, then the same item of the list's copy in the other script when
// it is spelled otherwise (the name may come from either copy).
std::vector<std::string> Spellings(int listId, char sep, const std::string& name) {
  std::vector<std::string> out{name};
  std::vector<std::string> simplified, traditional;
  SplitString(simplified, pf::LoadStr(listId, pf::Lang::Simplified), sep);
  SplitString(traditional, pf::LoadStr(listId, pf::Lang::Traditional), sep);
  for (size_t i = 0; i < simplified.size() && i < traditional.size(); ++i) {
    const std::string& other = simplified[i] == name ? traditional[i] : traditional[i] == name ? simplified[i] : name;
    if (other != name) {
      out.push_back(other);
      break;
    }
  }
  return out;
}

// Whether any box, text, column or group of the template shows `name`.
bool Shown(const rpt::Report& report, const std::string& name) {
  const std::string ref = "[#" + name + "#]";
  auto boxShows = [&](const std::vector<std::shared_ptr<rpt::Control>>& boxes) {
    for (const auto& c : boxes)
      if (c && (c->dataName == name || c->text.find(ref) != std::string::npos)) return true;
    return false;
  };
  for (const auto& s : report.Sections())
    if (s && boxShows(s->controls)) return true;
  const rpt::Ref<rpt::DetailGrid> grid = report.GetDetailGrid();
  if (!grid) return false;
  for (const auto& c : grid->columns)
    if (c && c->dataField == name) return true;
  for (const auto& g : grid->groups)
    if (g && (g->byField == name || boxShows(g->header.boxes) || boxShows(g->footer.boxes))) return true;
  return false;
}

template <class Find>
auto FirstSpelling(const rpt::Report& report, const std::vector<std::string>& names, Find find)
    -> decltype(find(std::string())) {
  decltype(find(std::string())) had{};
  for (const std::string& n : names)
    if (auto x = find(n)) {
      if (Shown(report, n)) return x;
      if (!had) had = x;
    }
  return had;
}

}  // namespace

rpt::Ref<rpt::Parameter> TemplateParameter(const rpt::Report& report, const std::string& name) {
  return FirstSpelling(report, Spellings(kStrParameterNames, ',', name),
                       [&](const std::string& n) { return report.ParameterByName(n); });
}

rpt::Ref<rpt::Field> TemplateField(const rpt::Report& report, int listId, char sep, const std::string& name) {
  return FirstSpelling(report, Spellings(listId, sep, name),
                       [&](const std::string& n) { return report.FieldByName(n); });
}

namespace {
// A template that prints, some of its boxes off the paper: the report says
// which of them do not print.
void NoteBoxesOffPaper(const rpt::Report& report, const std::string& path, TemplateLoad& out) {
  constexpr int kBoxesOffPaper = 71054;
  const std::string names = rpt::BoxesOffPaper(report);
  if (names.empty()) return;
  if (!out.message.empty()) out.message += "\n";
  out.message += pf::Format(pf::LoadStr(kBoxesOffPaper).c_str(), path.c_str(), names.c_str());
}
}  // namespace

TemplateLoad LoadReportTemplate(rpt::Report& report, const std::string& path) {
  constexpr int kUsingShipped = 70306, kNeitherReadable = 70307, kNoShipped = 70308;
  EnsureTemplate(path);
  TemplateLoad out;
  const std::string why = LoadTemplateFile(report, path);
  if (why.empty()) {
    NoteBoxesOffPaper(report, path, out);
    return out;
  }
  const std::string shipped = ShippedTemplatePath(path);
  if (shipped.empty()) {
    out.ok = false;
    out.message = pf::Format(pf::LoadStr(kNoShipped).c_str(), path.c_str(), why.c_str());
    return out;
  }
  const std::string shippedWhy = LoadTemplateFile(report, shipped);
  if (shippedWhy.empty()) {
    out.shipped = true;
    out.message = pf::Format(pf::LoadStr(kUsingShipped).c_str(), path.c_str(), why.c_str(), shipped.c_str());
    NoteBoxesOffPaper(report, shipped, out);
  } else {
    out.ok = false;
    out.message = pf::Format(pf::LoadStr(kNeitherReadable).c_str(), path.c_str(), why.c_str(), shipped.c_str(),
                             shippedWhy.c_str());
    // The report names the file the user keeps, not the shipped one.
    report.RefuseTemplate(path + ": " + why);
  }
  return out;
}

}  // namespace rp

CGridppReportEventImpl::~CGridppReportEventImpl() = default;

bool CGridppReportEventImpl::Connect(rpt::Report* report) {
  if (!report || Connected()) return false;
  // The engine keeps a counted reference and stores the cookie in the sink.
  report->ConnectEvents(shared_from_this());
  return Connected();
}

void CGridppReportEventImpl::Disconnect(rpt::Report* report) {
  if (report && Connected()) report->DisconnectEvents(m_dwCookie);
  m_dwCookie = kNotConnected;
}

void CGridppReportEventImpl::ExportBeginShared(rpt::ExportOption& option) {
  option.fileName = m_sExportName;
  if (option.kind == rpt::kExportPdf) option.pdfOptions["ShowOptionDialog"] = 1;
}

void CGridppReportEventImpl::ExportEndShared() {
  if (!m_pReport) return;
  if (rpt::Ref<rpt::Section> s = m_pReport->SectionByName("ReportHeader1")) s->SetVisible(true);
}

rpt::Ref<rpt::Field> CGridppReportEventImpl::LookUpField(const char* name) const {
  if (!m_pReport) return nullptr;
  return m_pReport->FieldByName(name);
}

void ReleaseReportEvent(std::shared_ptr<CGridppReportEventImpl>& sink, rpt::Report* report) {
  if (!sink) return;
  sink->Disconnect(report);
  sink.reset();
}
