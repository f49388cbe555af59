# List framework and confirmation prompt.
target_sources(nv_editors PRIVATE
  nv_genedit.cpp
  nv_arredit.cpp
  nv_confirm.cpp)
