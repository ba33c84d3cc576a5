# Installing and packaging: `cmake --install` puts the programs and what comes with them in the
# usual places below the prefix; `cpack -G DEB` turns the same layout into a Debian package.
# Everything the programs read at run time (schema, demonstration data, help pages, report
# templates) is compiled into them, and Qt's own Chinese texts come from its translations
# folder, so the installed layout needs no path of its own.
include(GNUInstallDirs)

set(ZNCK_VERSION 3.42.80201)
set(ZNCK_APP_ID cn.zeno.znck)
set(ZNCK_DESKTOP ${CMAKE_SOURCE_DIR}/resources/desktop)

install(TARGETS znck znck-cli RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
install(FILES ${ZNCK_DESKTOP}/${ZNCK_APP_ID}.desktop DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
install(FILES ${ZNCK_DESKTOP}/${ZNCK_APP_ID}.metainfo.xml DESTINATION ${CMAKE_INSTALL_DATADIR}/metainfo)
install(FILES ${ZNCK_DESKTOP}/znck.svg DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/scalable/apps)
# for people: the help pages the program shows, its readme and what is new
install(DIRECTORY ${CMAKE_SOURCE_DIR}/resources/help/ DESTINATION ${CMAKE_INSTALL_DOCDIR}/help)
install(FILES ${CMAKE_SOURCE_DIR}/resources/docs/readme.txt ${CMAKE_SOURCE_DIR}/resources/docs/whatsnew.txt
        DESTINATION ${CMAKE_INSTALL_DOCDIR})

# The icon in the sizes menus and docks ask for, rendered from the SVG.
find_program(RSVG_CONVERT rsvg-convert)
if(RSVG_CONVERT)
  set(pngs)
  foreach(size 16 24 32 48 64 128 256)
    set(png ${CMAKE_BINARY_DIR}/icons/${size}x${size}/znck.png)
    add_custom_command(OUTPUT ${png}
      COMMAND ${CMAKE_COMMAND} -E make_directory ${CMAKE_BINARY_DIR}/icons/${size}x${size}
      COMMAND ${RSVG_CONVERT} -w ${size} -h ${size} -o ${png} ${ZNCK_DESKTOP}/znck.svg
      DEPENDS ${ZNCK_DESKTOP}/znck.svg
      COMMENT "Rendering the ${size}x${size} icon")
    list(APPEND pngs ${png})
    install(FILES ${png} DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/${size}x${size}/apps)
  endforeach()
  add_custom_target(icons ALL DEPENDS ${pngs})
else()
  message(WARNING "rsvg-convert not found: only the SVG icon is installed (scripts/common.sh installs librsvg2-bin)")
endif()

# The manual page of znck-cli, made by the program from its own --help texts.
set(ZNCK_MAN ${CMAKE_BINARY_DIR}/man/znck-cli.1.gz)
add_custom_command(OUTPUT ${ZNCK_MAN}
  COMMAND ${CMAKE_COMMAND} -E make_directory ${CMAKE_BINARY_DIR}/man
  COMMAND sh -c "\"$0\" --help-man > \"$1.tmp\" && gzip -9n < \"$1.tmp\" > \"$1\" && rm \"$1.tmp\""
          $<TARGET_FILE:znck-cli> ${ZNCK_MAN}
  DEPENDS znck-cli
  COMMENT "Writing the manual page of znck-cli"
  VERBATIM)
add_custom_target(manpage ALL DEPENDS ${ZNCK_MAN})
install(FILES ${ZNCK_MAN} DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)

# The Debian package. dpkg-shlibdeps finds the libraries the programs link; the rest are what
# they load at run time: the SQLite driver plugin and Qt's translations. pg_dump and pg_restore
# are needed only to back up a PostgreSQL database, a Chinese font only where none is installed.
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME znck)
set(CPACK_PACKAGE_VERSION ${ZNCK_VERSION})
set(CPACK_PACKAGE_CONTACT "ZNCK <support@znck.invalid>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "warehouse and stock management for small companies")
set(CPACK_PACKAGE_DESCRIPTION "Stock bills, costing, ledgers and period totals with a Chinese user interface,\n\
on an embedded SQLite file or a shared PostgreSQL database, and znck-cli for scripts.")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION misc)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_DEPENDS "libqt6sql6-sqlite, qt6-translations-l10n")
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "postgresql-client, fonts-wqy-microhei | fonts-noto-cjk")
set(CPACK_STRIP_FILES ON)
include(CPack)
