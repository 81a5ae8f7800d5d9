// TCenterEdit: a frameless single-line edit box that centres its text horizontally; the edit box
// laid over a skin item. A number variant lets digits and control keys through and drops every
// other typed character.
#pragma once

#include <QLineEdit>

#include <functional>

class CenterEdit : public QLineEdit {
    Q_OBJECT
public:
    // Called for every key press before the edit sees it; true drops the key.
    using KeyFilter = std::function<bool(CenterEdit* edit, QKeyEvent* event)>;

    explicit CenterEdit(QWidget* parent = nullptr);

    void setKeyFilter(KeyFilter filter) { keyFilter = std::move(filter); }
    // Digits and control keys only: typed, pasted, dropped and composed text alike.
    void setDigitsOnly(bool on);
    bool isDigitsOnly() const { return digitsOnly; }

    // Background and text colour (0x00BBGGRR).
    void setColours(std::uint32_t textColour, std::uint32_t backColour);

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;

private:
    KeyFilter keyFilter;
    bool digitsOnly = false;
};

// Whether a typed text passes a number box: empty (a control key) or digits only.
bool IsDigitOrControlText(const QString& text);
