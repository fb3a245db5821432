/*
 * Lists the entries that a web service returns for the current group and turns the ticked ones
 * into a linked list of new player records. The first show event fetches them through GetDat,
 * which fills the table model. From then on the buttons and check boxes change only the ticks held
 * in that model. OnOK reads rows and ticks together and passes the new list out through the
 * pointer given to the constructor.
 */
#include "webpublish/DownloadName.h"

#include <QAbstractTableModel>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QTreeView>
#include <QVBoxLayout>
#include <cstdlib>

#include "../wizard_strings.h"
#include "matchedit/MainDataSever.h"
#include "matchedit/player.h"
#include "platform/folders.h"
#include "platform/format.h"
#include "platform/json.h"
#include "platform/strings.h"
#include "platform/ui.h"
#include "webpublish/RosterIds.h"
#include "webpublish/WebRequest.h"

namespace {

QString S(int id) { return QString::fromStdString(pf::LoadStr(id)); }

// Numbers are accepted as well and turned into text; a missing member or one of another type gives
// empty text.
std::string Text(const Json::Value& v, const char* key) {
  const Json::Value& m = pf::json::Member(v, key);
  return m.isString() || m.isNumeric() ? m.asString() : std::string();
}
int Int(const Json::Value& v, const char* key) { return pf::json::Int(v, key); }

}  // namespace

// rows and ticked run in parallel and must keep the same length, so new rows have to go through
// Append. The seven columns are fixed, while the titles come from a loaded list; a title missing
// there stays blank.
class CDownloadName::Model : public QAbstractTableModel {
 public:
  explicit Model(QObject* parent) : QAbstractTableModel(parent) {
    SplitString(headers, pf::LoadStr(wpw::kOldColumns), ';');
  }
  int rowCount(const QModelIndex& = {}) const override { return int(rows.size()); }
  int columnCount(const QModelIndex& = {}) const override { return 7; }
  QString Cell(int row, int column) const {
    const CItemInfo& e = rows[size_t(row)];
    switch (column) {
      // The mark exists only in the displayed text; the stored team name stays clean for the
      // import.
      case 0: return QString::fromStdString((e.inRoster ? "[*]" : "") + e.team);
      case 1: return QString::fromStdString(e.name);
      case 2: return S(e.sex ? wpw::kFemale : wpw::kMale);
      case 3: return QString::fromStdString(e.birthday);
      case 4: return QString::fromStdString(e.idCard);
      case 5: return QString::fromStdString(e.tel);
      default: return QString::fromStdString(e.createTime);
    }
  }
  QVariant data(const QModelIndex& index, int role) const override {
    if (!index.isValid() || size_t(index.row()) >= rows.size()) return {};
    if (role == Qt::CheckStateRole && index.column() == 0) return ticked[size_t(index.row())] ? Qt::Checked : Qt::Unchecked;
    if (role == Qt::DisplayRole) return Cell(index.row(), index.column());
    return {};
  }
  bool setData(const QModelIndex& index, const QVariant& value, int role) override {
    if (role != Qt::CheckStateRole || index.column() != 0 || size_t(index.row()) >= rows.size()) return false;
    ticked[size_t(index.row())] = value.toInt() == Qt::Checked;
    emit dataChanged(index, index, {Qt::CheckStateRole});
    return true;
  }
  Qt::ItemFlags flags(const QModelIndex& index) const override {
    Qt::ItemFlags f = QAbstractTableModel::flags(index);
    if (index.column() == 0) f |= Qt::ItemIsUserCheckable;
    return f;
  }
  QVariant headerData(int section, Qt::Orientation o, int role) const override {
    if (o != Qt::Horizontal || role != Qt::DisplayRole || size_t(section) >= headers.size()) return {};
    return QString::fromStdString(headers[size_t(section)]);
  }
  void Append(CItemInfo e) {
    // The row count before the insertion is the index of the new row: with three rows present, row
    // 3 is announced. Attached views rely on this begin and end pair.
    beginInsertRows({}, rowCount(), rowCount());
    rows.push_back(std::move(e));
    ticked.push_back(false);
    endInsertRows();
  }
  void TickAll(bool onlyNew) {
    // With onlyNew, rows already in the roster are actively unticked, so earlier ticks on them are
    // lost.
    for (size_t i = 0; i < rows.size(); ++i) ticked[i] = !onlyNew || !rows[i].inRoster;
    // An empty table has no last row to build an index from.
    if (!rows.empty()) emit dataChanged(index(0, 0), index(rowCount() - 1, 0), {Qt::CheckStateRole});
  }

