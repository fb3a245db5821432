// Runs with a broken libcurl first on the library path (see CMakeLists): the
// program must still start, and every exchange must fail with the loader's
// reason instead of crashing.
#include <gtest/gtest.h>

#include <fstream>
#include <functional>

#include "netclient/curl_api.h"
#include "netclient/filetransfer.h"
#include "netclient/httpclient.h"
#include "platform/folders.h"
#include "test_support.h"

namespace {

const std::string kUrl = "http://127.0.0.1:9/f";

bool Mentions(const std::string& text) { return text.find(CURL_SONAME_UNDER_TEST) != std::string::npos; }

TEST(CurlMissing, LoaderReportsTheLibrary) {
  EXPECT_EQ(nc::Curl(), nullptr);
  EXPECT_TRUE(Mentions(nc::CurlLoadError())) << nc::CurlLoadError();
  EXPECT_TRUE(Mentions(nc::CurlErrorText(CURLE_OK)));
}

TEST(CurlMissing, EveryExchangeFailsWithTheReason) {
  const std::string dir = pf::test::MakeTempDir("nocurl");
  const std::string keep = dir + "/keep.txt";
  std::ofstream(keep) << "old";
  auto ui = pf::test::Ui();

  struct Case {
    const char* name;
    std::function<bool()> failed;  // the call's own failure result
    bool message;                  // a message box names the library
  };
  CHttpClient http;
  std::string text;
  const Case cases[] = {
      {"HttpGet", [&] { return http.HttpGet(kUrl.c_str(), "", text, 1000) == 1 && text.empty(); }, false},
      {"DownLoadFile", [&] {
         return http.DownLoadFile(kUrl.c_str(), keep.c_str(), text, nullptr, false) == 1 &&
                Mentions(http.LastError);
       }, false},
      {"UploadFile", [&] { return http.UploadFile(kUrl.c_str(), keep.c_str(), text, nullptr) == 1; }, true},
      {"DeleteFileA", [&] { return http.DeleteFileA(kUrl.c_str(), text) == 1; }, true},
      {"FileClient download", [&] { return CHttpFileClient().DownLoadFile(kUrl.c_str(), keep.c_str()) == 0; }, true},
      {"FileClient visit", [&] { return CHttpFileClient().CanWebsiteVisit(kUrl) == 0; }, false},
      {"Pup download", [&] { return !CFilesPup().Download(kUrl, keep, nullptr); }, false},
      {"Pup upload", [&] { return CFilesPup().UploadFile(kUrl.c_str(), keep.c_str(), "", nullptr) == 0; }, true},
  };
  for (const Case& c : cases) {
    ui->Clear();
    EXPECT_TRUE(c.failed()) << c.name;
    if (c.message) {
      EXPECT_TRUE(Mentions(ui->LastText())) << c.name << ": " << ui->LastText();
    }
  }
  std::string left;
  ASSERT_TRUE(pf::ReadWholeFile(keep, left));
  EXPECT_EQ(left, "old");  // a failed download leaves the old file
}

}  // namespace
