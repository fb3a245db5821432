#pragma once
// The program's report engine: a template (page set-up, parameters, recordset
// fields, named sections with their boxes, and the detail grid with columns,
// column-title groups and record groups), the records a report's event sink
// feeds into it, and the events raised while a report is generated and
// exported. Every printed form is laid out by one QPainter renderer, so the
// preview, the printer and the PDF/PNG files show the same pages.
//
// Objects are handed out as `Ref<T>`: a counted reference that is null when a
// lookup finds nothing. Calling through a null reference, or any other call
// that cannot be carried out, throws `ReportError`; the engine catches it
// around the event handler that made the call, so that handler ends and what
// it already posted stays.
#include <concepts>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "platform/report/export.h"

namespace rpt {

class PFR_API ReportError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// A counted reference to an engine object. Null when a lookup found nothing;
// `->` on a null reference throws ReportError instead of crashing.
template <class T>
class Ref {
 public:
  Ref() = default;
  Ref(std::nullptr_t) {}
  Ref(std::shared_ptr<T> p) : p_(std::move(p)) {}
  T* operator->() const {
    if (!p_) throw ReportError("call through an empty report reference");
    return p_.get();
  }
  T& operator*() const { return *operator->(); }
  explicit operator bool() const { return p_ != nullptr; }
  bool operator==(std::nullptr_t) const { return p_ == nullptr; }
  bool operator==(const Ref& o) const { return p_ == o.p_; }
  T* get() const { return p_.get(); }
  const std::shared_ptr<T>& shared() const { return p_; }
  void Release() { p_.reset(); }

 private:
  std::shared_ptr<T> p_;
};

// Field data types.
enum FieldType : int { kText = 1, kInteger = 2, kNumber = 3 };

// Text alignment of boxes and cells: low nibble 1 left, 2 centre, 4 right;
// high nibble 0x10 top, 0x20 middle, 0x40 bottom.
enum Align : int { kAlignLeft = 0x21, kAlignCenter = 0x22, kAlignRight = 0x24 };

// Export kinds.
enum ExportKind : int { kExportXlsx = 1, kExportOdt = 4, kExportPdf = 5, kExportPng = 7 };

// Event numbers raised to connected sinks.
enum EventId : int { kEvInitialize = 1, kEvFetchRecord = 2, kEvExportBegin = 50, kEvExportEnd = 51 };

// Formats a number by a display-format picture: "0", "0.00", "0.##", "0.#",
// "0%" (the value times 100), "#,##0.00"; text before and after the number
// picture is kept. An empty picture prints the shortest exact form.
PFR_API std::string FormatNumber(double v, const std::string& picture);
// The shortest decimal that reads back as `v`: a value the competition keeps
// as a float (points, ratings) prints as it was meant, "8.4" and not
// "8.39999961853027".
PFR_API double FloatAsDecimal(float v);

class Recordset;
class Report;

// One value of one record.
struct Value {
  enum Kind : uint8_t { Null, Text, Int, Num, Bytes } kind = Null;
  long long i = 0;
  double d = 0;
  std::string s;  // text, or picture bytes
};

// A recordset field. Its value accessors work on the recordset's current
// record: the one being appended, or the posted record a viewer made current.
class PFR_API Field {
 public:
  const std::string& Name() const { return name_; }
  int DataType() const { return type_; }
  void SetDataType(int type);
  const std::string& Format() const { return format_; }
  void SetFormat(const std::string& picture) { format_ = picture; }

  void SetAsString(const std::string& text);
  void SetAsInteger(long long v);
  void SetAsFloat(double v);
  // A float is stored as its shortest decimal (FloatAsDecimal).
  template <class T>
    requires std::same_as<T, float>
  void SetAsFloat(T v) {
    SetAsFloat(FloatAsDecimal(v));
  }
  void SetAsPicture(const std::string& bytes);
  void SetNull();
  long long AsInteger() const;
  double AsFloat() const;
  // Reads give an empty value (0) when no record is current.
  // The value as printed (display format applied).
  std::string DisplayText() const;

  // Internal: the field's slot in each record.
  size_t Index() const { return index_; }
  std::string Display(const Value& v) const;

 private:
  friend class Recordset;
  const Value& current() const;
  Value& writable();
  Recordset* rs_ = nullptr;
  size_t index_ = 0;
  std::string name_;
  int type_ = kText;
  std::string format_;
};

class PFR_API Recordset {
 public:
  using Record = std::vector<Value>;

  Ref<Field> FieldByName(const std::string& name) const;
  Ref<Field> AddField(const std::string& name, int type);
  size_t FieldCount() const { return fields_.size(); }
  Ref<Field> FieldAt(size_t i) const;

