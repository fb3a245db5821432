#include "report/ReportDesignDlg.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QPushButton>
#include <QTreeWidget>
#include <QVBoxLayout>

#include "platform/format.h"
#include "platform/strings.h"
#include "platform/ui.h"

namespace {
constexpr int kStrCaption = 64808, kStrSaveFailed = 64813, kStrSections = 64815, kStrColumns = 64817,
              kStrParameters = 64818, kStrName = 64819, kStrValue = 64820, kStrSave = 64821;

// What an item of the designer edits: kind and the indexes of its object.
enum ItemKind { kHeading = 0, kSectionItem, kBoxItem, kColumnItem, kParameterItem };
constexpr int kKindRole = Qt::UserRole, kIndexRole = Qt::UserRole + 1, kSubRole = Qt::UserRole + 2;

QString Q(const std::string& s) { return QString::fromStdString(s); }
QString Str(int id) { return Q(pf::LoadStr(id)); }

QTreeWidgetItem* Item(QTreeWidgetItem* parent, ItemKind kind, int index, int sub, const std::string& name,
                      const std::string& value, bool editable) {
  auto* it = new QTreeWidgetItem(parent, QStringList{Q(name), Q(value)});
  it->setData(0, kKindRole, kind);
  it->setData(0, kIndexRole, index);
  it->setData(0, kSubRole, sub);
  if (editable) it->setFlags(it->flags() | Qt::ItemIsEditable);
  return it;
}

// A box's editable text: its text for text and QR boxes, else the name of
// the parameter or field it shows.
std::string& BoxValue(rpt::Control& c) {
  return c.kind == rpt::Control::Text || c.kind == rpt::Control::QrBox ? c.text : c.dataName;
}
}  // namespace

CReportDesignDlg::CReportDesignDlg(const std::string& templatePath, QWidget* parent)
    : QDialog(parent), m_sTemplatePath(templatePath) {
  setObjectName("CReportDesignDlg");
  setWindowTitle(Str(kStrCaption));
  auto* top = new QVBoxLayout(this);
  m_pDesigner = new QTreeWidget(this);
  m_pDesigner->setObjectName("designer1015");
  m_pDesigner->setColumnCount(2);
  m_pDesigner->setHeaderLabels({Str(kStrName), Str(kStrValue)});
  m_pDesigner->setEditTriggers(QAbstractItemView::DoubleClicked | QAbstractItemView::EditKeyPressed |
                               QAbstractItemView::SelectedClicked);
  top->addWidget(m_pDesigner, 1);
  auto* row = new QHBoxLayout;
  auto* save = new QPushButton(Str(kStrSave), this);
  save->setObjectName("designerSave");
  row->addStretch(1);
  row->addWidget(save);
  top->addLayout(row);
  connect(save, &QPushButton::clicked, this, [this] { OnSaveReport(); });
}

CReportDesignDlg::~CReportDesignDlg() = default;

int CReportDesignDlg::DoModal() {
  if (!OnInitDialog()) return QDialog::Rejected;
  return exec();
}

bool CReportDesignDlg::OnInitDialog() {
  setWindowState(windowState() | Qt::WindowMaximized);
  if (!m_pReport) return false;  // nothing to attach: the caller rebuilds as before
  m_pReport->LoadFromFile(m_sTemplatePath);
  m_pReport->SetModified(false);
  Fill();
  return true;
}

void CReportDesignDlg::Fill() {
  m_pDesigner->clear();
  rpt::Report& r = *m_pReport;
  auto* sections = new QTreeWidgetItem(m_pDesigner, QStringList{Str(kStrSections)});
  sections->setData(0, kKindRole, kHeading);
  for (size_t i = 0; i < r.Sections().size(); ++i) {
    const rpt::Section& s = *r.Sections()[i];
    QTreeWidgetItem* si = Item(sections, kSectionItem, int(i), 0, s.name, pf::FormatG(s.height), true);
    for (size_t k = 0; k < s.controls.size(); ++k) {
      rpt::Control& c = *s.controls[k];
      Item(si, kBoxItem, int(i), int(k), c.name, BoxValue(c), true);
    }
  }
  auto* columns = new QTreeWidgetItem(m_pDesigner, QStringList{Str(kStrColumns)});
  columns->setData(0, kKindRole, kHeading);
  const auto& cols = r.GetDetailGrid()->columns;
  for (size_t i = 0; i < cols.size(); ++i) Item(columns, kColumnItem, int(i), 0, cols[i]->name, cols[i]->title, true);
  auto* params = new QTreeWidgetItem(m_pDesigner, QStringList{Str(kStrParameters)});
  params->setData(0, kKindRole, kHeading);
  for (size_t i = 0; i < r.Parameters().size(); ++i) {
    const rpt::Parameter& p = *r.Parameters()[i];
    Item(params, kParameterItem, int(i), 0, p.Name(), p.AsString(), true);
  }
  m_pDesigner->expandAll();
  m_pDesigner->header()->setSectionResizeMode(QHeaderView::ResizeToContents);
}

void CReportDesignDlg::PostEdits() {
  rpt::Report& r = *m_pReport;
  for (QTreeWidgetItemIterator it(m_pDesigner); *it; ++it) {
    QTreeWidgetItem* item = *it;
    const int kind = item->data(0, kKindRole).toInt();
    const size_t i = size_t(item->data(0, kIndexRole).toInt()), k = size_t(item->data(0, kSubRole).toInt());
    const std::string value = item->text(1).toStdString();
    switch (kind) {
      case kSectionItem:
        if (i < r.Sections().size()) {
          const double h = pf::ParseDouble(value);
          if (h > 0) r.Sections()[i]->height = h;
        }
        break;
      case kBoxItem:
        if (i < r.Sections().size() && k < r.Sections()[i]->controls.size())
          BoxValue(*r.Sections()[i]->controls[k]) = value;
        break;
      case kColumnItem:
        if (i < r.GetDetailGrid()->columns.size()) r.GetDetailGrid()->columns[i]->title = value;
        break;
      case kParameterItem:
        if (i < r.Parameters().size()) r.Parameters()[i]->SetAsString(value);
        break;
      default: break;
    }
  }
  r.InvalidateLayout();
}

bool CReportDesignDlg::OnSaveReport() {
  if (!m_pReport) return false;
  PostEdits();
  m_pReport->SetModified(false);
  if (m_pReport->SaveToFile(m_sTemplatePath)) return true;
  ui::MessageBox(pf::Format(pf::LoadStr(kStrSaveFailed).c_str(), m_sTemplatePath.c_str(),
                            m_pReport->LastError().c_str()),
                 "", MB_OK | MB_ICONWARNING);
  return false;
}
