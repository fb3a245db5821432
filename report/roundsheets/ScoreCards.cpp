// The game score cards of one round: one card per table in individual
// groups, one per board of each team match, one per deal of a Howell table.
// The layout is the template's; the object only fills fields.
#include "matchedit/MainDataSever.h"
#include "platform/format.h"
#include "report/RoundSheets.h"
#include "report/helpers.h"
#include "sheet_util.h"

namespace {
// Indexes of the field-name list (string 207).
enum {
  // Fills one record per score card of the chosen round. OnReportInitialize binds the fields by
  // their place in the name list, and OnReportFetchRecord relies on those bindings. The fetch
  // picks the two side words, indexes the round's seating and walks the tables from 1 until one is
  // missing. Depending on the team type and BpType, a table yields a single card, one card per
  // deal with joined member names, or one card per pair of opposing members.
  kTable, kName, kNumber, kTeam, kLevel, kPoints, kSide, kResult,
  // The second side repeats kName to kSide in the same order, so adding kOName - kName, which is
  // 7, turns a first-side index into its opponent's: kPoints 5 becomes kOPoints 12. Both runs have
  // to change together.
  kOName, kONumber, kOTeam, kOLevel, kOPoints, kOSide, kRemark
};
}  // namespace

void CReportEventBoutDzbCard::OnReportInitialize() {
  rpt::Recordset& rs = *m_pReport->GetDetailGrid()->GetRecordset();
  const std::vector<std::string> F = sheet::List(207, ';');
  for (int i = 0; i < kFields; ++i) m_F[i] = rp::TemplateField(*m_pReport, 207, ';', sheet::At(F, static_cast<size_t>(i)));
  // These two fields are bound only for BpType 6, the same condition under which the fetch writes
  // to them.
  if (m_pGroup && m_pGroup->BpType == 6) {
    m_pSerial = sheet::FieldOrAdd(rs, "SerialNumber", rpt::kInteger);
    m_pPkPf = sheet::FieldOrAdd(rs, "PK_Pf", rpt::kText);
  }
  m_pHttp = sheet::FieldOrAdd(rs, "Http", rpt::kText);
}

std::string CReportEventBoutDzbCard::RefereeLink(int table) const {
  return rp::MobileSiteBase() + pf::Format("referee-client?event_id=%d&group_id=%d&seat_num=%d&seat_num1=%d",
                                           m_nPlatformEventId, m_nPlatformGroupId, table, 0);
}

