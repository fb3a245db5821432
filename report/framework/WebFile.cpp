#include "report/WebFile.h"

#include <cstdio>

#include "netclient/filetransfer.h"
#include "platform/folders.h"
#include "platform/format.h"
#include "platform/report/report.h"
#include "platform/strings.h"
#include "platform/ui.h"
#include "report/ReportEvent.h"

namespace rp {

namespace {

constexpr int kMsgBadDownload = 64824;

TemplateLibraryHooks Defaults() {
  TemplateLibraryHooks h;
  h.FilseDownload = [](const std::string& url, const std::string& path) {
    CFilesPup pup;
    return pup.Download(url, path, nullptr);
  };
  h.WebDownloadGrf = [](const std::string&) { return std::string(); };
  return h;
}

}  // namespace

TemplateLibraryHooks& GetTemplateLibraryHooks() {
  static TemplateLibraryHooks h = Defaults();
  return h;
}

TemplateLibraryHooks SetTemplateLibraryHooks(TemplateLibraryHooks h) {
  TemplateLibraryHooks d = Defaults();
  if (!h.FilseDownload) h.FilseDownload = d.FilseDownload;
  if (!h.WebDownloadGrf) h.WebDownloadGrf = d.WebDownloadGrf;
  TemplateLibraryHooks old = GetTemplateLibraryHooks();
  GetTemplateLibraryHooks() = std::move(h);
  return old;
}

bool DownloadTemplateFromLibrary(const std::string& templatePath, const std::string& galleryPage) {
  const TemplateLibraryHooks& hooks = GetTemplateLibraryHooks();
  const std::string page = pf::JoinPath(pf::JoinPath(GetDocumentsDir(), "grf"), "teim.html");
  std::remove(page.c_str());
  const std::string base = TemplateLibraryBase();
  if (base.empty()) return false;
  pf::MakeDirs(pf::JoinPath(GetDocumentsDir(), "grf"));
  if (!hooks.FilseDownload(base + galleryPage, page)) return false;
  const std::string name = hooks.WebDownloadGrf(page);
  if (name.empty()) return false;

  // Into a file of its own first: the template in use is replaced only by a
  // whole download that the engine can read.
  const std::string part = templatePath + ".download";
  std::remove(part.c_str());
  if (!hooks.FilseDownload(base + "filse/" + name, part)) {
    std::remove(part.c_str());
    return false;
  }
  rpt::Report probe;
  if (!probe.LoadFromFile(part)) {
    ui::MessageBox(pf::Format(pf::LoadStr(kMsgBadDownload).c_str(), name.c_str(), probe.LastError().c_str()), "",
                   MB_OK | MB_ICONWARNING);
    std::remove(part.c_str());
    return false;
  }
  if (std::rename(part.c_str(), templatePath.c_str()) != 0) {
    std::remove(part.c_str());
    return false;
  }
  return true;
}

}  // namespace rp
