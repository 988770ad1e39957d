#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QString>
#include <QStringView>

namespace tallix {

// The ANSI code page of the configuration and log files. Every byte decodes to
// one character (the five bytes Windows leaves undefined become the C1
// controls of the same value), so any file survives a read and a write
// unchanged. Characters the code page lacks are written as "?", one per code
// point.
QString fromWindows1252(QByteArrayView bytes);
QByteArray toWindows1252(QStringView text);
void appendWindows1252(QByteArray& out, QStringView text);
// Writes at most text.size() bytes to `out`; returns the end of what it wrote.
char* encodeWindows1252(QStringView text, char* out);

} // namespace tallix
