# Installation layout beyond the binary, and the Debian package.
#
# The binary goes to bin/ (top-level file); here the manual page, the
# documentation folder with its copyright file, changelog and sample files, the
# systemd units, the logrotate and cron files, and the Debian package built
# from the same tree with its maintainer scripts. The installed tree and the
# package hold the same files. CMAKE_INSTALL_PREFIX and DESTDIR work as usual:
# cmake --install <build> --prefix /usr --strip. The units and the files in
# /etc go to those absolute places whatever the prefix, as the package needs;
# the files among them that name the program name it where this install puts
# it (packaging-configured.cmake), and the uninstall target removes what the
# last install placed.

set(CPACK_DEBIAN_PACKAGE_RELEASE 1)
set(_zephanor_contact "ZEPHANOR developers <zephanor@example.org>")
set(_zephanor_pkg ${PROJECT_SOURCE_DIR}/packaging)
set(_zephanor_gen ${PROJECT_BINARY_DIR}/packaging)

# The changelog names the version being packaged.
configure_file(${_zephanor_pkg}/debian/changelog.in ${_zephanor_gen}/changelog.Debian @ONLY)

# Manual page and changelog are installed gzip-compressed at the highest level
# and without a name or time stamp in the header, as Debian wants; the result
# is the same bytes on every build.
set(_zephanor_gz)
foreach(_pair IN ITEMS
    "${PROJECT_SOURCE_DIR}/doc/zephanor.1|${_zephanor_gen}/zephanor.1.gz"
    "${PROJECT_SOURCE_DIR}/README.md|${_zephanor_gen}/README.md.gz"
    "${_zephanor_gen}/changelog.Debian|${_zephanor_gen}/changelog.Debian.gz")
  string(REPLACE "|" ";" _pair "${_pair}")
  list(GET _pair 0 _in)
  list(GET _pair 1 _out)
  add_custom_command(OUTPUT ${_out}
    COMMAND sh -c "gzip -9n < \"$1\" > \"$2\"" sh ${_in} ${_out}
    DEPENDS ${_in}
    VERBATIM)
  list(APPEND _zephanor_gz ${_out})
endforeach()
add_custom_target(zephanor_docs ALL DEPENDS ${_zephanor_gz})
# Building the program is enough to install it.
add_dependencies(zephanor zephanor_docs)

