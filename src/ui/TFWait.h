#pragma once

#include <QWidget>

class QFrame;
class QLabel;

namespace tallix {

// "Bitte warten..." with the current step, shown without blocking while the
// log evaluation works.
class TFWait : public QWidget
{
    Q_OBJECT
public:
    explicit TFWait(QWidget* parent = nullptr);

    // Shows the step at once: the work that follows keeps the event loop away.
    void setStep(const QString& text);
    QString step() const;

    // Puts the window's centre on the centre of the other window.
    void centerOn(const QWidget& other);

private:
    QFrame* m_back = nullptr;
    QLabel* m_mess1 = nullptr;
    QLabel* m_mess2 = nullptr;
};

} // namespace tallix
