# The viewer in a web page: two programs. velmor-viewer is the page's: the
# renderer and the viewer's scene, main() on a worker so that the page's
# own thread stays free to show frames, the environment map where the
# viewer looks for it beside the program. velmor-import reads a model in
# a worker of its own, which the page ends when the reading takes too long
# or fails, with a memory of its own that may grow to 2 GB only (the page
# may give it less, from 16 MB: the viewer's --memory).

add_executable(velmor-viewer ${CMAKE_CURRENT_LIST_DIR}/page_main.cpp ${CMAKE_CURRENT_LIST_DIR}/PageLink.cpp)
target_link_libraries(velmor-viewer PRIVATE viewer_core)
# The page links /proc/self/exe to /velmor/velmor-view, so that the
# environment map is found beside "the program". The memory does not grow:
# the page's script reads the frames out of it while the program runs.
target_link_options(velmor-viewer PRIVATE
  -sPROXY_TO_PTHREAD
  -sEXIT_RUNTIME
  -sPTHREAD_POOL_SIZE=2
  -sINITIAL_MEMORY=512MB
  -sEXPORTED_FUNCTIONS=_main,_malloc,_velmor_view_present,_velmor_view_model,_velmor_view_input
  -sEXPORTED_RUNTIME_METHODS=FS,ccall
  "SHELL:--embed-file ${PROJECT_SOURCE_DIR}/assets/env.png@/velmor/env.png")
set_property(TARGET velmor-viewer APPEND PROPERTY LINK_DEPENDS ${PROJECT_SOURCE_DIR}/assets/env.png)

# Only the program's own JavaScript reads the memory as it grows, which
# the warning about growth with threads is about.
add_executable(velmor-import ${CMAKE_CURRENT_LIST_DIR}/import_main.cpp)
target_link_libraries(velmor-import PRIVATE viewer_core)
target_link_options(velmor-import PRIVATE
  -sENVIRONMENT=worker
  -sPTHREAD_POOL_SIZE=0
  -sALLOW_MEMORY_GROWTH
  -Wno-pthreads-mem-growth
  -sINITIAL_MEMORY=16MB
  -sMAXIMUM_MEMORY=2GB
  -sEXPORTED_FUNCTIONS=_velmor_import,_malloc,_free
  -sEXPORTED_RUNTIME_METHODS=FS,ccall)
