#pragma once
// COfficialProgram: the programme booklet. The user picks one of four list
// styles and the groups to include; the booklet (cover, committee, and per
// group its dates, venue, method, scoring, ranking, schedule and entrants) is
// written as a .docx file in the data folder and handed to the desktop.
#include <QDialog>
#include <string>

#include "matchedit/export.h"

class CMainDataSever;
class CmyWord;
class QRadioButton;

class ME_API COfficialProgram : public QDialog {
  Q_OBJECT
 public:
  explicit COfficialProgram(CMainDataSever* dm, QWidget* parent = nullptr);

  // List style 0..3 (radios 1090, 1091, 1108, 1128).
  int m_nStyle = 1;
  // Where the last booklet was written.
  std::string m_sPath;

  // Reads the style, runs the group chooser and builds; closes when built.
  void OnOK();
  // Writes the booklet of the marked groups and hands it to the desktop.
  // False (with the reason shown) when it could not be written.
  bool BuildProgramme();
  // The booklet's content, written into `w`.
  void WriteProgramme(CmyWord& w);
  // The file the booklet is saved to: the data folder, the competition name.
  std::string ProgrammePath() const;

  void WriteCoverPage(CmyWord& w);
  void WriteCommitteePage(CmyWord& w);
  void GetTeamStaff(const std::string& team, std::string& leaders, std::string& coaches);
  void WriteNameListPlain(CmyWord& w, int groupId);
  void WriteNameListByTeam(CmyWord& w, int groupId);
  void WriteNameListWithStaff(CmyWord& w, int groupId);
  void WriteNameListAllGroups(CmyWord& w);

 protected:
  void accept() override { OnOK(); }

 private:
  void ExchangeStyle(bool toDialog);
  CMainDataSever* dm_;
  QRadioButton* radios_[4] = {};
};
