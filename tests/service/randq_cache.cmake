# The weight table of the weighted pick kept between draws while nothing
# has changed.
nv_test(test_randq_cache
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/test_randq_cache.cpp
  LIBS nv_service nv_store nv_shell nv_core nv_harness)
