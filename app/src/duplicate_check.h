#pragma once
// Checking a downloaded entrant against the group's entrants: the same
// person is overwritten, skipped or added as the organiser chooses, and the
// choice may be kept for the rest of one download.
#include <QDialog>
#include <functional>
#include <string>

class CMainDataSever;
class QCheckBox;
class QLabel;
class QPushButton;
struct PictureBlob;
struct player;

// "重名选择": 1 overwrite, 2 skip, 0 add, -1 cancelled.
class CRepetitionsCheckDlg : public QDialog {
  Q_OBJECT
 public:
  CRepetitionsCheckDlg(player* downloaded, player* existing, bool hideOverwrite, QWidget* parent = nullptr);
  int Choice() const { return choice_; }
  int ApplyToRest() const { return applyToRest_; }

 private:
  void finish(int choice);
  int choice_ = 0;
  int applyToRest_ = 0;
  QLabel* text_;
  QCheckBox* rest_;
};

// What one download run keeps between its entrants.
struct DuplicateState {
  bool applyToRest = false;
  int keptChoice = 0;
};

// The options of one check.
struct DuplicateCheck {
  // Team groups compare name and unit; individual groups the name alone.
  bool teamGroup = false;
  // Team groups whose match exists take no new entrant.
  bool matchExists = false;
  // The photo address the downloaded entrant carries, empty without one.
  std::string photoUrl;
  // Fetches a photo into the blob; true when it arrived. Defaults to the
  // file client.
  std::function<bool(const std::string& url, PictureBlob& photo)> fetchPhoto;
  // Asks the organiser (CRepetitionsCheckDlg by default): the choice and the
  // apply-to-the-rest flag.
  std::function<int(player* downloaded, player* existing, int& applyToRest)> ask;
};

// Fetches the photo at `url` with the file client; true when it arrived.
bool FetchPhoto(const std::string& url, PictureBlob& photo);

// Trims and removes every space.
std::string NormaliseForDuplicates(const std::string& s);

// The first entrant of the player list that is the same person as
// `downloaded`, or null.
player* FindSameEntrant(player* head, const player* downloaded, bool teamGroup);

// 0 new (or to be added), 1 an existing entrant was overwritten and saved,
// 2 skip the newcomer, -1 cancelled (the caller drops the rest); team groups
// whose match exists give -1 for a new entrant too.
int FindDuplicateEntrant(CMainDataSever& dm, player* downloaded, DuplicateState& state,
                         const DuplicateCheck& check);