  // Starts a new record; a record appended but not posted is dropped.
  void Append();
  // Adds the appended record to the posted ones.
  void Post();
  // Drops a record appended and not posted.
  void Cancel();
  // Sorts the posted records by a ';'-separated field list (a name may end in
  // " DESC"); equal keys keep their posting order; texts compare in GBK order.
  void SortRecords(const std::string& fields, int = 1, int = 1);
  // A field list the records are sorted by once the fetch has ended.
  const std::string& SortFields() const { return sortFields_; }
  void SetSortFields(const std::string& fields) { sortFields_ = fields; }

  size_t RecordCount() const { return records_.size(); }
  const Record& RecordAt(size_t i) const { return records_.at(i); }
  // Makes a posted record current (what a double click in the viewer does);
  // -1 for none.
  void SetCurrentRecord(long index);
  long CurrentRecord() const { return current_; }
  bool Editing() const { return editing_; }
  void ClearRecords();
  // Drops every field and record (a template load).
  void Reset();

 private:
  friend class Field;
  Value& currentValue(size_t index);
  const Value& readValue(size_t index) const;
  std::vector<std::shared_ptr<Field>> fields_;
  std::vector<Record> records_;
  Record editRecord_;
  bool editing_ = false;
  long current_ = -1;
  std::string sortFields_;
};

class PFR_API Parameter {
 public:
  const std::string& Name() const { return name_; }
  int DataType() const { return type_; }
  void SetDataType(int type) { type_ = type; }
  void SetAsString(const std::string& text);
  void SetAsInteger(long long v);
  void SetAsFloat(double v);
  template <class T>
    requires std::same_as<T, float>
  void SetAsFloat(T v) {
    SetAsFloat(FloatAsDecimal(v));
  }
  std::string AsString() const;
  long long AsInteger() const;
  const std::string& Format() const { return format_; }
  void SetFormat(const std::string& f) { format_ = f; }

 private:
  friend class Report;
  friend struct TemplateIo;
  std::string name_;
  int type_ = kText;
  std::string format_;
  Value value_;
};

// A box of a section or of a group header/footer.
struct PFR_API Control {
  enum Kind : int { Text = 0, ParameterBox = 1, FieldBox = 2, Picture = 3, QrBox = 4, Line = 5 };
  std::string name;
  int kind = Text;
  // Position and size in centimetres, relative to the section.
  double left = 0, top = 0, width = 3, height = 0.6;
  // Text box: the text, in which "[#name#]" is replaced by that parameter's
  // value (or else that field's value of the first record). QR box: the
  // encoded text, with the same replacement.
  std::string text;
  // Parameter or field box: the name shown.
  std::string dataName;
  // Line box: a rule along the middle of its box, across the longer side;
  // its font size is the rule's width in points.
  // Picture box: an entry of the report's picture list, or -1 for `picture`.
  int pictureIndex = -1;
  std::string picture;
  double fontSize = 10;
  bool bold = false;
  int align = 0x21;
  bool visible = true;
  std::map<int, int> flags;

  const std::string& Name() const { return name; }
  void SetVisible(bool v) { visible = v; }
  bool Visible() const { return visible; }
};

// A named band of the page: report header/footer (once), page header/footer
// (every page).
class PFR_API Section {
 public:
  enum Kind : int { ReportHeader = 0, ReportFooter = 1, PageHeader = 2, PageFooter = 3 };
  const std::string& Name() const { return name; }
  bool Visible() const { return visible; }
  void SetVisible(bool v) { visible = v; }
  // Looks a box up by name; null when the section has none of that name.
  Ref<Control> ControlByName(const std::string& n) const;
  Ref<Control> AddControl(int kind, const std::string& n);
  bool RemoveControl(const std::string& n);

  std::string name;
  int kind = ReportHeader;
  double height = 1.5;
  bool visible = true;
  std::map<int, int> flags;
  std::vector<std::shared_ptr<Control>> controls;
};

// A cell of a column (its title or its content).
struct PFR_API Cell {
  int align = 0x21;
  std::map<int, int> flags;  // cell flags by number, stored as given
  double fontSize = 0;       // 0: the section's
  bool bold = false;
  void SetTextAlign(int a) { align = a; }
  void SetFlag(int which, int value) { flags[which] = value; }
  int Flag(int which) const {
    auto it = flags.find(which);
    return it == flags.end() ? 0 : it->second;
  }
};

class PFR_API Column {
 public:
  const std::string& Name() const { return name; }
  std::string name;
  std::string title;
  std::string dataField;
  double width = 2;
  bool visible = true;
  Cell titleCell{0x22, {}, 0, true};
  Cell contentCell;
  void SetVisible(bool v) { visible = v; }
};

// A title cell spanning the columns it encloses, with nested sub-groups.
class PFR_API ColumnTitleGroup {
 public:
  const std::string& Name() const { return name; }
  Ref<ColumnTitleGroup> AddGroup(const std::string& name, const std::string& text);
  // Places a column of the grid under this group.
  void AddColumn(const std::string& columnName);
  Ref<ColumnTitleGroup> FindGroup(const std::string& name) const;

