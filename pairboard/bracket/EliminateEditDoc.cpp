#include "pairboard/EliminateEditDoc.h"

#include <algorithm>
#include <cstdio>
#include <map>
#include <memory>
#include <set>
#include <utility>

#include "datastore/DateBise.h"
#include "engine/ScoreSum.h"
#include "eventsetup/ResultsInput.h"
#include "matchedit/MainDataSever.h"
#include "matchedit/player.h"
#include "matchedit/records.h"
#include "matchedit/teams.h"
#include "platform/folders.h"
#include "platform/format.h"
#include "platform/json.h"
#include "platform/markup.h"
#include "platform/strings.h"
#include "platform/ui.h"

namespace {

const char* kNoData = "m_pDataSever NULL";
// The delete command's name for a section, as its question says it.
constexpr int kStrDeleteSection = 72130;
constexpr int kMaxPlaySum = 8192;

// A stored bracket size: a power of two up to 8,192, or 0 when damaged.
int StoredPlaySum(const Json::Value& v) {
  const Json::Value& m = pf::json::Member(v, "playSum");
  if (!m.isIntegral()) return 0;
  const long long n = m.asInt64();
  if (n < 1 || n > kMaxPlaySum || (n & (n - 1)) != 0) return 0;
  return static_cast<int>(n);
}

std::string Text(const Json::Value& v, const char* key) {
  const Json::Value& m = pf::json::Member(v, key);
  return m.isString() ? m.asString() : std::string();
}

int IntOr(const Json::Value& v, const char* key, int def) {
  const Json::Value& m = pf::json::Member(v, key);
  return m.isIntegral() ? pf::json::AsInt(m, def) : def;
}

}  // namespace

CEliminateEditDoc::CEliminateEditDoc() {
  resultsDialog = [](CEliminateEditDoc& doc, int round) {
    CMainDataSever* dm = doc.m_pDataSever;
    fGroup* g = doc.Group();
    if (!dm || !g) return false;
    const std::string caption = dm->pSysParameter ? dm->pSysParameter->title : std::string();
    CResultsInput dlg(caption, doc.EntrantList(), dm->TroopHead, g, dm->ResultShow, round, &dm->HotKey, dm,
                      &doc.m_RaList);
    return dlg.DoModal() == IDOK;
  };
}

CEliminateEditDoc::~CEliminateEditDoc() {
  Clear();
  delRaList();
}

void CEliminateEditDoc::Clear() {
  for (CPageBox* p : m_PageList) delete p;
  m_PageList.clear();
  m_RoundsList.clear();
  m_pCurPage = nullptr;
  m_pSeleBox = nullptr;
}

fGroup* CEliminateEditDoc::Group() const {
  return m_pDataSever && m_pDataSever->pSysParameter ? m_pDataSever->pSysParameter->pCurGroup : nullptr;
}

player* CEliminateEditDoc::EntrantList() const {
  fGroup* g = Group();
  if (!m_pDataSever) return nullptr;
  return g && g->ToopType == 1 ? m_pDataSever->TroopHead : m_pDataSever->PlayerHead;
}

player* CEliminateEditDoc::FindPlayer(short round, int table, short seat) const {
  for (player* p = EntrantList(); p; p = p->next)
    for (Rival* r = p->RivalHead; r; r = r->next)
      if (r->Bout == round && r->Seat == table && r->order == seat) return p;
  return nullptr;
}

player* CEliminateEditDoc::FindPlayer(int id) const {
  if (id < 0) return nullptr;
  for (player* p = EntrantList(); p; p = p->next)
    if (p->id == id) return p;
  return nullptr;
}

CElminBox* CEliminateEditDoc::FindElminBox(const std::string& ide) const {
  for (CPageBox* p : m_PageList)
    if (CElminBox* s = FindSectionByIdeCode(p, ide)) return s;
  return nullptr;
}

CElminBox* CEliminateEditDoc::GetSeleElBox() const {
  if (!m_pSeleBox || dynamic_cast<CPageBox*>(m_pSeleBox)) return nullptr;
  if (auto* s = dynamic_cast<CElminBox*>(m_pSeleBox)) return s;
  return dynamic_cast<CElminBox*>(m_pSeleBox->pParent);
}

std::vector<CDiskBox*> CEliminateEditDoc::RoundMatches(const RoundsDat& r) const {
  std::vector<CDiskBox*> out;
  for (RoundsMis* m : r.MisList)
    for (CDiskBox* d = m->pFirst; d; d = d->pNextInRound) out.push_back(d);
  return out;
}

// ---- saving and loading ----

