/*
 * Writes the event's programme booklet as a .docx file. OnOK takes the chosen list style, lets the
 * user pick groups, calls LoadRoots and runs BuildProgramme, which saves what WriteProgramme puts
 * into one CmyWord. The content follows print order: cover, committee page, then a section for
 * each group with bTroop set. Styles 0 to 2 list the entrants inside each section, while style 3
 * lists them once at the end, by team. Font size and weight carry over from one writer to the
 * next, so the order of the calls matters.
 */
#include "OfficialProgram.h"

#include <QFileInfo>

#include <QButtonGroup>
#include <QDialogButtonBox>
#include <QGridLayout>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>
#include <algorithm>
#include <cstdio>
#include <exception>
#include <vector>

#include "../model/Trim.h"
#include "datastore/DateBise.h"
#include "matchedit/DataViwe.h"
#include "matchedit/MainDataSever.h"
#include "matchedit/myword.h"
#include "matchedit/systems.h"
#include "matchedit/teams.h"
#include "platform/folders.h"
#include "platform/format.h"
#include "platform/profile.h"
#include "platform/strings.h"
#include "platform/ui.h"

namespace {

QString Str(int id) { return QString::fromStdString(pf::LoadStr(id)); }

const char kFace[] = "宋体";

// Drops inner blanks too, so "A B" becomes "AB". Its caller only tests whether anything is left
// and prints the original name.
std::string WithoutBlanks(const std::string& s) {
  std::string out;
  for (char c : s)
    if (c != ' ') out += c;
  return me::Trim(out);
}

void Font(CmyWord& w, int size) { w.SetFont(kFace, size, 0); }
void Bold(CmyWord& w) { w.SetFontStyle(1, 0, 0); }
void Regular(CmyWord& w) { w.SetFontStyle(0, 0, 0); }
void Paragraph(CmyWord& w, const std::string& text) { w.TypeParagraphText(text, 1); }

std::string Fixed(float v) { return pf::FormatFixed(v, 1); }

// Every text the booklet prints is the string table's, in the chosen language.
constexpr int kStrProgramme = 70600, kStrTime = 70601, kStrVenue = 70602, kStrMethod = 70603, kStrScoring = 70604,
              kStrTeamRanking = 70605, kStrOwnRanking = 70606, kStrScheduleShort = 70607, kStrSchedule = 70608,
              kStrScheduleHeads = 70609, kStrRound = 70610, kStrEntrantsHead = 70611, kStrEntrantsTitle = 70612,
              kStrEntrantCount = 70613, kStrMethodText = 70614, kStrOwnPoints = 70615, kStrTeamPoints = 70616,
              kStrPoints = 70617, kStrGamePoints = 70618, kStrTotalScore = 70619, kStrReduction = 70620,
              kStrReductionStart = 70621, kStrReductionBy = 70622, kStrFemale = 70623, kStrLeaders = 70624,
              kStrCoaches = 70625, kStrDate = 70626, kStrPokerScoring = 70627, kStrCover = 70628,
              kStrCommittee = 70630;
// String 200: the tie-break names; the round-by-round reduction is one.
constexpr int kStrPtfNames = 200;
// A key, not a printed text: RankingText looks it up in the simplified list to learn its position,
// so it has to match an entry there exactly.
const char kReductionName[] = "逐轮递减法";

std::string Text(int id) { return pf::LoadStr(id); }

// Part `index` of a ';'-separated string; empty past its end.
std::string Part(int id, size_t index) {
  // Callers count from 0, and a string with fewer parts than expected prints nothing in that
  // place.
  std::vector<std::string> parts;
  SplitString(parts, pf::LoadStr(id), ';');
  return index < parts.size() ? parts[index] : std::string();
}

// "先胜a和b负c后胜d和e负f"
std::string Points(float a, float b, float c, float d, float e, float f) {
  // The format string has to take exactly six texts, in this order: win, draw and loss for the
  // first mover, then the same for the second.
  return pf::Format(Text(kStrPoints).c_str(), Fixed(a).c_str(), Fixed(b).c_str(), Fixed(c).c_str(), Fixed(d).c_str(),
                    Fixed(e).c_str(), Fixed(f).c_str());
}

// The system as the group manager names it; a card-game team kind brings its
// own dash, which the booklet does not double.
std::string MethodText(const fGroup& g) {
  std::string m = GroupSystemName(g);
  // One dash of the pair is erased and the search resumes at the same place, so "X--Y" becomes
  // "X-Y" and a run of three also shrinks to one.
  for (size_t p = m.find("--"); p != std::string::npos; p = m.find("--", p)) m.erase(p, 1);
  return m;
}

// A round's schedule as an organiser writes it: the schedule stores
// "2026-12-18;09:00;12:00", the booklet prints "2026年12月18日 09:00-12:00".
// Any other text (a note typed into the file) prints as it stands.
std::string ScheduleText(const std::string& stored) {
  if (stored.find(';') == std::string::npos) return stored;
  std::vector<std::string> parts;
  SplitString(parts, stored, ';');
  // Missing fields become empty and extra ones are dropped, so parts[0] to parts[2] can be read
  // whatever was stored.
  parts.resize(3);
  std::string date = me::Trim(parts[0]);
  int y = 0, mo = 0, d = 0;
  char tail = 0;
  // Exactly three conversions are wanted: a character after the day, as in "2026-12-18x", fills
  // `tail` and makes it four. Such a date, or one with a month such as 13, prints as it was
  // stored.
  if (std::sscanf(date.c_str(), "%d-%d-%d%c", &y, &mo, &d, &tail) == 3 && y > 0 && mo >= 1 && mo <= 12 && d >= 1 &&
      d <= 31)
    date = pf::Format(Text(kStrDate).c_str(), y, mo, d);
  const std::string start = me::Trim(parts[1]), end = me::Trim(parts[2]);
  // "09:00" and "12:00" give "09:00-12:00"; a start alone prints as it is, and an end alone gets
  // no dash.
  std::string time = start;
  if (!end.empty()) time += (start.empty() ? "" : "-") + end;
  if (date.empty()) return time;
  return time.empty() ? date : date + " " + time;
}

// ToopType 0 prints the individual points only, and 2 replaces everything with one fixed text.
// Other types add the team points after a tab; these have no separate values for the second mover,
// so the same three numbers fill both halves.
std::string ScoringText(const fGroup& g) {
  const std::string own = pf::Format(Text(kStrOwnPoints).c_str(),
                                    Points(g.victory, g.deuce, g.fail, g.victory_h, g.deuce_h, g.fail_h).c_str());
  if (g.ToopType == 0) return own;
  if (g.ToopType == 2) return Text(kStrPokerScoring);
  return own + "\t" +
         pf::Format(Text(kStrTeamPoints).c_str(),
                    Points(g.victory_c, g.deuce_c, g.fail_c, g.victory_c, g.deuce_c, g.fail_c).c_str());
}

// The ranking line: the main score, the tie-break methods and, for the
// round-by-round reduction, how it reduces.
std::string RankingText(CMainDataSever& dm, const fGroup& g) {
  // With a main score "S" and the methods "A;B;" the line grows to "S;A;B;", loses its last
  // separator and ends as "S,A,B".
  std::string r = Text(g.bGmcType == 1 ? kStrGamePoints : kStrTotalScore);
  std::string names;
  if (g.bPtf) names = dm.ptfToStr(g.sPtfFormat);
  r += names;
  if (!r.empty() && r.back() == ';') r.pop_back();
  for (char& c : r)
    if (c == ';') c = ',';
  // The reduction's name in the chosen language: its place among the
  // tie-break names is the same in both.
  std::vector<std::string> simplified, local;
  SplitString(simplified, pf::LoadStr(kStrPtfNames, pf::Lang::Simplified), ';');
  SplitString(local, pf::LoadStr(kStrPtfNames), ';');
  const auto at = std::find(simplified.begin(), simplified.end(), kReductionName);
  const size_t index = static_cast<size_t>(at - simplified.begin());
  const std::string reduction = index < local.size() ? local[index] : std::string(kReductionName);
  // The search runs in `names`, which still has its original separators. Without bPtf it is empty
  // and no reduction is described.
  if (names.find(reduction) != std::string::npos) {
    // Part() is empty past "对手分;得分;名次": other types name nothing.
    const std::string by = Part(kStrReductionBy, static_cast<size_t>(g.bDecrType));
    r += pf::Format(Text(kStrReduction).c_str(), Part(kStrReductionStart, g.bDecrMethod ? 1 : 0).c_str(), by.c_str());
  }
  return r;
}

// The labels of "organizing.ini" in the chosen language: the traditional
// copy made beside it at build time, when there is one.
std::string OrganizingFile() {
  if (pf::GetLanguage() == pf::Lang::Traditional) {
    const std::string tc = pf::JoinPath(GetProgramDir(), "tc/organizing.ini");
    if (pf::FileExists(tc)) return tc;
  }
  return pf::JoinPath(GetProgramDir(), "organizing.ini");
}

// The lines of one section of "organizing.ini": per "label,code" item the
// names of the list's entries with that role code, under the label.
template <class Entry>
void RoleLines(CmyWord& w, const char* section, const Entry* head) {
  // The title entry looks like "Host,1;Sponsor,2": with it, everyone whose iType is 1 is printed
  // under "Host:". An item without a comma is skipped.
  const std::string items = GetPrivateProfileString(section, "title", "", OrganizingFile(), 500);
  std::vector<std::string> list;
  SplitString(list, items, ';');
  for (const std::string& item : list) {
    const size_t comma = item.find(',');
    if (comma == std::string::npos) continue;
    const std::string label = item.substr(0, comma);
    const long long code = pf::ParseInt(item.substr(comma + 1));
    // The names are gathered before anything is printed, so a role that nobody holds leaves no
    // bare label behind.
    std::string names;
    for (const Entry* e = head; e; e = e->next)
      if (e->iType == code) names += e->name + " ";
    if (names.empty()) continue;
    Paragraph(w, label + ":");
    w.SetAlignment(0);
    Regular(w);
    w.TypeText(names);
    // Restores the label style for the next role. The first label takes whatever is set on entry,
    // so callers set size 12 and bold before the call.
    Font(w, 12);
    Bold(w);
  }
}

// One participant row: the text typed for it and its team.
struct Entrant {
  // False when the name is NULL. Such a row still carries a team, so the team lists may print a
  // heading for it, but no name.
  bool named = false;
  std::string text;
  std::string team;
};

// Turns a query row into printable text. The leading tab separates names that run on in one
// paragraph, and the female mark is added only for a stored 0, not for a NULL sex.
Entrant ReadEntrant(const DbRecordset& rs, const std::string& nameField,
                    const std::string& troopField) {
  Entrant e;
  const DbValue& name = rs.Value(nameField);
  e.named = !name.IsNull();
  e.text = "\t" + me::Trim(name.AsString());
  const DbValue& sex = rs.Value("sex");
  if (!sex.IsNull() && sex.AsInt64() == 0) e.text += Text(kStrFemale);
  const DbValue& troop = rs.Value(troopField);
  // A NULL team and a stored "--" both become string 272, the text for entrants without a team.
  // This leaves "--" free as the "no team yet" start value of the list writers.
  e.team = troop.IsNull() ? std::string("--") : me::Trim(troop.AsString());
  if (e.team == "--") e.team = pf::LoadStr(272);
  return e;
}

}  // namespace