  struct Item {
    std::string column;                       // a column, or
    std::shared_ptr<ColumnTitleGroup> group;  // a sub-group
  };
  std::string name;
  std::string text;
  Cell cell{0x22, {}, 0, true};
  std::vector<Item> items;
};

// A group header or footer band.
struct PFR_API GroupBand {
  double height = 0;
  // Header only: the column whose cells merge over the group's records.
  std::string spanColumn;
  int spanFlag = 0;
  int setting = 0;
  std::map<int, int> flags;
  std::vector<std::shared_ptr<Control>> boxes;
  Ref<Control> AddBox(int kind, const std::string& dataName);
};

class PFR_API Group {
 public:
  const std::string& Name() const { return name; }
  std::string name;
  // Records with equal values of this field (and of every outer group's
  // field) form one group; empty: all records.
  std::string byField;
  GroupBand header;
  GroupBand footer;
};

// The detail grid's column-title row or content row.
struct PFR_API GridSection {
  double height = 0.6;
  int setting = 0;
  // Background of every second content row, as a 0xBBGGRR colour value;
  // 0xFFFFFF (white) leaves the rows plain.
  std::uint32_t alternatingColor = 0xFFFFFF;
  double fontSize = 10;
  std::map<int, int> flags;
};

class PFR_API DetailGrid {
 public:
  Ref<Recordset> GetRecordset() const { return recordset; }
  Ref<Column> AddColumn(const std::string& name, const std::string& title,
                        const std::string& dataField, double width);
  Ref<Column> ColumnByName(const std::string& name) const;
  // Removes one column; false when the grid has none of that name.
  bool RemoveColumn(const std::string& name);
  // Also marks the grid as built by the report (ColumnsBuiltByReport).
  void RemoveAllColumns();
  // Whether the columns were removed since the template was loaded: the
  // report builds its grid itself each time it runs, so the template's
  // columns are not what prints.
  bool ColumnsBuiltByReport() const { return builtByReport_; }
  // Removes every column-title group (the columns stay, untitled groups gone).
  void RemoveAllTitleGroups();
  Ref<ColumnTitleGroup> AddTitleGroup(const std::string& name, const std::string& text);
  // Finds a column-title group at any depth.
  Ref<ColumnTitleGroup> TitleGroupByName(const std::string& name) const;
  bool RemoveTitleGroup(const std::string& name);
  Ref<Group> AddGroup(const std::string& name = "");
  Ref<Group> GroupAt(size_t i) const;
  Ref<Group> GroupByName(const std::string& name) const;
  void RemoveAllGroups() { groups.clear(); }

  std::shared_ptr<Recordset> recordset = std::make_shared<Recordset>();
  GridSection titleSection{0.8, 0, 0xFFFFFF, 10, {}};
  GridSection contentSection;
  int setting = 0;
  // Column sets printed side by side on a page.
  int pageColumns = 1;
  // Records printed per page (per column set); 0 fills each page.
  int recordsPerPage = 0;
  // Columns narrower together than the page (or column set) widen to fill
  // it, each in proportion, rather than clip their titles beside unused
  // paper; set by a sheet that builds its columns itself. A grid wider than
  // the page always narrows to it.
  bool fillWidth = false;
  std::vector<std::shared_ptr<Column>> columns;
  std::vector<std::shared_ptr<ColumnTitleGroup>> titleGroups;
  std::vector<std::shared_ptr<Group>> groups;

