#pragma once
// The bracket of the current knockout group: its pages and sections, the
// round index that ties every section's rounds to the group's rounds, paper
// and margins. The whole bracket is kept as one JSON text in the group's
// other-data memo; every load rebuilds the matches from the sections'
// records and replays the stored results. Results, the group's round
// counters, the players' round records and their final places are kept in
// step from here, and the event is ended or reopened.
#include <functional>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "matchedit/listex.h"
#include "pairboard/Bracket.h"
#include "pairboard/KnockoutResults.h"
#include "pairboard/export.h"

struct RefereeArrange;
struct fGroup;
namespace me {
class SavedRows;
}

struct PaperRect {
  int top = 10, bottom = 10, left = 10, right = 10;
};

class PB_API CEliminateEditDoc {
 public:
  CEliminateEditDoc();
  ~CEliminateEditDoc();
  CEliminateEditDoc(const CEliminateEditDoc&) = delete;
  CEliminateEditDoc& operator=(const CEliminateEditDoc&) = delete;

  void LoadData();
  int OnSaveDat(int flag);
  void Newdata();
  void AddBox(CBox* box);
  bool SetPaperSize(short code);
  int DelePage();
  int DeleElimBox();
  bool CreateSonElimBox();
  void upDatTh();
  CElminBox* GetSeleElBox() const;
  player* FindPlayer(short round, int table, short seat) const;
  player* FindPlayer(int id) const;
  CElminBox* FindElminBox(const std::string& ide) const;

  int AutoInpuBout(bool update);
  void CreateBout();
  void SumRanking();
  void Resultsinput(int round);
  bool readRaList(int round);
  void delRaList();
  int HeadRouUpdatPlay(CDiskBox* match, int slot, player* newPlayer, player* oldPlayer);
  void SetHeadRouPlayEdit();
  void OnEndOff();
  // The context menu's "first/second player wins" on the selected match.
  void SetWinner(int slot);

  // Writes every page as an SVG drawing into one web page; a path that
  // cannot be written is named in a message.
  bool ExportHtml(const std::string& path);
  // Every page's SVG stacked downwards, appended to `out`.
  void outSvg(std::string& out, int& width, int& height);

  // The matches of one absolute round, in match order.
  std::vector<CDiskBox*> RoundMatches(const RoundsDat& r) const;
  // The group whose bracket this is.
  fGroup* Group() const;
  // Its entrants: the team records of a team group, else the players.
  player* EntrantList() const;
  // The stored text as saved last (or as found when it could not be read).
  const std::string& StoredText() const { return text_; }
  // The stored text could not be read, or a started group has none: the
  // bracket shows nothing, and nothing that writes (results, paper, ending
  // the event, saving) runs, so the kept text and the group's rounds stay as
  // they are.
  bool Unreadable() const { return unreadable_; }
  // While the stored text cannot be read: after the user confirms, builds
  // the bracket anew in memory from the group's stored rounds (the round-1
  // draw and the results of every round, on both sides of a double
  // knockout) and checks that it holds every stored result; then keeps the
  // text (when there is one) in a file beside the competition file and
  // writes the bracket, the round records that moved, the round counters and
  // the places in one transaction. A stored result the bracket cannot place
  // refuses the rebuild, naming its match, with nothing written. True when
  // rebuilt.
  bool RebuildFromRounds();
  // The match result code (0..4) of two stored round results, or -1 when
  // they decide nothing.
  static int MatchCode(int first, int second);
  // The rounds a new bracket of `entrants` plays in system `bpType` (3
  // knockout, 4 double knockout) for an event of kind `eventType`: every
  // round its sections hold, the deciding rematch included, as the schedule
  // must list them.
  static int PlannedRounds(int bpType, int eventType, unsigned entrants);

  // The results dialog for a round; true when it ended with OK. The program
  // runs the shared results-entry grid; tests script it.
  std::function<bool(CEliminateEditDoc& doc, int round)> resultsDialog;
  // The editor's canvas lays the pages out at paper size (set while a
  // canvas shows this bracket); a new bracket is placed on laid-out pages.
  std::function<void()> layoutCanvas;

  std::vector<CPageBox*> m_PageList;
  CPageBox* m_pCurPage = nullptr;
  CBox* m_pSeleBox = nullptr;
  int m_szPaper[2] = {210, 297};
  short m_dmPaperSize = 9;
  PaperRect m_rcMargin;
  // The data manager and the round index, shared with every section.
  BracketDataSlot m_Slot;
  CMainDataSever*& m_pDataSever = m_Slot.dm;
  std::vector<RoundsDat>& m_RoundsList = m_Slot.rounds;
  int m_bEndOff = 0;
  int m_nSerial = 0;
  CListEx<RefereeArrange*> m_RaList;
  std::string title;

 private:
  void Clear();
  void ReplayResults(const Json::Value& results);
  void GenerateSections(fGroup* g);
  void FillFirstRound();
  void PlaceRect(CBox* box);
  // Seats round `round`'s records where its matches stand (a bye's entrant
  // without a table, with the win).
  void SeatRound(int round);
  // A stored round record: its table, side and result.
  struct StoredRecord {
    int seat = 0, order = 0, result = 0;
  };
  using StoredRounds = std::map<std::pair<const player*, int>, StoredRecord>;
  // Sets the results of the stored rounds on both sides of the bracket.
  void ReplayStoredRounds(const StoredRounds& stored);
  // The message naming the first stored result of a game that the bracket
  // does not hold (the entrant not seated in that round, or with another
  // result there); empty when it holds every one.
  std::string UnplacedResult(const StoredRounds& stored) const;
  // Asks whether results changed in `changed` (match and new code) by the
  // command named `command` (a string id) may replace the results entered
  // before, naming each match's table, entrants and results, and take back
  // the later matches their players played; true when nothing entered goes
  // or the organiser says yes (no is the default).
  static bool AskLaterPlayed(const std::vector<std::pair<CDiskBox*, int>>& changed, int command);
  // A match as the question of a change names it.
  static bracket::EnteredMatch Entered(const CDiskBox* d);
  // Runs a change of results (`change` sets them, the bracket's text, the
  // round counters and the places) as one transaction that writes only the
  // rows whose values moved: the file holds the old bracket or the new one
  // whole. The rows are compared with `taken` (the records taken before
  // the change and what led to it; null: taken now). A change the file
  // refuses is reported, and the entrants and the bracket are read again as
  // the file holds them. True when stored.
  bool StoreChange(me::SavedRows* taken, const std::function<void()>& change);
  // The group has played: a bracket built anew would seat round 1 again
  // over the results stored.
  bool Started() const;
  // The knockout totals of every entrant (no places: the bracket gives
  // those), with each round record's running points, from the results
  // stored; nothing is written here.
  void SumStandings();
  // Set by a change that decided to store nothing: its transaction is rolled
  // back.
  bool discard_ = false;
  std::string text_;
  bool unreadable_ = false;
};

// Free areas of a page around its children, and the search for room.
struct FreeRect {
  int left, top, right, bottom;
  int Width() const { return right - left; }
  int Height() const { return bottom - top; }
  bool Empty() const { return right <= left || bottom <= top; }
  bool operator==(const FreeRect& o) const {
    return left == o.left && top == o.top && right == o.right && bottom == o.bottom;
  }
};
PB_API std::vector<FreeRect> GetDiffRect(const CPageBox& page);
PB_API FreeRect FindDiffRect(const std::vector<FreeRect>& free, int w, int h);
