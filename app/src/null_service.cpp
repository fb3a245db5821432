/*
 * Refuses every attempt to open a competition: shows an error box naming the path, then returns
 * false.
 */
#include "null_service.h"

#include "app_strings.h"
#include "platform/format.h"
#include "platform/strings.h"
#include "platform/ui.h"

bool NullCompetitionService::OpenCandidate(const std::string& path, bool) {
  ui::MessageBox(pf::Format(pf::LoadStr(IDS_NO_DATA_MODULE).c_str(), path.c_str()),
                 pf::LoadStr(IDS_APP_TITLE), MB_OK | MB_ICONERROR);
  return false;
}
