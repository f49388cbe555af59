# target_sources(nvhost_runtime PRIVATE ...) for the forms part
target_sources(nvhost_runtime PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/forms_engine.cpp
  ${CMAKE_CURRENT_LIST_DIR}/forms_field.cpp
  ${CMAKE_CURRENT_LIST_DIR}/forms_layout.cpp
  ${CMAKE_CURRENT_LIST_DIR}/forms_screen.cpp
  ${CMAKE_CURRENT_LIST_DIR}/forms_spec.cpp)
