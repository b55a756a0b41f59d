# Installing the program as a desktop program, and its Debian package.
#
#   cmake --install build [--prefix DIR]     (DESTDIR is honoured)
#   cmake --build build --target package     (writes corvanel_<version>_<arch>.deb into build/)
#
# Installed: bin/corvanel, its launcher entry share/applications/corvanel.desktop, the icon in
# the hicolor theme, share/icons/hicolor/<size>x<size>/apps/corvanel.png, the manual page
# share/man/man1/corvanel.1.gz, its AppStream metadata
# share/metainfo/invalid.corvanel.Corvanel.metainfo.xml (named after the component's id, as
# AppStream's validator wants), and the licence and changelog under share/doc/corvanel/. The package adds its lintian overrides.
# The Debian source package (debian/) builds with the same rules.
include(GNUInstallDirs)

# Folders that installation makes are readable by everyone, whatever the umask of the build.
set(CMAKE_INSTALL_DEFAULT_DIRECTORY_PERMISSIONS
    OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)

install(TARGETS corvanel RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})

# The theme's icons are made from the images the program embeds, so there is one copy of the art.
set(CORVANEL_ICON_SIZES 16 32 48 64 128 256)
add_executable(icon_to_png tools/icon_to_png.cpp)
target_compile_options(icon_to_png PRIVATE ${CORVANEL_WARNINGS})
target_link_libraries(icon_to_png PRIVATE corvanel_pictures corvanel_resources)
set(theme_icons)
foreach(size IN LISTS CORVANEL_ICON_SIZES)
  set(folder icons/hicolor/${size}x${size}/apps)
  set(png ${PROJECT_BINARY_DIR}/${folder}/corvanel.png)
  add_custom_command(OUTPUT ${png}
    COMMAND icon_to_png ${size} ${png}
    DEPENDS icon_to_png
    COMMENT "Writing the ${size}x${size} icon of the theme"
    VERBATIM)
  install(FILES ${png} DESTINATION ${CMAKE_INSTALL_DATADIR}/${folder})
  list(APPEND theme_icons ${png})
endforeach()
add_custom_target(theme_icons ALL DEPENDS ${theme_icons})

# The changelog (debian/changelog: the package is native) names the version, and its latest entry's
# date is the release date that the manual page and the AppStream metadata give and the default
# date of the package's files. A Debian revision after the project's version ("0.1.0-2") is
# accepted: it repackages the same program.
set(CORVANEL_CHANGELOG ${PROJECT_SOURCE_DIR}/debian/changelog)
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${CORVANEL_CHANGELOG})
foreach(field Version Timestamp)
  execute_process(COMMAND dpkg-parsechangelog --file ${CORVANEL_CHANGELOG} --show-field ${field}
                  OUTPUT_VARIABLE changelog_${field} OUTPUT_STRIP_TRAILING_WHITESPACE
                  COMMAND_ERROR_IS_FATAL ANY)
endforeach()
string(REGEX REPLACE "-[0-9A-Za-z.+~]+$" "" changelog_upstream_version "${changelog_Version}")
if(NOT changelog_upstream_version STREQUAL PROJECT_VERSION)
  message(FATAL_ERROR "debian/changelog's latest entry is version ${changelog_Version}, "
                      "the project is ${PROJECT_VERSION}: add an entry")
endif()
# string(TIMESTAMP) formats SOURCE_DATE_EPOCH when it is set, so it is set to the entry's date for
# the call; the date is UTC, as the changelog's "+0000" entries write it.
set(saved_epoch "$ENV{SOURCE_DATE_EPOCH}")
set(ENV{SOURCE_DATE_EPOCH} ${changelog_Timestamp})
string(TIMESTAMP CORVANEL_RELEASE_DATE "%Y-%m-%d" UTC)
set(ENV{SOURCE_DATE_EPOCH} "${saved_epoch}")
configure_file(${PROJECT_SOURCE_DIR}/packaging/corvanel.1.in ${PROJECT_BINARY_DIR}/packaging/corvanel.1
               @ONLY)
configure_file(${PROJECT_SOURCE_DIR}/packaging/corvanel.metainfo.xml.in
               ${PROJECT_BINARY_DIR}/packaging/invalid.corvanel.Corvanel.metainfo.xml @ONLY)
