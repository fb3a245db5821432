#pragma once
// The pre-set rules of a points-system round: forced and forbidden pairings,
// the preferred bye and the withdrawn entrants. CPresetRules is the rule tree
// of the pairing-scheme dialog without its widget: it checks a new rule
// against the others, makes the texts the tree shows, loads and stores the
// rules of a round in table DefineArr and proposes the withdrawn entrants.
// Questions and messages go through the platform's ui hooks.
#include <memory>
#include <string>
#include <vector>

#include "engine/Pairing.h"
#include "matchedit/listex.h"

class CDateBise;
class CMainDataSever;
struct fGroup;
struct player;

// One rule as the pairers take it, with the top-table flag that DefineArr
// stores beside it.
struct PresetRule : Prefabricate {
  unsigned char bSeatH = 1;  // place the pair on the first tables
};

// The rules a pairing command hands to the pairer, and owns: the pairers take
// entries out of `list` without freeing them, so every rule stays in `owned`
// until the command ends.
struct PresetList {
  CListEx<Prefabricate*> list;
  std::vector<std::unique_ptr<PresetRule>> owned;
  void Clear() {
    list.RemoveAll();
    owned.clear();
  }
};

class CPresetRules {
 public:
  // One group node of the tree: its kind and its rules in tree order.
  struct Node {
    int kind = 0;
    std::vector<std::unique_ptr<PresetRule>> rules;
  };
  // The selected item: a node (rule -1) or one of its rules.
  struct Selection {
    int node = -1;
    int rule = -1;
  };
  enum class AddResult { Inserted, Replaced, Refused, Declined };

  // `newRound`: the rules are prepared for round CurBout + 1, else CurBout
  // is paired again.
  CPresetRules(CMainDataSever* dm, fGroup* group, player* list, bool newRound);
  ~CPresetRules();
  CPresetRules(const CPresetRules&) = delete;
  CPresetRules& operator=(const CPresetRules&) = delete;

  int PairedRound() const;
  const std::vector<Node>& Nodes() const { return nodes_; }
  int RuleCount() const;
  const Selection& Selected() const { return sel_; }
  void Select(int node, int rule) { sel_ = {node, rule}; }
  const PresetRule* SelectedRule() const;

  // The node titles "强制配对", "禁止配对", "优先轮空", "退赛成员" by kind.
  static std::string KindTitle(int kind);
  // The text of a rule's tree item.
  static std::string Text(const PresetRule& r);

  // Inserts without checks; a rule without its kind or its entrants is
  // refused (and freed). True when inserted; the new item is selected.
  bool Insert(std::unique_ptr<PresetRule> r);
  // Adds a rule the user built: checked against the other kinds and against
  // its own kind, asking before a replacement.
  AddResult Add(std::unique_ptr<PresetRule> r);
  // The delete button on the selected item, with its question.
  void DeleteSelected();

  // The stored rules of the current round, then the withdrawn entrants.
  // False when the stored rules could not be read (the database layer
  // reported why).
  bool Load();
  void AddWithdrawn();
  // Whether an entrant meets the group's exit rules for the new round.
  bool MeetsExitRules(const player* p);
  // The highest rank among ranked entrants who are not sitting out (-1 when
  // none).
  int HighestRank();

  // Stores the rules of kinds 1-3 in DefineArr for the paired round (unused
  // rows get state 0) and hands every rule to `out`, emptying the tree. False
  // when the stored rows could not be read or written: then nothing changed
  // in the file, the tree keeps its rules and `out` stays empty.
  bool Save(PresetList& out);
  // Frees every rule of the tree.
  void Discard();

 private:
  int nodeOf(int kind) const;
  bool ensureTable();
  player* byNumber(int number) const;
  // Removes the rules of kinds 1-3 that name `p`.
  void dropRulesOf(const player* p);

  CMainDataSever* dm_;
  fGroup* group_;
  player* list_;
  bool newRound_;
  std::vector<Node> nodes_;
  Selection sel_;
  int highest_ = -1;
  bool highestKnown_ = false;
};
