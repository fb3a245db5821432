/*
 * Provides the forms in which an entrant or a team member is edited. The base form creates the
 * whole set of fields and looks after the photo; the two derived forms hide what does not apply to
 * them and fill in the rest. CPlayEdit copies its fields straight into the player once its checks
 * have passed, while CNewTroopPlay gathers them in out_ and leaves the player alone until
 * ApplyTo() is called. A photo travels through image_ and two flags, which StorePhoto() reads to
 * decide whether to keep, replace or remove the stored picture.
 */
#include "PlayEdit.h"

#include <QBuffer>
#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QVBoxLayout>

#include "DlgUtil.h"
#include "matchedit/EditHooks.h"
#include "platform/folders.h"
#include "platform/format.h"
#include "platform/strings.h"
#include "platform/ui.h"

using namespace dlg;

namespace {
constexpr int kNameMax = 50, kTelMax = 20;
const char* const kIndividual = "--";  // a unit stored for "个人"
}  // namespace

// ---------------------------------------------------------------------------

CTelCodeEdit::CTelCodeEdit(QWidget* parent) : QLineEdit(parent) {}

// Filters typed characters only. Keys without printable text, such as Backspace and the arrows,
// must still reach QLineEdit or the field could not be edited.
void CTelCodeEdit::keyPressEvent(QKeyEvent* e) {
  const QString t = e->text();
  if (t.size() == 1 && t[0].isPrint()) {
    QChar c = t[0];
    bool allowed = (c >= '0' && c <= '9') || c == '*' || c == '#' || c == ' ';
    if (!allowed) return;  // dropped
  }
  QLineEdit::keyPressEvent(e);
}

// ---------------------------------------------------------------------------

