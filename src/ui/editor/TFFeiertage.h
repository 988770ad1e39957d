#pragma once

#include "ui/settings/SettingsPage.h"

#include <QDialog>

class QListWidget;
class QPushButton;

namespace tallix {

class ChargeEngine;
struct ConnectEntry;

// "Tallix - Feiertage": which holidays of this year count as weekend days
// for the entry at `EditConnect`.
class TFFeiertage : public QDialog
{
    Q_OBJECT
public:
    TFFeiertage(ChargeEngine& engine, EditorRequest request, QWidget* parent = nullptr);
    ~TFFeiertage() override;

    // A line of the list: "Do, 1. Mai 2008 (Maifeiertag)".
    static QString holidayLine(ChargeEngine& engine, int number, int country);

    void BCountryClick(int country);
    void BOKClick();

private:
    ConnectEntry& entry();
    int country() const;
    // One line per holiday of the country, ticked by the flags or, when
    // asked for, by the default selection.
    void fillList(bool defaults);
    void setBusy(bool busy);

    ChargeEngine& m_engine;
    EditorRequest m_request;
    int m_country = 0;
    QWidget* m_body = nullptr;
    QListWidget* m_list = nullptr;
    QPushButton* m_ok = nullptr;
    QPushButton* m_cancel = nullptr;
};

} // namespace tallix