COfficialProgram::COfficialProgram(CMainDataSever* dm, QWidget* parent)
    : QDialog(parent), dm_(dm) {
  setObjectName("COfficialProgram");
  setWindowTitle(Str(64504));
  auto* lay = new QVBoxLayout(this);
  auto* grid = new QGridLayout;
  lay->addLayout(grid);
  // The position in these arrays is the style number: the captions from 64505 on, the samples, the
  // button ids and the switch in WriteProgramme all rely on the same order 0 to 3.
  const int ids[4] = {1090, 1091, 1108, 1128};
  // What each style's list looks like.
  const QString team = Str(64509), players = Str(64510), staff = Str(64511), members = Str(64512),
                group = Str(64513);
  const QString samples[4] = {players, team + "\n" + players, team + staff + "\n" + players,
                              team + staff + "\n" + group + "\n" + members + players};
  auto* radios = new QButtonGroup(this);
  for (int i = 0; i < 4; ++i) {
    radios_[i] = new QRadioButton(Str(64505 + i), this);
    radios_[i]->setObjectName(QString::number(ids[i]));
    radios->addButton(radios_[i], i);
    grid->addWidget(radios_[i], i, 0);
    auto* sample = new QLabel(samples[i], this);
    grid->addWidget(sample, i, 1);
  }
  auto* box = new QDialogButtonBox(this);
  QPushButton* ok = box->addButton(Str(64501), QDialogButtonBox::AcceptRole);
  QPushButton* cancel = box->addButton(Str(64502), QDialogButtonBox::RejectRole);
  ok->setObjectName("1");
  cancel->setObjectName("2");
  ok->setDefault(true);
  connect(box, &QDialogButtonBox::accepted, this, &COfficialProgram::accept);
  connect(box, &QDialogButtonBox::rejected, this, &QDialog::reject);
  lay->addWidget(box);
  // Needs the four radio buttons, so it comes after they are created.
  ExchangeStyle(true);
}

