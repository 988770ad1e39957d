# Profile files (the configuration and update files) and the program's
# records outside them; nothing here knows the engine.
add_library(tallix_storage STATIC
    storage/AtomicFile.cpp
    storage/AtomicFile.h
    storage/Autostart.cpp
    storage/Autostart.h
    storage/DataDirectory.cpp
    storage/DataDirectory.h
    storage/DataFile.cpp
    storage/DataFile.h
    storage/ProfileDocument.cpp
    storage/ProfileDocument.h
    storage/ProfileValues.cpp
    storage/ProfileValues.h
    storage/TailJournal.cpp
    storage/TailJournal.h
    storage/VersionInfo.cpp
    storage/VersionInfo.h
)
target_link_libraries(tallix_storage PUBLIC tallix_common)
