# Installing the program as a desktop program, and its Debian package.
#
#   cmake --install build [--prefix DIR]     (DESTDIR is honoured)
#   cmake --build build --target package     (writes corvanel_<version>_<arch>.deb into build/)
#
# Installed: bin/corvanel, its launcher entry share/applications/corvanel.desktop and the icon in
# the hicolor theme, share/icons/hicolor/<size>x<size>/apps/corvanel.png.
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
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_CONTACT "Corvanel maintainers <maintainers@corvanel.invalid>")
# Installed as cmake --install does it, into a staging DESTDIR with the package's own prefix, so
# that the launcher entry names /usr/bin/corvanel.
set(CPACK_SET_DESTDIR ON)
set(CPACK_INSTALL_PREFIX /usr)
# Debug information is stripped, the symbol table is kept: stack traces name functions from it.
set(CPACK_STRIP_FILES OFF)
set(CPACK_CORVANEL_OBJCOPY ${CMAKE_OBJCOPY})
set(CPACK_PRE_BUILD_SCRIPTS ${PROJECT_SOURCE_DIR}/cmake/StripDebugInfo.cmake)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION x11)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_DESCRIPTION "Launcher for virtual machines and their drives
Corvanel keeps a list of virtual machines together with the drives they start
from, and starts them from one window.")
include(CPack)
