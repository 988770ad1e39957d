#include "ui/MessageBoxes.h"

#include "common/Messages.h"

#include <QAbstractButton>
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
    QFileDialog dialog(parent, request.title);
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
