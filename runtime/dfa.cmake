# Keyed data files on SQLite.
target_sources(nvhost_runtime PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/dfa_keys.cpp
  ${CMAKE_CURRENT_LIST_DIR}/dfa_pack.cpp
  ${CMAKE_CURRENT_LIST_DIR}/dfa_schema.cpp
  ${CMAKE_CURRENT_LIST_DIR}/dfa_convert.cpp
  ${CMAKE_CURRENT_LIST_DIR}/dfa_statements.cpp
  ${CMAKE_CURRENT_LIST_DIR}/dfa_read_txn.cpp
  ${CMAKE_CURRENT_LIST_DIR}/dfa_deferred.cpp
  ${CMAKE_CURRENT_LIST_DIR}/dfa_file.cpp
  ${CMAKE_CURRENT_LIST_DIR}/dfa_open.cpp
  ${CMAKE_CURRENT_LIST_DIR}/dfa_cursor.cpp
  ${CMAKE_CURRENT_LIST_DIR}/dfa_write.cpp
  ${CMAKE_CURRENT_LIST_DIR}/dfa_scan.cpp
  ${CMAKE_CURRENT_LIST_DIR}/dfa_control.cpp
  ${CMAKE_CURRENT_LIST_DIR}/dfa_api.cpp)
