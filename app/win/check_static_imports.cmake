# Fails when the .exe imports, by name at load time, a function that older
# Windows versions lack: such an import stops the program loading there; or
# when it imports from a DLL that Windows does not bring (a runtime of the
# compiler's, libssp's stack protector), which would have to lie beside it.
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

# The DLLs every Windows from 7 on has in System32.
set(system_dlls
    kernel32.dll user32.dll gdi32.dll advapi32.dll shell32.dll ole32.dll oleaut32.dll
    comctl32.dll comdlg32.dll msvcrt.dll shlwapi.dll uxtheme.dll version.dll ws2_32.dll)
string(REGEX MATCHALL "DLL Name: [^\r\n]+" dll_lines "${imports}")
set(dlls)
set(foreign)
foreach(line IN LISTS dll_lines)
  string(REGEX REPLACE "^DLL Name: " "" dll "${line}")
  string(TOLOWER "${dll}" dll)
  list(APPEND dlls ${dll})
  if(NOT dll IN_LIST system_dlls)
    list(APPEND foreign ${dll})
  endif()
endforeach()
if(NOT "kernel32.dll" IN_LIST dlls)
  message(FATAL_ERROR "no DLL names read from the import tables: the dump was not understood")
endif()
if(foreign)
  message(FATAL_ERROR "imports from DLLs that Windows does not bring: ${foreign}")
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
message(STATUS "${count} imports from ${dlls}, none of: ${late_calls}")
