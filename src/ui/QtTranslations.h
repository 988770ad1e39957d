#pragma once

class QCoreApplication;

namespace tallix {

// Qt's own texts (file and print dialogs, the context menu of text fields,
// the buttons of message boxes) in German, as the rest of the program. The
// catalogue comes with Qt (Debian: qt6-translations-l10n); without it those
// texts stay English. False when it was not found.
bool installGermanQtTranslations(QCoreApplication& application);

} // namespace tallix
