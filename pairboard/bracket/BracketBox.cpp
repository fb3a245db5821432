/*
 * Builds the tree of boxes on a bracket page, finds boxes in it by position and turns it to and
 * from JSON. Pages hold sections, sections hold matches and a match holds three text boxes; a
 * parent owns its children through SonBox, and each Rect is relative to the parent's corner.
 * Saving starts from BaseJson, which the ToJson methods extend; loading runs through the
 * Json::Value constructors, which pick a child's class by its CLASS member. Sections store their
 * style but not their matches, and add a record of themselves to the index behind pDataIndex. The
 * flags byte decides which boxes HitTest may return.
 */
#include <algorithm>

#include "datastore/DateBise.h"
#include "matchedit/MainDataSever.h"
#include "pairboard/Bracket.h"
#include "platform/json.h"
#include "platform/textcodec.h"

namespace {

// Readers that never throw: a member of the wrong type reads as the default.
int Int(const Json::Value& v, const char* key, int def = 0) {
  const Json::Value& m = pf::json::Member(v, key);
  // isIntegral also accepts a double without a fraction, so 3.0 reads as 3. The cast brings an
  // unsigned image back to its sign: BaseJson stores an iType of -1 as 4294967295, and this yields
  // -1 again.
  return m.isIntegral() ? static_cast<int>(pf::json::AsInt64(m, def)) : def;
}
unsigned UInt(const Json::Value& v, const char* key, unsigned def = 0) {
  const Json::Value& m = pf::json::Member(v, key);
  if (m.isUInt()) return m.asUInt();
  // A negative member wraps instead of falling back to def: -1 gives 4294967295, which callers
  // that cast to int turn back into -1.
  if (m.isInt()) return static_cast<unsigned>(m.asInt());
  return def;
}
std::string Str(const Json::Value& v, const char* key, const std::string& def = "") {
  const Json::Value& m = pf::json::Member(v, key);
  return m.isString() ? m.asString() : def;
}
bool Has(const Json::Value& v, const char* key) { return v.isObject() && v.isMember(key); }

// Cuts a UTF-8 text to at most `bytes` bytes on a character boundary.
std::string CutUtf8(const std::string& s, size_t bytes) {
  if (s.size() <= bytes) return s;
  // s[n] is the first byte to be dropped; while it is a continuation byte the cut would split a
  // character, so n moves back. With a limit of 31 and eleven three-byte characters, s[31] is the
  // middle byte of the last one, so n stops at 30 and ten characters stay.
  size_t n = bytes;
  while (n > 0 && (static_cast<unsigned char>(s[n]) & 0xC0) == 0x80) --n;
  return s.substr(0, n);
}

}  // namespace

CObject::~CObject() = default;

cFont cFont::IconTitle() { return cFont(); }

Json::Value cFont::ToJson() const {
  Json::Value v(Json::objectValue);
  v["CLASS"] = "cFont";
  Json::Value lf(Json::objectValue);
  lf["lfHeight"] = lfHeight;
  lf["lfWidth"] = lfWidth;
  lf["lfEscapement"] = lfEscapement;
  lf["lfOrientation"] = lfOrientation;
  lf["lfWeight"] = lfWeight;
  lf["lfItalic"] = lfItalic;
  lf["lfUnderline"] = lfUnderline;
  lf["lfStrikeOut"] = lfStrikeOut;
  lf["lfCharSet"] = lfCharSet;
  lf["lfOutPrecision"] = lfOutPrecision;
  lf["lfClipPrecision"] = lfClipPrecision;
  lf["lfQuality"] = lfQuality;
  lf["lfPitchAndFamily"] = lfPitchAndFamily;
  lf["lfFaceName"] = lfFaceName;
  v["lf"] = lf;
  v["Color"] = ColorToJson(Color);
  return v;
}

