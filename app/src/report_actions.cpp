// The report commands of the navigation bar whose prints exist: each call
// first hands the print the data manager and its current round.
#include "report_actions.h"

#include <filesystem>

#include "commands.h"
#include "matchedit/MainDataSever.h"
#include "platform/folders.h"
#include "platform/textcodec.h"
#include "platform/ui.h"
#include "report/ReportPrint.h"
#include "report/WebFile.h"
#include "webpublish/UpLevelSheet.h"
#include "webpublish/WebRequest.h"
#include "webpublish/WebFile.h"

namespace {

// One print object for the program's life, as every report command shares it.
CReportPrint& Report() {
  static CReportPrint* report = new CReportPrint;
  return *report;
}

CommandAction WithSetUp(void (*print)(CReportPrint&)) {
  return [print](CommandContext& c) {
    if (!c.dm) return CommandResult{};
    CReportPrint& r = Report();
    r.m_pDataSever = c.dm;
    r.m_nBout = c.dm->CurBout;
    print(r);
    return CommandResult{true};
  };
}

// The current group is a team group of kind 1.
bool MembersTeamGroup(const CReportPrint& r) {
  const SysParameter* sys = r.m_pDataSever ? r.m_pDataSever->pSysParameter : nullptr;
  return sys && sys->pCurGroup && sys->pCurGroup->ToopType == 1;
}

}  // namespace

std::string FetchEventQrPicture(CMainDataSever& dm) {
  if (!dm.pSysParameter || !dm.pWebRequest) return {};
  const std::string address = dm.pWebRequest->GetGameORCodeUrl(dm.pSysParameter->event_id);
  if (address.empty()) return {};
  // The file is named by a digest of the event's key: the key comes from the
  // competition file, and as a name it could point anywhere.
  std::error_code ec;
  const std::string& key = dm.pSysParameter->MYGUID;
  const std::string picture = pf::JoinPath(std::filesystem::temp_directory_path(ec).string(),
                                           "tavrix-qr-" + pf::Md5Hex(key.data(), key.size()) + ".png");
  std::string text;
  ui::ProgressBar progress;
  if (dm.pWebRequest->DownLoadFile(address.c_str(), picture.c_str(), text, &progress, false) == 0) return picture;
  std::filesystem::remove(picture, ec);
  return {};
}

void RegisterReportActions() {
  // Every "样式库" of the report dialogs: the gallery window for the choice
  // and the download window for the files.
  rp::TemplateLibraryHooks library;
  library.FilseDownload = [](const std::string& url, const std::string& path) {
    return CWebFile().FilseDownload(url, path) == 1;
  };
  library.WebDownloadGrf = [](const std::string& page) { return CWebFile().WebDownloadGrf(page); };
  rp::SetTemplateLibraryHooks(std::move(library));
  // The cloud menu's level-title report (the title bar refuses other events
  // first and warns about a group still running).
  RegisterCommandAction(ID_REPORT_LEVELS, [](CommandContext& c) {
    if (!c.dm) return CommandResult{};
    RunUpLevelSheet(*c.dm, c.parent);
    return CommandResult{true};
  });
  RegisterCommandAction(ID_REPORT_DISK, WithSetUp([](CReportPrint& r) { r.ReportDisk(); }));
  RegisterCommandAction(ID_REPORT_RESULTS, WithSetUp([](CReportPrint& r) { r.ReportMain(); }));
  // A group whose teams field their own members (team kind 1) ranks those
  // members here; its teams are ranked under "团体(多组)名次".
  RegisterCommandAction(ID_REPORT_RANKING,
                        WithSetUp([](CReportPrint& r) { r.ReportCjb(MembersTeamGroup(r) ? 1 : 0); }));
  RegisterCommandAction(ID_REPORT_NAMEFROM, WithSetUp([](CReportPrint& r) { r.ReportNamefrom(); }));
  RegisterCommandAction(ID_REPORT_NAME, WithSetUp([](CReportPrint& r) { r.ReportName(-1); }));
  RegisterCommandAction(ID_REPORT_JFCAR, WithSetUp([](CReportPrint& r) { r.ReportJfCar(-1); }));
  RegisterCommandAction(ID_REPORT_HONOUR, WithSetUp([](CReportPrint& r) { r.ReportLyzs(); }));
  RegisterCommandAction(ID_REPORT_COUNT, WithSetUp([](CReportPrint& r) {
    const fGroup* g = r.m_pDataSever->pSysParameter ? r.m_pDataSever->pSysParameter->pCurGroup : nullptr;
    r.ReportCount(-1, g ? g->ToopType : 0);
  }));
  RegisterCommandAction(ID_REPORT_DATASHEET, WithSetUp([](CReportPrint& r) { r.ReportCount(-1, 2); }));
  RegisterCommandAction(ID_REPORT_TEAM, WithSetUp([](CReportPrint& r) {
    if (MembersTeamGroup(r)) r.ReportCjb(0);
    else r.ReportTdcjb();
  }));
  RegisterCommandAction(ID_REPORT_ROLLCALL, WithSetUp([](CReportPrint& r) { r.ReportRollCalling(); }));
  RegisterCommandAction(ID_REPORT_DJBP, WithSetUp([](CReportPrint& r) { r.ReportDjbp(); }));
  RegisterCommandAction(ID_REPORT_DJJFK, WithSetUp([](CReportPrint& r) { r.ReportDjjfk(); }));
  // "赛事二维码" (the bar checked the event is on the platform): the sheet
  // with the event's picture, or in its link-code form without one.
  RegisterCommandAction(ID_QRCODE, [](CommandContext& c) {
    if (!c.dm) return CommandResult{};
    const std::string picture = FetchEventQrPicture(*c.dm);
    CReportPrint& r = Report();
    r.m_pDataSever = c.dm;
    r.m_nBout = c.dm->CurBout;
    r.OrCode(picture);
    return CommandResult{true};
  });
}
