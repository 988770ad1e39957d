target_sources(tallix_core PRIVATE
    dialup/SimulatedNetwork.cpp
    dialup/SimulatedNetwork.h
)