// Copies the style to the buttons or back. A stored style outside 0 to 3 ticks nothing, and
// reading back with nothing ticked leaves m_nStyle as it was.
void COfficialProgram::ExchangeStyle(bool toDialog) {
  if (toDialog) {
    if (m_nStyle >= 0 && m_nStyle < 4) radios_[m_nStyle]->setChecked(true);
    return;
  }
  for (int i = 0; i < 4; ++i)
    if (radios_[i]->isChecked()) m_nStyle = i;
}

// The style is read first, so it is kept even when the group choice is cancelled. LoadRoots comes
// between the choice and the writing; no group pointer is held across it, because WriteProgramme
// starts again from dm_->GroupHead. The dialog closes only after the booklet has been saved.
void COfficialProgram::OnOK() {
  ExchangeStyle(false);
  if (!dm_) return;
  DataViwe facade;
  if (facade.ShowGroupSele(dm_->GroupHead, dm_->pDateBise, 2) <= 0) return;  // stays open
  dm_->LoadRoots();
  if (BuildProgramme()) QDialog::accept();
}

// The file is named after the event title, as turned into a file name by CreateFileName. Without a
// data manager or system parameters the title counts as empty.
std::string COfficialProgram::ProgrammePath() const {
  const std::string title = dm_ && dm_->pSysParameter ? dm_->pSysParameter->title : std::string();
  return pf::JoinPath(GetDocumentsDir(), CDateBise::CreateFileName(title) + ".docx");
}

