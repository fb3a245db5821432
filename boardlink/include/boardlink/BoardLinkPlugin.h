#pragma once
// What a host needs to run the board configuration: the plug-in's file in the
// program folder, the name of its one export and the export's type. The host
// loads the file, looks the export up by name, calls it on its board list,
// then frees the records marked removed and unloads the plug-in. Records
// added by the plug-in belong to the host from then on.
#include "matchedit/listex.h"

struct Echessboard_data;

namespace boardlink {
inline constexpr const char* kPluginFile = "libBoardLink.so";
inline constexpr const char* kShowBoardLinkExport = "ShowBoardLink";
using ShowBoardLinkFn = void (*)(CListEx<Echessboard_data*>*);
}  // namespace boardlink
