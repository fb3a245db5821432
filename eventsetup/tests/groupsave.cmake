# Saving a group's settings, ranking and team-ranking saves, clock periods and
# electronic boards, and their editors.
find_package(Qt6 REQUIRED COMPONENTS Test)
tavrix_add_gtest(eventsetup_groupsave_tests
  SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/tests/groupsave/group_save_test.cpp
          ${CMAKE_CURRENT_SOURCE_DIR}/tests/groupsave/ranking_save_test.cpp
          ${CMAKE_CURRENT_SOURCE_DIR}/tests/groupsave/clock_save_test.cpp
          ${CMAKE_CURRENT_SOURCE_DIR}/tests/groupsave/clock_widgets_test.cpp
  LIBS EventSetup MatchEdit DataStore WebPublish platform Qt6::Widgets Qt6::Test tavrix_qt_test_env)
# The platform fake of the link's tests serves the online-board calls.
target_include_directories(eventsetup_groupsave_tests PRIVATE ${PROJECT_SOURCE_DIR}/webpublish/tests)

# Stand-ins for the board-link plug-in: one that edits the list as a user
# would, one without the export.
add_library(eventsetup_fake_boardlink MODULE ${CMAKE_CURRENT_SOURCE_DIR}/tests/groupsave/fake_boardlink.cpp)
target_include_directories(eventsetup_fake_boardlink PRIVATE ${PROJECT_SOURCE_DIR}/matchedit/include
                           ${PROJECT_SOURCE_DIR}/boardlink/include)
add_library(eventsetup_fake_boardlink_noexport MODULE
            ${CMAKE_CURRENT_SOURCE_DIR}/tests/groupsave/fake_boardlink_noexport.cpp)
add_dependencies(eventsetup_groupsave_tests eventsetup_fake_boardlink eventsetup_fake_boardlink_noexport)
target_compile_definitions(eventsetup_groupsave_tests PRIVATE
  FAKE_BOARDLINK="$<TARGET_FILE:eventsetup_fake_boardlink>"
  FAKE_BOARDLINK_NOEXPORT="$<TARGET_FILE:eventsetup_fake_boardlink_noexport>")
