// What makes a file a competition this program can open, decided before the
// open writes anything (upgrades, new round records, compaction).
#include "datastore/DateBise.h"
#include "matchedit/MainDataSever.h"
#include "platform/folders.h"
#include "platform/format.h"
#include "platform/strings.h"

std::string CMainDataSever::VetCompetitionFile(CDateBise& db) {
  const std::string& path = db.FilePath;
  if (!db.FindFromName("SysParameter") || !db.FindFromName("Group"))
    return pf::Format(pf::LoadStr(61100).c_str(), path.c_str());
  auto damaged = [&](const std::string& reason) {
    std::string text = pf::Format(pf::LoadStr(61102).c_str(), path.c_str(), reason.c_str());
    if (pf::FileExists(path + ".bak"))
      text += "\n" + pf::Format(pf::LoadStr(61103).c_str(), (path + ".bak").c_str());
    return text;
  };

  DbRecordset rs;
  if (!db.ExctSql("SELECT * FROM [Group]", rs)) return damaged("[Group]");
  const bool hasFormat = db.FindField(rs, "datFormat") >= 0;
  const bool hasRivals = db.FindFromName("Rival") != 0;
  for (bool more = rs.MoveFirst(); more && !rs.IsEOF(); more = rs.MoveNext()) {
    const long long id = rs.Value("id").AsInt64(0);
    const long long bout = rs.Value("Bout").AsInt64(0);
    const long long done = rs.Value("doneBout").AsInt64(-1);
    // The round being played is doneBout + 1, kept in a byte like every round
    // number of a record: beyond that it would silently become another round.
    if (bout < 0 || bout > 255 || done < -1 || done > 254)
      return damaged(pf::Format(pf::LoadStr(61105).c_str(), int(id), int(bout), int(done)));
    // The first file format kept rounds in the entrant rows; every later one
    // keeps them in Rival, which a started group cannot lack.
    const long long format = hasFormat ? rs.Value("datFormat").AsInt64(0) : 0;
    if (done >= 0 && format >= 1 && !hasRivals) return damaged(pf::Format(pf::LoadStr(61106).c_str(), int(id)));
  }
  return {};
}