// One path serves for saving, for the messages and for opening. An exception thrown while writing
// ends in the same message as a failed save, since both leave `saved` false and their reason in
// `err`; m_sPath changes only after success.
bool COfficialProgram::BuildProgramme() {
  const std::string path = ProgrammePath();
  std::string err;
  bool saved = false;
  try {
    CmyWord w;
    if (!w.Create()) return false;
    WriteProgramme(w);
    saved = w.SaveAs(path, &err);
  } catch (const std::exception& e) {
    err = e.what();
  }
  if (!saved) {
    ui::MessageBox(pf::Format(pf::LoadStr(64503).c_str(), path.c_str(), err.c_str()), "",
                   MB_OK | MB_ICONERROR);
    return false;
  }
  m_sPath = path;
  // Where the booklet went is said, whether or not a word processor opened
  // it, and its folder is offered.
  DocumentOpener& open = WordDocumentOpener();
  // An opener that is not set counts as not opened. This only selects the message: the booklet is
  // on disk by now, so the method returns true either way.
  const bool opened = open && open(path);
  const std::string folder = QFileInfo(QString::fromStdString(path)).absolutePath().toStdString();
  if (ui::MessageBox(pf::Format(pf::LoadStr(opened ? 65072 : 65073).c_str(), path.c_str()), Str(64504).toStdString(),
                     MB_YESNO | MB_ICONINFORMATION) == IDYES &&
      !ui::ShellOpen(folder))
    ui::MessageBox(pf::Format(pf::LoadStr(65071).c_str(), folder.c_str()), "", MB_OK | MB_ICONWARNING);
  return true;
}

