# target_sources(nvhost_runtime PRIVATE ...) for the forms part
