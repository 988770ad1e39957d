target_sources(tallix_core PRIVATE
    storage/DataDirectory.cpp
    storage/DataDirectory.h
)
