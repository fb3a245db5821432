// The word-processor hook of the data-editing dialogs, backed by the .docx
// writer: the page is written in memory and, when the caller is done with
// it, saved in the data folder and handed to the desktop.
#include <QTemporaryFile>
#include <QUrl>
#include <cmath>
#include <memory>

#include "matchedit/EditHooks.h"
#include "matchedit/myword.h"
#include "datastore/DateBise.h"
#include "netclient/httpclient.h"
#include "platform/folders.h"
#include "platform/format.h"
#include "platform/strings.h"
#include "platform/ui.h"

namespace {

class WrittenDocument : public IWordDocument {
 public:
  explicit WrittenDocument(std::string path) : path_(std::move(path)) { w_.Create(); }
  ~WrittenDocument() override {
    std::string err;
    if (!w_.SaveAs(path_, &err)) {
      ui::MessageBox(pf::Format(pf::LoadStr(64514).c_str(), path_.c_str(), err.c_str()), "",
                     MB_OK | MB_ICONERROR);
      return;
    }
    DocumentOpener& open = WordDocumentOpener();
    if (!open || !open(path_))
      ui::MessageBox(pf::Format(pf::LoadStr(65071).c_str(), path_.c_str()), "", MB_OK | MB_ICONWARNING);
  }
  void SetFont(const std::string& name, float size) override {
    w_.SetFont(name, static_cast<int>(std::lround(size)), 0);
  }
  void FormatParagraph() override { w_.SetAlignment(1); }
  void TypeText(const std::string& text) override { w_.TypeText(text); }
  void TypeParagraph() override { w_.NewParagraphs(1); }
  // A local file (path or file address) is embedded; a web address is
  // fetched first.
  bool InsertPicture(const std::string& address) override {
    const QUrl url(QString::fromStdString(address));
    const QString scheme = url.scheme().toLower();
    if (scheme == "http" || scheme == "https") {
      std::string bytes;
      CHttpClient http;
      if (http.HttpGet(address.c_str(), "", bytes, 10000) != 0 || bytes.empty()) return false;
      QTemporaryFile tmp;
      if (!tmp.open() || tmp.write(bytes.data(), static_cast<qint64>(bytes.size())) !=
                             static_cast<qint64>(bytes.size()))
        return false;
      tmp.flush();
      return w_.InsertPicture(tmp.fileName().toStdString());
    }
    if (scheme == "file") return w_.InsertPicture(url.toLocalFile().toStdString());
    return w_.InsertPicture(address);
  }

 private:
  std::string path_;
  CmyWord w_;
};

}  // namespace

// The library's own word processor: a document named `title` in the data folder.
std::unique_ptr<IWordDocument> StartWrittenDocument(const std::string& title) {
  return std::make_unique<WrittenDocument>(
      pf::JoinPath(GetDocumentsDir(), CDateBise::CreateFileName(title) + ".docx"));
}
