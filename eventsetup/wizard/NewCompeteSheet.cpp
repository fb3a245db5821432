// The new-competition wizard and the creation of a competition file.
#include <QDate>
#include <cstdio>

#include "../facade/SaveColumns.h"
#include "eventsetup/NewCompete.h"
#include "eventsetup/SelectionHooks.h"
#include "matchedit/MainDataSever.h"
#include "matchedit/rounds.h"
#include "platform/folders.h"
#include "platform/format.h"
#include "platform/profile.h"
#include "platform/strings.h"
#include "platform/ui.h"

using namespace es;
using namespace es::save;

namespace {

enum : int {
  kStrCreateError = 8,
  kStrCreateSystemError = 32,
  kStrFirstGroup = 348,
  kStrCreateCompetition = 41167,
  kStrAbout = 62553,
};

// The values are the wizard's page ids and must keep the order of the pages array in upData().
// Subtracting kTimePlace turns an id into a group-page number, so kMatch, 2, becomes 1. kPages is
// the count, 7.
enum PageIndex { kBasic, kTimePlace, kMatch, kRanking, kWithdrawal, kTeamRanking, kSecondRanking, kPages };

}  // namespace

CNewCompete_Sheet::CNewCompete_Sheet(CMainDataSever* dm, int captionId, QWidget* parent, int firstPage)
    : CNewCompete_Sheet(dm, pf::LoadStr(captionId), parent, firstPage) {}

CNewCompete_Sheet::CNewCompete_Sheet(CMainDataSever* dm, const std::string& caption, QWidget* parent,
                                     int firstPage)
    : GroupPagesWizard(parent), dm_(dm), firstPage_(firstPage) {
  setObjectName("CNewCompete_Sheet");
  setWindowTitle(QString::fromStdString(caption));
  setWizardStyle(QWizard::ClassicStyle);
  // Runs after the member initialisers because it reads dm_ and firstPage_.
  upData();
}

CNewCompete_Sheet::~CNewCompete_Sheet() {
  // The list holds bare pointers, so its records are deleted one by one before it is emptied.
  for (BoutUpPoints* p : upPoints_) delete p;
  upPoints_.RemoveAll();
}

void CNewCompete_Sheet::upData() {
  step1_ = new CNew_Step1;
  MakeGroupPages(dm_, data_.ranking);
  // The position is the page id. The withdrawal page, step5_, stands before the team ranking page,
  // step4_, as in PageIndex.
  QWidget* pages[kPages] = {step1_, step6_, step2_, step3_, step5_, step4_, step3b_};
  for (int i = 0; i < kPages; ++i) AddSheetPage(i, pages[i]);
  flags_ = 0;

  step1_->SetSheet(this);
  step1_->SetRecord(&data_);
  step1_->SetDataManager(dm_);
  WireGroupPages(data_, 1, kWithdrawal);
  step3_->SetContext(0, 0, 0);
  step3b_->SetContext(0, 0, 0);

  data_.match.Bout = 7;
  data_.match.doneBout = -1;
  data_.match.iThs = 2;
  data_.match.CoachNo = 0;
  // The ranking record points at the sheet's own list, the one Save() later writes out as bye
  // points. The second ranking has none.
  data_.ranking.UpPoints = &upPoints_;
  data_.ranking.rounds = 7;
  data_.ranking.RankStart = 1;
  data_.ranking.MinIRating = 0.0f;
  data_.ranking2.UpPoints = nullptr;
  data_.ranking2.rounds = 0;
  data_.ranking2.RankStart = 1;
  data_.ranking2.MinIRating = 0.0f;
  data_.step4 = Step4Data{};
  data_.step4.iThs = 2;
  data_.step4.iThs1 = 2;
  TeamMethodFilled(false);
  QDate today = QDate::currentDate();
  YmdDate t{today.year(), today.month(), today.day()};
  // All four dates start as today, so both periods are one day long until edited.
  data_.step6.matchStart = data_.step6.matchEnd = data_.step6.regStart = data_.step6.regEnd = t;

  const std::string qorl = CMainDataSever::SettingsFile();
  // The last number in each call is the default for a settings file without the entry. Save()
  // writes the chosen regions back under the same keys.
  data_.step6.province_id = GetPrivateProfileInt("SysParameter", "province_id", 11, qorl);
  data_.step6.city_id = GetPrivateProfileInt("SysParameter", "city_id", 87, qorl);
  data_.step6.county_id = GetPrivateProfileInt("SysParameter", "county_id", 926, qorl);

  step1_->OnInitDialog();
  // Each page is activated as it is shown. An id of -1 becomes -2 in Activate() and matches no
  // group page.
  connect(this, &QWizard::currentIdChanged, this, [this](int id) { Activate(id); });
  // A start page outside 0 to 6 falls back to the basic page.
  setStartId(firstPage_ >= 0 && firstPage_ < kPages ? firstPage_ : 0);
}