CPlayFormBase::CPlayFormBase(rating_ini* ratings, int category, QWidget* parent)
    : QDialog(parent), ratings_(ratings), category_(category) {
  setWindowTitle(Str(64410));
  auto* top = new QHBoxLayout(this);
  auto* grid = new QGridLayout;
  int row = 0;
  // Captures row by reference, so each call moves the grid down one line and the check boxes and
  // scheme box placed by hand below continue from there.
  auto put = [&](QWidget* label, QWidget* field) {
    grid->addWidget(label, row, 0);
    grid->addWidget(field, row, 1);
    ++row;
  };

  numberLabel_ = Label(this, 3075, Str(64411));
  number_ = Named(new QLineEdit(this), 1041);
  put(numberLabel_, number_);
  name_ = Named(new QLineEdit(this), 1042);
  name_->setMaxLength(kNameMax);
  put(new QLabel(Str(64412), this), name_);
  unitLabel_ = Label(this, 1472, Str(64413));
  auto* units = new QWidget(this);
  auto* unitRow = new QHBoxLayout(units);
  unitRow->setContentsMargins(0, 0, 0, 0);
  // Two unit fields share one grid cell: an editable one for free typing and a fixed list.
  // CPlayEdit hides one of them and works with the other through UnitCombo().
  unitFree_ = Named(new QComboBox(units), 1044);
  unitFree_->setEditable(true);
  unitFree_->setInsertPolicy(QComboBox::NoInsert);
  unitList_ = Named(new QComboBox(units), 3084);
  unitRow->addWidget(unitFree_);
  unitRow->addWidget(unitList_);
  put(unitLabel_, units);
  sex_ = Named(new QComboBox(this), 3017);
  // The order matters: index 0 stands for a nonzero sex in the record and index 1 for zero, both
  // when the forms are filled and when they are read back.
  sex_->addItems({Q(pf::LoadStr(143)), Q(pf::LoadStr(141))});
  put(new QLabel(Str(64414), this), sex_);
  tel_ = Named(new CTelCodeEdit(this), 3051);
  tel_->setMaxLength(kTelMax);
  put(new QLabel(Str(64423), this), tel_);
  idNumber_ = Named(new QLineEdit(this), 1046);
  put(new QLabel(Str(64417), this), idNumber_);
  remark_ = Named(new QLineEdit(this), 1045);
  put(new QLabel(Str(64418), this), remark_);
  rating_ = Named(new QLineEdit(this), 1047);
  put(new QLabel(Str(64420), this), rating_);
  kLabel_ = Label(this, 3080, Str(64424));
  k_ = Named(new QLineEdit(this), 3070);
  put(kLabel_, k_);
  level_ = Named(new QComboBox(this), 1048);
  // Editable, so a title missing from the list can still be shown and kept; NoInsert stops typed
  // text from becoming a list entry.
  level_->setEditable(true);
  level_->setInsertPolicy(QComboBox::NoInsert);
  put(new QLabel(Str(64419), this), level_);
  foulLabel_ = Label(this, 3081, Str(64421));
  fouls_ = Named(new QSpinBox(this), 1145);
  fouls_->setRange(0, 100);
  put(foulLabel_, fouls_);
  auxLabel_ = Label(this, 3086, Str(64425));
  aux_ = Named(new QLineEdit(this), 3085);
  put(auxLabel_, aux_);
  seed_ = Named(new QCheckBox(Str(64416), this), 1050);
  teamMember_ = Named(new QCheckBox(Str(64422), this), 1049);
  grid->addWidget(seed_, row, 0);
  grid->addWidget(teamMember_, row, 1);
  ++row;
  scheme_ = Named(new QGroupBox(Str(64426), this), 1413);
  auto* schemeRow = new QHBoxLayout(scheme_);
  schemeNormal_ = Named(new QRadioButton(Str(64427), scheme_), 1410);
  schemeOut_ = Named(new QRadioButton(Str(64428), scheme_), 1411);
  schemeFirst_ = Named(new QRadioButton(Str(64429), scheme_), 1412);
  schemeRow->addWidget(schemeNormal_);
  schemeRow->addWidget(schemeOut_);
  schemeRow->addWidget(schemeFirst_);
  schemeNormal_->setChecked(true);
  grid->addWidget(scheme_, row, 0, 1, 2);
  top->addLayout(grid);

  auto* side = new QVBoxLayout;
  photo_ = Named(new QLabel(this), 3024);
  // The size is fixed because pictures are scaled to photo_->size() before the dialog is laid out.
  // With the aspect ratio kept, a 300 by 300 picture is shown as 120 by 120.
  photo_->setFixedSize(120, 160);
  photo_->setAlignment(Qt::AlignCenter);
  photo_->setFrameShape(QFrame::Box);
  side->addWidget(photo_);
  auto* getPhoto = Button(this, 3025, Str(64430));
  auto* clearPhoto = Button(this, 1005, Str(64431));
  side->addWidget(getPhoto);
  side->addWidget(clearPhoto);
  side->addStretch();
  ok_ = Button(this, IDOK, Str(64201));
  ok_->setDefault(true);
  auto* cancel = Button(this, IDCANCEL, Str(64202));
  auto* help = Button(this, 1129, Str(64432));
  side->addWidget(ok_);
  side->addWidget(cancel);
  side->addWidget(help);
  top->addLayout(side);

  connect(getPhoto, &QPushButton::clicked, this, &CPlayFormBase::OnGetPhoto);
  connect(clearPhoto, &QPushButton::clicked, this, &CPlayFormBase::OnClearPhoto);
  // accept() is virtual, so this connection reaches the derived form's checks and not just
  // QDialog's closing.
  connect(ok_, &QPushButton::clicked, this, &QDialog::accept);
  connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
  connect(help, &QPushButton::clicked, this, [] { OpenHelp(200000001); });
}

// Rebuilds the title list: one fixed entry, then the titles of this category. With category 0,
// allWhenZero lists the titles of every category; without it only those whose own Category is 0
// appear. Clearing also drops the current text, so set the title after this call.
void CPlayFormBase::FillLevelTitles(bool allWhenZero) {
  level_->clear();
  level_->addItem(Str(64434));
  for (rating_ini* r = ratings_; r; r = r->next)
    if (r->Category == category_ || (allWhenZero && category_ == 0)) level_->addItem(Q(r->Name));
}

// Loads the placeholder into image_ itself but leaves the flags alone. StorePhoto() therefore
// relies on photoChanged_ and photoCleared_, not on image_, to keep the placeholder out of the
// record.
void CPlayFormBase::ShowNoPicture() {
  image_ = QImage(Q(pf::JoinPath(pf::JoinPath(GetProgramDir(), "img"), "No.bmp")));
  photo_->setPixmap(image_.isNull() ? QPixmap() : QPixmap::fromImage(image_).scaled(
                                                      photo_->size(), Qt::KeepAspectRatio));
}

