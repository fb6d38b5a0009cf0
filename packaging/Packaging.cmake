# Installing the toolbox like a desktop application: the three programs under bin/, the desktop entry, the
# AppStream metainfo, the icon in the hicolor theme, man pages, and a Debian package built with CPack
# (`cpack -G DEB` in the build folder).
include(GNUInstallDirs)

set(ORVAN_APP_ID com.orvan.InstrumentToolbox)
set(ORVAN_PACKAGING_DIR ${CMAKE_CURRENT_LIST_DIR})

set(orvan_programs orvan-cli orvan-sim)
if(TARGET orvan-toolbox)
    list(PREPEND orvan_programs orvan-toolbox)
endif()
install(TARGETS ${orvan_programs} RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})

# Man pages, compressed as Debian policy wants them (man reads them either way).
foreach(program IN LISTS orvan_programs)
    set(page ${ORVAN_PACKAGING_DIR}/man/${program}.1)
    set(compressed ${CMAKE_CURRENT_BINARY_DIR}/man/${program}.1.gz)
    add_custom_command(OUTPUT ${compressed}
        COMMAND ${CMAKE_COMMAND} -E make_directory ${CMAKE_CURRENT_BINARY_DIR}/man
        COMMAND gzip -9 -n -c ${page} > ${compressed}
        DEPENDS ${page} VERBATIM)
    list(APPEND orvan_man_pages ${compressed})
endforeach()
add_custom_target(orvan_man_pages ALL DEPENDS ${orvan_man_pages})
install(FILES ${orvan_man_pages} DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)

if(TARGET orvan-toolbox)
    install(FILES ${ORVAN_PACKAGING_DIR}/${ORVAN_APP_ID}.desktop DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
    install(FILES ${ORVAN_PACKAGING_DIR}/${ORVAN_APP_ID}.metainfo.xml DESTINATION ${CMAKE_INSTALL_DATADIR}/metainfo)
    install(FILES ${ORVAN_PACKAGING_DIR}/icons/${ORVAN_APP_ID}.svg
            DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/scalable/apps)
    foreach(size 16 32 48 64 128 256)
        install(FILES ${ORVAN_PACKAGING_DIR}/icons/${ORVAN_APP_ID}-${size}.png
                DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/${size}x${size}/apps RENAME ${ORVAN_APP_ID}.png)
    endforeach()
endif()

# What Debian wants beside every package: its copyright and its changelog (changelog.gz: the package is
# made here, not from an upstream source).
set(orvan_changelog ${CMAKE_CURRENT_BINARY_DIR}/changelog.gz)
add_custom_command(OUTPUT ${orvan_changelog}
    COMMAND gzip -9 -n -c ${ORVAN_PACKAGING_DIR}/debian/changelog > ${orvan_changelog}
    DEPENDS ${ORVAN_PACKAGING_DIR}/debian/changelog VERBATIM)
add_custom_target(orvan_changelog ALL DEPENDS ${orvan_changelog})
install(FILES ${ORVAN_PACKAGING_DIR}/debian/copyright ${orvan_changelog}
        DESTINATION ${CMAKE_INSTALL_DATADIR}/doc/orvan-toolbox)

set(CPACK_PACKAGE_NAME orvan-toolbox)
set(CPACK_PACKAGE_VENDOR Orvan)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_CONTACT "Orvan Service <service@orvan.com>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "service and control tool for Orvan HPLC instruments")
# Lines of at most 80 characters, as dpkg shows them.
set(CPACK_PACKAGE_DESCRIPTION
    "The Orvan Instrument Toolbox reads, sets up and tests the Orvan HPLC pump,
UV/Vis detector, column oven, autosampler and vacuum degasser over a serial
line (Modbus ASCII), prints their test protocols and saves them as PDF.
The package holds the desktop program orvan-toolbox, the command line
orvan-cli (which also saves and restores an instrument's settings) and the
instrument simulator orvan-sim.")
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION science)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
# The Qt libraries come from the programs' links; the fonts stand in for Arial and Tahoma at run time.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_DEPENDS "fonts-liberation2")
set(CPACK_GENERATOR DEB)
include(CPack)
