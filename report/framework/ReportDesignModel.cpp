#include "report/ReportDesignModel.h"

#include <QUndoCommand>
#include <QUndoStack>
#include <algorithm>
#include <cmath>
#include <functional>

#include "platform/folders.h"
#include "platform/format.h"
#include "platform/strings.h"
#include "report/ReportEvent.h"
#include "report/helpers.h"

namespace {
// Smallest box, column and section sizes the designer makes, in centimetres.
constexpr double kMinBox = 0.1, kMinColumn = 0.2, kMinSection = 0.1;
constexpr int kStrAtMost = 71055, kStrHeight = 71056, kStrMarginLeft = 71057, kStrMarginTop = 71058,
              kStrMarginRight = 71059, kStrMarginBottom = 71060;

// The largest value from `fitting` up to `notFitting` (in hundredths of a
// centimetre, as the designer shows lengths) for which `fits` holds.
double MostThatFits(double fitting, double notFitting, const std::function<bool(double)>& fits) {
  double lo = fitting, hi = notFitting;
  while (hi - lo > 0.001) {
    const double mid = (lo + hi) / 2;
    (fits(mid) ? lo : hi) = mid;
  }
  return std::floor(lo * 100 + 1e-6) / 100;
}

bool Near(double a, double b) { return std::fabs(a - b) < 1e-9; }
}  // namespace

// What the calling report held when the designer opened.
struct CReportDesignModel::Sample {
  struct FieldInfo {
    std::string name, format;
    int type;
  };
  std::vector<FieldInfo> fields;
  std::vector<rpt::Recordset::Record> records;
  std::vector<std::pair<std::string, std::string>> params;
  std::vector<std::string> pictures;
  // The grid the calling report built itself, without records; null when it
  // prints the template's.
  std::shared_ptr<rpt::DetailGrid> grid;
};

namespace {

std::shared_ptr<rpt::ColumnTitleGroup> CopyTitleGroup(const rpt::ColumnTitleGroup& from) {
  auto to = std::make_shared<rpt::ColumnTitleGroup>(from);
  for (auto& item : to->items)
    if (item.group) item.group = CopyTitleGroup(*item.group);
  return to;
}

void CopyBoxes(std::vector<std::shared_ptr<rpt::Control>>& boxes) {
  for (auto& b : boxes) b = std::make_shared<rpt::Control>(*b);
}

// Lays `to` out as `from` is (columns, column titles, record groups and the
// rows' look), each object its own copy; its records are left alone.
void CopyGridLayout(const rpt::DetailGrid& from, rpt::DetailGrid& to) {
  to.columns.clear();
  for (const auto& c : from.columns) to.columns.push_back(std::make_shared<rpt::Column>(*c));
  to.titleGroups.clear();
  for (const auto& g : from.titleGroups) to.titleGroups.push_back(CopyTitleGroup(*g));
  to.groups.clear();
  for (const auto& g : from.groups) {
    auto copy = std::make_shared<rpt::Group>(*g);
    CopyBoxes(copy->header.boxes);
    CopyBoxes(copy->footer.boxes);
    to.groups.push_back(copy);
  }
  to.titleSection = from.titleSection;
  to.contentSection = from.contentSection;
  to.setting = from.setting;
  to.pageColumns = from.pageColumns;
  to.recordsPerPage = from.recordsPerPage;
  to.fillWidth = from.fillWidth;
}

// Feeds the sample's records into the design page's copy of the template;
// fields the calling report added at run time are added here too.
class SampleFeeder : public rpt::ReportEventSink {
 public:
  SampleFeeder(rpt::Report& r, const std::vector<std::string>& names, const std::vector<int>& types,
               const std::vector<std::string>& formats, const std::vector<rpt::Recordset::Record>& records)
      : r_(r), names_(names), types_(types), formats_(formats), records_(records) {}

  void OnReportInitialize() override {
    rpt::Recordset& rs = *r_.GetDetailGrid()->GetRecordset();
    for (size_t i = 0; i < names_.size(); ++i)
      if (!names_[i].empty() && !rs.FieldByName(names_[i])) rs.AddField(names_[i], types_[i])->SetFormat(formats_[i]);
  }

