#pragma once
// Small free functions of the main program: registry values (kept in a
// settings file of the data folder) and the semicolon split. The folder
// helpers, SplitString and the identity-number check live in the platform
// layer, shared with every library.
#include <string>
#include <vector>

#include "platform/folders.h"
#include "platform/idcard.h"

// The roots the program reads; both map to sections of one settings file.
enum HKEY { HKEY_CURRENT_USER, HKEY_LOCAL_MACHINE };

// The file that stands in for the registry: "registry.ini" in the data folder,
// one section per root and subkey ("HKLM\\<subkey>" or "HKCU\\<subkey>").
std::string RegistryFilePath();

// The uninstall entry that holds the installed version ("DisplayVersion").
inline constexpr const char* kUninstallSubkey = "Software\\Tavrix\\Uninstall\\Tavrix比赛编排(棋类)";

// Reads one text value (at most 254 bytes, as a 255-byte buffer holds) into
// `out`. 0 when it was read; -1 when the key or value is missing, and `out`
// is left as it was.
int ReadRegistryString(HKEY root, const std::string& subkey, const std::string& valueName,
                       std::string& out);

// Appends the non-empty pieces of `text` between ';' to `out` (which is not
// emptied first) and returns its size afterwards.
int SplitBySemicolon(const std::string& text, std::vector<std::string>& out);

struct fGroup;
// True while the standings of group `g` may lag behind its results, so that
// a report warns of it (string 62563): only a knockout still being played,
// whose places come from the bracket at its end. Every other group's
// standings are computed again with each result stored.
bool StandingsMayLag(const fGroup* g);
