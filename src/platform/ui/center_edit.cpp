/*
 * Filters what the user enters at two points: keyPressEvent drops unwanted keys, and a validator
 * rejects edits that arrive without a key press. Both use IsDigitOrControlText, so they agree on
 * what a digit box accepts. A key filter, if set, runs before either of them.
 */
#include "platform/ui/center_edit.h"

#include <QKeyEvent>
#include <QValidator>

namespace {

// Keeps every text that enters a number box by paste, drop or an input method to digits; the
// program's own setText is not checked.
class DigitsValidator : public QValidator {
public:
    using QValidator::QValidator;
    State validate(QString& input, int&) const override
    {
        return IsDigitOrControlText(input) ? Acceptable : Invalid;
    }
};

}  // namespace

CenterEdit::CenterEdit(QWidget* parent) : QLineEdit(parent)
{
    setFrame(false);
    setAlignment(Qt::AlignCenter);
    setContextMenuPolicy(Qt::NoContextMenu);
    setAttribute(Qt::WA_OpaquePaintEvent, false);
}

void CenterEdit::setColours(std::uint32_t textColour, std::uint32_t backColour)
{
    // The lowest byte is red: 0x000000FF gives pure red.
    auto colour = [](std::uint32_t c) {
        return QColor(int(c & 0xFF), int((c >> 8) & 0xFF), int((c >> 16) & 0xFF));
    };
    QPalette p = palette();
    p.setColor(QPalette::Text, colour(textColour));
    p.setColor(QPalette::Base, colour(backColour));
    p.setColor(QPalette::Window, colour(backColour));
    setPalette(p);
}

void CenterEdit::setDigitsOnly(bool on)
{
    if (on == digitsOnly)
        return;
    digitsOnly = on;
    if (on) {
        setValidator(new DigitsValidator(this));
    } else {
        // setValidator does not take ownership, so the old validator is fetched before it is
        // replaced and then deleted here.
        const QValidator* old = validator();
        setValidator(nullptr);
        delete old;
    }
}

bool IsDigitOrControlText(const QString& text)
{
    // An empty text passes, which lets arrow and modifier keys through. isDigit also accepts
    // decimal digits outside ASCII.
    for (const QChar c : text)
        if (!c.isDigit() && c.category() != QChar::Other_Control)
            return false;
    return true;
}

void CenterEdit::keyPressEvent(QKeyEvent* event)
{
    if (keyFilter && keyFilter(this, event))
        return;
    if (digitsOnly && !IsDigitOrControlText(event->text()))
        return;
    QLineEdit::keyPressEvent(event);
}

void CenterEdit::focusInEvent(QFocusEvent* event)
{
    // No automatic selection when the edit takes the focus.
    QLineEdit::focusInEvent(event);
    deselect();
}
