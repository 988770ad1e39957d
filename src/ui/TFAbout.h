#pragma once

#include <QDialog>
#include <QString>

class QLabel;
class QPushButton;

namespace tallix {

// The about box: version, a word about the program and links to the maker's
// e-mail address and web page.
class TFAbout : public QDialog
{
    Q_OBJECT
public:
    // mailLink is "mailto:<address>?Subject=...", as built by mailLinkFor().
    TFAbout(QString versionText, QString mailLink, QString webAddress, QWidget* parent = nullptr);

    static QString makerEmail();
    static QString webPage();
    static QString mailLinkFor(const QString& address, const QString& versionText);
    // The address between the link's first ':' and its first '?'.
    static QString addressOf(const QString& mailLink);

    QString emailAddress() const { return m_address; }

    void LEmailMouseUp();
    void Image1MouseUp();

private:
    QString m_versionText;
    QString m_mailLink;
    QString m_webAddress;
    QString m_address;
    QLabel* m_title = nullptr;
    QLabel* m_version = nullptr;
    QLabel* m_info = nullptr;
    QLabel* m_image = nullptr;
    QLabel* m_email = nullptr;
    QLabel* m_notice = nullptr;
    QPushButton* m_ok = nullptr;
};

} // namespace tallix
