# The warnings we hold our own code to. Whether they stop the build is the
# builder's choice: CI configures with -DCMAKE_COMPILE_WARNING_AS_ERROR=ON, and a
# packager whose newer compiler warns of something new can still build.
function(lumi_warnings target)
  target_compile_options(${target} PRIVATE -Wall -Wextra)
endfunction()

# lumi_gtest(name SOURCES... LIBS...) builds one test binary and registers its
# cases with CTest. Qt tests link lumitestmain, which runs Qt offscreen.
function(lumi_gtest name)
  cmake_parse_arguments(T "" "" "SOURCES;LIBS" ${ARGN})
  add_executable(${name} ${T_SOURCES})
  target_link_libraries(${name} PRIVATE ${T_LIBS} GTest::gtest GTest::gmock)
  lumi_warnings(${name})
  gtest_discover_tests(${name} DISCOVERY_MODE PRE_TEST DISCOVERY_TIMEOUT 60
    WORKING_DIRECTORY ${CMAKE_BINARY_DIR}
    PROPERTIES TIMEOUT 300 ENVIRONMENT "LUMI_SOURCE_DIR=${CMAKE_SOURCE_DIR}")
endfunction()
