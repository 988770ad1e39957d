/*
 * Holds the parts of the dial-up interface that need no particular backend. The two plain
 * functions depend on their argument alone: one words a result code in German, the other picks a
 * telephone country code. The one method is a default listing built on the backend's own
 * enumEntries, for phonebooks that know entries by name only; a backend with profiles overrides
 * it.
 */
#include "dialup/DialUpApi.h"

namespace tallix::dialup {

// Takes a plain int because injected codes need not be in Code: 777, say, ends in the default
// branch and is shown with its number. A new Code value needs its own case here, or it is reported
// as unknown.
QString errorText(int code)
{
    switch (code) {
    case Success:
        return QStringLiteral("Der Vorgang wurde erfolgreich beendet.");
    case InvalidHandle:
        return QStringLiteral("Die Verbindungskennung ist ungültig. Die Verbindung besteht nicht "
                              "mehr.");
    case InvalidParameter:
        return QStringLiteral("Ein Parameter ist ungültig, oder der DFÜ-Eintrag enthält keine "
                              "Rufnummer.");
    case BufferTooSmall:
        return QStringLiteral("Der Puffer ist zu klein.");
    case EntryNotFound:
        return QStringLiteral("Der DFÜ-Eintrag wurde im Telefonbuch nicht gefunden.");
    case PhonebookUnreadable:
        return QStringLiteral("Das Telefonbuch (die pppd-Einträge) kann nicht gelesen werden.");
    case EntryUnreadable:
        return QStringLiteral("Der DFÜ-Eintrag oder das Wählskript, das er nennt, kann nicht "
                              "gelesen werden.");
    case ConnectionsUnreadable:
        return QStringLiteral("Die Liste der laufenden Prozesse kann nicht gelesen werden.");
    case AccessDenied:
        return QStringLiteral("Für diesen Vorgang fehlt die Berechtigung.");
    case DeleteFailed:
        return QStringLiteral("Der DFÜ-Eintrag konnte nicht gelöscht werden.");
    case SimulationUnreadable:
        return QStringLiteral("Die Simulationsdatei kann nicht gelesen werden.");
    case SimulationUnwritable:
        return QStringLiteral("Die Simulationsdatei kann nicht geschrieben werden.");
    case NoNetworkManager:
        return QStringLiteral("NetworkManager antwortet nicht auf dem Systembus (D-Bus).");
    case BusTimeout:
        return QStringLiteral("NetworkManager hat nicht rechtzeitig geantwortet.");
    case BusRefused:
        return QStringLiteral("NetworkManager hat den Aufruf mit einem Fehler abgelehnt.");
    default:
        return QStringLiteral("Unbekannter Fehler (Fehlernummer %1).").arg(code);
    }
}

// Only 1 gives 43; 0 and any other value, negative ones included, give 49.
int countryCodeFor(int countryInfo)
{
    return countryInfo == 1 ? 43 : 49;
}

} // namespace tallix::dialup

namespace tallix {

// The profile of each item stays empty, which makes the default entryNumber and
// deletePhonebookEntry ask by name.
DialUpResult<QList<PhonebookItem>> DialUpApi::listEntries()
{
    const auto names = enumEntries();
    DialUpResult<QList<PhonebookItem>> result;
    // Copied before the names and without a check, so a failure of enumEntries reaches the caller
    // unchanged.
    result.code = names.code;
    for (const QString& name : names.value)
        result.value.append({name, {}});
    return result;
}

} // namespace tallix
