// Template files: JSON of our own, UTF-8, lengths in centimetres.
//
//   { "format": "tavrix-report", "version": 1,
//     "page": { paperSize, paperWidth, paperLength, orientation (1 portrait,
//               2 landscape), orientationByReport (true: the report turns
//               the page; false: chosen in the designer; absent: neither),
//               leftMargin, topMargin, rightMargin, bottomMargin },
//     "parameters": [ { name, type (1 text, 2 integer, 3 number), format, value } ],
//     "pictures": [ base64 bytes, ... ],
//     "recordset": { sortFields, "fields": [ { name, type, format } ] },
//     "sections": [ { name, kind (0 report header, 1 report footer, 2 page
//                     header, 3 page footer), height, visible, flags,
//                     "controls": [ box ] } ],
//     "detailGrid": { setting, pageColumns, recordsPerPage,
//                     titleSection, contentSection: { height, setting,
//                       alternatingColor (0xBBGGRR), fontSize, flags },
//                     "columns": [ { name, title, dataField, width, visible,
//                                    titleCell, contentCell: { align, fontSize,
//                                    bold, flags } } ],
//                     "titleGroups": [ { name, text, cell,
//                                        "items": [ {column} | {group} ] } ],
//                     "groups": [ { name, byField, header, footer: { height,
//                                   spanColumn, spanFlag, setting, flags,
//                                   "boxes": [ box ] } } ] } }
//   box: { name, kind (0 text, 1 parameter, 2 field, 3 picture, 4 QR, 5 line), left,
//          top, width, height, text, dataName, pictureIndex, picture (base64),
//          fontSize, bold, align, visible, flags }
//   flags: { "number": value, ... }, stored as given.
#include <json/json.h>

#include <sstream>

#include "layout.h"
#include "platform/folders.h"
#include "platform/json.h"
#include "platform/report/report.h"
#include "platform/textcodec.h"

