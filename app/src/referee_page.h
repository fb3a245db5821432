#pragma once
// The referee applications of the open competition on the platform, page by
// page: name, phone, application time and the organiser's decision, chosen
// from a drop-down and sent back on Apply. The page sits in the platform
// message sheet ("Vantora网消息") that the title bar opens.
#include <QAbstractTableModel>
#include <QDialog>
#include <QWidget>
#include <functional>
#include <vector>

#include "matchedit/listex.h"
#include "webpublish/LinkVantora.h"

class CMainDataSever;
class QTableView;
struct WebFereeMes;

// The rows of the page: one application each, texts made on demand.
class FereeModel : public QAbstractTableModel {
  Q_OBJECT
 public:
  explicit FereeModel(QObject* parent = nullptr) : QAbstractTableModel(parent) {}
  ~FereeModel() override { Clear(); }
  int rowCount(const QModelIndex& = {}) const override { return static_cast<int>(rows_.size()); }
  int columnCount(const QModelIndex& = {}) const override { return 4; }
  QVariant data(const QModelIndex& index, int role) const override;
  QVariant headerData(int section, Qt::Orientation o, int role) const override;
  Qt::ItemFlags flags(const QModelIndex& index) const override;
  // The end of an edit of the decision: a selection of 0 or none keeps it.
  bool setData(const QModelIndex& index, const QVariant& value, int role) override;

  void Clear();
  void Append(WebFereeMes* m);
  WebFereeMes* Row(int i) const { return rows_[size_t(i)]; }

 signals:
  void modified();

 private:
  std::vector<WebFereeMes*> rows_;
};

class CFereeMessPag : public QWidget {
  Q_OBJECT
 public:
  // The platform's two operations; both default to the platform link.
  using Fetch = std::function<int(int page, int& next, CListEx<WebFereeMes*>* list)>;
  using Examine = std::function<int(WebFereeMes* m, unsigned char code)>;

  explicit CFereeMessPag(CMainDataSever* dm, QWidget* parent = nullptr);

  void SetPlatform(Fetch fetch, Examine examine) {
    fetch_ = std::move(fetch);
    examine_ = std::move(examine);
  }

  void OnSetActive();
  void LoadPage();
  // The list ended a scroll: the next page once the last row is in view.
  void OnEndScroll();
  // Sends the changed decisions; false keeps the sheet open.
  bool OnApply();
  bool IsModified() const { return modified_; }

  QTableView* List() const { return list_; }
  FereeModel* Model() const { return model_; }
  int Page() const { return m_nPage; }
  int NextPage() const { return m_nNextPage; }

 private:
  QTableView* list_;
  FereeModel* model_;
  CLinkVantora m_link;
  int m_nPage = 1;
  int m_nNextPage = 0;
  bool modified_ = false;
  Fetch fetch_;
  Examine examine_;
};

// The platform message sheet with the referee list page; OK applies.
class CWebMessSheet : public QDialog {
  Q_OBJECT
 public:
  explicit CWebMessSheet(CMainDataSever* dm, QWidget* parent = nullptr);
  CFereeMessPag* RefereePage() const { return page_; }

 protected:
  void showEvent(QShowEvent* e) override;
  // Enter (away from OK and Cancel), Up and Down bring the focus to the list
  // before they do their usual work.
  bool eventFilter(QObject* watched, QEvent* e) override;

 private:
  CFereeMessPag* page_;
  QWidget* ok_;
  QWidget* cancel_;
  bool activated_ = false;
};
