#include "dialup/SimulatedNetwork.h"

#include <QFile>
#include <QRegularExpression>

namespace tallix {

SimulatedNetwork::SimulatedNetwork(QString path) : m_path(std::move(path)) {}

SimulatedNetwork::Sections SimulatedNetwork::parse(const QByteArray& text)
{
    static const QRegularExpression comment(QStringLiteral("(^|\\s);.*$"));
    Sections sections;
    QString current;
    for (const QByteArray& raw : text.split('\n')) {
        QString line = QString::fromUtf8(raw);
        line.remove(comment);
        line = line.trimmed();
        if (line.isEmpty())
            continue;
        if (line.startsWith(QLatin1Char('[')) && line.endsWith(QLatin1Char(']'))) {
            current = line.mid(1, line.size() - 2).trimmed().toLower();
            sections[current];
            continue;
        }
        const auto eq = line.indexOf(QLatin1Char('='));
        if (eq <= 0)
            continue;
        sections[current][line.left(eq).trimmed().toLower()] = line.mid(eq + 1).trimmed();
    }
    return sections;
}

SimulatedNetwork::Sections SimulatedNetwork::read() const
{
    QFile file(m_path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return parse(file.readAll());
}

bool SimulatedNetwork::isOnline()
{
    const QString value = read().value(QStringLiteral("internet")).value(QStringLiteral("online"));
    return value.toInt() != 0;
}

} // namespace tallix
