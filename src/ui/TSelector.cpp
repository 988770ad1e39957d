/*
 * Builds a modal dialog with one radio button for each of three accounts and hands the choice to
 * the engine. The constructor asks the engine which account to check, then labels the buttons from
 * the engine's users and switches off those without a name. The OK button and a double click on a
 * radio button both end in OKClick, which passes checkedAccount to the engine and then accepts the
 * dialog. setBusy blocks the controls around both engine calls.
 */
#include "ui/TSelector.h"

#include "engine/ChargeEngine.h"

#include <QEvent>
#include <QGroupBox>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QVBoxLayout>
#include <algorithm>

namespace tallix {

TSelector::TSelector(ChargeEngine& engine, QWidget* parent, HelpOpener help)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                          Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint |
                          Qt::WindowStaysOnTopHint | Qt::MSWindowsFixedSizeDialogHint),
      m_engine(engine), m_help(std::move(help))
{
    setObjectName(QStringLiteral("TSelector"));
    setWindowTitle(QStringLiteral("Benutzerauswahl"));
    setModal(true);

    m_group = new QGroupBox(QStringLiteral("Benutzerauswahl: "), this);
    m_group->setObjectName(QStringLiteral("GroupBox1"));
    auto* radios = new QVBoxLayout(m_group);
    const char* names[] = {"RUser1", "RUser2", "RUser3"};
    for (int i = 0; i < 3; ++i) {
        m_radios[i] = new QRadioButton(m_group);
        m_radios[i]->setObjectName(QLatin1String(names[i]));
        // QRadioButton has no signal for a double click, so the dialog watches the button's events
        // in eventFilter.
        m_radios[i]->installEventFilter(this);
        radios->addWidget(m_radios[i]);
    }
    m_ok = new QPushButton(QStringLiteral("&OK"), this);
    m_ok->setObjectName(QStringLiteral("BOK"));
    m_ok->setDefault(true);
    m_helpButton = new QPushButton(QStringLiteral("&Hilfe"), this);
    m_helpButton->setObjectName(QStringLiteral("BHelp"));
    connect(m_ok, &QPushButton::clicked, this, &TSelector::OKClick);
    connect(m_helpButton, &QPushButton::clicked, this, [this] {
        // The opener may be left out, and calling an empty std::function throws.
        if (m_help)
            m_help(QStringLiteral("Aktiver Benutzer"));
    });

    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(m_ok);
    buttons->addWidget(m_helpButton);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(m_group);
    layout->addLayout(buttons);

    // What the dialog shows when it opens: the active account checked (an
    // invalid one is reported and replaced by the first named account).
    setBusy(true);
    const int initial = m_engine.SelectorInitialChoice();
    for (int i = 0; i < 3; ++i)
        m_radios[i]->setChecked(i == initial);
    setBusy(false);
    for (int i = 0; i < 3; ++i) {
        const QString& name = m_engine.users[static_cast<std::size_t>(i)].Name;
        // This flag is the button's own: a nameless account stays off even when setBusy switches
        // the whole group on again.
        m_radios[i]->setEnabled(!name.isEmpty());
        m_radios[i]->setText(name.isEmpty() ? QStringLiteral("- kein Benutzer vorhanden - ")
                                            : name);
    }

    // Wide enough for the caption beside a title bar's icon and buttons
    // (drawn by the window manager, so measured in our own bold font), and
    // one size: nothing to maximise.
    adjustSize();
    QFont bold = font();
    bold.setBold(true);
    // The allowance is 112 pixels, so a caption 120 pixels wide asks for a dialog of at least 232.
    const int caption = QFontMetrics(bold).horizontalAdvance(windowTitle()) + 4 * 28;
    setFixedSize(std::max(width(), caption), height());
    if (const QScreen* screen = QGuiApplication::primaryScreen())
        move(screen->geometry().center() - rect().center());
}

void TSelector::setBusy(bool busy)
{
    m_group->setEnabled(!busy);
    m_ok->setEnabled(!busy);
    m_helpButton->setEnabled(!busy);
    if (busy)
        setCursor(Qt::WaitCursor);
    else
        unsetCursor();
}

int TSelector::checkedAccount() const
{
    for (int i = 0; i < 3; ++i) {
        if (m_radios[i]->isChecked())
            return i;
    }
    return -1;
}

void TSelector::OKClick()
{
    setBusy(true);
    // With no button checked the engine gets -1. The controls stay blocked afterwards, as accept()
    // closes the dialog.
    m_engine.SelectorOk(checkedAccount());
    accept();
}

bool TSelector::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::MouseButtonDblClick) {
        for (QRadioButton* radio : m_radios) {
            // An event filter sees the click before Qt drops it for a disabled widget. Without
            // isEnabled() a nameless account could be chosen, or OKClick entered again while the
            // dialog is busy.
            if (watched == radio && radio->isEnabled()) {
                radio->setChecked(true);
                OKClick();
                return true;
            }
        }
    }
    return QDialog::eventFilter(watched, event);
}

} // namespace tallix
