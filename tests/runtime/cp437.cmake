nv_test(test_cp437 SOURCES ${CMAKE_CURRENT_LIST_DIR}/test_cp437.cpp LIBS nvhost_runtime)
nv_test(test_utf8 SOURCES ${CMAKE_CURRENT_LIST_DIR}/test_utf8.cpp LIBS nvhost_runtime)
