#pragma once

#include "engine/FrontEnd.h"
#include "ui/settings/SettingsPage.h"

#include <QDialog>
#include <functional>

class QCheckBox;
class QGroupBox;
class QPushButton;

namespace tallix {

class BandEditor;
class ChargeEngine;
struct ConnectEntry;

// "Tallix - Wochenend-Einstellungen": the weekend table of the entry at
// `EditConnect` and whether holidays count as weekend days.
class TFWeekend : public QDialog
{
    Q_OBJECT
public:
    using Opener = std::function<DialogOutcome()>;

    TFWeekend(ChargeEngine& engine, EditorRequest request, QWidget* parent = nullptr);
    ~TFWeekend() override;

    // Opens the holiday dialog; replaced by tests.
    void setHolidayOpener(Opener opener) { m_holidayOpener = std::move(opener); }

    void FormShow();
    void BOKClick();
    void BFeiertageClick();

private:
    ConnectEntry& entry();
    void setBusy(bool busy);
    DialogOutcome openHolidays();

    ChargeEngine& m_engine;
    EditorRequest m_request;
    Opener m_holidayOpener;
    QWidget* m_body = nullptr;
    BandEditor* m_bands = nullptr;
    QCheckBox* m_holidays = nullptr;
    QPushButton* m_holidayButton = nullptr;
    QPushButton* m_ok = nullptr;
    QPushButton* m_cancel = nullptr;
};

} // namespace tallix
