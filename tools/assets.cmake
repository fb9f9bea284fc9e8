# The generator of the demo's pictures; its output is kept in assets/.
add_executable(make_assets ${CMAKE_CURRENT_LIST_DIR}/make_assets.cpp)
target_link_libraries(make_assets PRIVATE be_storage)