// Takes over the two rankings' rules only. The team method is settled later, when Validate()
// leaves the basic page.
void CNewCompete_Sheet::ApplyRuleSet(const RuleSetValues& values) {
  CopyRankingRules(values.ranking, data_.ranking);
  CopyRankingRules(values.ranking2, data_.ranking2);
}

// A negative result means that no page follows; Validate() relies on this to recognise the last
// page.
int CNewCompete_Sheet::NextPage(int index, int flags) {
  return RankingWizardFlow::SheetNext(WizardKind::NewCompetition, index, flags);
}

// The group pages follow the basic-information page.
void CNewCompete_Sheet::Activate(int id) {
  if (id == kBasic)
    step1_->OnSetActive();
  else
    ActivateGroupPage(id - kTimePlace);
}

bool CNewCompete_Sheet::Validate(int id) {
  if (id == kBasic) {
    // The team method is settled only after the step accepts its input, since a refused page stays
    // open.
    if (!step1_->OnWizardNext()) return false;
    // The rule set just applied names no team method for the competition
    // when its group is a fixed-board team (its method there is the side rule).
    TeamMethodFilled(data_.match.ToopType != 1);
    return true;
  }
  // Whether a page is last depends on the flags as well as its id, so it is worked out anew at
  // each move.
  return ValidateGroupPage(id - kTimePlace, NextPage(id, flags_) < 0);
}

// Stores one typed list as numbered rows of one kind. Blank text is a success that writes nothing.
// On a failed insert the user is told here and the caller has only to abandon the file.
bool CNewCompete_Sheet::SaveEventType(const std::string& text, unsigned char committee, unsigned char kind) {
  if (QString::fromStdString(text).trimmed().isEmpty()) return true;
  std::string t = text;
  for (const char* sep : {"\n", ",", "，", "、"}) {
    const std::string s(sep);
    // Every separator becomes a semicolon, so "A,B" and "A、B" both turn into "A;B". A wide comma
    // takes several bytes and shrinks to one; the search goes on at at + 1, just behind the new
    // semicolon.
    for (size_t at = t.find(s); at != std::string::npos; at = t.find(s, at + 1)) t.replace(at, s.size(), ";");
  }
  std::vector<std::string> names;
  SplitString(names, t, ';');
  // Both tables take the same three columns, so one set of bound values serves either statement.
  const std::string sql = committee
      ? "INSERT INTO Event_commission ([number],[iType],[name]) VALUES (?,?,?)"
      : "INSERT INTO Event_partner ([number],[iType],[name]) VALUES (?,?,?)";
  for (size_t i = 0; i < names.size(); ++i) {
    // Numbering starts at 1 and follows the typed order.
    if (!db_.ExecuteSql(sql, {static_cast<int>(i + 1), static_cast<int>(kind), names[i]})) {
      ui::MessageBox(pf::LoadStr(kStrCreateSystemError));
      return false;
    }
  }
  return true;
}

bool CNewCompete_Sheet::Fail() {
  // The database is closed before its files are removed, because an open file may resist deletion.
  // The suffixes are SQLite's side files; removing one that does not exist has no effect. The
  // result is always false, so callers can return it directly.
  db_.CloseMDB(true);
  for (const char* suffix : {"", "-journal", "-wal", "-shm"}) std::remove((filePath_ + suffix).c_str());
  return false;
}

