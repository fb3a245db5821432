#pragma once
// A small competition in a data manager for the report tests, a Qt
// application, print hooks that record instead of showing, and readers of
// the data folder's templates.
#include <QApplication>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "matchedit/MainDataSever.h"
#include "platform/folders.h"
#include "platform/qt_translations.h"
#include "platform/report/report.h"
#include "platform/strings.h"
#include "converted_text.h"
#include "pdf_text.h"

namespace rptest {

inline QApplication& App() {
  static int argc = 1;
  static char arg0[] = "report_framework_tests";
  static char* argv[] = {arg0, nullptr};
  static QApplication* a = [] {
    auto* made = new QApplication(argc, argv);
    pf::InstallQtTranslations(made);
    return made;
  }();
  return *a;
}

// One open competition with one current group.
struct Competition {
  CMainDataSever dm;
  fGroup* g = nullptr;

  explicit Competition(const std::string& title = "全国象棋赛", const std::string& group = "男子组") {
    dm.pSysParameter = new SysParameter;
    dm.pSysParameter->title = title;
    g = new fGroup;
    g->id = 1;
    g->name = group;
    g->Bout = 7;
    dm.GroupHead = dm.GroupTail = g;
    dm.pSysParameter->pCurGroup = g;
    dm.ReportSavePath = GetDocumentsDir() + "/out";
  }

