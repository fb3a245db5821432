#pragma once
// Reference tables of the data manager that do not live in the competition
// file (level titles, the rating list, the rating-difference table, the
// team-match scoring standard) and the per-competition rating rules and
// per-group grade rows. Plain records in intrusive doubly linked lists; the
// data manager owns and frees them.
#include <initializer_list>
#include <string>

#include "matchedit/listex.h"

// One level title of "LevelNam.ini" with its numeric value; the difference of
// two players' values is the handicap of a go game.
struct structLevel {
  int ID = 0;               // n of section "ID%d", from 1
  std::string Title = " ";  // as shown and as stored in a player's level field
  short Mark = 0;           // numeric value of the level
  structLevel* prev = nullptr;
  structLevel* next = nullptr;
};

// One line of the platform's rating list "rating.ini".
struct rating_ini {
  int ID = 0;              // the title's id on the platform
  int Value = 0;           // numeric value of the title
  int Category = 0;        // rating category (see GetRatingCategory)
  std::string Name = " ";  // title text, trimmed
  rating_ini* prev = nullptr;
  rating_ini* next = nullptr;
};

// One row of table rating_min: the lowest title value of a category that the
// competition awards.
struct rating_min {
  int id = 0;  // row id; 0 = not stored yet
  int rating_ID = 0;
  int ivalue = 0;
  unsigned char bDel = 0;  // nonzero: delete the row when saved
};

// One row of table RatingScore_KSection: the K factor that applies from a
// rating score on.
struct RatingScore_K {
  int id = 0;
  float Score = 1500.0f;
  float K = 25.0f;
  unsigned char bDel = 0;
};

// One row of the rating-difference table "DpformNam_WQ.ini".
struct structDp {
  int ID = 0;  // n of section "ID%d", from 1
  int DP = 0;  // rating-difference bound
  float W = 1.0f;
  float N = 1.0f;
  structDp* prev = nullptr;
  structDp* next = nullptr;
};

// One row of a team-match scoring form (a per-board standard row or a
// team-score row).
struct stuctPk_Score {
  short Ordinal = 0;
  float Victory = 1.0f;
  float Fail = 1.0f;
  stuctPk_Score* prev = nullptr;
  stuctPk_Score* next = nullptr;
};

// The team-match scoring standard of the current card-game team group. It is
// the data manager's first member, so the manager's address doubles as the
// address of this record. It owns the rows of both lists.
struct stuctPk_ScoreGrade {
  stuctPk_Score* StandardHead = nullptr;   // sections "StandardID%d"
  stuctPk_Score* ToopScoreHead = nullptr;  // sections "ToopScoreID%d"
  float ForfeitToopScore = 1.5f;
  float ForfeitScore = 12.0f;
  int ForfeitJs = 0;
  float ByeToopScore = 1.5f;
  float ByeScore = 12.0f;
  int ByeJs = 0;

  stuctPk_ScoreGrade() = default;
  stuctPk_ScoreGrade(const stuctPk_ScoreGrade&) = delete;
  stuctPk_ScoreGrade& operator=(const stuctPk_ScoreGrade&) = delete;
  ~stuctPk_ScoreGrade() { FreeRows(); }

  // Frees the rows of both lists; the six values stay.
  void FreeRows() {
    stuctPk_Score* noTail = nullptr;  // the lists keep no tail
    FreeChain(StandardHead, noTail);
    FreeChain(ToopScoreHead, noTail);
  }
};

// One grade row of a group: turns a score rate into a level title.
struct stuctGrade {
  int id = 0;
  std::string title;    // title awarded (when increment is 0)
  std::string ifbjb;    // grade set (category value); empty = the only set
  short Ordinal = 0;    // rows load in this order
  float compositor = 0; // threshold
  short increment = 0;  // 0: award title; else step that many levels up/down
  stuctGrade* prev = nullptr;
  stuctGrade* next = nullptr;
};

// Rating category of a rating type: 1 -> 13, 2 -> 17, 3 -> 18, 4 -> 19, else 15.
inline int GetRatingCategory(int ratingType) {
  switch (ratingType) {
    case 1: return 13;
    case 2: return 17;
    case 3: return 18;
    case 4: return 19;
    default: return 15;
  }
}

// ---------------------------------------------------------------------------
// Readers and writers of the tables above, free of the data manager so that
// the dialogs and tests can use them on their own lists. The data manager's
// methods (LoadLevel, LoadRating, LoadDpForm, LoadPkScoreGrade, GradeTitle,
// ...) are thin calls into these.

namespace levels {

// "LevelNam.ini": the edited copy in the data folder when there is one (the
// program folder may be read-only), else the shipped table.
std::string LevelNamUserPath();
std::string LevelNamReadPath();
// Replaces the list with the file's levels; returns [Main] MaxRzs (0 when
// missing). A missing file gives an empty list.
int LoadLevelFile(const std::string& path, structLevel*& head, structLevel*& tail);
void FreeLevels(structLevel*& head, structLevel*& tail);
// First level whose title equals `title` exactly (case-sensitive); null when none.
structLevel* FindLevelIn(structLevel* head, const std::string& title);
// A new list with the ID, Title and Mark of every level, same order.
structLevel* CopyLevels(const structLevel* head, structLevel** tail = nullptr);
// Writes MaxRzs and the Mark of every level (by its ID) to the user copy,
// starting from the table currently read. Titles are not written. On failure
// the file stays as it was and `err` tells why.
bool SaveLevelMarks(int maxRzs, const structLevel* head, std::string* err = nullptr);

// "rating.ini" in the data folder.
std::string RatingFilePath();
// Replaces the list with the entries of the text: lines "ID,value,title,category"
// ended by "\n"; a line with fewer than four non-empty fields ends the table,
// and a last line without "\n" is not read.
void ParseRatingText(const std::string& bytes, rating_ini*& head, rating_ini*& tail);
void LoadRatingFile(const std::string& path, rating_ini*& head, rating_ini*& tail);
void FreeRatings(rating_ini*& head, rating_ini*& tail);
// Exact: Name equals the trimmed title and Category is the type's category.
// Partial: the title has at least 3 (GBK) bytes and the entry's name occurs in
// it after its first character; the category is not compared.
rating_ini* FindRating(rating_ini* head, const std::string& title, int ratingType, bool partial);

// "DpformNam_WQ.ini": rows up to the first negative (or missing) DP.
void LoadDpFile(const std::string& path, structDp*& head, structDp*& tail);
void FreeDp(structDp*& head, structDp*& tail);

// Team-match scoring form `form`: its file is named in "PkScoreM.ini"
// [Form<n>] file (default "PkScore20.ini"), both in `programDir`.
void LoadPkScoreForm(stuctPk_ScoreGrade& g, const std::string& programDir, unsigned char form);

// Grade rows.
void FreeGrades(stuctGrade*& head, stuctGrade*& tail);
// The title that the grade rows give for value `v` (see the data manager's
// GradeTitle); empty when no row matches.
std::string GradeTitleOf(const stuctGrade* first, float v, float bound, unsigned char desc,
                         const std::string& cur, const rating_ini* ratings, int ratingType,
                         const CListEx<rating_min*>* mins, const std::string& set);

// Tie-break lists: "0;21;" <-> "个人积分;逐轮递减法;" (names of string 200).
std::string PtfNumbersToNames(const std::string& numbers);
std::string PtfNamesToNumbers(const std::string& names);

}  // namespace levels
