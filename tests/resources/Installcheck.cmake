# `cmake --install` of the build tree, once staged (DESTDIR, as a package is made) and once into a
# live prefix: the program, desktop entry, icon and MIME type land where the freedesktop
# conventions expect them, match what the program registers itself, and the desktop's own tools
# accept them. Run as cmake -DBUILD_DIR=... -DSOURCE_DIR=... -DWORK_DIR=... -P Installcheck.cmake.

# Reports a failure (and goes on) unless actual equals expected.
function(expect_equal actual expected text)
  if(NOT "${actual}" STREQUAL "${expected}")
    message(SEND_ERROR "${text}: '${actual}', expected '${expected}'")
  endif()
endfunction()

function(install_tree destdir prefix)
  execute_process(
    COMMAND ${CMAKE_COMMAND} -E env --unset=DESTDIR ${destdir}
            ${CMAKE_COMMAND} --install "${BUILD_DIR}" --prefix "${prefix}"
    RESULT_VARIABLE result OUTPUT_VARIABLE output ERROR_VARIABLE output)
  if(NOT result EQUAL 0)
    message(FATAL_ERROR "cmake --install failed (${result}):\n${output}")
  endif()
endfunction()

# The value of the one line "key=value" in a desktop file (its entry group is its only group).
function(desktop_value file key out)
  file(READ "${file}" text)
  string(REGEX MATCHALL "(^|\n)${key}=[^\n]*" lines "${text}")
  list(LENGTH lines count)
  expect_equal(${count} 1 "${file}: lines with ${key}=")
  string(REGEX REPLACE "^\n?${key}=" "" value "${lines}")
  set(${out} "${value}" PARENT_SCOPE)
endfunction()

set(resources "${SOURCE_DIR}/resources")
file(REMOVE_RECURSE "${WORK_DIR}")

# ---- Staged: exactly these files, under the prefix ----
set(stage "${WORK_DIR}/stage")
install_tree(DESTDIR=${stage} /usr/local)
set(root "${stage}/usr/local")
set(bin "bin/tessivane-calc")
set(entry "share/applications/tessivane-calc.desktop")
set(mime "share/mime/packages/tessivane-kxm.xml")
set(icon "share/icons/hicolor/scalable/apps/tessivane-calc.svg")
file(GLOB_RECURSE installed RELATIVE "${root}" LIST_DIRECTORIES false "${stage}/*")
list(SORT installed)
set(expected ${bin} ${icon} ${entry} ${mime})
list(SORT expected)
expect_equal("${installed}" "${expected}" "installed files under ${root}")
execute_process(COMMAND test -x "${root}/${bin}" RESULT_VARIABLE not_executable)
expect_equal(${not_executable} 0 "${bin} executable (0 for yes)")

# The same files the program writes into the user's data folder at its first start.
foreach(pair "${entry}|tessivane-calc.desktop" "${mime}|tessivane-kxm.xml"
             "${icon}|icons/tessivane.svg")
  string(REPLACE "|" ";" pair "${pair}")
  list(GET pair 0 target)
  list(GET pair 1 source)
  execute_process(COMMAND ${CMAKE_COMMAND} -E compare_files "${root}/${target}"
                  "${resources}/${source}" RESULT_VARIABLE differs)
  expect_equal(${differs} 0 "${target} against resources/${source} (0 for the same)")
endforeach()

# The entry names what was installed beside it: the program, the icon and the MIME type.
desktop_value("${root}/${entry}" Exec exec)
desktop_value("${root}/${entry}" Icon icon_name)
desktop_value("${root}/${entry}" MimeType mime_types)
string(REGEX REPLACE " .*" "" exec_program "${exec}")
get_filename_component(bin_file "${bin}" NAME)
expect_equal("${exec_program}" "${bin_file}" "the program of Exec=${exec}")
get_filename_component(icon_file "${icon}" NAME_WE)
expect_equal("${icon_name}" "${icon_file}" "Icon= against the installed icon")
file(READ "${root}/${mime}" mime_xml)
string(REGEX MATCH "<mime-type type=\"([^\"]+)\"" ignored "${mime_xml}")
set(mime_type "${CMAKE_MATCH_1}")
expect_equal("${mime_types}" "${mime_type};" "MimeType= against the installed MIME type")

find_program(desktop_file_validate desktop-file-validate)
if(desktop_file_validate)
  execute_process(COMMAND ${desktop_file_validate} "${root}/${entry}"
                  RESULT_VARIABLE invalid OUTPUT_VARIABLE report ERROR_VARIABLE report)
  expect_equal(${invalid} 0 "desktop-file-validate ${entry}\n${report}")
else()
  message(WARNING "desktop-file-validate is not installed: the entry's syntax is not checked")
endif()

find_program(xmllint xmllint)
if(xmllint)
  execute_process(COMMAND ${xmllint} --noout "${root}/${mime}" RESULT_VARIABLE invalid
                  ERROR_VARIABLE report)
  expect_equal(${invalid} 0 "xmllint ${mime}\n${report}")
  execute_process(COMMAND ${xmllint} --xpath "local-name(/*)" "${root}/${icon}"
                  OUTPUT_VARIABLE root_element OUTPUT_STRIP_TRAILING_WHITESPACE
                  RESULT_VARIABLE invalid ERROR_VARIABLE report)
  expect_equal("${invalid}:${root_element}" "0:svg" "${icon}: xmllint and its root element\n${report}")
else()
  message(WARNING "xmllint is not installed: the MIME type and the icon are not parsed")
endif()

# ---- Live prefix: the desktop's caches know .kxm afterwards ----
set(prefix "${WORK_DIR}/prefix")
install_tree("" "${prefix}")
find_program(update_mime update-mime-database)
if(update_mime)
  file(STRINGS "${prefix}/share/mime/globs2" globs REGEX ":${mime_type}:")
  string(REGEX REPLACE "^[0-9]+:" "" globs "${globs}")
  expect_equal("${globs}" "${mime_type}:*.kxm" "the globs update-mime-database made for the type")
else()
  message(WARNING "update-mime-database is not installed: the MIME type is not compiled")
endif()
find_program(update_desktop update-desktop-database)
if(update_desktop)
  file(READ "${prefix}/share/applications/mimeinfo.cache" cache)
  string(REGEX MATCH "\n${mime_type}=[^\n]*" handlers "${cache}")
  string(STRIP "${handlers}" handlers)
  expect_equal("${handlers}" "${mime_type}=tessivane-calc.desktop;"
               "what update-desktop-database opens the type with")
else()
  message(WARNING "update-desktop-database is not installed: the entry's MIME cache is not checked")
endif()
