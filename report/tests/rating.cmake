# Tests of the rating calculation dialog and its sheets; publishing runs
# against the platform link's fake platform.
tavrix_add_gtest(report_rating_tests
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/rating_test.cpp
          ${CMAKE_CURRENT_LIST_DIR}/rating_publish_test.cpp
  LIBS report DataStore WebPublish)
if(TARGET report_rating_tests)
  target_include_directories(report_rating_tests PRIVATE ${PROJECT_SOURCE_DIR}/webpublish/tests)
endif()
