// The conventions every pairer shares and the headless entry of a pairer.
#include "engine/Pairing.h"

#include <cstdlib>

#include "matchedit/MainDataSever.h"
#include "platform/strings.h"

namespace pairing {

// Works byte by byte, which is sound for UTF-8: every byte of a multi-byte character is 0x80 or
// above, so an ASCII blank or tab can't turn up inside one. Blanks go wherever they stand, not
// only at the ends.
std::string WithoutBlanks(const std::string& text) {
  std::string compact;
  compact.reserve(text.size());
  for (char c : text)
    if (c != ' ' && c != '\t') compact += c;
  // A full-width blank is a blank too.
  static const std::string kWideBlank = "\xE3\x80\x80";
  for (std::size_t at; (at = compact.find(kWideBlank)) != std::string::npos;)
    compact.erase(at, kWideBlank.size());
  return compact;
}

// A placeholder name typed with blanks between its two characters still counts; a null entrant
// doesn't.
bool IsNullPlayer(const player* p) { return p && WithoutBlanks(p->name) == "轮空"; }

const std::string& NoTeamText() { return pf::LoadStr(272); }

// Entrants without a team, whether the field is empty or holds the `noTeam` text, are never team
// mates, not even of each other.
bool SameTeam(const player* a, const player* b, const std::string& noTeam) {
  if (!a || !b) return false;
  if (a->troop.empty() || b->troop.empty()) return false;
  if (a->troop == noTeam || b->troop == noTeam) return false;
  return a->troop == b->troop;
}

namespace {
// Tells whether a shared table doesn't count as a meeting. Under Classic one RESULT_OUT is enough;
// otherwise both sides need it, or with `waiverSkip` both results must lie in 4..6. So 4 against 6
// is skipped, but 4 against 3 still counts.
bool SkipRound(const Rival* x, const Rival* y, MeetRule rule, bool waiverSkip) {
  if (rule == MeetRule::Classic) return x->result == RESULT_OUT || y->result == RESULT_OUT;
  if (x->result == RESULT_OUT && y->result == RESULT_OUT) return true;
  if (waiverSkip) {
    auto forfeit = [](const Rival* r) { return r->result >= 4 && r->result <= 6; };
    if (forfeit(x) && forfeit(y)) return true;
  }
  return false;
}
}  // namespace

bool HaveMet(const player* a, const player* b, int bout, MeetRule rule, bool waiverSkip) {
  if (!a || !b || a == b) return false;
  // Both lists ascend by round; walk them backwards in step by round number,
  // so that an entrant who joined late lines up by round, not by position.
  const Rival* x = a->RivalTail;
  const Rival* y = b->RivalTail;
  while (x && x->Bout >= bout) x = x->prev;
  while (y && y->Bout >= bout) y = y->prev;
  while (x && y) {
    // Only the list standing at the later round steps back: with x at round 5 and y at round 3, x
    // moves until it reaches round 3 or passes it.
    if (x->Bout > y->Bout) {
      x = x->prev;
    } else if (y->Bout > x->Bout) {
      y = y->prev;
    } else {
      // Seat 0 is "not seated": two entrants who both sat out did not meet.
      if (x->Seat > 0 && x->Seat == y->Seat && !SkipRound(x, y, rule, waiverSkip)) return true;
      x = x->prev;
      y = y->prev;
    }
  }
  return false;
}

bool CheckNull(const player* p, int bout, bool tcNull) {
  if (!p) return false;
  for (const Rival* r = p->RivalHead; r; r = r->next) {
    // Stopping here relies on the records ascending by round; `bout` itself and later rounds never
    // count.
    if (r->Bout >= bout) break;
    if (r->rival == 1 || (tcNull && r->rival == 2)) return true;
  }
  return false;
}

// Clears what a pairing writes before a new one is made. `p` must not be null, though its current
// record may be. The entrant's own `result` is left as it is, while the members' results are
// cleared.
void ResetRoundRecord(player* p) {
  if (Rival* r = p->CurRival) {
    r->Seat = 0;
    r->move = 0;
    r->order = 0;
    r->score = 0.0f;
    r->rival = 0;
    r->jf = 0.0f;
    r->warning = 0;
  }
  int board = 0;
  for (diskplaer* d = p->MemberHead; d; d = d->next) {
    // Counted before the skip, so a board number is the member's place in the chain: if the second
    // member has no record, the third still gets board 3.
    ++board;
    if (!d->pPlayer || !d->pPlayer->CurRival) continue;
    Rival* m = d->pPlayer->CurRival;
    m->Seat = board;
    m->move = 0;
    m->order = 0;
    m->result = 0;
    m->score = 0.0f;
    m->rival = 0;
    m->jf = 0.0f;
    m->warning = 0;
  }
}

// The value of larger magnitude wins and a tie goes to the run: balance 2 with run -1 gives 2,
// balance 1 with run -2 gives -2.
int ColourValue(const player* p, bool xhBalance) {
  if (xhBalance) return p->ColorBalance;
  return std::abs(p->ColorBalance) > std::abs(p->ColorRun) ? p->ColorBalance : p->ColorRun;
}

}  // namespace pairing

PairingReport::~PairingReport() = default;

void CPairingProgress::Send(const ui::ProgressEvent& e) {
  // A report takes the events instead of the progress control, never both; with neither set the
  // event is dropped.
  if (pReport) {
    pReport->Progress(e);
    return;
  }
  if (!pProgress) return;
  switch (e.kind) {
    case ui::ProgressEvent::Range: pProgress->SetRange(e.a, e.b); break;
    case ui::ProgressEvent::Step: pProgress->SetStep(e.a); break;
    case ui::ProgressEvent::Pos: pProgress->SetPos(e.a); break;
    case ui::ProgressEvent::StepIt: pProgress->StepIt(); break;
    case ui::ProgressEvent::Show: pProgress->Show(true); break;
    case ui::ProgressEvent::Hide: pProgress->Show(false); break;
  }
}

void CPairingProgress::ProgressRange(int lo, int hi) { Send({ui::ProgressEvent::Range, lo, hi}); }
void CPairingProgress::ProgressStep(int step) { Send({ui::ProgressEvent::Step, step, 0}); }
void CPairingProgress::ProgressPos(int pos) { Send({ui::ProgressEvent::Pos, pos, 0}); }
void CPairingProgress::ProgressStepIt() { Send({ui::ProgressEvent::StepIt, 0, 0}); }
void CPairingProgress::ProgressShow(bool show) {
  Send({show ? ui::ProgressEvent::Show : ui::ProgressEvent::Hide, 0, 0});
}
void CPairingProgress::StatusText(const std::string& text) {
  if (pReport) pReport->Status(text);
}

CArrangedPairer::~CArrangedPairer() = default;

// Runs the pairer on the calling thread and returns when it is done; true says nothing about the
// quality of the tables.
bool CArrangedPairer::Run() {
  ThreadAnimation();
  return true;
}
