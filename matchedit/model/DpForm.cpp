// The rating-difference table "DpformNam_WQ.ini".
#include <string>

#include "matchedit/levels.h"
#include "platform/format.h"
#include "platform/profile.h"
#include "matchedit/MainDataSever.h"
#include "platform/folders.h"

namespace levels {

// Reads a rating-difference table from the numbered sections of an ini file into a linked chain,
// and frees that chain; the manager's two members apply this to its own head and tail.
void FreeDp(structDp*& head, structDp*& tail) {
  FreeChain(head, tail);
}

void LoadDpFile(const std::string& path, structDp*& head, structDp*& tail) {
  FreeDp(head, tail);
  pf::ProfileFile ini;
  ini.Load(path);
  for (int n = 1;; ++n) {
    std::string sect = pf::Format("ID%d", n);
    int dp = ini.GetInt(sect, "DP", -1);
    // A missing DP reads as -1 and ends the table, so with ID1, ID2 and ID4 in the file, ID4 is
    // not read.
    if (dp < 0) break;
    auto* e = new structDp;
    e->ID = n;
    e->DP = dp;
    e->W = static_cast<float>(pf::ParseDouble(ini.Get(sect, "W", "1.0", 100)));
    e->N = static_cast<float>(pf::ParseDouble(ini.Get(sect, "N", "1.0", 100)));
    LinkTail(head, tail, e);
  }
}

}  // namespace levels

// ---- the data manager's members ----

void CMainDataSever::LoadDpForm() {
  levels::LoadDpFile(pf::JoinPath(GetProgramDir(), "DpformNam_WQ.ini"), DpFormHead, DpFormTail);
}

void CMainDataSever::DeleDpForm() { levels::FreeDp(DpFormHead, DpFormTail); }
