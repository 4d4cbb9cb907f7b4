# SPDX-License-Identifier: GPL-3.0-or-later
# How Pellory installs, under any prefix (cmake --install build --prefix DIR),
# and the Debian package made from the same layout (scripts/package.sh):
#
#   bin/pellory, pellory-report, pellory-move, pellory-import, pellory-history,
#       pellory-remind
#   libexec/pellory/pellory-access-reader   started by the import
#   share/pellory/                the share folder (see PELLORY_SHARE_DIR)
#   share/applications/           the menu entry
#   share/icons/hicolor/          the icon, scalable and 16 to 256 pixels
#   share/metainfo/               the AppStream description
#   share/man/man1/               the manual pages
#   share/doc/pellory/            the documents the manual pages name, the
#                                 licence terms (copyright) and the changelog
#
# The program finds the share folder from its own place (<bin>/../share/
# pellory), so no path is built into it.
set(CMAKE_INSTALL_DOCDIR share/doc/pellory)
include(GNUInstallDirs)

set(PELLORY_APP_ID org.pellory.Pellory)
set(PELLORY_TOOLS pellory-report pellory-move pellory-import pellory-history pellory-remind)

install(TARGETS pellory RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
set(PELLORY_MAN_PAGES pellory)
foreach(tool ${PELLORY_TOOLS})
  if(TARGET ${tool})
    install(TARGETS ${tool} RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
    list(APPEND PELLORY_MAN_PAGES ${tool})
  endif()
endforeach()

# The Access reader is a helper the program and pellory-import start, not a
# command of its own.
if(TARGET pellory-access-reader)
  install(TARGETS pellory-access-reader RUNTIME DESTINATION ${CMAKE_INSTALL_LIBEXECDIR}/pellory)
endif()

install(DIRECTORY ${PELLORY_SHARE_DIR}/ DESTINATION ${CMAKE_INSTALL_DATADIR}/pellory)
install(FILES data/desktop/${PELLORY_APP_ID}.desktop DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
install(FILES data/desktop/${PELLORY_APP_ID}.metainfo.xml DESTINATION ${CMAKE_INSTALL_DATADIR}/metainfo)
install(DIRECTORY data/icons/hicolor DESTINATION ${CMAKE_INSTALL_DATADIR}/icons)

# Manual pages go compressed, as Debian keeps them.
find_program(PELLORY_GZIP gzip REQUIRED)
set(PELLORY_MAN_OUT)
foreach(page ${PELLORY_MAN_PAGES})
  set(out ${CMAKE_BINARY_DIR}/man/${page}.1.gz)
  add_custom_command(
      OUTPUT ${out}
      COMMAND ${CMAKE_COMMAND} -E make_directory ${CMAKE_BINARY_DIR}/man
      COMMAND ${PELLORY_GZIP} -9n -c ${CMAKE_SOURCE_DIR}/data/man/${page}.1 > ${out}
      DEPENDS ${CMAKE_SOURCE_DIR}/data/man/${page}.1
      VERBATIM)
  list(APPEND PELLORY_MAN_OUT ${out})
endforeach()
add_custom_target(man-pages ALL DEPENDS ${PELLORY_MAN_OUT})
install(FILES ${PELLORY_MAN_OUT} DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)

# The documents: the README, the layout format and the glossary the manual
# pages point to, the licence terms in Debian's machine-readable form, and
# the changelog (compressed, under the name Debian gives a package's own).
set(PELLORY_CHANGELOG ${CMAKE_BINARY_DIR}/doc/changelog.Debian.gz)
add_custom_command(
    OUTPUT ${PELLORY_CHANGELOG}
    COMMAND ${CMAKE_COMMAND} -E make_directory ${CMAKE_BINARY_DIR}/doc
    COMMAND ${PELLORY_GZIP} -9n -c ${CMAKE_SOURCE_DIR}/debian/changelog > ${PELLORY_CHANGELOG}
    DEPENDS ${CMAKE_SOURCE_DIR}/debian/changelog
    VERBATIM)
add_custom_target(changelog ALL DEPENDS ${PELLORY_CHANGELOG})
install(FILES README.md docs/report-layouts.md docs/glossary.md docs/history.md debian/copyright ${PELLORY_CHANGELOG}
        DESTINATION ${CMAKE_INSTALL_DOCDIR})
# What lintian is told about the package (see scripts/package.sh).
install(FILES debian/lintian-overrides DESTINATION ${CMAKE_INSTALL_DATADIR}/lintian/overrides RENAME pellory)

# The Debian package: pellory_<version>_amd64.deb. Libraries the programs
# link are found by dpkg-shlibdeps; what Qt loads at run time (the SQLite
# driver, the window system's plugins) is named here.
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME pellory)
set(CPACK_PACKAGE_VENDOR "The Pellory developers")
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
# The Debian revision of debian/changelog's newest entry.
file(STRINGS debian/changelog PELLORY_CHANGELOG_HEAD LIMIT_COUNT 1)
if(NOT PELLORY_CHANGELOG_HEAD MATCHES "^pellory \\(${PROJECT_VERSION}-([0-9]+)\\)")
  message(FATAL_ERROR "debian/changelog does not begin with version ${PROJECT_VERSION}-N")
endif()
set(CPACK_DEBIAN_PACKAGE_RELEASE ${CMAKE_MATCH_1})
set(CPACK_PACKAGE_CONTACT "The Pellory developers <developers@pellory.org>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "register of documents, their loans and reports")
# The long description's lines stay within 80 columns.
set(CPACK_PACKAGE_DESCRIPTION
    "Pellory keeps an office's register of documents: one entry per document,
with pick lists of agreed values, a calendar for dates, search, loans,
attached pictures and files, users with four access levels, and stored
report definitions printed or saved as PDF. The register lives in a data
folder that several workstations may share, in files or on a PostgreSQL
server.")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION misc)
set(CPACK_DEBIAN_PACKAGE_HOMEPAGE https://pellory.org/)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_DEPENDS "libqt6sql6-sqlite, qt6-qpa-plugins")
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS
    "libqt6sql6-psql, xdg-utils, gstreamer1.0-plugins-base, gstreamer1.0-plugins-good, cups-client")
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
include(CPack)
