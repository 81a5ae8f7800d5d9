#include "platform/ui/center_edit.h"

#include <QKeyEvent>

CenterEdit::CenterEdit(QWidget* parent) : QLineEdit(parent)
{
    setFrame(false);
    setAlignment(Qt::AlignCenter);
    setContextMenuPolicy(Qt::NoContextMenu);
    setAttribute(Qt::WA_OpaquePaintEvent, false);
}

void CenterEdit::setColours(std::uint32_t textColour, std::uint32_t backColour)
{
    auto colour = [](std::uint32_t c) {
        return QColor(int(c & 0xFF), int((c >> 8) & 0xFF), int((c >> 16) & 0xFF));
    };
    QPalette p = palette();
    p.setColor(QPalette::Text, colour(textColour));
    p.setColor(QPalette::Base, colour(backColour));
    p.setColor(QPalette::Window, colour(backColour));
    setPalette(p);
}

bool IsDigitOrControlText(const QString& text)
{
    for (const QChar c : text)
        if (!c.isDigit() && c.category() != QChar::Other_Control)
            return false;
    return true;
}

void CenterEdit::keyPressEvent(QKeyEvent* event)
{
    if (keyFilter && keyFilter(this, event))
        return;
    // A pasted text could carry anything but digits, so a number box takes no paste.
    if (digitsOnly && (event->matches(QKeySequence::Paste) || !IsDigitOrControlText(event->text())))
        return;
    QLineEdit::keyPressEvent(event);
}

void CenterEdit::focusInEvent(QFocusEvent* event)
{
    // No automatic selection when the edit takes the focus.
    QLineEdit::focusInEvent(event);
    deselect();
}