int CEliminateEditDoc::OnSaveDat(int) {
  // An unreadable text is never replaced by what little was shown of it.
  if (unreadable_) return 0;
  if (!m_pDataSever) {
    ui::MessageBox(kNoData);
    return 0;
  }
  Json::Value root(Json::objectValue);
  Json::Value face(Json::arrayValue), data(Json::arrayValue);
  for (CPageBox* p : m_PageList) {
    p->pDataIndex = &data;
    face.append(p->ToJson());
    p->pDataIndex = nullptr;
  }
  Json::Value page(Json::objectValue);
  page["pageSiz"]["cx"] = m_szPaper[0];
  page["pageSiz"]["cy"] = m_szPaper[1];
  page["dmPaperSize"] = m_dmPaperSize;
  page["PapeMargin"]["Top"] = m_rcMargin.top;
  page["PapeMargin"]["Left"] = m_rcMargin.left;
  page["PapeMargin"]["Bottom"] = m_rcMargin.bottom;
  page["PapeMargin"]["Right"] = m_rcMargin.right;
  root["face"] = face;
  root["data"] = data;
  root["PAGE_VALE"] = page;
  if (!m_RoundsList.empty()) {
    Json::Value results(Json::arrayValue);
    for (const RoundsDat& r : m_RoundsList) {
      Json::Value round(Json::arrayValue);
      for (CDiskBox* d : RoundMatches(r)) {
        Json::Value m(Json::objectValue);
        m["Prom"] = d->Result;
        m["play"].append(d->players[0] ? d->players[0]->id : -1);
        m["play"].append(d->players[1] ? d->players[1]->id : -1);
        round.append(m);
      }
      results[r.round] = round;
    }
    root["ResultVal"] = results;
  }
  Json::StreamWriterBuilder wb;
  wb["indentation"] = "   ";
  wb["emitUTF8"] = true;
  const std::string text = Json::writeString(wb, root);
  SysParameter* sys = m_pDataSever->pSysParameter;
  // Nothing stored is never reported as stored.
  if (!sys) {
    ui::MessageBox(text);
    return 0;
  }
  if (!m_pDataSever->SaveGroupOtherDat(static_cast<unsigned>(sys->Group), text)) {
    ui::MessageBox(pf::Format("对阵图未能保存到比赛文件 (组别 %d)", sys->Group));
    return 0;
  }
  text_ = text;
  AutoInpuBout(true);
  return 1;
}

void CEliminateEditDoc::LoadData() {
  title = pf::LoadStr(291);
  delRaList();
  Clear();
  unreadable_ = false;
  fGroup* g = Group();
  m_bEndOff = g ? g->BoutExit : 0;
  if (!m_pDataSever) {
    ui::MessageBox(kNoData);
    return;
  }
  SysParameter* sys = m_pDataSever->pSysParameter;
  text_ = sys ? m_pDataSever->LoadGroupOtherDat(static_cast<unsigned>(sys->Group)) : std::string();
  if (text_.empty() && Started()) {
    // A started group without its bracket (a copy from a version that left
    // it behind, a lost text): a new one would clear the results stored.
    unreadable_ = true;
    ui::MessageBox(pf::Format(pf::LoadStr(61140).c_str(), g ? g->name.c_str() : ""), "", MB_OK | MB_ICONWARNING);
    return;
  }
  if (text_.empty()) {
    if (layoutCanvas && !m_pCurPage) {
      m_pCurPage = new CPageBox("page1");
      m_PageList.push_back(m_pCurPage);
      layoutCanvas();
    }
    // The new bracket, its first round (the byes won) and the standings
    // that round gives are stored as one. A store the file refuses reads the
    // group again, and this once the bracket is made without it.
    static int building = 0;
    if (building) {
      Newdata();
    } else {
      ++building;
      StoreChange(nullptr, [this] { Newdata(); });
      --building;
    }
    SetHeadRouPlayEdit();
    for (CPageBox* p : m_PageList) RelayoutChildren(p);
    return;
  }
  Json::Value root;
  if (!pf::json::Parse(text_, root) || !root.isObject()) {
    // A damaged text is kept as it is: generating anew would overwrite the
    // bracket and its results. The user may rebuild it from the rounds.
    unreadable_ = true;
    ui::MessageBox(pf::Format(pf::LoadStr(61114).c_str(), g ? g->name.c_str() : ""), "", MB_OK | MB_ICONWARNING);
    return;
  }
  const Json::Value& pv = root["PAGE_VALE"];
  if (pv.isObject()) {
    m_szPaper[0] = IntOr(pv["pageSiz"], "cx", m_szPaper[0]);
    m_szPaper[1] = IntOr(pv["pageSiz"], "cy", m_szPaper[1]);
    m_dmPaperSize = static_cast<short>(IntOr(pv, "dmPaperSize", m_dmPaperSize));
    const Json::Value& mg = pv["PapeMargin"];
    m_rcMargin.top = IntOr(mg, "Top", m_rcMargin.top);
    m_rcMargin.left = IntOr(mg, "Left", m_rcMargin.left);
    m_rcMargin.bottom = IntOr(mg, "Bottom", m_rcMargin.bottom);
    m_rcMargin.right = IntOr(mg, "Right", m_rcMargin.right);
  }
  const Json::Value& face = root["face"];
  if (!face.isArray()) return;
  for (const Json::Value& e : face)
    if (e.isObject() && Text(e, "CLASS") == "CPageBox") {
      auto* p = new CPageBox(e);
      m_PageList.push_back(p);
      m_pCurPage = p;
    }
  m_nSerial = 0;
  const Json::Value& data = root["data"];
  const Json::Value& results = root["ResultVal"];
  if (data.isArray())
    for (const Json::Value& e : data) {
      if (e.isNull()) continue;
      CElminBox* s = e.isObject() ? FindElminBox(Text(e, "IdeCode")) : nullptr;
      if (s && e.isMember("IdeCode")) {
        s->pDataSlot = &m_Slot;
        if (auto* w = dynamic_cast<CEliminateBox*>(s)) {
          const std::string parentIde = Text(e, "ObjBox_IdeCode");
          if (parentIde.empty()) {
            if (const int n = StoredPlaySum(e)) w->CreateElimRounds(static_cast<unsigned>(n), m_nSerial++, 0, 1, nullptr, 0, false);
          } else if (CElminBox* parent = FindElminBox(parentIde)) {
            w->CreateElimRounds(static_cast<unsigned>(StoredPlaySum(e)), m_nSerial++, IntOr(e, "StartRound", 0), 0,
                                parent, IntOr(e, "ObjRounds", 0), false);
          }
        } else if (auto* l = dynamic_cast<CDefeatBox*>(s)) {
          if (auto* w = dynamic_cast<CEliminateBox*>(FindElminBox(Text(e, "ObjBox_IdeCode"))))
            l->CreateDefeatRounds(w, m_nSerial++, 1, 3);
        } else if (auto* f = dynamic_cast<CDoDefeatBox*>(s)) {
          auto* w = dynamic_cast<CEliminateBox*>(FindElminBox(Text(e, "ElBox_IdeCode")));
          auto* l = dynamic_cast<CDefeatBox*>(FindElminBox(Text(e, "DeBox_IdeCode")));
          if (w && l) f->CreateFinal(w, l, m_nSerial++);
        }
      }
      if (!m_RoundsList.empty() && results.isArray()) ReplayResults(results);
    }
  SetHeadRouPlayEdit();
  for (CPageBox* p : m_PageList) RelayoutChildren(p);
}

