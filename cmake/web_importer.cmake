# The importer for the browser build, from the prefix that scripts/web-deps
# builds and scripts/web hands over as CMAKE_PREFIX_PATH and
# CMAKE_FIND_ROOT_PATH. Its package names zlib and minizip by their bare
# names; they lie beside it, in the prefix's lib folder.
find_package(assimp CONFIG)
if(NOT assimp_FOUND)
  message(FATAL_ERROR "The browser build needs the importer built for it: scripts/web-deps builds it, "
    "and scripts/web passes its prefix as CMAKE_PREFIX_PATH and CMAKE_FIND_ROOT_PATH")
endif()
cmake_path(GET assimp_DIR PARENT_PATH web_libraries)
cmake_path(GET web_libraries PARENT_PATH web_libraries)
set_property(TARGET assimp::assimp APPEND PROPERTY INTERFACE_LINK_DIRECTORIES ${web_libraries})
