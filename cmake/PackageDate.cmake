# Read by cpack when it starts. The package's files are dated SOURCE_DATE_EPOCH, so that the same
# sources give the same package bytes; without it in the environment, the date of the
# changelog's latest entry.
if(NOT DEFINED ENV{SOURCE_DATE_EPOCH})
  set(ENV{SOURCE_DATE_EPOCH} "${CPACK_CORVANEL_SOURCE_DATE_EPOCH}")
endif()
