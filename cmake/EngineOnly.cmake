# The parts that need no Qt: the engine, lumi-sql, the backup archive code and
# lumi-archive, and their tests. This is what the Windows build made on Linux
# holds (no Qt for MinGW is packaged); the whole program is built on Windows
# itself, as the README says.
find_package(ZLIB REQUIRED)
include(cmake/LumiWarnings.cmake)
if(BUILD_TESTING)
  # GoogleTest built from its sources (Debian's googletest package puts them in
  # /usr/src/googletest) where no build of it for the target exists.
  set(LUMI_GTEST_SOURCE "" CACHE PATH "GoogleTest sources to build instead of finding it")
  if(LUMI_GTEST_SOURCE)
    set(gtest_force_shared_crt ON CACHE BOOL "" FORCE)
    set(INSTALL_GTEST OFF CACHE BOOL "" FORCE)
    add_subdirectory(${LUMI_GTEST_SOURCE} ${CMAKE_BINARY_DIR}/googletest EXCLUDE_FROM_ALL)
  else()
    find_package(GTest REQUIRED)
  endif()
  enable_testing()
  include(GoogleTest)
endif()

add_subdirectory(engine)
add_subdirectory(admin/tools)

if(BUILD_TESTING)
  foreach(dir engine_dbf engine_sql engine_env admin)
    add_subdirectory(tests/${dir})
  endforeach()
endif()
