#include "ui/AccessibleNames.h"

#include <QAbstractItemView>
#include <QAccessibleWidget>
#include <QComboBox>
#include <QLineEdit>

namespace tallix {

namespace {

const char* const kNamedProperty = "tallixAccessibleName";

// A combo box by its name, with its text as value; an editable one has its
// field as child, any other its list.
class NamedComboBox : public QAccessibleWidget
{
public:
    explicit NamedComboBox(QComboBox* box) : QAccessibleWidget(box, QAccessible::ComboBox) {}

    QString text(QAccessible::Text t) const override
    {
        if (t == QAccessible::Name)
            return box()->accessibleName();
        if (t == QAccessible::Value)
            return box()->currentText();
        return QAccessibleWidget::text(t);
    }
    int childCount() const override { return part() ? 1 : 0; }
    QAccessibleInterface* child(int index) const override
    {
        return index == 0 && part() ? QAccessible::queryAccessibleInterface(part()) : nullptr;
    }
    int indexOfChild(const QAccessibleInterface* child) const override
    {
        return child && part() && child->object() == part() ? 0 : -1;
    }

private:
    QComboBox* box() const { return static_cast<QComboBox*>(widget()); }
    QWidget* part() const
    {
        if (box()->isEditable())
            return box()->lineEdit();
        return box()->view();
    }
};

QAccessibleInterface* namedComboBoxes(const QString& className, QObject* object)
{
    if (className != QLatin1String("QComboBox") || !object ||
        !object->property(kNamedProperty).toBool())
        return nullptr;
    return new NamedComboBox(static_cast<QComboBox*>(object));
}

} // namespace

void setAccessibleComboName(QComboBox* box, const QString& name)
{
    static const bool installed = [] {
        QAccessible::installFactory(namedComboBoxes);
        return true;
    }();
    Q_UNUSED(installed);
    if (!box->property(kNamedProperty).toBool()) {
        box->setProperty(kNamedProperty, true);
        // Filling the box may have made Qt's own reading of it already.
        QAccessibleInterface* made = QAccessible::queryAccessibleInterface(box);
        if (made && !dynamic_cast<NamedComboBox*>(made))
            QAccessible::deleteAccessibleInterface(QAccessible::uniqueId(made));
    }
    box->setAccessibleName(name);
    // The field inside an editable box is what takes the keys: it goes by
    // the same name.
    if (box->lineEdit())
        box->lineEdit()->setAccessibleName(name);
}

} // namespace tallix
