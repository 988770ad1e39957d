# The dial-up networking back ends and the online probe interface.
add_library(tallix_dialup STATIC
    dialup/DialUpApi.cpp
    dialup/DialUpApi.h
    dialup/IniDocument.cpp
    dialup/IniDocument.h
    dialup/OnlineProbe.h
    dialup/PppdDialUp.cpp
    dialup/PppdDialUp.h
    dialup/SimulatedNetwork.cpp
    dialup/SimulatedNetwork.h
)
target_link_libraries(tallix_dialup PUBLIC tallix_common)
