# The log evaluation's data: the table with its totals, deleting entries, and
# the exports (CSV, worksheet, the old text layout). Nothing here knows a
# window, so the command line can use it too.
add_library(tallix_evaluation STATIC
    evaluation/BiffWriter.cpp
    evaluation/BiffWriter.h
    evaluation/ChartData.cpp
    evaluation/ChartData.h
    evaluation/LogEditing.cpp
    evaluation/LogEditing.h
    evaluation/LogDamage.cpp
    evaluation/LogDamage.h
    evaluation/LogExport.cpp
    evaluation/LogExport.h
    evaluation/LogTable.cpp
    evaluation/LogTable.h
    evaluation/WeekdayStatistics.cpp
    evaluation/WeekdayStatistics.h
    evaluation/VolumeTotals.cpp
    evaluation/VolumeTotals.h
)
target_link_libraries(tallix_evaluation PUBLIC tallix_log)
