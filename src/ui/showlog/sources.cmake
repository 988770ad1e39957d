# The log evaluation window.
target_sources(tallix_ui PRIVATE
    ui/showlog/ChartTabs.cpp
    ui/showlog/ChartTabs.h
    ui/showlog/LogTableModel.cpp
    ui/showlog/LogTableModel.h
    ui/showlog/PeriodPicker.cpp
    ui/showlog/PeriodPicker.h
    ui/showlog/TFShowLog.cpp
    ui/showlog/TFShowLog.h
    ui/showlog/PrintDialogs.cpp
    ui/showlog/PrintDialogs.h
)
target_link_libraries(tallix_ui PUBLIC Qt6::Charts Qt6::PrintSupport)