// Builds the whole file from the collected data, and returns true only after the commit. Once the
// file has been created, every failure goes through Fail(), so no partly filled competition is
// kept.
bool CNewCompete_Sheet::Save() {
  const Step1Data& s1 = data_.step1;
  const MatchMethodRecord& m = data_.match;
  const RankingMethodRecord& r = data_.ranking;
  const RankingMethodRecord& r2 = data_.ranking2;
  const Step4Data& s4 = data_.step4;
  const Step6Data& s6 = data_.step6;

  // 1-2: the file from the template, in a folder made when missing.
  std::string folder = s1.folder.empty() ? pf::JoinPath(GetDocumentsDir(), "dat") : s1.folder;
  // The file name is derived from the title, not typed separately.
  filePath_ = pf::JoinPath(folder, CDateBise::CreateFileName(s1.title) + ".kvex");
  if (!pf::MakeDirs(folder)) {
    ui::MessageBox(pf::LoadStr(27) + "\n" + folder);
    return false;
  }
  // A plain return, not Fail(), which would delete whatever already stands at this path.
  if (!db_.CreateMDB(filePath_)) return false;

  // 3: the schema.
  if (!db_.OpenMDB(filePath_, true)) {
    ui::MessageBox(pf::LoadStr(kStrCreateSystemError));
    return Fail();
  }
  const std::string script = pf::JoinPath(GetProgramDir(), "create_Test.ini");
  // The tables must exist before any row goes in; the script runs ahead of the transaction opened
  // below.
  if (!db_.RunFileSqlScript(script.c_str(), ';', '/')) {
    ui::MessageBox(pf::LoadStr(kStrCreateError));
    return Fail();
  }

  // The rows go in as one transaction: one write to the disk, and a failure
  // (the file is then removed) leaves nothing half written.
  CDbTransaction trans(db_);
  if (!trans.Active()) return Fail();

  // 4-5: the competition row. The schema leaves its one row; it is filled.
  Columns sys = {
      {"MYGUID", CDateBise::newGUID()}, {"title", s1.title}, {"iScale", static_cast<int>(s1.iScale)},
      {"bTmcType", static_cast<int>(s4.bTmcType)}, {"iThs", s4.iThs}, {"iThsType", static_cast<int>(s4.iThsType)},
      {"bChampion", Flag(s4.bChampion)}, {"bTdPtf", Flag(s4.bTdPtf)}, {"about", pf::LoadStr(kStrAbout)},
      {"linkMan", s1.linkMan}, {"contact", s1.contact}, {"province_Txt", s6.province_Txt},
      {"province_id", s6.province_id}, {"city_Txt", s6.city_Txt}, {"city_id", s6.city_id},
      {"county_Txt", s6.county_Txt}, {"county_id", s6.county_id}, {"add", s6.add},
  };
  DbValue rows;
  db_.QueryValue("SELECT count(*) FROM SysParameter", {}, rows);
  bool sysOk;
  if (rows.AsInt(0) > 0) {
    std::string sets;
    // Gives "[MYGUID]=?,[title]=?" and so on. Names and values come from the same list, so each
    // placeholder meets its own value in order.
    for (const auto& c : sys) sets += std::string(sets.empty() ? "" : ",") + "[" + c.first + "]=?";
    // Only the row with the lowest id is left, which is why the UPDATE needs no WHERE. If the
    // DELETE fails, the UPDATE is not tried.
    sysOk = db_.ExecuteSql("DELETE FROM SysParameter WHERE id<>(SELECT min(id) FROM SysParameter)") &&
            db_.ExecuteSql("UPDATE SysParameter SET " + sets, Values(sys));
  } else {
    sysOk = db_.ExecuteSql(InsertSql("SysParameter", sys), Values(sys));
  }
  if (!sysOk) {
    ui::MessageBox(pf::LoadStr(kStrCreateSystemError));
    return Fail();
  }

  // 6: organisers and committee.
  static const unsigned char kPartnerKinds[4] = {10, 11, 12, 13};
  // Kinds pair with the entries of s1.commission by position: the first is stored as 29, the next
  // two as 14 and 15. Sorting the numbers would file the names under the wrong kind.
  static const unsigned char kCommitteeKinds[3] = {29, 14, 15};
  for (int i = 0; i < 4; ++i)
    if (!SaveEventType(s1.partner[i], 0, kPartnerKinds[i])) return Fail();
  for (int i = 0; i < 3; ++i)
    if (!SaveEventType(s1.commission[i], 1, kCommitteeKinds[i])) return Fail();

  // 7-8: the first group, its rows as a saved group's.
  // A new group has no round yet: -1, as the group manager writes it.
  Columns group = {{"datFormat", Int(1)}, {"MYGUID", CDateBise::newGUID()}, {"doneBout", Int(-1)}};
  const Columns edited = GroupColumns(pf::LoadStr(kStrFirstGroup), data_, s6.add);
  // The fixed columns and the edited ones are joined into one list, from which both the statement
  // and its values are made.
  group.insert(group.end(), edited.begin(), edited.end());
  std::string sql = InsertSql("[Group]", group);
  if (!db_.ExecuteSql(sql, Values(group))) {
    ui::MessageBox("Create group err " + sql);
    return Fail();
  }
  // Read before the GroupParameter insert, which would replace the last id. The competition row,
  // the parameters and the bye points all refer to the group by it.
  const int groupId = static_cast<int>(db_.LastInsertId());
  // The competition opens on its one group.
  if (!db_.ExecuteSql("UPDATE SysParameter SET [Group]=?", {groupId})) {
    ui::MessageBox(pf::LoadStr(kStrCreateSystemError));
    return Fail();
  }

  // 9: the group's further settings, in the region typed on the time-and-place page.
  Columns param = {{"Group", Int(groupId)}};
  const Region region{s6.province_Txt, s6.city_Txt, s6.county_Txt, s6.province_id, s6.city_id, s6.county_id};
  // The lowest rating comes from the second ranking when ToopType is above 0, otherwise from the
  // first.
  const Columns rest = ParameterColumns(data_, region, Real(m.ToopType > 0 ? r2.MinIRating : r.MinIRating));
  param.insert(param.end(), rest.begin(), rest.end());
  sql = InsertSql("GroupParameter", param);
  if (!db_.ExecuteSql(sql, Values(param))) {
    ui::MessageBox("Create GroupParameter err " + sql);
    return Fail();
  }

  // 10: bye points of the planned rounds; a failing row fails the creation.
  sql = "INSERT INTO BoutParameter ([Group],[Bout],[UpPoints]) VALUES (?,?,?)";
  // The round is the position in the list, counted from 1. An empty entry writes no row but still
  // uses up its round, so later points keep their place. Records past the planned rounds are left
  // out: with 7 rounds the loop stops at the eighth.
  int round = 1;
  for (BoutUpPoints* p : upPoints_) {
    if (round > m.Bout) break;
    if (p && !db_.ExecuteSql(sql, {groupId, round, Real(p->UpPoints)})) {
      ui::MessageBox("Add BoutParameter err " + sql);
      return Fail();
    }
    ++round;
  }

  // Until this succeeds no row is kept, so a failed commit also removes the file.
  if (!trans.Commit()) return Fail();

  // 11-12: done; the regions are offered again next time.
  dataFolder_ = folder;
  // Closed here so that whoever receives the path can open the file afresh.
  db_.CloseMDB(true);
  const std::string qorl = CMainDataSever::SettingsFile();
  WritePrivateProfileString("SysParameter", "province_id", std::to_string(s6.province_id), qorl);
  WritePrivateProfileString("SysParameter", "city_id", std::to_string(s6.city_id), qorl);
  WritePrivateProfileString("SysParameter", "county_id", std::to_string(s6.county_id), qorl);
  return true;
}

namespace es {

void RegisterNewCompetitionWizard() {
  RegisterNewCompetitionRunner([](CMainDataSever* dm, std::string& path) {
    // Save() runs once the dialog has been accepted and closed. The path is set only when both
    // succeed; cancelling and a failed save both return false.
    CNewCompete_Sheet sheet(dm, kStrCreateCompetition);
    if (sheet.exec() != QDialog::Accepted || !sheet.Save()) return false;
    path = sheet.FilePath();
    return true;
  });
}

}  // namespace es

namespace {
// The program's start page offers "new" once the library is loaded.
[[maybe_unused]] const bool kRegistered = [] {
  // Runs while the program's static objects are set up. A runner registered earlier is kept, and
  // the constant exists only so that this code is executed.
  if (!GetNewCompetitionRunner()) RegisterNewCompetitionWizard();
  return true;
}();
}  // namespace