// Shows the stored picture, or the placeholder when there are no bytes or they cannot be decoded.
// Neither counts as a change, so opening and confirming the form leaves the stored photo as it
// was.
void CPlayFormBase::ShowPhoto(const PictureBlob& photo) {
  QImage img;
  if (photo.nSize > 0 && photo.pData &&
      img.loadFromData(photo.pData, static_cast<int>(photo.nSize))) {
    image_ = img;
    photo_->setPixmap(QPixmap::fromImage(image_).scaled(photo_->size(), Qt::KeepAspectRatio));
    return;
  }
  ShowNoPicture();
}

// Does nothing when no file chooser is installed or no path comes back. A new picture also resets
// photoCleared_, so clearing and then choosing a picture stores the chosen one.
void CPlayFormBase::OnGetPhoto() {
  auto& choose = EditHooks().chooseOpenFile;
  if (!choose) return;
  std::string path = choose(this, pf::LoadStr(96), "bmp");
  if (path.empty()) return;
  QImage img(Q(path));
  if (img.isNull()) {
    // The previous picture and flags stay.
    ui::MessageBox(pf::Format(pf::LoadStr(64405).c_str(), path.c_str()), "", MB_OK | MB_ICONWARNING);
    return;
  }
  image_ = img;
  photo_->setPixmap(QPixmap::fromImage(image_).scaled(photo_->size(), Qt::KeepAspectRatio));
  photoChanged_ = true;
  photoCleared_ = false;
}

void CPlayFormBase::OnClearPhoto() {
  ShowNoPicture();
  photoChanged_ = true;
  photoCleared_ = true;
}

// Without a change the record's photo is not touched. Otherwise bFlag is set and the picture is
// either removed or stored as PNG, whatever format it was loaded from.
void CPlayFormBase::StorePhoto(player* p) const {
  if (!photoChanged_) return;
  p->photo.bFlag = 1;
  if (photoCleared_ || image_.isNull()) {
    p->photo.Clear();
    // Set again so that the flag is 1 whatever Clear() does to it.
    p->photo.bFlag = 1;
    return;
  }
  QByteArray bytes;
  QBuffer buf(&bytes);
  buf.open(QIODevice::WriteOnly);
  image_.save(&buf, "PNG");
  p->photo.Assign(bytes.constData(), static_cast<unsigned int>(bytes.size()));
}

// ---------------------------------------------------------------------------

CPlayEdit::CPlayEdit(rating_ini* ratings, int category, int ratingLock, QWidget* parent)
    : CPlayFormBase(ratings, category, parent), ratingLock_(ratingLock) {
  setObjectName("CPlayEdit");
}

QComboBox* CPlayEdit::UnitCombo() const { return unitTypedFreely_ ? unitFree_ : unitList_; }

// Keeps the arguments for OnInitDialog() and accept(), then shows the form. The pointers are
// borrowed and must outlive the call. OnInitDialog() appends units without clearing the list, so
// use a fresh dialog for each record. A null player gives IDCANCEL without showing anything.
int CPlayEdit::Run(player* troopHead, player* p, player* playerHead, structLevel* levels,
                   short toopType, short bpType, int unitEditable, int unitTypedFreely,
                   int numberEditable) {
  troopHead_ = troopHead;
  p_ = p;
  playerHead_ = playerHead;
  levels_ = levels;
  toopType_ = toopType;
  bpType_ = bpType;
  unitEditable_ = unitEditable;
  unitTypedFreely_ = unitTypedFreely;
  numberEditable_ = numberEditable;
  if (!p_) return IDCANCEL;
  // A negative id marks a record being added. This must come before OnInitDialog(), which copies
  // the value into aux_.
  if (p_->id < 0) p_->Auxiliary = 0.0f;
  OnInitDialog();
  return exec() == QDialog::Accepted ? IDOK : IDCANCEL;
}

