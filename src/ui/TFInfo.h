#pragma once

#include <QDialog>
#include <QList>
#include <QPoint>
#include <QRect>
#include <functional>

class QCheckBox;
class QFrame;
class QLabel;
class QPushButton;

namespace tallix {

// The hint window: explains a consequence of what the user just did and can be
// switched off for good. Page 0 is the minimise hint, page 1 the dialer hint.
class TFInfo : public QDialog
{
    Q_OBJECT
public:
    // Receives the state of "don't show again" for the page when OK is pressed;
    // the caller stores it into that page's ShowNoHint setting.
    using NoHintSetter = std::function<void(bool)>;

    TFInfo(int page, NoHintSetter storeNoHint, QWidget* parent = nullptr);

    int page() const { return m_page; }

    // The window's rectangles on its way to the bottom-right corner, one per
    // step; empty when it already sits within 20 pixels of the right or bottom.
    static QList<QRect> flyOutPath(const QRect& start, const QRect& screen);

    void BOKClick();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void choosePage();
    void flyOut();

    int m_page;
    NoHintSetter m_storeNoHint;
    QFrame* m_back = nullptr;
    QLabel* m_image0 = nullptr;
    QLabel* m_image1 = nullptr;
    QLabel* m_title = nullptr;
    QLabel* m_text = nullptr;
    QPushButton* m_ok = nullptr;
    QCheckBox* m_noInfo = nullptr;

    // Dragging by hand where the window system cannot move the window itself.
    bool m_dragging = false;
    QPoint m_dragStartMouse;
    QPoint m_dragStartWindow;
};

} // namespace tallix
