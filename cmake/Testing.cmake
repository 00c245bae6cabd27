# tictactics_add_test(<name> SOURCES <files...> LIBS <targets...> [ENV <VAR=value...>] [LABELS <label>]
#                     [SERIAL])
# One GoogleTest executable whose cases are discovered by CTest when the tests run. The label "threads"
# marks tests of code that runs on several threads: `make test` runs them under the thread sanitizer
# too, building only what the target `thread_tests` needs. One label per program: gtest_discover_tests
# would read a second one as the name of another test property.
if(NOT TARGET thread_tests)
  add_custom_target(thread_tests)
endif()
function(tictactics_add_test name)
  cmake_parse_arguments(T "SERIAL" "" "SOURCES;LIBS;ENV;LABELS" ${ARGN})
  add_executable(${name} ${T_SOURCES})
  target_link_libraries(${name} PRIVATE ${T_LIBS} GTest::gtest GTest::gmock GTest::gtest_main)
  target_include_directories(${name} PRIVATE ${PROJECT_SOURCE_DIR}/tests)  # support/: helpers shared by tests
  set(props "")
  if(T_ENV)
    list(APPEND props ENVIRONMENT "${T_ENV}")
  endif()
  if(T_SERIAL)
    list(APPEND props RUN_SERIAL TRUE)  # measures time: never beside other tests of the same run
  endif()
  if(T_LABELS)
    list(APPEND props LABELS "${T_LABELS}")
    if("threads" IN_LIST T_LABELS)
      add_dependencies(thread_tests ${name})
    endif()
  endif()
  gtest_discover_tests(${name} DISCOVERY_MODE PRE_TEST NO_PRETTY_VALUES
    PROPERTIES ${props})
endfunction()
