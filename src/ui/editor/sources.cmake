# The connection editor with its weekend and holiday dialogs.
target_sources(tallix_ui PRIVATE
    ui/editor/BandEditor.cpp
    ui/editor/BandEditor.h
    ui/editor/TFFeiertage.cpp
    ui/editor/TFFeiertage.h
    ui/editor/TFWeekend.cpp
    ui/editor/TFWeekend.h
    ui/editor/TNewConnect.cpp
    ui/editor/TNewConnect.h
    ui/editor/VolumePage.cpp
    ui/editor/VolumePage.h
)