// Needs dm_ to be set, which OnOK has checked. The groups are printed in chain order.
void COfficialProgram::WriteProgramme(CmyWord& w) {
  WriteCoverPage(w);
  w.PageBreak();
  WriteCommitteePage(w);
  w.PageBreak();
  Font(w, 15);
  Bold(w);
  w.TypeText(Text(kStrProgramme));
  w.SetAlignment(1);
  CDateBise* db = dm_->pDateBise;
  for (fGroup* g = dm_->GroupHead; g; g = g->next) {
    if (!g->bTroop) continue;
    // A name made up of blanks gets no heading, but its section is still printed.
    if (!WithoutBlanks(g->name).empty()) {
      Font(w, 15);
      Bold(w);
      w.TypeParagraphText(g->name, 2);
      w.SetAlignment(0);
    }
    Font(w, 12);
    Bold(w);
    Paragraph(w, Text(kStrTime));
    w.SetAlignment(0);
    Regular(w);
    w.TypeText(g->time);
    Bold(w);
    Paragraph(w, Text(kStrVenue));
    Regular(w);
    w.TypeText(g->add);
    Bold(w);
    Paragraph(w, Text(kStrMethod));
    Regular(w);
    w.TypeText(pf::Format(Text(kStrMethodText).c_str(), MethodText(*g).c_str(), g->Bout));

    // Places of a knockout come from the bracket and a team match's from its
    // matches: neither has the scoring and ranking of points.
    const bool knockoutOrMatch = IsKnockoutSystem(*g) || g->BpType == 5;
    if (!knockoutOrMatch) {
      Bold(w);
      Paragraph(w, Text(kStrScoring));
      Regular(w);
      w.TypeText(ScoringText(*g));
      Bold(w);
      Paragraph(w, Text(g->ToopType != 0 ? kStrTeamRanking : kStrOwnRanking));
      Regular(w);
      w.TypeText(RankingText(*dm_, *g));
    }

    Bold(w);
    Paragraph(w, Text(knockoutOrMatch ? kStrScheduleShort : kStrSchedule));
    // The heading goes over with its table, which stays whole where a page
    // holds it; a date and time ("2026年12月18日 09:00-12:00") keep one line.
    w.SetKeepWithNext(true);
    w.NewParagraphs(1);
    w.SetKeepWithNext(true);
    // One heading row plus one row per round: 7 rounds need 8 rows, and round 3 stands in row 4.
    w.AddTable(g->Bout + 1, 3);
    w.SetColumnWidths({2, 5, 3});
    w.KeepTableTogether();
    for (int c = 1; c <= 3; ++c) {
      w.FormatCell(1, c, kFace, 12, 0, 0);
      w.TypeText(Part(kStrScheduleHeads, static_cast<size_t>(c - 1)));
      w.SetAlignment(1);
    }
    // Only the first column gets text here. The second is filled from the stored schedule below,
    // and the third stays blank.
    for (int c = 1; c <= 3; ++c) {
      for (int i = 1; i <= g->Bout; ++i) {
        w.FormatCell(i + 1, c, kFace, 12, 0, 0);
        Regular(w);
        if (c == 1) w.TypeText(pf::Format(Text(kStrRound).c_str(), i));
        w.SetAlignment(1);
      }
    }
    DbRecordset rs;
    // "Bout below g->Bout + 1" takes rounds up to and including the last. When there is no
    // database or the query fails, the table keeps its round labels and an empty time column.
    if (db && db->ExctSql("SELECT Mess,Bout FROM BoutParameter WHERE(([Group]=?) AND ([Bout]<?)) "
                          "ORDER BY [Bout]",
                          {g->id, g->Bout + 1}, rs)) {
      // A round's first text counts: a second row of the same round (left by
      // an earlier pairing) with an empty text does not blank it.
      std::vector<bool> written(static_cast<size_t>(std::max<int>(g->Bout, 0)) + 1, false);
      for (bool ok = rs.MoveFirst(); ok && !rs.IsEOF(); ok = rs.MoveNext()) {
        const DbValue& mess = rs.Value("Mess");
        if (mess.IsNull()) continue;
        // A row without a round number is taken as round 1.
        const int b = rs.IsNull("Bout") ? 1 : rs.GetInt("Bout");
        // Round 0 (or below) would land on the header row: it has no row.
        if (b < 1 || b > g->Bout || written[static_cast<size_t>(b)]) continue;
        const std::string text = ScheduleText(mess.AsString());
        if (me::Trim(text).empty()) continue;
        written[static_cast<size_t>(b)] = true;
        // Row b + 1, because the headings occupy row 1.
        w.WriteCell(b + 1, 2, text);
      }
    }
    Regular(w);
    w.MoveDown(5, 1, 0);

    // Style 3 waits until after the loop, since its list runs across all the chosen groups.
    if (m_nStyle != 3) {
      Font(w, 12);
      Bold(w);
      Paragraph(w, Text(kStrEntrantsHead));
      Regular(w);
      switch (m_nStyle) {
        case 0: WriteNameListPlain(w, g->id); break;
        case 1: WriteNameListByTeam(w, g->id); break;
        case 2: WriteNameListWithStaff(w, g->id); break;
        default: break;
      }
    }
  }
  if (m_nStyle == 3) {
    w.NewParagraphs(1);
    Font(w, 15);
    Bold(w);
    w.TypeText(Text(kStrEntrantsTitle));
    w.SetAlignment(1);
    WriteNameListAllGroups(w);
  }
}

