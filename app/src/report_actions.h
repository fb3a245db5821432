#pragma once
// Registers the navigation bar's report commands whose prints are built.
void RegisterReportActions();
