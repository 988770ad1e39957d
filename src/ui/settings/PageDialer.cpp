/*
 * Builds the settings page for dialer protection and moves its values between the controls and the
 * engine's settings. One checkbox switches the protection off, and showProtection() passes its
 * state to m_state.noDialer and to the controls that depend on it. The method in m_state decides
 * whether protection can be on at all: method 0 forces the box to stay ticked, at a click as well
 * as in methodChanged(). Nothing reaches the engine's settings before save(), whereas
 * m_state.noDialer follows the box at once.
 */
#include "ui/settings/PageDialer.h"

#include "engine/ChargeEngine.h"
#include "ui/Contrast.h"
#include "ui/settings/SettingsWidgets.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QStyle>
#include <QVBoxLayout>

namespace tallix {

PageDialer::PageDialer(ChargeEngine& engine, SettingsState& state, QWidget* parent)
    : SettingsPage(engine, state, parent)
{
    setObjectName(QStringLiteral("TSDialer"));
    auto* layout = new QVBoxLayout(this);
    auto* top = new QHBoxLayout;
    m_picture = new QLabel(this);
    m_picture->setObjectName(QStringLiteral("IDialer"));
    m_picture->setPixmap(style()->standardIcon(QStyle::SP_MessageBoxWarning).pixmap(32, 32));
    m_picture->setAccessibleName(QStringLiteral("Warnung"));
    auto* intro = new QLabel(QStringLiteral("Wenn Sie oder ein Dialer-Programm sich über das "
                                            "DFÜ-Netzwerk einwählt, dann wird die gewählte "
                                            "Nummer automatisch auf teuere Vorwahlen überprüft."),
                             this);
    intro->setObjectName(QStringLiteral("LDialerInfo"));
    intro->setWordWrap(true);
    top->addWidget(m_picture, 0, Qt::AlignTop);
    top->addWidget(intro, 1);
    layout->addLayout(top);
    auto* fixed = new QLabel(QStringLiteral(" Folgende typische Dialer-Nummern sind schon fest "
                                            "eingetragen und müssen nicht mehr eingegeben "
                                            "werden: \"0190\";\"0193\";\"0900\";\"0\"."),
                             this);
    fixed->setObjectName(QStringLiteral("LFixedNumbers"));
    fixed->setWordWrap(true);
    QFont bold = fixed->font();
    bold.setBold(true);
    fixed->setFont(bold);
    // Red, in a shade that reads on the desktop's background.
    QPalette red = fixed->palette();
    // The shade is computed against this label's own window colour, so the text keeps its contrast
    // on dark and light themes alike.
    red.setColor(QPalette::WindowText,
                 readableShadeOn(red.color(QPalette::Window), QColor(Qt::red), kRoomyTextContrast));
    fixed->setPalette(red);
    layout->addWidget(fixed);

    auto* numbersLabel = new QLabel(
        QStringLiteral("Folgende Vorwahlen im DFÜ-Netzwerk überprüfen (mit ';' trennen):"), this);
    numbersLabel->setObjectName(QStringLiteral("LNumberWarning"));
    numbersLabel->setWordWrap(true);
    m_numbers = new QLineEdit(this);
    m_numbers->setObjectName(QStringLiteral("ENumberWarning"));
    m_numbers->setToolTip(QStringLiteral("Mehrere Nummern durch ';' trennen"));
    numbersLabel->setBuddy(m_numbers);
    new KeyFilter(m_numbers, KeyFilter::Kind::NumberList);
    layout->addWidget(numbersLabel);
    layout->addWidget(m_numbers);
    m_hangUp = new QCheckBox(
        QStringLiteral("Gefundene teure Verbindung ohne Nachfrage sofort trennen."), this);
    m_hangUp->setObjectName(QStringLiteral("CDNumberWarning"));
    m_checkOnStart = new QCheckBox(
        QStringLiteral("DFÜ-Netzwerk beim Programm-Start auf Dialer überprüfen."), this);
    m_checkOnStart->setObjectName(QStringLiteral("CDFUNumberWarning"));
    layout->addWidget(m_hangUp);
    layout->addWidget(m_checkOnStart);
    m_noDialer = new QCheckBox(
        QStringLiteral("Dialer-Schutzfunktion im Programm deaktivieren (nicht empfohlen)."), this);
    m_noDialer->setObjectName(QStringLiteral("CNoDialer"));
    layout->addWidget(m_noDialer);
    layout->addStretch();
    // clicked, unlike toggled, is not emitted by setChecked(), so load() can set the box without
    // raising the message in CNoDialerClick().
    connect(m_noDialer, &QCheckBox::clicked, this, &PageDialer::CNoDialerClick);
}

// Brings everything that depends on the box into line with it. Call it after each change made with
// setChecked(), because no signal does so. The dependent controls are disabled but keep their
// contents, so switching protection back on shows the former values again.
void PageDialer::showProtection()
{
    const bool off = m_noDialer->isChecked();
    m_state.noDialer = off;
    m_numbers->setEnabled(!off);
    m_hangUp->setEnabled(!off);
    m_checkOnStart->setEnabled(!off);
    m_picture->setToolTip(off ? QStringLiteral("Tallix \"Dialer-Schutz\" ist NICHT aktiviert.")
                              : QStringLiteral("Tallix \"Dialer-Schutz\" ist aktiviert."));
}

// Runs after the box has already changed. With method 0 a click that cleared the box is undone:
// the box is ticked again, the controls are disabled, and then the warning appears. With another
// method the new state simply takes effect.
void PageDialer::CNoDialerClick()
{
    if (m_state.method == 0) {
        m_noDialer->setChecked(true);
        showProtection();
        tell(QStringLiteral("Tallix - Dialer-Schutz kann nicht aktiviert werden"),
             QStringLiteral("Sie bestimmen ihren Online-Status direkt über Windows und nicht über "
                            "das DFÜ-Netzwerk (siehe \"Intern-Einstellungen\")\nDabei kann der "
                            "Dialer-Schutz aus technischen Gründen leider nicht eingesetzt "
                            "werden."),
             MessageIcon::Warning);
        return;
    }
    showProtection();
}

void PageDialer::load()
{
    const Settings& s = m_engine.settings;
    m_noDialer->setChecked(s.NoDialer);
    m_hangUp->setChecked(s.DNumberWarning);
    m_checkOnStart->setChecked(s.DFUNumberWarning);
    m_numbers->setText(s.ANumberWarning);
    // Needed even if the box did not change, since the controls and m_state.noDialer have to match
    // the loaded value.
    showProtection();
}

// Method 1 leaves the page as it is, so a box ticked under method 0 stays ticked until the user
// clears it. Under method 0 an unticked box goes through CNoDialerClick(), which ticks it and
// explains why.
void PageDialer::methodChanged()
{
    if (m_state.method == 1)
        return;
    // Ticking the box runs its click, as the program always did.
    if (!m_noDialer->isChecked())
        CNoDialerClick();
    // Covers the case where the box was ticked already and CNoDialerClick() did not run.
    showProtection();
}

void PageDialer::save()
{
    Settings& s = m_engine.settings;
    QString numbers = m_numbers->text();
    // Drops separators at the end, however many there are: "0190;0193;;" becomes "0190;0193", and
    // ";" becomes an empty text. Those at the start or in the middle stay.
    while (numbers.endsWith(QLatin1Char(';')))
        numbers.chop(1);
    if (m_state.method == 1) {
        s.NoDialer = m_noDialer->isChecked();
        s.DNumberWarning = m_hangUp->isChecked();
        s.DFUNumberWarning = m_checkOnStart->isChecked();
        // With protection off the stored number list is left alone, and so is the text in the
        // field. The two ticks above are stored in either case.
        if (!s.NoDialer) {
            m_numbers->setText(numbers);
            s.ANumberWarning = numbers;
        }
    } else {
        // Without method 1 protection is stored as off whatever the box says, while the numbers
        // and ticks are still kept.
        s.NoDialer = true;
        s.DNumberWarning = m_hangUp->isChecked();
        s.DFUNumberWarning = m_checkOnStart->isChecked();
        m_numbers->setText(numbers);
        s.ANumberWarning = numbers;
    }
}

} // namespace tallix
