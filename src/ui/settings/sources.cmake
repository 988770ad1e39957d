# The settings dialog and its pages.
target_sources(tallix_ui PRIVATE
    ui/settings/PageAccounts.cpp
    ui/settings/PageAccounts.h
    ui/settings/PageConnections.cpp
    ui/settings/PageConnections.h
    ui/settings/PageDialer.cpp
    ui/settings/PageDialer.h
    ui/settings/PageDisplay.cpp
    ui/settings/PageDisplay.h
    ui/settings/PageGeneral.cpp
    ui/settings/PageGeneral.h
    ui/settings/PageIntern.cpp
    ui/settings/PageIntern.h
    ui/settings/PageLimits.cpp
    ui/settings/PageLimits.h
    ui/settings/PageOverview.cpp
    ui/settings/PageOverview.h
    ui/settings/PageReset.cpp
    ui/settings/PageReset.h
    ui/settings/SettingsPage.cpp
    ui/settings/SettingsPage.h
    ui/settings/SettingsWidgets.cpp
    ui/settings/SettingsWidgets.h
    ui/settings/TFSettings.cpp
    ui/settings/TFSettings.h
)
