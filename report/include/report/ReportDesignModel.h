#pragma once
// The template designer's document: a report template being edited, every
// change an undoable step on a QUndoStack, and a copy of the template laid out
// with the calling report's records and parameter values for the design page.
// Items are addressed by position (section and box, or grid column), so a
// step undone or redone finds them again in the reloaded template.
#include <QObject>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/report/report.h"
#include "report/export.h"

class QUndoStack;

class RP_API CReportDesignModel : public QObject {
  Q_OBJECT
 public:
  enum ItemKind { kNone = 0, kSection, kBox, kColumn };
  // What is selected: a band (kSection) or a box of it (kBox, `index`), or a
  // grid column (kColumn, `index`); kNone stands for the page. A band is a
  // section (`section`), or with `section` -1 the header (`part` 0) or footer
  // (1) of record group `group`.
  struct Selection {
    int kind = kNone;
    int section = -1;
    int index = -1;
    int group = -1;
    int part = 0;
    bool operator==(const Selection&) const = default;
  };
  using Boxes = std::vector<std::shared_ptr<rpt::Control>>;
  // Records of the calling report kept for the design page.
  static constexpr size_t kSampleRecords = 300;
  // Steps kept for undo.
  static constexpr int kUndoLimit = 200;

  explicit CReportDesignModel(QObject* parent = nullptr);
  ~CReportDesignModel() override;

  // Keeps what `caller` holds now (its fields, records, parameter values and
  // pictures, and a grid the report built itself), before the template is
  // loaded into it.
  void TakeSample(const rpt::Report& caller);
  // Loads the template file into `doc`, the report edited from now on. False
  // when the file cannot serve (`Problem` says why); the document then
  // starts from the shipped template (`Recovered`), or empty where there is
  // none that can serve.
  bool Open(std::shared_ptr<rpt::Report> doc, const std::string& path);
  // Whether the file was there but could not be read as a template.
  bool Unreadable() const { return !read_ && hadFile_; }
  // Why the file cannot serve, in the user's words; empty when it can.
  const std::string& Problem() const { return problem_; }
  // The shipped template the document started from; empty when none.
  const std::string& Recovered() const { return recovered_; }
  // Whether the calling report builds its grid itself each time it runs (its
  // options choose the columns): the page shows that grid as it prints, and
  // its columns and record groups are not edited here.
  bool GridBuiltByReport() const;
  // The grid as the calling report built it; null when it uses the
  // template's.
  const rpt::DetailGrid* BuiltGrid() const;
  // Writes the template back; a template whose edits were all undone is
  // written as it was read, and a file that could not be read is first kept
  // beside it with ".bak" added. False with `error` when it cannot be
  // written.
  bool Save(std::string* error);

  rpt::Report& Doc() const { return *doc_; }
  const std::string& Path() const { return path_; }
  QUndoStack* UndoStack() const { return undo_; }
  // The template laid out with the sample (rebuilt after each change).
  rpt::Report& Preview();
  // The record fields a box or column can show: the template's, then those
  // the calling report added.
  std::vector<std::string> FieldNames() const;
  std::vector<std::string> ParameterNames() const;

  // Lookups; null when the selection names nothing.
  rpt::Section* SectionOf(const Selection& s) const;
  rpt::GroupBand* GroupBandOf(const Selection& s) const;
  // The boxes of the selected band (or of the selected box's band).
  Boxes* BoxesOf(const Selection& s) const;
  // The height of the selected band.
  double* HeightOf(const Selection& s) const;
  rpt::Control* BoxOf(const Selection& s) const;
  rpt::Column* ColumnOf(const Selection& s) const;
  bool Valid(const Selection& s) const;

  // Undoable edits. Each returns false (and records nothing) when the item is
  // gone or nothing would change. Edits with the same `mergeId` in a row on
  // the same item join into one step (arrow-key moves).
  bool Edit(const std::function<bool(rpt::Report&)>& change, int mergeId, const Selection& item);
  bool Edit(const std::function<bool(rpt::Report&)>& change) { return Edit(change, -1, Selection()); }
  bool MoveBox(const Selection& box, double dx, double dy, int mergeId = -1);
  bool SetBoxRect(const Selection& box, double left, double top, double width, double height, int mergeId = -1);
  // A new box of `kind` in the band `band` (or in section `section`);
  // returns its selection.
  Selection AddBox(const Selection& band, int kind);
  Selection AddBox(int section, int kind) { return AddBox(Selection{kSection, section, -1}, kind); }
  bool Delete(const Selection& item);
  bool SetBandHeight(const Selection& band, double height, int mergeId = -1);
  // The bottom of the lowest box of the band (0 without boxes).
  double LowestBoxBottom(const Selection& band) const;
  bool SetSectionHeight(int section, double height, int mergeId = -1) {
    return SetBandHeight(Selection{kSection, section, -1}, height, mergeId);
  }
  // A new column after `after` (-1: at the end) showing `field`, titled with
  // the field's name; returns its selection.
  Selection AddColumn(const std::string& field, int after = -1);
  bool MoveColumn(int from, int to);
  bool SetColumnWidth(int column, double width, int mergeId = -1);
  // Binds a field box or a column to a record field, or a parameter box to a
  // parameter.
  bool Bind(const Selection& item, const std::string& name);
  // A margin that would leave the page no room for what the template lays
  // out stops where it still has room; `Limited` then says so.
  bool SetPage(const rpt::PageSetup& page);
  // What the latest height or margin edit was cut to, in the user's words
  // (a band or margin as large as the page still holds); empty when it went
  // as asked.
  const std::string& Limited() const { return limited_; }

 signals:
  // The document changed (an edit, an undo or a redo).
  void changed();

 private:
  friend class CTemplateEdit;
  void Restore(const std::string& text);
  void Changed();
  std::string UniqueBoxName(const std::string& stem) const;
  std::string UniqueColumnName(const std::string& stem) const;

  struct Sample;
  std::unique_ptr<Sample> sample_;
  std::shared_ptr<rpt::Report> doc_;
  std::shared_ptr<rpt::Report> preview_;
  QUndoStack* undo_ = nullptr;
  std::string path_;
  std::string readBytes_;  // the file as read
  std::string readText_;   // the template as read, in the engine's form
  std::string problem_;
  std::string recovered_;
  std::string limited_;
  std::string pendingLimit_;  // the word of the edit being made
  bool read_ = false;
  bool hadFile_ = false;  // the file could be read, as a template or not
};
