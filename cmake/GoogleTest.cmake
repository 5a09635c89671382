# GoogleTest for the test binaries, as the target GTest::gtest.
#
# An installed GoogleTest is used when one was built for the target: on
# Debian, libgtest-dev for the native build. Otherwise GoogleTest is built
# here from its sources (Debian's googletest package, at
# FENMARROW_GTEST_SOURCE_DIR), which is what the mingw-w64 cross build does:
# no Debian package holds GoogleTest built for Windows. The toolchain file
# keeps find_package inside the cross root, so that the native package is
# never taken for a Windows one.
find_package(GTest QUIET)
if(TARGET GTest::gtest)
  message(STATUS "GoogleTest: the installed package")
  return()
endif()

if(NOT EXISTS ${FENMARROW_GTEST_SOURCE_DIR}/CMakeLists.txt)
  message(FATAL_ERROR
          "GoogleTest was found neither installed for this target nor as sources in "
          "FENMARROW_GTEST_SOURCE_DIR (${FENMARROW_GTEST_SOURCE_DIR}). Run "
          "scripts/install-deps.sh, point FENMARROW_GTEST_SOURCE_DIR at a GoogleTest "
          "source tree, or configure with -DFENMARROW_BUILD_TESTS=OFF.")
endif()
message(STATUS "GoogleTest: built from ${FENMARROW_GTEST_SOURCE_DIR}")
set(INSTALL_GTEST OFF CACHE BOOL "" FORCE)
set(BUILD_GMOCK OFF CACHE BOOL "" FORCE)
set(gtest_force_shared_crt ON CACHE BOOL "" FORCE)
add_subdirectory(${FENMARROW_GTEST_SOURCE_DIR} ${CMAKE_BINARY_DIR}/googletest EXCLUDE_FROM_ALL)
