/*
 * Reads region lists from comma-separated text files in the documents folder and hands them out as
 * a doubly linked list or as id and name pairs. GetList picks the file by kind, ParseList filters
 * its lines and builds the nodes, and RegionEntries copies them out. The loader owns the nodes, so
 * its next GetList or ParseList call ends the list returned before.
 */
#include "eventsetup/Regions.h"

#include <cstdlib>
#include <string_view>

#include "platform/folders.h"
#include "platform/strings.h"

namespace {
enum : int { kStrProvinceFile = 340, kStrCityFile = 341, kStrCountyFile = 342 };

// Comma-separated fields with the empty ones dropped.
void SplitFields(std::string_view line, std::vector<std::string_view>& out) {
  out.clear();
  size_t start = 0;
  while (start <= line.size()) {
    size_t comma = line.find(',', start);
    if (comma == std::string_view::npos) comma = line.size();
    if (comma > start) out.push_back(line.substr(start, comma - start));
    start = comma + 1;
  }
}

int ToInt(std::string_view s) { return std::atoi(std::string(s).c_str()); }
}  // namespace

RegionNode* CLoadRegional::ParseList(const std::string& text, int parentId) {
  nodes_.clear();
  std::vector<std::string_view> fields;
  std::string_view rest(text);
  while (!rest.empty()) {
    size_t lf = rest.find('\n');
    // A last line without its LF is a line all the same.
    std::string_view line = rest.substr(0, lf);
    rest = lf == std::string_view::npos ? std::string_view() : rest.substr(lf + 1);
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    SplitFields(line, fields);
    // A line with too few non-empty fields ends the reading altogether, while a line of another
    // parent is only passed over. With parentId 5, "12,x,Name,5" is kept and "13,x,Name,6"
    // skipped.
    if (fields.size() < 3 || (parentId != 0 && fields.size() < 4)) break;
    if (parentId != 0 && ToInt(fields[3]) != parentId) continue;
    RegionNode n;
    n.id = ToInt(fields[0]);
    if (n.id < 1) n.id = 1;
    n.name = std::string(fields[2]);
    nodes_.push_back(std::move(n));
  }
  // The links are set once the list is complete, so no pointer is taken to an element that a later
  // push_back could move.
  for (size_t i = 0; i < nodes_.size(); ++i) {
    nodes_[i].prev = i ? &nodes_[i - 1] : nullptr;
    nodes_[i].next = i + 1 < nodes_.size() ? &nodes_[i + 1] : nullptr;
  }
  return nodes_.empty() ? nullptr : &nodes_.front();
}

RegionNode* CLoadRegional::GetList(const std::string& kind, int parentId) {
  int file = kind == "Province" ? kStrProvinceFile
             : kind == "City"   ? kStrCityFile
             : kind == "County" ? kStrCountyFile
                                : 0;
  nodes_.clear();
  if (!file) return nullptr;
  std::string text;
  if (!pf::ReadWholeFile(pf::JoinPath(GetDocumentsDir(), pf::LoadStr(file)), text)) return nullptr;
  return ParseList(text, parentId);
}

namespace es {

std::vector<std::pair<int, std::string>> RegionEntries(CLoadRegional& loader, const std::string& kind,
                                                        int parentId) {
  std::vector<std::pair<int, std::string>> out;
  bool province = kind == "Province";
  // ParseList takes parent 0 as "no filter", so without this check a city or county list would
  // come back for every parent.
  if (!province && parentId <= 0) return out;
  for (RegionNode* n = loader.GetList(kind, province ? 0 : parentId); n; n = n->next)
    out.emplace_back(n->id, n->name);
  return out;
}

}  // namespace es
