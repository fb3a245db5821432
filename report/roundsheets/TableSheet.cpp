// The table sheet of a whole schedule: one row per table of every round,
// columns built at run time from the dialog's options.
#include "platform/format.h"
#include "platform/strings.h"
#include "report/RoundSheets.h"
#include "report/helpers.h"
#include "sheet_util.h"

namespace {
// Indexes of the field-name list (string 209).
enum {
  // Lays out and fills a schedule sheet with one record per occupied table. OnReportInitialize
  // binds the fields, discards the template's columns and builds new ones from the option flags;
  // OnReportFetchRecord then indexes the rounds 1 to m_nRounds once and writes both sides, the
  // result and the handicap of each table through those bindings. OnExportEnd makes the report
  // header and footer visible again.
  kRound, kTable, kName, kSex, kNumber, kTeam, kLevel, kPoints, kBalance, kResult,
  // kOName to kOBalance mirror kName to kBalance at a distance of 8, which the fetch uses to reach
  // the second side. kId and kOId lie outside that pattern and are chosen by hand.
  kOName, kOSex, kONumber, kOTeam, kOLevel, kOPoints, kOBalance, kRemark, kId, kOId
};
}  // namespace

void CReportEventBoutDzbXh::OnReportInitialize() {
  rpt::Ref<rpt::DetailGrid> grid = m_pReport->GetDetailGrid();
  grid->titleSection.setting = 2;
  grid->setting = 7;
  rpt::Recordset& rs = *grid->GetRecordset();
  const std::vector<std::string> N = sheet::List(209, ';');
  const std::vector<std::string> T = sheet::List(210, ';');
  const std::vector<std::string> R = sheet::List(63, ',');
  auto n = [&N](int i) { return sheet::At(N, static_cast<size_t>(i)); };
  auto t = [&T](int i) { return sheet::At(T, static_cast<size_t>(i)); };
  auto r = [&R](int i) { return sheet::At(R, static_cast<size_t>(i)); };

  // These fields are looked up and not added, so the template has to supply the ones the fetch
  // writes to; the fields bound below are created when it lacks them.
  for (int i = 0; i <= kRemark; ++i) m_N[i] = rs.FieldByName(n(i));
  m_N[kId] = sheet::FieldOrAdd(rs, n(kId), rpt::kText);
  m_N[kOId] = sheet::FieldOrAdd(rs, n(kOId), rpt::kText);
  m_pNative = sheet::FieldOrAdd(rs, "Native", rpt::kText);
  m_pNativeDs = sheet::FieldOrAdd(rs, "Native_ds", rpt::kText);
  if (m_bReferee) m_pReferee = sheet::FieldOrAdd(rs, "sReferee", rpt::kText);

  grid->RemoveAllColumns();
  grid->RemoveAllTitleGroups();
  sheet::Columns c{*grid, nullptr};
  // Below 3 the sheet has a heading group for either side. From 3 on no group is opened and the
  // columns stand on their own.
  const bool side = m_nXhIco < 3;
  auto add = [&](const std::string& name, const std::string& heading, const std::string& field, double width,
                 int wrap, bool under) {
    rpt::Column& col = c.Add(name, heading, field, width, under && side);
    if (wrap == 1) col.titleCell.SetFlag(1, 1);
    if (wrap == 2) col.contentCell.SetFlag(1, 1);
  };
  const int title = 1, content = 2, none = 0;
  add(n(kRound), t(0), n(kRound), 1.0, title, false);
  add(n(kTable), t(1), n(kTable), 1.0, title, false);
  if (side) c.Group(r(3), r(m_nXhIco));
  // The second side's columns run in the reverse order of the first's, so the sheet is symmetrical
  // around the result. m_nNumberShow 0 puts the numbers at the outer ends, 1 puts them next to the
  // points.
  if (m_bNumber && m_nNumberShow == 0) add(n(kNumber), t(2), n(kNumber), 1.0, title, true);
  if (m_bTroop) add(n(kTeam), t(3), n(kTeam), 3.0, content, true);
  add(n(kName), m_bTeamRows ? t(3) : t(4), n(kName), 2.0, content, true);
  if (m_bSex) add(n(kSex), t(5), n(kSex), 1.0, none, true);
  if (m_bIDNumber) add(n(kId), t(13), n(kId), 2.0, title, true);
  if (m_bLeveli) add(n(kLevel), t(6), n(kLevel), 1.77, title, true);
  if (m_bRemark) add("Native", t(11), "Native", 2.0, title, true);
  if (m_bNumber && m_nNumberShow == 1) add(n(kNumber), t(2), n(kNumber), 1.0, title, true);
  add(n(kPoints), t(7), n(kPoints), 1.0, title, true);
  // Signature mode 2 gives either side its own column, and mode 1 further down adds a single one
  // after both sides. The second side's column shares the heading t(8) but needs t(10) as a name
  // of its own.
  if (m_nSignture == 2) add(t(8), t(8), t(8), 2.3, title, true);
  add(n(kResult), t(9), n(kResult), 2.0, title, false);
  // The opposite word of the first group: m_nXhIco 0 gives r(0) against r(2), while 1 and 2 put
  // r(0) on the second side.
  if (side) c.Group(r(4), m_nXhIco == 0 ? r(2) : r(0));
  if (m_nSignture == 2) add(t(10), t(8), t(10), 2.3, title, true);
  add(n(kOPoints), t(7), n(kOPoints), 1.0, title, true);
  if (m_bNumber && m_nNumberShow == 1) add(n(kONumber), t(2), n(kONumber), 1.0, title, true);
  if (m_bRemark) add("Native_ds", t(11), "Native_ds", 2.0, title, true);
  if (m_bLeveli) add(n(kOLevel), t(6), n(kOLevel), 1.77, title, true);
  if (m_bIDNumber) add(n(kOId), t(13), n(kOId), 2.0, title, true);
  if (m_bSex) add(n(kOSex), t(5), n(kOSex), 1.0, none, true);
  add(n(kOName), m_bTeamRows ? t(3) : t(4), n(kOName), 2.0, content, true);
  if (m_bTroop) add(n(kOTeam), t(3), n(kOTeam), 3.0, content, true);
  if (m_bNumber && m_nNumberShow == 0) add(n(kONumber), t(2), n(kONumber), 1.0, title, true);
  if (m_nSignture == 1) add(t(12), t(12), t(12), 2.3, title, false);
  if (m_bReferee) add("sReferee", t(14), "sReferee", 2.3, title, false);
}

