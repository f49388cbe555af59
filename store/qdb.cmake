# target_sources(...) for this part
