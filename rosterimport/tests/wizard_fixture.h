#pragma once
// The import wizard over a competition of one unstarted group, with the file
// the organiser picks in the open dialog set by the test.
#include <gtest/gtest.h>

#include <string>

#include "datastore/DateBise.h"
#include "eventsetup/SelectionHooks.h"
#include "matchedit/MainDataSever.h"
#include "matchedit/fixture.h"
#include "ri_test_util.h"

namespace ritest {

class WizardTest : public ::testing::Test {
 protected:
  void SetUp() override {
    pf::test::Ui()->Clear();
    dir = pf::test::MakeTempDir("wizard");
    path = pf::JoinPath(dir, "open.kvex");
    me::fixture::Spec spec;
    me::fixture::GroupSpec g;
    g.name = "甲组";
    g.doneBout = -1;
    spec.groupList = {g};
    ASSERT_TRUE(me::fixture::BuildCompetition(db, path, spec));
    dm.SetDateBise(&db);
  }
  void TearDown() override { es::SetOpenFileDialogHook(nullptr); }
  void Choose(const std::string& file) {
    es::SetOpenFileDialogHook([file](const es::OpenFileRequest&, std::string& chosen) {
      chosen = file;
      return true;
    });
  }
  CDateBise db;
  CMainDataSever dm;
  std::string dir, path;
};

}  // namespace ritest
