/*
 * Declares the account dialog, which works directly on the engine it is given and reports the
 * choice to it when confirmed.
 */
#pragma once

#include <QDialog>
#include <array>
#include <functional>

class QPushButton;
class QRadioButton;
class QGroupBox;

namespace tallix {

class ChargeEngine;

// "Benutzerauswahl": which account the connection is charged to.
class TSelector : public QDialog
{
    Q_OBJECT
public:
    using HelpOpener = std::function<void(const QString& keyword)>;
    TSelector(ChargeEngine& engine, QWidget* parent = nullptr, HelpOpener help = {});

    // 0 to 2 for the checked button, -1 when none is.
    int checkedAccount() const;
    void OKClick();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void setBusy(bool busy);

    // Held by reference, so the engine must outlive the dialog.
    ChargeEngine& m_engine;
    HelpOpener m_help;
    QGroupBox* m_group = nullptr;
    std::array<QRadioButton*, 3> m_radios{};
    QPushButton* m_ok = nullptr;
    QPushButton* m_helpButton = nullptr;
};

} // namespace tallix
