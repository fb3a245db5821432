#pragma once
// The standings reports of the results-table dialog: the results table
// (CReportEvent1), the ranking table (CReportEventRank) and the round-robin
// cross table (CReportEventXhs). They share the vocabulary of standings
// fields (names, what each shows, the criterion codes of a group's ranking
// list and the column each adds), the members the dialog hands them and the
// export handlers.
#include <array>
#include <functional>
#include <map>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include "matchedit/levels.h"
#include "matchedit/listex.h"
#include "matchedit/player.h"
#include "report/ReportEvent.h"
#include "report/helpers.h"

class CMainDataSever;

namespace rp::standings {

// Strings of the vocabulary.
inline constexpr int kStrTitles = 199, kStrCriteria = 200, kStrSexes = 201, kStrRoundTitle = 202,
                     kStrCrossTitles = 220, kStrCrossBlock = 221, kStrCycle = 222, kStrPersonal = 272,
                     kStrClub = 278, kStrWords = 284, kStrPublishRound = 285, kStrDecrMethods = 62534,
                     kStrBureau = 64993, kStrRoundsAndPlaces = 70900, kStrPlace = 70901;
inline constexpr int kNotRanked = 32767;

// The items of a criterion list, each the text before a ';'. A last item
// without its ';' counts as an item too.
RP_API std::vector<std::string> CriterionItems(const std::string& list);
// The value of an item's leading decimal digits; 0 when it has none.
RP_API int LeadingNumber(const std::string& item);
// Whether an item selects criterion `code`: the item equals the code's title
// (item `code` of `titles`, string 200) or its leading number equals the code.
RP_API bool ItemSelects(const std::string& item, const std::vector<std::string>& titles, int code);
// Whether `needle` occurs in `list` after its first character.
RP_API bool OccursAfterStart(const std::string& list, const std::string& needle);
// The name of a group's progressive method (string 62534 by bDecrType, plus
// one for bDecrMethod).
RP_API std::string DecrMethodName(int bDecrType, int bDecrMethod);
// A text for one cell of a ';'-separated row: every ';' becomes the
// full-width "；" so the text cannot split its cell.
RP_API std::string CellSafe(const std::string& text);
// The shortest form of a float ("%g").
RP_API std::string G(double v);
// Whether a round record is a bye (or an unplayed game awarded) that was
// scored: its points count in the totals, so a sheet shows them even
// where there is no table or opponent to show. A knockout's sit-out is one.
RP_API bool ScoredBye(const Rival& r);
// Whether a deal of a card table was left undecided: neither side's round
// row has a result (the table cleared, or stored with the deal open) and
// neither game row a winner. The scorer counts no such deal, so a sheet
// shows nothing for it either.
RP_API bool DealUndecided(const Rival& a, const Rival& b, const RivalScore* x, const RivalScore* y);
// The standings sheets' column look: title and content centred; the title's
// cell flags too unless `plainTitle`.
RP_API void CenterColumn(rpt::Column& c, bool plainTitle = false);
// A mark or sign followed by a text.
inline std::string Cat(const char* a, const std::string& b) {
  std::string s(a);
  s += b;
  return s;
}

// The first other entrant of `list` that has a round record of the same
// round and table as `r`; null for none. Indexes built once per report make
// it a lookup. The records sit in one array grouped by (round, table), in list
// order within a group; beside it every entrant's own seated records, one
// entrant after another, carry their opponent already found, so the rounds of
// one entrant read a few neighbouring records however large the list is and
// wherever its entrants and records lie in memory.
class RP_API OpponentIndex {
 public:
  OpponentIndex() = default;
  explicit OpponentIndex(player* list) { Build(list); }
  void Build(player* list);
  player* Find(const player* self, const Rival* r) const { return Opponent(self, r).p; }
  // Whether any other entrant shares the game of `r`.
  bool Shared(const player* self, const Rival* r) const { return Find(self, r) != nullptr; }
  // The first other entrant with a record of round `bout` at table `seat`,
  // with that record and the entrant's start number as it was indexed; null
  // and 0 for none (tables below 1 seat nobody). The number comes with the
  // record, so a table of opponents' numbers never reads the opponents.
  struct Seated {
    player* p = nullptr;
    Rival* r = nullptr;
    int number = 0;
  };
  Seated At(const player* self, int bout, int seat) const;
  // At(self, r->Bout, r->Seat); read from the entrant's own records when `r`
  // is one of them.
  Seated Opponent(const player* self, const Rival* r) const;
  // Opponent(self, r) of every seated record r of the entrant, in list
  // order, in one walk of its own records.
  void ForEachOpponent(const player* self, const std::function<void(const Rival*, const Seated&)>& each) const;

 private:
  // The records of the group of (round, table): [first, last) of seated_.
  std::pair<size_t, size_t> Group(int bout, int seat) const;

