#pragma once
// The competition-information dialog: basic information, partner units,
// organising committee, team officials and the team ranking over several
// groups, one tab each. The dialog writes nothing to the file; the settings
// facade (CSysSet::SetCompete) takes the pages' results after OK.
#include <QDialog>
#include <QWidget>
#include <list>
#include <string>

#include "eventsetup/GroupBlocks.h"
#include "eventsetup/Regions.h"
#include "eventsetup/export.h"
#include "matchedit/records.h"

class QComboBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QTabWidget;
class QTreeWidget;
class QTreeWidgetItem;
class CStep4;
struct fGroup;
struct tRoop;
struct tRoops;

// A working entry of the partner or committee page: a category (kind or role)
// or a member. The saver turns the marks into inserts, updates and deletes.
struct EventPcEntry {
  bool category = false;
  bool removed = false;  // a stored member that was deleted
  BYTE number = 0;
  unsigned short code = 0;
  std::string name;
  std::string text;  // web site (partners) or telephone (committee)
  Event_partner* partner = nullptr;        // stored source, partners
  Event_commission* commission = nullptr;  // stored source, committee
  bool Stored() const { return partner || commission; }
};

// The small add/change dialog of the three people pages. Modes: 0 change and
// 1 add a committee member, 2 change and 3 add a partner, 4 change and 5 add
// a team official.
class ES_API CEdit_eventPC : public QDialog {
  Q_OBJECT
 public:
  CEdit_eventPC(const std::list<EventPcEntry>* entries, int mode, QWidget* parent = nullptr);
  std::string kind, name, text, team;  // preset before Prepare, read after OK
  void Prepare();  // fills the controls from the presets (exec calls it)
  int exec() override;
  void accept() override;

 private:
  const std::list<EventPcEntry>* entries_;
  int mode_;
  QComboBox* kindBox_;
  QLineEdit* nameEdit_;
  QLineEdit* textEdit_;
  QLabel* nameLabel_;
  QLabel* textLabel_;
  bool prepared_ = false;
};

// The partner page (commission=false) or the committee page (true).
class ES_API CSysPcPage : public QWidget {
  Q_OBJECT
 public:
  CSysPcPage(bool commission, QWidget* parent = nullptr);
  void SetSource(Event_partner* p) { partners_ = p; }
  void SetSource(Event_commission* c) { commissions_ = c; }
  void Fill();
  void OnAdd();
  void OnChange();
  void OnDelete();
  std::list<EventPcEntry>& Entries() { return entries_; }
  QTreeWidget* Tree() const { return tree_; }

 private:
  QTreeWidgetItem* CategoryItem(const std::string& name) const;
  EventPcEntry* EntryOf(QTreeWidgetItem* item) const;
  void SetTexts(QTreeWidgetItem* item) const;
  BYTE NextNumber(QTreeWidgetItem* category) const;
  void AddMemberRow(QTreeWidgetItem* category, EventPcEntry* e);

  bool commission_;
  Event_partner* partners_ = nullptr;
  Event_commission* commissions_ = nullptr;
  std::list<EventPcEntry> entries_;
  QTreeWidget* tree_;
};

class ES_API CSysPartner : public CSysPcPage {
  Q_OBJECT
 public:
  explicit CSysPartner(QWidget* parent = nullptr) : CSysPcPage(false, parent) {}
};

class ES_API CSysCommission : public CSysPcPage {
  Q_OBJECT
 public:
  explicit CSysCommission(QWidget* parent = nullptr) : CSysPcPage(true, parent) {}
};

// The team-officials page: edits the competition's team rosters in place.
class ES_API CSysTroop : public QWidget {
  Q_OBJECT
 public:
  explicit CSysTroop(QWidget* parent = nullptr);
  void SetSource(CListEx<tRoop*>* rosters) { rosters_ = rosters; }
  void Fill();
  void OnAdd();
  void OnChange();
  void OnDelete();
  QTreeWidget* Tree() const { return tree_; }

 private:
  CListEx<tRoop*>* rosters_ = nullptr;
  QTreeWidget* tree_;
};

// The basic-information page.
class ES_API CSysDialog : public QWidget {
  Q_OBJECT
 public:
  explicit CSysDialog(QWidget* parent = nullptr);

  std::string title, about, linkMan, contact, add;
  int iScale = -1;
  std::string province_Txt, city_Txt, county_Txt;
  int province_id = 0, city_id = 0, county_id = 0;
  const PictureBlob* logoSource = nullptr;
  bool pictureChanged = false;
  bool pictureCleared = false;
  PictureBlob newLogo;  // the picture to store when changed and not cleared

  void Start();  // shows the fields, fills the region lists, loads the picture
  // Controls into fields; false (with the limit message) when a text is too long.
  bool Exchange();
  void ReadRegions();
  // Loads a picture file; false (nothing changed) when it cannot be read.
  bool ChangePicture(const std::string& path);
  void ClearPicture();
  const QImage& Picture() const { return picture_; }

 private:
  void FillRegion(QComboBox* box, const char* kind, int parentId, int wantedId);
  void UpdateCounter();
  void ShowPicture();

  CLoadRegional regions_;
  QImage picture_;
  QLineEdit* titleEdit_;
  QComboBox* scaleBox_;
  QPlainTextEdit* aboutEdit_;
  QLabel* counter_;
  QLineEdit* linkEdit_;
  QLineEdit* telEdit_;
  QLabel* pictureLabel_;
  QComboBox* province_;
  QComboBox* city_;
  QComboBox* county_;
  QLineEdit* addEdit_;
};

class ES_API CSysSetDialog : public QDialog {
  Q_OBJECT
 public:
  explicit CSysSetDialog(QWidget* parent = nullptr);
  // Builds the pages from the record (no window shown yet).
  void Prepare(SysParameter* record, fGroup* first);
  // Prepare, then modal; 1 for OK.
  int Run(SysParameter* record, fGroup* first);
  void accept() override;

  CSysDialog* Basic() const { return basic_; }
  CSysPartner* Partners() const { return partner_; }
  CSysCommission* Committee() const { return commission_; }
  CSysTroop* Officials() const { return troop_; }
  Step4Data& TeamRanking() { return step4_; }

 private:
  void ShowBasicTab();
  SysParameter* record_ = nullptr;
  fGroup* first_ = nullptr;
  QTabWidget* tabs_;
  CSysDialog* basic_;
  CSysPartner* partner_;
  CSysCommission* commission_;
  CSysTroop* troop_;
  CStep4* step4Page_;
  Step4Data step4_;
};

namespace es {
// Removes every space anywhere in the text (after trimming both ends).
ES_API std::string RemoveSpaces(const std::string& s);
// Characters of a text as the introduction counter counts them.
ES_API int CountChars(const std::string& utf8);

// The basic fields that the basic page and the competition record share.
template <class From, class To>
void CopyBasicFields(const From& f, To& t) {
  t.title = f.title;
  t.about = f.about;
  t.iScale = static_cast<decltype(t.iScale)>(f.iScale);
  t.linkMan = f.linkMan;
  t.contact = f.contact;
  t.province_Txt = f.province_Txt;
  t.province_id = f.province_id;
  t.city_Txt = f.city_Txt;
  t.city_id = f.city_id;
  t.county_Txt = f.county_Txt;
  t.county_id = f.county_id;
  t.add = f.add;
}
}  // namespace es
