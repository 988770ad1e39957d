/*
 * Declares the settings page that switches dialer protection and edits the numbers to check;
 * load() and save() exchange its values with the settings, and showProtection() makes the other
 * controls follow the switch.
 */
#pragma once

#include "ui/settings/SettingsPage.h"

class QCheckBox;
class QLabel;
class QLineEdit;

namespace tallix {

// "&Dialer-Schutz": the numbers checked against expensive ones.
class PageDialer : public SettingsPage
{
    Q_OBJECT
public:
    PageDialer(ChargeEngine& engine, SettingsState& state, QWidget* parent = nullptr);

    void load() override;
    void save() override;
    void methodChanged() override;
    void CNoDialerClick();

private:
    void showProtection();

    QCheckBox* m_noDialer = nullptr;
    QLineEdit* m_numbers = nullptr;
    QCheckBox* m_hangUp = nullptr;
    QCheckBox* m_checkOnStart = nullptr;
    QLabel* m_picture = nullptr;
};

} // namespace tallix
