// Reading a source competition file.
#include "rosterimport/RosterSource.h"

#include <filesystem>
#include <sqlite3.h>

#include "datastore/JetCopy.h"
#include "rosterimport/IsolatedReader.h"

namespace ri {

namespace {
// Strips plain blanks alone; tabs and line breaks stay, unlike in StripWhite.
std::string StripSpaces(const std::string& s) {
  size_t b = s.find_first_not_of(' ');
  if (b == std::string::npos) return {};
  return s.substr(b, s.find_last_not_of(' ') - b + 1);
}
std::string StripWhite(const std::string& s) {
  const char* ws = " \t\r\n\v\f";
  size_t b = s.find_first_not_of(ws);
  if (b == std::string::npos) return {};
  return s.substr(b, s.find_last_not_of(ws) - b + 1);
}
}  // namespace

RosterSource::RosterSource() = default;
RosterSource::~RosterSource() { Close(); }

bool RosterSource::IsOpen() const { return db_.pConn && db_.pConn->IsOpen(); }

// Lets go of the connection before deleting the temporary copy. copy_ is set for Jet files only,
// so a source opened directly is not deleted. Repeated calls do no harm, and error_ is left alone.
void RosterSource::Close() {
  db_.SetConn(nullptr);
  if (!copy_.empty()) {
    std::error_code ec;
    std::filesystem::remove(copy_, ec);
    copy_.clear();
  }
  path_.clear();
}

// Opens a competition file, going through a temporary SQLite copy when it is a Jet file. Whatever
// was open before is closed first, even if the new file is then refused.
bool RosterSource::Open(const std::string& path) {
  Close();
  error_.clear();
  std::string readPath = path;
  if (ds::IsJetFile(path)) {
    // libmdb is run by the helper process: a file that makes it loop or
    // crash is refused with the reason, the program goes on.
    const std::string tmp = ReaderTempPath("roster");
    // The helper's reason is already in error_, and it has removed its partial result, so copy_
    // stays empty.
    if (!CopyJetTablesIsolated(path, tmp, {"Group", "achievement"}, error_)) return false;
    // Recorded before the opening is tried, so that Close() removes the copy on the failure paths
    // below.
    copy_ = readPath = tmp;
  }
  auto conn = std::make_shared<DbConnection>();
  if (!conn->Open(readPath, true)) {
    Close();
    error_ = "无法打开数据库";
    return false;
  }
  // A competition file has both tables.
  int tables = 0;
  // SQLite compares these names with case, so a table called group does not count. If the
  // statement cannot be prepared, the count stays 0 and the file is refused.
  if (sqlite3_stmt* st = conn->Prepare(
          "SELECT count(*) FROM sqlite_master WHERE type='table' AND name IN ('Group','achievement')")) {
    if (sqlite3_step(st) == SQLITE_ROW) tables = sqlite3_column_int(st, 0);
    sqlite3_reset(st);
  }
  if (tables != 2) {
    Close();
    error_ = "不是比赛数据文件(缺少组别或名单表)";
    return false;
  }
  // The connection is published only after the checks, so IsOpen() stays false for a refused file.
  db_.SetConn(conn);
  // Keeps the path the caller gave, not that of the temporary copy.
  path_ = path;
  return true;
}

// An empty result can mean no open file, a failed query or no groups; the caller cannot tell them
// apart here.
std::vector<SourceGroup> RosterSource::Groups() {
  std::vector<SourceGroup> out;
  DbRecordset rs;
  if (!IsOpen() || !db_.ExctSql("SELECT [id], [name] FROM [Group]", rs)) return out;
  for (bool more = rs.MoveFirst(); more && !rs.IsEOF(); more = rs.MoveNext()) {
    SourceGroup g;
    g.id = rs.GetInt("id");
    g.name = StripSpaces(rs.GetString("name"));
    // A group with a blank name still gets a text to show.
    if (g.name.empty()) g.name = Str(33);
    out.push_back(std::move(g));
  }
  return out;
}

std::vector<ImportEntry> RosterSource::Entrants(int groupId) {
  std::vector<ImportEntry> out;
  DbRecordset rs;
  // A null isDel counts as not deleted, so rows without a value there are read too.
  if (!IsOpen() || !db_.ExctSql("SELECT * FROM achievement WHERE [Group]=? AND iType=0 AND "
                                "(isDel IS NULL OR isDel=0) ORDER BY number",
                                {groupId}, rs))
    return out;
  // Older files lack TEL and K: their absent values read as the defaults.
  auto text = [&](const char* col, std::string& field) {
    const DbValue& v = rs.Value(col);
    // A null leaves the field at its ImportEntry default instead of overwriting it.
    if (!v.IsNull()) field = StripWhite(v.AsString());
  };
  for (bool more = rs.MoveFirst(); more && !rs.IsEOF(); more = rs.MoveNext()) {
    ImportEntry e;
    text("name", e.name);
    text("troop", e.troop);
    if (!rs.IsNull("sex")) e.sex = static_cast<short>(rs.GetInt("sex"));
    text("TEL", e.TEL);
    text("IDNumber", e.IDNumber);
    text("Native", e.Native);
    // The title is kept in the RRating column; RosterWriter stores it there as well.
    text("RRating", e.title);
    if (!rs.IsNull("IRating")) e.IRating = static_cast<float>(rs.GetDouble("IRating"));
    if (!rs.IsNull("K")) e.K = static_cast<float>(rs.GetDouble("K"));
    if (!rs.IsNull("compositor")) e.compositor = static_cast<short>(rs.GetInt("compositor"));
    out.push_back(std::move(e));
  }
  return out;
}

}  // namespace ri
