# Fails unless the desktop entry passes desktop-file-validate, offers the
# program for folders, and hands the folder over as its argument.
# cmake -DENTRY=fenmarrow.desktop -P check_desktop_entry.cmake
cmake_minimum_required(VERSION 3.25)

find_program(VALIDATE desktop-file-validate)
if(NOT VALIDATE)
  message(FATAL_ERROR "desktop-file-validate is missing (desktop-file-utils; scripts/install-deps.sh)")
endif()
execute_process(COMMAND ${VALIDATE} ${ENTRY} OUTPUT_VARIABLE said ERROR_VARIABLE said
                RESULT_VARIABLE failed)
# It prints hints as well as errors: any word from it is a fault to fix.
if(failed OR NOT said STREQUAL "")
  message(FATAL_ERROR "desktop-file-validate rejects ${ENTRY}:\n${said}")
endif()

file(STRINGS ${ENTRY} lines)
foreach(wanted "MimeType=inode/directory;" "Exec=fenmarrow %f")
  list(FIND lines "${wanted}" at)
  if(at EQUAL -1)
    message(FATAL_ERROR "${ENTRY} has no line '${wanted}'")
  endif()
endforeach()
