# The dial-up networking back ends and the online probe interface.
add_library(tallix_dialup STATIC
    dialup/ByteCounters.cpp
    dialup/ByteCounters.h
    dialup/DialUpApi.cpp
    dialup/DialUpApi.h
    dialup/IniDocument.cpp
    dialup/IniDocument.h
    dialup/NetworkManagerDialUp.cpp
    dialup/NetworkManagerDialUp.h
    dialup/NetworkManagerReplies.cpp
    dialup/NetworkManagerReplies.h
    dialup/OnlineProbe.h
    dialup/PppdDialUp.cpp
    dialup/PppdDialUp.h
    dialup/SimulatedNetwork.cpp
    dialup/SimulatedNetwork.h
)
# Qt D-Bus speaks to NetworkManager; nothing else of the core uses it.
target_link_libraries(tallix_dialup PUBLIC tallix_common Qt6::DBus)
