// Page layout: sections, the detail grid's title rows, group bands and
// record rows flowed down the column sets of each page, merged cells.
#include "layout.h"

#include <algorithm>
#include <functional>
#include <map>

#include "platform/format.h"
#include "platform/strings.h"

namespace rpt {

namespace {

bool sameValue(const Value& a, const Value& b) {
  bool an = a.kind == Value::Int || a.kind == Value::Num;
  bool bn = b.kind == Value::Int || b.kind == Value::Num;
  if (an && bn) {
    if (a.kind == Value::Int && b.kind == Value::Int) return a.i == b.i;
    double x = a.kind == Value::Int ? static_cast<double>(a.i) : a.d;
    double y = b.kind == Value::Int ? static_cast<double>(b.i) : b.d;
    return x == y;
  }
  if (a.kind != b.kind) return false;
  return a.kind == Value::Null || a.s == b.s;
}

const Value& valueAt(const Recordset::Record& r, int index) {
  static const Value kNull;
  if (index < 0 || static_cast<size_t>(index) >= r.size()) return kNull;
  return r[static_cast<size_t>(index)];
}

int depthOf(const ColumnTitleGroup& g, int guard = 0) {
  int d = 0;
  if (guard > 16) return 1;
  for (const auto& it : g.items)
    if (it.group) d = std::max(d, depthOf(*it.group, guard + 1));
  return d + 1;
}

}  // namespace

GridModel BuildGridModel(const DetailGrid& grid) {
  GridModel gm;
  std::map<std::string, int> colIndex;
  for (const auto& c : grid.columns) {
    if (!c->visible) continue;
    colIndex.emplace(c->name, static_cast<int>(gm.columns.size()));
    gm.columns.push_back(c.get());
  }
  const int n = static_cast<int>(gm.columns.size());

  int depth = 0;
  for (const auto& g : grid.titleGroups) depth = std::max(depth, depthOf(*g));
  gm.titleRows = depth + 1;
  std::vector<bool> placed(static_cast<size_t>(n), false);
  // Leaf columns of a group, at any depth.
  std::function<void(const ColumnTitleGroup&, std::vector<int>&, int)> leaves =
      [&](const ColumnTitleGroup& g, std::vector<int>& out, int guard) {
        if (guard > 16) return;
        for (const auto& it : g.items) {
          if (it.group) leaves(*it.group, out, guard + 1);
          else if (auto f = colIndex.find(it.column); f != colIndex.end()) out.push_back(f->second);
        }
      };
  std::function<void(const ColumnTitleGroup&, int)> place = [&](const ColumnTitleGroup& g, int level) {
    std::vector<int> cols;
    leaves(g, cols, 0);
    if (cols.empty() || level >= gm.titleRows - 1) return;
    auto [lo, hi] = std::minmax_element(cols.begin(), cols.end());
    gm.titles.push_back({g.text, *lo, *hi, level, level, &g.cell});
    for (const auto& it : g.items) {
      if (it.group) {
        place(*it.group, level + 1);
      } else if (auto f = colIndex.find(it.column); f != colIndex.end() && !placed[static_cast<size_t>(f->second)]) {
        placed[static_cast<size_t>(f->second)] = true;
        const Column* c = gm.columns[static_cast<size_t>(f->second)];
        gm.titles.push_back({c->title, f->second, f->second, level + 1, gm.titleRows - 1, &c->titleCell});
      }
    }
  };
  for (const auto& g : grid.titleGroups) place(*g, 0);
  for (int i = 0; i < n; ++i)
    if (!placed[static_cast<size_t>(i)])
      gm.titles.push_back({gm.columns[static_cast<size_t>(i)]->title, i, i, 0, gm.titleRows - 1,
                           &gm.columns[static_cast<size_t>(i)]->titleCell});

  const Recordset& rs = *grid.recordset;
  gm.fieldIndex.assign(static_cast<size_t>(n), -1);
  for (int i = 0; i < n; ++i) {
    const Column* c = gm.columns[static_cast<size_t>(i)];
    Ref<Field> f = rs.FieldByName(c->dataField.empty() ? c->name : c->dataField);
    if (f) gm.fieldIndex[static_cast<size_t>(i)] = static_cast<int>(f->Index());
  }

  gm.mergeGroup.assign(static_cast<size_t>(n), -1);
  const size_t records = rs.RecordCount();
  const size_t groups = grid.groups.size();
  gm.instance.assign(groups, std::vector<int>(records, 0));
  std::vector<bool> broke(records, false);
  for (size_t g = 0; g < groups; ++g) {
    const Group& gr = *grid.groups[g];
    if (gr.header.height <= 0 && !gr.header.spanColumn.empty())
      if (auto f = colIndex.find(gr.header.spanColumn); f != colIndex.end())
        gm.mergeGroup[static_cast<size_t>(f->second)] = static_cast<int>(g);
    Ref<Field> key = gr.byField.empty() ? nullptr : rs.FieldByName(gr.byField);
    int ki = key ? static_cast<int>(key->Index()) : -1;
    for (size_t r = 0; r < records; ++r) {
      if (r > 0 && ki >= 0 && !sameValue(valueAt(rs.RecordAt(r), ki), valueAt(rs.RecordAt(r - 1), ki)))
        broke[r] = true;  // an outer break stays a break for every inner group
      gm.instance[g][r] = r == 0 ? 0 : gm.instance[g][r - 1] + (broke[r] ? 1 : 0);
    }
  }
  return gm;
}

std::string CellText(const Recordset& rs, const GridModel& gm, size_t col, size_t record) {
  int fi = gm.fieldIndex[col];
  if (fi < 0) return {};
  Ref<Field> f = rs.FieldAt(static_cast<size_t>(fi));
  return f->Display(valueAt(rs.RecordAt(record), fi));
}

std::vector<const Control*> TextBoxesInReadingOrder(const std::vector<std::shared_ptr<Control>>& boxes,
                                                    bool pictures) {
  std::vector<const Control*> cs;
  for (const auto& c : boxes)
    if (c->visible && (c->kind == Control::Text || c->kind == Control::ParameterBox || c->kind == Control::FieldBox ||
                       (pictures && c->kind == Control::Picture)))
      cs.push_back(c.get());
  std::stable_sort(cs.begin(), cs.end(), [](const Control* a, const Control* b) {
    return a->top != b->top ? a->top < b->top : a->left < b->left;
  });
  return cs;
}

BoxContent ContentOf(const Report& r, const Control& c, long record) {
  const Recordset& rs = *r.GetDetailGrid()->recordset;
  BoxContent out;
  switch (c.kind) {
    case Control::Text: out.data = r.ExpandText(c.text); break;
    case Control::ParameterBox:
      if (auto p = r.ParameterByName(c.dataName)) out.data = p->AsString();
      break;
    case Control::FieldBox: {
      Ref<Field> f = rs.FieldByName(c.dataName);
      long at = record >= 0 ? record : (rs.CurrentRecord() >= 0 ? rs.CurrentRecord() : 0);
      if (f && static_cast<size_t>(at) < rs.RecordCount()) {
        const Value& v = valueAt(rs.RecordAt(static_cast<size_t>(at)), static_cast<int>(f->Index()));
        if (v.kind == Value::Bytes) {
          out.kind = Item::Image;
          out.data = v.s;
        } else {
          out.data = f->Display(v);
        }
      }
      break;
    }
    case Control::Picture:
      out.kind = Item::Image;
      if (c.pictureIndex < 0) out.data = c.picture;
      else if (static_cast<size_t>(c.pictureIndex) < r.Pictures().size())
        out.data = r.Pictures()[static_cast<size_t>(c.pictureIndex)];
      break;
    case Control::QrBox:
      out.kind = Item::Qr;
      out.data = r.ExpandText(c.text);
      break;
    case Control::Line:
      out.kind = Item::Line;
      break;
    default: break;
  }
  return out;
}

std::vector<Band> BuildBands(const DetailGrid& g, const GridModel& gm) {
  std::vector<Band> bands;
  const size_t records = g.recordset->RecordCount();
  const size_t ngroups = g.groups.size();
  std::vector<size_t> runStart(ngroups, 0);
  for (size_t r = 0; r < records; ++r) {
    if (r > 0) {
      for (size_t k = ngroups; k-- > 0;)
        if (gm.instance[k][r] != gm.instance[k][r - 1] && g.groups[k]->footer.height > 0)
          bands.push_back({Band::Footer, k, static_cast<long>(runStart[k]), g.groups[k]->footer.height});
    }
    for (size_t k = 0; k < ngroups; ++k) {
      if (r == 0 || gm.instance[k][r] != gm.instance[k][r - 1]) {
        runStart[k] = r;
        if (g.groups[k]->header.height > 0)
          bands.push_back({Band::Header, k, static_cast<long>(r), g.groups[k]->header.height});
      }
    }
    bands.push_back({Band::Record, r, static_cast<long>(r), std::max(0.05, g.contentSection.height)});
  }
  if (records > 0)
    for (size_t k = ngroups; k-- > 0;)
      if (g.groups[k]->footer.height > 0)
        bands.push_back({Band::Footer, k, static_cast<long>(runStart[k]), g.groups[k]->footer.height});
  return bands;
}

GridAcross GridAcrossOf(const DetailGrid& g, const std::vector<const Column*>& columns, double aw) {
  GridAcross a;
  a.sets = std::max(1, g.pageColumns);
  a.setW = aw / a.sets;
  double total = 0;
  for (const Column* c : columns) total += c->width;
  // A wide grid narrows to the set's width; a narrow one widens to it when
  // the grid asks for that, or else sits in the middle of it.
  const double scale = total > 0 && (total > a.setW || g.fillWidth) ? a.setW / total : 1.0;
  a.cx.resize(columns.size());
  a.cw.resize(columns.size());
  double acc = 0;
  for (size_t i = 0; i < columns.size(); ++i) {
    a.cx[i] = acc;
    a.cw[i] = columns[i]->width * scale;
    acc += a.cw[i];
  }
  a.rowW = acc;
  a.inset = a.rowW < a.setW ? (a.setW - a.rowW) / 2 : 0;
  return a;
}

BoxRect BoxLandsAt(const Control& c, double ox, double oy, double bandW, bool clip, double inset) {
  BoxRect r{ox + c.left, oy + c.top, c.width, c.height};
  // A box that runs past the band's right end (a page section's box laid
  // out for a wider paper, such as a landscape template printed upright)
  // ends at it, so that its text centres on the page.
  if (clip && c.left < bandW && c.left + c.width > bandW) r.w = bandW - c.left;
  // `inset` moves the box right (the report footer under a table that sits
  // in the middle of the page), as far as the band lets it go.
  if (inset > 0) {
    const double x = r.x + inset, room = ox + bandW - x;
    if (room >= 1.0) {
      r.x = x;
      r.w = std::min(r.w, room);
    }
  }
  return r;
}

namespace {

class Layouter {
 public:
  // `rowScale` closes up the record rows (1: as the template has them).
  explicit Layouter(Report& r, double rowScale = 1.0) : r_(r), page_(r.Page()), rowScale_(rowScale) {}