  std::vector<std::string> headers;
  std::vector<CItemInfo> rows;
  std::vector<bool> ticked;
};

CDownloadName::CDownloadName(CMainDataSever* dataSever, player** newPlayers, player* roster, QWidget* parent)
    : QDialog(parent), m_pDataSever(dataSever), m_ppNewPlayers(newPlayers), m_pRoster(roster) {
  setObjectName("CDownloadName");
  setWindowTitle(S(wpw::kDownloadCaption));
  model_ = new Model(this);
  auto* box = new QVBoxLayout(this);
  list_ = new QTreeView(this);
  list_->setObjectName("list1049");
  list_->setRootIsDecorated(false);
  list_->setAllColumnsShowFocus(true);
  list_->setSelectionBehavior(QAbstractItemView::SelectRows);
  list_->setSelectionMode(QAbstractItemView::SingleSelection);
  list_->setUniformRowHeights(true);
  // Has to come before the widths are set, because the header has no sections until a model is
  // attached.
  list_->setModel(model_);
  // In column order; together 790, which fits the window width of 820 set below.
  const int widths[] = {200, 80, 30, 80, 150, 100, 150};
  for (int i = 0; i < 7; ++i) list_->header()->resizeSection(i, widths[i]);
  box->addWidget(list_);
  auto* row = new QHBoxLayout;
  count_ = new QLabel(S(wpw::kTotalLabel), this);
  count_->setObjectName("static2036");
  row->addWidget(count_);
  row->addStretch();
  const std::pair<int, int> buttons[] = {{1279, wpw::kTickAll}, {1280, wpw::kTickNew}, {1, wpw::kStartImport},
                                         {2, wpw::kCancel}};
  for (const auto& [id, text] : buttons) {
    auto* b = new QPushButton(S(text), this);
    b->setObjectName(QString("button%1").arg(id));
    row->addWidget(b);
    switch (id) {
      case 1279: connect(b, &QPushButton::clicked, this, &CDownloadName::OnAllsellBut); break;
      case 1280: connect(b, &QPushButton::clicked, this, &CDownloadName::OnNewseleBut); break;
      case 1: connect(b, &QPushButton::clicked, this, &CDownloadName::OnOK); break;
      default: connect(b, &QPushButton::clicked, this, &QDialog::reject); break;
    }
  }
  box->addLayout(row);
  resize(820, 480);
}

CDownloadName::~CDownloadName() = default;

int CDownloadName::DoModal() { return exec() == QDialog::Accepted ? IDOK : IDCANCEL; }

const std::vector<CDownloadName::CItemInfo>& CDownloadName::Items() const { return model_->rows; }

QString CDownloadName::CellText(int row, int column) const { return model_->Cell(row, column); }

void CDownloadName::showEvent(QShowEvent* e) {
  QDialog::showEvent(e);
  if (loaded_) return;
  // Set before the fetch, so that another show event during it cannot start a second one and
  // append the rows twice.
  loaded_ = true;
  GetDat();
}

