# What `cmake --install` puts under the prefix, and the Debian package CPack
# makes of it: the two programs, the desktop entry, the icons, the movie file
# type, the manual pages and the documentation.
include(GNUInstallDirs)

set(TV_PACKAGING_DIR ${CMAKE_SOURCE_DIR}/packaging)
set(TV_ICON_SIZES 16 22 24 32 48 64 128 256)
# The package's name, whatever the project is called.
set(TV_DOCDIR ${CMAKE_INSTALL_DATADIR}/doc/tutorvane)

# The window icon, built into the player so that it shows wherever the player
# runs from; main.cpp gives Qt every size under :/icons.
set(TV_ICON_FILES)
foreach(size ${TV_ICON_SIZES})
  list(APPEND TV_ICON_FILES ${TV_PACKAGING_DIR}/icons/tutorvane-${size}.png)
endforeach()
qt_add_resources(tutorvane tutorvane_icons PREFIX /icons BASE ${TV_PACKAGING_DIR}/icons FILES ${TV_ICON_FILES})

install(TARGETS tutorvane tutorvane-tool RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
install(FILES ${TV_PACKAGING_DIR}/tutorvane.desktop DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
install(FILES ${TV_PACKAGING_DIR}/tutorvane.xml DESTINATION ${CMAKE_INSTALL_DATADIR}/mime/packages)
# The same mark is the application's icon and its movies' icon (named after
# the file type, as file managers look it up).
set(TV_MIME_ICON application-x-tutorvane-movie)
foreach(size ${TV_ICON_SIZES})
  set(dir ${CMAKE_INSTALL_DATADIR}/icons/hicolor/${size}x${size})
  install(FILES ${TV_PACKAGING_DIR}/icons/tutorvane-${size}.png DESTINATION ${dir}/apps RENAME tutorvane.png)
  install(FILES ${TV_PACKAGING_DIR}/icons/tutorvane-${size}.png DESTINATION ${dir}/mimetypes RENAME ${TV_MIME_ICON}.png)
endforeach()
set(dir ${CMAKE_INSTALL_DATADIR}/icons/hicolor/scalable)
install(FILES ${TV_PACKAGING_DIR}/icons/tutorvane.svg DESTINATION ${dir}/apps)
install(FILES ${TV_PACKAGING_DIR}/icons/tutorvane.svg DESTINATION ${dir}/mimetypes RENAME ${TV_MIME_ICON}.svg)

# The manual pages carry the project's version, and the options, keys and
# commands as the programs' --help lists them.
# They are installed compressed, as man reads them and Debian wants them.
find_program(TV_GZIP gzip REQUIRED)
set(TV_MAN_PAGES)
foreach(page tutorvane tutorvane-tool)
  set(in ${CMAKE_SOURCE_DIR}/docs/man/${page}.1)
  set(out ${CMAKE_BINARY_DIR}/man/${page}.1)
  # The program whose --help the page takes its lists from.
  set(program -DPLAYER=$<TARGET_FILE:tutorvane>)
  if(page STREQUAL tutorvane-tool)
    set(program -DTOOL=$<TARGET_FILE:tutorvane-tool>)
  endif()
  add_custom_command(OUTPUT ${out}
    COMMAND ${CMAKE_COMMAND} -DIN=${in} -DOUT=${out} -DVERSION=${PROJECT_VERSION} ${program}
            -P ${CMAKE_SOURCE_DIR}/cmake/ManPage.cmake
    DEPENDS ${in} ${CMAKE_SOURCE_DIR}/cmake/ManPage.cmake ${page}
    COMMENT "Writing the manual page ${page}(1)")
  # -n: no name or time stamp inside, so that the same page packs the same.
  add_custom_command(OUTPUT ${out}.gz
    COMMAND ${TV_GZIP} -9 -n -f -k ${out}
    DEPENDS ${out})
  list(APPEND TV_MAN_PAGES ${out}.gz)
  install(FILES ${out}.gz DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
endforeach()
add_custom_target(man_pages ALL DEPENDS ${TV_MAN_PAGES})

install(FILES ${CMAKE_SOURCE_DIR}/README.md DESTINATION ${TV_DOCDIR})
install(DIRECTORY ${CMAKE_SOURCE_DIR}/docs/ DESTINATION ${TV_DOCDIR}/docs
        FILES_MATCHING PATTERN "*.md" PATTERN "man" EXCLUDE)
# The demo tutorial, to try the player on.
install(FILES ${CMAKE_BINARY_DIR}/demo.udm DESTINATION ${TV_DOCDIR}/examples)

# The web player (page files, module, licences) that `make web` builds, for
# `tutorvane-tool pack --web / --scorm`, which looks for it in
# share/tutorvane/web beside its own bin/. Taken as the folder holds it when
# installing; a build without it installs the desktop programs alone. The
# demo movie the web build puts beside the page is left out (it is in
# examples/).
set(TV_WEB_PAGE_DIR ${CMAKE_SOURCE_DIR}/build/web/page CACHE PATH
    "The web player's folder that make web builds, installed when it holds the module")
install(DIRECTORY ${TV_WEB_PAGE_DIR}/ DESTINATION ${CMAKE_INSTALL_DATADIR}/tutorvane/web OPTIONAL
        PATTERN "movie.udm" EXCLUDE PATTERN ".*" EXCLUDE)

# `cpack -G DEB` in a build folder: a Debian package of the installed tree,
# its library dependencies found by dpkg-shlibdeps from the binaries.
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME tutorvane)
set(CPACK_PACKAGE_VENDOR "Tutorvane")
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "player for interactive software tutorials")
# Lines of the long description stay within 80 columns, as dpkg shows them.
string(JOIN "\n" CPACK_PACKAGE_DESCRIPTION
  "Tutorvane plays interactive software tutorials: recorded screen movies"
  "made of slides, with an animated mouse pointer, notes, highlights, sounds"
  "and Flash clips, that stop where the learner has to click, press a key,"
  "type or answer a quiz."
  "."
  "The package holds the desktop player, tutorvane, and its command-line"
  "companion, tutorvane-tool, which inspects, renders, checks, packs and"
  "exports tutorials without a display. With the web player it holds, the"
  "tool also packs tutorials for a web server or a learning platform (SCORM).")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_DEBIAN_PACKAGE_MAINTAINER "Tutorvane Developers <dev@tutorvane.example>")
set(CPACK_DEBIAN_PACKAGE_SECTION education)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# Text in Flash clips and in the text-entry fields falls back to DejaVu Sans.
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "fonts-dejavu-core")
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_COMPRESSION_TYPE xz)
set(CPACK_STRIP_FILES ON)
include(CPack)