  LayoutData run() {
    // A template's paper is kept to sizes a printer or file can take.
    out_.pageWidth = std::clamp(page_.PageWidth(), 1.0, 500.0);
    out_.pageHeight = std::clamp(page_.PageHeight(), 1.0, 500.0);
    x0_ = page_.leftMargin;
    aw_ = std::max(0.5, out_.pageWidth - page_.leftMargin - page_.rightMargin);
    for (const auto& s : r_.Sections())
      if (s->visible && s->kind == Section::PageFooter) pageFooterH_ += s->height;
    newPage();
    for (const auto& s : r_.Sections())
      if (s->visible && s->kind == Section::ReportHeader) placeSection(*s);
    grid();
    for (const auto& s : r_.Sections()) {
      if (!s->visible || s->kind != Section::ReportFooter) continue;
      if (y_ + s->height > bottom_ && y_ > top_) {
        finishPage();
        newPage();
      }
      placeSection(*s, tableInset_);
    }
    finishPage();
    const int count = static_cast<int>(out_.pages.size());
    for (int i = 0; i < count; ++i)
      for (Item& it : out_.pages[static_cast<size_t>(i)].items)
        if (it.kind == Item::Text && it.text.find("[#Page") != std::string::npos)
          it.text = ResolvePageRefs(std::move(it.text), i + 1, count);
    return std::move(out_);
  }

