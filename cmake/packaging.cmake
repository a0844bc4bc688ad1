# Installation layout beyond the binary, and the Debian package.
#
# The binary goes to bin/ (top-level file); here the manual page, the sample
# configuration and control files and the README. CMAKE_INSTALL_PREFIX and
# DESTDIR work as usual: cmake --install <build> --prefix /usr.

# GNUInstallDirs names the documentation folder after the project:
# share/doc/zephanor, the package's name, as Debian expects.
install(FILES ${PROJECT_SOURCE_DIR}/doc/zephanor.1
  DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
install(FILES
  ${PROJECT_SOURCE_DIR}/README.md
  ${PROJECT_SOURCE_DIR}/demo/QORM.CFG
  ${PROJECT_SOURCE_DIR}/demo/NOFORMAT.CTL
  ${PROJECT_SOURCE_DIR}/demo/REMOVE.CTL
  DESTINATION ${CMAKE_INSTALL_DOCDIR})

set(CPACK_PACKAGE_NAME zephanor)
set(CPACK_PACKAGE_VENDOR "ZEPHANOR developers")
set(CPACK_PACKAGE_CONTACT "ZEPHANOR developers <zephanor@localhost>")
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

set(CPACK_DEBIAN_PACKAGE_MAINTAINER "ZEPHANOR developers <zephanor@localhost>")
set(CPACK_DEBIAN_PACKAGE_SECTION mail)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_RELEASE 1)

include(CPack)
