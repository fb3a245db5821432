// The data-editing facade. Dialogs whose editors are not part of this
// library yet end as a dialog that cannot be created: 0 (ShowGrade: 1).
#include "matchedit/DataViwe.h"

int DataViwe::ShowPlayEdit(player*, player*, player*, structLevel*, rating_ini*, int, int, short,
                           short, int, int, int) {
  return 0;
}
int DataViwe::ShowSeleRevocationList(player*, short, unsigned char) { return 0; }
int DataViwe::ShowTroopSele(player*, short) { return 0; }
int DataViwe::ShowGroupSele(fGroup*, CDateBise*, int) { return 0; }
int DataViwe::ShowInputScre(disk*, player*, fGroup*) { return 0; }
int DataViwe::SetSysParameter(std::string&, int&, int&, int&, int&, std::string&, ResultsInputHotKey&) {
  return 0;
}
int DataViwe::ShowUpPassWd(std::string) { return 0; }
int DataViwe::ShowRoopEdit(player*, short, int, int&) { return 0; }
int DataViwe::ShowRoopPlayerEdit(player*) { return 0; }
int DataViwe::ShowNameDc(int, int, fGroup*, CDateBise*, unsigned char) { return 0; }
int DataViwe::ShowPkInpuScore(unsigned char, disk*, stuctPk_ScoreGrade*) { return 0; }
int DataViwe::ShowArtificalBp(fGroup*, player*) { return 0; }
int DataViwe::ShowGrade(stuctGrade**, stuctGrade**, CDateBise*, fGroup*, rating_ini*, int,
                        std::vector<std::string>*, CListEx<rating_min*>*) {
  return 1;
}
void DataViwe::ShowOrCode() {}