 private:
  LayoutPage& page() { return out_.pages.back(); }

  void newPage() {
    out_.pages.emplace_back();
    y_ = page_.topMargin;
    bottom_ = out_.pageHeight - page_.bottomMargin - pageFooterH_;
    for (const auto& s : r_.Sections())
      if (s->visible && s->kind == Section::PageHeader) placeSection(*s);
    top_ = y_;
  }

  void finishPage() {
    double y = out_.pageHeight - page_.bottomMargin - pageFooterH_;
    for (const auto& s : r_.Sections()) {
      if (!s->visible || s->kind != Section::PageFooter) continue;
      page().bands.push_back({s.get(), x0_, y, aw_, s->height});
      placeControls(s->controls, x0_, y, -1, aw_);
      y += s->height;
    }
  }

  // `inset` moves the boxes right (the report footer under a table that
  // sits in the middle of the page), as far as the page lets each go.
  void placeSection(const Section& s, double inset = 0) {
    page().bands.push_back({&s, x0_, y_, aw_, s.height});
    placeControls(s.controls, x0_, y_, -1, aw_, inset);
    y_ += s.height;
  }

  // Boxes of a section or band; field boxes show record `record`, or the
  // current/first record when -1. With `bandW` the band's boxes end at its
  // right end (BoxLandsAt).
  void placeControls(const std::vector<std::shared_ptr<Control>>& controls, double ox, double oy, long record,
                     double bandW = -1, double inset = 0) {
    for (const auto& cp : controls) {
      const Control& c = *cp;
      if (!c.visible) continue;
      Item it;
      const BoxRect at = BoxLandsAt(c, ox, oy, bandW, bandW > 0, inset);
      it.x = at.x;
      it.y = at.y;
      it.w = at.w;
      it.h = at.h;
      it.box = &c;
      it.fontSize = c.fontSize;
      it.bold = c.bold;
      it.align = c.align;
      BoxContent content = ContentOf(r_, c, record);
      if (content.data.empty() && content.kind != Item::Line) continue;
      it.kind = content.kind;
      it.text = std::move(content.data);
      page().items.push_back(std::move(it));
    }
  }

  struct Placed {
    size_t page;
    int set;
    double y;
    size_t record;
    size_t seq;
  };

