# The connection log: its file layout, the writer and the reader.
add_library(tallix_log STATIC
    log/CompactLog.cpp
    log/CompactLog.h
    log/LogFormat.cpp
    log/LogFileLock.cpp
    log/LogFileLock.h
    log/LogFormat.h
    log/LogReader.cpp
    log/LogReader.h
    log/LogWriter.cpp
    log/LogWriter.h
)
target_link_libraries(tallix_log PUBLIC tallix_storage)
