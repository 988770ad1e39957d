/*
 * Holds the German texts and titles of message boxes as shared constants, with one helper that
 * builds a title from an error number. Most of the error texts are joined at program start from
 * their own wording and a common closing paragraph, so a change to that paragraph reaches them
 * all.
 */
#pragma once

#include <QString>

namespace tallix::messages {

// Must stay above the texts that append it, since they are initialised in this order. It asks the
// user for the number in the title bar, so a text ending with it belongs in a box titled by
// codeTitle.
inline const QString kContactAuthor = QStringLiteral(
    "\n\nFalls Sie diese Meldung schon mehrmals erhalten haben, setzen Sie sich bitte mit dem "
    "Autor in Verbindung (Bitte auch die Fehler-Nummer aus der Titelleiste mit angeben).");

// The number is shown as it is: 20, which main uses for kInstanceNotReachable, gives "Tallix -
// Fehlercode 20".
inline QString codeTitle(int code)
{
    return QStringLiteral("Tallix - Fehlercode ") + QString::number(code);
}

inline const QString kNoMemoryForDialog =
    QStringLiteral(
        "Es ist nicht genügend Speicherplatz zum Öffnen des Dialogs vorhanden. Bitte schließen Sie "
        "andere Programme, um mehr Speicherplatz frei zu geben.") +
    kContactAuthor;

inline const QString kNoMemoryForFunction =
    QStringLiteral(
        "Es ist nicht genügend Speicherplatz zum Ausführen dieser Funktion vorhanden. Bitte "
        "schließen Sie andere Programme, um mehr Speicherplatz frei zu geben.") +
    kContactAuthor;

inline const QString kInstanceNotReachable =
    QStringLiteral("Das bereits laufende Programm konnte nicht angesprochen werden.\nBitte "
                   "versuchen Sie durch "
                   "einen Doppelklick auf das Icon in der Trayleiste (neben der Uhr) das Programm "
                   "selbst in den "
                   "Vordergrund zu holen.") +
    kContactAuthor;

inline const QString kHelpMissing =
    QStringLiteral(
        "Die Hilfe-Datei von Tallix wurde nicht gefunden. Es können deshalb Fehler bei der "
        "Darstellung der Hilfe auftreten.") +
    kContactAuthor;

// The text announces that the program ends, so it fits only where the caller then stops.
inline const QString kConfigUnreadable =
    QStringLiteral(
        "Beim Einlesen der Konfigurationsdatei ist ein schwerer Fehler aufgetreten.\nDas Programm "
        "wird beendet.") +
    kContactAuthor;

inline const QString kAutoSaveFailed =
    QStringLiteral("Beim Versuch, eine automatische Sicherungsdatei zu erstellen, ist ein "
                   "unbekannter Fehler im "
                   "Modul \"SaveFile\" aufgetreten.") +
    kContactAuthor;

// Worded so that "yes" means quitting; the buttons must match.
inline const QString kQuitQuestion = QStringLiteral(
    "Wenn Sie Tallix endgültig beenden, können die Online-Gebühren nicht mehr überwacht "
    "werden.\n\nSoll Tallix trotzdem beendet werden?");
inline const QString kQuitTitle = QStringLiteral("Tallix - Tallix beenden?");

inline const QString kFailureTitle = QStringLiteral("Tallix - Fehler aufgetreten");

} // namespace tallix::messages
