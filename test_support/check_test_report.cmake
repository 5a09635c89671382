# Runs test_report_probe with different filters and checks what CTest would
# be told: a run whose cases passed, one of them skipped, passes; a run in
# which no case ran is a skip; a failing run is never a skip.
# cmake -DPROBE=... [-DEMULATOR=...] -DFENMARROW_CMAKE=.../Fenmarrow.cmake -P check_test_report.cmake
cmake_minimum_required(VERSION 3.25)
include(${FENMARROW_CMAKE})  # FENMARROW_NO_CASE_RAN, the line CTest reads as a skip

set(failures 0)
# name | filter | extra argument | exit status expected | skip line expected | text expected
set(cases
    "cases passed, one skipped|Probe.*||0|no|[ SKIPPED CASE ] Probe.Skips: the probe's skip"
    "every case skipped|Probe.Skips||0|yes|[ SKIPPED CASE ] Probe.Skips: the probe's skip"
    "no case selected|NoSuchSuite.*||0|yes|none was selected"
    "a case failed, one skipped|Probe.Skips:Probe.DISABLED_Fails|--gtest_also_run_disabled_tests|1|no|the probe's failure")
foreach(case IN LISTS cases)
  string(REPLACE "|" ";" fields "${case}")
  list(GET fields 0 name)
  list(GET fields 1 filter)
  list(GET fields 2 extra)
  list(GET fields 3 want_status)
  list(GET fields 4 want_skip)
  list(GET fields 5 want_text)
  execute_process(COMMAND ${EMULATOR} ${PROBE} --gtest_brief=1 --gtest_filter=${filter} ${extra}
                  RESULT_VARIABLE status OUTPUT_VARIABLE out ERROR_VARIABLE err)
  set(problems)
  if(NOT status STREQUAL want_status)
    list(APPEND problems "exit status ${status}, not ${want_status}")
  endif()
  if(out MATCHES "${FENMARROW_NO_CASE_RAN}")
    set(skip yes)
  else()
    set(skip no)
  endif()
  if(NOT skip STREQUAL want_skip)
    list(APPEND problems "reported as a skip: ${skip}, not ${want_skip}")
  endif()
  string(FIND "${out}" "${want_text}" at)
  if(at EQUAL -1)
    list(APPEND problems "no \"${want_text}\" in the output")
  endif()
  if(problems)
    math(EXPR failures "${failures} + 1")
    message(STATUS "FAILED ${name}: ${problems}\n--- output:\n${out}${err}")
  else()
    message(STATUS "ok     ${name}")
  endif()
endforeach()
if(failures GREATER 0)
  message(FATAL_ERROR "${failures} case(s) failed")
endif()