  void grid() {
    const DetailGrid& g = *r_.GetDetailGrid();
    const Recordset& rs = *g.recordset;
    GridModel gm = BuildGridModel(g);
    const size_t ncol = gm.columns.size();
    if (ncol == 0) return;
    const GridAcross across = GridAcrossOf(g, gm.columns, aw_);
    const int sets = across.sets;
    const double setW = across.setW;
    const std::vector<double>& cx = across.cx;
    const std::vector<double>& cw = across.cw;
    const double rowW = across.rowW;
    const double inset = across.inset;
    // The signatures under a narrow table stand under it, not at the margin.
    if (sets == 1) tableInset_ = inset;
    const double titleH = std::max(0.0, g.titleSection.height);
    const double rowH = std::max(0.05, g.contentSection.height) * rowScale_;

    std::vector<Band> bands = BuildBands(g, gm);
    for (Band& b : bands)
      if (b.kind == Band::Record) b.height = rowH;
    // The report footer (the signatures) keeps the last rows with it: when
    // they and the footer do not fit below, those rows start the next page
    // with it, rather than the footer standing alone there.
    double footerH = 0;
    for (const auto& s : r_.Sections())
      if (s->visible && s->kind == Section::ReportFooter) footerH += s->height;
    size_t tailStart = bands.size();
    if (footerH > 0) {
      int kept = 0;
      for (size_t k = bands.size(); k-- > 0;)
        if (bands[k].kind == Band::Record && ++kept <= 2) tailStart = k;
      while (tailStart > 0 && tailStart < bands.size() && bands[tailStart - 1].kind == Band::Header) --tailStart;
    }
    const size_t records = rs.RecordCount();
    // A report header that leaves no room for the titles and the first row
    // (with the group headers that open with it) has the table start on the
    // next page, not below the paper.
    if (!bands.empty() && y_ > top_ + 1e-9) {
      double need = gm.titleRows * titleH;
      for (size_t k = 0; k < bands.size(); ++k) {
        need += bands[k].height;
        if (bands[k].kind == Band::Record) break;
      }
      if (y_ + need > bottom_ + 1e-9) {
        finishPage();
        newPage();
      }
    }
    int set = 0;
    double setTop = y_;
    double pageMaxY = y_;
    int inSet = 0;  // bands placed in the current set
    int recInSet = 0;
    auto setX = [&](int s) { return x0_ + s * setW + inset; };
    out_.gridColumns = gm.columns;
    out_.columnX = cx;
    out_.columnW = cw;
    auto titles = [&]() {
      double x = setX(set);
      page().grids.push_back({x, y_, rowW, gm.titleRows * titleH, rowH});
      for (const TitleCell& t : gm.titles) {
        Item it;
        it.x = x + cx[static_cast<size_t>(t.col0)];
        it.w = cx[static_cast<size_t>(t.col1)] + cw[static_cast<size_t>(t.col1)] - cx[static_cast<size_t>(t.col0)];
        it.y = y_ + t.row0 * titleH;
        it.h = (t.row1 - t.row0 + 1) * titleH;
        it.text = t.text;
        it.border = true;
        it.align = t.style->align;
        it.bold = t.style->bold;
        it.fontSize = t.style->fontSize > 0 ? t.style->fontSize : g.titleSection.fontSize;
        if (it.h > 0) page().items.push_back(std::move(it));
      }
      y_ += gm.titleRows * titleH;
    };
    auto nextSet = [&]() {
      pageMaxY = std::max(pageMaxY, y_);
      if (++set >= sets) {
        finishPage();
        newPage();
        set = 0;
        setTop = y_;
        pageMaxY = y_;
      }
      y_ = setTop;
      inSet = 0;
      recInSet = 0;
      titles();
    };
    titles();

    // Rows whose merged cells join (one pair's member lines under its
    // merged number and totals) stay on one page like a group header with
    // its first row: sameRun[r] tells that record r continues r - 1's run.
    std::vector<bool> sameRun(records, false);
    {
      std::vector<int> merging;
      for (int mg : gm.mergeGroup)
        if (mg >= 0 && std::find(merging.begin(), merging.end(), mg) == merging.end()) merging.push_back(mg);
      for (size_t rec = 1; rec < records && !merging.empty(); ++rec)
        sameRun[rec] = std::all_of(merging.begin(), merging.end(), [&](int mg) {
          const auto& inst = gm.instance[static_cast<size_t>(mg)];
          return inst[rec] == inst[rec - 1];
        });
    }

    // Sets side by side share out the rows left when these all fit on the
    // page: the sets end level, and the report footer finds room below them
    // instead of a sheet of its own.
    std::vector<double> restHeight(bands.size() + 1, 0);
    double tallest = 0;
    for (size_t k = bands.size(); k-- > 0;) {
      restHeight[k] = restHeight[k + 1] + bands[k].height;
      tallest = std::max(tallest, bands[k].height);
    }
    double limit = bottom_;
    auto setLimit = [&](size_t b) {
      limit = bottom_;
      if (sets < 2 || g.recordsPerPage > 0) return;
      const int setsLeft = sets - set;
      if (restHeight[b] > setsLeft * (bottom_ - y_) + 1e-9) return;
      limit = std::min(bottom_, y_ + restHeight[b] / setsLeft + tallest - 1e-6);
    };

    // Whether the bands from `b` on, through the end of the run that a
    // record at `b` opens, fit below `above` more of height: a run taller
    // than a whole set fits nowhere, so it breaks where it must.
    auto fits = [&](size_t b, double above = 0) {
      double need = above + bands[b].height;
      if (bands[b].kind == Band::Record) {
        for (size_t k = b + 1; k < bands.size(); ++k) {
          if (bands[k].kind == Band::Record && !sameRun[bands[k].index]) break;
          need += bands[k].height;
        }
      }
      const double room = bottom_ - (setTop + gm.titleRows * titleH);
      return y_ + need <= limit + 1e-9 || need > room + 1e-9;
    };

    std::vector<Placed> placed;
    placed.reserve(records);
    for (size_t b = 0; b < bands.size(); ++b) {
      const Band& band = bands[b];
      if (inSet == 0) setLimit(b);
      bool full = inSet > 0 && y_ + band.height > limit + 1e-9;
      bool quota = band.kind == Band::Record && g.recordsPerPage > 0 && recInSet >= g.recordsPerPage;
      if (band.kind == Band::Record && inSet > 0 && !full && !sameRun[band.index]) full = !fits(b);
      if (band.kind == Band::Header && inSet > 0 && !full) {
        // A group header stays with its first row (and that row's run): the
        // headers that open with it and the row must fit below it, or they
        // all start the next set.
        size_t k = b;
        double need = 0;
        while (k + 1 < bands.size() && bands[k].kind == Band::Header) need += bands[k++].height;
        full = !fits(k, need);
        quota = g.recordsPerPage > 0 && recInSet >= g.recordsPerPage;
      }
      if (sets == 1 && b == tailStart && inSet > 0 && !full && !quota) {
        double need = footerH;
        for (size_t k = b; k < bands.size(); ++k) need += bands[k].height;
        full = y_ + need > bottom_ + 1e-9 && top_ + gm.titleRows * titleH + need <= bottom_ + 1e-9;
      }
      if (full || quota) {
        nextSet();
        setLimit(b);
      }
      // Sets side by side: the footer goes under the tallest of them. Where
      // it would not fit under the page's sets with the last rows in, those
      // rows start the next page with it.
      if (sets > 1 && b == tailStart && (inSet > 0 || set > 0) && g.recordsPerPage <= 0) {
        double rows = 0;
        for (size_t k = b; k < bands.size(); ++k) rows += bands[k].height;
        const bool here = std::max(pageMaxY, y_ + rows) + footerH <= bottom_ + 1e-9;
        const bool fresh = top_ + gm.titleRows * titleH + rows + footerH <= bottom_ + 1e-9;
        if (!here && fresh) {
          set = sets - 1;
          nextSet();
          setLimit(b);
        }
      }
      if (band.kind == Band::Record) {
        placed.push_back({out_.pages.size() - 1, set, y_, band.index, b});
        page().rows.push_back({setX(set), y_, rowW, rowH, static_cast<long>(band.index)});
        ++recInSet;
      } else {
        const GroupBand& gb = band.kind == Band::Header ? g.groups[band.index]->header : g.groups[band.index]->footer;
        page().groupBands.push_back({&gb, setX(set), y_, rowW, band.height});
        placeControls(gb.boxes, setX(set), y_, band.record);
      }
      y_ += band.height;
      ++inSet;
    }
    pageMaxY = std::max(pageMaxY, y_);

    // Record cells; a merged column's cells join over adjacent rows of one run.
    const std::uint32_t alt = BgrToRgb(g.contentSection.alternatingColor);
    for (size_t c = 0; c < ncol; ++c) {
      const Column& col = *gm.columns[c];
      const int mg = gm.mergeGroup[c];
      const int fi = gm.fieldIndex[c];
      for (size_t i = 0; i < placed.size();) {
        size_t j = i + 1;
        if (mg >= 0) {
          const auto& inst = gm.instance[static_cast<size_t>(mg)];
          while (j < placed.size() && placed[j].page == placed[i].page && placed[j].set == placed[i].set &&
                 placed[j].seq == placed[j - 1].seq + 1 && inst[placed[j].record] == inst[placed[i].record])
            ++j;
        }
        const Placed& p = placed[i];
        Item it;
        it.x = setX(p.set) + cx[c];
        it.y = p.y;
        it.w = cw[c];
        it.h = (placed[j - 1].y + rowH) - p.y;
        it.border = true;
        it.align = col.contentCell.align;
        it.bold = col.contentCell.bold;
        it.fontSize = col.contentCell.fontSize > 0 ? col.contentCell.fontSize : g.contentSection.fontSize;
        if (p.record % 2 == 1 && alt != 0xFFFFFF) it.fill = alt;
        const Value& v = valueAt(rs.RecordAt(p.record), fi);
        LayoutPage& pg = out_.pages[p.page];
        if (v.kind == Value::Bytes) {
          Item frame = it;
          pg.items.push_back(std::move(frame));
          it.kind = Item::Image;
          it.border = false;
          it.text = v.s;
        } else {
          it.text = CellText(rs, gm, c, p.record);
        }
        pg.items.push_back(std::move(it));
        i = j;
      }
    }
    y_ = pageMaxY;
  }

