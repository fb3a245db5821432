#pragma once
// The match tree behind a knockout bracket: pages hold sections (a winners'
// area, a losers' area, the deciding area between them), a section holds its
// rounds' match boxes, round headers and connectors, and a match box holds
// its two player slots and its label. Sections build their matches, codes,
// links and places; match boxes carry winner and loser on when a result is
// set and write the players' round records through the data manager.
// Boxes are stored as JSON; a section stores only its own record and is
// rebuilt from it.
#include <json/json.h>

#include <string>
#include <vector>

#include "pairboard/export.h"

class CMainDataSever;
struct player;
struct Rival;
class CDiskBox;
class CElminBox;

// Rectangle relative to the parent's top-left corner.
// Farthest a stored box corner may lie from its parent's; larger values in
// a file are brought to it when read.
inline constexpr int kMaxStoredCoord = 1 << 20;

struct BRect {
  int left = 0, top = 0, right = 20, bottom = 20;
  bool Contains(int x, int y) const { return x >= left && x < right && y >= top && y < bottom; }
};

// A font record with its text colour (colours are 0x00BBGGRR values).
struct PB_API cFont {
  int lfHeight = -12, lfWidth = 0, lfEscapement = 0, lfOrientation = 0, lfWeight = 400;
  unsigned char lfItalic = 0, lfUnderline = 0, lfStrikeOut = 0, lfCharSet = 1, lfOutPrecision = 0,
                lfClipPrecision = 0, lfQuality = 0, lfPitchAndFamily = 0;
  std::string lfFaceName = "WenQuanYi Micro Hei";  // at most 31 bytes
  unsigned Color = 0;
  // The default font of every text box: a fixed record, so stored brackets
  // do not depend on the desktop.
  static cFont IconTitle();
  Json::Value ToJson() const;
  static cFont FromJson(const Json::Value& v);
};

// Colours as {"H": upper 16 bits, "L": lower 16 bits}.
PB_API Json::Value ColorToJson(unsigned c);
PB_API unsigned ColorFromJson(const Json::Value& v);
// "A".."Z", then the letter of (index mod 26) and index / 26: 26 gives "A1".
PB_API std::string MatchLetter(int index);
PB_API std::string NewIdeCode();

// What a box draws, as steps a painter plays: frames, polylines and text
// lines, in absolute coordinates.
struct BoxDrawStep {
  enum Kind { Frame, Polyline, TextLine } kind = Frame;
  BRect r;                                 // Frame: the rectangle; TextLine: the line's box
  std::vector<std::pair<int, int>> points;  // Polyline
  bool rounded = false;
  int fillet = 0;
  bool nullBrush = true;
  unsigned brush = 0xFFFFFF;
  int hatch = 0;
  unsigned pen = 0;
  int penWidth = 1;
  int penStyle = 0;
  std::string text;     // TextLine
  cFont font;           // TextLine: face ("@" first when vertical) and colour
  bool vertical = false;
  int x = 0, y = 0;     // TextLine: reference point of a vertical line
};
struct PB_API BoxDrawList {
  std::vector<BoxDrawStep> steps;
  // Plays the steps on a painter (a QPainter*).
  void Play(void* painter) const;
};

// One laid-out line of a text box.
struct GrouStr {
  std::string text;
  unsigned short advance = 0;
};
// Breaks a text into lines of `length` along the text and `breadth` across;
// non-ASCII characters advance `wide`, ASCII ones `narrow`. `svg` follows the
// export's rules for a narrow character at a break. `used` is the room
// taken across.
PB_API std::vector<GrouStr> LayoutTextLines(const std::string& text, int length, int breadth, int wide, int narrow,
                                            bool vertical, bool svg, int* used = nullptr);

// Any child of a box: a box or a connector.
class PB_API CObject {
 public:
  virtual ~CObject();
};

class PB_API CBox : public CObject {
 public:
  explicit CBox(const std::string& name = "");
  explicit CBox(const char* name) : CBox(std::string(name)) {}
  explicit CBox(const Json::Value& v);
  ~CBox() override;
  CBox(const CBox&) = delete;
  CBox& operator=(const CBox&) = delete;

