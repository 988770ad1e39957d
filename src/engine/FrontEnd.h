#pragma once

#include <QPoint>
#include <QString>

namespace tallix {

enum class MessageIcon
{
    None,
    Information,
    Question,
    Warning,
    Error
};
enum class MessageButtons
{
    Ok,
    YesNo
};
enum class MessageAnswer
{
    Ok,
    Yes,
    No
};

struct MessageBox
{
    QString title;
    QString text;
    MessageIcon icon = MessageIcon::None;
    MessageButtons buttons = MessageButtons::Ok;
    bool systemModal = false;
    bool defaultNo = false; // Yes/No with No as the default button
    // What a question answers when the program is asked to end while it is
    // open, or after that: the answer that changes nothing.
    MessageAnswer answerOnQuit = MessageAnswer::No;
};

// What the online/offline display shows (computed by the engine).
struct StatusView
{
    bool online = false;
    QString caption;
    QString hint;
    QString ratePanel; // status bar panel 0
};

// Labels of the overview window that limits mark red.
enum class OverviewLabel
{
    LCost,
    LDuration,
    LACost,
    LADuration
};

// Dialogs the engine opens; false when the dialog could not be created.
enum class DialogOutcome
{
    Shown,
    NotCreated
};

// Everything the engine needs from the windows: message boxes, dialogs, the
// tray and the cost window. The main window implements it; tests script it.
class FrontEnd
{
public:
    virtual ~FrontEnd() = default;

    virtual MessageAnswer showMessage(const MessageBox& box) = 0;
    virtual void bringToFront() = 0;
    // Shows the cost window (the application's restore).
    virtual void restoreApplication() = 0;
    // Ends the program once control is back in the main loop. The messages
    // shown after it still wait for the user; questions are answered at once
    // by their answerOnQuit.
    virtual void requestTermination() = 0;

    virtual void showTray(int picture, const QString& tip) = 0;
    virtual void removeTray() = 0;
    virtual void showStatus(const StatusView& status) = 0;
    virtual void updateLabels() = 0;
    virtual void setDatePanel(const QString& text) = 0;
    virtual void setLastStartText(const QString& text) = 0;
    // Interval gauge; a negative maximum leaves the maximum alone.
    virtual void setUnitGauge(int maximum, int position) = 0;
    virtual void setBusy(bool busy) = 0;
    virtual void placeMainWindow() = 0;
    // The cost window's left and top edges, stored with the configuration.
    virtual QPoint mainWindowPos() const = 0;
    virtual void openHelp(const QString& keyword) = 0;
    // Opens a file with the desktop's handler for its type.
    virtual bool openDocument(const QString& path) = 0;
    virtual bool isMainWindowVisible() const = 0;

    virtual DialogOutcome openUserSelector() = 0;
    // The settings dialog on the given page (3: the tariffs).
    virtual DialogOutcome openSettings(int page) = 0;
    virtual void markActiveUser(int account) = 0;
    // Tooltip of a clear button: 0..2 the accounts' buttons, 3 the totals'.
    virtual void setClearButtonHint(int button, const QString& hint) = 0;
    // Group captions of the overview window; an empty text leaves one alone.
    virtual void setOverviewCaptions(const QString& actual, const QString& total) = 0;
    // Limit marks: the adjustable fields of account 0..2, or 3 for the
    // all-users fields. Left alone while the window is greyed.
    virtual void setLimitMark(int fields, bool red) = 0;
    virtual void setOverviewMark(OverviewLabel label, bool red) = 0;
    // The countdown before a forced hang-up; returns when it has closed.
    virtual DialogOutcome openDisconnectCountdown() = 0;
    // A hint window page (0 minimise, 1 dialer protection), shown modally.
    virtual DialogOutcome showHint(int page) = 0;
    virtual bool isOverviewShown() const = 0;
    virtual void showOverview() = 0;
    virtual void closeOverview() = 0;
};

} // namespace tallix
