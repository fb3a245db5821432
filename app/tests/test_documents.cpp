// The five printed forms of the attachments menu: each is copied from the
// program's forms into the data folder and opened from there, a word
// processor reads its title, and a form that is missing or that nothing opens
// is said in a message.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "commands.h"
#include "eventsetup/SelectionHooks.h"
#include "outbar_view.h"
#include "platform/folders.h"
#include "platform/strings.h"
#include "converted_text.h"
#include "test_support.h"

namespace fs = std::filesystem;

namespace {

struct Form {
  int id;
  const char* title;
  const char* inside;  // a line further in, so that more than the title was read
  int pages;           // as a word processor lays it out on A4
};

const Form kForms[] = {
    {ID_DOC_SCORESHEET, "棋类对局记录纸", "黑方签名", 2},
    {ID_DOC_INVITATION, "比赛邀请协议书", "第十条其他", 2},
    {ID_DOC_SPORTSMANSHIP, "体育道德风尚奖评比条件及办法", "体育道德风尚奖推荐表", 2},
    {ID_DOC_PROTEST, "抗议申请表", "仲裁委员会裁决", 1},
    {ID_DOC_CEREMONY, "开闭幕式程序", "运动员代表宣誓", 1},
};

class Documents : public ::testing::Test {
 protected:
  void SetUp() override { pf::test::Ui()->Clear(); }
  void TearDown() override {
    es::SetShellHook(nullptr);
    unsetenv("TAVRIX_PROGRAM_DIR");
  }
};

TEST_F(Documents, EachFormIsCopiedToTheDataFolderOpenedAndReadable) {
  std::vector<std::string> opened;
  es::SetShellHook([&](const std::string& verb, const std::string& target) {
    if (verb == "open") opened.push_back(target);
    return true;
  });
  for (const Form& f : kForms) {
    const std::string path = pf::JoinPath(GetDocumentsDir(), COutbarView::DocumentFile(f.id));
    fs::remove(path);
    opened.clear();
    ASSERT_TRUE(COutbarView::OpenDocument(f.id)) << f.title << ": " << pf::test::Ui()->LastText();
    EXPECT_EQ(opened, std::vector<std::string>{path});
    ASSERT_TRUE(pf::FileExists(path)) << path;
    // The organiser's own changes stay: a second open copies nothing over.
    pf::WriteFileAtomic(path, "{\\rtf1\\ansi changed}");
    ASSERT_TRUE(COutbarView::OpenDocument(f.id));
    std::string now;
    pf::ReadWholeFile(path, now);
    EXPECT_EQ(now, "{\\rtf1\\ansi changed}");
    fs::remove(path);
  }
  EXPECT_EQ(pf::test::Ui()->Count(), 0u);

  if (!pf::test::HaveSoffice()) GTEST_SKIP() << "soffice is not installed: the conversion check is skipped";
  for (const Form& f : kForms) {
    const std::string shipped = pf::JoinPath(GetProgramDir(), COutbarView::DocumentFile(f.id));
    const std::string pdf = pf::test::ConvertedPdf(shipped);
    ASSERT_FALSE(pdf.empty()) << "conversion failed: " << shipped;
    std::string text;
    for (char c : pf::test::ToolOutput("pdftotext -enc UTF-8 '" + pdf + "' -"))
      if (c != ' ' && c != '\t' && c != '\n' && c != '\r' && c != '\f') text += c;
    EXPECT_EQ(text.rfind(f.title, 0), 0u) << text.substr(0, 200);
    EXPECT_NE(text.find(f.inside), std::string::npos) << f.title;
    // No line of a one-page form runs onto a second sheet.
    const std::string info = pf::test::ToolOutput("pdfinfo '" + pdf + "'");
    const size_t at = info.find("Pages:");
    ASSERT_NE(at, std::string::npos) << info;
    EXPECT_EQ(std::atoi(info.c_str() + at + 6), f.pages) << f.title;
    // The attachments menu names each form as the form names itself.
    std::string label = COutbarView::Label(f.id).toStdString();
    for (size_t p = label.find("、"); p != std::string::npos; p = label.find("、")) label.erase(p, std::string("、").size());
    EXPECT_EQ(std::string(f.title).rfind(label, 0), 0u) << label << " / " << f.title;
  }
}

TEST_F(Documents, AMissingFormOrNoViewerIsSaid) {
  const std::string path = pf::JoinPath(GetDocumentsDir(), COutbarView::DocumentFile(ID_DOC_PROTEST));
  fs::remove(path);
  bool asked = false;
  es::SetShellHook([&](const std::string&, const std::string&) {
    asked = true;
    return false;
  });
  // A program folder without the forms.
  setenv("TAVRIX_PROGRAM_DIR", pf::test::MakeTempDir("noforms").c_str(), 1);
  EXPECT_FALSE(COutbarView::OpenDocument(ID_DOC_PROTEST));
  EXPECT_FALSE(asked);
  bool named = false;
  for (const auto& m : pf::test::Ui()->Messages()) named = named || m.text.find(path) != std::string::npos;
  EXPECT_TRUE(named) << pf::test::Ui()->LastText();
  unsetenv("TAVRIX_PROGRAM_DIR");
  // The form is there but nothing opens it.
  pf::test::Ui()->Clear();
  EXPECT_FALSE(COutbarView::OpenDocument(ID_DOC_PROTEST));
  EXPECT_TRUE(asked);
  EXPECT_EQ(pf::test::Ui()->Count(), 1u);
  EXPECT_NE(pf::test::Ui()->LastText().find(path), std::string::npos);
}

}  // namespace
