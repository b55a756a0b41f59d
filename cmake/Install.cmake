# Installing the program as a desktop program:
#
#   cmake --install build [--prefix DIR]     (DESTDIR is honoured)
#
# Installed: bin/corvanel, its launcher entry share/applications/corvanel.desktop, the icon in
# the hicolor theme, share/icons/hicolor/<size>x<size>/apps/corvanel.png, the manual page
# share/man/man1/corvanel.1.gz, its AppStream metadata
# share/metainfo/invalid.corvanel.Corvanel.metainfo.xml (named after the component's id, as
# AppStream's validator wants), and the licence and changelog under share/doc/corvanel/.
# The Debian package (debian/, built by `make package`) installs with these rules; debhelper adds
# the lintian overrides, strips and packs.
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
# date is the release date that the manual page and the AppStream metadata give (dpkg-buildpackage
# dates the package's files by it too). A Debian revision after the project's version ("0.1.0-2")
# is accepted: it repackages the same program.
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

# The launcher entry names the installed program by its full path, which is known only when
# installing: the prefix may be given then (--prefix), and the package installs under its own.
install(CODE "
  set(CORVANEL_INSTALLED_PROGRAM \"\${CMAKE_INSTALL_PREFIX}/${CMAKE_INSTALL_BINDIR}/corvanel\")
  configure_file(\"${PROJECT_SOURCE_DIR}/packaging/corvanel.desktop.in\"
                 \"${PROJECT_BINARY_DIR}/packaging/corvanel.desktop\" @ONLY)
  file(INSTALL DESTINATION \"\${CMAKE_INSTALL_PREFIX}/${CMAKE_INSTALL_DATADIR}/applications\"
       TYPE FILE FILES \"${PROJECT_BINARY_DIR}/packaging/corvanel.desktop\")
")
