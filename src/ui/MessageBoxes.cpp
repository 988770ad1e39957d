#include "ui/MessageBoxes.h"

#include "common/Messages.h"

#include <QAbstractButton>
#include <QApplication>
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

// The questions on screen, innermost last.
QList<QPointer<QMessageBox>>& openQuestions()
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
    for (const QPointer<QMessageBox>& question : openQuestions()) {
        if (question)
            question->done(kClosedByQuit);
    }
}

bool MessageBoxes::quitRequested()
{
    return quitting();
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
    if (answerer())
        return answerer()(box);
    const bool windows = qobject_cast<QApplication*>(QCoreApplication::instance()) != nullptr;
    if (quitting() || !windows)
        toStandardError(box);
    if (!windows)
        return question ? box.answerOnQuit : MessageAnswer::Ok;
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
    if (question)
        openQuestions().append(&dialog);
    const int result = dialog.exec();
    if (question)
        openQuestions().removeAll(&dialog);
    if (!question)
        return MessageAnswer::Ok;
    if (result == kClosedByQuit)
        return box.answerOnQuit;
    return result == QMessageBox::Yes ? MessageAnswer::Yes : MessageAnswer::No;
}

namespace {
FileDialogs::Answerer& fileAnswerer()
{
    static FileDialogs::Answerer instance;
    return instance;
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
    QFileDialog dialog(parent, request.title);
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setOption(QFileDialog::HideNameFilterDetails);
    dialog.setNameFilters(filters);
    if (!request.defaultSuffix.isEmpty())
        dialog.setDefaultSuffix(request.defaultSuffix);
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return {};
    return {dialog.selectedFiles().constFirst(),
            int(qMax<qsizetype>(0, filters.indexOf(dialog.selectedNameFilter())))};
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
