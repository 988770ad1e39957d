/*
 * Asks the user to confirm a print job: an answerer that has been set replies in place of the
 * dialog, otherwise a QPrintDialog works on the caller's printer.
 */
#include "ui/showlog/PrintDialogs.h"

#include <QPrintDialog>
#include <QPrinter>

namespace tallix {

namespace {
PrintDialogs::Answerer& answerer()
{
    static PrintDialogs::Answerer instance;
    return instance;
}
} // namespace

void PrintDialogs::setAnswerer(Answerer a)
{
    answerer() = std::move(a);
}

bool PrintDialogs::exec(QWidget* parent, QPrinter& printer)
{
    if (answerer())
        return answerer()(printer);
    QPrintDialog dialog(&printer, parent);
    return dialog.exec() == QDialog::Accepted;
}

} // namespace tallix