void CPlayEdit::OnInitDialog() {
  const QString individual = Q(pf::LoadStr(272));
  if (TeamGroup()) {
    for (QWidget* w : std::initializer_list<QWidget*>{numberLabel_, number_, seed_, teamMember_,
                                                      auxLabel_, aux_, scheme_})
      w->hide();
    // A team group still shows the foul count when bpType_ is 5.
    if (bpType_ != 5) {
      foulLabel_->hide();
      fouls_->hide();
    }
  }
  QComboBox* unit = UnitCombo();
  (unitTypedFreely_ ? unitList_ : unitFree_)->hide();
  if (unitTypedFreely_) unit->addItem(individual);
  if (TeamGroup() && !unitEditable_) unit->setEnabled(false);
  if (!numberEditable_) number_->setEnabled(false);
  // A troop that bears the "individual" text is left out, so that text never appears twice in the
  // free list.
  for (player* t = troopHead_; t; t = t->next)
    if (Q(t->name) != individual) unit->addItem(Q(t->name));
  QString unitText = p_->troop == kIndividual ? individual : Q(p_->troop);
  // A record without a unit starts on the first entry.
  if (unitText.isEmpty()) unit->setCurrentIndex(0);
  else unit->setCurrentText(unitText);

  // The locked fields stay filled, and accept() reads the same values back from them.
  if (ratingLock_ > 0) {
    rating_->setEnabled(false);
    k_->setEnabled(false);
    level_->setEnabled(false);
  }
  if (category_ == 13) {
    kLabel_->hide();
    k_->hide();
  }
  FillLevelTitles(false);

  level_->setCurrentText(Q(p_->RRating));
  number_->setText(QString::number(p_->number));
  // A new entrant gets a name suggested from its number. The number itself is read-only, which
  // makes accept() keep p_->number.
  if (p_->id < 0) {
    name_->setText(Q(pf::Format(pf::LoadStr(94).c_str(), p_->number)));
    number_->setReadOnly(true);
    ok_->setText(Str(95));
  } else {
    name_->setText(Q(p_->name));
  }
  sex_->setCurrentIndex(p_->sex ? 0 : 1);
  teamMember_->setChecked(p_->bTroop != 0);
  (p_->bCompos ? schemeOut_ : p_->CompH ? schemeFirst_ : schemeNormal_)->setChecked(true);
  tel_->setText(Q(p_->TEL));
  seed_->setChecked(p_->bSeeds != 0);
  idNumber_->setText(Q(p_->IDNumber));
  remark_->setText(Q(p_->Native));
  rating_->setText(Num(p_->IRating));
  k_->setText(Num(p_->K));
  fouls_->setValue(p_->sumwarning);
  aux_->setText(Num(p_->Auxiliary));
  ShowPhoto(p_->photo);
}

// Runs all checks before the first write to the record, so a refusal leaves the record unchanged
// and the form open. Keep new checks above the assignments.
void CPlayEdit::accept() {
  // The number is checked where the user can change it.
  int number = p_->number;
  const bool numberEditable = !number_->isHidden() && number_->isEnabled() && !number_->isReadOnly();
  if (numberEditable && !ReadInt(number_, 1, 9999, number)) return;
  // K and the auxiliary value are read even while their fields are hidden. OnInitDialog() has
  // filled them in, so the record gets its own values back.
  float irating = 0, k = 0, aux = 0;
  if (!ReadFloat(rating_, irating) || !ReadFloat(k_, k) || !ReadFloat(aux_, aux)) return;

  QComboBox* unit = UnitCombo();
  std::string unitText = Trimmed(unit->currentText());
  // A team needs a real unit, so "individual" is emptied here and refused by the next check.
  if (TeamGroup() && (unitText == kIndividual || unitText == pf::LoadStr(272))) unitText.clear();
  if (unitText.empty()) {
    ui::MessageBox(pf::LoadStr(97), "", MB_OK | MB_ICONWARNING);
    unit->setFocus();
    return;
  }
  const std::string name = Trimmed(name_->text());
  // A nameless entrant is refused, as the team-member editor refuses one.
  if (name.empty()) {
    ui::MessageBox(pf::LoadStr(64403), "", MB_OK | MB_ICONWARNING);
    name_->setFocus();
    return;
  }
  // Looks for another record with the same name and the same unit; the same name in a different
  // unit raises no question. The record being edited is skipped by its id. Yes keeps both records,
  // while No, the default button, returns to the name.
  for (player* o = playerHead_; o; o = o->next) {
    if (o->id == p_->id || o->name != name || o->troop != unitText) continue;
    if (ui::MessageBox(pf::LoadStr(86), "", MB_YESNO | MB_ICONQUESTION | MB_DEFBUTTON2) != IDYES) {
      name_->setFocus();
      return;
    }
    break;  // only the first such record is asked about
  }

  p_->number = number;
  p_->name = name;
  p_->troop = unitText;
  p_->sex = sex_->currentIndex() == 0 ? 1 : 0;
  p_->bTroop = teamMember_->isChecked() ? 1 : 0;
  p_->bCompos = schemeOut_->isChecked() ? 1 : 0;
  p_->CompH = schemeFirst_->isChecked();
  p_->TEL = Trimmed(tel_->text());
  p_->IDNumber = Trimmed(idNumber_->text());
  p_->Native = Trimmed(remark_->text());
  p_->bSeeds = seed_->isChecked() ? 1 : 0;
  p_->IRating = irating;
  p_->K = k;
  p_->RRating = Trimmed(level_->currentText());
  // pLevel follows the title just stored, so the two must be set together; an empty title means no
  // level.
  p_->pLevel = p_->RRating.empty() ? nullptr : levels::FindLevelIn(levels_, p_->RRating);
  p_->sumwarning = fouls_->value();
  p_->Auxiliary = aux;
  StorePhoto(p_);
  QDialog::accept();
}

