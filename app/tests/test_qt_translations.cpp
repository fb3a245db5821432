// Qt's own texts (message-box and wizard buttons, the file dialog) come in the
// program's language from Qt's shipped catalogues, simplified by default and
// traditional when the language is switched.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QDateTime>
#include <QDir>
#include <QEventLoop>
#include <QFile>
#include <QFileDialog>
#include <QFileSystemModel>
#include <QTimer>
#include <QLabel>
#include <QMessageBox>
#include <QTranslator>
#include <QWizard>
#include <memory>

#include "platform/qt_translations.h"
#include "platform/strings.h"
#include "test_support.h"

namespace {

struct Expected {
  pf::Lang lang;
  const char *ok, *cancel, *yes, *no, *back, *next, *finish, *lookIn;
};

void CheckQtTexts(const Expected& e) {
  QMessageBox box(QMessageBox::Question, "t", "q",
                  QMessageBox::Ok | QMessageBox::Cancel | QMessageBox::Yes | QMessageBox::No);
  EXPECT_EQ(box.button(QMessageBox::Ok)->text(), QString::fromUtf8(e.ok));
  EXPECT_EQ(box.button(QMessageBox::Cancel)->text(), QString::fromUtf8(e.cancel));
  EXPECT_EQ(box.button(QMessageBox::Yes)->text(), QString::fromUtf8(e.yes));
  EXPECT_EQ(box.button(QMessageBox::No)->text(), QString::fromUtf8(e.no));

  QWizard wizard;
  wizard.setWizardStyle(QWizard::ClassicStyle);
  wizard.addPage(new QWizardPage);
  wizard.addPage(new QWizardPage);
  wizard.show();
  EXPECT_EQ(wizard.button(QWizard::BackButton)->text(), QString::fromUtf8(e.back));
  EXPECT_EQ(wizard.button(QWizard::NextButton)->text(), QString::fromUtf8(e.next));
  EXPECT_EQ(wizard.button(QWizard::FinishButton)->text(), QString::fromUtf8(e.finish));
  EXPECT_EQ(wizard.button(QWizard::CancelButton)->text(), QString::fromUtf8(e.cancel));
  wizard.close();

  QFileDialog files;
  files.setOption(QFileDialog::DontUseNativeDialog);
  auto* lookIn = files.findChild<QLabel*>("lookInLabel");
  ASSERT_NE(lookIn, nullptr);
  EXPECT_EQ(lookIn->text(), QString::fromUtf8(e.lookIn));
}

TEST(QtTranslations, MessageBoxWizardAndFileDialogSpeakTheProgramsLanguage) {
  const Expected simplified{pf::Lang::Simplified, "确定", "取消", "是(&Y)", "否(&N)",
                            "< 上一步(&B)", "下一步(&N) >", "完成(&F)", "查找范围："};
  const Expected traditional{pf::Lang::Traditional, "確定", "取消", "是(&Y)", "否(&N)",
                             "＜返回(&B)", "下一個(&N) ＞", "完成(&F)", "尋找於："};
  const pf::Lang old = pf::GetLanguage();
  for (const Expected& e : {simplified, traditional}) {
    SCOPED_TRACE(pf::QtTranslationLocale(e.lang).toStdString());
    pf::SetLanguage(e.lang);
    // The latest translator installed is asked first.
    std::unique_ptr<QTranslator> tr(pf::InstallQtTranslations(qApp));
    ASSERT_NE(tr, nullptr) << "Qt's catalogue for the language is not installed";
    CheckQtTexts(e);
    QCoreApplication::removeTranslator(tr.get());
  }
  pf::SetLanguage(old);
  // The test process itself started with the default catalogue, as the program does.
  QMessageBox box(QMessageBox::Information, "t", "i", QMessageBox::Ok);
  EXPECT_EQ(box.button(QMessageBox::Ok)->text(), QString::fromUtf8("确定"));
}

// The file dialog's list (a file-system model) names a folder and a file's
// type in the program's language, and writes a file's date in Chinese form:
// the program makes its language the application's locale.
TEST(QtTranslations, FileListNamesTypesAndDatesInTheProgramsLanguage) {
  const std::string dir = pf::test::MakeTempDir("filelist");
  QDir(QString::fromStdString(dir)).mkdir("赛事");
  QFile pdf(QString::fromStdString(dir + "/名次表.pdf"));
  ASSERT_TRUE(pdf.open(QIODevice::WriteOnly));
  pdf.write("%PDF-1.4\n");
  pdf.close();
  struct Case {
    pf::Lang lang;
    const char *locale, *folder, *pdfType;
  } cases[] = {{pf::Lang::Simplified, "zh_CN", "文件夹", "PDF 文档"}, {pf::Lang::Traditional, "zh_TW", "文件夾", "PDF 文件"}};
  const pf::Lang old = pf::GetLanguage();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.locale);
    pf::SetLanguage(c.lang);
    std::unique_ptr<QTranslator> tr(pf::InstallQtTranslations(qApp));
    EXPECT_EQ(QLocale().name(), QString(c.locale));
    QFileSystemModel model;
    const QModelIndex root = model.setRootPath(QString::fromStdString(dir));
    QEventLoop loop;
    QObject::connect(&model, &QFileSystemModel::directoryLoaded, &loop, &QEventLoop::quit);
    // A guard only: the list is read on a thread of the model's own.
    QTimer::singleShot(20000, &loop, &QEventLoop::quit);
    if (model.rowCount(root) < 2) loop.exec();
    ASSERT_EQ(model.rowCount(root), 2);
    for (int r = 0; r < 2; ++r) {
      const QModelIndex name = model.index(r, 0, root);
      const QString type = model.index(r, 2, root).data().toString();
      const QString date = model.index(r, 3, root).data().toString();
      EXPECT_EQ(type, QString::fromUtf8(model.isDir(name) ? c.folder : c.pdfType)) << name.data().toString().toStdString();
      // The date as the Chinese locale writes it ("2026/12/18 08:30"), no
      // English month name; a locale the user forces for everything stays.
      if (!qEnvironmentVariableIsSet("LC_ALL")) {
        EXPECT_EQ(date, QLocale(QLocale::Chinese, QLocale::China).toString(model.lastModified(name), QLocale::ShortFormat))
            << date.toStdString();
      }
    }
    if (tr) QCoreApplication::removeTranslator(tr.get());
  }
  pf::SetLanguage(old);
  QLocale::setDefault(QLocale(pf::QtTranslationLocale(old)));
}

}  // namespace