void COfficialProgram::WriteCoverPage(CmyWord& w) {
  w.SetLineSpacingRule(1);
  Font(w, 20);
  Bold(w);
  if (dm_->pSysParameter) w.TypeText(dm_->pSysParameter->title);
  w.SetAlignment(1);
  w.NewParagraphs(2);
  Font(w, 55);
  // The cover word is stored as three parts of one string, each set as a paragraph of its own.
  for (size_t i = 0; i < 3; ++i) Paragraph(w, Part(kStrCover, i));
  w.NewParagraphs(2);
  Font(w, 12);
  Bold(w);
  // Without system parameters the list head is null, so RoleLines finds no names and prints no
  // labels.
  RoleLines(w, "Event_partner",
            dm_->pSysParameter ? dm_->pSysParameter->PartnerHead : static_cast<Event_partner*>(nullptr));
}

void COfficialProgram::WriteCommitteePage(CmyWord& w) {
  w.SetLineSpacingRule(1);
  Font(w, 15);
  Bold(w);
  w.TypeText(Text(kStrCommittee));
  w.SetAlignment(1);
  Font(w, 12);
  Bold(w);
  RoleLines(w, "Event_commission",
            dm_->pSysParameter ? dm_->pSysParameter->CommissionHead
                               : static_cast<Event_commission*>(nullptr));
}

