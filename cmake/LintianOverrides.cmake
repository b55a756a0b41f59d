# Run by CPack on its staging tree before the Debian package is built: the package's lintian
# overrides, which only a Debian package carries.
set(CMAKE_INSTALL_DEFAULT_DIRECTORY_PERMISSIONS
    OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)
file(INSTALL "${CPACK_CORVANEL_LINTIAN_OVERRIDES}"
     DESTINATION "${CPACK_TEMPORARY_INSTALL_DIRECTORY}/usr/share/lintian/overrides"
     RENAME corvanel
     PERMISSIONS OWNER_READ OWNER_WRITE GROUP_READ WORLD_READ)