  Report& r_;
  const PageSetup& page_;
  double rowScale_ = 1.0;
  LayoutData out_;
  double x0_ = 0, aw_ = 0, y_ = 0, top_ = 0, bottom_ = 0, pageFooterH_ = 0;
  double tableInset_ = 0;  // how far a narrow table sits in from the margin
};

}  // namespace

LayoutData LayoutReport(Report& report) {
  LayoutData laid = Layouter(report).run();
  // A short table that runs a few rows (or only its footer) onto a last
  // sheet closes its rows up a little rather than take that sheet. A long
  // one keeps its rows at the template's height: one sheet saved among many
  // is not worth every row of the run. Cards and certificates print as
  // their template sets them.
  constexpr size_t kMostSheetsToClose = 5;
  const DetailGrid& g = *report.GetDetailGrid();
  if (laid.pages.size() < 2 || laid.pages.size() > kMostSheetsToClose || g.recordsPerPage > 0 || g.pageColumns > 1)
    return laid;
  const size_t first = laid.pages.front().rows.size(), last = laid.pages.back().rows.size();
  if (first == 0 || last > std::max<size_t>(3, first / 8)) return laid;
  for (double scale : {0.95, 0.9, 0.85, 0.8}) {
    LayoutData tighter = Layouter(report, scale).run();
    if (tighter.pages.size() < laid.pages.size()) return tighter;
  }
  return laid;
}

std::shared_ptr<const LayoutData> Report::SharedLayout() {
  if (!generated_) Generate();
  if (!layout_) layout_ = std::make_shared<const LayoutData>(LayoutReport(*this));
  return layout_;
}

const LayoutData& Report::Layout() { return *SharedLayout(); }

void Report::InvalidateLayout() { layout_.reset(); }

int Report::PageCount() { return static_cast<int>(Layout().pages.size()); }

namespace {
// Whether a span from `lo` of `extent` meets [0, size]; a rule's span of no
// extent meets it where it lies inside.
bool Meets(double lo, double extent, double size) {
  if (!(extent > 0)) return lo >= 0 && lo <= size;
  return lo < size && lo + extent > 0;
}
}  // namespace

double PageFooterTop(const Report& report) {
  const PageSetup& page = report.Page();
  double footers = 0;
  for (const auto& s : report.Sections())
    if (s && s->visible && s->kind == Section::PageFooter) footers += s->height;
  return std::max(0.0, page.PageHeight() - page.bottomMargin - footers);
}

namespace {

// Where every box of the template lands on paper `w` × `h`, as the page
// layout places it: each band at every place it can stand.
void LandBoxes(const Report& report, const DetailGrid& columnsOf, double w, double h, std::vector<PlacedBox>& out) {
  const PageSetup& page = report.Page();
  const double x0 = page.leftMargin, aw = std::max(0.5, w - page.leftMargin - page.rightMargin);
  double pageFooterH = 0;
  for (const auto& s : report.Sections())
    if (s && s->visible && s->kind == Section::PageFooter) pageFooterH += s->height;
  const double bottom = h - page.bottomMargin - pageFooterH;
  constexpr double kEps = 1e-6;
  // A band's corner stands from (x, y) to (x2, y2) on the page.
  auto land = [&](const std::vector<std::shared_ptr<Control>>& boxes, const std::string& band, bool shown, double x,
                  double y, double x2, double y2, bool clip, double inset) {
    for (const auto& c : boxes) {
      if (!c) continue;
      const BoxRect a = BoxLandsAt(*c, x, y, aw, clip, inset), b = BoxLandsAt(*c, x2, y2, aw, clip, inset);
      const double l = std::min(a.x, b.x), t = std::min(a.y, b.y);
      const double r = std::max(a.x + std::max(0.0, a.w), b.x + std::max(0.0, b.w));
      const double btm = std::max(a.y + std::max(0.0, a.h), b.y + std::max(0.0, b.h));
      BoxLanding where = BoxLanding::OnPaper;
      if (l < -kEps || t < -kEps || r > w + kEps || btm > h + kEps) where = BoxLanding::PartlyOff;
      if (!Meets(l, r - l, w) || !Meets(t, btm - t, h)) where = BoxLanding::OffPaper;
      out.push_back({c.get(), band, shown && c->visible, where});
    }
  };
  double y = page.topMargin;
  for (const auto& s : report.Sections())
    if (s && s->kind == Section::PageHeader) {
      land(s->controls, s->name, s->visible, x0, y, x0, y, true, 0);
      if (s->visible) y += s->height;
    }
  const double top = y;
  for (const auto& s : report.Sections())
    if (s && s->kind == Section::ReportHeader) {
      land(s->controls, s->name, s->visible, x0, y, x0, y, true, 0);
      if (s->visible) y += s->height;
    }
  // The grid's bands stand in any column set, anywhere between the titles
  // and the foot of the rows' room.
  const DetailGrid& g = *report.GetDetailGrid();
  std::vector<const Column*> columns;
  for (const auto& c : columnsOf.columns)
    if (c && c->visible) columns.push_back(c.get());
  const GridAcross across = GridAcrossOf(columnsOf, columns, aw);
  int depth = 0;
  for (const auto& tg : g.titleGroups)
    if (tg) depth = std::max(depth, depthOf(*tg));
  const double rowsTop = top + (columns.empty() ? 0 : (depth + 1) * std::max(0.0, g.titleSection.height));
  // A table without columns (one the report builds as it runs) stands in
  // from nowhere yet.
  const double inset = columns.empty() ? 0 : across.inset;
  const double firstX = x0 + inset, lastX = firstX + (across.sets - 1) * across.setW;
  for (const auto& gr : g.groups) {
    if (!gr) continue;
    for (const GroupBand* band : {&gr->header, &gr->footer}) {
      const std::string name = gr->name + (band == &gr->header ? " header" : " footer");
      land(band->boxes, name, true, firstX, rowsTop, lastX, std::max(rowsTop, bottom - band->height), false, 0);
    }
  }
  // The report footer stands under the rows, on their page or atop the next.
  const double footerInset = across.sets == 1 ? inset : 0;
  for (const auto& s : report.Sections())
    if (s && s->kind == Section::ReportFooter)
      land(s->controls, s->name, s->visible, x0, top, x0, std::max(top, bottom - s->height), true, footerInset);
  y = bottom;
  for (const auto& s : report.Sections())
    if (s && s->kind == Section::PageFooter) {
      land(s->controls, s->name, s->visible, x0, y, x0, y, true, 0);
      if (s->visible) y += s->height;
    }
}

}  // namespace

std::vector<PlacedBox> WhereBoxesLand(const Report& report, const DetailGrid* columnsOf) {
  const PageSetup& page = report.Page();
  const DetailGrid& grid = columnsOf ? *columnsOf : *report.GetDetailGrid();
  std::vector<PlacedBox> out;
  LandBoxes(report, grid, page.PageWidth(), page.PageHeight(), out);
  // A report that turns its page may give the box the other side's length.
  if (page.orientationByReport) {
    std::vector<PlacedBox> turned;
    LandBoxes(report, grid, page.PageHeight(), page.PageWidth(), turned);
    for (size_t i = 0; i < out.size() && i < turned.size(); ++i)
      out[i].landing = std::min(out[i].landing, turned[i].landing);
  }
  return out;
}

std::string BoxesOffPaper(const Report& report, const DetailGrid* columnsOf) {
  std::string names;
  for (const PlacedBox& b : WhereBoxesLand(report, columnsOf))
    if (b.shown && b.landing != BoxLanding::OnPaper) names += (names.empty() ? "" : ", ") + b.box->name;
  return names;
}

std::string PagesBoxesOffPaper(const LayoutData& layout) {
  std::vector<const Control*> off;
  constexpr double kEps = 1e-6;
  for (const LayoutPage& page : layout.pages)
    for (const Item& it : page.items)
      if (it.box && (it.x < -kEps || it.y < -kEps || it.x + std::max(0.0, it.w) > layout.pageWidth + kEps ||
                     it.y + std::max(0.0, it.h) > layout.pageHeight + kEps) &&
          std::find(off.begin(), off.end(), it.box) == off.end())
        off.push_back(it.box);
  std::string names;
  for (const Control* c : off) names += (names.empty() ? "" : ", ") + c->name;
  return names;
}

namespace {
std::string Cm(double v) { return pf::FormatFixed(v, 2); }
// The least width or height between the margins that a page prints in.
constexpr double kLeastPrintable = 0.5;
}  // namespace

std::string PageRoomProblem(const Report& report, const DetailGrid* columnsOf) {
  constexpr int kNoPaper = 71050, kBandTooTall = 71051, kNoRoomForRows = 71052, kBandOverPageBands = 71131;
  const PageSetup& page = report.Page();
  // A report that turns its page to suit what it lays out may have either
  // length across.
  double w = page.PageWidth(), h = page.PageHeight();
  if (page.orientationByReport) w = h = std::min(w, h);
  const double printW = w - page.leftMargin - page.rightMargin, printH = h - page.topMargin - page.bottomMargin;
  if (!(printW >= kLeastPrintable) || !(printH >= kLeastPrintable))
    return pf::Format(pf::LoadStr(kNoPaper).c_str(), Cm(w).c_str(), Cm(h).c_str(), Cm(page.leftMargin).c_str(),
                      Cm(page.rightMargin).c_str(), Cm(page.topMargin).c_str(), Cm(page.bottomMargin).c_str());
  auto tooTall = [&](const std::string& name, double height) {
    return pf::Format(pf::LoadStr(kBandTooTall).c_str(), name.c_str(), Cm(height).c_str(), Cm(printH).c_str());
  };
  // Hidden bands count too: a report may show them as it runs.
  double pageBands = 0;
  for (const auto& s : report.Sections()) {
    if (!s) continue;
    if (s->height > printH + 1e-9) return tooTall(s->name, s->height);
    if (s->kind == Section::PageHeader || s->kind == Section::PageFooter) pageBands += s->height;
  }
  const DetailGrid& g = *report.GetDetailGrid();
  int depth = 0;
  for (const auto& tg : g.titleGroups)
    if (tg) depth = std::max(depth, depthOf(*tg));
  double row = std::max(0.05, g.contentSection.height);
  for (const auto& gr : g.groups)
    if (gr) row = std::max({row, gr->header.height, gr->footer.height});
  const double need = pageBands + (depth + 1) * std::max(0.0, g.titleSection.height) + row;
  if (need > printH + 1e-9) return pf::Format(pf::LoadStr(kNoRoomForRows).c_str(), Cm(printH).c_str(), Cm(need).c_str());
  // The report header and footer stand between the page header and the
  // page footer of their page: taller than the room there, they would print
  // over the page footer.
  for (const auto& s : report.Sections())
    if (s && (s->kind == Section::ReportHeader || s->kind == Section::ReportFooter) &&
        pageBands + s->height > printH + 1e-9)
      return pf::Format(pf::LoadStr(kBandOverPageBands).c_str(), s->name.c_str(), Cm(s->height).c_str(),
                        Cm(std::max(0.0, printH - pageBands)).c_str());
  return ColumnsRoomProblem(report, columnsOf ? *columnsOf : g);
}

std::string ColumnsRoomProblem(const Report& report, const DetailGrid& g) {
  constexpr int kColumnsTooWide = 71132;
  const PageSetup& page = report.Page();
  // A report that turns its page may lay its table across the longer side.
  double w = page.PageWidth();
  if (page.orientationByReport) w = std::max(page.PageWidth(), page.PageHeight());
  const double aw = std::max(kLeastPrintable, w - page.leftMargin - page.rightMargin);
  std::vector<const Column*> columns;
  for (const auto& c : g.columns)
    if (c && c->visible) columns.push_back(c.get());
  if (columns.empty()) return {};
  const GridAcross a = GridAcrossOf(g, columns, aw);
  // A column narrowed to fit the set still shows a character in the least
  // size the renderer shrinks a text to; one narrower than that from the
  // start is never blamed.
  double total = 0;
  for (const Column* c : columns) total += std::max(0.0, c->width);
  double needed = 0;
  bool short_ = false;
  for (size_t i = 0; i < columns.size(); ++i) {
    const Column& c = *columns[i];
    const double points = c.contentCell.fontSize > 0 ? c.contentCell.fontSize : g.contentSection.fontSize;
    const double smallest = std::max(3.0, 0.4 * std::max(1.0, points)) / 72.0 * 2.54;
    const double least = std::min(std::max(0.0, c.width), smallest);
    if (c.width > 0) needed = std::max(needed, total * least / c.width);
    if (a.cw[i] + 1e-9 < least) short_ = true;
  }
  if (!short_) return {};
  return pf::Format(pf::LoadStr(kColumnsTooWide).c_str(), static_cast<int>(columns.size()), Cm(needed).c_str(),
                    Cm(a.setW).c_str());
}

bool PagesDrawNothing(const LayoutData& layout) {
  for (const LayoutPage& page : layout.pages)
    for (const Item& it : page.items) {
      // What lies off the paper is drawn nowhere.
      if (!Meets(it.x, it.w, layout.pageWidth) || !Meets(it.y, it.h, layout.pageHeight)) continue;
      if (it.kind == Item::Line || it.border || (it.fill & 0xFFFFFF) != 0xFFFFFF) return false;
      if (it.text.find_first_not_of(" \t\r\n") != std::string::npos) return false;
    }
  return true;
}

bool Report::DrawsNothing() { return PagesDrawNothing(Layout()); }

int PagesRowsOffPaper(const LayoutData& layout) {
  int off = 0;
  for (const LayoutPage& page : layout.pages)
    for (const RowHit& row : page.rows)
      if (row.y < -1e-6 || row.y + row.h > layout.pageHeight + 1e-6 || row.x < -1e-6 ||
          row.x + row.w > layout.pageWidth + 1e-6)
        ++off;
  return off;
}

int Report::RowsOffPaper() { return PagesRowsOffPaper(Layout()); }

}  // namespace rpt