// A missing member reads as 0 or empty and replaces the default of a new cFont. Callers that want
// to keep a default must test for the font member first, as the section constructor does.
cFont cFont::FromJson(const Json::Value& v) {
  cFont f;
  const Json::Value lf = v.isObject() ? pf::json::Member(v, "lf") : Json::Value();
  // Keeps the low eight bits only, so 257 reads as 1.
  auto byte = [&lf](const char* k) { return static_cast<unsigned char>(Int(lf, k) & 0xFF); };
  f.lfHeight = Int(lf, "lfHeight");
  f.lfWidth = Int(lf, "lfWidth");
  f.lfEscapement = Int(lf, "lfEscapement");
  f.lfOrientation = Int(lf, "lfOrientation");
  f.lfWeight = Int(lf, "lfWeight");
  f.lfItalic = byte("lfItalic");
  f.lfUnderline = byte("lfUnderline");
  f.lfStrikeOut = byte("lfStrikeOut");
  f.lfCharSet = byte("lfCharSet");
  f.lfOutPrecision = byte("lfOutPrecision");
  f.lfClipPrecision = byte("lfClipPrecision");
  f.lfQuality = byte("lfQuality");
  f.lfPitchAndFamily = byte("lfPitchAndFamily");
  f.lfFaceName = CutUtf8(Str(lf, "lfFaceName"), 31);
  f.Color = v.isObject() ? ColorFromJson(pf::json::Member(v, "Color")) : 0;
  return f;
}

// Splits the colour into two 16-bit halves, so 0xC0C0C0 becomes H 192 and L 49344; ColorFromJson
// joins them as 192 * 65536 + 49344.
Json::Value ColorToJson(unsigned c) {
  Json::Value v(Json::objectValue);
  v["H"] = Json::UInt(c >> 16);
  v["L"] = Json::UInt(c & 0xFFFF);
  return v;
}

unsigned ColorFromJson(const Json::Value& v) {
  if (!v.isObject()) return 0;
  return UInt(v, "H") * 65536u + UInt(v, "L");
}

// Letters repeat after 26 with a number added: 0 gives A, 25 gives Z, 26 gives A1 and 52 gives A2.
// A negative index counts as 0.
std::string MatchLetter(int index) {
  if (index < 0) index = 0;
  std::string s(1, static_cast<char>('A' + index % 26));
  if (index >= 26) s += std::to_string(index / 26);
  return s;
}

std::string NewIdeCode() { return CDateBise::newGUID(); }

// ---- CBox ----

CBox::CBox(const std::string& name) : objname(name) {}

// A value that is not an object leaves the members at their defaults. Otherwise the whole subtree
// is loaded here, since each child's constructor reads its own sons in turn.
CBox::CBox(const Json::Value& v) {
  if (v.isIntegral() && pf::json::AsInt64(v, 1) == 0) return;
  if (!v.isObject()) return;
  objname = Str(v, "objname");
  const Json::Value r = pf::json::Member(v, "Rect");
  if (r.isObject()) {
    // Boxes nest and add their parents' corners while drawing; a stored
    // corner far outside any page would overflow those sums.
    auto coord = [&r](const char* key) {
      const Json::Value& m = pf::json::Member(r, key);
      const int64_t at = m.isIntegral() ? pf::json::AsInt64(m, 0) : 0;
      return static_cast<int>(std::clamp<int64_t>(at, -kMaxStoredCoord, kMaxStoredCoord));
    };
    Rect.left = coord("left");
    Rect.top = coord("top");
    Rect.right = coord("right");
    Rect.bottom = coord("bottom");
  } else {
    Rect = BRect{0, 0, 0, 0};
  }
  // BaseJson leaves a colour of 0 out, so a missing member has to read as 0.
  BkColor = Has(v, "BkColor") ? ColorFromJson(pf::json::Member(v, "BkColor")) : 0;
  Color = Has(v, "Color") ? ColorFromJson(pf::json::Member(v, "Color")) : 0;
  iType = Int(v, "iType");
  iWidth = UInt(v, "iWidth");
  ifillet = Int(v, "ifillet");
  iPenStyle = Int(v, "iPenStyle");
  const Json::Value sons = pf::json::Member(v, "SonBox");
  if (!sons.isArray()) return;
  for (const Json::Value& e : sons) {
    // These names must match the CLASS values that the ToJson methods write. A son with another
    // name is skipped, which includes the CBox_Txt entries stored under a match.
    const std::string cls = e.isObject() ? Str(e, "CLASS") : "";
    CObject* child = nullptr;
    if (cls == "CBox") child = new CBox(e);
    else if (cls == "CEliminateBox") child = new CEliminateBox(e);
    else if (cls == "CDefeatBox") child = new CDefeatBox(e);
    else if (cls == "CDoDefeatBox") child = new CDoDefeatBox(e);
    else if (cls == "CDiskBox") child = new CDiskBox(e);
    if (child) AddChild(child);
  }
}