// Sorts the answer into three cases: null is a failed request, a nonzero result code is a refusal
// with the service's own message, and an object with an integer result and a data array fills the
// table. Any other answer adds no rows and shows no message.
void CDownloadName::GetDat() {
  if (!m_pDataSever) return;
  CMainDataSever& d = *m_pDataSever;
  CWebRequest request;
  if (!request.UseLogin(d.WebLoginName, d.WebPasswd, 0)) return;
  Json::Value params(Json::objectValue);
  params["u"] = d.WebLoginName;
  params["p"] = d.WebPasswd;
  params["act"] = "groupEntryName";
  // Without a current group the id is sent as 0.
  params["id"] = d.pSysParameter && d.pSysParameter->pCurGroup ? d.pSysParameter->pCurGroup->Match.event_group_id : 0;
  const Json::Value reply = request.Get(params, "", 20000, false);
  int result = 0;
  if (reply.isNull()) {
    ui::MessageBox(request.ServiceErrorText());
  } else if (wp::ResultCode(reply, result) && result != 0) {
    // Result 1 discards the kept password, so that it is not used again for the next request.
    if (result == 1) d.WebPasswd.clear();
    ui::MessageBox(Text(reply, "msg"));
  } else if (reply.isObject() && reply["result"].isInt() && reply["data"].isArray()) {
    // Built once before the loop; each entry is then looked up by its idCard text.
    const CRosterIds roster(m_pRoster);
    for (const Json::Value& v : reply["data"]) {
      CItemInfo e;
      e.id = Int(v, "idCardID");
      e.team = Text(v, "teamName");
      e.name = Text(v, "idCardName");
      e.sex = static_cast<unsigned char>(Int(v, "sex"));
      e.createTime = Text(v, "createTime");
      e.tel = Text(v, "tel");
      e.idCard = Text(v, "idCard");
      e.birthday = Text(v, "birthday");
      e.img = Text(v, "img");
      e.inRoster = roster.Contains(e.idCard);
      model_->Append(std::move(e));
    }
  }
  // Also reached after a failed request, where the label then shows the rows present, normally 0.
  count_->setText(QString::fromStdString(pf::Format(pf::LoadStr(wpw::kTotalCount).c_str(), model_->rowCount())));
}

void CDownloadName::OnAllsellBut() { model_->TickAll(false); }

void CDownloadName::OnNewseleBut() { model_->TickAll(true); }

// An empty table keeps the dialog open. A filled one without ticks is accepted and yields a null
// list.
void CDownloadName::OnOK() {
  if (model_->rows.empty()) {
    ui::MessageBox(pf::LoadStr(wpw::kListEmpty));
    return;
  }
  player* first = nullptr;
  player* last = nullptr;
  // Walks from the last row to the first while appending at the tail, so the new list runs against
  // the table: ticked rows A, B, C become C, B, A. The decrement inside the test lets the unsigned
  // index stop after row 0.
  for (size_t i = model_->rows.size(); i-- > 0;) {
    if (!model_->ticked[i]) continue;
    const CItemInfo& e = model_->rows[i];
    auto* p = new player;
    p->webLoginID = e.id;
    p->name = e.name;
    // An entry without a team gets the loaded text for single players.
    p->troop = e.team.empty() ? pf::LoadStr(wpw::kSingle) : e.team;
    // The two sides code this the opposite way: 0, shown as male in the table, becomes 1 in the
    // player record, and any other value becomes 0.
    p->sex = e.sex == 0 ? 1 : 0;
    p->TEL = e.tel;
    p->IDNumber = e.idCard;
    (last ? last->next : first) = p;
    last = p;
  }
  // With a receiving pointer the caller takes over the whole chain and has to free it, and
  // whatever the pointer held before is overwritten. Without one the chain would have no owner, so
  // it is deleted here.
  if (m_ppNewPlayers) {
    *m_ppNewPlayers = first;
  } else {
    while (first) {
      // Read before the delete, since the link is part of the record being freed.
      player* next = first->next;
      delete first;
      first = next;
    }
  }
  accept();
}