  // Round and table numbers a group of records is known by.
  struct Key {
    int bout, seat;
    bool operator<(const Key& o) const { return bout != o.bout ? bout < o.bout : seat < o.seat; }
    bool operator==(const Key& o) const { return bout == o.bout && seat == o.seat; }
  };
  // The seated records, grouped by (round, table).
  std::vector<Seated> seated_;
  // Rounds firstBout_.. with tables 1..seats_: the group of (bout, seat)
  // starts at starts_[(bout - firstBout_) * seats_ + seat - 1] and ends where
  // the next one starts.
  int firstBout_ = 0, lastBout_ = -1, seats_ = 0;
  std::vector<unsigned> starts_;
  // Instead of starts_ when the numbers are too scattered for a table of every
  // round and table: the key of each record of seated_, in the same order.
  std::vector<Key> keys_;
  // Every seated record in list order with its opponent; each entrant's
  // records [first, last) of them.
  struct Met {
    const Rival* r;
    Seated opponent;
  };
  std::vector<Met> met_;
  std::unordered_map<const player*, std::pair<size_t, size_t>> own_;
};

// One side of a card-game table: the pair's record and its round row.
struct TableSide {
  player* p = nullptr;
  Rival* r = nullptr;
};
// The two sides (row order 0 and 1) of every (round, table) with rounds
// 1..`lastRound` and tables 1..`tables`, from one walk of `pairs`: a pair's
// first row of a round and table counts, and the last pair of the list
// seated on a side wins.
using TableSides = std::map<std::pair<int, int>, std::array<TableSide, 2>>;
RP_API TableSides SeatedSides(player* pairs, int lastRound, int tables);

}  // namespace rp::standings

// What the three standings reports share: the members the dialog sets, the
// field references by name (a template that lacks a field leaves it unbound
// and it is skipped), the standings values and the grade title of a record.
class RP_API CStandingsEvent : public CGridppReportEventImpl {
 public:
  CMainDataSever* m_pDataSever = nullptr;
  int m_Bout = 0;
  int m_doneBout = 0;
  short m_BpType = 0;
  int m_bGmcType = 0;
  int m_bPtf = 0;
  std::string m_sPtfFormat;
  unsigned char m_bSumScore = 0;
  int m_bSeparateRanking = 0;
  short m_ifbjb = 0;
  player* m_pPlayerHead = nullptr;
  int m_PlayerSum = 0;
  player* m_pOtherHead = nullptr;
  player* m_pTroopHead = nullptr;
  int m_iRanking = 0;
  int m_bTroop = 0, m_bSex = 0, m_bTel = 0, m_IDNumber = 0, m_bGrade = 0, m_bLeveli = 0;
  int m_bResults = 1;
  int m_bTbdz = 0;
  int m_iStyle = 0;
  int m_AllBout = 0;
  unsigned char m_bMemberRanking = 0;
  rating_ini* m_pRatingHead = nullptr;
  stuctGrade* m_pGradeHead = nullptr;
  stuctGrade* m_pGradeTail = nullptr;
  const CListEx<rating_min*>* m_pRatingMin = nullptr;
  int m_eventType = 0;
  unsigned char m_GradeType = 0;
  float m_GradeBegin = 0;
  unsigned char m_qiandsType = 0;
  short m_ToopType = 0;
  unsigned char m_bXhIco = 0;
  int m_warning_kf = 0;
  int m_RankStart = 1;
  unsigned char m_jusum = 0;
  float m_victory_c = 0, m_deuce_c = 0, m_fail_c = 0;
  std::string m_sDecrMethod;

  // Export: the proposed name; a spreadsheet leaves out the logo, the
  // content-row look and the report header and footer; PDF, document and
  // picture keep them. Export end shows both again.
  void OnExportBegin(rpt::ExportOption& option) override;
  void OnExportEnd(rpt::ExportOption& option) override;

  // Field reference by name; null when unbound.
  rpt::Ref<rpt::Field> Fld(const std::string& name) const;

 protected:
  // How a table departs from the catalogue's value rules.
  struct ValueRules {
    int summation = 0;       // 0 the record's total; 1 by the primary measure (results table); 2 as 1 for member rows
    int winPro = 0;          // 0 by kind, unwritten below one game; 1 games, 0 below one; 2 matches, 0 below one
    bool winProAlways = false;  // WinPro and Berger whatever the rounds reported
    bool skipUnranked = false;  // compositor not written for 32767
    bool maxDszfNonZero = false;
    bool conVicPositive = false;
    bool qsCumAsText = false;
    bool raQianjf = true;    // Ra and qianjf written
    bool multiGame = false;  // stts, QsCumulative, zjsWarning, AbSeriesSum left out
  };

  std::unordered_map<std::string, rpt::Ref<rpt::Field>> m_Fields;
  std::vector<std::string> T_, N_, W_;  // strings 199 (or 220), 200, 284
  std::vector<std::string> sexes_;

  rpt::Ref<rpt::Recordset> Records() const { return m_pReport->GetDetailGrid()->GetRecordset(); }
  rpt::Ref<rpt::DetailGrid> Grid() const { return m_pReport->GetDetailGrid(); }
  // Looks `name` up; with `type` above 0 adds it when the template lacks it.
  rpt::Ref<rpt::Field> Bind(const std::string& name, int type = 0, const char* format = nullptr);
  // Binds the catalogue's fields, adding the ones a table adds (`table`: 0
  // ranking, 1 results, 2 cross).
  void BindCatalogue(const std::vector<const char*>& names, int table);

