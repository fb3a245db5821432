#pragma once
#include <gtest/gtest.h>

#include <string>

#include "datastore/DateBise.h"
#include "platform/folders.h"
#include "test_support.h"

// A fresh competition file made from the template and opened.
class DbFixture : public ::testing::Test {
 protected:
  void SetUp() override {
    dir = pf::test::MakeTempDir("db");
    path = pf::JoinPath(dir, "match.kvex");
    ASSERT_EQ(db.CreateMDB(path), 1);
    ASSERT_EQ(db.OpenMDB(path), 1);
    pf::test::Ui()->Clear();
  }
  // Texts of the boxes shown so far.
  std::vector<std::string> Shown() const {
    std::vector<std::string> out;
    for (const auto& m : pf::test::Ui()->Messages()) out.push_back(m.text);
    return out;
  }

  std::string dir, path;
  CDateBise db;
};
