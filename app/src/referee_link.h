#pragma once
// The results dialog's referee button reads the round's referee records from
// the platform through the data manager's link.
class CMainDataSever;

// Connects the button to `dm`'s platform link; null disconnects it (the
// button is hidden again).
void ConnectRefereeResults(CMainDataSever* dm);
