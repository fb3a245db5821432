// Desk skins: reading the INI file and its images.
#include <QFile>

#include "pairboard/ArrangPlay.h"
#include "pairboard/BoardImages.h"
#include "platform/folders.h"
#include "platform/format.h"
#include "platform/profile.h"

namespace {

// Values of a skin are read as texts of at most 128 characters and turned
// into integers; a missing key gives the default, garbage gives 0.
class SkinReader {
 public:
  explicit SkinReader(const std::string& path) { file_.Load(path); }
  // The default is turned into text and parsed back, so a default and a value from the file take
  // the same path through ProfileAtoi. The 129 leaves room for 128 characters and a terminator.
  int Int(const std::string& section, const std::string& key, int def) const {
    return pf::ProfileAtoi(file_.Get(section, key, std::to_string(def), 129));
  }
  std::string Text(const std::string& section, const std::string& key, const std::string& def) const {
    return file_.Get(section, key, def, 129);
  }
  // Four keys packed, first key most significant, into one ARGB value.
  QRgb Colour(const std::string& section, const std::string& prefix, int r, int g, int b, int p) const {
    // Each part has its own key and its own default, so a skin may set one part and leave the
    // other three alone.
    return Pack(Int(section, prefix + "_R", r), Int(section, prefix + "_G", g), Int(section, prefix + "_B", b),
                Int(section, prefix + "_p", p));
  }
  // Each part is cut to its low 8 bits rather than clamped: 256 becomes 0 and -1 becomes 255. The
  // parts 255, 0, 128, 255 give 0xFF0080FF.
  static QRgb Pack(int a, int b, int c, int d) {
    return (QRgb(a & 0xFF) << 24) | (QRgb(b & 0xFF) << 16) | (QRgb(c & 0xFF) << 8) | QRgb(d & 0xFF);
  }
  // The deal strip's colours are read as integers and have no fourth key.
  int ProfileInt(const std::string& section, const std::string& key, int def) const {
    return file_.GetInt(section, key, def);
  }

 private:
  pf::ProfileFile file_;
};

std::string ImgPath(const std::string& name) { return GetProgramDir() + "/img/" + name; }

// A picture of the img folder; a missing file leaves it empty.
QImage LoadImg(const std::string& path) { return pb::BoardImage(path); }

// Filled by position from brace lists, so the order of the fields matters: {48, 40, 100, 60, 15,
// 255, 0, 255, 0} is left 48, top 40, right 100, bottom 60, size 15 and then the four colour
// parts.
struct TextDefaults {
  int left, top, right, bottom, size;
  int r, g, b, p;
};

// The keys are built from the name: "Integral" reads Integral_left, but the colours have no
// underscore before the word, as in Integralcolor_R. The background default is the same for all
// texts and cannot be given through d.
TextBox ReadText(const SkinReader& s, const std::string& sec, const std::string& name, const TextDefaults& d) {
  TextBox t;
  t.left = s.Int(sec, name + "_left", d.left);
  t.top = s.Int(sec, name + "_top", d.top);
  t.right = s.Int(sec, name + "_right", d.right);
  t.bottom = s.Int(sec, name + "_bottom", d.bottom);
  t.FontSize = s.Int(sec, name + "_FontSize", d.size);
  t.color = s.Colour(sec, name + "color", d.r, d.g, d.b, d.p);
  t.Bkcolor = s.Colour(sec, name + "Bkcolor", 255, 0, 128, 255);
  t.Snip = static_cast<unsigned char>(s.Int(sec, name + "_Snip", 0));
  return t;
}

// The defaults come as left, top, right, bottom, not as a width and height: 10, 115, 30, 135 is a
// box 20 wide and 20 high.
SkinRect ReadRect(const SkinReader& s, const std::string& sec, const std::string& name, int l, int t, int r,
                  int b) {
  SkinRect x;
  x.left = s.Int(sec, name + "_left", l);
  x.top = s.Int(sec, name + "_top", t);
  x.right = s.Int(sec, name + "_right", r);
  x.bottom = s.Int(sec, name + "_bottom", b);
  return x;
}

// Unlike ReadRect, the last two defaults are a width and a height. The key spelling _FilseImage is
// what the INI files are searched for, so changing it here would make skins fall back to the
// default picture.
ImageBox ReadButton(const SkinReader& s, const std::string& sec, const std::string& name, const char* file,
                    int x, int y, int w, int h) {
  ImageBox box;
  box.path = ImgPath(s.Text(sec, name + "_FilseImage", file));
  box.x = s.Int(sec, name + "_x", x);
  box.y = s.Int(sec, name + "_y", y);
  box.width = static_cast<unsigned short>(s.Int(sec, name + "_Width", w));
  box.height = static_cast<unsigned short>(s.Int(sec, name + "_Height", h));
  box.image = LoadImg(box.path);
  return box;
}

struct FixedSpec {
  const char* name;
  int w, h;
};
// The names serve both as file names in the img folder and as the keys that Fixed() compares
// exactly, upper and lower case included.
constexpr FixedSpec kFixed[] = {
    {"Male.png", 50, 50},      {"Female.png", 50, 50},    {"Success.png", 20, 20},   {"Deuce.png", 20, 20},
    {"Lost.png", 20, 20},      {"exit.png", 20, 20},      {"exit1.png", 20, 20},     {"BlackChess.png", 8, 8},
    {"UpBlackChess.png", 8, 8}, {"DnBlackChess.png", 8, 8}, {"WhiteChess.png", 8, 8}, {"UpWhiteChess.png", 8, 8},
    {"DnWhiteChess.png", 8, 8}, {"UpDn.png", 8, 8},        {"Warn.png", 128, 128},   {"xhsum.png", 14, 14},
};

}  // namespace