  void OnReportFetchRecord() override {
    rpt::Recordset& rs = *r_.GetDetailGrid()->GetRecordset();
    std::vector<rpt::Ref<rpt::Field>> fields;
    for (const std::string& n : names_) fields.push_back(rs.FieldByName(n));
    for (const auto& rec : records_) {
      rs.Append();
      for (size_t i = 0; i < fields.size() && i < rec.size(); ++i) {
        if (!fields[i]) continue;
        const rpt::Value& v = rec[i];
        switch (v.kind) {
          case rpt::Value::Text: fields[i]->SetAsString(v.s); break;
          case rpt::Value::Int: fields[i]->SetAsInteger(v.i); break;
          case rpt::Value::Num: fields[i]->SetAsFloat(v.d); break;
          case rpt::Value::Bytes: fields[i]->SetAsPicture(v.s); break;
          case rpt::Value::Null: break;
        }
      }
      rs.Post();
    }
  }

 private:
  rpt::Report& r_;
  const std::vector<std::string>& names_;
  const std::vector<int>& types_;
  const std::vector<std::string>& formats_;
  const std::vector<rpt::Recordset::Record>& records_;
};

}  // namespace

// One designer step: the template before and after it, in the engine's text
// form. The step is done when pushed; redo after an undo reloads "after".
class CTemplateEdit : public QUndoCommand {
 public:
  CTemplateEdit(CReportDesignModel* m, std::string before, std::string after, int mergeId,
                CReportDesignModel::Selection item)
      : m_(m), before_(std::move(before)), after_(std::move(after)), mergeId_(mergeId), item_(item) {}
  void undo() override { m_->Restore(before_); }
  void redo() override {
    if (first_) first_ = false;
    else m_->Restore(after_);
  }
  int id() const override { return mergeId_; }
  bool mergeWith(const QUndoCommand* other) override {
    auto* o = static_cast<const CTemplateEdit*>(other);
    if (!(o->item_ == item_)) return false;
    after_ = o->after_;
    if (after_ == before_) setObsolete(true);
    return true;
  }

 private:
  CReportDesignModel* m_;
  std::string before_, after_;
  int mergeId_;
  CReportDesignModel::Selection item_;
  bool first_ = true;
};

CReportDesignModel::CReportDesignModel(QObject* parent)
    : QObject(parent), sample_(std::make_unique<Sample>()), doc_(std::make_shared<rpt::Report>()),
      undo_(new QUndoStack(this)) {
  // Each step keeps the template twice; the oldest steps go first.
  undo_->setUndoLimit(kUndoLimit);
}

CReportDesignModel::~CReportDesignModel() = default;

void CReportDesignModel::TakeSample(const rpt::Report& caller) {
  sample_ = std::make_unique<Sample>();
  const rpt::Recordset& rs = *caller.GetDetailGrid()->GetRecordset();
  for (size_t i = 0; i < rs.FieldCount(); ++i) {
    rpt::Ref<rpt::Field> f = rs.FieldAt(i);
    sample_->fields.push_back({f->Name(), f->Format(), f->DataType()});
  }
  for (size_t i = 0; i < rs.RecordCount() && i < kSampleRecords; ++i) sample_->records.push_back(rs.RecordAt(i));
  for (const auto& p : caller.Parameters()) sample_->params.emplace_back(p->Name(), p->AsString());
  sample_->pictures = caller.Pictures();
  const rpt::DetailGrid& grid = *caller.GetDetailGrid();
  if (grid.ColumnsBuiltByReport()) {
    sample_->grid = std::make_shared<rpt::DetailGrid>();
    CopyGridLayout(grid, *sample_->grid);
  }
  preview_.reset();
}

bool CReportDesignModel::GridBuiltByReport() const { return sample_->grid != nullptr; }

const rpt::DetailGrid* CReportDesignModel::BuiltGrid() const { return sample_->grid.get(); }

