#pragma once

#include "engine/OnlineProbe.h"

#include <QHash>
#include <QString>

namespace tallix {

// The simulated network behind `--simulate FILE`: an INI file (UTF-8) that is
// read again on every query, so a person or a test can flip it while the
// program runs.
//
//   [Internet]
//   Online=1        ; the answer of the online probe
class SimulatedNetwork : public OnlineProbe
{
public:
    explicit SimulatedNetwork(QString path);

    bool isOnline() override;

    // Sections by lower-cased name, keys by lower-cased name.
    using Sections = QHash<QString, QHash<QString, QString>>;
    static Sections parse(const QByteArray& text);

private:
    Sections read() const;
    QString m_path;
};

} // namespace tallix