// The box owns its children, so each must come from new and sit in one SonBox only.
CBox::~CBox() {
  for (CObject* c : SonBox) delete c;
}


// Takes ownership of the child; only null is refused. Order matters to the callers: Matches
// returns matches in the order they were added, and HitTest asks the last child first.
bool CBox::AddChild(CObject* child) {
  if (!child) return false;
  if (auto* b = dynamic_cast<CBox*>(child)) b->pParent = this;
  SonBox.push_back(child);
  if (auto* l = dynamic_cast<cConnLine*>(child)) {
    // A connecting line is not a CBox and has no pParent set here; it gets its container before
    // Route is called.
    l->pContainer = this;
    l->Route();
  }
  return true;
}

// Turns relative corners into absolute ones from the top down: a child whose left is 20, in a box
// whose absolute left is 100, ends up at 120. Call it on the root of what moved, with the corner
// of that root's own parent.
void CBox::SetAbsRects(int dx, int dy) {
  rcAbs = BRect{Rect.left + dx, Rect.top + dy, Rect.right + dx, Rect.bottom + dy};
  for (auto it = SonBox.rbegin(); it != SonBox.rend(); ++it)
    if (auto* b = dynamic_cast<CBox*>(*it)) b->SetAbsRects(rcAbs.left, rcAbs.top);
}

// Returns the deepest box at the point that the mode allows, or null. A child is only asked when
// the point lies inside its parent, so the part of a child that sticks out cannot be hit. rcAbs is
// refreshed only for the boxes visited on the way.
CBox* CBox::HitTest(int x, int y, int dx, int dy, bool pageMode) {
  rcAbs = BRect{Rect.left + dx, Rect.top + dy, Rect.right + dx, Rect.bottom + dy};
  if (!rcAbs.Contains(x, y)) return nullptr;
  // Page mode accepts only boxes with 0x08, which pages carry; the other mode accepts 0x01 or
  // 0x10. The box itself is kept as a fallback, because a hit in a child goes before it.
  CBox* candidate = (pageMode ? (flags & 0x08) : (flags & 0x11)) ? this : nullptr;
  for (auto it = SonBox.rbegin(); it != SonBox.rend(); ++it)
    if (auto* b = dynamic_cast<CBox*>(*it))
      if (CBox* hit = b->HitTest(x, y, rcAbs.left, rcAbs.top, pageMode)) return hit;
  return candidate;
}

// The extent runs from the box's own corner to the farthest right and bottom edge of its child
// boxes, never below 0; lines do not count. The result tells whether the stored extent changed.
bool CBox::MeasureContent() {
  int cx = 0, cy = 0;
  for (CBox* b : BoxChildren()) {
    cx = std::max(cx, b->Rect.right);
    cy = std::max(cy, b->Rect.bottom);
  }
  const bool changed = cx != cxContent || cy != cyContent;
  cxContent = cx;
  cyContent = cy;
  return changed;
}

std::vector<CBox*> CBox::BoxChildren() const {
  std::vector<CBox*> out;
  for (CObject* c : SonBox)
    if (auto* b = dynamic_cast<CBox*>(c)) out.push_back(b);
  return out;
}

