#pragma once
// Internal: the OpenDocument text writer of the report engine.
#include <string>

#include <zip.h>

#include "layout.h"

namespace rpt {

// Writes the report as an .odt at `path`: the template's paper, orientation
// and margins, its page header and footer bands as the page's header and
// footer, its report header and footer as paragraphs, and the detail grid as
// a table with the printed column widths. False with `err` set when the file
// cannot be written.
bool WriteOdt(Report& report, const LayoutData& layout, const std::string& path, std::string& err);

// Ends an archive being written: closes it when `ok`, else (or when the
// close fails) discards it with libzip's reason in `err`. True when the
// archive was written.
bool FinishArchive(zip_t* z, bool ok, std::string& err);

}  // namespace rpt
