#pragma once

#include "ui/settings/SettingsPage.h"

#include <array>

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;

namespace tallix {

class UpDown;

// "&Limits": the limits of the accounts and of all accounts, and what
// happens when one is reached.
class PageLimits : public SettingsPage
{
    Q_OBJECT
public:
    PageLimits(ChargeEngine& engine, SettingsState& state, QWidget* parent = nullptr);

    void load() override;
    void save() override;
    void methodChanged() override;
    // Names the limit fields of `account` (0..2) for a screen reader by the
    // account's name as it stands on the accounts page.
    void setAccountName(int account, const QString& name);

private:
    void showUnit();
    void updateHint(int box);

    QComboBox* m_unit = nullptr;
    std::array<QComboBox*, 4> m_limits{}; // three accounts, then all
    std::array<QLabel*, 4> m_unitLabels{};
    std::array<QComboBox*, 4> m_volumeLimits{}; // in MB, beside the others
    QCheckBox* m_showCost = nullptr;
    QCheckBox* m_sendMessage = nullptr;
    QCheckBox* m_disconnect = nullptr;
    QLineEdit* m_disconnectTime = nullptr;
    UpDown* m_disconnectArrows = nullptr;
    QLabel* m_disconnectLabel = nullptr;
    QLineEdit* m_warnLevels = nullptr;
};

} // namespace tallix
