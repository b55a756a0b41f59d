# Embedding of resources with GLib's GResource.
#
# corvanel_add_resource_bundle(<target> FORMS <description>... [XML <gresource.xml>])
# Each form description is joined (binary file references replaced by their bytes, see
# cmake/JoinDescription.cmake) and stored under RCDATA/<its root class name, upper case>.
# The optional XML lists further resources, relative to the project root.
function(corvanel_add_resource_bundle target)
  cmake_parse_arguments(ARG "" "XML" "FORMS" ${ARGN})
  set(bundle_dir ${CMAKE_CURRENT_BINARY_DIR}/${target})
  set(joined_files)
  set(entries "")
  set(depends)
  foreach(form IN LISTS ARG_FORMS)
    get_filename_component(form_abs ${form} ABSOLUTE BASE_DIR ${PROJECT_SOURCE_DIR})
    file(STRINGS ${form_abs} first_object REGEX "^[ \t]*T[A-Za-z0-9_]+[ \t]+[A-Za-z0-9_]+[ \t]*{" LIMIT_COUNT 1)
    string(REGEX MATCH "T[A-Za-z0-9_]+" class_name "${first_object}")
    string(TOUPPER ${class_name} resource_name)
    set(joined ${bundle_dir}/RCDATA/${resource_name})
    # The joined description changes with every picture file it names; a newly named one takes
    # effect once the description is read again at configure time.
    file(READ ${form_abs} form_text)
    string(REGEX MATCHALL "file\\(\"[^\"]+\"\\)" references "${form_text}")
    set(pictures)
    foreach(reference IN LISTS references)
      string(REGEX REPLACE "^file\\(\"([^\"]+)\"\\)$" "\\1" path "${reference}")
      list(APPEND pictures ${PROJECT_SOURCE_DIR}/${path})
    endforeach()
    set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${form_abs})
    add_custom_command(OUTPUT ${joined}
      COMMAND ${CMAKE_COMMAND} -DINPUT=${form_abs} -DOUTPUT=${joined} -DROOT=${PROJECT_SOURCE_DIR}
              -P ${PROJECT_SOURCE_DIR}/cmake/JoinDescription.cmake
      DEPENDS ${form_abs} ${pictures} ${PROJECT_SOURCE_DIR}/cmake/JoinDescription.cmake
      COMMENT "Joining form description ${form}")
    list(APPEND joined_files ${joined})
    string(APPEND entries "    <file>RCDATA/${resource_name}</file>\n")
  endforeach()
  if(ARG_XML)
    get_filename_component(xml_abs ${ARG_XML} ABSOLUTE BASE_DIR ${PROJECT_SOURCE_DIR})
    file(READ ${xml_abs} xml_text)
    string(REGEX MATCHALL "<file[^>]*>[^<]+</file>" xml_entries "${xml_text}")
    foreach(entry IN LISTS xml_entries)
      string(APPEND entries "    ${entry}\n")
      string(REGEX REPLACE "<file[^>]*>([^<]+)</file>" "\\1" path "${entry}")
      list(APPEND depends ${PROJECT_SOURCE_DIR}/${path})
    endforeach()
    list(APPEND depends ${xml_abs})
    # A new entry in the list takes effect at the next build, not only after a fresh configure.
    set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${xml_abs})
  endif()
  set(manifest ${bundle_dir}/bundle.gresource.xml)
  file(WRITE ${manifest}.in
    "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<gresources>\n  <gresource prefix=\"/corvanel\">\n${entries}  </gresource>\n</gresources>\n")
  configure_file(${manifest}.in ${manifest} COPYONLY)
  set(source ${bundle_dir}/bundle.c)
  add_custom_command(OUTPUT ${source}
    COMMAND ${GLIB_COMPILE_RESOURCES} --generate-source --c-name ${target}
            --sourcedir=${bundle_dir} --sourcedir=${PROJECT_SOURCE_DIR} --target=${source} ${manifest}
    DEPENDS ${manifest} ${joined_files} ${depends}
    COMMENT "Embedding resources of ${target}")
  # An object library: the constructor that registers the bundle must not be dropped by the linker.
  add_library(${target} OBJECT ${source})
  target_link_libraries(${target} PUBLIC PkgConfig::GTK2)
endfunction()