bool CEliminateEditDoc::Started() const {
  const fGroup* g = Group();
  if (!g) return false;
  if (g->doneBout >= 1) return true;
  // Round 1 with a result entered: a decided game, not a bye's walk-over.
  for (player* p = EntrantList(); p; p = p->next)
    for (const Rival* r = p->RivalHead; r; r = r->next)
      if (r->Bout >= 1 && r->rival == 0 && r->result != RESULT_NONE && r->result != RESULT_OUT) return true;
  return false;
}

void CEliminateEditDoc::ReplayResults(const Json::Value& results) {
  for (const RoundsDat& r : m_RoundsList) {
    if (r.round < 0 || r.round >= static_cast<int>(results.size())) continue;
    const Json::Value& round = results[r.round];
    if (!round.isArray()) continue;
    int table = 1;
    Json::ArrayIndex i = 0;
    for (CDiskBox* d : RoundMatches(r)) {
      const Json::Value m = i < round.size() ? round[i] : Json::Value();
      ++i;
      if (!m.isObject()) continue;
      if (r.round == 0) {
        const Json::Value& play = m["play"];
        auto id = [&play](Json::ArrayIndex k) {
          return play.isArray() && k < play.size() && play[k].isIntegral() ? pf::json::AsInt(play[k], -1) : -1;
        };
        player* a = FindPlayer(id(0));
        player* b = FindPlayer(id(1));
        if (a && b) {
          d->on = table;
          d->SetPlayer(a, 0, true);
          d->SetPlayer(b, 1, true);
        } else if (a) {
          d->SetPlayer(a, 0, true);
          d->SetResult(0, true);
        } else {
          d->SetPlayer(b, 1, true);
          d->SetResult(1, true);
        }
      }
      d->on = d->bHidden ? 0 : table++;
      for (RoundsMis* mis : r.MisList)
        for (CDiskBox* x = mis->pFirst; x; x = x->pNextInRound)
          if (x == d) d->Ranking = mis->place;
      if (m.isMember("Prom") && m["Prom"].isIntegral() && !d->bHidden) d->SetResult(pf::json::AsInt(m["Prom"], -1), true);
    }
  }
}

// ---- a new bracket ----