namespace rpt {

namespace {

// Turns a report into JSON text and back. Saving builds one JSON tree from the report through the
// helpers ending in Out; loading empties the report, parses the text and fills the report again
// through the helpers ending in In. The two sets mirror each other, so a key renamed or a default
// changed on one side has to follow on the other. Members of the wrong type are read as a default,
// while a few values, such as a negative height, throw ReportError. LoadFromText catches what the
// loading throws and turns it into a false result with an error text.
const char* const kFormatName = "tavrix-report";
// A file with a higher number is refused by load, one with a lower number or none is read by the
// same code, so raising this shuts the new files out of programs that still have the old number.
const int kFormatVersion = 1;

using pf::json::Member;

// A value that is not a number gives def, so the string "3" is not read as 3.
double num(const Json::Value& v, const char* key, double def) {
  const Json::Value& x = Member(v, key);
  return x.isNumeric() ? x.asDouble() : def;
}
int integer(const Json::Value& v, const char* key, int def) {
  const Json::Value& x = Member(v, key);
  return x.isNumeric() ? pf::json::AsInt(x, def) : def;
}
std::string text(const Json::Value& v, const char* key, const std::string& def = {}) {
  const Json::Value& x = Member(v, key);
  return x.isString() ? x.asString() : def;
}
// Takes a JSON true or false alone: the string "true" gives def.
bool boolean(const Json::Value& v, const char* key, bool def) {
  const Json::Value& x = Member(v, key);
  return x.isBool() ? x.asBool() : def;
}
const Json::Value& array(const Json::Value& v, const char* key) { return pf::json::ArrayMember(v, key); }

// JSON keys are strings, so each number is written in decimal. The object sorts them as text, "10"
// before "9"; flagsIn restores the numeric order by filling an int map.
Json::Value flagsOut(const std::map<int, int>& flags) {
  Json::Value o(Json::objectValue);
  for (const auto& [k, v] : flags) o[std::to_string(k)] = v;
  return o;
}
// The writers leave out an empty flag map, so an absent object has to read as an empty map here.
// Callers assign the result, which replaces the flags they had instead of merging with them.
std::map<int, int> flagsIn(const Json::Value& v) {
  std::map<int, int> out;
  if (!v.isObject()) return out;
  for (const auto& k : v.getMemberNames())
    if (v[k].isNumeric()) out[std::atoi(k.c_str())] = pf::json::AsInt(v[k]);
  return out;
}

// The kind of the value survives only as the JSON type: string, integer or real. A null value
// becomes JSON null, though save leaves such a parameter value out altogether.
Json::Value valueOut(const Value& v) {
  switch (v.kind) {
    case Value::Text: return v.s;
    case Value::Int: return Json::Value(static_cast<Json::Int64>(v.i));
    case Value::Num: return v.d;
    default: return Json::Value();
  }
}

// Members are left out only where controlIn gives the same value for an absent one: empty texts,
// no picture, no flags. Any negative pictureIndex is left out and comes back as -1, while 0 is a
// real index and is written.
Json::Value controlOut(const Control& c) {
  Json::Value o;
  o["name"] = c.name;
  o["kind"] = c.kind;
  o["left"] = c.left;
  o["top"] = c.top;
  o["width"] = c.width;
  o["height"] = c.height;
  if (!c.text.empty()) o["text"] = c.text;
  if (!c.dataName.empty()) o["dataName"] = c.dataName;
  if (c.pictureIndex >= 0) o["pictureIndex"] = c.pictureIndex;
  // The picture is raw bytes, which a JSON string in UTF-8 cannot hold, hence base64.
  if (!c.picture.empty()) o["picture"] = pf::Base64Encode(c.picture);
  o["fontSize"] = c.fontSize;
  o["bold"] = c.bold;
  o["align"] = c.align;
  o["visible"] = c.visible;
  if (!c.flags.empty()) o["flags"] = flagsOut(c.flags);
  return o;
}
// Makes a new box with a default for every member, so a template may state only what differs: {
// "name": "a" } gives a visible text box of 3 by 0.6 cm at the top left, with 10 point text.
std::shared_ptr<Control> controlIn(const Json::Value& o) {
  auto c = std::make_shared<Control>();
  c->name = text(o, "name");
  c->kind = integer(o, "kind", Control::Text);
  c->left = num(o, "left", 0);
  c->top = num(o, "top", 0);
  c->width = num(o, "width", 3);
  c->height = num(o, "height", 0.6);
  c->text = text(o, "text");
  c->dataName = text(o, "dataName");
  c->pictureIndex = integer(o, "pictureIndex", -1);
  std::string b64 = text(o, "picture");
  // A picture that cannot be decoded does not fail the load: the box stays, and clear drops
  // whatever the failed decoding left in it.
  if (!b64.empty() && !pf::Base64Decode(b64, c->picture)) c->picture.clear();
  c->fontSize = num(o, "fontSize", 10);
  c->bold = boolean(o, "bold", false);
  c->align = integer(o, "align", 0x21);
  c->visible = boolean(o, "visible", true);
  c->flags = flagsIn(Member(o, "flags"));
  return c;
}

Json::Value cellOut(const Cell& c) {
  Json::Value o;
  o["align"] = c.align;
  o["fontSize"] = c.fontSize;
  o["bold"] = c.bold;
  if (!c.flags.empty()) o["flags"] = flagsOut(c.flags);
  return o;
}
// Absent members keep what the cell already holds, so the defaults of a new column or title group
// stay in force. The flags are the exception: once the cell is an object, they are replaced even
// if it names none.
void cellIn(const Json::Value& o, Cell& c) {
  if (!o.isObject()) return;
  c.align = integer(o, "align", c.align);
  c.fontSize = num(o, "fontSize", c.fontSize);
  c.bold = boolean(o, "bold", c.bold);
  c.flags = flagsIn(Member(o, "flags"));
}

Json::Value gridSectionOut(const GridSection& s) {
  Json::Value o;
  o["height"] = s.height;
  o["setting"] = s.setting;
  // Written as a plain decimal number, since JSON has no hexadecimal: 0xFFFFFF becomes 16777215.
  o["alternatingColor"] = static_cast<Json::UInt>(s.alternatingColor);
  o["fontSize"] = s.fontSize;
  if (!s.flags.empty()) o["flags"] = flagsOut(s.flags);
  return o;
}
// A band of negative height would pull what follows it up over it, or off
// the top of the paper: such a template is refused, as a negative column
// width is.
double heightIn(const Json::Value& o, double def, const std::string& what) {
  const double h = num(o, "height", def);
  // Written as a negated comparison so that NaN, for which every comparison is false, is refused
  // too. Zero passes, as a band without height is allowed.
  if (!(h >= 0)) throw ReportError(what + " has a negative height");
  return h;
}

// A negative margin puts the band it holds off the paper's edge: refused
// like a negative band height.
double marginIn(const Json::Value& page, const char* key, double def) {
  const double m = num(page, key, def);
  // Refuses NaN as well, as heightIn does. The key goes into the message, so the user reads which
  // margin is wrong, for example "the page's leftMargin is negative".
  if (!(m >= 0)) throw ReportError(std::string("the page's ") + key + " is negative");
  return m;
}

// Changes a section that already has its defaults: a missing object leaves it alone, and a missing
// member keeps its value, except for the flags. The argument what names the row in the error text.
void gridSectionIn(const Json::Value& o, GridSection& s, const char* what) {
  if (!o.isObject()) return;
  s.height = heightIn(o, s.height, what);
  s.setting = integer(o, "setting", s.setting);
  const Json::Value& c = Member(o, "alternatingColor");
  // Read in 64 bits because an unsigned 32-bit colour may exceed an int, then cut to the low 24
  // bits that hold blue, green and red: 0x1FF00FF becomes 0xFF00FF, and -1 becomes 0xFFFFFF.
  if (c.isNumeric()) s.alternatingColor = static_cast<std::uint32_t>(pf::json::AsInt64(c)) & 0xFFFFFFu;
  s.fontSize = num(o, "fontSize", s.fontSize);
  s.flags = flagsIn(Member(o, "flags"));
}

// Calls itself for nested groups. Columns and groups share one array, each item an object with a
// single key, so their order among each other is kept.
Json::Value titleGroupOut(const ColumnTitleGroup& g) {
  Json::Value o;
  o["name"] = g.name;
  o["text"] = g.text;
  o["cell"] = cellOut(g.cell);
  Json::Value items(Json::arrayValue);
  for (const auto& it : g.items) {
    Json::Value i;
    if (it.group) i["group"] = titleGroupOut(*it.group);
    else i["column"] = it.column;
    items.append(i);
  }
  o["items"] = items;
  return o;
}
// The depth limit keeps a deeply nested file from exhausting the stack. Load starts at 0 and each
// nesting adds one, so depth 16 is still read and depth 17 throws.
std::shared_ptr<ColumnTitleGroup> titleGroupIn(const Json::Value& o, int depth) {
  if (depth > 16) throw ReportError("column-title groups nest too deep");
  auto g = std::make_shared<ColumnTitleGroup>();
  g->name = text(o, "name");
  g->text = text(o, "text");
  cellIn(Member(o, "cell"), g->cell);
  for (const auto& i : array(o, "items")) {
    // An item with both keys counts as a group, and one with neither is dropped. A group item has
    // an empty column name and a column item a null group, which is how titleGroupOut tells them
    // apart. The column name is stored as given, without a look at the grid's columns.
    if (Member(i, "group").isObject()) g->items.push_back({std::string(), titleGroupIn(Member(i, "group"), depth + 1)});
    else if (Member(i, "column").isString()) g->items.push_back({Member(i, "column").asString(), nullptr});
  }
  return g;
}

Json::Value bandOut(const GroupBand& b) {
  Json::Value o;
  o["height"] = b.height;
  if (!b.spanColumn.empty()) o["spanColumn"] = b.spanColumn;
  o["spanFlag"] = b.spanFlag;
  o["setting"] = b.setting;
  if (!b.flags.empty()) o["flags"] = flagsOut(b.flags);
  Json::Value boxes(Json::arrayValue);
  for (const auto& c : b.boxes) boxes.append(controlOut(*c));
  o["boxes"] = boxes;
  return o;
}
// Unlike gridSectionIn, this gives absent members fixed values and not those the band had. Boxes
// are appended, so the band must come in without any, as those of a group newly added to a cleared
// report do.
void bandIn(const Json::Value& o, GroupBand& b, const std::string& what) {
  if (!o.isObject()) return;
  b.height = heightIn(o, 0, what);
  b.spanColumn = text(o, "spanColumn");
  b.spanFlag = integer(o, "spanFlag", 0);
  b.setting = integer(o, "setting", 0);
  b.flags = flagsIn(Member(o, "flags"));
  for (const auto& c : array(o, "boxes")) b.boxes.push_back(controlIn(c));
}

}  // namespace

// Works directly on the fields of the report and its parameters, such as page_, params_ and
// value_, so a field added there is lost on saving until both functions here know it.
struct TemplateIo {
  // Builds the whole tree without changing the report. Of the recordset only the sort fields and
  // the field definitions are written, no records; parameters do keep their values.
  static Json::Value save(const Report& r) {
    Json::Value root;
    root["format"] = kFormatName;
    root["version"] = kFormatVersion;
    const PageSetup& p = r.page_;
    Json::Value page;
    page["paperSize"] = p.paperSize;
    page["paperWidth"] = p.paperWidth;
    page["paperLength"] = p.paperLength;
    page["orientation"] = p.orientation;
    // Two booleans become one optional member with three states: true when the report turns the
    // page, false when the designer chose, absent when neither holds. If both were set, the first
    // would win.
    if (p.orientationByReport) page["orientationByReport"] = true;
    else if (p.orientationChosen) page["orientationByReport"] = false;
    page["leftMargin"] = p.leftMargin;
    page["topMargin"] = p.topMargin;
    page["rightMargin"] = p.rightMargin;
    page["bottomMargin"] = p.bottomMargin;
    root["page"] = page;

    Json::Value params(Json::arrayValue);
    for (const auto& prm : r.params_) {
      Json::Value o;
      o["name"] = prm->name_;
      o["type"] = prm->type_;
      if (!prm->format_.empty()) o["format"] = prm->format_;
      // Without this member load calls no setter, so the parameter keeps the value it has when
      // newly added.
      if (prm->value_.kind != Value::Null) o["value"] = valueOut(prm->value_);
      params.append(o);
    }
    root["parameters"] = params;

    Json::Value pics(Json::arrayValue);
    // The position in this array is the picture's index, so the order must not change.
    for (const auto& b : r.pictures_) pics.append(pf::Base64Encode(b));
    root["pictures"] = pics;

    const DetailGrid& g = *r.grid_;
    const Recordset& rs = *g.recordset;
    Json::Value recordset;
    recordset["sortFields"] = rs.SortFields();
    Json::Value fields(Json::arrayValue);
    // Fields are written in their order in the recordset, and load adds them in the same order.
    for (size_t i = 0; i < rs.FieldCount(); ++i) {
      Ref<Field> f = rs.FieldAt(i);
      Json::Value o;
      o["name"] = f->Name();
      o["type"] = f->DataType();
      if (!f->Format().empty()) o["format"] = f->Format();
      fields.append(o);
    }
    recordset["fields"] = fields;
    root["recordset"] = recordset;

    Json::Value sections(Json::arrayValue);
    for (const auto& s : r.sections_) {
      Json::Value o;
      o["name"] = s->name;
      o["kind"] = s->kind;
      o["height"] = s->height;
      o["visible"] = s->visible;
      if (!s->flags.empty()) o["flags"] = flagsOut(s->flags);
      Json::Value controls(Json::arrayValue);
      for (const auto& c : s->controls) controls.append(controlOut(*c));
      o["controls"] = controls;
      sections.append(o);
    }
    root["sections"] = sections;

    Json::Value grid;
    grid["setting"] = g.setting;
    grid["pageColumns"] = g.pageColumns;
    grid["recordsPerPage"] = g.recordsPerPage;
    grid["titleSection"] = gridSectionOut(g.titleSection);
    grid["contentSection"] = gridSectionOut(g.contentSection);
    Json::Value cols(Json::arrayValue);
    for (const auto& c : g.columns) {
      Json::Value o;
      o["name"] = c->name;
      o["title"] = c->title;
      o["dataField"] = c->dataField;
      o["width"] = c->width;
      o["visible"] = c->visible;
      o["titleCell"] = cellOut(c->titleCell);
      o["contentCell"] = cellOut(c->contentCell);
      cols.append(o);
    }
    grid["columns"] = cols;
    Json::Value tgs(Json::arrayValue);
    for (const auto& t : g.titleGroups) tgs.append(titleGroupOut(*t));
    grid["titleGroups"] = tgs;
    Json::Value groups(Json::arrayValue);
    for (const auto& gr : g.groups) {
      Json::Value o;
      o["name"] = gr->name;
      o["byField"] = gr->byField;
      o["header"] = bandOut(gr->header);
      o["footer"] = bandOut(gr->footer);
      groups.append(o);
    }
    grid["groups"] = groups;
    root["detailGrid"] = grid;
    return root;
  }

