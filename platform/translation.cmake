# Storage and translation kits, and image writing: files, paths, streams,
# PNG and JPEG decoding into bitmaps, PNG and JPEG writing. The browser build
# decodes with the same libpng and libjpeg sources, built for it by
# scripts/web-deps and found in the prefix that scripts/web hands over.
set(translation_dir ${CMAKE_CURRENT_LIST_DIR}/src/translation)
add_library(be_storage STATIC
  ${CMAKE_CURRENT_LIST_DIR}/src/storage/DataIO.cpp
  ${CMAKE_CURRENT_LIST_DIR}/src/storage/Entry.cpp
  ${CMAKE_CURRENT_LIST_DIR}/src/storage/File.cpp
  ${CMAKE_CURRENT_LIST_DIR}/src/storage/Node.cpp
  ${CMAKE_CURRENT_LIST_DIR}/src/storage/Path.cpp
  ${translation_dir}/bitmap_codec.cpp
  ${translation_dir}/BitmapStream.cpp
  ${translation_dir}/TranslatorRoster.cpp
  ${translation_dir}/image_files.cpp
  ${translation_dir}/jpeg_codec.cpp
  ${translation_dir}/png_codec.cpp)
find_package(PNG REQUIRED)
find_package(JPEG REQUIRED)
target_link_libraries(be_storage PUBLIC be_support PRIVATE PNG::PNG JPEG::JPEG)
set_target_properties(be_storage PROPERTIES POSITION_INDEPENDENT_CODE ON)
