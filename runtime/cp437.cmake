target_sources(nvhost_runtime PRIVATE ${CMAKE_CURRENT_LIST_DIR}/cp437.cpp ${CMAKE_CURRENT_LIST_DIR}/utf8.cpp)
