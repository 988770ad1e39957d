#pragma once

#include <QString>
#include <cstdio>
#include <optional>

namespace tallix {

enum class DialUpKind
{
    NetworkManager,
    Pppd
};

struct DialUpChoice
{
    std::optional<DialUpKind> kind; // none when the start must end
    QString error;                  // why, in German
};

// The dial-up back end for `--dialup` (`wanted` empty, "nm" or "pppd"):
// NetworkManager when it answers on the system bus, else pppd; a back end
// asked for by name that is not there ends the start.
DialUpChoice chooseDialUp(const QString& wanted, bool networkManagerAnswers, bool pppdInstalled);

// Whether the pppd program is installed.
bool pppdInstalled();

// Says once on `errors` and once in a box why the start ends.
void reportStartFailure(const QString& text, std::FILE* errors);

} // namespace tallix
