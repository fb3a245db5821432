#pragma once
// Documents checked the way a user's word processor reads them.
#include <string>

namespace pf::test {

// Whether LibreOffice is installed (documents are then checked with it).
bool HaveSoffice();
// The text of a document (.docx, .rtf, ...) as a word processor reads it:
// LibreOffice converts it to PDF and pdftotext reads that, white space
// removed (PDF text spaces CJK glyphs and table columns freely). Empty when
// the conversion failed.
std::string ConvertedText(const std::string& document);
// The PDF LibreOffice makes of a document (for its page size and laid-out
// text); empty when the conversion failed.
std::string ConvertedPdf(const std::string& document);
// What a command line writes on its standard output (a reader of a written
// file: pdftotext, pdfinfo).
std::string ToolOutput(const std::string& command);

}  // namespace pf::test
