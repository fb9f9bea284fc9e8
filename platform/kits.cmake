# The kits the demo uses, behind the Be-style headers in include/.
# translation.cmake defines be_storage (storage and translation kits, image
# writing); the rest of this file defines be (kernel, application, interface
# and game kits with the SDL and headless screens).
include(${CMAKE_CURRENT_LIST_DIR}/translation.cmake)
