# The log evaluation window.
target_sources(tallix_ui PRIVATE
    ui/showlog/LogTableModel.cpp
    ui/showlog/LogTableModel.h
    ui/showlog/TFShowLog.cpp
    ui/showlog/TFShowLog.h
)