  player* AddPlayer(const std::string& name, const std::string& troop, int number) {
    auto* p = new player;
    p->id = number;
    p->name = name;
    p->troop = troop;
    p->number = number;
    LinkTail(dm.PlayerHead, dm.PlayerTail, p);
    return p;
  }
  void AddPlayers(int n) {
    for (int i = 1; i <= n; ++i) AddPlayer("选手" + std::to_string(i), "队" + std::to_string(i), i);
  }
  // A team record with `members` new players (who join the player list).
  player* AddTeam(const std::string& name, int number, int members) {
    auto* t = new player;
    t->iType = 1;
    t->name = name;
    t->number = number;
    for (int i = 1; i <= members; ++i) t->AppendMember(AddPlayer(name + "队员" + std::to_string(i), name, number * 10 + i));
    LinkTail(dm.TroopHead, dm.TroopTail, t);
    return t;
  }
};

// Print hooks that record what was asked for instead of showing a window.
struct PrintRecorder {
  int previews = 0, prints = 0;
  rpt::PrintHooks old;
  std::vector<size_t> recordsAtPreview;
  PrintRecorder() {
    rpt::PrintHooks h;
    h.preview = [this](rpt::Report& r) {
      ++previews;
      r.Generate();
      recordsAtPreview.push_back(r.GetDetailGrid()->GetRecordset()->RecordCount());
      return true;
    };
    h.print = [this](rpt::Report& r, bool) {
      ++prints;
      r.Generate();
      return true;
    };
    h.chooseExportFile = [](rpt::Report&, rpt::ExportOption&) { return true; };
    old = rpt::SetPrintHooks(h);
  }
  ~PrintRecorder() { rpt::SetPrintHooks(old); }
};

// The bytes of a file; empty when it cannot be read.
inline std::string FileBytes(const std::string& path) {
  std::string s;
  pf::ReadWholeFile(path, s);
  return s;
}

// The text of a PDF as pdftotext reads it.
inline std::string PdfText(const std::string& path) { return pf::test::PdfText(path, true); }

// The text of one page (from 1) of a PDF, and the number of its pages.
inline std::string PdfPageText(const std::string& path, int page) { return pf::test::PdfText(path, true, page); }
using pf::test::PdfPages;

// A report's pages as printed (its PDF) and as a word processor lays out its
// ODT (LibreOffice's PDF of the ODT, left out where LibreOffice is not
// installed): for each, the file read and the text of each of its pages,
// lines kept but spaces taken out (the word processor sets a space between
// Chinese and Latin letters and digits, pdftotext spaces table columns).
// `name` is the file name asked for (a report that names its own exports
// writes under that name instead).
struct ReadPages {
  std::string file;
  std::vector<std::string> pages;
};
inline std::vector<ReadPages> PdfAndOdtPages(rpt::Report& r, const std::string& name) {
  std::vector<ReadPages> out;
  for (int kind : {rpt::kExportPdf, rpt::kExportOdt}) {
    if (kind == rpt::kExportOdt && !pf::test::HaveSoffice()) break;
    if (!r.ExportDirect(kind, name) || r.LastExportFiles().empty()) {
      out.push_back({name + (kind == rpt::kExportPdf ? ".pdf" : ".odt"), {}});
      continue;
    }
    const std::string file = r.LastExportFiles().front();
    const std::string pdf = kind == rpt::kExportPdf ? file : pf::test::ConvertedPdf(file);
    ReadPages read{file, {}};
    for (int p = 1, n = pdf.empty() ? 0 : PdfPages(pdf); p <= n; ++p) {
      std::string text = PdfPageText(pdf, p);
      std::erase(text, ' ');
      read.pages.push_back(std::move(text));
    }
    out.push_back(std::move(read));
  }
  return out;
}

// Where a word of a PDF's first page lies across the page: the centre of its
// box as a share of the page width; -1 when it is not there.
inline double PdfWordCentre(const std::string& pdf, const std::string& word) {
  const std::string out = pf::test::ToolOutput("pdftotext -bbox -f 1 -l 1 '" + pdf + "' - 2>/dev/null");
  auto attr = [&](size_t from, const char* name) {
    const size_t p = out.find(std::string(name) + "=\"", from);
    return p == std::string::npos ? 0.0 : std::atof(out.c_str() + p + std::strlen(name) + 2);
  };
  const double width = attr(out.find("<page "), "width");
  const size_t w = out.find(">" + word + "</word>");
  if (w == std::string::npos || width <= 0) return -1;
  const size_t open = out.rfind("<word ", w);
  return (attr(open, "xMin") + attr(open, "xMax")) / 2 / width;
}

// The box of each word of one page (from 1) of a PDF as pdftotext places it,
// in points from the page's top left; a word met twice keeps its last box.
struct WordBox {
  double x0 = 0, y0 = 0, x1 = 0, y1 = 0;
};
inline std::map<std::string, WordBox> PdfWordBoxes(const std::string& pdf, int page) {
  const std::string bbox = pf::test::ToolOutput("pdftotext -f " + std::to_string(page) + " -l " +
                                                std::to_string(page) + " -bbox '" + pdf + "' - 2>/dev/null");
  std::map<std::string, WordBox> out;
  for (size_t at = bbox.find("<word "); at != std::string::npos; at = bbox.find("<word ", at + 1)) {
    WordBox b;
    if (std::sscanf(bbox.c_str() + at, "<word xMin=\"%lf\" yMin=\"%lf\" xMax=\"%lf\" yMax=\"%lf\"", &b.x0, &b.y0, &b.x1,
                    &b.y1) != 4)
      continue;
    const size_t open = bbox.find('>', at), close = bbox.find("</word>", at);
    if (open == std::string::npos || close == std::string::npos) break;
    out[bbox.substr(open + 1, close - open - 1)] = b;
  }
  return out;
}

// One entry of an xlsx (a zip) as unzip reads it.
inline std::string XlsxEntry(const std::string& xlsx, const std::string& entry) {
  return pf::test::ToolOutput("unzip -p '" + xlsx + "' '" + entry + "' 2>/dev/null");
}

// The cells of the first sheet of an xlsx: number cells as their value, text
// cells (shared strings) as their text, in sheet order.
struct XlsxCells {
  std::vector<std::string> numbers, texts;
};
inline XlsxCells ReadXlsxCells(const std::string& xlsx) {
  XlsxCells out;
  std::vector<std::string> shared;
  const std::string strings = XlsxEntry(xlsx, "xl/sharedStrings.xml");
  for (size_t p = strings.find("<t"); p != std::string::npos; p = strings.find("<t", p + 1)) {
    if (strings[p + 2] != '>' && strings[p + 2] != ' ') continue;
    const size_t b = strings.find('>', p) + 1, e = strings.find("</t>", b);
    shared.push_back(strings.substr(b, e - b));
  }
  const std::string sheet = XlsxEntry(xlsx, "xl/worksheets/sheet1.xml");
  for (size_t p = sheet.find("<c "); p != std::string::npos; p = sheet.find("<c ", p + 1)) {
    const size_t end = sheet.find('>', p);
    if (sheet[end - 1] == '/') continue;  // an empty cell
    const bool text = sheet.substr(p, end - p).find("t=\"s\"") != std::string::npos;
    const size_t v = sheet.find("<v>", end), ve = sheet.find("</v>", v);
    if (v == std::string::npos || v > sheet.find("</c>", end)) continue;
    const std::string value = sheet.substr(v + 3, ve - v - 3);
    if (text) {
      const size_t i = static_cast<size_t>(std::stoul(value));
      if (i < shared.size()) out.texts.push_back(shared[i]);
    } else {
      out.numbers.push_back(value);
    }
  }
  return out;
}

// True when a text reads as a plain decimal number ("12", "2.5", "-3").
inline bool LooksLikeNumber(const std::string& t) {
  size_t i = !t.empty() && t[0] == '-' ? 1 : 0, digits = 0, dots = 0;
  for (; i < t.size(); ++i) {
    if (t[i] == '.') ++dots;
    else if (t[i] >= '0' && t[i] <= '9') ++digits;
    else return false;
  }
  return digits > 0 && dots <= 1;
}

inline size_t CountOf(const std::string& hay, const std::string& needle) {
  size_t n = 0;
  for (size_t p = hay.find(needle); p != std::string::npos; p = hay.find(needle, p + needle.size())) ++n;
  return n;
}

// Restores the interface language when a test switched it.
struct LanguageGuard {
  pf::Lang old = pf::GetLanguage();
  ~LanguageGuard() { pf::SetLanguage(old); }
};

}  // namespace rptest
