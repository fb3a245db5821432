/*
 * Checks one downloaded entrant against the player list and carries out an overwrite when that is
 * the choice. FindDuplicateEntrant looks for a match with FindSameEntrant, takes the choice from
 * the kept state, the ask callback or the dialog, and on an overwrite copies the fields, settles
 * the photo and saves. Adding and skipping are left to the caller, who reads them from the return
 * value. One DuplicateState has to be passed through a whole run, because it carries a kept choice
 * from one entrant to the next.
 */
#include "duplicate_check.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include "matchedit/MainDataSever.h"
#include "netclient/filetransfer.h"
#include "platform/format.h"
#include "platform/strings.h"

// ---- the dialog ----

CRepetitionsCheckDlg::CRepetitionsCheckDlg(player* downloaded, player* existing, bool hideOverwrite,
                                           QWidget* parent)
    : QDialog(parent) {
  setObjectName("CRepetitionsCheckDlg");
  setWindowTitle(QString::fromUtf8("重名选择"));
  auto* lay = new QVBoxLayout(this);
  text_ = new QLabel(this);
  text_->setObjectName("text1159");
  lay->addWidget(text_);
  rest_ = new QCheckBox(QString::fromUtf8("接下的都按此方法操作"), this);
  rest_->setObjectName("check1160");
  lay->addWidget(rest_);
  auto* bar = new QHBoxLayout;
  lay->addLayout(bar);
  // Captures choice by value, since the parameter is gone by the time the button is clicked.
  auto mk = [&](const char* name, const char* text, int choice) {
    auto* b = new QPushButton(QString::fromUtf8(text), this);
    b->setObjectName(name);
    bar->addWidget(b);
    connect(b, &QPushButton::clicked, this, [this, choice] { finish(choice); });
    return b;
  };
  QPushButton* overwrite = mk("button1161", "覆盖", 1);
  mk("button1162", "跳过", 2);
  mk("button1164", "添加", 0);
  mk("cancelButton", "取消", -1);
  if (downloaded && existing) {
    const std::string text = pf::Format(pf::LoadStr(62530).c_str(), existing->name.c_str(),
                                        (existing->troop + " " + existing->IDNumber).c_str(),
                                        downloaded->name.c_str(),
                                        (downloaded->troop + " " + downloaded->IDNumber).c_str());
    text_->setText(QString::fromStdString(text));
  }
  overwrite->setVisible(!hideOverwrite);
}

// Both answers are stored before the dialog closes, so the caller can read them once exec returns.
// The box counts on a cancel too.
void CRepetitionsCheckDlg::finish(int choice) {
  choice_ = choice;
  applyToRest_ = rest_->isChecked() ? 1 : 0;
  if (choice < 0)
    reject();
  else
    accept();
}

// ---- the check ----