bool CReportDesignModel::Open(std::shared_ptr<rpt::Report> doc, const std::string& path) {
  doc_ = doc ? std::move(doc) : std::make_shared<rpt::Report>();
  path_ = path;
  undo_->clear();
  readBytes_.clear();
  recovered_.clear();
  hadFile_ = pf::ReadWholeFile(path, readBytes_);
  problem_ = rp::LoadTemplateFile(*doc_, path);
  read_ = problem_.empty();
  if (!read_) {
    // Edits start from the shipped template, so that a save does not put
    // an empty one in the file's place.
    const std::string shipped = rp::ShippedTemplatePath(path);
    if (!shipped.empty() && rp::LoadTemplateFile(*doc_, shipped).empty()) recovered_ = shipped;
    else doc_->Clear();
  }
  readText_ = read_ ? doc_->SaveToText() : std::string();
  doc_->SetModified(false);
  Changed();
  return read_;
}

bool CReportDesignModel::Save(std::string* error) {
  const std::string text = doc_->SaveToText();
  bool ok;
  std::string err;
  // A template the same in content as the shipped one is written as the
  // shipped file is, byte for byte: it stays a shipped version, which a
  // later version of the program replaces, and not the organiser's own.
  std::string shippedBytes;
  if (const std::string shipped = rp::ShippedTemplatePath(path_);
      !shipped.empty() && !(read_ && text == readText_) && pf::ReadWholeFile(shipped, shippedBytes)) {
    rpt::Report as;
    if (!as.LoadFromText(shippedBytes) || as.SaveToText() != text) shippedBytes.clear();
  }
  if (read_ && text == readText_) {
    ok = pf::WriteFileAtomic(path_, readBytes_, &err);
  } else if (Unreadable() && !pf::WriteFileAtomic(path_ + ".bak", readBytes_, &err)) {
    ok = false;
  } else if (!shippedBytes.empty()) {
    ok = pf::WriteFileAtomic(path_, shippedBytes, &err);
  } else {
    ok = doc_->SaveToFile(path_);
    err = doc_->LastError();
  }
  if (!ok) {
    if (error) *error = err;
    return false;
  }
  doc_->SetModified(false);
  undo_->setClean();
  return true;
}

rpt::Report& CReportDesignModel::Preview() {
  if (preview_) return *preview_;
  preview_ = std::make_shared<rpt::Report>();
  preview_->LoadFromText(doc_->SaveToText());
  if (sample_->grid) {
    rpt::DetailGrid& grid = *preview_->GetDetailGrid();
    CopyGridLayout(*sample_->grid, grid);
    // The page turns as the report will turn it at print; the columns keep
    // the widths the report gave them.
    if (preview_->Page().orientationByReport) {
      const bool fill = grid.fillWidth;
      FitPageToColumns(*preview_);
      grid.fillWidth = fill;
    }
  }
  for (const auto& [name, value] : sample_->params)
    if (rpt::Ref<rpt::Parameter> p = preview_->ParameterByName(name)) p->SetAsString(value);
  if (!sample_->pictures.empty()) {
    preview_->ClearPictures();
    for (const std::string& b : sample_->pictures) preview_->AddPictureFromBytes(b);
  }
  // The feeder is connected for this one generation only.
  std::vector<std::string> names, formats;
  std::vector<int> types;
  for (const auto& f : sample_->fields) {
    names.push_back(f.name);
    types.push_back(f.type);
    formats.push_back(f.format);
  }
  auto feeder = std::make_shared<SampleFeeder>(*preview_, names, types, formats, sample_->records);
  preview_->ConnectEvents(feeder);
  preview_->Generate();
  preview_->DisconnectEvents(feeder->m_dwCookie);
  return *preview_;
}

std::vector<std::string> CReportDesignModel::FieldNames() const {
  std::vector<std::string> out;
  const rpt::Recordset& rs = *doc_->GetDetailGrid()->GetRecordset();
  for (size_t i = 0; i < rs.FieldCount(); ++i) out.push_back(rs.FieldAt(i)->Name());
  for (const auto& f : sample_->fields)
    if (std::find(out.begin(), out.end(), f.name) == out.end()) out.push_back(f.name);
  return out;
}

std::vector<std::string> CReportDesignModel::ParameterNames() const {
  std::vector<std::string> out;
  for (const auto& p : doc_->Parameters()) out.push_back(p->Name());
  return out;
}

rpt::Section* CReportDesignModel::SectionOf(const Selection& s) const {
  if ((s.kind != kSection && s.kind != kBox) || s.section < 0 || size_t(s.section) >= doc_->Sections().size())
    return nullptr;
  return doc_->Sections()[size_t(s.section)].get();
}

