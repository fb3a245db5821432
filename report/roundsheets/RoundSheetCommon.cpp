// What the three round sheets share: the seating index of a range of rounds
// and the result and handicap texts.
#include <algorithm>

#include "platform/format.h"
#include "platform/strings.h"
#include "report/RoundSheets.h"
#include "sheet_util.h"

namespace rp {

// Indexes a range of rounds by table and turns result and handicap codes into texts. Build walks
// the player list and the round records of each player, storing player, points and colour count on
// one side of a pair; At reads a pair back, so Build has to run first. The text functions pick
// words from lists of the string table and give an empty text when the list is too short or no
// wording fits. The sheet namespace adds small helpers for lists, fields and columns.
void RoundSeating::Build(player* head, int fromRound, int toRound) {
  from_ = fromRound;
  rounds_.assign(static_cast<size_t>(std::max(0, toRound - fromRound + 1)), {});
  for (player* p = head; p; p = p->next) {
    if (!p->RivalHead) continue;
    // Points start from the first record's integral, and a round's score is added only after its
    // entry is stored, so an entry holds the standing before its round. From 0 with scores 1 and
    // 0.5, the third record shows 1.5.
    float points = p->RivalHead->integral;
    int colour = 0;
    for (Rival* r = p->RivalHead; r; r = r->next) {
      // Unlike the points, the count already includes the current round when it is stored. Records
      // before fromRound count too.
      colour += r->order == 0 ? 1 : -1;
      if (r->Bout >= fromRound && r->Bout <= toRound && r->Seat >= 1) {
        auto& tables = rounds_[static_cast<size_t>(r->Bout - fromRound)];
        // Seats arrive in player order, so the row grows to the highest seat met so far and a seat
        // not filled yet stays an empty pair.
        if (tables.size() < static_cast<size_t>(r->Seat)) tables.resize(static_cast<size_t>(r->Seat));
        SeatSide& s = r->order == 0 ? tables[static_cast<size_t>(r->Seat - 1)].first
                                    : tables[static_cast<size_t>(r->Seat - 1)].second;
        s = SeatSide{p, r, points, colour};
      }
      points += r->score;
    }
  }
}

const SeatPair* RoundSeating::At(int r, int t) const {
  if (r < from_ || t < 1) return nullptr;
  const size_t ri = static_cast<size_t>(r - from_);
  if (ri >= rounds_.size() || static_cast<size_t>(t) > rounds_[ri].size()) return nullptr;
  const SeatPair& p = rounds_[ri][static_cast<size_t>(t - 1)];
  // An empty pair reads as null just like a seat past the end, and callers end their table loop on
  // null. The pointer leads into rounds_ and dies with the next Build.
  return p.Empty() ? nullptr : &p;
}

std::string HandicapText(int firstMark, int secondMark, int maxRzs) {
  const std::vector<std::string> h = sheet::List(214, ';');
  if (h.size() < 3 || firstMark > secondMark) return {};
  if (firstMark == secondMark) return h[2];
  int d = secondMark - firstMark;
  if (d == 1) return h[1];
  // With marks 2 and 14 and a limit of 9, the difference 12 prints as 9; a limit of 0 leaves it
  // uncapped.
  if (maxRzs > 0 && d > maxRzs) d = maxRzs;
  return pf::Format(h[0].c_str(), d);
}

std::string PairResultWords(int a, int b) {
  const std::vector<std::string> w = sheet::List(213, ',');
  if (w.size() < 9) return {};
  auto forfeit = [](int c) { return c == 4 || c == 6; };
  if (a == 1 && b == 2) return w[0];
  if (a == 2 && b == 1) return w[1];
  if (a == 3 && b == 3) return w[2];
  if (a == 1 && b == 1) return w[3];
  if (a == 2 && b == 2) return w[4];
  if (forfeit(a) && forfeit(b)) return w[5];
  if (forfeit(a) && b == 1) return w[6];
  if (a == 1 && forfeit(b)) return w[7];
  if (a == 0 && b == 0) return w[8];
  return {};
}

std::string ByeResultWords(int a) {
  const std::vector<std::string> w = sheet::List(213, ',');
  if (w.size() < 9) return {};
  switch (a) {
    case 0: return w[8];
    case 1: return w[0];
    case 2: return w[1];
    case 3: return w[2];
    case 4: return w[1];
    default: return {};
  }
}

// The %g form drops trailing zeros: 1.0 prints as "1" and 0.5 as "0.5".
std::string ScoreText(double v) { return pf::Format("%g", v); }

}  // namespace rp

namespace sheet {

std::vector<std::string> List(int id, char sep) {
  std::vector<std::string> out;
  SplitString(out, pf::LoadStr(id), sep);
  return out;
}

std::string At(const std::vector<std::string>& l, size_t i) { return i < l.size() ? l[i] : std::string(); }

int MarkOf(const player* p) { return p && p->pLevel ? p->pLevel->Mark : 0; }

rpt::Ref<rpt::Field> FieldOrAdd(rpt::Recordset& rs, const std::string& name, int type) {
  if (rpt::Ref<rpt::Field> f = rs.FieldByName(name)) return f;
  return rs.AddField(name, type);
}

std::string ResultScores(const Rival* a, const Rival* b, bool byeDash) {
  std::string s = ":";
  if (a && a->result == 6) s = "-:";
  else if (a && a->result != 0) s = rp::ScoreText(a->score) + ":";
  if (b) {
    if (b->result == 6) s += "-";
    else if (b->result != 0) s += rp::ScoreText(b->score);
  } else if (byeDash) {
    s += "-";
  }
  return s;
}

void Columns::Center(rpt::Column& c) {
  c.titleCell.SetTextAlign(rpt::kAlignCenter);
  c.contentCell.SetTextAlign(rpt::kAlignCenter);
}

rpt::Column& Columns::Add(const std::string& name, const std::string& heading, const std::string& field,
                          double width, bool under) {
  rpt::Ref<rpt::Column> c = grid.AddColumn(name, heading, field, width);
  Center(*c);
  // Without a preceding Group call there is no current group, and the column stands alone even
  // when `under` is set.
  if (under && current) current->AddColumn(name);
  return *c;
}

void Columns::Group(const std::string& name, const std::string& heading) {
  current = grid.AddTitleGroup(name, heading);
  current->cell.SetTextAlign(rpt::kAlignCenter);
}

void Columns::Merge(const std::string& column, const std::string& byField) {
  rpt::Ref<rpt::Group> g = grid.AddGroup();
  g->byField = byField;
  g->header.height = 0;
  g->footer.height = 0;
  g->header.spanFlag = 1;
  g->header.setting = 3;
  g->header.spanColumn = column;
}

}  // namespace sheet
