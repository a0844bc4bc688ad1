# The Windows release: a ZIP made by CPack that holds zephanor.exe, the README,
# the Windows notes, the manual page as plain text and the sample files, all in
# one folder (doc/windows.md tells a sysop what to do with it):
#   cmake -S . -B build-zip -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-w64-x86_64.cmake \
#         -DCMAKE_BUILD_TYPE=Release -DZEPHANOR_TESTS=OFF
#   cmake --build build-zip --target zephanor && (cd build-zip && cpack)
# gives build-zip/packages/zephanor-<version>-win64.zip.

# The manual page rendered on the build machine: plain UTF-8 text without
# overstrikes or escapes, unhyphenated, 80 columns.
find_program(ZEPHANOR_GROFF groff REQUIRED)
set(_zephanor_manual ${PROJECT_BINARY_DIR}/zephanor.txt)
add_custom_command(OUTPUT ${_zephanor_manual}
  COMMAND sh -c "\"$1\" -man -Tutf8 -P-cbu -rHY=0 \"$2\" > \"$3\"" sh
          ${ZEPHANOR_GROFF} ${PROJECT_SOURCE_DIR}/doc/zephanor.1 ${_zephanor_manual}
  DEPENDS ${PROJECT_SOURCE_DIR}/doc/zephanor.1
  VERBATIM)
add_custom_target(zephanor_manual_text ALL DEPENDS ${_zephanor_manual})
add_dependencies(zephanor zephanor_manual_text)

install(FILES
  ${PROJECT_SOURCE_DIR}/README.md
  ${_zephanor_manual}
  DESTINATION .)
install(FILES ${PROJECT_SOURCE_DIR}/doc/windows.md DESTINATION . RENAME WINDOWS.md)
install(FILES
  ${PROJECT_SOURCE_DIR}/demo/QORM.CFG
  ${PROJECT_SOURCE_DIR}/demo/NOFORMAT.CTL
  ${PROJECT_SOURCE_DIR}/demo/REMOVE.CTL
  ${PROJECT_SOURCE_DIR}/packaging/examples/zephanor-run.bat
  DESTINATION samples)

set(CPACK_PACKAGE_NAME zephanor)
set(CPACK_PACKAGE_VENDOR "ZEPHANOR developers")
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_FILE_NAME zephanor-${PROJECT_VERSION}-win64)
set(CPACK_PACKAGE_DIRECTORY ${PROJECT_BINARY_DIR}/packages)
set(CPACK_GENERATOR ZIP)
set(CPACK_SOURCE_GENERATOR "")
set(CPACK_INCLUDE_TOPLEVEL_DIRECTORY ON)
# The program without its debugging information.
set(CPACK_STRIP_FILES ON)

include(CPack)