rpt::GroupBand* CReportDesignModel::GroupBandOf(const Selection& s) const {
  // The report rebuilds its record groups each time: nothing to edit.
  if (GridBuiltByReport()) return nullptr;
  const auto& groups = doc_->GetDetailGrid()->groups;
  if ((s.kind != kSection && s.kind != kBox) || s.section >= 0 || s.group < 0 || size_t(s.group) >= groups.size())
    return nullptr;
  rpt::Group& g = *groups[size_t(s.group)];
  return s.part == 0 ? &g.header : s.part == 1 ? &g.footer : nullptr;
}

CReportDesignModel::Boxes* CReportDesignModel::BoxesOf(const Selection& s) const {
  if (rpt::Section* sec = SectionOf(s)) return &sec->controls;
  if (rpt::GroupBand* band = GroupBandOf(s)) return &band->boxes;
  return nullptr;
}

double* CReportDesignModel::HeightOf(const Selection& s) const {
  if (rpt::Section* sec = SectionOf(s)) return &sec->height;
  if (rpt::GroupBand* band = GroupBandOf(s)) return &band->height;
  return nullptr;
}

rpt::Control* CReportDesignModel::BoxOf(const Selection& s) const {
  Boxes* boxes = s.kind == kBox ? BoxesOf(s) : nullptr;
  if (!boxes || s.index < 0 || size_t(s.index) >= boxes->size()) return nullptr;
  return (*boxes)[size_t(s.index)].get();
}

rpt::Column* CReportDesignModel::ColumnOf(const Selection& s) const {
  // A column the report builds itself is not the template's to edit.
  if (GridBuiltByReport()) return nullptr;
  const auto& cols = doc_->GetDetailGrid()->columns;
  if (s.kind != kColumn || s.index < 0 || size_t(s.index) >= cols.size()) return nullptr;
  return cols[size_t(s.index)].get();
}

bool CReportDesignModel::Valid(const Selection& s) const {
  switch (s.kind) {
    case kNone: return true;
    case kSection: return HeightOf(s) != nullptr;
    case kBox: return BoxOf(s) != nullptr;
    case kColumn: return ColumnOf(s) != nullptr;
    default: return false;
  }
}

bool CReportDesignModel::Edit(const std::function<bool(rpt::Report&)>& change, int mergeId, const Selection& item) {
  // The word of a cut value belongs to the edit that cut it only.
  limited_ = std::move(pendingLimit_);
  pendingLimit_.clear();
  std::string before = doc_->SaveToText();
  bool changedIt = false;
  try {
    changedIt = change(*doc_);
  } catch (const rpt::ReportError&) {
    Restore(before);
    return false;
  }
  // A value cut back to what the template had is no edit, but the word
  // that it was cut is shown.
  std::string after = changedIt ? doc_->SaveToText() : before;
  if (after == before) {
    if (!limited_.empty()) Changed();
    return false;
  }
  doc_->SetModified(true);
  undo_->push(new CTemplateEdit(this, std::move(before), std::move(after), mergeId, item));
  Changed();
  return true;
}

void CReportDesignModel::Restore(const std::string& text) {
  // The word of a cut value went with the edit undone or redone.
  limited_.clear();
  doc_->LoadFromText(text);
  doc_->SetModified(true);
  Changed();
}

void CReportDesignModel::Changed() {
  preview_.reset();
  emit changed();
}

bool CReportDesignModel::MoveBox(const Selection& box, double dx, double dy, int mergeId) {
  const rpt::Control* c = BoxOf(box);
  if (!c) return false;
  return SetBoxRect(box, c->left + dx, c->top + dy, c->width, c->height, mergeId);
}

