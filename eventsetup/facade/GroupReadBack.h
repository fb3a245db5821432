#pragma once
// A group just written to the open file, as the data manager's loader reads
// it back, and the freeing of a group record taken out of a list.

class CDateBise;
struct fGroup;

namespace es {

// The group `id` of `db` as the loader makes it, on its own (linked to
// nothing); null when the file has no such group. The loader's own writes
// (a default settings row for a group without one) are not kept.
fGroup* ReadGroupBack(CDateBise& db, long long id);

// Frees a group record that is in no list, with its schedule texts, bye
// points and clock presets.
void FreeGroupRecord(fGroup* g);

}  // namespace es
