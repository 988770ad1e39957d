target_sources(tallix_core PRIVATE
    storage/AtomicFile.cpp
    storage/AtomicFile.h
    storage/Autostart.cpp
    storage/Autostart.h
    storage/Configuration.cpp
    storage/DataDirectory.cpp
    storage/DataDirectory.h
    storage/ProfileDocument.cpp
    storage/ProfileDocument.h
    storage/ProfileValues.cpp
    storage/ProfileValues.h
    storage/Windows1252.cpp
    storage/Windows1252.h
    storage/VersionInfo.cpp
    storage/VersionInfo.h
)
