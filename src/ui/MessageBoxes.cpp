#include "ui/MessageBoxes.h"

#include "common/Messages.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDir>
#include <QFileDialog>
#include <QMessageBox>
#include <QPointer>
#include <cstdio>

namespace tallix {

namespace {
MessageBoxes::Answerer& answerer()
{
    static MessageBoxes::Answerer instance;
    return instance;
}

QMessageBox::Icon iconOf(MessageIcon icon)
{
    switch (icon) {
    case MessageIcon::Information:
        return QMessageBox::Information;
    case MessageIcon::Question:
        return QMessageBox::Question;
    case MessageIcon::Warning:
        return QMessageBox::Warning;
    case MessageIcon::Error:
        return QMessageBox::Critical;
    case MessageIcon::None:
        break;
    }
    return QMessageBox::NoIcon;
}
} // namespace

void MessageBoxes::setAnswerer(Answerer a)
{
    answerer() = std::move(a);
}

namespace {

bool& quitting()
{
    static bool requested = false;
    return requested;
}

bool& onTheWayOut()
{
    static bool wayOut = false;
    return wayOut;
}

// The boxes on screen, innermost last.
QList<QPointer<QMessageBox>>& openBoxes()
{
    static QList<QPointer<QMessageBox>> open;
    return open;
}

constexpr int kClosedByQuit = 0x7fff;

void toStandardError(const MessageBox& box, const QString& answer = {})
{
    QString text = box.title + QStringLiteral(": ") + box.text;
    if (!answer.isEmpty())
        text += QStringLiteral(" [") + answer + QLatin1Char(']');
    std::fprintf(stderr, "%s\n", text.toLocal8Bit().constData());
    std::fflush(stderr);
}

} // namespace

void MessageBoxes::setQuitRequested(bool requested)
{
    quitting() = requested;
    if (!requested)
        return;
    // What is on screen now belongs to no way out: it closes, a question
    // with the answer that changes nothing.
    for (const QPointer<QMessageBox>& box : openBoxes()) {
        if (box)
            box->done(kClosedByQuit);
    }
}

bool MessageBoxes::quitRequested()
{
    return quitting();
}

void MessageBoxes::setOnTheWayOut(bool wayOut)
{
    onTheWayOut() = wayOut;
}

MessageAnswer MessageBoxes::show(QWidget* parent, const MessageBox& box)
{
    const bool question = box.buttons == MessageButtons::YesNo;
    if (question && quitting()) {
        toStandardError(box, box.answerOnQuit == MessageAnswer::Yes
                                 ? QStringLiteral("beim Beenden mit Ja beantwortet")
                                 : QStringLiteral("beim Beenden mit Nein beantwortet"));
        return box.answerOnQuit;
    }
    if (quitting() && !onTheWayOut()) {
        // What the work interrupted by the request still had to say.
        toStandardError(box, QStringLiteral("beim Beenden nicht mehr angezeigt"));
        return MessageAnswer::Ok;
    }
    if (answerer())
        return answerer()(box);
    const bool windows = qobject_cast<QApplication*>(QCoreApplication::instance()) != nullptr;
    if (quitting() || !windows)
        toStandardError(box);
    if (!windows)
        return question ? box.answerOnQuit : MessageAnswer::Ok;
    // Over the dialog that is open (the one that raised it, or the wait
    // window of a load that failed), not behind it; one that deletes itself
    // on closing could take the box with it.
    if (QWidget* modal = QApplication::activeModalWidget();
        modal && !modal->testAttribute(Qt::WA_DeleteOnClose))
        parent = modal;
    QMessageBox dialog(iconOf(box.icon), box.title, box.text, QMessageBox::NoButton, parent);
    if (box.buttons == MessageButtons::YesNo) {
        dialog.setStandardButtons(QMessageBox::Yes | QMessageBox::No);
        dialog.button(QMessageBox::Yes)->setText(QStringLiteral("&Ja"));
        dialog.button(QMessageBox::No)->setText(QStringLiteral("&Nein"));
    } else {
        dialog.setStandardButtons(QMessageBox::Ok);
    }
    if (box.systemModal) {
        // The nearest a desktop gets to a system-modal box: on top of all.
        dialog.setWindowModality(Qt::ApplicationModal);
        dialog.setWindowFlag(Qt::WindowStaysOnTopHint);
    }
    openBoxes().append(&dialog);
    const int result = dialog.exec();
    openBoxes().removeAll(&dialog);
    if (result == kClosedByQuit) {
        // Perhaps never read: it goes where a log of the session keeps it.
        toStandardError(box, question ? (box.answerOnQuit == MessageAnswer::Yes
                                             ? QStringLiteral("beim Beenden mit Ja beantwortet")
                                             : QStringLiteral("beim Beenden mit Nein beantwortet"))
                                      : QStringLiteral("beim Beenden geschlossen"));
        return question ? box.answerOnQuit : MessageAnswer::Ok;
    }
    if (!question)
        return MessageAnswer::Ok;
    return result == QMessageBox::Yes ? MessageAnswer::Yes : MessageAnswer::No;
}

namespace {
FileDialogs::Answerer& fileAnswerer()
{
    static FileDialogs::Answerer instance;
    return instance;
}
} // namespace

namespace {
// The filter the dialog reports as chosen. Depending on the Qt version and
// the platform's dialog that is the whole filter or only the text it shows
// with the details hidden; either names the request's filter. Nothing
// else matches: a save dialog always has one chosen.
int chosenFilter(const SaveFileRequest& request, const QStringList& filters,
                 const QString& selected)
{
    const QString shown = selected.trimmed();
    for (qsizetype i = 0; i < filters.size(); ++i) {
        if (filters[i] == shown || request.filters[size_t(i)].text == shown)
            return int(i);
    }
    qWarning("save dialog: chosen filter %s unknown", qPrintable(selected));
    return 0;
}
} // namespace

void FileDialogs::setAnswerer(Answerer a)
{
    fileAnswerer() = std::move(a);
}

SaveFileAnswer FileDialogs::save(QWidget* parent, const SaveFileRequest& request)
{
    if (fileAnswerer())
        return fileAnswerer()(request);
    // Qt reads a filter's patterns from its last parentheses; with the
    // details hidden it shows the text before them, which is the request's.
    QStringList filters;
    for (const SaveFileRequest::Filter& f : request.filters)
        filters << f.text + QStringLiteral(" (") + f.pattern + QLatin1Char(')');
    // Never the working folder, which for a program started from the menu
    // or at login is nowhere the user would look.
    QFileDialog dialog(parent, request.title,
                       request.directory.isEmpty() ? QDir::homePath() : request.directory);
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setOption(QFileDialog::HideNameFilterDetails);
    // The caller adds the extension and asks before replacing a file.
    dialog.setOption(QFileDialog::DontConfirmOverwrite);
    dialog.setNameFilters(filters);
    if (!request.defaultSuffix.isEmpty())
        dialog.setDefaultSuffix(request.defaultSuffix);
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return {};
    return {dialog.selectedFiles().constFirst(),
            chosenFilter(request, filters, dialog.selectedNameFilter())};
}

void reportNotCreated(FrontEnd& front, int code)
{
    front.bringToFront();
    MessageBox box;
    box.title = messages::codeTitle(code);
    box.text = messages::kNoMemoryForFunction;
    box.icon = MessageIcon::Error;
    front.showMessage(box);
}

} // namespace tallix