// ---------------------------------------------------------------------------

CNewTroopPlay::CNewTroopPlay(player* member, rating_ini* ratings, int category, int /*spare*/,
                             QWidget* parent)
    : CPlayFormBase(ratings, category, parent) {
  // fouls_ and aux_ are hidden here; the values put into them below are not read back, as
  // ApplyTo() sets both to zero.
  for (QWidget* w : std::initializer_list<QWidget*>{numberLabel_, number_, seed_, unitFree_, unitLabel_,
                                                    unitList_, teamMember_, auxLabel_, aux_, scheme_,
                                                    foulLabel_, fouls_})
    w->hide();
  FillLevelTitles(true);
  if (member) {
    level_->setCurrentText(Q(member->RRating));
    name_->setText(Q(member->name));
    sex_->setCurrentIndex(member->sex ? 0 : 1);
    tel_->setText(Q(member->TEL));
    idNumber_->setText(Q(member->IDNumber));
    remark_->setText(Q(member->Native));
    rating_->setText(Num(member->IRating));
    k_->setText(Num(member->K));
    fouls_->setValue(member->sumwarning);
    aux_->setText(Num(member->Auxiliary));
    ShowPhoto(member->photo);
  } else {
    level_->setCurrentIndex(0);
    rating_->setText(Num(0));
    // A new member starts with the K that a default-constructed player has.
    k_->setText(Num(player().K));
    ShowNoPicture();
  }
}

void CNewTroopPlay::SetName(const std::string& name) { name_->setText(Q(name)); }

// Checks the fields and keeps them in out_; no player is changed here. The name is required, and
// the numbers must be readable.
void CNewTroopPlay::accept() {
  float irating = 0, k = 0;
  if (!ReadFloat(rating_, irating) || !ReadFloat(k_, k)) return;
  out_.name = Trimmed(name_->text());
  if (out_.name.empty()) {
    ui::MessageBox(pf::LoadStr(64403), "", MB_OK | MB_ICONWARNING);
    name_->setFocus();
    return;
  }
  out_.tel = Trimmed(tel_->text());
  out_.idNumber = Trimmed(idNumber_->text());
  out_.native = Trimmed(remark_->text());
  out_.level = Trimmed(level_->currentText());
  out_.sex = sex_->currentIndex() == 0 ? 1 : 0;
  out_.rating = irating;
  out_.k = k;
  QDialog::accept();
}

// Copies the accepted values into m, so call it after the dialog has been accepted. Number, unit
// and team-member flag are not touched and remain the caller's concern.
void CNewTroopPlay::ApplyTo(player* m, structLevel* levels) const {
  m->name = out_.name;
  m->sex = out_.sex;
  m->TEL = out_.tel;
  m->IDNumber = out_.idNumber;
  m->Native = out_.native;
  m->IRating = out_.rating;
  m->K = out_.k;
  m->RRating = out_.level;
  if (!out_.level.empty()) m->pLevel = levels::FindLevelIn(levels, out_.level);
  // A team member carries no scheme, seed, fouls or auxiliary value of its own, so earlier values
  // are reset.
  m->bCompos = 0;
  m->bSeeds = 0;
  m->sumwarning = 0;
  m->Auxiliary = 0.0f;
  m->CompH = false;
  StorePhoto(m);
}