void CReportEventBoutDzbXh::OnReportFetchRecord() {
  const std::vector<std::string> S = sheet::List(201, ',');
  const std::vector<std::string> B = sheet::List(212, ',');
  rpt::Recordset& rs = *m_pReport->GetDetailGrid()->GetRecordset();
  rp::RoundSeating seats;
  // One index serves the whole schedule; an entry keeps the points as they stood before its own
  // round, so earlier rows don't show later scores.
  seats.Build(m_pPlayHead, 1, m_nRounds);
  const std::string tableFmt = pf::LoadStr(211);

  for (int round = 1; round <= m_nRounds; ++round) {
    for (int t = 1;; ++t) {
      const rp::SeatPair* pair = seats.At(round, t);
      // The first missing table ends the round, and a round without tables adds no record.
      if (!pair) break;
      rs.Append();
      m_N[kRound]->SetAsInteger(round);
      m_N[kTable]->SetAsString(pf::Format(tableFmt.c_str(), t));
      for (int h = 0; h < 2; ++h) {
        const rp::SeatSide& s = h == 0 ? pair->first : pair->second;
        if (!s.who) continue;
        const player* p = s.who;
        const int o = h == 0 ? 0 : kOName - kName;
        m_N[kName + o]->SetAsString(p->name);
        m_N[kSex + o]->SetAsString(sheet::At(S, p->sex != 0 ? 0 : 1));
        // The two id fields are not 8 apart, so the offset can't be used here.
        m_N[h == 0 ? kId : kOId]->SetAsString(p->IDNumber);
        if (m_nTeamType == 5) m_N[kNumber + o]->SetAsString(PlayerNumberLabel(m_pMemberHead, s.who));
        else m_N[kNumber + o]->SetAsInteger(p->number);
        m_N[kTeam + o]->SetAsString(p->troop);
        (h == 0 ? m_pNative : m_pNativeDs)->SetAsString(p->Native);
        m_N[kLevel + o]->SetAsString(p->RRating);
        m_N[kPoints + o]->SetAsFloat(s.points);
        // The colour count includes the round shown: after orders 0, 1 and 0 it is 1 and picks
        // entry 0. A negative count picks entry 1 and an even one entry 2.
        m_N[kBalance + o]->SetAsString(sheet::At(B, s.colour > 0 ? 0 : s.colour < 0 ? 1 : 2));
      }
      const Rival* a = pair->first.who ? pair->first.rec : nullptr;
      const Rival* b = pair->second.who ? pair->second.rec : nullptr;
      if (m_nResultShow == 0) {
        std::string words;
        if (a && b) {
          words = rp::PairResultWords(a->result, b->result);
        } else if (a) {
          words = rp::ByeResultWords(a->result);
        } else if (b && b->result <= 4) {
          // Only the second side: its result read from the first side's view.
          static const int kMirror[] = {0, 2, 1, 3, 1};
          // A second side with result 1 becomes 2 from the first side's view and prints w[1]. The
          // limit of 4 above keeps the index inside the five entries, so a result of 6 prints
          // nothing.
          words = rp::ByeResultWords(kMirror[b->result]);
        }
        if (!words.empty()) m_N[kResult]->SetAsString(words);
      } else {
        // A missing second side leaves nothing after the colon, so a lone win of one point prints
        // "1:".
        m_N[kResult]->SetAsString(sheet::ResultScores(a, b, false));
      }
      if (pair->first.who && pair->second.who) {
        const std::string hc =
            rp::HandicapText(sheet::MarkOf(pair->first.who), sheet::MarkOf(pair->second.who), m_nMaxRzs);
        if (!hc.empty()) m_N[kRemark]->SetAsString(hc);
      }
      rs.Post();
    }
  }
}

void CReportEventBoutDzbXh::OnExportEnd(rpt::ExportOption&) {
  if (!m_pReport) return;
  for (const char* name : {"ReportHeader1", "ReportFooter1"})
    if (rpt::Ref<rpt::Section> s = m_pReport->SectionByName(name)) s->SetVisible(true);
}
