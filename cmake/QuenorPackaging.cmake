# What `cmake --install` puts on a system and the Debian package made of it (`cpack -G DEB` in the build folder).
# The program installs itself in src/; here are the tools, the crypt plugin module and the desktop integration.
include(GNUInstallDirs)

set(QUENOR_APP_ID org.quenor.Quenor)
# Who makes the package: its Maintainer field, the changelog's entries and the copyright file take it from here.
set(QUENOR_MAINTAINER "Quenor-Team <team@quenor.de>")
set(QUENOR_PACKAGE_VERSION ${PROJECT_VERSION_MAJOR}.${PROJECT_VERSION_MINOR}.${PROJECT_VERSION_PATCH})
set(QUENOR_PACKAGE_DOC_DIR ${CMAKE_INSTALL_DATADIR}/doc/quenor)
set(QUENOR_DESKTOP_DIR ${PROJECT_SOURCE_DIR}/resources/desktop)

install(TARGETS quenor-cli quenor-demo-server RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})

# The XOR crypt plugin module in the engine's layout: a root holding plugins.conf and the module in its plugins
# folder. It stays in a folder of Quenor's own, out of the system engine's plugin folder, so the engine never
# picks it up in place of the program's own plugin of the same name; an engine configuration that wants it
# includes /usr/lib/quenor/plugins.conf. Debian keeps private modules in lib/, never in the multiarch folder.
set(QUENOR_PLUGIN_ROOT lib/quenor)
install(TARGETS TavFBCrypt LIBRARY DESTINATION ${QUENOR_PLUGIN_ROOT}/plugins)
# The module's path is absolute in plugins.conf, so it is written at install time, under the prefix in force then
# (cpack installs under /usr whatever the build was configured with).
install(CODE "
    set(root \"\${CMAKE_INSTALL_PREFIX}/${QUENOR_PLUGIN_ROOT}\")
    file(WRITE \"\$ENV{DESTDIR}\${root}/plugins.conf\"
        \"# The XOR page crypt plugin of Quenor for the Firebird engine.\\n\"
        \"Plugin = TavFBCrypt {\\n\\tModule = \${root}/plugins/libTavFBCrypt.so\\n}\\n\")
    message(STATUS \"Installing: \$ENV{DESTDIR}\${root}/plugins.conf\")")

# Desktop entry, AppStream metainfo and the icon: scalable, and as PNGs for the sizes menus and docks ask for.
install(FILES ${QUENOR_DESKTOP_DIR}/${QUENOR_APP_ID}.desktop DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
install(FILES ${QUENOR_DESKTOP_DIR}/${QUENOR_APP_ID}.metainfo.xml DESTINATION ${CMAKE_INSTALL_DATADIR}/metainfo)
install(FILES ${QUENOR_DESKTOP_DIR}/${QUENOR_APP_ID}.svg
    DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/scalable/apps)
find_program(RSVG_CONVERT rsvg-convert)
if(RSVG_CONVERT)
    set(icon_files)
    foreach(size 16 32 48 64 128 256)
        set(png ${CMAKE_CURRENT_BINARY_DIR}/icons/${size}x${size}/${QUENOR_APP_ID}.png)
        add_custom_command(OUTPUT ${png}
            COMMAND ${CMAKE_COMMAND} -E make_directory ${CMAKE_CURRENT_BINARY_DIR}/icons/${size}x${size}
            COMMAND ${RSVG_CONVERT} -w ${size} -h ${size} -o ${png} ${QUENOR_DESKTOP_DIR}/${QUENOR_APP_ID}.svg
            DEPENDS ${QUENOR_DESKTOP_DIR}/${QUENOR_APP_ID}.svg
            COMMENT "Rendering the ${size} px icon"
            VERBATIM)
        list(APPEND icon_files ${png})
        install(FILES ${png} DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/${size}x${size}/apps)
    endforeach()
    add_custom_target(quenor_icons ALL DEPENDS ${icon_files})
else()
    message(WARNING "rsvg-convert (librsvg2-bin) not found: the icon is installed as SVG only")
endif()

# Man pages, compressed as Debian keeps them.
find_program(GZIP_PROGRAM gzip REQUIRED)
set(man_files)
foreach(page quenor.1 quenor-cli.1 quenor-demo-server.1)
    set(gz ${CMAKE_CURRENT_BINARY_DIR}/man/${page}.gz)
    add_custom_command(OUTPUT ${gz}
        COMMAND ${CMAKE_COMMAND} -E make_directory ${CMAKE_CURRENT_BINARY_DIR}/man
        COMMAND ${GZIP_PROGRAM} -9nc ${PROJECT_SOURCE_DIR}/packaging/man/${page} > ${gz}
        DEPENDS ${PROJECT_SOURCE_DIR}/packaging/man/${page}
        COMMENT "Compressing the man page ${page}")
    list(APPEND man_files ${gz})
    install(FILES ${gz} DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
endforeach()
add_custom_target(quenor_man_pages ALL DEPENDS ${man_files})

# What Debian asks of every package's documentation folder: the machine-readable copyright file naming the
# licences of what is shipped, and the changelog, compressed.
configure_file(${PROJECT_SOURCE_DIR}/packaging/copyright.in ${CMAKE_CURRENT_BINARY_DIR}/packaging/copyright @ONLY)
configure_file(${PROJECT_SOURCE_DIR}/packaging/changelog.in ${CMAKE_CURRENT_BINARY_DIR}/packaging/changelog @ONLY)
set(changelog_gz ${CMAKE_CURRENT_BINARY_DIR}/packaging/changelog.gz)
add_custom_command(OUTPUT ${changelog_gz}
    COMMAND ${GZIP_PROGRAM} -9nc ${CMAKE_CURRENT_BINARY_DIR}/packaging/changelog > ${changelog_gz}
    DEPENDS ${CMAKE_CURRENT_BINARY_DIR}/packaging/changelog
    COMMENT "Compressing the changelog")
add_custom_target(quenor_changelog ALL DEPENDS ${changelog_gz})
install(FILES ${CMAKE_CURRENT_BINARY_DIR}/packaging/copyright ${changelog_gz} DESTINATION ${QUENOR_PACKAGE_DOC_DIR})

# The Debian package.
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME quenor)
set(CPACK_PACKAGE_VENDOR "The Quenor team")
set(CPACK_PACKAGE_CONTACT "${QUENOR_MAINTAINER}")
set(CPACK_DEBIAN_PACKAGE_MAINTAINER "${QUENOR_MAINTAINER}")
set(CPACK_PACKAGE_VERSION ${QUENOR_PACKAGE_VERSION})
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "Client for a document management server")
set(CPACK_PACKAGE_DESCRIPTION "Quenor browses what a document management server holds: the
personal workplace, workflows and follow-ups, the filing plan with its
documents and briefcases, and contacts. Everything kept on the device is
encrypted under a local app password. The user interface is German.
The package also holds the command-line tool quenor-cli and the demo
server quenor-demo-server.")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION utils)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
# Linked libraries (Qt, poppler, qpdf, libcurl, OpenSSL) come from dpkg-shlibdeps. The engine is loaded at run time
# (the client library and its embedded engine), as are Qt's platform plugins and its SVG icon engine.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_DEPENDS "libfbclient2, firebird3.0-server-core, qt6-qpa-plugins, libqt6svg6")
# Qt's own German texts, printing through CUPS, handing files and links to the desktop, and Wayland natively.
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "qt6-translations-l10n, cups-client, xdg-utils, qt6-wayland")
include(CPack)