bool CReportDesignModel::SetBoxRect(const Selection& box, double left, double top, double width, double height,
                                    int mergeId) {
  if (!BoxOf(box) || !std::isfinite(left + top + width + height)) return false;
  left = std::max(0.0, left);
  top = std::max(0.0, top);
  width = std::max(kMinBox, width);
  height = std::max(kMinBox, height);
  pendingLimit_.clear();
  // The band grows to hold its box only as far as the page holds the band.
  if (double* h = HeightOf(box); h && top + height > *h) {
    const double was = *h;
    auto fits = [&](double v) {
      *h = v;
      const bool ok = rpt::PageRoomProblem(*doc_, BuiltGrid()).empty();
      *h = was;
      return ok;
    };
    if (!fits(top + height) && fits(was)) {
      const double most = std::max(was, MostThatFits(was, top + height, fits));
      // A box moved keeps its size and stops where the band can hold it; a
      // box resized stops growing there.
      if (Near(height, BoxOf(box)->height)) height = std::min(height, most);
      else height = std::max(kMinBox, std::min(height, most - top));
      top = std::max(0.0, std::min(top, most - height));
      pendingLimit_ = pf::Format(pf::LoadStr(kStrAtMost).c_str(), pf::LoadStr(kStrHeight).c_str(),
                                 pf::FormatFixed(most, 2).c_str());
    }
  }
  return Edit(
      [&](rpt::Report&) {
        rpt::Control* c = BoxOf(box);
        if (Near(c->left, left) && Near(c->top, top) && Near(c->width, width) && Near(c->height, height)) return false;
        c->left = left;
        c->top = top;
        c->width = width;
        c->height = height;
        // A box reaching below its band would print over what follows the
        // band: the band grows to hold it.
        if (double* h = HeightOf(box); h && top + height > *h) *h = top + height;
        return true;
      },
      mergeId, box);
}

double CReportDesignModel::LowestBoxBottom(const Selection& band) const {
  Selection sel = band;
  sel.kind = kSection;
  sel.index = -1;
  double lowest = 0;
  if (const Boxes* boxes = BoxesOf(sel))
    for (const auto& c : *boxes) lowest = std::max(lowest, c->top + c->height);
  return lowest;
}

std::string CReportDesignModel::UniqueBoxName(const std::string& stem) const {
  for (int n = 1;; ++n) {
    const std::string name = stem + std::to_string(n);
    bool used = false;
    for (const auto& s : doc_->Sections())
      if (s->ControlByName(name)) used = true;
    for (const auto& g : doc_->GetDetailGrid()->groups)
      for (const rpt::GroupBand* b : {&g->header, &g->footer})
        for (const auto& c : b->boxes) used = used || c->name == name;
    if (!used) return name;
  }
}

std::string CReportDesignModel::UniqueColumnName(const std::string& stem) const {
  const rpt::DetailGrid& g = *doc_->GetDetailGrid();
  if (!stem.empty() && !g.ColumnByName(stem)) return stem;
  for (int n = 1;; ++n) {
    const std::string name = (stem.empty() ? std::string("Column") : stem) + std::to_string(n);
    if (!g.ColumnByName(name)) return name;
  }
}

CReportDesignModel::Selection CReportDesignModel::AddBox(const Selection& band, int kind) {
  Selection sel = band;
  sel.kind = kSection;
  sel.index = -1;
  if (!BoxesOf(sel) || kind < rpt::Control::Text || kind > rpt::Control::Line) return {};
  static const char* const kStems[] = {"Text", "Parameter", "Field", "Picture", "QrCode", "Line"};
  const std::string name = UniqueBoxName(kStems[kind]);
  int index = -1;
  Edit([&](rpt::Report&) {
    Boxes& boxes = *BoxesOf(sel);
    const double height = *HeightOf(sel);
    // New boxes step down and right from the corner so they do not cover
    // each other.
    const double offset = 0.2 + 0.3 * double(boxes.size() % 5);
    auto c = std::make_shared<rpt::Control>();
    c->kind = kind;
    c->name = name;
    boxes.push_back(c);
    c->left = offset;
    c->top = std::min(offset, std::max(0.0, height - 0.6));
    switch (kind) {
      case rpt::Control::Text: c->text = name; break;
      case rpt::Control::ParameterBox:
        if (!doc_->Parameters().empty()) c->dataName = doc_->Parameters().front()->Name();
        break;
      case rpt::Control::FieldBox: {
        const std::vector<std::string> fields = FieldNames();
        if (!fields.empty()) c->dataName = fields.front();
        break;
      }
      case rpt::Control::Picture:
        c->width = c->height = 2;
        if (!doc_->Pictures().empty() || !sample_->pictures.empty()) c->pictureIndex = 0;
        break;
      case rpt::Control::QrBox:
        c->width = c->height = 2;
        c->text = name;
        break;
      case rpt::Control::Line:
        c->width = 5;
        c->height = 0.2;
        c->fontSize = 1;
        break;
      default: break;
    }
    index = int(boxes.size()) - 1;
    if (double* h = HeightOf(sel); h && c->top + c->height > *h) *h = c->top + c->height;
    return true;
  });
  if (index < 0) return {};
  sel.kind = kBox;
  sel.index = index;
  return sel;
}

