/*
 * A modal countdown whose timer ticks advance a progress bar until the engine ends the connection;
 * cancelling, or a connection already gone, closes it early.
 */
#pragma once

#include <QDialog>
#include <QTimer>

class QLabel;
class QProgressBar;
class QPushButton;

namespace tallix {

class ChargeEngine;

// The countdown before a limit hangs up the connection.
class TFDisconnect : public QDialog
{
    Q_OBJECT
public:
    explicit TFDisconnect(ChargeEngine& engine, QWidget* parent = nullptr);

    void TimerTimer();
    void BCancelClick();
    bool blink() const { return m_blink; }

protected:
    void showEvent(QShowEvent* event) override;

private:
    void setBusy(bool busy);
    void writeInfo();
    void finish();

    ChargeEngine& m_engine;
    QLabel* m_info = nullptr;
    QProgressBar* m_progress = nullptr;
    QPushButton* m_cancel = nullptr;
    QTimer m_timer;
    bool m_blink = true;
    // Set by the first showEvent(), so showing the dialog again does not restart the countdown.
    bool m_started = false;
};

} // namespace tallix
