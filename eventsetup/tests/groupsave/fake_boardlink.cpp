// A stand-in for the board-link plug-in: the user removes the board "B" and
// configures one new board.
#include "boardlink/BoardLinkPlugin.h"
#include "matchedit/records.h"

extern "C" __attribute__((visibility("default"))) void ShowBoardLink(CListEx<Echessboard_data*>* boards) {
  for (Echessboard_data* b : *boards)
    if (b->device_id == "B") b->bDel = 1;
  auto* n = new Echessboard_data;
  n->device_id = "N'1";
  n->dev_IP = "10.0.0.9";
  n->dateTime.wYear = 2026;
  n->dateTime.wMonth = 3;
  n->dateTime.wDay = 4;
  n->dateTime.wHour = 9;
  boards->AddTail(n);
}