void CReportEventBoutDzbCard::OnReportFetchRecord() {
  const std::vector<std::string> R = sheet::List(63, ',');
  auto r = [&R](int i) { return sheet::At(R, static_cast<size_t>(i)); };
  std::string l1, l2;
  // m_nXhIco decides which word belongs to the first and which to the second side. Value 3 has no
  // case and lands in the default, where both words stay empty unless the group has BpType 6 or
  // ToopType 2.
  switch (m_nXhIco) {
    case 0: l1 = r(0), l2 = r(2); break;
    case 1: l1 = r(1), l2 = r(0); break;
    case 2: l1 = r(2), l2 = r(0); break;
    case 4: l1 = r(5), l2 = r(6); break;
    case 5: l1 = r(6), l2 = r(5); break;
    default:
      if ((m_pGroup && m_pGroup->BpType == 6) || (m_pGroup && m_pGroup->ToopType == 2)) l1 = r(7), l2 = r(8);
      break;
  }
  const int bpType = m_pGroup ? m_pGroup->BpType : 0;
  rpt::Recordset& rs = *m_pReport->GetDetailGrid()->GetRecordset();
  rp::RoundSeating seats;
  // Only this round is indexed, yet the points still add up the earlier rounds, because Build
  // walks the whole chain.
  seats.Build(m_pPlayHead, m_nBout, m_nBout);

  for (int t = 1;; ++t) {
    const rp::SeatPair* pair = seats.At(m_nBout, t);
    if (!pair) break;
    const rp::SeatSide& A = pair->first;
    const rp::SeatSide& B = pair->second;
    if (m_nTeamType == 0 || m_nTeamType == 5) {
      rs.Append();
      m_F[kTable]->SetAsInteger(t);
      m_pHttp->SetAsString(RefereeLink(t));
      for (int h = 0; h < 2; ++h) {
        const rp::SeatSide& s = h == 0 ? A : B;
        // With a side missing, its fields stay unset and the card is still posted.
        if (!s.who) continue;
        const int o = h == 0 ? 0 : kOName - kName;
        m_F[kName + o]->SetAsString(s.who->name);
        if (m_nTeamType == 5) m_F[kNumber + o]->SetAsString(PlayerNumberLabel(m_pMemberHead, s.who));
        else m_F[kNumber + o]->SetAsInteger(s.who->number);
        m_F[kTeam + o]->SetAsString(s.who->troop);
        m_F[kLevel + o]->SetAsString(s.who->RRating);
        m_F[kPoints + o]->SetAsFloat(s.points);
        m_F[kSide + o]->SetAsString(h == 0 ? l1 : l2);
      }
      // The handicap compares two marks, so a table with one side gets no remark.
      if (A.who && B.who) {
        const std::string h = rp::HandicapText(sheet::MarkOf(A.who), sheet::MarkOf(B.who), m_nMaxRzs);
        if (!h.empty()) m_F[kRemark]->SetAsString(h);
      }
      rs.Post();
      continue;
    }

    diskplaer* ca = A.who ? ChainPlayersBySeat(A.who, m_nBout) : nullptr;
    diskplaer* cb = B.who ? ChainPlayersBySeat(B.who, m_nBout) : nullptr;
    // The guard frees both chains at the end of the table's pass, including the early continue of
    // the deal branch. It keeps the heads, since a and b further down are moved along the chains.
    struct Free {
      diskplaer *a, *b;
      ~Free() { FreeSeatChain(a), FreeSeatChain(b); }
    } free{ca, cb};
    if (bpType == 6) {
      // The pair sitting out alone plays no deal: no card for its table.
      if (!A.who || !B.who) continue;
      const Rival* setRec = A.rec;
      const int D = (m_pGroup ? m_pGroup->Match.pkScore : 0) + 1;
      // The deal numbers run on from set to set. With pkScore 3 a set has D = 4 deals, so a record
      // whose warning is 2 starts at (2 - 1) * 4 + 1 = 5 and its cards take deals 5 to 8. Without
      // a record the first set is assumed.
      int k = ((setRec ? setRec->warning : 1) - 1) * D + 1;
      auto names = [](diskplaer* c) {
        std::string s;
        for (; c; c = c->next) s += (s.empty() ? "" : ",") + c->pPlayer->name;
        return s;
      };
      const std::string na = names(ca), nb = names(cb);
      for (int j = 1; j <= D; ++j) {
        rs.Append();
        m_F[kTable]->SetAsInteger(t);
        if (A.who) {
          m_F[kNumber]->SetAsInteger(A.who->number);
          m_F[kTeam]->SetAsString(A.who->name);
          m_F[kName]->SetAsString(na);
        }
        if (B.who) {
          m_F[kONumber]->SetAsInteger(B.who->number);
          m_F[kOTeam]->SetAsString(B.who->name);
          m_F[kOName]->SetAsString(nb);
        }
        m_pSerial->SetAsInteger(j);
        m_pPkPf->SetAsString(m_pDataSever ? m_pDataSever->Pk_pjToChr(k) : std::string());
        ++k;
        rs.Post();
      }
      continue;
    }
    diskplaer* a = ca;
    diskplaer* b = cb;
    // The longer chain sets the number of cards up to m_nBoards; once the shorter one runs out,
    // its side stays blank.
    for (int k = 0; k < m_nBoards && (a || b); ++k) {
      rs.Append();
      m_F[kTable]->SetAsInteger(t);
      for (int h = 0; h < 2; ++h) {
        // A reference to the pointer, so that the step to the next member at the end moves a or b
        // itself.
        diskplaer*& m = h == 0 ? a : b;
        if (!m) continue;
        const rp::SeatSide& team = h == 0 ? A : B;
        const int o = h == 0 ? 0 : kOName - kName;
        // A member without a record of the round is named without the mark.
        const bool star = m_nXhIco != 3 && m->pRival && m->pRival->order == 0;
        m_F[kName + o]->SetAsString((star ? "*" : "") + m->pPlayer->name);
        // Number and points come from the team, while name and troop are the member's own.
        m_F[kNumber + o]->SetAsInteger(team.who->number);
        m_F[kTeam + o]->SetAsString(m->pPlayer->troop);
        m_F[kPoints + o]->SetAsFloat(team.points);
        m_F[kSide + o]->SetAsString(h == 0 ? l1 : l2);
        m = m->next;
      }
      rs.Post();
    }
  }
}
