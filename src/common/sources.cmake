# The ground floor: day numbers, the locale's texts, Windows-1252 and the
# program's message texts. It includes nothing else of the project.
add_library(tallix_common STATIC
    common/DayNumber.cpp
    common/DayNumber.h
    common/Formatting.cpp
    common/Formatting.h
    common/Messages.h
    common/Windows1252.cpp
    common/Windows1252.h
)
target_include_directories(tallix_common PUBLIC ${CMAKE_CURRENT_SOURCE_DIR})
target_compile_definitions(tallix_common PUBLIC TALLIX_VERSION="${PROJECT_VERSION}")
target_link_libraries(tallix_common PUBLIC Qt6::Core)
