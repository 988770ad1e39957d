#pragma once

#include "engine/FrontEnd.h"
#include "ui/settings/SettingsPage.h"

#include <QDialog>
#include <functional>

class QCheckBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QTabWidget;

namespace tallix {

class BandEditor;
class ChargeEngine;
class VolumePage;
struct ConnectEntry;

// "Tallix - Verbindung: ...": one entry of the settings dialog's working
// copy, the one at `EditConnect`. Its values go into the working copy on OK.
class TNewConnect : public QDialog
{
    Q_OBJECT
public:
    using Opener = std::function<DialogOutcome()>;

    TNewConnect(ChargeEngine& engine, EditorRequest request, QWidget* parent = nullptr);
    ~TNewConnect() override;

    // The editor the settings dialog opens for adding and editing.
    static ConnectionEditor editor(ChargeEngine& engine);

    // Opens the weekend dialog; replaced by tests.
    void setWeekendOpener(Opener opener) { m_weekendOpener = std::move(opener); }

    void FormShow();
    void BOKClick();
    void BWeekendClick();

private:
    ConnectEntry& entry();
    void setBusy(bool busy);
    void showDialerHint();
    DialogOutcome openWeekend();

    ChargeEngine& m_engine;
    EditorRequest m_request;
    Opener m_weekendOpener;
    QTabWidget* m_pages = nullptr;
    QLineEdit* m_name = nullptr;
    QLineEdit* m_number = nullptr;
    QCheckBox* m_detect = nullptr;
    QCheckBox* m_dialerSave = nullptr;
    QLabel* m_dialImg = nullptr;
    BandEditor* m_bands = nullptr;
    QCheckBox* m_weekend = nullptr;
    QPushButton* m_weekendButton = nullptr;
    VolumePage* m_volume = nullptr;
    QPushButton* m_ok = nullptr;
    QPushButton* m_cancel = nullptr;
    QPushButton* m_help = nullptr;
};

} // namespace tallix
