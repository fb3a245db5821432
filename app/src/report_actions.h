#pragma once
// Registers the navigation bar's report commands whose prints are built.
#include <string>

class CMainDataSever;

void RegisterReportActions();

// The event's QR-code picture from the platform, saved as "<MYGUID>.png" in
// the temporary folder: its path, or empty when the platform has none or it
// could not be fetched whole (nothing is left behind then).
std::string FetchEventQrPicture(CMainDataSever& dm);
