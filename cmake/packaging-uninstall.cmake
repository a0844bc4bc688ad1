# cmake --build <build> --target uninstall: removes the files the last
# cmake --install of this build placed, as its install_manifest.txt lists
# them, under the DESTDIR that install was given (recorded beside the list,
# since the list itself names the files without it). Folders stay: /etc/ftn
# may hold the sysop's QORM.CFG, and /etc/cron.d is not this program's.
#
# Set with -D: ZEPHANOR_MANIFEST (install_manifest.txt), ZEPHANOR_DESTDIR_RECORD.

if(NOT EXISTS "${ZEPHANOR_MANIFEST}")
  message(FATAL_ERROR "Nothing to uninstall: ${ZEPHANOR_MANIFEST} does not exist (cmake --install makes it)")
endif()
set(_destdir "")
if(EXISTS "${ZEPHANOR_DESTDIR_RECORD}")
  file(READ "${ZEPHANOR_DESTDIR_RECORD}" _destdir)
endif()
# A DESTDIR given now that is not the install's would remove nothing of it,
# or files that belong to something else.
if(DEFINED ENV{DESTDIR} AND NOT "$ENV{DESTDIR}" STREQUAL "${_destdir}")
  message(FATAL_ERROR "The last install of this build placed its files under DESTDIR=\"${_destdir}\", "
    "not \"$ENV{DESTDIR}\": run the uninstall with that DESTDIR, or without one")
endif()

file(STRINGS "${ZEPHANOR_MANIFEST}" _files)
set(_failed "")
foreach(_file IN LISTS _files)
  set(_path "${_destdir}${_file}")
  if(IS_SYMLINK "${_path}" OR (EXISTS "${_path}" AND NOT IS_DIRECTORY "${_path}"))
    message(STATUS "Removing: ${_path}")
    file(REMOVE "${_path}")
    if(IS_SYMLINK "${_path}" OR EXISTS "${_path}")
      list(APPEND _failed "${_path}")
    endif()
  elseif(IS_DIRECTORY "${_path}")
    message(STATUS "Left (a folder now): ${_path}")
  else()
    message(STATUS "Gone already: ${_path}")
  endif()
endforeach()
if(_failed)
  list(JOIN _failed "\n  " _failed)
  message(FATAL_ERROR "Could not remove:\n  ${_failed}")
endif()
