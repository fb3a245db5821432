#include "matchedit/MainDataSever.h"

CMainDataSever::CMainDataSever() {
  BoutPam = BoutParameter{};
  BoutPam.move = 1;
  BoutPam.tcNull = 1;
  BoutPam.beginBout = 1;
}

CMainDataSever::~CMainDataSever() {}