namespace {
// The sections of a new bracket of `entrants` on `slot`, in the order they
// go onto the pages: one knockout section (system 3), or the winners', the
// losers' and the deciding section of a double knockout.
std::vector<std::unique_ptr<CElminBox>> NewSections(BracketDataSlot* slot, int& serial, int bpType, int eventType,
                                                    unsigned entrants) {
  std::vector<std::unique_ptr<CElminBox>> out;
  if (bpType == 3) {
    auto s = std::make_unique<CEliminateBox>(pf::LoadStr(292), slot, 0, 1);
    s->CreateElimRounds(entrants, serial++, 0, 1, nullptr, 0, false);
    s->isShowBsCode = 0;
    s->Style = 0;
    s->Rect = BRect{0, 0, 80 * (s->RoundCount + 1), 30 * s->playSum};
    out.push_back(std::move(s));
    return out;
  }
  auto w = std::make_unique<CEliminateBox>(pf::LoadStr(293), slot, 0, 0);
  w->CreateElimRounds(entrants, serial++, 0, 1, nullptr, 0, false);
  w->isSonObj = 0;
  w->Rect = BRect{0, 0, 80 * (w->RoundCount + 1), 30 * w->playSum};
  const int type = eventType + 1;
  auto l = std::make_unique<CDefeatBox>(pf::LoadStr(294), slot, 0, type == 1 || type == 2 ? type : 0);
  l->CreateDefeatRounds(w.get(), serial++, 1, 3);
  l->Rect = BRect{0, 0, 80 * (l->RoundCount + 1), 30 * std::max(l->playSum, 1)};
  auto f = std::make_unique<CDoDefeatBox>(pf::LoadStr(295), slot, 0);
  f->CreateFinal(w.get(), l.get(), serial++);
  f->Rect = BRect{0, 0, 320, 90};
  out.push_back(std::move(w));
  out.push_back(std::move(l));
  out.push_back(std::move(f));
  return out;
}
}  // namespace

int CEliminateEditDoc::PlannedRounds(int bpType, int eventType, unsigned entrants) {
  BracketDataSlot slot;
  int serial = 0;
  std::vector<std::unique_ptr<CElminBox>> sections = NewSections(&slot, serial, bpType, eventType, entrants);
  const int rounds = static_cast<int>(slot.rounds.size());
  // Later sections point into earlier ones: the last goes first.
  while (!sections.empty()) sections.pop_back();
  return rounds;
}

void CEliminateEditDoc::GenerateSections(fGroup* g) {
  // The bracket holds the entrants the draw seated: the draw leaves out those
  // sitting out round 1, and a slot for each of them would make first-round
  // matches nobody plays and later ones nobody can decide.
  unsigned entrants = 0;
  for (player* p = EntrantList(); p; p = p->next) {
    const Rival* r = p->FindRival(1);
    if (!r || r->result != RESULT_OUT) ++entrants;
  }
  for (std::unique_ptr<CElminBox>& s : NewSections(&m_Slot, m_nSerial, g->BpType, g->Match.eventType, entrants))
    AddBox(s.release());
}

void CEliminateEditDoc::FillFirstRound() {
  for (const RoundsDat& r : m_RoundsList) {
    if (r.round != 0) continue;
    int b = 0;
    for (CDiskBox* d : RoundMatches(r)) {
      // Round 1's tables are numbered from 1: match b holds table b + 1.
      player* a = FindPlayer(1, b + 1, 0);
      player* c = FindPlayer(1, b + 1, 1);
      ++b;
      if (a && c) {
        d->SetPlayer(a, 0, false);
        d->SetPlayer(c, 1, false);
      } else if (a || c) {
        const int slot = a ? 0 : 1;
        d->SetPlayer(a ? a : c, slot, false);
        d->SetResult(slot, false);
      } else {
        d->SetPlayer(nullptr, 1, false);
        d->SetResult(1, false);
      }
    }
  }
}

void CEliminateEditDoc::Newdata() {
  m_nSerial = 0;
  if (!m_pCurPage) {
    m_pCurPage = new CPageBox("page1");
    m_PageList.push_back(m_pCurPage);
  }
  fGroup* g = Group();
  if (!g || !m_pDataSever) return;
  GenerateSections(g);
  upDatTh();
  FillFirstRound();
  upDatTh();
  CreateBout();
  OnSaveDat(0);
}

void CEliminateEditDoc::upDatTh() {
  for (const RoundsDat& r : m_RoundsList) {
    int table = 1;
    for (RoundsMis* mis : r.MisList)
      for (CDiskBox* d = mis->pFirst; d; d = d->pNextInRound) {
        d->Ranking = mis->place;
        const int on = d->bHidden ? 0 : table++;
        if (on != d->on) {
          d->on = on;
          d->SaveRivals(true);
        }
      }
  }
  AutoInpuBout(true);
}

// ---- rebuilding an unreadable bracket ----

namespace {

// Puts back, in memory, round 1's records as the draw seated them, so that
// a new bracket seats every entrant where the draw did: round-1 match k
// holds table k + 1. The stored rows number only the tables played (a bye's
// row has no table); a bye's match is the one that feeds the seat its
// entrant holds in round 2, whose winners' tables come first.
void SeatTheDraw(player* entrants) {
  std::map<int, std::vector<std::pair<player*, int>>> tables;  // played table -> (entrant, side)
  std::map<int, std::pair<player*, int>> byes;                 // match -> (entrant, side)
  int seated = 0;
  for (player* p = entrants; p; p = p->next) {
    Rival* first = p->FindRival(1);
    if (!first || first->result == RESULT_OUT) continue;
    ++seated;
    if (first->Seat > 0) {
      tables[first->Seat].push_back({p, first->order});
      continue;
    }
    const Rival* second = p->FindRival(2);
    if (second && second->Seat > 0) byes[2 * (second->Seat - 1) + (second->order == 1 ? 1 : 0)] = {p, first->order};
  }
  int size = 2;
  while (size < seated) size *= 2;
  std::vector<int> open;  // round-1 matches that are no bye, in order
  for (int k = 0; k < size / 2; ++k)
    if (!byes.count(k)) open.push_back(k);
  for (auto& [match, entry] : byes)
    if (Rival* r = entry.first->FindRival(1)) {
      r->Seat = static_cast<short>(match + 1);
      r->order = static_cast<short>(entry.second == 1 ? 1 : 0);
    }
  size_t at = 0;
  for (auto& [table, pair] : tables) {
    const int match = at < open.size() ? open[at] : -1;
    ++at;
    for (auto& [p, side] : pair)
      if (Rival* r = p->FindRival(1)) {
        // A table the draw has no match for seats nobody: the check after
        // the rebuild names it.
        r->Seat = static_cast<short>(match + 1);
        r->order = static_cast<short>(side == 1 ? 1 : 0);
      }
  }
}

}  // namespace

