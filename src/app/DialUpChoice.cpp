/*
 * Decides at start which dial-up back end runs and, when none can, tells the user why.
 * chooseDialUp() only weighs the flags it is handed, so the probes, pppdInstalled() among them,
 * have to run before it. Its answer holds either a kind or a German text fit for
 * reportStartFailure().
 */
#include "app/DialUpChoice.h"

#include "engine/FrontEnd.h"
#include "ui/MessageBoxes.h"

#include <QStandardPaths>

namespace tallix {

DialUpChoice chooseDialUp(const QString& wanted, bool networkManagerAnswers, bool pppdInstalled)
{
    const QString ends = QStringLiteral("\nDas Programm wird beendet.");
    if (wanted == QLatin1String("nm")) {
        if (networkManagerAnswers)
            return {DialUpKind::NetworkManager, {}};
        return {std::nullopt, QStringLiteral("NetworkManager antwortet nicht auf dem Systembus "
                                             "(D-Bus). Die Option --dialup nm kann deshalb "
                                             "nicht verwendet werden.") +
                                  ends};
    }
    if (wanted == QLatin1String("pppd")) {
        if (pppdInstalled)
            return {DialUpKind::Pppd, {}};
        return {std::nullopt, QStringLiteral("Das Programm pppd ist nicht installiert. Die Option "
                                             "--dialup pppd kann deshalb nicht verwendet "
                                             "werden.") +
                                  ends};
    }
    // Any wish other than the two names lands here, the empty one included. The flag pppdInstalled
    // is not looked at, so this branch always yields a kind.
    return {networkManagerAnswers ? DialUpKind::NetworkManager : DialUpKind::Pppd, {}};
}

bool pppdInstalled()
{
    // pppd lives in the system folders, which a user's PATH often leaves out.
    return !QStandardPaths::findExecutable(QStringLiteral("pppd"),
                                           {QStringLiteral("/usr/sbin"), QStringLiteral("/sbin"),
                                            QStringLiteral("/usr/local/sbin")})
                .isEmpty() ||
           !QStandardPaths::findExecutable(QStringLiteral("pppd")).isEmpty();
}

void reportStartFailure(const QString& text, std::FILE* errors)
{
    // The temporary byte array lives until fputs() returns, so constData() stays valid. Flushed
    // first, the text is out whatever becomes of the box.
    std::fputs((text + QLatin1Char('\n')).toLocal8Bit().constData(), errors);
    std::fflush(errors);
    MessageBox box;
    box.title = QStringLiteral("Tallix - Fehler aufgetreten");
    box.text = text;
    box.icon = MessageIcon::Error;
    MessageBoxes::show(nullptr, box);
}

} // namespace tallix
