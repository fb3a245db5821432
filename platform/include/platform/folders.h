#pragma once
// Folders of the running program and small list helpers shared by every library.
#include <string>
#include <vector>

#include "platform/export.h"

// The folder of the running executable, without a trailing slash. Shipped data
// (schema script, tables, skins) lies here. TAVRIX_PROGRAM_DIR overrides it.
PF_API std::string GetProgramDir();

// The user's data folder: the documents folder plus "Tavrix比赛编排" (string 236),
// or TAVRIX_DATA_DIR when that is set. Created on first use.
PF_API std::string GetDocumentsDir();

// Empties `out`, then appends the pieces of `text` between `sep` characters,
// dropping empty pieces.
PF_API void SplitString(std::vector<std::string>& out, const std::string& text, char sep);

namespace pf {
// Joins a folder and a name with one '/'.
PF_API std::string JoinPath(const std::string& dir, const std::string& name);
// Creates a folder and its parents; true when it exists afterwards.
PF_API bool MakeDirs(const std::string& dir);
PF_API bool FileExists(const std::string& path);
// What tells one version of a file from another. Two equal stamps of a path:
// the file was not replaced or written between them.
struct FileStamp {
  bool exists = false;
  long long size = 0;
  long long mtimeNs = 0;
  long long inode = 0;
  bool operator==(const FileStamp&) const = default;
};
PF_API FileStamp StampOfFile(const std::string& path);
// Whole-file read; false when the file cannot be read.
PF_API bool ReadWholeFile(const std::string& path, std::string& out);
// Writes a file through a temporary file in the same folder and a rename, so a
// crash leaves either the old or the new content. `err` gets the reason.
// Temporary files that saves killed part way left beside the file are removed
// first (as RemoveSaveLeftovers does).
PF_API bool WriteFileAtomic(const std::string& path, const std::string& data, std::string* err = nullptr);
// Removes the temporary files (".name.XXXXXX") that saves of `path` killed
// part way left in its folder; a save still writing its own is left alone.
PF_API void RemoveSaveLeftovers(const std::string& path);
}  // namespace pf