bool CEliminateEditDoc::RebuildFromRounds() {
  fGroup* g = Group();
  if (!unreadable_ || !g || !m_pDataSever || !m_pDataSever->pDateBise) return false;
  // The damaged text goes into a file of its own beside the competition.
  const std::string damaged = text_;
  std::string kept;
  if (damaged.empty()) {
    // No text to keep: only the rounds are there to build from.
    if (ui::MessageBox(pf::Format(pf::LoadStr(61141).c_str(), g->name.c_str()), "", MB_OKCANCEL | MB_ICONQUESTION) !=
        IDOK)
      return false;
  } else {
    const std::string base = m_pDataSever->pDateBise->FilePath + pf::Format(".bracket-%d", g->id);
    kept = base + ".txt";
    for (int n = 2; pf::FileExists(kept) && n < 1000; ++n) kept = base + pf::Format("-%d.txt", n);
    if (ui::MessageBox(pf::Format(pf::LoadStr(61115).c_str(), g->name.c_str(), kept.c_str()), "",
                       MB_OKCANCEL | MB_ICONQUESTION) != IDOK)
      return false;
  }
  // The rounds as stored: a new bracket opens every match it seats.
  StoredRounds stored;
  for (player* p = EntrantList(); p; p = p->next)
    for (const Rival* r = p->RivalHead; r; r = r->next) stored[{p, r->Bout}] = {r->Seat, r->order, r->result};
  const auto bout = g->Bout;
  const auto done = g->doneBout;
  // The bracket is built in memory and checked against every stored result
  // before anything is written; then its text, the round records that moved,
  // the round counters and the places are written in one transaction.
  std::string refusal;
  bool refused = false;
  unreadable_ = false;
  const bool written = StoreChange(nullptr, [&] {
    Clear();
    m_pCurPage = new CPageBox("page1");
    m_PageList.push_back(m_pCurPage);
    if (layoutCanvas) layoutCanvas();
    SeatTheDraw(EntrantList());
    Newdata();
    // Round 1's records as the draw left them, whichever round is shown.
    SeatRound(1);
    ReplayStoredRounds(stored);
    refusal = UnplacedResult(stored);
    std::string err;
    if (refusal.empty() && !kept.empty() && !pf::WriteFileAtomic(kept, damaged, &err))
      refusal = pf::Format(pf::LoadStr(61116).c_str(), kept.c_str(), err.c_str());
    if (!refusal.empty()) {
      refused = true;
      discard_ = true;
      return;
    }
    OnSaveDat(0);
    SumRanking();
  });
  if (refused || !written) {
    // Nothing was written: the entrants, the counters and the pane are as
    // they were, the bracket still unreadable.
    if (refused) {
      m_pDataSever->LoadPlayrs();
      g->Bout = bout;
      g->doneBout = done;
    }
    Clear();
    unreadable_ = true;
    text_ = damaged;
    if (refused) ui::MessageBox(refusal, "", MB_OK | MB_ICONWARNING);
    return false;
  }
  SetHeadRouPlayEdit();
  for (CPageBox* p : m_PageList) RelayoutChildren(p);
  return true;
}

namespace {
// The winner's slot of a match result code: 0, 1, or -1 for none.
int WinningSlot(int code) {
  if (code == 0 || code == 3) return 0;
  if (code == 1 || code == 2) return 1;
  return -1;
}
}  // namespace

void CEliminateEditDoc::ReplayStoredRounds(const StoredRounds& stored) {
  auto result = [&stored](const player* p, int round) {
    auto it = stored.find({p, round});
    return it == stored.end() ? -1 : it->second.result;
  };
  // A result moves its players on, into later matches of both sides: the
  // rounds are gone through again until no match takes a result, so a match
  // whose players arrive from a later-listed section is decided too.
  for (bool moved = true; moved;) {
    moved = false;
    for (const RoundsDat& r : m_RoundsList)
      for (CDiskBox* d : RoundMatches(r)) {
        if (d->bHidden || d->Result >= 0 || !d->players[0] || !d->players[1]) continue;
        const int code = MatchCode(result(d->players[0], d->Rounds + 1), result(d->players[1], d->Rounds + 1));
        if (code < 0) continue;
        d->SetResult(code, false);
        moved = true;
      }
  }
}

