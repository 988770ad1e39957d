/*
 * Takes the place of the user interface: the overridden methods store their arguments, count calls
 * or return values set beforehand, and no window is opened. A test sets the outcomes and hooks,
 * runs the engine and then reads the public fields. Hooks run inside the engine's call, so a test
 * can change state or check it at just that moment. Most other fields keep the last value they
 * were given, while the lists keep a sequence of calls.
 */
#pragma once

#include "engine/FrontEnd.h"

#include <QList>
#include <QMap>
#include <QStringList>
#include <functional>

namespace tallix::test {

// Records what the engine shows and answers its questions from a script.
class FakeFrontEnd : public FrontEnd
{
public:
    QList<MessageBox> messages;
    // Chooses the reply to a message box. While unset, yes/no questions are answered with No and
    // other boxes with Ok.
    std::function<MessageAnswer(const MessageBox&)> answer;
    int terminationRequests = 0;
    int restores = 0;
    int labelUpdates = 0;
    int placements = 0;
    // What mainWindowPos() reports. The test sets it; placeMainWindow() counts its calls but does
    // not move this.
    QPoint windowPos{-1, -1};
    QStringList helpOpened;
    QStringList documentsOpened;
    int selectorOpened = 0;
    // Read after onSelector has run, so the hook can still change what openUserSelector() returns.
    // The settings and countdown outcomes work the same way with their hooks.
    DialogOutcome selectorOutcome = DialogOutcome::Shown;
    std::function<void()> onSelector;
    std::function<void()> onUpdateLabels;
    std::function<void()> onSetUnitGauge;
    int trayPicture = -1;
    QString trayTip;
    QStringList trayTips; // every tooltip shown, in order
    bool trayShown = false;
    StatusView status;
    QString datePanel;
    QString lastStartText;
    int gaugeMax = -1;
    int gaugePosition = -1;
    bool busy = false;
    // Set by the test alone: restoreApplication() raises its counter but does not make the window
    // visible here.
    bool mainWindowVisible = false;
    bool overviewShown = false;
    QList<int> settingsPages;
    DialogOutcome settingsOutcome = DialogOutcome::Shown;
    std::function<void()> onSettings;
    int boldAccount = -1;
    QMap<int, QString> clearHints;
    QStringList overviewCaptions;
    // Keyed by the fields number passed in, with the latest mark replacing an earlier one. A
    // missing key means that no mark was ever set, which differs from a stored false.
    QMap<int, bool> limitMarks;
    QMap<int, bool> overviewMarks;
    int countdowns = 0;
    QList<int> hints;
    DialogOutcome hintOutcome = DialogOutcome::Shown;
    DialogOutcome countdownOutcome = DialogOutcome::Shown;
    std::function<void()> onCountdown;

    QStringList titles() const
    {
        QStringList out;
        for (const MessageBox& m : messages)
            out << m.title;
        return out;
    }

    MessageAnswer showMessage(const MessageBox& box) override
    {
        // Stored before answer is called, so the callback already finds this box at the end of
        // messages.
        messages << box;
        if (answer)
            return answer(box);
        return box.buttons == MessageButtons::YesNo ? MessageAnswer::No : MessageAnswer::Ok;
    }
    void bringToFront() override {}
    void restoreApplication() override { ++restores; }
    void requestTermination() override { ++terminationRequests; }
    void showTray(int picture, const QString& tip) override
    {
        trayPicture = picture;
        trayTip = tip;
        // A tooltip equal to the one before is not added again: A, A, B, A is kept as A, B, A.
        if (trayTips.isEmpty() || trayTips.last() != tip)
            trayTips << tip;
        trayShown = true;
    }
    // Clears the flag alone; the last picture and tooltip can still be read.
    void removeTray() override { trayShown = false; }
    void showStatus(const StatusView& s) override { status = s; }
    void updateLabels() override
    {
        ++labelUpdates;
        if (onUpdateLabels)
            onUpdateLabels();
    }
    void setDatePanel(const QString& text) override { datePanel = text; }
    void setLastStartText(const QString& text) override { lastStartText = text; }
    void setUnitGauge(int maximum, int position) override
    {
        // Runs before the new values are stored, so the hook still sees the previous gauge.
        if (onSetUnitGauge)
            onSetUnitGauge();
        // A negative maximum means that the old one stays: (100, 5) followed by (-1, 6) leaves the
        // maximum at 100 and the position at 6.
        if (maximum >= 0)
            gaugeMax = maximum;
        gaugePosition = position;
    }
    void setBusy(bool b) override { busy = b; }
    void placeMainWindow() override { ++placements; }
    QPoint mainWindowPos() const override { return windowPos; }
    void openHelp(const QString& keyword) override { helpOpened << keyword; }
    bool openDocument(const QString& path) override
    {
        // Reports success for any path, whether or not such a file exists.
        documentsOpened << path;
        return true;
    }
    bool isMainWindowVisible() const override { return mainWindowVisible; }
    DialogOutcome openUserSelector() override
    {
        ++selectorOpened;
        if (onSelector)
            onSelector();
        return selectorOutcome;
    }
    DialogOutcome openSettings(int page) override
    {
        settingsPages << page;
        if (onSettings)
            onSettings();
        return settingsOutcome;
    }
    void markActiveUser(int account) override { boldAccount = account; }
    void setClearButtonHint(int button, const QString& hint) override { clearHints[button] = hint; }
    void setOverviewCaptions(const QString& actual, const QString& total) override
    {
        overviewCaptions = {actual, total};
    }
    void setLimitMark(int fields, bool red) override { limitMarks[fields] = red; }
    void setOverviewMark(OverviewLabel label, bool red) override
    {
        // The key is the label's numeric value, so a test has to cast the label in the same way to
        // look it up.
        overviewMarks[static_cast<int>(label)] = red;
    }
    DialogOutcome openDisconnectCountdown() override
    {
        ++countdowns;
        if (onCountdown)
            onCountdown();
        return countdownOutcome;
    }
    DialogOutcome showHint(int page) override
    {
        hints << page;
        return hintOutcome;
    }
    bool isOverviewShown() const override { return overviewShown; }
    void showOverview() override { overviewShown = true; }
    void closeOverview() override { overviewShown = false; }
};

} // namespace tallix::test
