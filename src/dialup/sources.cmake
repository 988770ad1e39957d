target_sources(tallix_core PRIVATE
    dialup/DialUpApi.cpp
    dialup/DialUpApi.h
    dialup/IniDocument.cpp
    dialup/IniDocument.h
    dialup/PppdDialUp.cpp
    dialup/PppdDialUp.h
    dialup/SimulatedNetwork.cpp
    dialup/SimulatedNetwork.h
)