std::string CEliminateEditDoc::UnplacedResult(const StoredRounds& stored) const {
  // Where the rebuilt bracket seats each entrant in each round, and the
  // result it gives him there.
  std::map<std::pair<const player*, int>, int> held;  // (entrant, round) -> 1 won, 0 lost, -1 open
  for (const RoundsDat& r : m_RoundsList)
    for (CDiskBox* d : RoundMatches(r)) {
      if (d->bHidden) continue;
      for (int s = 0; s < 2; ++s)
        if (d->players[s]) held[{d->players[s], d->Rounds + 1}] = d->Result < 0 ? -1 : WinningSlot(d->Result) == s;
    }
  // A bye of round 1: its match stands aside, its entrant in it.
  std::set<const player*> byes;
  if (!m_RoundsList.empty())
    for (CDiskBox* d : RoundMatches(m_RoundsList.front()))
      if (d->bHidden && d->Rounds == 0)
        for (player* p : d->players)
          if (p) byes.insert(p);
  const fGroup* g = Group();
  for (const auto& [key, rec] : stored) {
    const auto& [p, round] = key;
    if (round == 1 && rec.seat <= 0 && rec.result == RESULT_WIN && !byes.count(p))
      return pf::Format(pf::LoadStr(61118).c_str(), g ? g->name.c_str() : "", round, 0, p->name.c_str());
    // A game played: a seat at a table and a decision.
    if (rec.seat <= 0 || round < 1) continue;
    if (rec.result != RESULT_WIN && rec.result != RESULT_LOSS && rec.result != RESULT_WITHDRAWN &&
        rec.result != RESULT_FORFEITED)
      continue;
    auto it = held.find(key);
    const int want = rec.result == RESULT_WIN ? 1 : 0;
    if (it != held.end() && it->second == want) continue;
    return pf::Format(pf::LoadStr(61118).c_str(), g ? g->name.c_str() : "", round, rec.seat, p->name.c_str());
  }
  return {};
}

int CEliminateEditDoc::MatchCode(int a, int b) {
  if (a == 1 && b == 2) return 0;
  if (a == 2 && b == 1) return 1;
  if (a == 6 && b == 6) return 4;
  if (a == 6 && b == 1) return 2;
  if (a == 1 && b == 6) return 3;
  if (a == 4 && b == 4) return 4;
  if (a == 4) return 2;
  if (b == 4) return 3;
  return -1;
}

// ---- placing boxes ----

namespace {

void AddboxRect(std::vector<FreeRect>& out, const FreeRect& a, const FreeRect& b) {
  const int l = std::max(a.left, b.left), t = std::max(a.top, b.top);
  const int r = std::min(a.right, b.right), bo = std::min(a.bottom, b.bottom);
  const FreeRect parts[8] = {{a.left, a.top, l, t},          {l, a.top, r, t},         {r, a.top, a.right, t},
                             {a.left, t, l, bo},             {r, t, a.right, bo},      {a.left, bo, l, a.bottom},
                             {l, bo, r, a.bottom},           {r, bo, a.right, a.bottom}};
  for (const FreeRect& p : parts)
    if (!p.Empty()) out.push_back(p);
}

bool Intersects(const FreeRect& a, const FreeRect& b) {
  return std::max(a.left, b.left) < std::min(a.right, b.right) && std::max(a.top, b.top) < std::min(a.bottom, b.bottom);
}

// One merge of the candidate with a rectangle of the pool.
int MergeDiffRect(std::vector<FreeRect>& pool, std::vector<FreeRect>& rest, FreeRect& k, int dirs) {
  while (!pool.empty()) {
    const FreeRect p = pool.front();
    pool.erase(pool.begin());
    auto keep = [&rest](const FreeRect& r) {
      if (!r.Empty()) rest.push_back(r);
    };
    const bool fullHeight = p.top <= k.top && p.bottom >= k.bottom;
    const bool fullWidth = p.left <= k.left && p.right >= k.right;
    if ((dirs & 1) && p.right == k.left && fullHeight) {
      k.left = p.left;
      keep({p.left, p.top, p.right, k.top});
      keep({p.left, k.bottom, p.right, p.bottom});
      return 1;
    }
    if ((dirs & 2) && p.bottom == k.top && fullWidth) {
      k.top = p.top;
      keep({p.left, p.top, k.left, p.bottom});
      keep({k.right, p.top, p.right, p.bottom});
      return 2;
    }
    if ((dirs & 4) && p.left == k.right && fullHeight) {
      k.right = p.right;
      keep({p.left, p.top, p.right, k.top});
      keep({p.left, k.bottom, p.right, p.bottom});
      return 3;
    }
    if ((dirs & 8) && p.top == k.bottom && fullWidth) {
      k.bottom = p.bottom;
      keep({p.left, p.top, k.left, p.bottom});
      keep({k.right, p.top, p.right, p.bottom});
      return 4;
    }
    rest.push_back(p);
  }
  return 0;
}

}  // namespace