bool CReportDesignModel::Delete(const Selection& item) {
  if (item.kind == kBox && BoxOf(item))
    return Edit([&](rpt::Report&) {
      Boxes& cs = *BoxesOf(item);
      cs.erase(cs.begin() + item.index);
      return true;
    });
  if (item.kind == kColumn && ColumnOf(item))
    return Edit([&](rpt::Report& r) {
      rpt::DetailGrid& g = *r.GetDetailGrid();
      const std::string name = g.columns[size_t(item.index)]->name;
      g.columns.erase(g.columns.begin() + item.index);
      // Title groups and merged cells that named the column let go of it.
      std::function<void(rpt::ColumnTitleGroup&)> drop = [&](rpt::ColumnTitleGroup& tg) {
        auto& its = tg.items;
        its.erase(std::remove_if(its.begin(), its.end(), [&](const auto& it) { return !it.group && it.column == name; }),
                  its.end());
        for (auto& it : its)
          if (it.group) drop(*it.group);
      };
      for (auto& tg : g.titleGroups) drop(*tg);
      for (auto& gr : g.groups)
        if (gr->header.spanColumn == name) gr->header.spanColumn.clear();
      return true;
    });
  return false;
}

bool CReportDesignModel::SetBandHeight(const Selection& band, double height, int mergeId) {
  Selection sel = band;
  sel.kind = kSection;
  sel.index = -1;
  if (!HeightOf(sel) || !std::isfinite(height)) return false;
  // The band keeps its boxes inside it.
  const double least = std::max(kMinSection, LowestBoxBottom(sel));
  height = std::max(least, height);
  pendingLimit_.clear();
  {
    double* h = HeightOf(sel);
    const double was = *h;
    auto fits = [&](double v) {
      *h = v;
      const bool ok = rpt::PageRoomProblem(*doc_, BuiltGrid()).empty();
      *h = was;
      return ok;
    };
    // Only a taller band can take the room of the rows; where even the
    // least height has none, the page is to blame, not this band.
    if (height > was && !fits(height) && fits(least)) {
      const double most = MostThatFits(least, height, fits);
      pendingLimit_ = pf::Format(pf::LoadStr(kStrAtMost).c_str(), pf::LoadStr(kStrHeight).c_str(),
                            pf::FormatFixed(most, 2).c_str());
      height = std::max(was, most);
    }
  }
  return Edit(
      [&](rpt::Report&) {
        double* h = HeightOf(sel);
        if (Near(*h, height)) return false;
        *h = height;
        return true;
      },
      mergeId, sel);
}

CReportDesignModel::Selection CReportDesignModel::AddColumn(const std::string& field, int after) {
  // The report would drop it when it builds its grid.
  if (GridBuiltByReport()) return {};
  int at = -1;
  Edit([&](rpt::Report& r) {
    rpt::DetailGrid& g = *r.GetDetailGrid();
    const std::string name = UniqueColumnName(field);
    rpt::Ref<rpt::Column> c = g.AddColumn(name, field.empty() ? name : field, field, 2);
    // A new column takes the look of its neighbour.
    if (g.columns.size() > 1) {
      const rpt::Column& like = *g.columns[after >= 0 && size_t(after) < g.columns.size() - 1 ? size_t(after) : 0];
      c->titleCell = like.titleCell;
      c->contentCell = like.contentCell;
    }
    at = int(g.columns.size()) - 1;
    if (after >= 0 && after + 1 < at) {
      std::rotate(g.columns.begin() + after + 1, g.columns.end() - 1, g.columns.end());
      at = after + 1;
    }
    return true;
  });
  return at < 0 ? Selection{} : Selection{kColumn, -1, at};
}

