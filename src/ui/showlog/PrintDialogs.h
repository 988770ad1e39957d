#pragma once

#include <functional>

class QPrinter;
class QWidget;

namespace tallix {

// The printer dialog goes through here, so tests can answer it (and choose
// a PDF file as the printer) instead of a person.
class PrintDialogs
{
public:
    // True when the user confirmed; the answerer may set the printer up.
    using Answerer = std::function<bool(QPrinter& printer)>;

    static bool exec(QWidget* parent, QPrinter& printer);
    // An empty answerer brings back the real dialog.
    static void setAnswerer(Answerer answerer);
};

} // namespace tallix
