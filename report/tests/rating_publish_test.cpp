// "发布" of the rating dialog: the detailed table of the current group goes to
// the fake platform on 127.0.0.1 and the dialog says it was published.
#include <gtest/gtest.h>

#include <QPushButton>

#include "publish_fixture.h"
#include "report/RatingReports.h"
#include "report_fixture.h"

namespace {

class RatingPublish : public wptest::PublishBase {
 protected:
  void SetUp() override {
    rptest::App();
    me::fixture::Spec spec;
    spec.groupList = {{"甲组"}};
    Build(spec);
    g = m.GroupHead;
    g->Match.event_group_id = 12;
    m.pSysParameter->pCurGroup = g;
  }
  fGroup* g = nullptr;
};

TEST_F(RatingPublish, PublishSendsTheDetailedTableAndSaysSo) {
  Entrant(g->id, 1, "张三");
  CReportCount dlg(-1, 0);
  dlg.m_pDataSever = &m;
  dlg.OnInitDialog();
  pf::test::Ui()->Clear();
  dlg.findChild<QPushButton*>("button1214")->click();
  ASSERT_EQ(Acts("groupR").size(), 1u);
  EXPECT_EQ(wptest::ParseJson(Acts("groupR").at(0)["jsonData"].asString())[":groupID"].asInt(), 12);
  EXPECT_EQ(pf::test::Ui()->LastText(), "发布成功");
  dlg.reject();
}

}  // namespace