// Writes the part common to all boxes; cls becomes CLASS, which derived section classes overwrite
// afterwards. Although const, it changes child sections and the shared index while saving them.
Json::Value CBox::BaseJson(const char* cls) const {
  Json::Value v(Json::objectValue);
  v["CLASS"] = cls;
  v["objname"] = objname;
  Json::Value r(Json::objectValue);
  r["left"] = Rect.left;
  r["top"] = Rect.top;
  r["right"] = Rect.right;
  r["bottom"] = Rect.bottom;
  v["Rect"] = r;
  if (BkColor != 0) v["BkColor"] = ColorToJson(BkColor);
  if (Color != 0) v["Color"] = ColorToJson(Color);
  // Stored unsigned, so a negative value appears as a large number and Int restores the sign when
  // it is read.
  v["iType"] = Json::UInt(static_cast<unsigned>(iType));
  v["iWidth"] = Json::UInt(iWidth);
  v["ifillet"] = Json::UInt(static_cast<unsigned>(ifillet));
  v["iPenStyle"] = Json::UInt(static_cast<unsigned>(iPenStyle));
  if (!SonBox.empty() && !bNoStoreSons) {
    Json::Value sons(Json::arrayValue);
    // Only sections, matches and text boxes are written; lines and plain CBox children are left
    // out of the JSON.
    for (CObject* c : SonBox) {
      if (auto* s = dynamic_cast<CElminBox*>(c)) {
        sons.append(s->ToJson());
        // Hands the index down just before the record is written. With a null pDataIndex,
        // WriteIndexRecord does nothing and the section is still saved.
        s->pDataIndex = pDataIndex;
        s->WriteIndexRecord();
      } else if (auto* d = dynamic_cast<CDiskBox*>(c)) {
        sons.append(d->ToJson());
      } else if (auto* t = dynamic_cast<CBox_Txt*>(c)) {
        sons.append(t->ToJson());
      }
    }
    v["SonBox"] = sons;
  }
  return v;
}

Json::Value CBox::ToJson() const { return BaseJson("CBox"); }

// ---- text boxes ----

CBox_Txt::CBox_Txt(const std::string& text) : CBox(text), szString(text) {}

Json::Value CBox_Txt::ToJson() const {
  Json::Value v = BaseJson("CBox_Txt");
  v["Font"] = Font.ToJson();
  v["szString"] = szString;
  v["lMode"] = lMode;
  v["lHori"] = lHori;
  v["lVert"] = lVert;
  return v;
}

CRoundsBox::CRoundsBox(int roundIndex, int sectionRound)
    : CBox_Txt("RoundsBox"), SectionRound(sectionRound), RoundIndex(roundIndex) {
  // roundIndex counts from 0 while the text counts from 1, so index 0 shows round 1.
  szString = "第" + std::to_string(roundIndex + 1) + "轮";
  flags = 0x01;
}

// ---- sections ----

CElminBox::CElminBox(const std::string& name, BracketDataSlot* slot) : CBox(name), pDataSlot(slot) {
  flags = 0x07;
  // Keeps BaseJson from writing the matches, so a saved section carries only its own settings and
  // the index record.
  bNoStoreSons = 1;
  // In Windows font terms a negative height is the character height without internal leading, and
  // 700 is bold.
  TitleFont.lfHeight = -21;
  TitleFont.lfWeight = 700;
  playStyle.promotionFont.lfWeight = 700;
}

// Restores the identity and style of a section, but no rounds; playSum is written by SectionJson
// and not read back here. Fonts are replaced only when present, so that a missing one keeps its
// default.
CElminBox::CElminBox(const Json::Value& v) : CBox(v) {
  flags = 0x07;
  bNoStoreSons = 1;
  IdeCode = Str(v, "IdeCode");
  if (Has(v, "isSonObj")) isSonObj = Int(v, "isSonObj", 1);
  if (Has(v, "isDele")) isDele = Int(v, "isDele");
  if (Has(v, "isShowBsCode")) isShowBsCode = Int(v, "isShowBsCode", 1);
  if (Has(v, "TitleFont")) TitleFont = cFont::FromJson(pf::json::Member(v, "TitleFont"));
  const Json::Value rs = pf::json::Member(v, "RoundStyle");
  RoundStyle.LineColor = 0xC0C0C0;
  if (rs.isObject()) {
    if (Has(rs, "Font")) RoundStyle.Font = cFont::FromJson(pf::json::Member(rs, "Font"));
    if (Has(rs, "LineColor")) RoundStyle.LineColor = ColorFromJson(pf::json::Member(rs, "LineColor"));
  }
  auto readStyle = [](const Json::Value& o, cFont& font, cFont* promo, unsigned& color, int& width) {
    // Colour and width are reset before the object check, so a missing style gives black and a
    // width of 1, while its fonts stay as they were.
    color = 0;
    width = 1;
    if (!o.isObject()) return;
    if (Has(o, "Font")) font = cFont::FromJson(pf::json::Member(o, "Font"));
    if (promo && Has(o, "promotionFont")) *promo = cFont::FromJson(pf::json::Member(o, "promotionFont"));
    if (Has(o, "LineColor")) color = ColorFromJson(pf::json::Member(o, "LineColor"));
    if (Has(o, "LineWidth")) width = Int(o, "LineWidth", 1);
  };
  readStyle(pf::json::Member(v, "playStyle"), playStyle.Font, &playStyle.promotionFont, playStyle.LineColor, playStyle.LineWidth);
  readStyle(pf::json::Member(v, "ThStyle"), ThStyle.Font, nullptr, ThStyle.LineColor, ThStyle.LineWidth);
  const Json::Value line = pf::json::Member(v, "Line");
  Line.Color = 0;
  Line.Width = 1;
  if (line.isObject()) {
    if (Has(line, "Color")) Line.Color = ColorFromJson(pf::json::Member(line, "Color"));
    if (Has(line, "Width")) Line.Width = Int(line, "Width", 1);
  }
}

