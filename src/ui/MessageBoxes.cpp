#include "ui/MessageBoxes.h"

#include "common/Messages.h"

#include <QAbstractButton>
#include <QDir>
#include <QFileDialog>
#include <QMessageBox>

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

MessageAnswer MessageBoxes::show(QWidget* parent, const MessageBox& box)
{
    if (answerer())
        return answerer()(box);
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
    const int result = dialog.exec();
    if (box.buttons == MessageButtons::YesNo)
        return result == QMessageBox::Yes ? MessageAnswer::Yes : MessageAnswer::No;
    return MessageAnswer::Ok;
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
    // Never the working folder, which for a program started from the menu
    // or at login is nowhere the user would look.
    QFileDialog dialog(parent, request.title,
                       request.directory.isEmpty() ? QDir::homePath() : request.directory);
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
