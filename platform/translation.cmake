# Storage and translation kits, and image writing: files, paths, streams,
# PNG and JPEG decoding into bitmaps, PNG and JPEG writing. The browser build
# has neither libpng nor libjpeg: it reads the kit's own bitmap format alone.
set(translation_dir ${CMAKE_CURRENT_LIST_DIR}/src/translation)
add_library(be_storage STATIC
  ${CMAKE_CURRENT_LIST_DIR}/src/storage/DataIO.cpp
  ${CMAKE_CURRENT_LIST_DIR}/src/storage/Entry.cpp
  ${CMAKE_CURRENT_LIST_DIR}/src/storage/File.cpp
  ${CMAKE_CURRENT_LIST_DIR}/src/storage/Node.cpp
  ${CMAKE_CURRENT_LIST_DIR}/src/storage/Path.cpp
  ${translation_dir}/bitmap_codec.cpp
  ${translation_dir}/BitmapStream.cpp
  ${translation_dir}/TranslatorRoster.cpp)
target_link_libraries(be_storage PUBLIC be_support)
set_target_properties(be_storage PROPERTIES POSITION_INDEPENDENT_CODE ON)
if(EMSCRIPTEN)
  target_sources(be_storage PRIVATE ${translation_dir}/no_image_libraries.cpp)
else()
  find_package(PNG REQUIRED)
  find_package(JPEG REQUIRED)
  target_sources(be_storage PRIVATE
    ${translation_dir}/image_files.cpp
    ${translation_dir}/jpeg_codec.cpp
    ${translation_dir}/png_codec.cpp)
  target_link_libraries(be_storage PRIVATE PNG::PNG JPEG::JPEG)
endif()
