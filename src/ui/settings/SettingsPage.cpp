/*
 * Gives the settings pages their shared base: references to the engine and the dialog state, and
 * message boxes shown through the engine's front end. internalError() composes its text and hands
 * it to tell(), which does the showing.
 */
#include "ui/settings/SettingsPage.h"

#include "common/Messages.h"
#include "engine/ChargeEngine.h"

namespace tallix {

// Both arguments are kept as references, so the engine and the state have to outlive the page.
SettingsPage::SettingsPage(ChargeEngine& engine, SettingsState& state, QWidget* parent)
    : QWidget(parent), m_engine(engine), m_state(state)
{
}

MessageAnswer SettingsPage::tell(const QString& title, const QString& text, MessageIcon icon,
                                 MessageButtons buttons, bool toFront)
{
    // Raising the window comes before the message, because showMessage() returns the user's answer
    // and anything after it would come too late.
    if (toFront)
        m_engine.front().bringToFront();
    MessageBox box;
    box.title = title;
    box.text = text;
    box.icon = icon;
    box.buttons = buttons;
    return m_engine.front().showMessage(box);
}

// The variable's name and value follow the lead text, for example "DeleteDayCounter: 40".
// `contained` only selects the wording: the variable held the error, or it caused it.
void SettingsPage::internalError(int code, const QString& variable, int value, bool toFront,
                                 bool contained)
{
    const QString lead = contained ? QStringLiteral("Es ist ein interner Fehler aufgetreten, bitte "
                                                    "überprüfen und korrigieren Sie falsche "
                                                    "Einstellungen. Folgende Variable enthielt den "
                                                    "Fehler\n")
                                   : QStringLiteral("Es ist ein interner Fehler aufgetreten, bitte "
                                                    "überprüfen und korrigieren Sie falsche "
                                                    "Einstellungen. Folgende Variable erzeugte den "
                                                    "Fehler:\n");
    tell(messages::codeTitle(code),
         lead + variable + QStringLiteral(": ") + QString::number(value) + messages::kContactAuthor,
         MessageIcon::Error, MessageButtons::Ok, toFront);
}

} // namespace tallix
