# Category editor, question editor and its forms.
target_sources(nv_editors PRIVATE
  nv_cated.cpp
  nv_qedit.cpp
  nv_qform.cpp)