// The order of the tests decides. BpType 5 fails the first three and ends at disk2.ini whatever
// the ToopType; disk_2.ini, with the underscore, is a different file.
std::string CArrangPlay::SkinFileFor(const fGroup* g) {
  const std::string dir = GetProgramDir();
  if (!g) return dir + "/img/disk1.ini";
  if (g->ToopType == 1 && g->BpType != 5 && g->BpType != 6) return dir + "/img/disk1.ini";
  // BpType 6 is taken here for every ToopType, so this test has to stand before the one for
  // ToopType 3.
  if ((g->ToopType == 2 && g->BpType != 5) || g->BpType == 6) return dir + "/img/disk_2.ini";
  if (g->ToopType == 3 && g->BpType != 5) return dir + "/img/pkdisk.ini";
  return dir + "/img/disk2.ini";
}

// Only the pictures are dropped; paths, positions and skinPath stay. BoardImage keeps its own
// shared copy of what it decoded, so the pixels may live on in that cache.
void CArrangPlay::FreeSkinImages() {
  deskBox.image = QImage();
  for (SeatLayout& s : seats) {
    s.ImagBox.image = QImage();
    s.Victory.image = QImage();
    s.Fail.image = QImage();
    s.Edit.image = QImage();
  }
  drawButton.image = QImage();
  for (SkinImage& f : fixed) f.image = QImage();
}

// framePath is used as it stands, without the img folder put before it. An empty path clears the
// frame.
void CArrangPlay::LoadFrameImage() {
  frameImage = framePath.empty() ? QImage() : LoadImg(framePath);
}

// Null means either an unknown name or a picture that did not load. The pointer leads into the
// fixed vector, so it must not be kept across a LoadSkin that rebuilds it.
const SkinImage* CArrangPlay::Fixed(const std::string& name) const {
  for (const SkinImage& f : fixed)
    if (f.name == name) return f.image.isNull() ? nullptr : &f;
  return nullptr;
}

