# Run by cmake --install and by cpack (packaging.cmake includes it in the
# install script): the installed files that name where the program and its
# documentation are, written for the prefix of this very install, so that
# cmake --install --prefix /opt/zephanor gives a unit and a cron line that
# start /opt/zephanor/bin/zephanor, and the Debian package /usr/bin/zephanor.
#
# Set before it is included:
#   ZEPHANOR_CONFIGURED_BINDIR, ZEPHANOR_CONFIGURED_DOCDIR  GNUInstallDirs'
#       CMAKE_INSTALL_BINDIR and CMAKE_INSTALL_DOCDIR (relative to the prefix,
#       or absolute)
#   ZEPHANOR_CONFIGURED_OUT    where the written files are kept in the build
#   ZEPHANOR_CONFIGURED_FILES  entries "template|destination|installed name"

foreach(_kind BINDIR DOCDIR)
  set(_dir "${ZEPHANOR_CONFIGURED_${_kind}}")
  if(NOT IS_ABSOLUTE "${_dir}")
    set(_dir "${CMAKE_INSTALL_PREFIX}/${_dir}")
  endif()
  # The names the templates use: @ZEPHANOR_BINDIR@, @ZEPHANOR_DOCDIR@.
  set(ZEPHANOR_${_kind} "${_dir}")
endforeach()

# A folder per prefix: two installs of one build to different prefixes at the
# same time (an install test beside cpack) never copy each other's files.
string(MD5 _key "${ZEPHANOR_BINDIR}|${ZEPHANOR_DOCDIR}")
set(_out "${ZEPHANOR_CONFIGURED_OUT}/${_key}")

foreach(_entry IN LISTS ZEPHANOR_CONFIGURED_FILES)
  string(REPLACE "|" ";" _entry "${_entry}")
  list(GET _entry 0 _template)
  list(GET _entry 1 _destination)
  list(GET _entry 2 _name)
  configure_file("${_template}" "${_out}/${_name}" @ONLY)
  if(IS_ABSOLUTE "${_destination}")
    # As install(FILES) does for a destination outside the prefix.
    list(APPEND CMAKE_ABSOLUTE_DESTINATION_FILES "${_destination}/${_name}")
    if(CMAKE_ERROR_ON_ABSOLUTE_INSTALL_DESTINATION)
      message(FATAL_ERROR "ABSOLUTE path INSTALL DESTINATION forbidden (by caller): ${_destination}/${_name}")
    endif()
  else()
    set(_destination "${CMAKE_INSTALL_PREFIX}/${_destination}")
  endif()
  file(INSTALL DESTINATION "${_destination}" TYPE FILE
    PERMISSIONS OWNER_READ OWNER_WRITE GROUP_READ WORLD_READ
    FILES "${_out}/${_name}")
endforeach()
