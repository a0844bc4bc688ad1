# The Windows release: a ZIP made by CPack that holds zephanor.exe, the README,
# the Windows notes, the manual page as plain text, the licence and the sample
# files at its top, with no folder around them, so that unpacking it where the
# program is to live (C:\FIDO\ZEPHANOR) puts zephanor.exe there, whether by
# Explorer's "Extract All" or an unzip tool (doc/windows.md tells a sysop what
# to do with it):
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

# Every text goes into the ZIP with CR LF line ends, so that any Notepad shows
# its lines; the texts that have them already are copied as they are.
set(_zephanor_crlf_dir ${PROJECT_BINARY_DIR}/crlf)
set(_zephanor_crlf)
foreach(_pair IN ITEMS
    "${PROJECT_SOURCE_DIR}/README.md|README.md"
    "${PROJECT_SOURCE_DIR}/doc/windows.md|WINDOWS.md"
    "${_zephanor_manual}|zephanor.txt"
    "${PROJECT_SOURCE_DIR}/LICENSE|LICENSE.txt"
    "${PROJECT_SOURCE_DIR}/demo/QORM.CFG|samples/QORM.CFG"
    "${PROJECT_SOURCE_DIR}/demo/NOFORMAT.CTL|samples/NOFORMAT.CTL"
    "${PROJECT_SOURCE_DIR}/demo/REMOVE.CTL|samples/REMOVE.CTL"
    "${PROJECT_SOURCE_DIR}/packaging/examples/zephanor-run.bat|samples/zephanor-run.bat")
  string(REPLACE "|" ";" _pair "${_pair}")
  list(GET _pair 0 _in)
  list(GET _pair 1 _name)
  set(_out ${_zephanor_crlf_dir}/${_name})
  add_custom_command(OUTPUT ${_out}
    COMMAND ${CMAKE_COMMAND} -E make_directory ${_zephanor_crlf_dir}/samples
    COMMAND sh -c "sed -e 's/\\r$//' -e 's/$/\\r/' < \"$1\" > \"$2\"" sh ${_in} ${_out}
    DEPENDS ${_in}
    VERBATIM)
  list(APPEND _zephanor_crlf ${_out})
  get_filename_component(_dir ${_name} DIRECTORY)
  if(NOT _dir)
    set(_dir .)
  endif()
  install(FILES ${_out} DESTINATION ${_dir})
endforeach()
add_custom_target(zephanor_crlf_texts ALL DEPENDS ${_zephanor_crlf})
add_dependencies(zephanor zephanor_crlf_texts)

set(CPACK_PACKAGE_NAME zephanor)
set(CPACK_PACKAGE_VENDOR "ZEPHANOR developers")
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_FILE_NAME zephanor-${PROJECT_VERSION}-win64)
set(CPACK_PACKAGE_DIRECTORY ${PROJECT_BINARY_DIR}/packages)
set(CPACK_GENERATOR ZIP)
set(CPACK_SOURCE_GENERATOR "")
set(CPACK_INCLUDE_TOPLEVEL_DIRECTORY OFF)
# The program without its debugging information.
set(CPACK_STRIP_FILES ON)

include(CPack)
