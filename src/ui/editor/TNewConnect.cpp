/*
 * Edits one connection entry in the engine's temporary list: name and number, monitoring, weekday
 * bands, and prices besides time. editor() wraps the dialog as a callable; the constructor points
 * EditConnect at the requested entry, which the weekend and holiday dialogs opened from here then
 * share. FormShow loads the entry into the three pages, and BOKClick checks coverage and volume
 * prices before it starts to write. The weekend table has no widget here: the weekend dialog
 * writes it straight into the entry, where BOKClick checks or resets it.
 */
#include "ui/editor/TNewConnect.h"

#include "common/Messages.h"
#include "engine/ChargeEngine.h"
#include "ui/MessageBoxes.h"
#include "ui/editor/BandEditor.h"
#include "ui/editor/TFWeekend.h"
#include "ui/editor/VolumePage.h"
#include "ui/settings/SettingsWidgets.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QStyle>
#include <QTabWidget>
#include <QVBoxLayout>
#include <new>

namespace tallix {

namespace {

// Shared by both coverage warnings in BOKClick; the leading newline sets it off from the sentence
// before it.
const QString kCoverageTrailer =
    QStringLiteral("\nDamit Tallix korrekt läuft, muss jedem Zeitpunkt ein entsprechendes "
                   "Verbindungsentgelt zugeordnet werden.");

} // namespace

ConnectionEditor TNewConnect::editor(ChargeEngine& engine)
{
    // The callable holds the engine by reference, so the engine must outlive it. Each call builds
    // a fresh dialog and blocks until it closes.
    return [&engine](const EditorRequest& request) {
        try {
            TNewConnect dialog(engine, request, request.parent);
            return dialog.exec() == QDialog::Accepted ? EditorResult::Confirmed
                                                      : EditorResult::Cancelled;
        } catch (const std::bad_alloc&) {
            // Memory running out while the dialog is built or shown is told apart from a cancel,
            // so the caller can react to it.
            return EditorResult::NotCreated;
        }
    };
}

TNewConnect::TNewConnect(ChargeEngine& engine, EditorRequest request, QWidget* parent)
    : QDialog(parent), m_engine(engine), m_request(std::move(request))
{
    setObjectName(QStringLiteral("TNewConnect"));
    setWindowFlag(Qt::WindowContextHelpButtonHint, false);
    setModal(true);
    m_weekendOpener = [this] { return openWeekend(); };

    m_pages = new QTabWidget(this);
    m_pages->setObjectName(QStringLiteral("PageControl"));

    // "&Allgemein"
    auto* general = new QWidget;
    general->setObjectName(QStringLiteral("TSGeneral"));
    auto* generalLayout = new QVBoxLayout(general);
    auto* generalBox = new QGroupBox(QStringLiteral("Allgemein: "), general);
    generalBox->setObjectName(QStringLiteral("GGeneral"));
    auto* form = new QFormLayout(generalBox);
    m_name = new QLineEdit(generalBox);
    m_name->setObjectName(QStringLiteral("EName"));
    auto* nameLabel = new QLabel(QStringLiteral("&Name:"), generalBox);
    nameLabel->setBuddy(m_name);
    form->addRow(nameLabel, m_name);
    m_number = new QLineEdit(generalBox);
    m_number->setObjectName(QStringLiteral("ENumber"));
    new KeyFilter(m_number, KeyFilter::Kind::Digit, 0, 9);
    auto* numberLabel = new QLabel(QStringLiteral("&Telefonnummer:"), generalBox);
    numberLabel->setBuddy(m_number);
    form->addRow(numberLabel, m_number);
    auto* warning = new QLabel(
        QStringLiteral("ACHTUNG: Wenn Tallix in dem Eingabefeld für die Telefonnummer "
                       "selbständig Eintragungen vornimmt, so dürfen diese keinesfalls verändert "
                       "werden!"),
        generalBox);
    warning->setObjectName(QStringLiteral("LWarning"));
    warning->setWordWrap(true);
    form->addRow(warning);
    generalLayout->addWidget(generalBox);

    auto* watchBox = new QGroupBox(QStringLiteral("Überwachung: "), general);
    watchBox->setObjectName(QStringLiteral("GWatch"));
    auto* watchGrid = new QGridLayout(watchBox);
    m_detect =
        new QCheckBox(QStringLiteral("Den \"Online<->Offline\" Status überwachen."), watchBox);
    m_detect->setObjectName(QStringLiteral("CDetect"));
    m_dialerSave = new QCheckBox(QStringLiteral("Mit dem \"Dialer-Schutz\" überwachen."), watchBox);
    m_dialerSave->setObjectName(QStringLiteral("CDialerSave"));
    m_dialImg = new QLabel(watchBox);
    m_dialImg->setObjectName(QStringLiteral("DialImg"));
    m_dialImg->setPixmap(style()->standardIcon(QStyle::SP_MessageBoxWarning).pixmap(32, 32));
    m_dialImg->setAccessibleName(QStringLiteral("Warnung"));
    watchGrid->addWidget(m_detect, 0, 0);
    watchGrid->addWidget(m_dialerSave, 1, 0);
    watchGrid->addWidget(m_dialImg, 0, 1, 2, 1, Qt::AlignRight | Qt::AlignVCenter);
    watchGrid->setColumnStretch(0, 1);
    generalLayout->addWidget(watchBox);
    generalLayout->addStretch();

    // "A&brechnung"
    auto* billing = new QWidget;
    billing->setObjectName(QStringLiteral("TSBilling"));
    auto* billingLayout = new QVBoxLayout(billing);
    auto* tariffBox = new QGroupBox(QStringLiteral("Tarifeinstellungen: "), billing);
    tariffBox->setObjectName(QStringLiteral("GTariff"));
    auto* tariffLayout = new QVBoxLayout(tariffBox);
    m_bands = new BandEditor(engine, BandEditor::Kind::Weekday, tariffBox);
    tariffLayout->addWidget(m_bands);
    auto* weekendRow = new QHBoxLayout;
    m_weekend = new QCheckBox(QStringLiteral("Am &Wochenende andere Tarife:"), tariffBox);
    m_weekend->setObjectName(QStringLiteral("CWeekend"));
    m_weekendButton = new QPushButton(QStringLiteral("Ta&rife..."), tariffBox);
    m_weekendButton->setObjectName(QStringLiteral("BWeekend"));
    weekendRow->addWidget(m_weekend);
    weekendRow->addWidget(m_weekendButton);
    weekendRow->addStretch();
    tariffLayout->addLayout(weekendRow);
    billingLayout->addWidget(tariffBox);
    auto* intervalBox = new QGroupBox(QStringLiteral("Abrechnungseinstellungen: "), billing);
    intervalBox->setObjectName(QStringLiteral("GInterval"));
    auto* intervalRow = new QHBoxLayout(intervalBox);
    auto* intervalLabel = new QLabel(QStringLiteral("Abrechnungs&intervall:"), intervalBox);
    intervalLabel->setBuddy(m_bands->intervalBox());
    intervalRow->addWidget(intervalLabel);
    // Adding the box to this layout changes its parent, not the pointer m_bands holds, so loading
    // and writing the bands still reach it.
    intervalRow->addWidget(m_bands->intervalBox());
    intervalRow->addStretch();
    billingLayout->addWidget(intervalBox);
    billingLayout->addStretch();

    // "&Volumen": what a connection costs besides its time.
    m_volume = new VolumePage(engine);

    // The tab widget becomes the owner of the pages. The help button relies on this page being
    // first.
    m_pages->addTab(general, QStringLiteral("&Allgemein"));
    m_pages->addTab(billing, QStringLiteral("A&brechnung"));
    m_pages->addTab(m_volume, QStringLiteral("&Volumen"));

    m_ok = new QPushButton(QStringLiteral("&OK"), this);
    m_ok->setObjectName(QStringLiteral("BOK"));
    m_ok->setDefault(true);
    m_cancel = new QPushButton(QStringLiteral("&Abbrechen"), this);
    m_cancel->setObjectName(QStringLiteral("BCancel"));
    m_help = new QPushButton(QStringLiteral("&Hilfe"), this);
    m_help->setObjectName(QStringLiteral("BHelp"));
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(m_ok);
    buttons->addWidget(m_cancel);
    buttons->addWidget(m_help);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(m_pages);
    layout->addLayout(buttons);

    connect(m_name, &QLineEdit::textChanged, this, [this](const QString& name) {
        setWindowTitle(QStringLiteral("Tallix - Verbindung: ") + name);
    });
    connect(m_dialerSave, &QCheckBox::toggled, this, &TNewConnect::showDialerHint);
    connect(m_weekend, &QCheckBox::toggled, m_weekendButton, &QPushButton::setEnabled);
    connect(m_weekendButton, &QPushButton::clicked, this, &TNewConnect::BWeekendClick);
    connect(m_ok, &QPushButton::clicked, this, &TNewConnect::BOKClick);
    connect(m_cancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(m_help, &QPushButton::clicked, this, [this] {
        // Index 0 is the general page and m_volume is known by its pointer; the page left over is
        // billing.
        m_engine.front().openHelp(m_pages->currentIndex() == 0 ? QStringLiteral("Telefonnummer")
                                  : m_pages->currentWidget() == m_volume
                                      ? QStringLiteral("Volumen")
                                      : QStringLiteral("Abrechnung"));
    });

    // A disabled check box still carries the value FormShow loads, so BOKClick writes it back
    // unchanged. The number field stays empty when disabled and is skipped there.
    m_number->setEnabled(!m_request.numberAndDetectDisabled);
    m_detect->setEnabled(!m_request.numberAndDetectDisabled);
    m_dialerSave->setEnabled(!m_request.dialerCheckDisabled);
    // Must precede FormShow, because entry() finds the entry through this index, as do the dialogs
    // opened later.
    m_engine.st.EditConnect = m_request.index;
    FormShow();
}

TNewConnect::~TNewConnect() = default;

ConnectEntry& TNewConnect::entry()
{
    return m_engine.tempConnections.entries.at(static_cast<std::size_t>(m_engine.st.EditConnect));
}

void TNewConnect::setBusy(bool busy)
{
    // Locks all three pages at once. The calls do not nest: the first setBusy(false) lifts the
    // lock.
    m_pages->setEnabled(!busy);
    m_ok->setEnabled(!busy);
    m_cancel->setEnabled(!busy);
    m_help->setEnabled(!busy);
    if (busy) {
        setCursor(Qt::WaitCursor);
    } else {
        unsetCursor();
        // The usable rows depend on the choices in the band editor, so they are worked out again
        // whenever the pages come back, also after a load.
        m_bands->applyRowEnabling();
    }
}

void TNewConnect::showDialerHint()
{
    // A ticked box is not enough: with dialerCheckDisabled set, the hint says NICHT even when the
    // entry has the check on.
    m_dialImg->setToolTip(
        !m_request.dialerCheckDisabled && m_dialerSave->isChecked()
            ? QStringLiteral("Diese Verbindung wird durch den Tallix \"Dialer-Schutz\" überwacht.")
            : QStringLiteral("Diese Verbindung wird durch den Tallix \"Dialer-Schutz\"  NICHT "
                             "überwacht."));
}

void TNewConnect::FormShow()
{
    setBusy(true);
    const ConnectEntry& e = entry();
    m_bands->load(e.weekday);
    m_name->setText(e.Name);
    // Needed besides the textChanged handler: an empty name put into the empty field is no change,
    // so the handler would not run.
    setWindowTitle(QStringLiteral("Tallix - Verbindung: ") + e.Name);
    // The field shows 00 before the stored number, so 4930 appears as 004930. BOKClick takes these
    // two digits off again.
    if (!m_request.numberAndDetectDisabled)
        m_number->setText(QStringLiteral("00") + e.Number);
    m_detect->setChecked(e.Detect);
    m_dialerSave->setChecked(e.DialerCheck);
    m_weekend->setChecked(e.SpecialforWeekend);
    // toggled fires on a change only: for an entry without weekend tariffs the box stays unticked
    // and the button would remain enabled.
    m_weekendButton->setEnabled(e.SpecialforWeekend);
    m_volume->load(e.volume);
    showDialerHint();
    setBusy(false);
}

void TNewConnect::BOKClick()
{
    setBusy(true);
    ConnectEntry& e = entry();
    MessageBox warning;
    warning.icon = MessageIcon::Warning;
    // Coverage comes first and only reads. The warnings use the stored e.Name, because the text
    // typed into m_name is not taken over yet.
    if (!m_bands->coversDay()) {
        if (m_request.showTariffPage)
            m_request.showTariffPage();
        m_engine.front().bringToFront();
        warning.title = QStringLiteral("Tallix - Zeiten vergessen...");
        warning.text = QStringLiteral("Bei den Abrechnungs-Einstellungen sind für den Eintrag \"") +
                       e.Name + QStringLiteral("\" nicht alle Zeiträume abgedeckt.") +
                       kCoverageTrailer;
        m_engine.front().showMessage(warning);
        setBusy(false);
        return;
    }
    // Checks the table in the entry, as the weekend dialog left it. With the box unticked a gap
    // does not matter, since the table is reset below.
    if (m_weekend->isChecked() && !coversWholeDay(e.weekend)) {
        m_engine.front().bringToFront();
        warning.title = QStringLiteral("Tallix - Am Wochenende Zeiten vergessen...");
        warning.text = QStringLiteral("Bei den Abrechnungs-Einstellungen sind für den Eintrag \"") +
                       e.Name +
                       QStringLiteral("\"  im Wochenend-Bereich nicht alle Zeiträume abgedeckt.") +
                       kCoverageTrailer;
        m_engine.front().showMessage(warning);
        setBusy(false);
        return;
    }
    // The prices besides time are read before anything is taken over: one
    // the page does not take leaves the entry as it was.
    VolumeTariff volume = e.volume;
    if (const auto problem = m_volume->read(volume)) {
        m_engine.front().bringToFront();
        MessageBox error;
        error.icon = MessageIcon::Error;
        error.title = messages::codeTitle(8720);
        error.text = QStringLiteral("Folgender Fehler trat bei den Tarif-Einstellungen auf:\n") +
                     problem->text + messages::kContactAuthor;
        m_engine.front().showMessage(error);
        // The busy state ends first because a disabled field cannot take the focus. Then its page
        // comes to the front and the refused text is selected for retyping.
        setBusy(false);
        m_pages->setCurrentWidget(m_volume);
        problem->field->setFocus();
        problem->field->selectAll();
        return;
    }
    e.Name = m_name->text();
    // With the field disabled FormShow left it empty, and reading it would wipe the stored number.
    if (!m_request.numberAndDetectDisabled) {
        const QString number = m_number->text();
        // Only one leading 00 goes: 004930 becomes 4930, and 00049 becomes 049. A number typed
        // without 00 is stored as typed.
        e.Number = number.startsWith(QLatin1String("00")) ? number.mid(2) : number;
    }
    e.Detect = m_detect->isChecked();
    e.DialerCheck = m_dialerSave->isChecked();
    // The interval index is taken over with the bands.
    if (!m_bands->writeBack(e.weekday)) {
        // writeBack has shown its own message. The new volume prices and the weekend switch wait
        // until the bands are in.
        setBusy(false);
        return;
    }
    e.volume = volume;
    e.SpecialforWeekend = m_weekend->isChecked();
    // Without weekend tariffs the table becomes a single band from midnight to 24 at rate 0, with
    // -1 as end hour and rate in bands 1 to 3. The holiday switch and its flags are left alone.
    if (!e.SpecialforWeekend) {
        // Band 4 keeps what it had.
        e.weekend.Hour[0] = 24;
        e.weekend.HourCost[0] = 0;
        for (std::size_t i = 1; i < 4; ++i) {
            e.weekend.Hour[i] = -1;
            e.weekend.HourCost[i] = -1;
        }
    }
    setBusy(false);
    accept();
}

DialogOutcome TNewConnect::openWeekend()
{
    try {
        TFWeekend dialog(m_engine, m_request, this);
        // The result is dropped because the weekend dialog writes into the entry itself on OK.
        dialog.exec();
        return DialogOutcome::Shown;
    } catch (const std::bad_alloc&) {
        return DialogOutcome::NotCreated;
    }
}

void TNewConnect::BWeekendClick()
{
    setBusy(true);
    // Only a dialog that could not be created is reported; a cancelled one passes silently.
    if (m_weekendOpener() == DialogOutcome::NotCreated) {
        reportNotCreated(m_engine.front(), 9200);
    }
    setBusy(false);
}

} // namespace tallix