  // Adds to the report's lists and so expects it to be cleared, as LoadFromText does. A throw
  // halfway leaves the report partly filled; the caller then passes it to RefuseTemplate.
  static void load(Report& r, const Json::Value& root) {
    // The object test comes first, so a root that is an array or a plain value is refused before
    // any member is asked for.
    if (!root.isObject() || text(root, "format") != kFormatName)
      throw ReportError("not a report template");
    if (integer(root, "version", 0) > kFormatVersion)
      throw ReportError("template written by a newer version");
    const Json::Value& page = Member(root, "page");
    PageSetup& p = r.page_;
    if (page.isObject()) {
      p.paperSize = integer(page, "paperSize", p.paperSize);
      p.paperWidth = num(page, "paperWidth", p.paperWidth);
      p.paperLength = num(page, "paperLength", p.paperLength);
      p.orientation = integer(page, "orientation", p.orientation);
      const Json::Value& byReport = Member(page, "orientationByReport");
      // The reverse of the three states in save: true sets the first flag, false the second, and
      // anything else, absence included, clears both. They can never both be set after a load that
      // has a page object.
      p.orientationByReport = byReport.isBool() && byReport.asBool();
      p.orientationChosen = byReport.isBool() && !byReport.asBool();
      // The current margin serves as the default and is checked like a given one. A margin of 0 is
      // accepted.
      p.leftMargin = marginIn(page, "leftMargin", p.leftMargin);
      p.topMargin = marginIn(page, "topMargin", p.topMargin);
      p.rightMargin = marginIn(page, "rightMargin", p.rightMargin);
      p.bottomMargin = marginIn(page, "bottomMargin", p.bottomMargin);
    }
    for (const auto& o : array(root, "parameters")) {
      Ref<Parameter> prm = r.AddParameter(text(o, "name"), integer(o, "type", kText));
      prm->format_ = text(o, "format");
      const Json::Value& v = Member(o, "value");
      // The setter follows the JSON type of the value, not the declared type of the parameter.
      // isInt64 also holds for a real without a fraction, so 3.0 takes the integer setter and 2.5
      // the float one.
      if (v.isString()) prm->SetAsString(v.asString());
      else if (v.isInt64()) prm->SetAsInteger(v.asInt64());
      else if (v.isNumeric()) prm->SetAsFloat(v.asDouble());
    }
    for (const auto& o : array(root, "pictures")) {
      std::string bytes;
      // An entry that cannot be read still takes its place as an empty picture. Skipping it would
      // shift each later picture down by one, and boxes would show the wrong one.
      if (o.isString() && pf::Base64Decode(o.asString(), bytes)) r.pictures_.push_back(bytes);
      else r.pictures_.emplace_back();
    }
    const Json::Value& recordset = Member(root, "recordset");
    Recordset& rs = *r.grid_->recordset;
    if (recordset.isObject()) {
      rs.SetSortFields(text(recordset, "sortFields"));
      for (const auto& o : array(recordset, "fields")) {
        Ref<Field> f = rs.AddField(text(o, "name"), integer(o, "type", kText));
        f->SetFormat(text(o, "format"));
      }
    }
    for (const auto& o : array(root, "sections")) {
      Ref<Section> s = r.AddSection(text(o, "name"), integer(o, "kind", Section::ReportHeader));
      // The section's own height is the default here, so one without a height in the file keeps
      // what AddSection gave it.
      s->height = heightIn(o, s->height, "section '" + s->name + "'");
      s->visible = boolean(o, "visible", true);
      s->flags = flagsIn(Member(o, "flags"));
      for (const auto& c : array(o, "controls")) s->controls.push_back(controlIn(c));
    }
    const Json::Value& grid = Member(root, "detailGrid");
    DetailGrid& g = *r.grid_;
    if (grid.isObject()) {
      // These three get fixed defaults, whereas the two sections below keep what the grid had for
      // absent members.
      g.setting = integer(grid, "setting", 0);
      g.pageColumns = integer(grid, "pageColumns", 1);
      g.recordsPerPage = integer(grid, "recordsPerPage", 0);
      gridSectionIn(Member(grid, "titleSection"), g.titleSection, "the column-title row");
      gridSectionIn(Member(grid, "contentSection"), g.contentSection, "the content row");
      for (const auto& o : array(grid, "columns")) {
        Ref<Column> c = g.AddColumn(text(o, "name"), text(o, "title"), text(o, "dataField"), num(o, "width", 2));
        c->visible = boolean(o, "visible", true);
        cellIn(Member(o, "titleCell"), c->titleCell);
        cellIn(Member(o, "contentCell"), c->contentCell);
      }
      // Depth 0 marks the outermost level, from which titleGroupIn counts.
      for (const auto& o : array(grid, "titleGroups")) g.titleGroups.push_back(titleGroupIn(o, 0));
      for (const auto& o : array(grid, "groups")) {
        Ref<Group> gr = g.AddGroup(text(o, "name"));
        gr->byField = text(o, "byField");
        // A group without a header or footer object keeps the band as AddGroup made it.
        bandIn(Member(o, "header"), gr->header, "the header of group '" + gr->name + "'");
        bandIn(Member(o, "footer"), gr->footer, "the footer of group '" + gr->name + "'");
      }
    }
  }
};

std::string Report::SaveToText() const {
  Json::StreamWriterBuilder b;
  b["emitUTF8"] = true;
  b["indentation"] = "  ";
  // Ten significant digits hide binary rounding noise: 0.1 + 0.2 is written as 0.3. The price is
  // that longer numbers are shortened, parameter values included: 1234567.89012 becomes
  // 1234567.89.
  b["precision"] = 10;
  b["precisionType"] = "significant";
  return Json::writeString(b, TemplateIo::save(*this)) + "\n";
}

// Clears the report before looking at the text, so its former content is gone even when the text
// turns out to be unreadable. A caller who needs the old report has to save it first.
bool Report::LoadFromText(const std::string& json) {
  Clear();
  lastError_.clear();
  Json::Value root;
  std::string why;
  if (!pf::json::Parse(json, root, &why)) {
    lastError_ = why.empty() ? "unreadable template" : why;
    templateFailed_ = true;
    return false;
  }
  try {
    TemplateIo::load(*this, root);
  } catch (const ReportError& e) {
    // ReportError already carries a sentence for the user and goes through unchanged. Other
    // exceptions, such as those of the JSON library, get a prefix that says what failed.
    RefuseTemplate(e.what());
    return false;
  } catch (const std::exception& e) {
    RefuseTemplate(std::string("unreadable template: ") + e.what());
    return false;
  }
  // Reset last, so that whatever the adding calls did to the flag, a report just loaded counts as
  // unchanged.
  modified_ = false;
  return true;
}

bool Report::LoadFromFile(const std::string& path) {
  std::string bytes;
  if (!pf::ReadWholeFile(path, bytes)) {
    RefuseTemplate(path + ": cannot be read");
    return false;
  }
  if (!LoadFromText(bytes)) {
    // The path can only be put in front afterwards, because LoadFromText clears lastError_ when it
    // begins.
    lastError_ = path + ": " + lastError_;
    return false;
  }
  return true;
}

// The modified mark is removed only after the file is written; after a failure the report still
// counts as changed and lastError_ holds the reason.
bool Report::SaveToFile(const std::string& path) {
  std::string err;
  if (!pf::WriteFileAtomic(path, SaveToText(), &err)) {
    lastError_ = err;
    return false;
  }
  modified_ = false;
  return true;
}

}  // namespace rpt
