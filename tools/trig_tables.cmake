# The engine's trigonometric tables as text, to compare the builds' C libraries.
add_executable(velmor-trig-tables ${CMAKE_CURRENT_LIST_DIR}/trig_tables.cpp)
target_link_libraries(velmor-trig-tables PRIVATE velmor)
