# The demo in a web page: main() on a worker, so that the page's own thread
# stays free to show frames; the pictures, the same files the desktop's demo
# reads and decoded by the same libraries, in the in-memory file system where
# the program looks for them.
# The runtime ends when main returns, so that the page learns that the demo
# ended and with which status.
target_link_options(velmor-demo PRIVATE
  -sPROXY_TO_PTHREAD
  -sEXIT_RUNTIME
  -sPTHREAD_POOL_SIZE=8
  -sINITIAL_MEMORY=128MB
  -sEXPORTED_FUNCTIONS=_main,_velmor_canvas_present,_velmor_canvas_input
  -sEXPORTED_RUNTIME_METHODS=FS)
foreach(picture env.png map.jpg back.png)
  target_link_options(velmor-demo PRIVATE "SHELL:--embed-file ${PROJECT_SOURCE_DIR}/assets/${picture}@/${picture}")
  set_property(TARGET velmor-demo APPEND PROPERTY LINK_DEPENDS ${PROJECT_SOURCE_DIR}/assets/${picture})
endforeach()