 private:
  bool builtByReport_ = false;
};

struct PFR_API PageSetup {
  int paperSize = 9;  // a paper number, stored as given
  double paperWidth = 21.0;
  double paperLength = 29.7;  // the page length, portrait
  int orientation = 1;        // 1 portrait, 2 landscape
  // The template leaves the orientation to the report, which turns the page
  // to suit what it lays out; `orientation` is then only the latest choice.
  // Choosing an orientation in the designer ends it.
  bool orientationByReport = false;
  // The orientation was chosen in the designer (the file says so): a report
  // that turns pages which leave it open keeps this one. A template of an
  // earlier version says neither.
  bool orientationChosen = false;
  double leftMargin = 1.5, topMargin = 1.5, rightMargin = 1.5, bottomMargin = 1.5;
  // The printed page, orientation applied.
  double PageWidth() const { return orientation == 2 ? paperLength : paperWidth; }
  double PageHeight() const { return orientation == 2 ? paperWidth : paperLength; }
};

// Where a box of the template lands, as the page layout places it, over
// every place its band can stand (a record group's band in any column set
// and anywhere down the rows' room, the report footer under the rows or atop
// the next page, page and report headers and page footers at their places):
// wholly on the paper, partly off it, or nowhere on it.
enum class BoxLanding : int { OnPaper = 0, PartlyOff = 1, OffPaper = 2 };
struct PFR_API PlacedBox {
  const Control* box = nullptr;
  std::string band;    // the section's name, or the group's with " header"/" footer"
  bool shown = true;   // the box and its section are shown
  BoxLanding landing = BoxLanding::OnPaper;
};
// Every box of every band of `report`, in the order of the bands; the
// table's columns are those of `columnsOf` when given (a grid the report
// builds itself).
PFR_API std::vector<PlacedBox> WhereBoxesLand(const Report& report, const DetailGrid* columnsOf = nullptr);
// The names of the shown boxes that do not land wholly on the paper, joined
// by ", "; empty when every one does.
PFR_API std::string BoxesOffPaper(const Report& report, const DetailGrid* columnsOf = nullptr);
// Where the first page footer of `report` starts on its page.
PFR_API double PageFooterTop(const Report& report);
// Why the page of `report` cannot hold what the template lays out: margins
// that leave no paper between them, a band taller than the printable page,
// or page header and footer that leave no room for the table's titles and a
// row (or a group band), a report header or footer that would print over
// the page footer, or a table whose columns cannot be narrowed to the
// width of its column set and still show their texts (ColumnsRoomProblem;
// the columns of `columnsOf` when given: a grid the report builds itself).
// Empty when it can hold them.
PFR_API std::string PageRoomProblem(const Report& report, const DetailGrid* columnsOf = nullptr);
PFR_API std::string ColumnsRoomProblem(const Report& report, const DetailGrid& grid);

// What an export is about to write; the export-begin handler may change it.
struct PFR_API ExportOption {
  // File name without extension; the engine adds the kind's extension.
  std::string fileName;
  int kind = kExportPdf;
  // Settings of the PDF and spreadsheet writers, stored as given.
  std::map<std::string, int> pdfOptions;
  std::map<std::string, int> xlsxOptions;
  // The files written (filled by the engine).
  std::vector<std::string> written;
};

// The program's event sink of a report: handlers for the events it needs.
class PFR_API ReportEventSink {
 public:
  static constexpr unsigned long kNotConnected = 0xFEFEFEFE;
  virtual ~ReportEventSink();
  virtual void OnReportInitialize() {}
  virtual void OnReportFetchRecord() {}
  virtual void OnExportBegin(ExportOption& option) {}
  virtual void OnExportEnd(ExportOption& option) {}
  // Every other event number (a sink ignores them unless it needs one).
  virtual void OnOtherEvent(int id) {}
  // The connection cookie; kNotConnected while not connected.
  unsigned long m_dwCookie = kNotConnected;
};

// How a report that has no viewer is previewed or printed. The program keeps
// the default (Qt's preview and print dialogs); tests install their own.
struct PFR_API PrintHooks {
  std::function<bool(Report&)> preview;
  std::function<bool(Report&, bool showDialog)> print;
  // Lets the user confirm or change the export file; false cancels.
  std::function<bool(Report&, ExportOption&)> chooseExportFile;
};
PFR_API PrintHooks SetPrintHooks(PrintHooks hooks);
PFR_API const PrintHooks& GetPrintHooks();

struct LayoutData;

// The page references of box texts, and their filling: page numbers from 1;
// 0 (a spreadsheet or document, which has no pages) leaves them empty.
inline constexpr const char* kPageNumberRef = "PageNumber";
inline constexpr const char* kPageCountRef = "PageCount";
PFR_API std::string ResolvePageRefs(std::string text, int page, int count);

class PFR_API Report {
 public:
  Report();
  ~Report();
  Report(const Report&) = delete;
  Report& operator=(const Report&) = delete;