# GNUInstallDirs names the documentation folder after the project:
# share/doc/zephanor, the package's name, as Debian expects.
install(FILES ${_zephanor_gen}/zephanor.1.gz DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
install(FILES
  ${_zephanor_gen}/README.md.gz
  ${_zephanor_pkg}/debian/copyright
  ${_zephanor_gen}/changelog.Debian.gz
  DESTINATION ${CMAKE_INSTALL_DOCDIR})
# Samples: the demo's configuration, control files and netmail (a run over a
# copy of them is the first thing to try), and the files a sysop copies into
# place for a real setup (none is active where it is).
install(FILES
  ${PROJECT_SOURCE_DIR}/demo/QORM.CFG
  ${PROJECT_SOURCE_DIR}/demo/NOFORMAT.CTL
  ${PROJECT_SOURCE_DIR}/demo/REMOVE.CTL
  ${_zephanor_pkg}/examples/qorm-fragment.cfg
  ${_zephanor_pkg}/examples/binkd-exec.cfg
  ${_zephanor_pkg}/examples/binkd-zephanor.conf
  ${_zephanor_pkg}/examples/crashmail-netmail.prefs
  DESTINATION ${CMAKE_INSTALL_DOCDIR}/examples)
file(GLOB _zephanor_demo_messages CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/demo/netmail/*.msg)
install(FILES ${_zephanor_demo_messages} DESTINATION ${CMAKE_INSTALL_DOCDIR}/examples/netmail)
# The service, its template for a second gateway, the timer and the path unit
# that start it (not enabled: the sysop does that), log rotation and a cron
# entry that is commented out. /etc/ftn is where the service looks for
# QORM.CFG; the package owns the directory, not what the sysop puts there.
install(FILES ${_zephanor_pkg}/debian/zephanor.timer ${_zephanor_pkg}/debian/zephanor.path
  DESTINATION /lib/systemd/system)
install(FILES ${_zephanor_pkg}/debian/zephanor.logrotate
  DESTINATION /etc/logrotate.d RENAME zephanor)
install(DIRECTORY DESTINATION /etc/ftn)
# The files that name the program's path, written at install time for the
# prefix of that install (cpack's is /usr).
set(_zephanor_configured
  "${_zephanor_pkg}/debian/zephanor.service.in|/lib/systemd/system|zephanor.service"
  "${_zephanor_pkg}/debian/zephanor@.service.in|/lib/systemd/system|zephanor@.service"
  "${_zephanor_pkg}/debian/zephanor.cron.in|/etc/cron.d|zephanor"
  "${_zephanor_pkg}/examples/zephanor-run.in|${CMAKE_INSTALL_DOCDIR}/examples|zephanor-run"
  "${_zephanor_pkg}/examples/zephanor-toss.in|${CMAKE_INSTALL_DOCDIR}/examples|zephanor-toss")
install(CODE "
  set(ZEPHANOR_CONFIGURED_BINDIR [==[${CMAKE_INSTALL_BINDIR}]==])
  set(ZEPHANOR_CONFIGURED_DOCDIR [==[${CMAKE_INSTALL_DOCDIR}]==])
  set(ZEPHANOR_CONFIGURED_OUT [==[${_zephanor_gen}/configured]==])
  set(ZEPHANOR_CONFIGURED_FILES [==[${_zephanor_configured}]==])
  include([==[${PROJECT_SOURCE_DIR}/cmake/packaging-configured.cmake]==])
")
install(FILES ${_zephanor_pkg}/debian/lintian-overrides
  DESTINATION ${CMAKE_INSTALL_DATADIR}/lintian/overrides RENAME zephanor)

# The last install rule: the DESTDIR of this install, which install_manifest.txt
# leaves out, for the uninstall target. Writes nothing else.
install(CODE "file(WRITE [==[${PROJECT_BINARY_DIR}/install_destdir.txt]==] \"\$ENV{DESTDIR}\")")
add_custom_target(uninstall
  COMMAND ${CMAKE_COMMAND} -DZEPHANOR_MANIFEST=${PROJECT_BINARY_DIR}/install_manifest.txt
          -DZEPHANOR_DESTDIR_RECORD=${PROJECT_BINARY_DIR}/install_destdir.txt
          -P ${PROJECT_SOURCE_DIR}/cmake/packaging-uninstall.cmake
  COMMENT "Removing the files the last cmake --install placed"
  VERBATIM)

set(CPACK_PACKAGE_NAME zephanor)
set(CPACK_PACKAGE_VENDOR "ZEPHANOR developers")
set(CPACK_PACKAGE_CONTACT "${_zephanor_contact}")
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY
  "netmail reply formatter for the QORM mail gateway")
# Debian wants the long description in lines shorter than 80 characters.
string(JOIN "\n" CPACK_PACKAGE_DESCRIPTION
  "ZEPHANOR is an unattended batch utility for a FidoNet mail system that"
  "reaches the Internet through the QORM mail gateway. One run makes one"
  "pass over the netmail directory: messages that carry an Internet reply"
  "address are rewritten with that address on their first line, so that"
  "the gateway can answer them. It keeps a log, guards against a second"
  "copy with a semaphore file and ends with an exit code for the calling"
  "script.")
# Packages go where cpack -B says, never into the source tree.
set(CPACK_PACKAGE_DIRECTORY ${PROJECT_BINARY_DIR}/packages)
set(CPACK_GENERATOR DEB)
set(CPACK_SOURCE_GENERATOR "")
# The package carries the program without its debugging information.
set(CPACK_STRIP_FILES ON)

set(CPACK_DEBIAN_PACKAGE_MAINTAINER "${_zephanor_contact}")
set(CPACK_DEBIAN_PACKAGE_SECTION mail)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# postinst creates the user with adduser; the shared libraries come on top.
set(CPACK_DEBIAN_PACKAGE_DEPENDS adduser)
# The shipped logrotate file does its work only with logrotate; the node's
# wiring (examples) uses binkd and crashmail.
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS logrotate)
set(CPACK_DEBIAN_PACKAGE_SUGGESTS "binkd, crashmail")
set(CPACK_DEBIAN_PACKAGE_CONTROL_EXTRA
  ${_zephanor_pkg}/debian/conffiles
  ${_zephanor_pkg}/debian/postinst
  ${_zephanor_pkg}/debian/prerm
  ${_zephanor_pkg}/debian/postrm)
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)

include(CPack)
