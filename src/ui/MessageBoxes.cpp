#include "ui/MessageBoxes.h"

#include <QAbstractButton>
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

} // namespace tallix