// Finds the first roster team with exactly this name and a non-zero `su`, then joins its officials
// with commas: type 0 are leaders, type 1 coaches, higher types are left out, as are members
// marked deleted. Both results are cleared first, so an unknown team yields two empty texts.
void COfficialProgram::GetTeamStaff(const std::string& team, std::string& leaders,
                                    std::string& coaches) {
  leaders.clear();
  coaches.clear();
  if (!dm_->pSysParameter) return;
  for (tRoop* r : dm_->pSysParameter->Roster) {
    if (!r || r->su == 0 || r->name != team) continue;
    for (tRoops* o : r->Members) {
      if (!o || o->bDel) continue;
      std::string& to = o->type == 0 ? leaders : coaches;
      if (o->type > 1) continue;
      if (!to.empty()) to += ",";
      to += o->name;
    }
    return;
  }
}

namespace {

// Sorting by team keeps each team's rows together, which the heading logic of the list writers
// depends on: they print a heading whenever the team changes. A NULL isDel counts as not deleted,
// and the GBK collation has to be known to the database.
const char kGroupRows[] =
    "SELECT name,troop,sex FROM achievement WHERE(([Group]=?) AND ([iType]<>1) AND "
    "(IFNULL([isDel],0)=0)) ORDER BY troop COLLATE GBK,number";

// "\tteam(领队:.. 教练:..)" with the team's officials.
void StaffHeading(CmyWord& w, COfficialProgram& dlg, const std::string& heading,
                  const std::string& team) {
  // Labels are bold and names regular. Only the closing bracket is typed here, so the opening one
  // has to be part of the leaders string. A tab stands in for missing names and keeps a gap
  // between the labels.
  std::string leaders, coaches;
  dlg.GetTeamStaff(team, leaders, coaches);
  Bold(w);
  w.TypeText(heading + Text(kStrLeaders));
  Regular(w);
  w.TypeText(leaders.empty() ? "\t" : leaders);
  Bold(w);
  w.TypeText(Text(kStrCoaches));
  Regular(w);
  w.TypeText(coaches.empty() ? "\t" : coaches);
  Bold(w);
  w.TypeText(")");
}

}  // namespace

// Names run on, separated by the tab that ReadEntrant puts in front of each. The new paragraph
// comes after the query, so a failed query adds nothing.
void COfficialProgram::WriteNameListPlain(CmyWord& w, int groupId) {
  Font(w, 12);
  DbRecordset rs;
  if (!dm_->pDateBise || !dm_->pDateBise->ExctSql(kGroupRows, {groupId}, rs)) return;
  w.NewParagraphs(1);
  for (bool ok = rs.MoveFirst(); ok && !rs.IsEOF(); ok = rs.MoveNext()) {
    const Entrant e = ReadEntrant(rs, "name", "troop");
    if (e.named) w.TypeUnbroken(e.text);
  }
}

// Rows of teams A, A, B give a heading at the first and the third row. Entrants without a team get
// one as well, under the text of string 272.
void COfficialProgram::WriteNameListByTeam(CmyWord& w, int groupId) {
  Font(w, 12);
  Regular(w);
  DbRecordset rs;
  if (!dm_->pDateBise || !dm_->pDateBise->ExctSql(kGroupRows, {groupId}, rs)) return;
  std::string last = "--";
  for (bool ok = rs.MoveFirst(); ok && !rs.IsEOF(); ok = rs.MoveNext()) {
    const Entrant e = ReadEntrant(rs, "name", "troop");
    if (e.team != last) {
      last = e.team;
      Bold(w);
      Paragraph(w, "\t" + e.team + ":");
      // A club's heading goes over with its names, never alone at a page foot.
      w.SetKeepWithNext(true);
      w.NewParagraphs(1);
      Regular(w);
    }
    if (e.named) w.TypeUnbroken(e.text);
  }
}

