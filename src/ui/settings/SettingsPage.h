#pragma once

#include "engine/FrontEnd.h"

#include <QString>
#include <QWidget>
#include <array>
#include <functional>

namespace tallix {

class ChargeEngine;

// What the connection editor reports when it closes.
enum class EditorResult
{
    Confirmed,
    Cancelled,
    NotCreated
};

// How the editor is opened: the working entry it works on, which of its
// controls are disabled, and what it may ask of the settings dialog.
struct EditorRequest
{
    int index = 0;
    bool numberAndDetectDisabled = false; // the online state comes from the computer
    bool dialerCheckDisabled = false;     // dialer protection switched off
    QWidget* parent = nullptr;
    std::function<void()> showTariffPage;   // "&DFÜ / Abrechnung" to the front
    std::function<int()> country;           // the holiday country chosen in the dialog
    std::function<void(int)> chooseCountry; // as if the user had chosen it there
};

// Opens the connection editor on the working copy's entry `request.index`.
using ConnectionEditor = std::function<EditorResult(const EditorRequest& request)>;

// The state the pages share besides their controls.
struct SettingsState
{
    int method = 1;         // GetOnline as chosen on the internal page
    bool settingUp = false; // the controls are being filled
    int country = 0;        // the country the working copy's holiday flags are laid out for
    bool noDialer = false;  // as ticked on the dialer page
    QString logPath;
    std::array<bool, 10> hintFlags{};
    int hintPage = 0;
    // The dialog's busy look while a handler works; empty for a page alone.
    std::function<void(bool)> busy;
    // What the connection editor may ask of the dialog; empty for a page alone.
    std::function<void()> showTariffPage;
    std::function<void(int)> chooseCountry;
};

// One page of the settings dialog: it fills its controls from the engine
// and writes them back, each on its own.
class SettingsPage : public QWidget
{
    Q_OBJECT
public:
    SettingsPage(ChargeEngine& engine, SettingsState& state, QWidget* parent = nullptr);

    virtual void load() = 0;
    virtual void save() = 0;
    // The page follows a new choice of how the online state is found.
    virtual void methodChanged() {}

protected:
    // Busy look for the lifetime of a handler.
    class BusyScope
    {
    public:
        explicit BusyScope(SettingsState& state) : m_state(state)
        {
            if (m_state.busy)
                m_state.busy(true);
        }
        ~BusyScope()
        {
            if (m_state.busy)
                m_state.busy(false);
        }
        BusyScope(const BusyScope&) = delete;
        BusyScope& operator=(const BusyScope&) = delete;

    private:
        SettingsState& m_state;
    };

    MessageAnswer tell(const QString& title, const QString& text,
                       MessageIcon icon = MessageIcon::Information,
                       MessageButtons buttons = MessageButtons::Ok, bool toFront = false);
    // "Es ist ein interner Fehler aufgetreten ..." for a setting out of range.
    void internalError(int code, const QString& variable, int value, bool toFront = false,
                       bool contained = false);

    ChargeEngine& m_engine;
    SettingsState& m_state;
};

} // namespace tallix