install(FILES ${PROJECT_BINARY_DIR}/packaging/invalid.corvanel.Corvanel.metainfo.xml
        DESTINATION ${CMAKE_INSTALL_DATADIR}/metainfo)

# Compressed as Debian wants them, with the most compression and no name or date in the header.
set(compressed_documents)
foreach(document ${CORVANEL_CHANGELOG} ${PROJECT_BINARY_DIR}/packaging/corvanel.1)
  get_filename_component(name ${document} NAME)
  set(compressed ${PROJECT_BINARY_DIR}/packaging/${name}.gz)
  add_custom_command(OUTPUT ${compressed}
    COMMAND sh -c "gzip -9n <\"$1\" >\"$2\"" sh ${document} ${compressed}
    DEPENDS ${document}
    COMMENT "Compressing ${name}"
    VERBATIM)
  list(APPEND compressed_documents ${compressed})
endforeach()
add_custom_target(compressed_documents ALL DEPENDS ${compressed_documents})
install(FILES ${PROJECT_SOURCE_DIR}/debian/copyright ${PROJECT_BINARY_DIR}/packaging/changelog.gz
        DESTINATION ${CMAKE_INSTALL_DATADIR}/doc/corvanel)
install(FILES ${PROJECT_BINARY_DIR}/packaging/corvanel.1.gz DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)

# What an installation holds, built alone: a package build needs no test programs.
add_custom_target(installable DEPENDS corvanel theme_icons compressed_documents)

# The launcher entry names the installed program by its full path, which is known only when
# installing: the prefix may be given then (--prefix), and the package installs under its own.
install(CODE "
  set(CORVANEL_INSTALLED_PROGRAM \"\${CMAKE_INSTALL_PREFIX}/${CMAKE_INSTALL_BINDIR}/corvanel\")
  configure_file(\"${PROJECT_SOURCE_DIR}/packaging/corvanel.desktop.in\"
                 \"${PROJECT_BINARY_DIR}/packaging/corvanel.desktop\" @ONLY)
  file(INSTALL DESTINATION \"\${CMAKE_INSTALL_PREFIX}/${CMAKE_INSTALL_DATADIR}/applications\"
       TYPE FILE FILES \"${PROJECT_BINARY_DIR}/packaging/corvanel.desktop\")
")

# The Debian package. Its dependencies are read from the binary by dpkg-shlibdeps (package
# dpkg-dev), which needs the file utility too.
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME corvanel)
set(CPACK_PACKAGE_VERSION ${changelog_Version})
set(CPACK_PACKAGE_CONTACT "Corvanel maintainers <maintainers@corvanel.invalid>")
# Installed as cmake --install does it, into a staging DESTDIR with the package's own prefix, so
# that the launcher entry names /usr/bin/corvanel.
set(CPACK_SET_DESTDIR ON)
set(CPACK_INSTALL_PREFIX /usr)
# Debug information is stripped, the symbol table is kept: stack traces name functions from it.
# The package's lintian overrides say so.
set(CPACK_STRIP_FILES OFF)
set(CPACK_CORVANEL_OBJCOPY ${CMAKE_OBJCOPY})
set(CPACK_CORVANEL_LINTIAN_OVERRIDES ${PROJECT_SOURCE_DIR}/debian/corvanel.lintian-overrides)
set(CPACK_PRE_BUILD_SCRIPTS ${PROJECT_SOURCE_DIR}/cmake/StripDebugInfo.cmake
                            ${PROJECT_SOURCE_DIR}/cmake/LintianOverrides.cmake)
# The same sources give the same package bytes: its files are dated SOURCE_DATE_EPOCH, taken from
# the changelog's latest entry unless the environment gives it.
set(CPACK_CORVANEL_SOURCE_DATE_EPOCH ${changelog_Timestamp})
set(CPACK_PROJECT_CONFIG_FILE ${PROJECT_SOURCE_DIR}/cmake/PackageDate.cmake)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION x11)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_DESCRIPTION "window with a list of virtual machines and command buttons
Corvanel shows one window: a report-style list with the columns #, Name,
VM name and Drive, six command buttons (Start, Add, Edit, Delete, Options and
Exit) and a context menu on the list (Move Up, Move Down).
.
The list starts empty and nothing fills it yet. Of the commands only leaving
is wired: Exit, Escape in the list and the window manager's close request end
the program. The other buttons and the menu items do nothing.")
include(CPack)