  void SetText(const char* name, const std::string& v) const;
  void SetInt(const char* name, long long v) const;
  // A float keeps its float type here, so that the field stores its shortest
  // decimal.
  template <class T>
  void SetNum(const char* name, T v) const {
    if (rpt::Ref<rpt::Field> f = Fld(name)) f->SetAsFloat(v);
  }
  static void SetText(const rpt::Ref<rpt::Field>& f, const std::string& v) {
    if (f) f->SetAsString(v);
  }

  const std::string& Title(const std::vector<std::string>& list, size_t i) const;
  std::string SexWord(const player* p) const { return Title(sexes_, p->sex != 0 ? 0 : 1); }
  // The category field of a separate ranking by `m_ifbjb`.
  const char* CategoryField() const;
  // The category text of a record for the grade bands.
  std::string GradeCategory(const player* p) const;
  // The grade title of a record (the place, points or match share by
  // `m_GradeType`); false when its type writes none.
  bool GradeOf(player* p, std::string& out, bool withCategory = true) const;
  void WriteGrade(player* p, bool withCategory = true) const;
  // The catalogue's standings values of `p`.
  void WriteValues(player* p, const ValueRules& rules) const;
  // An entrant's points: a knockout's are its rounds' points so far (the
  // bracket keeps no running total while it is played), any other group's
  // its standing total.
  float Points(const player* p) const;

  // Columns: standard cells (both centred, first flag 1, title flags 0 and 1).
  rpt::Ref<rpt::Column> AddColumn(const std::string& name, const std::string& title, const std::string& field,
                                  double width, bool plainTitle = false);
  // A merge: a group whose header spans the named column over one entrant's
  // records.
  void AddMerge(const std::string& column, const std::string& byField = "");
  // The category group of a separate ranking: a header box of the category.
  void AddCategoryGroup();
  // Groups the records by the category and sorts them by it and the place.
  void GroupByCategory(const char* field);
  void LoadTexts(int titles);
};

// The results table: identity, one block per round, total, criteria, fouls,
// place and grade.
class RP_API CReportEvent1 : public CStandingsEvent {
 public:
  struct cditem {
    std::string rival, game1, game2, round;
  };
  std::vector<rpt::Ref<rpt::Field>> m_RivalFields, m_IntegralFields, m_ScoreFields;

  void OnReportInitialize() override;
  void OnReportFetchRecord() override;
  void FillMultiGameRows(player* e);

 private:
  bool fouls_ = false;
  rp::standings::OpponentIndex players_, others_;
  TeamLabelIndex labels_;  // members' labels in team matches
  void AddCriterionColumns(bool members);
  void EntrantRecord(player* e);
  void MemberRecord(player* team, player* m, int k);
  void RoundCells(player* e);
  void MemberRoundCells(player* team, player* m);
  std::string OpponentText(const player* e, const Rival* r) const;
  // Identity fields of an entrant record.
  void Identity(player* e);
  static ValueRules EntrantRules();
  void SetRound(std::vector<rpt::Ref<rpt::Field>>& f, int round, const std::string& v) const;
};

// The ranking table: one line per entrant in place order.
class RP_API CReportEventRank : public CStandingsEvent {
 public:
  std::vector<rpt::Ref<rpt::Field>> m_RoundPlaces;  // "mc%d"
  // The running total of the column widths the initialise handler added.
  double m_Widths = 0;

  void OnReportInitialize() override;
  void OnReportFetchRecord() override;

 private:
  bool fouls_ = false;
  TeamLabelIndex labels_;  // members' labels in team matches
  rpt::Ref<rpt::Column> Col(const std::string& name, const std::string& title, const std::string& field,
                            double width, bool plain = false);
  void Line(player* p);
};

// The round-robin cross table: one column per entrant as opponent.
class RP_API CReportEventXhs : public CStandingsEvent {
 public:
  struct cditem {
    std::string first, game1, game2, match;
  };
  std::vector<rpt::Ref<rpt::Field>> m_RivalFields, m_IntegralFields;

  void OnReportInitialize() override;
  void OnReportFetchRecord() override;
  void FillMultiGameRows(player* e, const std::vector<std::string>& sexes);

 private:
  std::vector<player*> entrants_;
  // The column of each entrant: its place in entrants_ from 1.
  std::unordered_map<const player*, int> columns_;
  int ColumnOf(const player* p) const;
  rp::standings::OpponentIndex games_;
  bool multi_ = false, multi3_ = false, pair_ = false;
  int n_ = 0, nEven_ = 0;
  static ValueRules CrossRules(bool member, bool multiGame);
  bool InCycle(int round, int cycle) const;
  void Identity(player* e);
  void EntrantRecord(player* e, int cycle);
  void MemberRecord(player* t, player* x, int k, int cycle);
  const char* Mark(const Rival* r) const;
  void RivalCell(int j, const std::string& v) const;
  void IntegralCell(int j, const std::string& v) const;
};
