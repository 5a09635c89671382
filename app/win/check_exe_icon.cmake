# Fails unless the .exe carries its icon: one icon group (RT_GROUP_ICON) of
# four images (RT_ICON; 16, 32, 48 and 256 pixels) besides the manifest.
# cmake -DOBJDUMP=... -DEXE=fenmarrow.exe -P check_exe_icon.cmake
cmake_minimum_required(VERSION 3.25)

execute_process(COMMAND ${OBJDUMP} -p ${EXE} OUTPUT_VARIABLE dump RESULT_VARIABLE failed)
if(failed)
  message(FATAL_ERROR "${OBJDUMP} -p ${EXE} failed")
endif()
string(FIND "${dump}" "The .rsrc Resource Directory section" start)
if(start EQUAL -1)
  message(FATAL_ERROR "${EXE} has no resources")
endif()
string(SUBSTRING "${dump}" ${start} -1 resources)
string(REPLACE "\n" ";" lines "${resources}")

# The type table's entries sit one level in ("010   Entry"), their names two
# levels ("038     Entry"); count the names under each type.
set(type "")
set(count_3 0)
set(count_14 0)
set(count_24 0)
foreach(line IN LISTS lines)
  if(line MATCHES "^[0-9a-f]+   Entry: ID: 0x0*([0-9a-f]+),")
    math(EXPR type "0x${CMAKE_MATCH_1}" OUTPUT_FORMAT DECIMAL)
  elseif(line MATCHES "^[0-9a-f]+     Entry: ID: " AND type MATCHES "^(3|14|24)$")
    math(EXPR count_${type} "${count_${type}} + 1")
  endif()
endforeach()
message(STATUS "icon images ${count_3}, icon groups ${count_14}, manifests ${count_24}")
if(NOT count_3 EQUAL 4 OR NOT count_14 EQUAL 1 OR NOT count_24 EQUAL 1)
  message(FATAL_ERROR "want 4 icon images, 1 icon group and 1 manifest")
endif()
