# Shared helpers for the Fenmarrow targets.

# Our own warnings; third-party code (GoogleTest) keeps its defaults.
function(fenmarrow_warnings target)
  target_compile_options(${target} PRIVATE -Wall -Wextra -Wpedantic -Wshadow)
  if(FENMARROW_WERROR)
    target_compile_options(${target} PRIVATE -Werror)
  endif()
endfunction()

# Adds NAME_win.cpp or NAME_posix.cpp for each NAME, so that platform code
# lives in file pairs behind one header and no #ifdef reaches the core logic.
function(fenmarrow_platform_sources target)
  foreach(base IN LISTS ARGN)
    if(WIN32)
      target_sources(${target} PRIVATE ${base}_win.cpp)
    else()
      target_sources(${target} PRIVATE ${base}_posix.cpp)
    endif()
  endforeach()
endfunction()

# The line the shared test main prints when a binary ran no case at all,
# which CTest reads as a skip (test_support/check_test_report.cmake reads it
# here too).
set(FENMARROW_NO_CASE_RAN "\\[  SKIPPED \\] no case ran")

# One GoogleTest binary per module, registered as one CTest test, so that the
# cross build starts Wine once per binary rather than once per test.
function(fenmarrow_test name)
  cmake_parse_arguments(ARG "" "" "SOURCES;LIBS" ${ARGN})
  if(NOT FENMARROW_BUILD_TESTS)
    return()
  endif()
  add_executable(${name} ${ARG_SOURCES})
  target_link_libraries(${name} PRIVATE ${ARG_LIBS} fenmarrow_test_support)
  fenmarrow_warnings(${name})
  add_test(NAME ${name} COMMAND ${name} --gtest_brief=1)
  # A binary whose cases passed, some skipped, passes (the skipped cases are
  # listed at the end of test.sh); one in which no case ran is skipped. The
  # line matched is printed by the shared test main only then, and only when
  # nothing failed: CTest takes a match for a skip whatever the exit code, so
  # matching gtest's own "[  SKIPPED ]" count would turn a failing binary into
  # a skipped one, and one with a single skipped case into a binary that
  # "did not run".
  set_tests_properties(${name} PROPERTIES TIMEOUT 600
                       SKIP_REGULAR_EXPRESSION "${FENMARROW_NO_CASE_RAN}")
endfunction()

# The hardening of the shipped builds, for every target of the build (the
# tests then run the code as it ships). On Linux these are the flags
# dpkg-buildflags gives a Debian package: a stack protector, fortified libc
# calls, stack clash and control-flow protection, a position-independent
# executable, and relocations made read-only once the program is bound at
# start. Fortified calls need optimisation, which a Debug build lacks: glibc
# would warn, and warnings are errors here.
# On Windows only the stack protector: ASLR, DEP and high-entropy addresses
# are mingw-w64's defaults already, and the rest has no PE counterpart there.
# Its helpers come from libssp, which -static links into the .exe, so that
# no DLL has to lie beside it.
macro(fenmarrow_harden)
  add_compile_options(-fstack-protector-strong)
  if(WIN32)
    add_link_options(-fstack-protector-strong)
  else()
    add_compile_options(-fstack-clash-protection -fcf-protection)
    add_compile_definitions($<$<NOT:$<CONFIG:Debug>>:_FORTIFY_SOURCE=2>)
    set(CMAKE_POSITION_INDEPENDENT_CODE ON)
    include(CheckPIESupported)
    check_pie_supported(LANGUAGES C CXX)
    add_link_options(LINKER:-z,relro LINKER:-z,now)
  endif()
endmacro()