std::vector<FreeRect> GetDiffRect(const CPageBox& page) {
  std::vector<FreeRect> list;
  const FreeRect whole{0, 0, page.Rect.right - page.Rect.left, page.Rect.bottom - page.Rect.top};
  for (CBox* c : page.BoxChildren()) {
    const FreeRect obstacle{c->Rect.left, c->Rect.top, c->Rect.right, c->Rect.bottom};
    if (list.empty()) {
      AddboxRect(list, whole, obstacle);
      continue;
    }
    std::vector<FreeRect> next;
    for (const FreeRect& f : list) {
      if (Intersects(f, obstacle))
        AddboxRect(next, f, obstacle);
      else
        next.push_back(f);
    }
    list.swap(next);
  }
  return list;
}

FreeRect FindDiffRect(const std::vector<FreeRect>& free, int w, int h) {
  for (const FreeRect& c : free) {
    FreeRect k = c;
    std::vector<FreeRect> pool, rest;
    for (const FreeRect& o : free)
      if (!(o == c)) pool.push_back(o);
    while (k.Width() <= w)
      if (!MergeDiffRect(pool, rest, k, 1 | 4)) break;
    pool.insert(pool.end(), rest.begin(), rest.end());
    rest.clear();
    while (k.Height() <= h)
      if (!MergeDiffRect(pool, rest, k, 1 | 8)) break;
    if (k.Width() >= w && k.Height() >= h) return k;
  }
  return FreeRect{0, 0, 0, 0};
}

void CEliminateEditDoc::AddBox(CBox* box) {
  if (!box || !m_pCurPage) return;
  const int pw = m_pCurPage->Rect.right - m_pCurPage->Rect.left;
  const int ph = m_pCurPage->Rect.bottom - m_pCurPage->Rect.top;
  const int w = std::min(box->Rect.right - box->Rect.left, pw);
  const int h = std::min(box->Rect.bottom - box->Rect.top, ph);
  box->Rect = BRect{0, 0, w, h};
  CPageBox* target = nullptr;
  int x = 0, y = 0;
  for (CPageBox* p : m_PageList) {
    const std::vector<FreeRect> free = GetDiffRect(*p);
    if (!free.empty()) {
      const FreeRect at = FindDiffRect(free, w, h);
      if (!at.Empty()) {
        target = p;
        x = at.left;
        y = at.top;
        break;
      }
    } else if (p->SonBox.empty()) {
      target = p;
      break;
    }
  }
  if (!target) {
    target = new CPageBox("page1");
    target->Rect = m_pCurPage->Rect;
    m_PageList.push_back(target);
    m_pCurPage = target;
  }
  target->AddChild(box);
  box->Rect = BRect{x, y, x + w, y + h};
}

bool CEliminateEditDoc::SetPaperSize(short code) {
  if (unreadable_ || code == m_dmPaperSize) return false;
  int w, h;
  if (code == 9) {
    w = 210;
    h = 297;
  } else if (code == 8) {
    w = 297;
    h = 420;
  } else if (code == 66) {
    w = 420;
    h = 594;
  } else {
    return false;
  }
  m_dmPaperSize = code;
  m_szPaper[0] = w;
  m_szPaper[1] = h;
  OnSaveDat(0);
  return true;
}

int CEliminateEditDoc::DelePage() {
  auto* page = dynamic_cast<CPageBox*>(m_pSeleBox);
  if (!page) return 0;
  if (!page->SonBox.empty()) {
    ui::MessageBox(pf::LoadStr(299));
    return 0;
  }
  auto it = std::find(m_PageList.begin(), m_PageList.end(), page);
  if (it == m_PageList.end()) return 0;
  const size_t at = static_cast<size_t>(it - m_PageList.begin());
  m_PageList.erase(it);
  delete page;
  m_pSeleBox = nullptr;
  m_pCurPage = m_PageList.empty() ? nullptr : m_PageList[at == 0 ? 0 : at - 1];
  return 1;
}

