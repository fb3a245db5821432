#pragma once
// How the report dialogs reach the template library: a page download and the
// choice of a template on that page. The program installs the gallery window
// and its download; without them the download goes through
// CFilesPup::Download and there is no choice (the library command stops).
#include <functional>
#include <string>

#include "report/export.h"

namespace rp {

struct TemplateLibraryHooks {
  // Downloads `url` into `path`; true when the whole file arrived.
  std::function<bool(const std::string& url, const std::string& path)> FilseDownload;
  // Shows the downloaded gallery page and lets the user choose a template;
  // the chosen file name, or empty.
  std::function<std::string(const std::string& pagePath)> WebDownloadGrf;
};

// The hooks in use (defaults filled in); Set returns the ones before.
RP_API TemplateLibraryHooks& GetTemplateLibraryHooks();
RP_API TemplateLibraryHooks SetTemplateLibraryHooks(TemplateLibraryHooks h);

// The template library sequence for one template: the gallery page, the
// user's choice, the download into a temporary file and, when it is a
// readable template, the replacement of `templatePath`. True when the
// template was replaced; a failed or cut-off download leaves it as it was.
// `galleryPage` is the library's page that offers templates of this kind.
RP_API bool DownloadTemplateFromLibrary(const std::string& templatePath,
                                        const std::string& galleryPage = "zhk.html");

}  // namespace rp
