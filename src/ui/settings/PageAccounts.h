#pragma once

#include "ui/settings/SettingsPage.h"

#include <array>

class QLineEdit;

namespace tallix {

// "&Konten": the names of the three accounts.
class PageAccounts : public SettingsPage
{
    Q_OBJECT
public:
    PageAccounts(ChargeEngine& engine, SettingsState& state, QWidget* parent = nullptr);

    void load() override;
    void save() override;

signals:
    // A name field's text changed, by typing, "Konto n löschen" or loading.
    void nameEdited(int account, const QString& name);

private:
    std::array<QLineEdit*, 3> m_names{};
};

} // namespace tallix
