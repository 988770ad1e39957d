#pragma once

#include "engine/FrontEnd.h"

#include <QString>
#include <QStringList>
#include <functional>
#include <vector>

class QWidget;

namespace tallix {

// Every message box of the program goes through here, so tests can answer
// them from a script instead of a person.
class MessageBoxes
{
public:
    using Answerer = std::function<MessageAnswer(const MessageBox&)>;

    static MessageAnswer show(QWidget* parent, const MessageBox& box);
    // An empty answerer brings back real message boxes.
    static void setAnswerer(Answerer answerer);

    // The program is to end: the boxes open now close, questions with their
    // answerOnQuit, and later questions get it without being shown. The
    // messages of the way out (see setOnTheWayOut) are still shown and wait
    // for the user; from now on (and whenever no window can be shown) each
    // also goes to standard error, as does a box closed by the request,
    // since the desktop may be gone before anyone reads it.
    static void setQuitRequested(bool requested);
    static bool quitRequested();
    // The start-up or the shutdown runs: its messages are those of the way
    // out. After a quit request, a message outside them (the rest of a tick
    // or a handler the request interrupted) goes to standard error only.
    static void setOnTheWayOut(bool wayOut);
};

// A window or dialog could not be created: bring the program forward and
// say so under the code of the function that wanted it.
void reportNotCreated(FrontEnd& front, int code);

// A save dialog: its title, its filters as the user sees them with the
// pattern each shows, and the extension added to a name without one.
struct SaveFileRequest
{
    struct Filter
    {
        QString text;    // "Microsoft Excel (*.xls)"
        QString pattern; // "*.xls"
    };
    QString title;
    std::vector<Filter> filters;
    QString defaultSuffix; // without the point; empty for none
    QString directory;     // where the dialog starts; the user's home when empty
};

struct SaveFileAnswer
{
    QString path;   // empty when the dialog was cancelled
    int filter = 0; // index into the request's filters
};

// Every file dialog of the program goes through here, for the same reason.
class FileDialogs
{
public:
    using Answerer = std::function<SaveFileAnswer(const SaveFileRequest&)>;

    static SaveFileAnswer save(QWidget* parent, const SaveFileRequest& request);
    static void setAnswerer(Answerer answerer);
};

} // namespace tallix
