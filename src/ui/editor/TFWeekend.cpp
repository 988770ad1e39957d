/*
 * Edits the weekend tariff table of the entry at EditConnect and whether the ticked holidays use
 * it too. FormShow copies the entry into the widgets at the end of the constructor, and BOKClick
 * copies them back once the bands cover the day and their input is accepted. The holiday dialog
 * works on the same entry and writes its ticks on its own OK. Loading, confirming and opening that
 * dialog each run between setBusy(true) and setBusy(false).
 */
#include "ui/editor/TFWeekend.h"

#include "engine/ChargeEngine.h"
#include "ui/MessageBoxes.h"
#include "ui/editor/BandEditor.h"
#include "ui/editor/TFFeiertage.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>
#include <new>

namespace tallix {

TFWeekend::TFWeekend(ChargeEngine& engine, EditorRequest request, QWidget* parent)
    : QDialog(parent), m_engine(engine), m_request(std::move(request))
{
    setObjectName(QStringLiteral("TFWeekend"));
    setWindowTitle(QStringLiteral("Tallix - Wochenend-Einstellungen"));
    setWindowFlag(Qt::WindowContextHelpButtonHint, false);
    setModal(true);
    // Set here so that the button works without a call to setHolidayOpener, which may replace it
    // later.
    m_holidayOpener = [this] { return openHolidays(); };

    m_body = new QWidget(this);
    auto* bodyLayout = new QVBoxLayout(m_body);
    bodyLayout->setContentsMargins(0, 0, 0, 0);
    auto* tariffBox = new QGroupBox(QStringLiteral("Wochenend-Einstellungen: "), m_body);
    tariffBox->setObjectName(QStringLiteral("GWeekend"));
    auto* tariffLayout = new QVBoxLayout(tariffBox);
    m_bands = new BandEditor(engine, BandEditor::Kind::Weekend, tariffBox);
    tariffLayout->addWidget(m_bands);
    auto* holidayRow = new QHBoxLayout;
    m_holidays =
        new QCheckBox(QStringLiteral("Tarife gelten auch an folgenden Feiertagen:"), tariffBox);
    m_holidays->setObjectName(QStringLiteral("CFeiertage"));
    m_holidayButton = new QPushButton(QStringLiteral("A&uswählen"), tariffBox);
    m_holidayButton->setObjectName(QStringLiteral("BFeiertage"));
    holidayRow->addWidget(m_holidays);
    holidayRow->addWidget(m_holidayButton);
    holidayRow->addStretch();
    tariffLayout->addLayout(holidayRow);
    bodyLayout->addWidget(tariffBox);
    auto* intervalBox = new QGroupBox(QStringLiteral("Abrechnungseinstellungen: "), m_body);
    intervalBox->setObjectName(QStringLiteral("GInterval"));
    auto* intervalRow = new QHBoxLayout(intervalBox);
    auto* intervalLabel = new QLabel(QStringLiteral("Abrechnungs&intervall:"), intervalBox);
    intervalLabel->setBuddy(m_bands->intervalBox());
    intervalRow->addWidget(intervalLabel);
    // BandEditor creates this box, but the layout makes it a child of this group. BandEditor still
    // holds its pointer.
    intervalRow->addWidget(m_bands->intervalBox());
    intervalRow->addStretch();
    bodyLayout->addWidget(intervalBox);

    m_ok = new QPushButton(QStringLiteral("&OK"), this);
    m_ok->setObjectName(QStringLiteral("BOK"));
    m_ok->setDefault(true);
    m_cancel = new QPushButton(QStringLiteral("&Abbrechen"), this);
    m_cancel->setObjectName(QStringLiteral("BCancel"));
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(m_ok);
    buttons->addWidget(m_cancel);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(m_body);
    layout->addLayout(buttons);

    connect(m_holidays, &QCheckBox::toggled, m_holidayButton, &QPushButton::setEnabled);
    connect(m_holidayButton, &QPushButton::clicked, this, &TFWeekend::BFeiertageClick);
    connect(m_ok, &QPushButton::clicked, this, &TFWeekend::BOKClick);
    connect(m_cancel, &QPushButton::clicked, this, &QDialog::reject);
    // Comes last because it needs the finished widgets and a valid entry(), so EditConnect must be
    // set before this dialog is created.
    FormShow();
}

TFWeekend::~TFWeekend() = default;

ConnectEntry& TFWeekend::entry()
{
    return m_engine.tempConnections.entries.at(static_cast<std::size_t>(m_engine.st.EditConnect));
}

void TFWeekend::setBusy(bool busy)
{
    // A plain switch without a counter, so the first setBusy(false) ends the busy state. A child
    // that was disabled by itself, such as the holiday button, stays disabled when the body is
    // enabled again.
    m_body->setEnabled(!busy);
    m_ok->setEnabled(!busy);
    m_cancel->setEnabled(!busy);
    if (busy) {
        setCursor(Qt::WaitCursor);
    } else {
        unsetCursor();
        m_bands->applyRowEnabling();
    }
}

void TFWeekend::FormShow()
{
    setBusy(true);
    const ConnectEntry& e = entry();
    m_bands->load(e.weekend);
    m_holidays->setChecked(e.Feiertage);
    // Set directly as well: a new check box is unticked, so loading false changes nothing and
    // emits no toggled, and the button would stay enabled.
    m_holidayButton->setEnabled(e.Feiertage);
    setBusy(false);
}

void TFWeekend::BOKClick()
{
    setBusy(true);
    // A gap ends the attempt before the entry is touched, and the dialog stays open.
    if (!m_bands->coversDay()) {
        m_engine.front().bringToFront();
        MessageBox warning;
        warning.icon = MessageIcon::Warning;
        warning.title = QStringLiteral("Tallix - Am Wochenende Zeiten vergessen...");
        warning.text = QStringLiteral("Bei den Abrechnungs-Einstellungen sind nicht alle "
                                      "Zeiträume abgedeckt.\nDamit Tallix korrekt läuft, muss "
                                      "jedem Zeitpunkt ein entsprechendes Verbindungsentgelt "
                                      "zugeordnet sein.");
        m_engine.front().showMessage(warning);
        setBusy(false);
        return;
    }
    ConnectEntry& e = entry();
    // The interval index is taken over with the bands.
    if (!m_bands->writeBack(e.weekend)) {
        // writeBack has already told the user what was wrong; the holiday switch below is not
        // taken over.
        setBusy(false);
        return;
    }
    e.Feiertage = m_holidays->isChecked();
    setBusy(false);
    accept();
}

DialogOutcome TFWeekend::openHolidays()
{
    try {
        // The dialog gets a copy of the request and with it the same country callbacks. Shown is
        // returned whether it was accepted or cancelled.
        TFFeiertage dialog(m_engine, m_request, this);
        dialog.exec();
        return DialogOutcome::Shown;
    } catch (const std::bad_alloc&) {
        return DialogOutcome::NotCreated;
    }
}

void TFWeekend::BFeiertageClick()
{
    setBusy(true);
    // The opener must be callable here: an empty std::function would throw.
    if (m_holidayOpener() == DialogOutcome::NotCreated) {
        reportNotCreated(m_engine.front(), 7300);
    }
    setBusy(false);
}

} // namespace tallix