bool CReportDesignModel::MoveColumn(int from, int to) {
  if (GridBuiltByReport()) return false;
  const int n = int(doc_->GetDetailGrid()->columns.size());
  if (from < 0 || from >= n || to < 0 || to >= n || from == to) return false;
  return Edit([&](rpt::Report& r) {
    auto& cols = r.GetDetailGrid()->columns;
    auto col = cols[size_t(from)];
    cols.erase(cols.begin() + from);
    cols.insert(cols.begin() + to, col);
    return true;
  });
}

bool CReportDesignModel::SetColumnWidth(int column, double width, int mergeId) {
  Selection sel{kColumn, -1, column};
  if (!ColumnOf(sel) || !std::isfinite(width)) return false;
  width = std::max(kMinColumn, width);
  return Edit(
      [&](rpt::Report&) {
        rpt::Column* c = ColumnOf(sel);
        if (Near(c->width, width)) return false;
        c->width = width;
        return true;
      },
      mergeId, sel);
}

bool CReportDesignModel::Bind(const Selection& item, const std::string& name) {
  if (name.empty()) return false;
  if (rpt::Column* c = ColumnOf(item)) {
    if (c->dataField == name) return false;
    return Edit([&](rpt::Report&) {
      rpt::Column* col = ColumnOf(item);
      // An untitled column, or one titled with its old field, takes the
      // new field's name as its title.
      if (col->title.empty() || col->title == col->dataField || col->title == col->name) col->title = name;
      col->dataField = name;
      return true;
    });
  }
  rpt::Control* b = BoxOf(item);
  if (!b || (b->kind != rpt::Control::FieldBox && b->kind != rpt::Control::ParameterBox) || b->dataName == name)
    return false;
  return Edit([&](rpt::Report&) {
    BoxOf(item)->dataName = name;
    return true;
  });
}

bool CReportDesignModel::SetPage(const rpt::PageSetup& page) {
  const bool sane = page.paperWidth > 0 && page.paperLength > 0 && page.paperWidth <= 500 &&
                    page.paperLength <= 500 && (page.orientation == 1 || page.orientation == 2) &&
                    page.leftMargin >= 0 && page.rightMargin >= 0 && page.topMargin >= 0 && page.bottomMargin >= 0;
  if (!sane) return false;
  pendingLimit_.clear();
  rpt::PageSetup next = page;
  rpt::PageSetup& cur = doc_->Page();
  const rpt::PageSetup was = cur;
  auto fits = [&](const rpt::PageSetup& p) {
    cur = p;
    const bool ok = rpt::PageRoomProblem(*doc_, BuiltGrid()).empty();
    cur = was;
    return ok;
  };
  // A margin grown past what the page can give is cut to what it can.
  static constexpr double rpt::PageSetup::*kMargins[] = {&rpt::PageSetup::leftMargin, &rpt::PageSetup::topMargin,
                                                         &rpt::PageSetup::rightMargin, &rpt::PageSetup::bottomMargin};
  static constexpr int kMarginNames[] = {kStrMarginLeft, kStrMarginTop, kStrMarginRight, kStrMarginBottom};
  for (size_t i = 0; i < std::size(kMargins); ++i) {
    const auto m = kMargins[i];
    if (!(next.*m > was.*m) || fits(next)) continue;
    rpt::PageSetup low = next;
    low.*m = was.*m;
    if (!fits(low)) continue;
    const double most = MostThatFits(was.*m, next.*m, [&](double v) {
      rpt::PageSetup t = next;
      t.*m = v;
      return fits(t);
    });
    next.*m = std::max(was.*m, most);
    pendingLimit_ = pf::Format(pf::LoadStr(kStrAtMost).c_str(), pf::LoadStr(kMarginNames[i]).c_str(),
                          pf::FormatFixed(next.*m, 2).c_str());
  }
  // Any other change (the orientation, the paper) that leaves the page
  // unable to hold what it held is not made: the word says why.
  if (!fits(next) && fits(was)) {
    cur = next;
    pendingLimit_ = rpt::PageRoomProblem(*doc_, BuiltGrid());
    cur = was;
    return Edit([](rpt::Report&) { return false; });
  }
  return Edit([&](rpt::Report& r) {
    r.Page() = next;
    return true;
  });
}
