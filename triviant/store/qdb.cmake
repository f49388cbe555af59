# Keyed-file wrapper, question database, scrambling, new question files.
target_sources(nv_store PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/nv_btv.cpp
  ${CMAKE_CURRENT_LIST_DIR}/nv_qdb.cpp
  ${CMAKE_CURRENT_LIST_DIR}/nv_crqdb.cpp
  ${CMAKE_CURRENT_LIST_DIR}/nv_scramble.cpp
  ${CMAKE_CURRENT_LIST_DIR}/nv_qdbfile.cpp
  ${CMAKE_CURRENT_LIST_DIR}/nv_qpath.cpp)