  // The drawing and export operations, in this order; the frames and texts
  // they add come with the bracket view, the base walks the children.
  virtual void WriteSonsSvg(std::string& out, int dx, int dy);
  virtual void AppendSonsSvg(std::string& out, int dx, int dy);
  virtual void WriteSvg(std::string& out, int dx, int dy);
  virtual void AppendSvg(std::string& out, int dx, int dy);
  virtual void DrawContent(BoxDrawList& out, int dx, int dy);
  // The frame, then the content.
  void Draw(BoxDrawList& out, int dx, int dy);
  // Changes the rectangle by a handle (1 move, 2..9 edges and corners).
  bool DragBox(int handle, int x, int y, bool apply);

  // Serialises the box (and its stored children).
  virtual Json::Value ToJson() const;

  bool AddChild(CObject* child);
  void SetAbsRects(int dx, int dy);
  CBox* HitTest(int x, int y, int dx, int dy, bool pageMode);
  bool MeasureContent();
  std::vector<CBox*> BoxChildren() const;

  std::string objname;
  BRect Rect;
  BRect rcAbs;
  unsigned Color = 0;
  unsigned BkColor = 0xFFFFFF;
  int iHatch = 0;
  int iType = 0;
  unsigned iWidth = 0;
  int ifillet = 10;
  int iPenStyle = 0;
  std::vector<CObject*> SonBox;  // owned
  CBox* pParent = nullptr;
  int cxContent = 0, cyContent = 0;
  unsigned char flags = 0;
  unsigned char bNoStoreSons = 0;
  int bHidden = 0;
  Json::Value* pDataIndex = nullptr;

 protected:
  Json::Value BaseJson(const char* cls) const;
};

class PB_API CBox_Txt : public CBox {
 public:
  explicit CBox_Txt(const std::string& text = "");
  Json::Value ToJson() const override;
  void WriteSonsSvg(std::string& out, int dx, int dy) override;
  void AppendSonsSvg(std::string& out, int dx, int dy) override;
  void WriteSvg(std::string& out, int dx, int dy) override;
  void AppendSvg(std::string& out, int dx, int dy) override;
  void DrawContent(BoxDrawList& out, int dx, int dy) override;
  bool Vertical() const;

  cFont Font = cFont::IconTitle();
  std::string szString;  // UTF-8
  unsigned char lMode = 0, lHori = 1, lVert = 1;
};

struct RoundsMis;

class PB_API CRoundsBox : public CBox_Txt {
 public:
  CRoundsBox(int roundIndex, int sectionRound);
  int SectionRound = 0;
  int RoundIndex = 0;
  RoundsMis* pRound = nullptr;
};

class PB_API cConnLine : public CObject {
 public:
  explicit cConnLine(const std::string& name = "") : objname(name) {}
  virtual void WriteSvg(std::string& out, int dx, int dy);
  virtual void AppendSvg(std::string& out, int dx, int dy);
  // Routes the line between its two boxes around the container's other
  // boxes; false (points unchanged) without both ends.
  bool Route();
  void DrawLine(BoxDrawList& out, int dx, int dy) const;
  std::string objname;
  std::vector<std::pair<int, int>> points;
  unsigned Color = 0;
  int iPenStyle = 0;
  unsigned iWidth = 1;
  CBox* pFrom = nullptr;
  unsigned char nFromSide = 0;
  CBox* pTo = nullptr;
  unsigned char nToSide = 0;
  CBox* pContainer = nullptr;
};

// One round of a section.
struct RoundsMis {
  CDiskBox* pFirst = nullptr;
  int index = 0;
  int round = 0;
  int count = 0;
  int place = 0;
  CElminBox* pSon = nullptr;
};

// The document's index of rounds by absolute round number.
struct RoundsDat {
  int round = 0;
  std::vector<RoundsMis*> MisList;
};

// What the sections of one document share: the data manager and the index.
struct BracketDataSlot {
  CMainDataSever* dm = nullptr;
  std::vector<RoundsDat> rounds;
  // While a change of results runs, the round records it touches are left
  // in memory: the change writes those whose values moved, once, at its end.
  bool deferRows = false;
};

struct SectionStyle {
  cFont Font = cFont::IconTitle();
  cFont promotionFont = cFont::IconTitle();
  unsigned LineColor = 0;
  int LineWidth = 2;
};

