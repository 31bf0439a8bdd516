# Install rules and the Debian package (CPack).
#
# Layout under the prefix:
#   bin/vnplay            a link to lib/<arch>/vnplay/vnplay (vnplay finds its libraries
#                         beside the file it really is)
#   bin/vntool, bin/md5check
#   lib/<arch>/vnplay/    vnplay, libsystem.so, libfontshim.so, libplatform.so,
#                         libvnmedia.so (FFmpeg, loaded on first use), libHookDLL.so,
#                         the window icon; debugger/libdebug.so (vnplay --debugger)
#   share/applications/   vnplay.desktop, md5check.desktop
#   share/icons/hicolor/256x256/apps/   vnplay.png, md5check.png
#   share/man/man6/vnplay.6.gz, share/man/man1/vntool.1.gz, md5check.1.gz
#   share/doc/vnplay/     README.md
include(GNUInstallDirs)

set(VN_INSTALL_PKGLIBDIR ${CMAKE_INSTALL_LIBDIR}/vnplay)
# Everything in the package folder finds its neighbours beside itself.
set(CMAKE_INSTALL_RPATH "$ORIGIN")

function(vn_install_layout)
    install(TARGETS vnplay system fontshim platform HookDLL vnmedia
            RUNTIME DESTINATION ${VN_INSTALL_PKGLIBDIR}
            LIBRARY DESTINATION ${VN_INSTALL_PKGLIBDIR})
    # Our debugger, for game makers: vnplay --debugger <libdir>/vnplay/debugger/libdebug.so.
    install(TARGETS debug LIBRARY DESTINATION ${VN_INSTALL_PKGLIBDIR}/debugger)
    install(FILES ${CMAKE_RUNTIME_OUTPUT_DIRECTORY}/vnplay-icon.png DESTINATION ${VN_INSTALL_PKGLIBDIR})

    # vntool links libsystem's neighbours from the package folder.
    file(RELATIVE_PATH tool_to_lib /${CMAKE_INSTALL_BINDIR} /${VN_INSTALL_PKGLIBDIR})
    set_target_properties(vntool PROPERTIES INSTALL_RPATH "$ORIGIN/${tool_to_lib}")
    install(TARGETS vntool md5check RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})

    # bin/vnplay -> ../lib/<arch>/vnplay/vnplay, made at install time (DESTDIR honoured).
    install(CODE "
        set(bin \"\$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}/${CMAKE_INSTALL_BINDIR}\")
        file(MAKE_DIRECTORY \"\${bin}\")
        file(CREATE_LINK \"${tool_to_lib}/vnplay\" \"\${bin}/vnplay\" SYMBOLIC)
        message(STATUS \"Installing: \${bin}/vnplay -> ${tool_to_lib}/vnplay\")")

    install(FILES ${PROJECT_SOURCE_DIR}/packaging/vnplay.desktop
                  ${PROJECT_SOURCE_DIR}/packaging/md5check.desktop
            DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
    install(FILES ${CMAKE_BINARY_DIR}/desktop-icons/vnplay.png ${CMAKE_BINARY_DIR}/desktop-icons/md5check.png
            DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/256x256/apps)

    # Man pages: one roff source each under docs/man, compressed as Debian wants them.
    foreach(page vnplay.6 vntool.1 md5check.1)
        string(REGEX REPLACE "^.*\\.([0-9])$" "\\1" section ${page})
        set(gz ${CMAKE_BINARY_DIR}/man/${page}.gz)
        add_custom_command(OUTPUT ${gz}
            COMMAND ${CMAKE_COMMAND} -E make_directory ${CMAKE_BINARY_DIR}/man
            COMMAND gzip -n -9 -c ${PROJECT_SOURCE_DIR}/docs/man/${page} > ${gz}
            DEPENDS ${PROJECT_SOURCE_DIR}/docs/man/${page}
            COMMENT "man page ${page}")
        list(APPEND gzs ${gz})
        install(FILES ${gz} DESTINATION ${CMAKE_INSTALL_MANDIR}/man${section})
    endforeach()
    add_custom_target(man-pages ALL DEPENDS ${gzs})

    install(FILES ${PROJECT_SOURCE_DIR}/README.md DESTINATION ${CMAKE_INSTALL_DATADIR}/doc/vnplay)
endfunction()

# The Debian package: `cmake --build --preset default --target package` or ./package.
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME vnplay)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_CONTACT "vnplay developers <vnplay@localhost>")
set(CPACK_PACKAGE_VENDOR "vnplay")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "visual novel engine: plays a game's own scripts, pictures, sounds and movies")
set(CPACK_PACKAGE_DESCRIPTION "vnplay runs visual novels from the game's own folder: scripts,\n package archives, pictures, sounds, movies and saves. The package also holds\n vntool (inspects and checks game folders) and md5check (file checksums).")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION games)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# dpkg-shlibdeps finds the package's own libraries in the package folder.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS_PRIVATE_DIRS ${CMAKE_BINARY_DIR}/bin)
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "fonts-noto-cjk | fonts-ipafont-gothic, qt6-translations-l10n, qt6-wayland")
set(CPACK_STRIP_FILES ON)
include(CPack)
