# Storage and translation kits, and image writing: files, paths, streams,
# PNG and JPEG decoding into bitmaps, PNG and JPEG writing.
find_package(PNG REQUIRED)
find_package(JPEG REQUIRED)

add_library(be_storage STATIC
  ${CMAKE_CURRENT_LIST_DIR}/src/storage/DataIO.cpp
  ${CMAKE_CURRENT_LIST_DIR}/src/storage/Entry.cpp
  ${CMAKE_CURRENT_LIST_DIR}/src/storage/File.cpp
  ${CMAKE_CURRENT_LIST_DIR}/src/storage/Node.cpp
  ${CMAKE_CURRENT_LIST_DIR}/src/storage/Path.cpp
  ${CMAKE_CURRENT_LIST_DIR}/src/translation/BitmapStream.cpp
  ${CMAKE_CURRENT_LIST_DIR}/src/translation/TranslatorRoster.cpp
  ${CMAKE_CURRENT_LIST_DIR}/src/translation/image_files.cpp
  ${CMAKE_CURRENT_LIST_DIR}/src/translation/jpeg_codec.cpp
  ${CMAKE_CURRENT_LIST_DIR}/src/translation/png_codec.cpp)
target_link_libraries(be_storage PUBLIC be_support PRIVATE PNG::PNG JPEG::JPEG)
set_target_properties(be_storage PROPERTIES POSITION_INDEPENDENT_CODE ON)
