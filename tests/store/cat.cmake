# The category list and the category-aware question database.
nv_test(test_trcat
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/test_trcat.cpp
  LIBS nv_store nv_shell nv_core nv_harness)
nv_test(test_trqdb
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/test_trqdb.cpp
  LIBS nv_store nv_shell nv_core nv_harness)

# Where the delayed open finds the question database.
nv_test(test_qpath
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/test_qpath.cpp
  LIBS nv_store nv_core nv_harness)
