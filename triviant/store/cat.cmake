# The category list and the category-aware question database.
target_sources(nv_store PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/nv_trcat.cpp
  ${CMAKE_CURRENT_LIST_DIR}/nv_trqdb.cpp)
