#pragma once
// The seams the report library and the title bar leave open for the online
// platform and the group manager, joined to them.
//
// Registers the standings dialog's publish and results-table manager hooks,
// the team results dialog's publish, results-list and counting-method
// handlers, the title bar's group chooser and its rating report. Called
// once at start-up.
void RegisterPublishHooks();
