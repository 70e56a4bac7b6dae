# The tests' temporary folder (their TMPDIR, inside the build folder), made empty
# before the tests and checked after them: a test that leaves files there fails this check.
#   cmake -DMODE=prepare|check -DFOLDER=<folder> -P scratch_folder.cmake
if(NOT "$ENV{TMPDIR}" STREQUAL "${FOLDER}")
  # Run by hand outside CTest it sees another temporary folder, which other programs share.
  message("scratch folder: skipped, TMPDIR is '$ENV{TMPDIR}', not the tests' '${FOLDER}'")
  return()
endif()
if(MODE STREQUAL "prepare")
  file(REMOVE_RECURSE "${FOLDER}")
  file(MAKE_DIRECTORY "${FOLDER}")
  return()
endif()
file(GLOB leftovers LIST_DIRECTORIES true RELATIVE "${FOLDER}" "${FOLDER}/*")
file(REMOVE_RECURSE "${FOLDER}")
file(MAKE_DIRECTORY "${FOLDER}")
if(leftovers)
  list(LENGTH leftovers count)
  list(JOIN leftovers "\n  " names)
  message(FATAL_ERROR "the tests left ${count} files or folders in their temporary folder ${FOLDER}:\n  ${names}")
endif()
