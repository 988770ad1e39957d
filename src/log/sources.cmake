# The connection log: its file layout, the writer and the reader.
target_sources(tallix_core PRIVATE
    log/CompactLog.cpp
    log/CompactLog.h
    log/LogFormat.cpp
    log/UpdateLog.cpp
    log/LogFormat.h
    log/LogReader.cpp
    log/LogReader.h
    log/LogWriter.cpp
    log/LogWriter.h
)
