// Team-match scoring forms: the index "PkScoreM.ini" and the form files it
// names (such as "PkScore20.ini").
#include <string>

#include "matchedit/levels.h"
#include "platform/folders.h"
#include "platform/format.h"
#include "platform/profile.h"
#include "matchedit/MainDataSever.h"

namespace levels {

namespace {
constexpr size_t kBuf = 100;

float readFloat(const pf::ProfileFile& ini, const std::string& sect, const char* key,
                const std::string& def) {
  return static_cast<float>(pf::ParseDouble(ini.Get(sect, key, def, kBuf)));
}

// Rows of sections prefix1, prefix2, ... up to the first negative ordinal.
stuctPk_Score* readRows(const pf::ProfileFile& ini, const char* prefix) {
  stuctPk_Score* head = nullptr;
  stuctPk_Score* tail = nullptr;
  for (int n = 1;; ++n) {
    std::string sect = pf::Format("%s%d", prefix, n);
    // The ordinal is a 16-bit value: its low half decides the end.
    auto ordinal = static_cast<short>(ini.GetInt(sect, "Ordinal", -1));
    if (ordinal < 0) break;
    auto* e = new stuctPk_Score;
    e->Ordinal = ordinal;
    e->Victory = readFloat(ini, sect, "Victory", "1.0");
    e->Fail = readFloat(ini, sect, "Fail", "1.0");
    LinkTail(head, tail, e);
  }
  return head;
}
}  // namespace

void LoadPkScoreForm(stuctPk_ScoreGrade& g, const std::string& programDir, unsigned char form) {
  pf::ProfileFile index;
  index.Load(pf::JoinPath(programDir, "PkScoreM.ini"));
  std::string name = index.Get(pf::Format("Form%d", form), "file", "PkScore20.ini", kBuf);
  // The index names a file of the program folder, never a path elsewhere.
  if (name.find('/') != std::string::npos || name.find('\\') != std::string::npos || name == "..")
    name.clear();
  pf::ProfileFile ini;
  if (!name.empty()) ini.Load(pf::JoinPath(programDir, name));

  g.FreeRows();
  g.StandardHead = readRows(ini, "StandardID");
  g.ToopScoreHead = readRows(ini, "ToopScoreID");
  g.ForfeitToopScore = readFloat(ini, "Forfeit", "ToopScore", "1.5");
  g.ForfeitScore = readFloat(ini, "Forfeit", "Score", "12.0");
  g.ForfeitJs = ini.GetInt("Forfeit", "Js", 0);
  g.ByeToopScore = readFloat(ini, "Bye", "ToopScore", pf::FormatG(g.ForfeitToopScore));
  g.ByeScore = readFloat(ini, "Bye", "Score", pf::FormatG(g.ForfeitScore));
  g.ByeJs = ini.GetInt("Bye", "Js", 0);
}

}  // namespace levels

// ---- the data manager's members ----

void CMainDataSever::LoadPkScoreGrade(unsigned char form) {
  levels::LoadPkScoreForm(PkScoreGrade, GetProgramDir(), form);
}

void CMainDataSever::DelePkScoreGrade() { PkScoreGrade.FreeRows(); }
