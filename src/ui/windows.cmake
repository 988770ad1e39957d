# The small windows (hint, about, wait).
target_sources(tallix_ui PRIVATE
    ui/Fonts.h
    ui/TFAbout.cpp
    ui/TFAbout.h
    ui/TFInfo.cpp
    ui/TFInfo.h
    ui/AccessibleNames.cpp
    ui/AccessibleNames.h
    ui/TFWait.cpp
    ui/TFWait.h
    ui/UrlOpener.cpp
    ui/UrlOpener.h
)