class PB_API CElminBox : public CBox {
 public:
  CElminBox(const std::string& name, BracketDataSlot* slot);
  explicit CElminBox(const Json::Value& v);
  ~CElminBox() override;
  Json::Value ToJson() const override;
  virtual void WriteIndexRecord() const = 0;
  // Places the title, headers, matches and connectors inside the section.
  virtual void Relayout() = 0;

  // Builds the rounds and matches (a son section takes the losers of its
  // parent's round `parentRound`). False for a son section with fewer than
  // two entrants: it then holds no rounds.
  bool CreateElimRounds(unsigned entrants, int serial, int startRound, int winnerPlace, CElminBox* parent,
                        int parentRound, bool carryResults);
  void RegisterRound(RoundsMis* r);
  std::vector<CDiskBox*> Matches() const;
  RoundsMis* RoundByIndex(int index) const;
  CMainDataSever* DataManager() const { return pDataSlot ? pDataSlot->dm : nullptr; }

  std::string IdeCode;
  int playSum = 0;
  int RoundCount = 0;
  int StartRound = 0;
  CElminBox* pParentBox = nullptr;
  int ParentRound = 0;
  int Serial = 0;
  int isSonObj = 1;
  int isDele = 0;
  int WinnerPlace = 1;
  int isShowBsCode = 1;
  std::vector<RoundsMis*> RoundsList;  // owned
  BracketDataSlot* pDataSlot = nullptr;
  cFont TitleFont;
  struct {
    cFont Font = cFont::IconTitle();
    unsigned LineColor = 0xC0C0C0;
  } RoundStyle;
  SectionStyle playStyle;
  struct {
    cFont Font = cFont::IconTitle();
    unsigned LineColor = 0;
    int LineWidth = 2;
  } ThStyle;
  struct {
    unsigned Color = 0;
    int Width = 2;
  } Line;

 protected:
  // A new round record, appended and registered.
  RoundsMis* AddRound(int index, int count);
  // A new match box chained after `prev` in its round.
  CDiskBox* NewMatch(RoundsMis* round, CDiskBox*& prev, int counter);
  void SetPlacesFrom(int first);
  void SectionJson(Json::Value& v) const;
};

class PB_API CEliminateBox : public CElminBox {
 public:
  CEliminateBox(const std::string& name, BracketDataSlot* slot, int style, int seal);
  explicit CEliminateBox(const Json::Value& v);
  Json::Value ToJson() const override;
  void WriteIndexRecord() const override;
  void Relayout() override;
  int Style = 0;
  int Seal = 0;
};

class PB_API CDefeatBox : public CElminBox {
 public:
  CDefeatBox(const std::string& name, BracketDataSlot* slot, int style, int type);
  explicit CDefeatBox(const Json::Value& v);
  Json::Value ToJson() const override;
  void WriteIndexRecord() const override;
  void Relayout() override;

  void CreateDefeatRounds(CElminBox* winners, int serial, int startRound, int winnerPlace);
  bool LoadDefeatTemplate(CElminBox* winners, int serial, int startRound, int winnerPlace);
  // The template file for `iType` (program folder; tests may point elsewhere).
  static std::string TemplateFile(int type);
  static void SetTemplateFolder(const std::string& folder);

  int Style = 0;
  float Offset = 0.0f;
  int iType = 0;

 private:
  bool AddTemplateRound(const std::string& row, int& counter);
  void CreateGenericRounds(CElminBox* winners);
};

class PB_API CDoDefeatBox : public CElminBox {
 public:
  CDoDefeatBox(const std::string& name, BracketDataSlot* slot, unsigned char type);
  explicit CDoDefeatBox(const Json::Value& v);
  Json::Value ToJson() const override;
  void WriteIndexRecord() const override;
  void Relayout() override;
  void CreateFinal(CElminBox* winners, CElminBox* losers, int serial);

  unsigned char DoDeType = 0;
  int DoDeSerial = 0;
  CElminBox* pWinners = nullptr;
  CElminBox* pLosers = nullptr;
  CDiskBox* pGrandFinal = nullptr;
  CDiskBox* pRepeat = nullptr;
};

class PB_API CPageBox : public CBox {
 public:
  explicit CPageBox(const std::string& name = "page1");
  explicit CPageBox(const char* name) : CPageBox(std::string(name)) {}
  explicit CPageBox(const Json::Value& v);
  Json::Value ToJson() const override;
  bool SetOrientation(short orientation);
  short dmOrientation = 1;

