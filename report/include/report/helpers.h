#pragma once
// Small helpers that several reports share: Chinese numerals, the
// rating-difference row, a team's members in seat order, a member's label on
// sheets, level titles of grade bands, JSON text and file-name cleaning.
// They work on the caller's data and keep no state. The program folder, the
// data folder and SplitString come from platform/folders.h.
#include <string>
#include <unordered_map>

#include "matchedit/levels.h"
#include "matchedit/player.h"
#include "report/export.h"

// The Chinese numerals of n (1..9999) in reading order; empty otherwise.
// Digits and units come from strings 198 and 196.
RP_API std::string NumberToChinese(int n);
// The Chinese numerals of n with the big units of string 197 (万, 亿);
// empty for 0 and below.
RP_API std::string FormatChineseNumber(int n);

// The first rating-difference row whose bound is at least `difference`, else
// the last row; null for an empty list.
RP_API structDp* FindRatingIni(int difference, structDp* head);

// A new chain of the team record's members with their record of `round`,
// members with a table in ascending table order (equal tables in member
// order), members without a record of the round at the end. Free it with
// FreeSeatChain.
RP_API diskplaer* ChainPlayersBySeat(player* team, int round);
RP_API void FreeSeatChain(diskplaer* head);

// The letters of a team number on sheets: 1 "A" ... 26 "Z", 27 "AA", 28
// "AB", ...; empty below 1.
RP_API std::string TeamLetters(int number);

// A team member's label on sheets: the team's letters (team 1 "A" ... 26 "Z",
// 27 "AA", 28 "AB", ...) followed by the member's 1-based place in the team
// record; the player's own number when its team is not in the list.
RP_API std::string PlayerNumberLabel(player* teams, player* p);

// PlayerNumberLabel for many players of one list of teams: the teams are
// indexed by name once, so each label costs the size of one team.
class RP_API TeamLabelIndex {
 public:
  TeamLabelIndex() = default;
  explicit TeamLabelIndex(player* teams) { Build(teams); }
  void Build(player* teams);
  std::string Label(const player* p) const;

 private:
  std::unordered_map<std::string, const player*> first_;  // the first team of each name
};

// The level title that the grade bands give for `value` (levels::GradeTitleOf
// with the player's level title as the starting level).
RP_API std::string GradeTitle(stuctGrade* grades, float value, float firstBound, bool descending,
                              player* p, rating_ini* ratings, int ratingKind,
                              const CListEx<rating_min*>* mins, const std::string& set);

// Text escaped for a JSON string: trimmed, braces removed, backslash, quote,
// slash and control characters escaped.
RP_API std::string JsonEscape(const std::string& text);

// Text usable as a file name: each of \ / : * ? " < > | becomes '_', then
// blanks and dots are trimmed at both ends. Works per character.
RP_API std::string SanitizeFileName(const std::string& text);

namespace rpt {
class Report;
}
// A sheet that builds its columns itself widens them to the page's width.
// Where the template leaves the orientation to the report, the page turns to
// what the columns need: upright when they fit the upright page (more rows to
// a sheet), across otherwise; an orientation the template sets stays.
RP_API void FitPageToColumns(rpt::Report& report);
