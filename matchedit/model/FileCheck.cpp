// What makes a file a competition this program can open, decided before the
// open writes anything (upgrades, new round records, compaction).
#include <sqlite3.h>

#include <algorithm>

#include "datastore/DateBise.h"
#include "matchedit/MainDataSever.h"
#include "platform/folders.h"
#include "platform/format.h"
#include "platform/strings.h"

std::string CMainDataSever::VetCompetitionFile(CDateBise& db) { return VetGroups(db, 0); }

std::string CMainDataSever::VetGroups(CDateBise& db, int groupId) {
  const std::string& path = db.FilePath;
  // A file that cannot be read now (another program holds it locked) is
  // neither foreign nor damaged: it is named as in use.
  const std::string inUse = pf::Format(pf::LoadStr(70402).c_str(), path.c_str());
  // The connection keeps the errors of the last failed read.
  auto lockedElsewhere = [&db] {
    if (!db.pConn) return false;
    for (const DbError& e : db.pConn->Errors())
      if ((e.native & 0xff) == SQLITE_BUSY || (e.native & 0xff) == SQLITE_LOCKED) return true;
    return false;
  };
  // A read that fails tells nothing of the file: it is named unreadable,
  // with the cause, and never decided on.
  auto unreadable = [&]() {
    if (lockedElsewhere()) return inUse;
    const std::string cause =
        db.pConn && !db.pConn->Errors().empty() ? "\n" + db.pConn->Errors().front().description : std::string();
    return pf::Format(pf::LoadStr(70405).c_str(), path.c_str(), cause.c_str());
  };
  // The tables are listed once, and every rule below decides on that list.
  const std::string tables = db.GetAllFrom();
  if (db.pConn && !db.pConn->Errors().empty()) return unreadable();
  auto listed = [&tables](const std::string& table) {
    return ("," + tables).find("," + table + ",") != std::string::npos;
  };
  if (!listed("SysParameter") || !listed("Group"))
    return pf::Format(pf::LoadStr(61100).c_str(), path.c_str());
  auto damaged = [&](const std::string& reason) {
    if (lockedElsewhere()) return inUse;
    std::string text = pf::Format(pf::LoadStr(61102).c_str(), path.c_str(), reason.c_str());
    if (pf::FileExists(path + ".bak"))
      text += "\n" + pf::Format(pf::LoadStr(61103).c_str(), (path + ".bak").c_str());
    return text;
  };

  // Tables every later part of the open reads: without them the open would
  // show an empty group or make the table again with its defaults.
  for (const char* table : {"achievement", "GroupParameter"})
    if (!listed(table)) return damaged(pf::Format(pf::LoadStr(61107).c_str(), table));

  // The competition record's format mark is kept in a byte as well: beyond
  // one it would be read as another mark (256 as 0, whose conversion adds the
  // old organiser texts again as entries).
  bool namesAGroup = false;
  {
    DbRecordset sys;
    if (!db.ExctSql("SELECT * FROM SysParameter", sys)) return unreadable();
    namesAGroup = db.FindField(sys, "Group") >= 0;
    if (db.FindField(sys, "datFormat") >= 0 && sys.MoveFirst() && !sys.IsEOF()) {
      const DbValue mark = sys.Value("datFormat");
      if ((mark.type() == DbValue::Integer || mark.type() == DbValue::Real) &&
          (mark.AsDouble(0) < 0 || mark.AsDouble(0) > 255))
        return damaged(pf::Format(pf::LoadStr(70404).c_str(), mark.AsString().c_str()));
    }
  }

  // Whether the entrant rows still carry the first format's per-round columns.
  bool firstFormatColumns = false;
  {
    DbRecordset columns;
    if (!db.ExctSql("SELECT * FROM achievement WHERE 0", columns)) return unreadable();
    firstFormatColumns = db.FindField(columns, "Seat1") >= 0 && db.FindField(columns, "result1") >= 0;
  }

  // A file of an older wizard: its competition record names no group, and a
  // group it made with round 0 done and not one round record opens as not
  // started (as the group loader decides).
  bool olderWizard = false;
  if (namesAGroup && listed("Rival")) {
    DbValue named;
    if (!db.QueryValue("SELECT count(*) FROM [Group] WHERE id=(SELECT [Group] FROM SysParameter LIMIT 1)", {},
                       named))
      return unreadable();
    olderWizard = named.AsInt64(1) == 0;
  }

  DbRecordset rs;
  if (!(groupId ? db.ExctSql("SELECT * FROM [Group] WHERE id=?", {groupId}, rs) : db.ExctSql("SELECT * FROM [Group]", rs)))
    return unreadable();
  const bool hasFormat = db.FindField(rs, "datFormat") >= 0;
  const bool hasRivals = listed("Rival");
  // A whole number as SQLite stores one; text or a fraction is not a count.
  auto whole = [](const DbValue& v) {
    return v.type() == DbValue::Integer || (v.type() == DbValue::Real && v.AsDouble(0.5) == double(v.AsInt64(0)));
  };
  // An empty count reads as its default, as it always has.
  auto count = [&whole](const DbValue& v) { return v.IsNull() || whole(v); };
  for (bool more = rs.MoveFirst(); more && !rs.IsEOF(); more = rs.MoveNext()) {
    const long long id = rs.Value("id").AsInt64(0);
    for (const char* column : {"Bout", "doneBout"})
      if (!count(rs.Value(column)))
        return damaged(pf::Format(pf::LoadStr(61108).c_str(), int(id), column, rs.Value(column).AsString().c_str()));
    const long long bout = rs.Value("Bout").AsInt64(0);
    const long long done = rs.Value("doneBout").AsInt64(-1);
    // The round being played is doneBout + 1, kept in a byte like every round
    // number of a record: beyond that it would silently become another round.
    if (bout < 0 || bout > 255 || done < -1 || done > 254)
      return damaged(pf::Format(pf::LoadStr(61105).c_str(), int(id), int(bout), int(done)));
    // The first file format kept rounds in the entrant rows; every later one
    // keeps them in Rival, which a started group cannot lack. A group marked
    // as first format is converted at the open, which rewrites every round
    // result from those columns: without them it would turn every result
    // into a round sat out, so such a mark is refused.
    const DbValue formatValue = hasFormat ? rs.Value("datFormat") : DbValue();
    const long long format = whole(formatValue) ? formatValue.AsInt64(0) : 0;
    // The loader keeps the mark in a byte: a larger one would be read as
    // another mark (256 as 0, the first format, whose conversion rewrites
    // every result), so the check and the load must see the same value.
    if (format < 0 || format > 255)
      return damaged(pf::Format(pf::LoadStr(70400).c_str(), int(id), formatValue.AsString().c_str()));
    const long long bpType = rs.Value("BpType").AsInt64(0);
    const long long rounds = bpType == 0 ? done + 1 : (done < 0 ? 0 : bout);
    if (format < 1 && rounds > 0 && !firstFormatColumns)
      return damaged(pf::Format(pf::LoadStr(61109).c_str(), int(id),
                                formatValue.type() == DbValue::Null ? "NULL" : formatValue.AsString().c_str()));
    if (done >= 0 && format >= 1 && !hasRivals) return damaged(pf::Format(pf::LoadStr(61106).c_str(), int(id)));
    // Round records of rounds a started group does not have: the open would
    // make the rounds up to them of records sat out.
    if (format >= 1 && hasRivals && done >= 0) {
      const long long last = std::max(bout, done + 1) + 1;
      DbValue outside;
      if (!db.QueryValue("SELECT max(Bout) FROM Rival WHERE Bout>? AND playid IN "
                         "(SELECT id FROM achievement WHERE [Group]=?)",
                         {last, id}, outside))
        return unreadable();
      if (outside.type() != DbValue::Null)
        return damaged(pf::Format(pf::LoadStr(61110).c_str(), int(id), outside.AsString().c_str(), int(bout)));
      // Entrants none of whose round records the open reads (every record
      // of another round number, or naming no entrant): the open would give
      // each of them a round sat out in place of the results the file lost.
      DbValue entrants, named;
      if (!db.QueryValue("SELECT count(*) FROM achievement WHERE [Group]=?", {id}, entrants))
        return unreadable();
      // The rounds the load reads, as it counts them.
      const long long read = bpType == 0 ? done + 1 : bpType == 3 ? bout + 1 : bout;
      bool notStarted = false;
      if (done == 0 && olderWizard) {
        DbValue records;
        if (!db.QueryValue("SELECT count(*) FROM Rival r INNER JOIN achievement a ON a.id=r.playid WHERE a.[Group]=?",
                           {id}, records))
          return unreadable();
        notStarted = records.AsInt64(1) == 0;
      }
      if (entrants.AsInt64(0) > 0 && read >= 1 && !notStarted) {
        if (!db.QueryValue("SELECT count(*) FROM (SELECT 1 FROM Rival WHERE Bout>=1 AND Bout<=? AND playid IN "
                           "(SELECT id FROM achievement WHERE [Group]=?) LIMIT 1)",
                           {read, id}, named))
          return unreadable();
        // Nothing to read is damage only where records were lost: the
        // entrants' records all lie outside the rounds, or the table holds
        // records of nobody the file ever had, at least one for each
        // entrant. Records of entrants deleted since (an older version left
        // them behind) are no such sign: the open asks about the entrants
        // without records, as it does for any file.
        DbValue theirs, nobodys, given, sequence;
        if (named.AsInt64(0) == 0) {
          if (!db.QueryValue("SELECT count(*) FROM Rival WHERE playid IN (SELECT id FROM achievement WHERE [Group]=?)",
                             {id}, theirs) ||
              !db.QueryValue("SELECT count(*) FROM sqlite_master WHERE type='table' AND name='sqlite_sequence'", {},
                             sequence))
            return unreadable();
          // The highest entrant id the file has given out.
          const std::string highest =
              sequence.AsInt64(0) > 0
                  ? "SELECT max(COALESCE((SELECT max(id) FROM achievement),0),"
                    "COALESCE((SELECT seq FROM sqlite_sequence WHERE name='achievement'),0))"
                  : "SELECT COALESCE(max(id),0) FROM achievement";
          if (!db.QueryValue(highest, {}, given) ||
              !db.QueryValue("SELECT count(*) FROM Rival WHERE playid>? AND playid NOT IN (SELECT id FROM achievement)",
                             {given.AsInt64(0)}, nobodys))
            return unreadable();
        }
        if (named.AsInt64(0) == 0 && (theirs.AsInt64(0) > 0 || nobodys.AsInt64(0) >= entrants.AsInt64(0)))
          return damaged(pf::Format(pf::LoadStr(70401).c_str(), int(id), int(entrants.AsInt64(0)), int(read)));
      }
    }
  }
  return {};
}