// Deletes the round records only; the matches they point to are children and go with SonBox in the
// base destructor.
CElminBox::~CElminBox() {
  for (RoundsMis* r : RoundsList) delete r;
}

void CElminBox::SectionJson(Json::Value& v) const {
  v["playSum"] = Json::UInt(static_cast<unsigned>(playSum));
  v["IdeCode"] = IdeCode;
  v["isSonObj"] = isSonObj;
  v["isDele"] = isDele;
  v["isShowBsCode"] = isShowBsCode;
  v["TitleFont"] = TitleFont.ToJson();
  Json::Value rs(Json::objectValue);
  rs["Font"] = RoundStyle.Font.ToJson();
  rs["LineColor"] = ColorToJson(RoundStyle.LineColor);
  v["RoundStyle"] = rs;
  Json::Value ps(Json::objectValue);
  ps["Font"] = playStyle.Font.ToJson();
  ps["promotionFont"] = playStyle.promotionFont.ToJson();
  ps["LineColor"] = ColorToJson(playStyle.LineColor);
  ps["LineWidth"] = playStyle.LineWidth;
  v["playStyle"] = ps;
  Json::Value th(Json::objectValue);
  th["Font"] = ThStyle.Font.ToJson();
  th["LineColor"] = ColorToJson(ThStyle.LineColor);
  th["LineWidth"] = ThStyle.LineWidth;
  v["ThStyle"] = th;
  Json::Value line(Json::objectValue);
  line["Color"] = ColorToJson(Line.Color);
  line["Width"] = Line.Width;
  v["Line"] = line;
}

Json::Value CElminBox::ToJson() const {
  Json::Value v = BaseJson("CElminBox");
  SectionJson(v);
  return v;
}

// Rounds of different sections that share an absolute round number are gathered in one entry of
// the slot, so r->round must be set before this call. The slot holds bare pointers; the section
// keeps ownership.
void CElminBox::RegisterRound(RoundsMis* r) {
  if (!pDataSlot || !r) return;
  for (RoundsDat& d : pDataSlot->rounds)
    if (d.round == r->round) {
      d.MisList.push_back(r);
      return;
    }
  pDataSlot->rounds.push_back(RoundsDat{r->round, {r}});
}

std::vector<CDiskBox*> CElminBox::Matches() const {
  std::vector<CDiskBox*> out;
  for (CObject* c : SonBox)
    if (auto* d = dynamic_cast<CDiskBox*>(c)) out.push_back(d);
  return out;
}

// The index counts from 0 within this section, unlike RoundsMis::round, which includes StartRound.
RoundsMis* CElminBox::RoundByIndex(int index) const {
  for (RoundsMis* r : RoundsList)
    if (r->index == index) return r;
  return nullptr;
}

CEliminateBox::CEliminateBox(const std::string& name, BracketDataSlot* slot, int style, int seal)
    : CElminBox(name, slot), Style(style), Seal(seal) {}

CEliminateBox::CEliminateBox(const Json::Value& v) : CElminBox(v) {
  Style = Int(v, "Style");
  Seal = Int(v, "Seal");
  IdeCode = Str(v, "IdeCode");
}

Json::Value CEliminateBox::ToJson() const {
  Json::Value v = CElminBox::ToJson();
  // Replaces the CElminBox name from the base call; the loading constructor has no case for that
  // name and would drop the section.
  v["CLASS"] = "CEliminateBox";
  v["Style"] = Style;
  v["Seal"] = Seal;
  return v;
}

