// Qt's own texts (message-box and wizard buttons, the file dialog) come in the
// program's language from Qt's shipped catalogues, simplified by default and
// traditional when the language is switched.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QFileDialog>
#include <QLabel>
#include <QMessageBox>
#include <QTranslator>
#include <QWizard>
#include <memory>

#include "platform/qt_translations.h"
#include "platform/strings.h"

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

}  // namespace