int CEliminateEditDoc::DeleElimBox() {
  auto* s = dynamic_cast<CElminBox*>(m_pSeleBox);
  if (!s || !m_pCurPage) return 0;
  if (!s->isDele) {
    ui::MessageBox(pf::Format(pf::LoadStr(300).c_str(), s->objname.c_str()));
    return 0;
  }
  std::string sons;
  for (RoundsMis* r : s->RoundsList)
    if (r->pSon) sons += (sons.empty() ? "" : ",") + r->pSon->objname;
  if (!sons.empty()) {
    ui::MessageBox(pf::Format(pf::LoadStr(301).c_str(), s->objname.c_str(), sons.c_str()));
    return 0;
  }
  auto& kids = m_pCurPage->SonBox;
  if (std::find(kids.begin(), kids.end(), static_cast<CObject*>(s)) == kids.end()) return 0;
  // A section whose matches hold entered results names them, and is kept
  // unless the organiser says otherwise; an empty one asks as ever.
  std::vector<bracket::EnteredMatch> entered;
  for (CDiskBox* d : s->Matches())
    if (!d->bHidden && d->Result >= 0) entered.push_back(Entered(d));
  const std::string question = pf::Format(pf::LoadStr(302).c_str(), s->objname.c_str());
  if (entered.empty()) {
    if (ui::MessageBox(question, "", MB_OKCANCEL | MB_ICONQUESTION) != IDOK) return 0;
  } else if (!bracket::AskEnteredResults(entered, {}, pf::Format(pf::LoadStr(kStrDeleteSection).c_str(),
                                                                  s->objname.c_str()),
                                         question)) {
    return 0;
  }
  // The section goes with its players' records of its matches, the rounds it
  // alone played, the places and the standings it moves, as one change.
  return StoreChange(nullptr, [&] {
           if (s->pParentBox)
             for (RoundsMis* r : s->pParentBox->RoundsList)
               if (r->pSon == s) {
                 r->pSon = nullptr;
                 for (CDiskBox* d = r->pFirst; d; d = d->pNextInRound) d->pLoseTo = nullptr;
               }
           for (RoundsMis* r : s->RoundsList)
             for (auto rd = m_RoundsList.begin(); rd != m_RoundsList.end();) {
               auto& l = rd->MisList;
               l.erase(std::remove(l.begin(), l.end(), r), l.end());
               rd = l.empty() ? m_RoundsList.erase(rd) : rd + 1;
             }
           for (CDiskBox* d : s->Matches()) d->SaveRivals(false);
           kids.erase(std::find(kids.begin(), kids.end(), static_cast<CObject*>(s)));
           delete s;
           m_pSeleBox = nullptr;
           upDatTh();
           RelayoutChildren(m_pCurPage);
           OnSaveDat(0);
           SumRanking();
         })
             ? 1
             : 0;
}

bool CEliminateEditDoc::CreateSonElimBox() {
  auto* header = dynamic_cast<CRoundsBox*>(m_pSeleBox);
  auto* parent = header ? dynamic_cast<CElminBox*>(header->pParent) : nullptr;
  if (!parent) return false;
  if (!parent->isSonObj) {
    if (parent->Serial == 0) ui::MessageBox(pf::LoadStr(297));
    return false;
  }
  // The new section's matches, the rounds they add and the standings they
  // move are stored as one change.
  bool made = false;
  const bool stored = StoreChange(nullptr, [&] {
    auto* son = new CEliminateBox("on1", &m_Slot, 0, 1);
    RoundsMis* round = header->pRound;
    if (round) son->objname = pf::Format(pf::LoadStr(296).c_str(), round->place, round->place + round->count - 1);
    const int d = AutoInpuBout(false);
    const int start = d != 0 ? std::max(d - 1, header->RoundIndex + 1) : static_cast<int>(m_RoundsList.size());
    if (!son->CreateElimRounds(0, m_nSerial, start, round ? round->place : 0, parent, header->SectionRound, true)) {
      delete son;
      discard_ = true;
      return;
    }
    son->isShowBsCode = parent->isShowBsCode;
    son->isDele = 1;
    son->Rect = BRect{0, 0, 80 * (son->RoundCount + 1), 30 * (son->playSum + 1)};
    AddBox(son);
    if (auto* page = dynamic_cast<CPageBox*>(son->pParent)) RelayoutChildren(page);
    ++m_nSerial;
    m_pSeleBox = son;
    upDatTh();
    OnSaveDat(0);
    SumRanking();
    made = true;
  });
  return stored && made;
}

// ---- export ----

bool CEliminateEditDoc::ExportHtml(const std::string& path) {
  // A web page that holds the drawings, as the file's name and type say: a
  // browser shows each page's SVG in turn.
  std::vector<std::string> names;
  SplitString(names, pf::LoadStr(316), ';');
  std::string title = names.empty() ? std::string() : names.front();
  std::string out = "<!DOCTYPE html>\n<html>\n<head>\n<meta charset=\"utf-8\">\n<title>" + pf::EscapeMarkup(title) +
                    "</title>\n</head>\n<body>\n";
  for (CPageBox* p : m_PageList) {
    const int w = p->Rect.right - p->Rect.left, h = p->Rect.bottom - p->Rect.top;
    out += pf::Format("<svg width=\"100%%\" height=\"%d\" viewBox=\"0 0 %d %d\"", h, w, h + 10);
    out += " xmlns=\"http://www.w3.org/2000/svg\" version=\"1.1\">\n";
    p->WriteSvg(out, 0, 0);
    out += "</svg>\n";
  }
  out += "</body>\n</html>\n";
  FILE* f = std::fopen(path.c_str(), "wb");
  bool ok = f && std::fwrite(out.data(), 1, out.size(), f) == out.size();
  if (f && std::fclose(f) != 0) ok = false;
  if (!ok) ui::MessageBox(pf::Format("无法写入文件 %s", path.c_str()), "", MB_OK | MB_ICONWARNING);
  return ok;
}

void CEliminateEditDoc::outSvg(std::string& out, int& width, int& height) {
  width = height = 0;
  for (CPageBox* p : m_PageList) {
    p->AppendSvg(out, 0, height);
    height += p->Rect.bottom - p->Rect.top;
    width = std::max(width, p->Rect.right - p->Rect.left);
  }
}