void CEliminateBox::WriteIndexRecord() const {
  if (!pDataIndex) return;
  Json::Value r(Json::objectValue);
  r["IdeCode"] = IdeCode;
  r["playSum"] = Json::UInt(static_cast<unsigned>(playSum));
  // Only a section with a parent names it and the round it grew from. The record is keyed by
  // Serial, so two sections with the same serial would share one entry.
  if (pParentBox) {
    r["ObjBox_IdeCode"] = pParentBox->IdeCode;
    r["ObjRounds"] = ParentRound;
    r["StartRound"] = Json::UInt(static_cast<unsigned>(StartRound));
  }
  (*pDataIndex)[Serial] = r;
}

CDefeatBox::CDefeatBox(const std::string& name, BracketDataSlot* slot, int style, int type)
    : CElminBox(name, slot), Style(style), iType(type) {}

CDefeatBox::CDefeatBox(const Json::Value& v) : CElminBox(v) {
  Style = Int(v, "Style");
  if (Has(v, "iType")) iType = Int(v, "iType");
}

Json::Value CDefeatBox::ToJson() const {
  Json::Value v = CElminBox::ToJson();
  v["CLASS"] = "CDefeatBox";
  v["Style"] = Style;
  v["playSum"] = Json::UInt(static_cast<unsigned>(playSum));
  // This class has an iType of its own beside the one in CBox, and its value overwrites the one
  // BaseJson put under the same key.
  v["iType"] = iType;
  return v;
}

void CDefeatBox::WriteIndexRecord() const {
  if (!pDataIndex) return;
  Json::Value r(Json::objectValue);
  r["IdeCode"] = IdeCode;
  r["playSum"] = Json::UInt(static_cast<unsigned>(playSum));
  if (pParentBox) r["ObjBox_IdeCode"] = pParentBox->IdeCode;
  (*pDataIndex)[Serial] = r;
}

CDoDefeatBox::CDoDefeatBox(const std::string& name, BracketDataSlot* slot, unsigned char type)
    : CElminBox(name, slot), DoDeType(type) {}

CDoDefeatBox::CDoDefeatBox(const Json::Value& v) : CElminBox(v) {
  if (Has(v, "DoDeType")) DoDeType = static_cast<unsigned char>(Int(v, "DoDeType"));
}

Json::Value CDoDefeatBox::ToJson() const {
  Json::Value v = CElminBox::ToJson();
  v["CLASS"] = "CDoDefeatBox";
  v["DoDeType"] = DoDeType;
  return v;
}

void CDoDefeatBox::WriteIndexRecord() const {
  if (!pDataIndex) return;
  Json::Value r(Json::objectValue);
  r["IdeCode"] = IdeCode;
  r["playSum"] = Json::UInt(static_cast<unsigned>(playSum));
  // Links to the two feeding sections are stored by IdeCode, since pointers mean nothing after a
  // reload.
  if (pWinners) r["ElBox_IdeCode"] = pWinners->IdeCode;
  if (pLosers) r["DeBox_IdeCode"] = pLosers->IdeCode;
  (*pDataIndex)[DoDeSerial] = r;
}

CPageBox::CPageBox(const std::string& name) : CBox(name) { flags = 0x09; }

CPageBox::CPageBox(const Json::Value& v) : CBox(v) {
  flags = 0x09;
  dmOrientation = static_cast<short>(Int(v, "dmOrientation"));
}

Json::Value CPageBox::ToJson() const {
  Json::Value v = BaseJson("CPageBox");
  v["dmOrientation"] = dmOrientation;
  return v;
}

// ---- match boxes ----

void CDiskBox::MakeTexts(const std::string& label, const std::string& slot0, const std::string& slot1) {
  // The three members are shortcuts to boxes that AddChild puts under SonBox, which owns them.
  // Call it once per match, or a second set of texts is added.
  playtx_0 = new CBox_Txt(slot0);
  playtx_1 = new CBox_Txt(slot1);
  Thtx = new CBox_Txt(label);
  for (CBox_Txt* t : {playtx_0, playtx_1, Thtx}) {
    t->objname = "Box_txt";
    t->iWidth = 1;
  }
  Thtx->lMode = 1;
  AddChild(playtx_0);
  AddChild(playtx_1);
  AddChild(Thtx);
}

