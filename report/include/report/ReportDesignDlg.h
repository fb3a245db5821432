#pragma once
// The template designer: the calling dialog's report template on a page laid
// out as it prints (with the calling report's records), its outline (sections
// with their boxes, grid columns, parameters; values edited in place) and a
// property panel for the selected item or the page set-up. Boxes of every
// kind are added and deleted, moved and resized with the mouse or the arrow
// keys; grid columns added, deleted, moved and widened, bound to the report's
// fields. Every change can be undone. "保存" writes the template back.
#include <QDialog>
#include <functional>
#include <memory>
#include <string>

#include "platform/report/report.h"
#include "report/ReportDesignModel.h"
#include "report/export.h"

class QCheckBox;
class QComboBox;
class QDoubleSpinBox;
class QFormLayout;
class QLabel;
class QLineEdit;
class QPushButton;
class QTreeWidget;
class QTreeWidgetItem;
class CReportDesignCanvas;

class RP_API CReportDesignDlg : public QDialog {
  Q_OBJECT
 public:
  CReportDesignDlg(const std::string& templatePath, QWidget* parent = nullptr);
  ~CReportDesignDlg() override;

  int DoModal();
  // Loads the template into the report and fills the designer; the records
  // and parameter values the report holds now are kept for the page.
  bool OnInitDialog();
  // The designer's save request: saves the template; false (with a message
  // naming the file and the reason) when it cannot be written, and the old
  // file stays.
  bool OnSaveReport();

  CReportDesignModel* Model() const { return model_; }
  CReportDesignCanvas* Canvas() const { return canvas_; }

  // Asks for a picture file; empty when none was chosen. The default is the
  // file dialog (none opens without a screen); tests set their own.
  std::function<std::string()> m_fnChoosePicture;

  std::shared_ptr<rpt::Report> m_pReport;
  QTreeWidget* m_pDesigner = nullptr;  // "designer1015"
  std::string m_sTemplatePath;

  void reject() override;

 private:
  void Fill();
  void ScheduleFill();
  void OnTreeEdit(QTreeWidgetItem* item);
  void SelectInTree();
  void FillProperties();
  void UpdateButtons();
  void UpdateOffPageNote();
  void AddBox(int kind);
  void AddColumn();
  void MoveColumn(int by);
  void DeleteSelected();
  void ChoosePicture();
  // Applies a change to the selected box, column or section as one step.
  void EditSelected(const std::function<bool(rpt::Control&)>& box, const std::function<bool(rpt::Column&)>& column,
                    const std::function<bool(rpt::Section&)>& section, int mergeId);
  void EditPage(const std::function<void(rpt::PageSetup&)>& change);

  CReportDesignModel* model_ = nullptr;
  CReportDesignCanvas* canvas_ = nullptr;
  QFormLayout* props_ = nullptr;
  QLineEdit* name_ = nullptr;
  QLineEdit* text_ = nullptr;
  QComboBox* field_ = nullptr;
  QDoubleSpinBox *left_ = nullptr, *top_ = nullptr, *width_ = nullptr, *height_ = nullptr, *fontSize_ = nullptr;
  QCheckBox* bold_ = nullptr;
  QCheckBox* visible_ = nullptr;
  QComboBox* align_ = nullptr;
  QPushButton* picture_ = nullptr;
  QComboBox* paper_ = nullptr;
  QDoubleSpinBox *paperWidth_ = nullptr, *paperLength_ = nullptr;
  QComboBox* orientation_ = nullptr;
  QDoubleSpinBox *marginLeft_ = nullptr, *marginTop_ = nullptr, *marginRight_ = nullptr, *marginBottom_ = nullptr;
  QLabel* zoomLabel_ = nullptr;
  QLabel* pageLabel_ = nullptr;
  QLabel* gridNote_ = nullptr;
  QLabel* offPageNote_ = nullptr;  // names the boxes that lie off the paper
  QLabel* roomNote_ = nullptr;     // a height or margin cut to what the page holds
  bool filling_ = false;
  bool fillPending_ = false;
  bool treeEditing_ = false;  // an edit made in the outline is being applied
};