// Like the list by team, but each heading also names the officials. Entrants without a team have
// none, so string 272 gets no heading here.
void COfficialProgram::WriteNameListWithStaff(CmyWord& w, int groupId) {
  Font(w, 12);
  Regular(w);
  DbRecordset rs;
  if (!dm_->pDateBise || !dm_->pDateBise->ExctSql(kGroupRows, {groupId}, rs)) return;
  const std::string& individual = pf::LoadStr(272);
  std::string last = "--";
  for (bool ok = rs.MoveFirst(); ok && !rs.IsEOF(); ok = rs.MoveNext()) {
    const Entrant e = ReadEntrant(rs, "name", "troop");
    if (e.team != last && e.team != individual) {
      w.NewParagraphs(1);
      StaffHeading(w, *this, "\t" + e.team, e.team);
      w.SetKeepWithNext(true);
      last = e.team;
      w.NewParagraphs(1);
      Regular(w);
    }
    if (e.named) w.TypeUnbroken(e.text);
  }
}

// Rows come sorted by team, then group, then number, and headings are printed on two levels. Team
// A in groups U10 and U12 followed by team B in U12 prints A, U10, U12, B, U12.
void COfficialProgram::WriteNameListAllGroups(CmyWord& w) {
  Font(w, 12);
  Regular(w);
  w.NewParagraphs(1);
  DbRecordset rs;
  if (!dm_->pDateBise ||
      !dm_->pDateBise->ExctSql(
          "SELECT achievement.troop AS troop, [Group].name AS Gname, achievement.name AS name, "
          "achievement.sex AS sex FROM achievement INNER JOIN [Group] ON "
          "achievement.[Group]=[Group].id WHERE ((achievement.iType<>1) AND "
          "(IFNULL(achievement.isDel,0)=0) AND ([Group].bTroop<>0)) ORDER BY achievement.troop "
          "COLLATE GBK, [Group].name COLLATE GBK, achievement.number",
          rs))
    return;
  const std::string& individual = pf::LoadStr(272);
  // `entrants` counts printed names and `teams` counts team headings, so entrants without a team
  // add to the first number only.
  int entrants = 0;
  int teams = 0;
  std::string lastTeam = "--";
  std::string lastGroup = "&$";
  for (bool ok = rs.MoveFirst(); ok && !rs.IsEOF(); ok = rs.MoveNext()) {
    const Entrant e = ReadEntrant(rs, "name", "troop");
    if (e.team != lastTeam && e.team != individual) {
      w.NewParagraphs(1);
      StaffHeading(w, *this, e.team, e.team);
      w.SetKeepWithNext(true);
      // The title before this list is centred. Until the first name has been printed, each heading
      // sets the alignment back, and the first name does so too.
      if (entrants == 0) w.SetAlignment(0);
      Regular(w);
      lastTeam = e.team;
      ++teams;
      // Forgets the group on a team change; otherwise B's players would follow without their group
      // heading when A's last group has the same name.
      lastGroup = "&$";
    }
    const std::string group = rs.GetString("Gname");
    if (group != lastGroup) {
      lastGroup = group;
      if (!group.empty()) {
        w.NewParagraphs(1);
        Bold(w);
        w.TypeText("\t" + group + ":");
        w.SetKeepWithNext(true);
        if (entrants == 0) w.SetAlignment(0);
      }
      // Also runs for a group without a name, so its players still start on a new line.
      w.NewParagraphs(1);
      Regular(w);
    }
    if (e.named) {
      w.TypeUnbroken(e.text);
      if (entrants == 0) w.SetAlignment(0);
      ++entrants;
    }
  }
  // The closing total, such as 42 entrants and 5 teams, is left out when no name was printed.
  if (entrants > 0) {
    Paragraph(w, pf::Format(Text(kStrEntrantCount).c_str(), entrants, teams));
    w.SetAlignment(2);
  }
}

void CMainDataSever::ShowOfficialProgram() {
  COfficialProgram dlg(this, nullptr);
  dlg.exec();
}
