# The charging engine: state, tick, tariffs, accounts, limits, dial-up
# handling, and the mapping of its state to the configuration file and the log.
add_library(tallix_engine STATIC
    engine/Accounts.cpp
    engine/ChargeEngine.cpp
    engine/ChargeEngine.h
    engine/Clock.cpp
    engine/Clock.h
    engine/ConfigurationFile.cpp
    engine/ConnectEntry.cpp
    engine/ConnectEntry.h
    engine/DialUp.cpp
    engine/FailureReport.cpp
    engine/FailureReport.h
    engine/Forecast.cpp
    engine/Forecast.h
    engine/FrontEnd.h
    engine/Holidays.cpp
    engine/Holidays.h
    engine/Limits.cpp
    engine/LogQueue.cpp
    engine/LogQueue.h
    engine/LogUpdate.cpp
    engine/Notifier.h
    engine/SettingRanges.cpp
    engine/SettingRanges.h
    engine/Settings.h
    engine/Tariffs.cpp
    engine/VolumeCharges.cpp
    engine/UserAccount.h
    engine/VolumeMeter.h
    engine/Warnings.cpp
    engine/Warnings.h
    engine/WindowPlacement.cpp
    engine/WindowPlacement.h
)
target_link_libraries(tallix_engine PUBLIC tallix_storage tallix_log tallix_dialup)
