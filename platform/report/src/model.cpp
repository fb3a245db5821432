// The report model: records, fields, parameters, sections, the detail grid,
// and the raising of events to connected sinks.
#include <algorithm>
#include <cmath>
#include <numeric>

#include "layout.h"
#include "platform/format.h"
#include "platform/report/report.h"
#include "platform/textcodec.h"

namespace rpt {

// ---------------------------------------------------------------- formats

namespace {

// Fifteen significant digits hide binary noise, so 0.1 + 0.2 prints as 0.3 rather than
// 0.30000000000000004. Infinity and NaN give an empty string.
std::string shortestNumber(double v) {
  if (!std::isfinite(v)) return {};
  std::string s = pf::Format("%.15g", v);
  // Printing a negative zero with %g keeps its sign, which would look odd in a table.
  if (s == "-0") s = "0";
  return s;
}

// Expects bare digits, without sign or decimal point. A comma goes in wherever the count of digits
// still to come is a multiple of three: "1234567" has six left after the 1, so it becomes
// "1,234,567".
std::string groupThousands(const std::string& digits) {
  std::string out;
  int n = static_cast<int>(digits.size());
  for (int i = 0; i < n; ++i) {
    if (i > 0 && (n - i) % 3 == 0) out += ',';
    out += digits[static_cast<size_t>(i)];
  }
  return out;
}

}  // namespace

// Splits the picture into prefix, number part and suffix, then builds the digits from the absolute
// value and adds the sign last. 1234.5 with "#,##0.00" has one required integer digit and two
// decimals: it is fixed as "1234.50", grouped to "1,234" and joined to "1,234.50".
std::string FormatNumber(double v, const std::string& picture) {
  if (picture.empty()) return shortestNumber(v);
  // The number picture is the first run of 0 # , . characters; what comes
  // before and after it is printed as it stands.
  size_t b = picture.find_first_of("0#");
  // With no digit placeholder there is nowhere to put the number, so the picture itself is the
  // result.
  if (b == std::string::npos) return picture;
  // The search stops at a digit placeholder, so for ".00" the point just before it must be taken
  // back in, or it would end up in the prefix.
  if (b > 0 && picture[b - 1] == '.') --b;
  size_t e = b;
  while (e < picture.size() && std::string_view("0#,.").find(picture[e]) != std::string_view::npos) ++e;
  std::string prefix = picture.substr(0, b), number = picture.substr(b, e - b), suffix = picture.substr(e);
  // A percent sign on either side scales the value: 0.256 with "0.0%" prints "25.6%".
  if (prefix.find('%') != std::string::npos || suffix.find('%') != std::string::npos) v *= 100;
  // Tested after the percent scaling, because the multiplication can itself overflow to infinity.
  // The prefix and suffix are dropped too in this case.
  if (!std::isfinite(v)) return {};

  size_t dot = number.find('.');
  std::string intPic = number.substr(0, dot);
  std::string decPic = dot == std::string::npos ? std::string() : number.substr(dot + 1);
  int minDec = 0, maxDec = 0;
  // Zeros are decimals that must appear, hashes are decimals that may. "0.0##" thus has minDec 1
  // and maxDec 3, so 1.5 prints as "1.5" and 1.2345 as "1.235".
  for (char c : decPic) {
    if (c == '0') ++minDec, ++maxDec;
    else if (c == '#') ++maxDec;
  }
  bool grouping = intPic.find(',') != std::string::npos;
  int minInt = static_cast<int>(std::count(intPic.begin(), intPic.end(), '0'));

  // Halves round away from zero, as people expect of a printed table.
  const double scale = std::pow(10.0, maxDec);
  // Works on the absolute value so that both signs round alike. 2.5 with "0" becomes 3 here, where
  // printf alone would normally give 2.
  double rounded = std::round(std::fabs(v) * scale) / scale;
  // For a very large value the scaling can overflow, leaving a result that is not finite; the
  // unrounded value is printed then.
  std::string fixed = pf::Format("%.*f", maxDec, std::isfinite(rounded) ? rounded : std::fabs(v));
  bool negative = v < 0;
  size_t p = fixed.find('.');
  std::string ip = fixed.substr(0, p);
  std::string dp = p == std::string::npos ? std::string() : fixed.substr(p + 1);
  while (static_cast<int>(dp.size()) > minDec && !dp.empty() && dp.back() == '0') dp.pop_back();
  // Without a required integer digit the leading zero goes: 0.5 with "#.##" prints ".5". A plain 0
  // would leave nothing at all, which the empty-body test below turns back into "0".
  if (ip == "0" && minInt == 0) ip.clear();
  while (static_cast<int>(ip.size()) < minInt) ip.insert(ip.begin(), '0');
  // Grouping comes after the zero padding so that padded digits are grouped as well: 7 with
  // "0,000" is padded to "0007" and prints "0,007".
  if (grouping) ip = groupThousands(ip);
  std::string body = ip;
  if (!dp.empty()) body += "." + dp;
  if (body.empty()) body = "0";
  // A negative value that rounds to zero loses its sign: -0.004 with "0.00" prints "0.00". A sign
  // that stays goes between the prefix and the digits, not in front of the prefix.
  bool allZero = body.find_first_not_of("0.,") == std::string::npos;
  if (negative && !allZero) body.insert(body.begin(), '-');
  return prefix + body + suffix;
}

// Finds the shortest decimal that converts back to the same float. 0.1f widened directly would be
// 0.100000001490116..., but one digit already reads back, so the result is the double 0.1.
double FloatAsDecimal(float v) {
  if (!std::isfinite(v)) return v;
  // Nine significant digits always read back; most values need far fewer.
  for (int digits = 1; digits < 9; ++digits) {
    const double d = pf::ParseDouble(pf::Format("%.*g", digits, static_cast<double>(v)));
    if (static_cast<float>(d) == v) return d;
  }
  // Reached when eight digits are still not enough; the float is then widened exactly as it is.
  return v;
}

// ---------------------------------------------------------------- fields

namespace {
// The element of a list of named objects with that name; null when none.
template <class T>
Ref<T> findNamed(const std::vector<std::shared_ptr<T>>& list, const std::string& name) {
  // The first match in list order wins, which matters for lists that accept duplicate names, such
  // as a section's controls.
  for (const auto& x : list)
    if (x->Name() == name) return x;
  return nullptr;
}
// Removes the first match and leaves later ones of the same name. An object that is still
// referenced elsewhere lives on, merely outside the list.
template <class T>
bool eraseNamed(std::vector<std::shared_ptr<T>>& list, const std::string& name) {
  auto it = std::find_if(list.begin(), list.end(), [&](const auto& x) { return x->Name() == name; });
  if (it == list.end()) return false;
  list.erase(it);
  return true;
}
}  // namespace

const Value& Field::current() const {
  // Recordset::Reset clears this back pointer, so a field handle kept across it throws here
  // instead of reading a recordset it no longer belongs to.
  if (!rs_) throw ReportError("field '" + name_ + "' is no longer part of a report");
  return rs_->readValue(index_);
}

// Sets the declared type without converting values already stored. Each value carries its own
// kind, and Display looks at both.
void Field::SetDataType(int type) {
  if (type < kText || type > kNumber) throw ReportError("unknown field type " + std::to_string(type));
  type_ = type;
}

// Every setter goes through here, so a value can be written only between Append and Post or
// Cancel. The Editing check also ensures that currentValue returns a cell of the pending record,
// not of a posted one.
Value& Field::writable() {
  if (!rs_) throw ReportError("field '" + name_ + "' is no longer part of a report");
  if (!rs_->Editing()) throw ReportError("field '" + name_ + "' written with no record appended");
  return rs_->currentValue(index_);
}

void Field::SetAsString(const std::string& text) {
  Value& v = writable();
  // Starting from a fresh value clears what an earlier setter of another kind left behind, such as
  // old text under a new number.
  v = Value{};
  v.kind = Value::Text;
  v.s = text;
}

void Field::SetAsInteger(long long x) {
  Value& v = writable();
  v = Value{};
  v.kind = Value::Int;
  v.i = x;
  v.d = static_cast<double>(x);
}

void Field::SetAsFloat(double x) {
  Value& v = writable();
  v = Value{};
  v.kind = Value::Num;
  v.d = x;
  v.i = std::isfinite(x) ? static_cast<long long>(std::llround(x)) : 0;
}

void Field::SetAsPicture(const std::string& bytes) {
  Value& v = writable();
  v = Value{};
  v.kind = Value::Bytes;
  v.s = bytes;
}

void Field::SetNull() {
  writable() = Value{};
}

long long Field::AsInteger() const {
  const Value& v = current();
  switch (v.kind) {
    case Value::Int: return v.i;
    // The fraction is cut off, not rounded: 2.7 gives 2, while Display shows the same value as "3"
    // in an integer field without a picture.
    case Value::Num: return static_cast<long long>(v.d);
    case Value::Text: return pf::ParseInt(v.s);
    default: return 0;
  }
}

double Field::AsFloat() const {
  const Value& v = current();
  switch (v.kind) {
    case Value::Int: return static_cast<double>(v.i);
    case Value::Num: return v.d;
    case Value::Text: return pf::ParseDouble(v.s);
    default: return 0;
  }
}

// Takes the value as an argument so that any record can be shown without moving the current one,
// as ExpandText does. Nulls and pictures show as empty text.
std::string Field::Display(const Value& v) const {
  switch (v.kind) {
    case Value::Null:
    case Value::Bytes: return {};
    case Value::Text: return v.s;
    case Value::Int:
      if (format_.empty()) return std::to_string(v.i);
      return FormatNumber(static_cast<double>(v.i), format_);
    case Value::Num:
      // A floating value in an integer field is rounded to whole units, but a format picture, when
      // there is one, takes precedence.
      if (type_ == kInteger && format_.empty()) return std::to_string(std::llround(v.d));
      return FormatNumber(v.d, format_);
  }
  return {};
}

std::string Field::DisplayText() const { return Display(current()); }

// ---------------------------------------------------------------- recordset

Value& Recordset::currentValue(size_t index) {
  Record* r = nullptr;
  // The record being appended takes precedence over the chosen one; readValue follows the same
  // order, so a handler reads back what it has just written.
  if (editing_) r = &editRecord_;
  else if (current_ >= 0 && static_cast<size_t>(current_) < records_.size()) r = &records_[static_cast<size_t>(current_)];
  if (!r) throw ReportError("no current record");
  // A record can be shorter than the field list when fields were added after it was begun, so it
  // is grown before a reference to the cell is handed out.
  if (r->size() <= index) r->resize(fields_.size() > index ? fields_.size() : index + 1);
  return (*r)[index];
}

// Reading with no current record (before any double click) gives an empty
// value, as a viewer with nothing chosen shows.
const Value& Recordset::readValue(size_t index) const {
  // Static because the function returns a reference, which must outlive the call.
  static const Value kNull;
  const Record* r = nullptr;
  if (editing_) r = &editRecord_;
  else if (current_ >= 0 && static_cast<size_t>(current_) < records_.size()) r = &records_[static_cast<size_t>(current_)];
  // A cell beyond the record's end reads as null. Unlike currentValue, reading does not grow the
  // record.
  return r && index < r->size() ? (*r)[index] : kNull;
}

Ref<Field> Recordset::FieldByName(const std::string& name) const { return findNamed(fields_, name); }

Ref<Field> Recordset::FieldAt(size_t i) const {
  if (i >= fields_.size()) return nullptr;
  return fields_[i];
}

Ref<Field> Recordset::AddField(const std::string& name, int type) {
  if (name.empty()) throw ReportError("a field needs a name");
  if (FieldByName(name)) throw ReportError("field '" + name + "' exists already");
  auto f = std::make_shared<Field>();
  f->rs_ = this;
  // The index is the field's position in every record, so the order of the list must not change
  // while records or field handles exist.
  f->index_ = fields_.size();
  f->name_ = name;
  // Throws on an unknown type before the field joins the list, so a failed call leaves the
  // recordset unchanged.
  f->SetDataType(type);
  fields_.push_back(f);
  return f;
}

void Recordset::Append() {
  // Calling Append again without Post discards the pending record and starts an empty one.
  editRecord_.assign(fields_.size(), Value{});
  editing_ = true;
}

void Recordset::Post() {
  if (!editing_) throw ReportError("record posted without being appended");
  // Fields added since Append get null cells here.
  editRecord_.resize(fields_.size());
  records_.push_back(std::move(editRecord_));
  // A moved-from vector has no guaranteed contents, so it is emptied explicitly.
  editRecord_.clear();
  editing_ = false;
}

void Recordset::Cancel() {
  editRecord_.clear();
  editing_ = false;
}

void Recordset::SetCurrentRecord(long index) {
  // -1 is accepted and means that no record is chosen.
  if (index < -1 || index >= static_cast<long>(records_.size())) throw ReportError("no such record");
  current_ = index;
}

void Recordset::ClearRecords() {
  records_.clear();
  editRecord_.clear();
  editing_ = false;
  current_ = -1;
}

void Recordset::Reset() {
  ClearRecords();
  // Callers may still hold these fields; detaching them first makes later use throw instead of
  // following a stale pointer.
  for (auto& f : fields_) f->rs_ = nullptr;
  fields_.clear();
  sortFields_.clear();
}

namespace {
// Null before numbers before texts; numbers by value, texts in GBK order.
int compareValues(const Value& a, const Value& b) {
  // Integers and floating numbers share a rank so that 2 and 2.5 compare by value. Picture bytes
  // rank with the texts.
  auto rank = [](const Value& v) {
    switch (v.kind) {
      case Value::Null: return 0;
      case Value::Int:
      case Value::Num: return 1;
      default: return 2;
    }
  };
  int ra = rank(a), rb = rank(b);
  if (ra != rb) return ra < rb ? -1 : 1;
  if (ra == 1) {
    // Two integers are compared as integers, since converting them to double would make neighbours
    // beyond 2^53 look equal.
    if (a.kind == Value::Int && b.kind == Value::Int) return a.i < b.i ? -1 : a.i > b.i ? 1 : 0;
    double x = a.kind == Value::Int ? static_cast<double>(a.i) : a.d;
    double y = b.kind == Value::Int ? static_cast<double>(b.i) : b.d;
    return x < y ? -1 : x > y ? 1 : 0;
  }
  if (ra == 2) {
    int c = pf::CompareGbk(a.s, b.s);
    return c < 0 ? -1 : c > 0 ? 1 : 0;
  }
  return 0;
}

std::string trimmed(std::string s) {
  size_t b = s.find_first_not_of(" \t"), e = s.find_last_not_of(" \t");
  return b == std::string::npos ? std::string() : s.substr(b, e - b + 1);
}
}  // namespace

// Takes a list separated by semicolons, each field optionally followed by a direction: "City;
// Amount DESC" sorts by City ascending, then by Amount descending within a city. The two integer
// arguments have no effect.
void Recordset::SortRecords(const std::string& fields, int, int) {
  struct Key {
    size_t index;
    bool desc;
  };
  std::vector<Key> keys;
  size_t start = 0;
  while (start <= fields.size()) {
    size_t end = fields.find(';', start);
    if (end == std::string::npos) end = fields.size();
    std::string item = trimmed(fields.substr(start, end - start));
    start = end + 1;
    // Empty items are skipped, so a trailing or doubled semicolon does no harm.
    if (item.empty()) continue;
    bool desc = false;
    // Only these spellings count. Another, such as " Desc", stays part of the name and normally
    // fails as an unknown field.
    for (const char* suffix : {" DESC", " desc", " ASC", " asc"}) {
      std::string s(suffix);
      if (item.size() > s.size() && item.compare(item.size() - s.size(), s.size(), s) == 0) {
        desc = s == " DESC" || s == " desc";
        item = trimmed(item.substr(0, item.size() - s.size()));
        break;
      }
    }
    Ref<Field> f = FieldByName(item);
    // Thrown while the keys are still being read, before a record has moved, so the order stays as
    // it was.
    if (!f) throw ReportError("sort by unknown field '" + item + "'");
    keys.push_back({f->Index(), desc});
  }
  if (keys.empty()) return;
  static const Value kNull;
  auto at = [](const Record& r, size_t i) -> const Value& { return i < r.size() ? r[i] : kNull; };
  // The stable sort keeps records with equal keys in the order they were posted.
  std::stable_sort(records_.begin(), records_.end(), [&](const Record& a, const Record& b) {
    for (const Key& k : keys) {
      int c = compareValues(at(a, k.index), at(b, k.index));
      if (c != 0) return k.desc ? c > 0 : c < 0;
    }
    return false;
  });
  // The old index would now point at a different record, so the choice is dropped.
  current_ = -1;
}

// ---------------------------------------------------------------- parameters

void Parameter::SetAsString(const std::string& text) {
  value_ = Value{};
  value_.kind = Value::Text;
  value_.s = text;
}
void Parameter::SetAsInteger(long long v) {
  value_ = Value{};
  value_.kind = Value::Int;
  value_.i = v;
  value_.d = static_cast<double>(v);
}
void Parameter::SetAsFloat(double v) {
  value_ = Value{};
  value_.kind = Value::Num;
  value_.d = v;
}
std::string Parameter::AsString() const {
  switch (value_.kind) {
    case Value::Text: return value_.s;
    case Value::Int: return format_.empty() ? std::to_string(value_.i) : FormatNumber(static_cast<double>(value_.i), format_);
    case Value::Num: return FormatNumber(value_.d, format_);
    default: return {};
  }
}
long long Parameter::AsInteger() const {
  switch (value_.kind) {
    case Value::Text: return pf::ParseInt(value_.s);
    case Value::Int: return value_.i;
    case Value::Num: return static_cast<long long>(value_.d);
    default: return 0;
  }
}

// ---------------------------------------------------------------- sections

Ref<Control> Section::ControlByName(const std::string& n) const { return findNamed(controls, n); }

// Names are not checked here, unlike in AddSection; with duplicates ControlByName returns the one
// added first.
Ref<Control> Section::AddControl(int kind, const std::string& n) {
  auto c = std::make_shared<Control>();
  c->kind = kind;
  c->name = n;
  controls.push_back(c);
  return c;
}

bool Section::RemoveControl(const std::string& n) { return eraseNamed(controls, n); }

Ref<Control> GroupBand::AddBox(int kind, const std::string& dataName) {
  auto c = std::make_shared<Control>();
  c->kind = kind;
  c->dataName = dataName;
  // A plain text box shows the given name as its literal text; other kinds keep it just as their
  // data name.
  if (kind == Control::Text) c->text = dataName;
  boxes.push_back(c);
  return c;
}

// ---------------------------------------------------------------- detail grid

Ref<ColumnTitleGroup> ColumnTitleGroup::AddGroup(const std::string& n, const std::string& t) {
  auto g = std::make_shared<ColumnTitleGroup>();
  g->name = n;
  g->text = t;
  // An item is either a nested group, with an empty column name, or a column name with a null
  // group. The searches below tell them apart by the group pointer.
  items.push_back({std::string(), g});
  return g;
}

void ColumnTitleGroup::AddColumn(const std::string& columnName) {
  if (columnName.empty()) throw ReportError("a title group encloses a column by its name");
  items.push_back({columnName, nullptr});
}

// Searches depth first: a group is tested before its own subgroups, and those before its next
// sibling.
Ref<ColumnTitleGroup> ColumnTitleGroup::FindGroup(const std::string& n) const {
  for (const auto& it : items) {
    if (!it.group) continue;
    if (it.group->name == n) return it.group;
    if (auto g = it.group->FindGroup(n)) return g;
  }
  return nullptr;
}

Ref<Column> DetailGrid::AddColumn(const std::string& name, const std::string& title,
                                  const std::string& dataField, double width) {
  if (name.empty()) throw ReportError("a column needs a name");
  if (ColumnByName(name)) throw ReportError("column '" + name + "' exists already");
  // Written as a negated comparison so that NaN is refused along with negative widths.
  if (!(width >= 0)) throw ReportError("column '" + name + "' has a negative width");
  auto c = std::make_shared<Column>();
  c->name = name;
  c->title = title;
  c->dataField = dataField;
  c->width = width;
  columns.push_back(c);
  return c;
}

Ref<Column> DetailGrid::ColumnByName(const std::string& name) const { return findNamed(columns, name); }

bool DetailGrid::RemoveColumn(const std::string& name) { return eraseNamed(columns, name); }

void DetailGrid::RemoveAllColumns() {
  columns.clear();
  builtByReport_ = true;
}
void DetailGrid::RemoveAllTitleGroups() { titleGroups.clear(); }

Ref<ColumnTitleGroup> DetailGrid::AddTitleGroup(const std::string& name, const std::string& text) {
  auto g = std::make_shared<ColumnTitleGroup>();
  g->name = name;
  g->text = text;
  titleGroups.push_back(g);
  return g;
}

Ref<ColumnTitleGroup> DetailGrid::TitleGroupByName(const std::string& name) const {
  for (const auto& g : titleGroups) {
    if (g->name == name) return g;
    if (auto s = g->FindGroup(name)) return s;
  }
  return nullptr;
}

namespace {
// Removes the first match in the same order as FindGroup, along with everything nested in it. It
// returns straight after the erase, which invalidates the iterator.
bool removeGroupFrom(std::vector<ColumnTitleGroup::Item>& items, const std::string& name) {
  for (auto it = items.begin(); it != items.end(); ++it) {
    if (!it->group) continue;
    if (it->group->name == name) {
      items.erase(it);
      return true;
    }
    if (removeGroupFrom(it->group->items, name)) return true;
  }
  return false;
}
}  // namespace

bool DetailGrid::RemoveTitleGroup(const std::string& name) {
  for (auto it = titleGroups.begin(); it != titleGroups.end(); ++it) {
    if ((*it)->name == name) {
      titleGroups.erase(it);
      return true;
    }
    if (removeGroupFrom((*it)->items, name)) return true;
  }
  return false;
}

Ref<Group> DetailGrid::AddGroup(const std::string& name) {
  auto g = std::make_shared<Group>();
  g->name = name;
  groups.push_back(g);
  return g;
}

Ref<Group> DetailGrid::GroupAt(size_t i) const {
  if (i >= groups.size()) return nullptr;
  return groups[i];
}

Ref<Group> DetailGrid::GroupByName(const std::string& name) const { return findNamed(groups, name); }

// ---------------------------------------------------------------- report

ReportEventSink::~ReportEventSink() = default;

Report::Report() : grid_(std::make_shared<DetailGrid>()) {}
Report::~Report() = default;

void Report::RefuseTemplate(const std::string& why) {
  // Must come first, because Clear resets the failure flag that is set below.
  Clear();
  lastError_ = why;
  templateFailed_ = true;
}

void Report::Clear() {
  templateFailed_ = false;
  params_.clear();
  sections_.clear();
  // Emptied before the grid is replaced, so that fields still held by callers are detached from
  // the old recordset. Event sinks stay connected through a Clear.
  grid_->recordset->Reset();
  grid_ = std::make_shared<DetailGrid>();
  page_ = PageSetup{};
  pictures_.clear();
  generated_ = false;
  InvalidateLayout();
}

Ref<Parameter> Report::ParameterByName(const std::string& name) const { return findNamed(params_, name); }

Ref<Parameter> Report::AddParameter(const std::string& name, int type) {
  if (name.empty()) throw ReportError("a parameter needs a name");
  if (ParameterByName(name)) throw ReportError("parameter '" + name + "' exists already");
  auto p = std::make_shared<Parameter>();
  p->name_ = name;
  p->type_ = type;
  params_.push_back(p);
  return p;
}

Ref<Field> Report::FieldByName(const std::string& name) const { return grid_->recordset->FieldByName(name); }

Ref<Section> Report::SectionByName(const std::string& name) const { return findNamed(sections_, name); }

Ref<Section> Report::AddSection(const std::string& name, int kind) {
  if (name.empty()) throw ReportError("a section needs a name");
  if (SectionByName(name)) throw ReportError("section '" + name + "' exists already");
  auto s = std::make_shared<Section>();
  s->name = name;
  s->kind = kind;
  sections_.push_back(s);
  return s;
}

bool Report::RemoveSection(const std::string& name) { return eraseNamed(sections_, name); }

unsigned long Report::ConnectEvents(std::shared_ptr<ReportEventSink> sink) {
  if (!sink) throw ReportError("no event sink to connect");
  if (sink->m_dwCookie != ReportEventSink::kNotConnected) throw ReportError("event sink is connected already");
  unsigned long cookie = nextCookie_++;
  // If the counter wraps round to the value that means "not connected", that value is skipped.
  if (cookie == ReportEventSink::kNotConnected) cookie = nextCookie_++;
  // Set before the sink is moved into the list, since the pointer is null afterwards.
  sink->m_dwCookie = cookie;
  sinks_.emplace_back(cookie, std::move(sink));
  return cookie;
}

bool Report::DisconnectEvents(unsigned long cookie) {
  auto it = std::find_if(sinks_.begin(), sinks_.end(), [&](const auto& s) { return s.first == cookie; });
  if (it == sinks_.end()) return false;
  // Lets the sink be connected again, and tells a RaiseEvent in progress to pass it over.
  it->second->m_dwCookie = ReportEventSink::kNotConnected;
  sinks_.erase(it);
  return true;
}

// Calls the sinks in the order they were connected. One that throws makes the result false but
// does not keep the others from being called. Export events raised without an option call no
// handler and still count as a success.
bool Report::RaiseEvent(int id, ExportOption* option) {
  // A handler may disconnect sinks while it runs: walk a copy.
  auto sinks = sinks_;
  bool ok = true;
  for (auto& [cookie, sink] : sinks) {
    // The copy may hold a sink that an earlier handler has disconnected; its cookie no longer
    // matches, so it is skipped.
    if (sink->m_dwCookie != cookie) continue;
    try {
      switch (id) {
        case kEvInitialize: sink->OnReportInitialize(); break;
        case kEvFetchRecord: sink->OnReportFetchRecord(); break;
        case kEvExportBegin:
          if (option) sink->OnExportBegin(*option);
          break;
        case kEvExportEnd:
          if (option) sink->OnExportEnd(*option);
          break;
        default: sink->OnOtherEvent(id); break;
      }
    } catch (const std::exception&) {
      ok = false;
    }
    // A record the handler appended and never posted is not part of the report.
    if (grid_->recordset->Editing()) grid_->recordset->Cancel();
  }
  return ok;
}

// Clears the old records, lets the sinks initialize and then append records, and sorts last, once
// the records are there. A failure in any step makes the result false, yet the report still counts
// as generated with whatever records arrived.
bool Report::Generate() {
  generated_ = false;
  InvalidateLayout();
  grid_->recordset->ClearRecords();
  bool ok = RaiseEvent(kEvInitialize);
  // The event stands on the left of the && so that records are fetched even when initializing
  // failed.
  ok = RaiseEvent(kEvFetchRecord) && ok;
  Recordset& rs2 = *grid_->recordset;
  if (!rs2.SortFields().empty()) {
    try {
      rs2.SortRecords(rs2.SortFields(), 1, 1);
    } catch (const ReportError&) {
      ok = false;
    }
  }
  generated_ = true;
  return ok;
}

// Replaces the page references with numbers; a page or count of zero or less removes the reference
// instead, which the ODT export uses for text outside the page bands.
std::string ResolvePageRefs(std::string text, int page, int count) {
  auto put = [&](const std::string& ref, const std::string& value) {
    // The search resumes behind the inserted value, so a replacement is not scanned again.
    for (size_t p = text.find(ref); p != std::string::npos; p = text.find(ref, p + value.size()))
      text.replace(p, ref.size(), value);
  };
  put(std::string("[#") + kPageNumberRef + "#]", page > 0 ? std::to_string(page) : std::string());
  put(std::string("[#") + kPageCountRef + "#]", count > 0 ? std::to_string(count) : std::string());
  return text;
}

// Replaces each "[#name#]" with a parameter's text or, failing that, a field's. With a parameter
// City set to "Rome", "To [#City#]!" becomes "To Rome!". A name that matches neither disappears
// from the text.
std::string Report::ExpandText(const std::string& text) const {
  if (text.find("[#") == std::string::npos) return text;
  std::string out;
  size_t pos = 0;
  while (pos < text.size()) {
    size_t b = text.find("[#", pos);
    size_t e = b == std::string::npos ? std::string::npos : text.find("#]", b + 2);
    // An opening mark without a closing one is ordinary text, so the rest is copied unchanged.
    if (e == std::string::npos) {
      out += text.substr(pos);
      break;
    }
    out += text.substr(pos, b - pos);
    std::string name = text.substr(b + 2, e - b - 2);
    // A parameter with the same name as a page reference takes precedence and is expanded right
    // away.
    if ((name == kPageNumberRef || name == kPageCountRef) && !ParameterByName(name)) {
      out += text.substr(b, e + 2 - b);  // filled in when the pages are known
    } else if (auto p = ParameterByName(name)) {
      out += p->AsString();
    } else if (auto f = FieldByName(name)) {
      const Recordset& rs = *grid_->recordset;
      long cur = rs.CurrentRecord();
      // With no record chosen the first one is used; with no records at all the reference becomes
      // empty.
      size_t at = cur >= 0 ? static_cast<size_t>(cur) : 0;
      if (at < rs.RecordCount()) {
        const auto& r = rs.RecordAt(at);
        if (f->Index() < r.size()) out += f->Display(r[f->Index()]);
      }
    }
    pos = e + 2;
  }
  return out;
}

}  // namespace rpt
