#include "PairPaste.h"

#include <algorithm>

#include "platform/folders.h"
#include "platform/format.h"
#include "platform/profile.h"
#include "platform/strings.h"

namespace {
const char* const kResKeys[6] = {"Res1", "Res2", "Res3", "Res4", "Res5", "Res6"};

// The start number of a number cell. A text source may carry it as
// "name,  (12)"; otherwise it is read from the start of the cell.
int CellNumber(const std::string& cell, bool textSource) {
  if (textSource) {
    const size_t at = cell.find(",  (");
    if (at != std::string::npos && cell.find(')', at + 4) != std::string::npos)
      return static_cast<int>(pf::ParseInt(std::string_view(cell).substr(at + 4)));
  }
  return static_cast<int>(pf::ParseInt(cell));
}
}  // namespace

std::string PasteSettings::File() { return pf::JoinPath(GetDocumentsDir(), "PasetSet.ini"); }

void PasteSettings::Load(const std::string& file) {
  pf::ProfileFile f;
  f.Load(file);
  iDatType = f.GetInt("main", "iDatType", iDatType);
  FgChar = f.Get("main", "FgChar", FgChar);
  Lrow = f.GetInt("main", "Lrow", Lrow);
  ReRow = f.GetInt("main", "ReRow", ReRow);
  Rrow = f.GetInt("main", "Rrow", Rrow);
  for (int i = 0; i < 6; ++i) Res[i] = f.Get("main", kResKeys[i], Res[i]);
}

bool PasteSettings::Save(const std::string& file, std::string* err) const {
  pf::ProfileFile f;
  f.Load(file);  // other sections and keys stay
  f.Set("main", "iDatType", pf::Format("%d", iDatType));
  f.Set("main", "FgChar", FgChar);
  f.Set("main", "Lrow", pf::Format("%d", Lrow));
  f.Set("main", "ReRow", pf::Format("%d", ReRow));
  f.Set("main", "Rrow", pf::Format("%d", Rrow));
  for (int i = 0; i < 6; ++i) f.Set("main", kResKeys[i], Res[i]);
  return f.Save(file, err);
}

int PasteSettings::ColumnClash() const {
  if (Lrow == ReRow || Lrow == Rrow) return 1338;
  if (ReRow == Rrow) return 1339;
  return 0;
}

std::vector<PastedLine> ParsePastedTable(std::string_view text, const PasteSettings& s,
                                         size_t maxLines) {
  std::vector<PastedLine> out;
  if (maxLines == 0) return out;
  const bool textSource = s.iDatType != 0;
  const char sep = textSource ? (s.FgChar.empty() ? '\0' : s.FgChar[0]) : '\t';
  const int lcol = s.Lrow - 1, rescol = s.ReRow - 1, rcol = s.Rrow - 1;
  PastedLine line;
  std::string cell;
  int pos = 0;
  bool started = false;  // the current line holds something
  auto endCell = [&] {
    if (!cell.empty()) {
      if (pos == lcol) line.left = CellNumber(cell, textSource);
      if (pos == rescol) line.result = cell;
      if (pos == rcol) line.right = CellNumber(cell, textSource);
      cell.clear();
    }
    ++pos;
  };
  auto endLine = [&] {
    out.push_back(std::move(line));
    line = PastedLine();
    pos = 0;
    started = false;
  };
  out.reserve(std::min<size_t>(maxLines, 1024));
  for (char c : text) {
    if (c == '\n') {
      // A line feed ends the cell in progress as well as the line, so text
      // with bare line feeds reads like text with CR LF.
      if (!cell.empty()) endCell();
      endLine();
      if (out.size() >= maxLines) return out;
    } else if (c == '\r' || (c == sep && sep != '\0')) {
      endCell();
      started = true;
    } else {
      cell.push_back(c);
      started = true;
    }
  }
  // A last line without a line feed is a line too.
  if (started || !cell.empty()) {
    if (!cell.empty()) endCell();
    endLine();
  }
  return out;
}

PastedResult MatchPastedResult(const std::string& cell, const PasteSettings& s) {
  static const PastedResult kByText[6] = {{0, 1, 2}, {1, 2, 1}, {2, 3, 3},
                                          {3, 6, 1}, {4, 1, 6}, {5, 6, 6}};
  for (int i = 0; i < 6; ++i)
    if (cell == s.Res[i]) return kByText[i];
  return {6, 0, 0};
}

std::string PastedResultText(const PastedResult& r) {
  std::vector<std::string> texts;
  SplitString(texts, pf::LoadStr(64931), ',');
  return r.shown >= 0 && r.shown < static_cast<int>(texts.size()) ? texts[r.shown] : std::string();
}
