#pragma once
// The dialogs of other libraries that the round board opens, behind one
// interface: the host hands the board an implementation once those libraries
// are present. Each call runs its dialog modally. A dialog that is not there
// reports so through Has(), and the board greys the commands that need it;
// the base class has none of them.
#include <string>

#include "matchedit/MainDataSever.h"
#include "pairboard/export.h"

class QWidget;

class PB_API CBoardDialogs {
 public:
  enum Dialog {
    kPlayEdit,         // the member editor
    kRoopPlayerEdit,   // the team member-order editor
    kInputScre,        // the single-game score dialog
    kPkInpuScore,      // the card-game team result dialog
    kRootDiskResults,  // the per-game result grid
    kPkRepeatSults,    // the per-deal result list
    kRefreeMess,       // the referee live page
    kChessColock,      // the electronic clock settings
  };
  virtual ~CBoardDialogs();
  // Whether a dialog is there; the calls of one that is not give 0.
  virtual bool Has(Dialog which) const;

  // 1 when OK: the fields are changed in memory; the caller saves.
  virtual int ShowPlayEdit(player* p, player* troopHead, player* playerHead, structLevel* levelHead,
                           rating_ini* ratingHead, int matchSettings, int type, short toopType,
                           short bpType, int a, int b, bool notStarted);
  // 1 OK, 2 cancelled after changes (kept), 0 nothing.
  virtual int ShowRoopPlayerEdit(player* team);
  // 1 when OK: the dialog wrote the round records; the caller saves.
  virtual int ShowInputScre(disk* d, player* troopHead, fGroup* g);
  virtual int ShowPkInpuScore(unsigned char style, disk* d, stuctPk_ScoreGrade* grade);
  // IDOK when the results were saved.
  virtual int RootDiskResults(player* a, player* b, fGroup* g, ResultsInputHotKey* keys,
                              CMainDataSever* m, QWidget* parent);
  virtual int PkRepeatSults(disk* d, CMainDataSever* m, QWidget* parent);
  virtual int RefreeMess(fGroup* g, RefereeArrange* r, player* a, player* b, QWidget* parent,
                         const std::string& page, const std::string& control);
  virtual int SetChessColock(disk* d, CListEx<RefereeArrange*>* referees, CMainDataSever* m);
};

// The board's dialogs as the program has them: the member editor, the
// member-order editor, the score dialog, the referee detail page, the
// card-game result, the per-game grid and the per-deal list of the
// data-editing library, and the settings library's clock of one table.
// Every dialog of the list above is there, so none of the board's commands
// is greyed for want of one.
class PB_API CDataViweDialogs : public CBoardDialogs {
 public:
  bool Has(Dialog which) const override;
  int ShowPlayEdit(player* p, player* troopHead, player* playerHead, structLevel* levelHead, rating_ini* ratingHead,
                   int matchSettings, int type, short toopType, short bpType, int a, int b,
                   bool notStarted) override;
  int ShowRoopPlayerEdit(player* team) override;
  int ShowInputScre(disk* d, player* troopHead, fGroup* g) override;
  int RefreeMess(fGroup* g, RefereeArrange* r, player* a, player* b, QWidget* parent, const std::string& page,
                 const std::string& control) override;
  int ShowPkInpuScore(unsigned char style, disk* d, stuctPk_ScoreGrade* grade) override;
  int RootDiskResults(player* a, player* b, fGroup* g, ResultsInputHotKey* keys, CMainDataSever* m,
                      QWidget* parent) override;
  int PkRepeatSults(disk* d, CMainDataSever* m, QWidget* parent) override;
  int SetChessColock(disk* d, CListEx<RefereeArrange*>* referees, CMainDataSever* m) override;
};
