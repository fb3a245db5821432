# Tests of the team results: numbering, published text, sheet and dialog.
tavrix_add_gtest(report_team_tests
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/team_test.cpp
  LIBS report DataStore)
