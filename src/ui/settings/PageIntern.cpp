/*
 * Builds the page for the polling period, the way the online state is found, automatic saving,
 * set-up seconds and hint windows. A click on another method is merely announced through
 * methodChosen; m_state.method changes when setMethod() is called. The hint flags are edited in
 * m_state, one page of the combo box at a time, and save() does not write them to the settings.
 * The tick of the page still selected gets into the flags through storeHintBox(), which therefore
 * has to run before they are used.
 */
#include "ui/settings/PageIntern.h"

#include "common/Formatting.h"
#include "engine/ChargeEngine.h"
#include "ui/AccessibleNames.h"
#include "ui/settings/SettingsWidgets.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QRadioButton>
#include <QSlider>
#include <QVBoxLayout>

namespace tallix {

PageIntern::PageIntern(ChargeEngine& engine, SettingsState& state, QWidget* parent)
    : SettingsPage(engine, state, parent)
{
    setObjectName(QStringLiteral("TSIntern"));
    auto* layout = new QVBoxLayout(this);

    auto* periodLabel =
        new QLabel(QStringLiteral("O&nline-Status abfragen und aktualisieren alle"), this);
    m_period = new QSlider(Qt::Horizontal, this);
    m_period->setObjectName(QStringLiteral("TIntervall"));
    // Ten steps of half a second: position 0 means 0.5 seconds, position 9 means 5.
    m_period->setRange(0, 9);
    m_period->setPageStep(1);
    m_period->setTickPosition(QSlider::TicksBelow);
    periodLabel->setBuddy(m_period);
    m_periodText = new QLabel(this);
    m_periodText->setObjectName(QStringLiteral("LIntervall"));
    m_periodText->setAlignment(Qt::AlignHCenter);
    layout->addWidget(periodLabel);
    layout->addWidget(m_period);
    layout->addWidget(m_periodText);
    connect(m_period, &QSlider::valueChanged, this, &PageIntern::showPeriod);

    auto* methodBox = new QGroupBox(QStringLiteral("Online-Status: "), this);
    methodBox->setObjectName(QStringLiteral("RGetOnline"));
    auto* methodColumn = new QVBoxLayout(methodBox);
    m_method = new QButtonGroup(this);
    const QString methods[] = {QStringLiteral("Direkt bei &Windows \"erfragen\"."),
                               QStringLiteral("Über das D&FÜ-Netzwerk ermitteln.")};
    for (int i = 0; i < 2; ++i) {
        auto* radio = new QRadioButton(methods[i], methodBox);
        radio->setObjectName(QStringLiteral("RGetOnline%1").arg(i));
        m_method->addButton(radio, i);
        methodColumn->addWidget(radio);
    }
    layout->addWidget(methodBox);
    // idClicked comes from the user's clicks and not from setChecked(), so setMethod() cannot set
    // off the question again. At this moment the new button is ticked while m_state.method still
    // holds the old value; the receiver settles it with setMethod(), either way.
    connect(m_method, &QButtonGroup::idClicked, this, [this](int method) {
        if (method != m_state.method)
            emit methodChosen(method);
    });

    m_autoSave = new QCheckBox(
        QStringLiteral("Automatisch alle 5 Minuten aktuelle Daten &speichern."), this);
    m_autoSave->setObjectName(QStringLiteral("CAutoSave"));
    layout->addWidget(m_autoSave);

    auto* setUpRow = new QHBoxLayout;
    m_setUp = new QLineEdit(this);
    m_setUp->setObjectName(QStringLiteral("EDFUConnect"));
    m_setUp->setMaxLength(2);
    m_setUp->setFixedWidth(m_setUp->fontMetrics().horizontalAdvance(QStringLiteral("000")) + 12);
    const QString setUpHint = QStringLiteral(
        "Zeit, die für Anwahl, Benutzernamen- und Passwortübertragung benötigt wird");
    m_setUp->setToolTip(setUpHint);
    new KeyFilter(m_setUp, KeyFilter::Kind::WholeNumber, 0, 60);
    zeroWhenEmptied(m_setUp);
    m_setUpArrows = new UpDown(m_setUp, 0, 60, this);
    m_setUpArrows->setObjectName(QStringLiteral("UDDFUConnect"));
    auto* setUpLabel =
        new QLabel(QStringLiteral("Sekunden für &Verbindungsaufbau einrechnen."), this);
    setUpLabel->setBuddy(m_setUp);
    setUpRow->addWidget(m_setUp);
    setUpRow->addWidget(m_setUpArrows);
    setUpRow->addWidget(setUpLabel);
    setUpRow->addStretch();
    layout->addLayout(setUpRow);

    auto* hintBox = new QGroupBox(QStringLiteral("Hinweis-Fenster: "), this);
    hintBox->setObjectName(QStringLiteral("GShowInfo"));
    auto* hintRow = new QHBoxLayout(hintBox);
    m_hintPage = new QComboBox(hintBox);
    m_hintPage->setObjectName(QStringLiteral("CShowInfo"));
    setAccessibleComboName(m_hintPage, QStringLiteral("Hinweis-Fenster"));
    m_hintPage->addItems(
        {QStringLiteral("\"Minimieren\"-Hinweis"), QStringLiteral("\"Dialer\"-Hinweis")});
    m_hintShown = new QCheckBox(QStringLiteral("Dieses Hinweis-Fenster anzeigen."), hintBox);
    m_hintShown->setObjectName(QStringLiteral("ChShowInfo"));
    hintRow->addWidget(m_hintPage);
    hintRow->addWidget(m_hintShown);
    hintRow->addStretch();
    layout->addWidget(hintBox);
    layout->addStretch();
    // Connected after the items were added, so that filling the combo box does not run it.
    connect(m_hintPage, &QComboBox::currentIndexChanged, this, [this](int page) {
        if (m_state.settingUp)
            return;
        // Must come before hintPage changes, as the tick still belongs to the page being left.
        // Going from page 0 to 1 stores the tick in flag 0, then shows flag 1.
        storeHintBox();
        m_state.hintPage = page;
        m_hintShown->setChecked(!m_state.hintFlags[static_cast<std::size_t>(page)]);
    });
}

void PageIntern::showPeriod()
{
    m_periodText->setText(formatGeneral((m_period->value() + 1) * 0.5) +
                          QStringLiteral(" Sekunden"));
}

// Sets the working method and its button together. It expects 0 or 1; another value would be
// recorded without a button to show it.
void PageIntern::setMethod(int method)
{
    m_state.method = method;
    if (QAbstractButton* radio = m_method->button(method))
        radio->setChecked(true);
}

// The flags mean "do not show" while the box means "show", hence the negation here and wherever
// the box is set.
void PageIntern::storeHintBox()
{
    m_state.hintFlags[static_cast<std::size_t>(m_state.hintPage)] = !m_hintShown->isChecked();
}

void PageIntern::load()
{
    const Settings& s = m_engine.settings;
    // Turns milliseconds into a slider position: 2000 / 500 - 1 gives 3, shown as 2 seconds. A
    // period of 250 gives -1 and is raised to 0; periods above 5000 end at 9.
    m_period->setValue(qBound(0, m_engine.st.timerPeriodMs / 500 - 1, 9));
    // The slider emits nothing if its value stays the same, as with position 0 on a new page, so
    // the text is set here too.
    showPeriod();
    setMethod(s.GetOnline == 0 ? 0 : 1);
    m_autoSave->setChecked(s.AutoSave);
    m_setUpArrows->setPosition(static_cast<int>(s.DFUConnect));
    m_state.hintFlags = s.ShowNoHint;
    m_state.hintPage = 0;
    // If the other page was selected, this runs the combo box's handler. settingUp has to be set
    // then, or the old tick would overwrite flag 0, which was loaded just above.
    m_hintPage->setCurrentIndex(0);
    m_hintShown->setChecked(!m_state.hintFlags[0]);
}

void PageIntern::save()
{
    Settings& s = m_engine.settings;
    // Passes the period as a number of half seconds, 1 to 10.
    m_engine.CheckIntervall(m_period->value() + 1);
    // Taken from m_state and not from the buttons, so a click that was not confirmed is not saved.
    s.GetOnline = m_state.method;
    s.AutoSave = m_autoSave->isChecked();
    s.DFUConnect = m_setUpArrows->position();
}

} // namespace tallix