// Spaces, tabs and line breaks.
static bool IsBlankChar(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

// Blanks inside the text go as well as those at the ends: " Li Ming" becomes "LiMing".
std::string NormaliseForDuplicates(const std::string& s) {
  std::string out;
  out.reserve(s.size());
  for (char c : s)
    if (!IsBlankChar(c)) out += c;
  return out;
}

namespace {

// Whether `raw` without its blanks is `normalised`, without building it.
bool EqualsNormalised(const std::string& raw, const std::string& normalised) {
  size_t k = 0;
  for (char c : raw) {
    if (IsBlankChar(c)) continue;
    if (k >= normalised.size() || normalised[k] != c) return false;
    ++k;
  }
  // A raw text that is only a beginning must fail here: "Li" against "LiMing" passes the loop with
  // k at 2, not 6.
  return k == normalised.size();
}

}  // namespace

// Walks the list once and returns the first entry that matches on either ground, identity number
// or name. The newcomer's name and unit are normalised once up front, and the entries are compared
// in place without building strings.
player* FindSameEntrant(player* head, const player* downloaded, bool teamGroup) {
  const std::string name = NormaliseForDuplicates(downloaded->name);
  const std::string unit = teamGroup ? NormaliseForDuplicates(downloaded->troop) : std::string();
  const std::string& id = downloaded->IDNumber;
  for (player* p = head; p; p = p->next) {
    // The record may already be linked into the list; it must not match itself.
    if (p == downloaded) continue;
    // A non-empty identity number equal to the newcomer's is the same person.
    if (!id.empty() && EqualsNormalised(p->IDNumber, id)) return p;
    if (!EqualsNormalised(p->name, name)) continue;
    if (!teamGroup || EqualsNormalised(p->troop, unit)) return p;
  }
  return nullptr;
}

// An empty reply counts as a failure, and photo is left untouched whenever false is returned.
bool FetchPhoto(const std::string& url, PictureBlob& photo) {
  std::string bytes;
  CHttpFileClient client;
  if (client.DownLoadFile(url.c_str(), bytes) <= 0 || bytes.empty()) return false;
  photo.Assign(bytes.data(), static_cast<unsigned int>(bytes.size()));
  return true;
}

int FindDuplicateEntrant(CMainDataSever& dm, player* downloaded, DuplicateState& state,
                         const DuplicateCheck& check) {
  if (!downloaded) return 0;
  // Only 0 is turned into -1, and only for a team group whose match exists; an overwrite (1) or a
  // skip (2) passes unchanged.
  auto finalResult = [&](int r) { return check.teamGroup && check.matchExists && r == 0 ? -1 : r; };
  player* existing = FindSameEntrant(dm.PlayerHead, downloaded, check.teamGroup);
  if (!existing) return finalResult(0);
  int choice = 0;
  // A kept choice answers for this entrant without asking; a match still has to be found first.
  if (state.applyToRest) {
    choice = state.keptChoice;
  } else {
    int rest = 0;
    if (check.ask) {
      choice = check.ask(downloaded, existing, rest);
    } else {
      CRepetitionsCheckDlg dlg(downloaded, existing, false);
      dlg.exec();
      choice = dlg.Choice();
      rest = dlg.ApplyToRest();
    }
    // Whatever was chosen is kept, a cancel included, so -1 then answers each later match that
    // uses this state.
    if (rest) {
      state.applyToRest = true;
      state.keptChoice = choice;
    }
  }
  if (choice != 1) return finalResult(choice);

  // The existing record stays the same object in the list, so pointers to it hold and fields not
  // named here keep their values.
  existing->name = downloaded->name;
  existing->troop = downloaded->troop;
  existing->TEL = downloaded->TEL;
  existing->IDNumber = downloaded->IDNumber;
  existing->Native = downloaded->Native;
  existing->sex = downloaded->sex;
  existing->IRating = downloaded->IRating;
  existing->RRating = downloaded->RRating;
  existing->K = downloaded->K;
  // The old photo goes only once a new one arrived, or when the download
  // has none to offer: a failed fetch keeps it.
  if (check.photoUrl.empty()) {
    existing->photo.Clear();
    existing->photo.bFlag = 1;
  } else {
    // Fetched into a separate blob, so that a failed or empty fetch cannot disturb the existing
    // photo.
    PictureBlob fetched;
    bool arrived = false;
    arrived = check.fetchPhoto ? check.fetchPhoto(check.photoUrl, fetched) : FetchPhoto(check.photoUrl, fetched);
    if (arrived && fetched.nSize > 0) {
      existing->photo.Assign(fetched.pData, fetched.nSize);
      existing->photo.bFlag = 1;
    }
  }
  // The unit text has just been replaced, so individual groups pass it on with the unit list's
  // head and tail. Without a current group the type is 0.
  if (!check.teamGroup) {
    const fGroup* g = dm.pSysParameter ? dm.pSysParameter->pCurGroup : nullptr;
    player* found = nullptr;
    dm.AddRoop(g ? g->ToopType : 0, existing->troop, &dm.TroopHead, &dm.TroopTail, &found);
  }
  // Comes last so that the save sees the new fields and the settled photo together.
  dm.SavePlay(existing, 0);
  return 1;
}