CDiskBox::CDiskBox(const std::string& name, const std::string& label, const std::string& slot0,
                   const std::string& slot1, unsigned char tStyle, int seal)
    : CBox(name), TStyle(tStyle), Seal(seal) {
  flags = 0x01;
  MakeTexts(label, slot0, slot1);
}

CDiskBox::CDiskBox(const Json::Value& v) : CBox(v) {
  // The stored text boxes were skipped by the base reader; they are made anew.
  flags = 0x01;
  // The texts must exist before the members below are read, because those write straight through
  // the three pointers. The placeholder stays wherever the JSON has no text.
  MakeTexts("Box_txt", "Box_txt", "Box_txt");
  TStyle = static_cast<unsigned char>(Int(v, "TStyle") & 0xFF);
  Seal = Int(v, "Seal");
  Rounds = static_cast<int>(UInt(v, "Rounds"));
  on = static_cast<int>(UInt(v, "on"));
  if (Has(v, "playtx_0")) playtx_0->szString = Str(v, "playtx_0");
  if (Has(v, "playtx_1")) playtx_1->szString = Str(v, "playtx_1");
  if (Has(v, "Thtx")) Thtx->szString = Str(v, "Thtx");
  if (Has(v, "Ranking")) Ranking = Int(v, "Ranking");
  if (Has(v, "Bepeat")) Bepeat = Int(v, "Bepeat");
}

Json::Value CDiskBox::ToJson() const {
  Json::Value v = BaseJson("CDiskBox");
  v["TStyle"] = TStyle;
  v["Seal"] = Seal;
  v["Rounds"] = Rounds;
  v["on"] = Json::UInt(static_cast<unsigned>(on));
  v["playtx_0"] = playtx_0 ? playtx_0->szString : "";
  v["playtx_1"] = playtx_1 ? playtx_1->szString : "";
  v["Thtx"] = Thtx ? Thtx->szString : "";
  v["Ranking"] = Ranking;
  return v;
}

// Index 1 sets where the loser goes, any other value where the winner goes. Only this forward link
// is set; the caller fills the target's pSource to match.
int CDiskBox::SetLink(CDiskBox* target, int index) {
  if (index == 1) {
    pLoseTo = target;
    return 1;
  }
  pWinTo = target;
  return 0;
}

void CDiskBox::SetSlotEdit(bool on) {
  // Bit 0x10 lets HitTest return the slot text itself; without an accepted flag on the text, the
  // click falls to the match around it.
  for (CBox_Txt* t : {playtx_0, playtx_1})
    if (t) t->flags = static_cast<unsigned char>(on ? (t->flags | 0x10) : (t->flags & ~0x10));
  bMark = on ? 1 : 0;
}

CElminBox* CDiskBox::Section() const { return dynamic_cast<CElminBox*>(pParent); }

// Looks at the target's pSource rather than at pWinTo and pLoseTo, and gives slot 0 or 1, or -1
// when this match feeds neither.
int CDiskBox::FeedsSlot(const CDiskBox* target) const {
  if (!target) return -1;
  if (target->pSource[0] == this) return 0;
  if (target->pSource[1] == this) return 1;
  return -1;
}

// Round and match both count from 1. Match 3 takes two steps from pFirst; a number past the end of
// the round runs into null, and one below 1 is turned into null at the end.
CDiskBox* FindRoundMatch(const CElminBox* section, int round, int match) {
  if (!section) return nullptr;
  RoundsMis* r = section->RoundByIndex(round - 1);
  if (!r) return nullptr;
  CDiskBox* d = r->pFirst;
  for (int i = 1; d && i < match; ++i) d = d->pNextInRound;
  return match >= 1 ? d : nullptr;
}

// Searches direct children only and returns the first section with that code.
CElminBox* FindSectionByIdeCode(CBox* page, const std::string& ide) {
  if (!page) return nullptr;
  for (CObject* c : page->SonBox)
    if (auto* s = dynamic_cast<CElminBox*>(c))
      if (s->IdeCode == ide) return s;
  return nullptr;
}