  // Template file. A file that cannot be read or parsed leaves an empty
  // report and returns false (`LastError` says why).
  bool LoadFromFile(const std::string& path);
  bool SaveToFile(const std::string& path);
  bool LoadFromText(const std::string& json);
  std::string SaveToText() const;
  const std::string& LastError() const { return lastError_; }
  // Whether the latest template load failed (or the template was refused):
  // such a report is neither printed nor exported, since an empty page would
  // pass for the report. A template that loads, or Clear(), ends it.
  bool TemplateFailed() const { return templateFailed_; }
  // Empties the report and marks its template failed for `why` (a template
  // that reads but cannot serve).
  void RefuseTemplate(const std::string& why);
  // Empties the template (no sections, columns, fields or parameters).
  void Clear();
  // The designer's edit mark.
  bool Modified() const { return modified_; }
  void SetModified(bool m) { modified_ = m; }

  Ref<Parameter> ParameterByName(const std::string& name) const;
  Ref<Parameter> AddParameter(const std::string& name, int type);
  Ref<Field> FieldByName(const std::string& name) const;
  Ref<Section> SectionByName(const std::string& name) const;
  Ref<Section> AddSection(const std::string& name, int kind);
  bool RemoveSection(const std::string& name);
  const std::vector<std::shared_ptr<Section>>& Sections() const { return sections_; }
  const std::vector<std::shared_ptr<Parameter>>& Parameters() const { return params_; }
  Ref<DetailGrid> GetDetailGrid() const { return grid_; }
  PageSetup& Page() { return page_; }
  const PageSetup& Page() const { return page_; }

  // Picture list.
  void ClearPictures() { pictures_.clear(); }
  void AddPictureFromBytes(const std::string& bytes) { pictures_.push_back(bytes); }
  const std::vector<std::string>& Pictures() const { return pictures_; }

  // Event sinks: Connect returns the cookie (also stored in the sink); the
  // sink must not be connected already.
  unsigned long ConnectEvents(std::shared_ptr<ReportEventSink> sink);
  bool DisconnectEvents(unsigned long cookie);
  size_t ConnectedSinks() const { return sinks_.size(); }

  // Raises initialise, then fetch records (each once), on fresh records;
  // then sorts by the recordset's sort-field text. Returns whether every
  // handler ran to its end.
  bool Generate();
  // Whether the records are from a Generate that has not been undone.
  bool Generated() const { return generated_; }
  void ResetGenerated() { generated_ = false; }

  // Pages of the generated report (generates first when needed).
  int PageCount();
  // Whether the generated report's pages draw nothing at all (generates and
  // lays out first when needed). Such a report is neither previewed,
  // printed nor exported: a blank page would pass for the report.
  bool DrawsNothing();
  // Record rows of the laid-out pages that lie (partly) off the paper.
  int RowsOffPaper();

  // Export: the option's file name gets the kind's extension. Raises
  // export-begin, writes, raises export-end. With `showDialog` the print
  // hooks' chooser may change or cancel the file. False when cancelled or
  // the file cannot be written (a message says why).
  bool ExportDirect(int kind, const std::string& fileName, bool showDialog = false);
  // The files the latest export wrote.
  const std::vector<std::string>& LastExportFiles() const { return lastExport_; }
  // Preview and print through the print hooks.
  bool PrintPreview();
  bool Print(bool showDialog);

  // The laid-out pages (internal to the renderer and viewer). A holder of
  // the shared form keeps its pages after the report lays out again.
  const LayoutData& Layout();
  std::shared_ptr<const LayoutData> SharedLayout();
  void InvalidateLayout();
  // Raises one event to every connected sink; a ReportError thrown by a
  // handler ends that handler only. Returns false when one was ended so.
  bool RaiseEvent(int id, ExportOption* option = nullptr);

  // Replaces "[#name#]" references in a box text by parameter values, or
  // else by field values of the current (or first) record. "[#PageNumber#]"
  // and "[#PageCount#]" stay for the page layout to fill.
  std::string ExpandText(const std::string& text) const;

 private:
  friend struct TemplateIo;
  bool RefusedForTemplate() const;
  bool RefusedForBlankPages(bool laidOut = true);
  std::vector<std::shared_ptr<Parameter>> params_;
  std::vector<std::shared_ptr<Section>> sections_;
  std::shared_ptr<DetailGrid> grid_;
  PageSetup page_;
  std::vector<std::string> pictures_;
  std::vector<std::pair<unsigned long, std::shared_ptr<ReportEventSink>>> sinks_;
  unsigned long nextCookie_ = 1;
  bool generated_ = false;
  bool modified_ = false;
  bool templateFailed_ = false;
  std::string lastError_;
  std::shared_ptr<const LayoutData> layout_;
  std::vector<std::string> lastExport_;
};

}  // namespace rpt
