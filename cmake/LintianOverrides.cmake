# Run by CPack on its staging tree before the Debian package is built: the package's lintian
# overrides, which only a Debian package carries. (Copied, not installed: file(INSTALL) would put
# the staging folder, CPack's DESTDIR, in front once more.)
set(root "${CPACK_TEMPORARY_INSTALL_DIRECTORY}")
file(MAKE_DIRECTORY "${root}/usr/share/lintian/overrides")
file(CHMOD "${root}/usr/share/lintian" "${root}/usr/share/lintian/overrides"
     PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ
                 WORLD_EXECUTE)
file(COPY_FILE "${CPACK_CORVANEL_LINTIAN_OVERRIDES}" "${root}/usr/share/lintian/overrides/corvanel")
# On every release but Debian 12, the override for the missing home page, as debian/rules adds it.
file(STRINGS /etc/os-release release REGEX "^VERSION_ID=")
if(NOT release MATCHES "^VERSION_ID=\"?12\"?$")
  get_filename_component(debian "${CPACK_CORVANEL_LINTIAN_OVERRIDES}" DIRECTORY)
  file(READ "${debian}/lintian-overrides.no-home-page" no_home_page)
  file(APPEND "${root}/usr/share/lintian/overrides/corvanel" "${no_home_page}")
endif()
file(CHMOD "${root}/usr/share/lintian/overrides/corvanel"
     PERMISSIONS OWNER_READ OWNER_WRITE GROUP_READ WORLD_READ)