void CArrangPlay::LoadSkin(const std::string& path) {
  // While skinPath still holds this path the call does nothing: an INI file changed meanwhile is
  // not read again, and pictures dropped by FreeSkinImages do not come back.
  if (path.empty() || path == skinPath) return;
  FreeSkinImages();
  skinPath = path;
  const SkinReader s(path);

  deskWidth = static_cast<unsigned short>(s.Int("VIEWDAT", "Width", 207));
  deskHeight = static_cast<unsigned short>(s.Int("VIEWDAT", "Height", 172));
  deskCount = 5;
  margin = 2;
  const fGroup* g = Group();
  // Without a group the condition is false and the desk gets two seats.
  seatCount = g && g->ToopType == 3 ? 4 : 2;

  deskBox = ImageBox();
  deskBox.path = ImgPath(s.Text("DeskLayout", "DeskeImag", "desk1.png"));
  // The desk picture takes the size of the desk from VIEWDAT, not the size of the image file.
  deskBox.width = deskWidth;
  deskBox.height = deskHeight;
  deskBox.image = LoadImg(deskBox.path);

  const std::string dn = "DeskLayout_Desk_on";
  DeskNumber.top = s.Int(dn, "rect_top", 0);
  DeskNumber.bottom = s.Int(dn, "rect_bottom", 40);
  DeskNumber.left = s.Int(dn, "rect_left", 0);
  DeskNumber.right = s.Int(dn, "rect_right", 202);
  // The font size follows from the height of the box and has no key of its own: the defaults 40
  // and 0 give 38.
  DeskNumber.FontSize = DeskNumber.bottom - DeskNumber.top - 2;
  DeskNumber.color = s.Colour(dn, "color", 255, 255, 255, 0);
  DeskNumber.Bkcolor = s.Colour(dn, "Bkcolor", 255, 0, 128, 255);
  DeskNumber.Snip = static_cast<unsigned char>(s.Int(dn, "Snip", 2));

  seats.clear();
  // Sections count from 1 while the vector counts from 0, so seats[0] comes from
  // DeskLayout_pPlay1. The defaults are the same for each seat; only the sections set them apart.
  for (int n = 1; n <= seatCount; ++n) {
    const std::string sec = pf::Format("DeskLayout_pPlay%d", n);
    SeatLayout l;
    l.ImagBox.path = ImgPath(s.Text(sec, "ImagBox_FilseImage", "tsBox.png"));
    l.ImagBox.width = static_cast<unsigned short>(s.Int(sec, "ImagBox_Width", 45));
    l.ImagBox.height = static_cast<unsigned short>(s.Int(sec, "ImagBox_Height", 45));
    l.ImagBox.x = s.Int(sec, "ImagBox_x", 6);
    l.ImagBox.y = s.Int(sec, "ImagBox_y", 39);
    l.ImagBox.image = LoadImg(l.ImagBox.path);
    l.Integral = ReadText(s, sec, "Integral", {48, 40, 100, 60, 15, 255, 0, 255, 0});
    l.Number = ReadText(s, sec, "Number", {48, 60, 100, 80, 15, 255, 255, 255, 255});
    l.Name = ReadText(s, sec, "Name", {6, 85, 100, 95, 12, 255, 255, 255, 255});
    l.Troop = ReadText(s, sec, "Troop", {6, 100, 100, 110, 12, 255, 255, 255, 255});
    l.Level = ReadText(s, sec, "Level", {6, 100, 100, 110, 12, 255, 255, 255, 255});
    l.Victory = ReadButton(s, sec, "VictoryButt", "sButt.png", 10, 137, 25, 25);
    l.Fail = ReadButton(s, sec, "FailButt", "fButt.png", 35, 137, 25, 25);
    l.Edit = ReadButton(s, sec, "EditButt", "EditButt.png", 60, 137, 25, 25);
    l.Rect.top = s.Int(sec, "Rect_top", 36);
    l.Rect.left = s.Int(sec, "Rect_left", 102);
    l.Rect.bottom = s.Int(sec, "Rect_bottom", 164);
    l.Rect.right = s.Int(sec, "Rect_right", 200);
    l.Score = ReadRect(s, sec, "Score", 10, 115, 30, 135);
    l.Order = ReadRect(s, sec, "Order", 30, 115, 103, 135);
    l.Series = ReadRect(s, sec, "Series", 10, 115, 30, 135);
    l.SeriesDx = ReadText(s, sec, "SeriesDx", {6, 85, 100, 95, 12, 255, 255, 255, 255});
    l.SeriesDh = ReadText(s, sec, "SeriesDh", {6, 85, 100, 95, 12, 255, 255, 255, 255});
    seats.push_back(std::move(l));
  }

  // This section uses bare keys such as "x", so ReadButton, which puts a name and an underscore
  // before each key, does not fit here.
  drawButton = ImageBox();
  drawButton.path = ImgPath(s.Text("DeskLayout_DeuceButt", "FilseImage", "bButt.png"));
  drawButton.width = static_cast<unsigned short>(s.Int("DeskLayout_DeuceButt", "Width", 25));
  drawButton.height = static_cast<unsigned short>(s.Int("DeskLayout_DeuceButt", "Height", 25));
  drawButton.x = s.Int("DeskLayout_DeuceButt", "x", 89);
  drawButton.y = s.Int("DeskLayout_DeuceButt", "y", 137);
  drawButton.image = LoadImg(drawButton.path);

  // Centred on the desk, then moved 20 to the left. With the default desk of 207 by 172, x is 79 /
  // 2 - 20 = 19 and y is 44 / 2 = 22.
  warnRect = QRect((deskWidth - 128) / 2 - 20, (deskHeight - 128) / 2, 128, 128);

  fixed.clear();
  for (const FixedSpec& f : kFixed) {
    SkinImage img;
    img.name = f.name;
    // The source rectangle is the listed size from the top left corner; the size of the loaded
    // file is not consulted.
    img.src = QRect(0, 0, f.w, f.h);
    img.path = ImgPath(f.name);
    img.image = LoadImg(img.path);
    fixed.push_back(std::move(img));
  }

  // Starting from a new strip keeps nothing of the previous skin. If bShow is missing or 0, the
  // other keys are not read.
  dealStrip = DealStrip();
  dealStrip.bShow = s.ProfileInt("RepeatScore", "bShow", 0) != 0;
  if (dealStrip.bShow) {
    dealStrip.left = s.ProfileInt("RepeatScore", "x", 0);
    dealStrip.top = s.ProfileInt("RepeatScore", "y", 0);
    // The file gives a width and height, the strip keeps edges, so left and top must be set first.
    dealStrip.right = dealStrip.left + s.ProfileInt("RepeatScore", "Width", 0);
    dealStrip.bottom = dealStrip.top + s.ProfileInt("RepeatScore", "Height", 0);
    // The fixed 0xC0 takes the place of the fourth key and lands in the lowest byte: the defaults
    // give 0xFFFFFFC0.
    dealStrip.color = SkinReader::Pack(s.ProfileInt("RepeatScore", "Color_R", 255),
                                       s.ProfileInt("RepeatScore", "Color_G", 255),
                                       s.ProfileInt("RepeatScore", "Color_B", 255), 0xC0);
    dealStrip.Bkcolor = SkinReader::Pack(s.ProfileInt("RepeatScore", "Bkcolor_R", 255),
                                         s.ProfileInt("RepeatScore", "Bkcolor_G", 255),
                                         s.ProfileInt("RepeatScore", "Bkcolor_B", 255), 0xC0);
  }
}
