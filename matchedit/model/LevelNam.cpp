// The level-title table "LevelNam.ini" and its user copy.
#include <string>

#include "matchedit/levels.h"
#include "platform/folders.h"
#include "platform/format.h"
#include "platform/profile.h"
#include "matchedit/MainDataSever.h"

namespace levels {

namespace {
// Loads level titles and their marks from an ini file into a linked chain, looks them up, copies
// them and writes changed marks back. Reading prefers the user's copy and falls back to the
// program folder, while saving goes to the user's copy. The manager's members at the end apply
// this to its own chain.
const char kLevelFile[] = "LevelNam.ini";
// The profile functions read into buffers of this size.
constexpr size_t kBuf = 100;
}  // namespace

std::string LevelNamUserPath() { return pf::JoinPath(GetDocumentsDir(), kLevelFile); }

// The check is made on each call, so the first successful save switches later loads to the user
// copy.
std::string LevelNamReadPath() {
  std::string user = LevelNamUserPath();
  if (pf::FileExists(user)) return user;
  return pf::JoinPath(GetProgramDir(), kLevelFile);
}

void FreeLevels(structLevel*& head, structLevel*& tail) {
  FreeChain(head, tail);
}

// Frees the old chain first, so pointers into it end here. Sections must be numbered without gaps:
// with ID1, ID2 and ID4, only two are loaded.
int LoadLevelFile(const std::string& path, structLevel*& head, structLevel*& tail) {
  FreeLevels(head, tail);
  pf::ProfileFile ini;
  ini.Load(path);
  int maxRzs = ini.GetInt("Main", "MaxRzs", 0);
  for (int n = 1;; ++n) {
    std::string sect = pf::Format("ID%d", n);
    std::string title = ini.Get(sect, "Title", "", kBuf);
    if (title.empty()) break;
    auto* e = new structLevel;
    e->ID = n;
    e->Title = title;
    e->Mark = static_cast<short>(ini.GetInt(sect, "Mark", 0));
    LinkTail(head, tail, e);
  }
  return maxRzs;
}

// Returns the first match in chain order; the entry still belongs to the chain.
structLevel* FindLevelIn(structLevel* head, const std::string& title) {
  for (structLevel* p = head; p; p = p->next)
    if (p->Title == title) return p;
  return nullptr;
}

// The copy is independent and the caller must free it. An empty chain gives null.
structLevel* CopyLevels(const structLevel* head, structLevel** tailOut) {
  structLevel* h = nullptr;
  structLevel* t = nullptr;
  for (const structLevel* p = head; p; p = p->next) {
    auto* e = new structLevel;
    e->ID = p->ID;
    e->Title = p->Title;
    e->Mark = p->Mark;
    LinkTail(h, t, e);
  }
  if (tailOut) *tailOut = t;
  return h;
}

bool SaveLevelMarks(int maxRzs, const structLevel* head, std::string* err) {
  // Start from the table in use, so the first save carries the shipped titles
  // into the user copy.
  pf::ProfileFile ini;
  ini.Load(LevelNamReadPath());
  ini.Set("Main", "MaxRzs", pf::Format("%d", maxRzs));
  // Entries are matched by number and titles are not written: ID 3 with Mark 20 sets only Mark in
  // section ID3.
  for (const structLevel* p = head; p; p = p->next)
    ini.Set(pf::Format("ID%d", p->ID), "Mark", pf::Format("%d", p->Mark));
  return ini.Save(LevelNamUserPath(), err);
}

}  // namespace levels

// ---- the data manager's level and scoring-table members ----

void CMainDataSever::LoadLevel() { MaxRzs = levels::LoadLevelFile(levels::LevelNamReadPath(), LevelHead, LevelTail); }

void CMainDataSever::DeleLevel() { levels::FreeLevels(LevelHead, LevelTail); }

structLevel* CMainDataSever::FindLevel(const std::string& title) { return levels::FindLevelIn(LevelHead, title); }
