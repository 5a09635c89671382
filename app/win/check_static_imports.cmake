# Fails when the .exe imports, by name at load time, a function that older
# Windows versions lack: such an import stops the program loading there.
# cmake -DOBJDUMP=... -DEXE=fenmarrow.exe -P check_static_imports.cmake
cmake_minimum_required(VERSION 3.25)

set(late_calls
    GetDpiForWindow AdjustWindowRectExForDpi SystemParametersInfoForDpi GetDpiForSystem
    GetSystemMetricsForDpi SetProcessDpiAwarenessContext SetThreadDpiAwarenessContext
    EnableNonClientDpiScaling GetDpiForMonitor)
# Only comctl32 version 6 exports these: linked, the program would not load
# where the system binds version 5 (no manifest honoured, an old Windows).
list(APPEND late_calls TaskDialogIndirect TaskDialog)

execute_process(COMMAND ${OBJDUMP} -p ${EXE} OUTPUT_VARIABLE dump RESULT_VARIABLE failed)
if(failed)
  message(FATAL_ERROR "${OBJDUMP} -p ${EXE} failed")
endif()

# The import tables: from "The Import Tables" to the next section of the
# dump, one "vma hint name" line per imported function.
string(FIND "${dump}" "The Import Tables" start)
if(start EQUAL -1)
  message(FATAL_ERROR "no import tables in ${EXE}")
endif()
string(SUBSTRING "${dump}" ${start} -1 imports)
string(FIND "${imports}" "The Export Tables" stop)
if(NOT stop EQUAL -1)
  string(SUBSTRING "${imports}" 0 ${stop} imports)
endif()
string(REGEX MATCHALL "\n[\t ]+[0-9a-fA-F]+[\t ]+[0-9]+[\t ]+[A-Za-z_][A-Za-z0-9_]*" lines "${imports}")
set(names)
foreach(line IN LISTS lines)
  string(REGEX REPLACE ".*[\t ]([A-Za-z_][A-Za-z0-9_]*)$" "\\1" name "${line}")
  list(APPEND names ${name})
endforeach()

# The parse must see the calls every build imports, or it proves nothing.
foreach(expected CreateWindowExW GetProcAddress EnumFontFamiliesExW)
  if(NOT expected IN_LIST names)
    list(LENGTH names count)
    message(FATAL_ERROR "${expected} not among the ${count} imports read: the dump was not understood")
  endif()
endforeach()

set(found)
foreach(call IN LISTS late_calls)
  if(call IN_LIST names)
    list(APPEND found ${call})
  endif()
endforeach()
list(LENGTH names count)
if(found)
  message(FATAL_ERROR "imported at load time, missing on some Windows: ${found}")
endif()
message(STATUS "${count} imports, none of: ${late_calls}")