  // Where the editor's canvas puts the page (kept by the canvas layout, not
  // stored): the paper's corner, the paper in canvas pixels (swapped for a
  // landscape page), the margins in pixels (right and bottom less the
  // printer's unprintable offsets) and the printable area's offset from the
  // paper corner.
  int ptCanvas[2] = {0, 0};
  int szPaperPx[2] = {0, 0};
  BRect rcMarginPx{0, 0, 0, 0};
  int ptContent[2] = {0, 0};
};

class PB_API CDiskBox : public CBox {
 public:
  CDiskBox(const std::string& name, const std::string& label, const std::string& slot0, const std::string& slot1,
           unsigned char tStyle, int seal);
  explicit CDiskBox(const Json::Value& v);
  Json::Value ToJson() const override;

  int SetLink(CDiskBox* target, int index);
  void SetSlotEdit(bool on);
  void WriteRival(player* p, Rival* r, int result);
  Rival* GetRival(player* p);
  void SetPlayer(player* p, int slot, bool silent);
  void SetResult(int code, bool silent);
  void FillRepeat(player* first, player* second, int grandFinalWinner, bool silent);
  void SaveRivals(bool withResults);
  // The decided matches after this one that result `code` would take a
  // player from: the winner or the loser this match sent on changes, and a
  // match he played since is no longer his (byes passed through are not
  // named). Empty when the winner stays or nobody played on; ordered by
  // round and table.
  std::vector<CDiskBox*> LaterPlayed(int code) const;
  // The section that holds the match, or none.
  CElminBox* Section() const;
  CBox_Txt* Slot(int i) const { return i == 0 ? playtx_0 : playtx_1; }
  // The slot of `target` this match feeds (0 or 1), -1 when neither.
  int FeedsSlot(const CDiskBox* target) const;

  unsigned char TStyle = 0;
  int bFinal = 0;
  int Seal = 0;
  int Bepeat = 0;
  CBox_Txt* playtx_0 = nullptr;
  CBox_Txt* playtx_1 = nullptr;
  CBox_Txt* Thtx = nullptr;
  CDiskBox* pSource[2] = {nullptr, nullptr};
  CDiskBox* pNextInRound = nullptr;
  CDiskBox* pPrevInRound = nullptr;
  int Rounds = 0;
  int on = 0;
  int Ranking = 0;
  player* players[2] = {nullptr, nullptr};
  CDiskBox* pWinTo = nullptr;
  CDiskBox* pLoseTo = nullptr;
  std::string code;
  std::string labels[3];
  int Result = -1;
  int bMark = 0;

  // Restyles the slots and label by the result and places them by TStyle.
  void Relayout();

 private:
  // Takes every match `LaterPlayed` names back to unplayed and empties the
  // slots they sent players to, so that a changed result is carried on into
  // open matches only.
  void ReopenLater(int code);
  void Reopen();
  void EmptyFed();
  void MakeTexts(const std::string& label, const std::string& slot0, const std::string& slot1);
};

// Bracket order of seed entries (first side selected at the top call):
// 1..8 gives 1 8 4 5 3 6 2 7.
template <class T>
std::vector<T> SeedOrder(const std::vector<T>& entries, bool firstSide) {
  if (entries.size() <= 2) return entries;
  std::vector<T> a, b;
  bool toA = firstSide;
  size_t i = 0;
  if (i < entries.size()) {
    (toA ? a : b).push_back(entries[i++]);
    toA = !toA;
  }
  while (i < entries.size()) {
    for (int k = 0; k < 2 && i < entries.size(); ++k) (toA ? a : b).push_back(entries[i++]);
    toA = !toA;
  }
  if (a.size() > 2) a = SeedOrder(a, true);
  if (b.size() > 2) b = SeedOrder(b, false);
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

// Lays out every child of a box again (matches and sections).
PB_API void RelayoutChildren(CBox* box);

// The section's match of a 1-based round and match number, or none.
PB_API CDiskBox* FindRoundMatch(const CElminBox* section, int round, int match);
// The first section of the page with this identifier, or none.
PB_API CElminBox* FindSectionByIdeCode(CBox* page, const std::string& ide);
