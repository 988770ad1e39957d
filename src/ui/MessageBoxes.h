#pragma once

#include "engine/FrontEnd.h"

#include <functional>

class QWidget;

namespace tallix {

// Every message box of the program goes through here, so tests can answer
// them from a script instead of a person.
class MessageBoxes
{
public:
    using Answerer = std::function<MessageAnswer(const MessageBox&)>;

    static MessageAnswer show(QWidget* parent, const MessageBox& box);
    // An empty answerer brings back real message boxes.
    static void setAnswerer(Answerer answerer);
};

} // namespace tallix
