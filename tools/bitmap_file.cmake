# Pictures into the translation kit's own format, for the page's tests, which
# read the native program's frames so.
if(TARGET demo_images AND NOT EMSCRIPTEN)
  add_executable(velmor-bitmap-file ${CMAKE_CURRENT_LIST_DIR}/bitmap_file.cpp)
  target_link_libraries(velmor-bitmap-file PRIVATE demo_images)
endif()
