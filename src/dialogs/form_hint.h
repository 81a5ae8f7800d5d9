// TFormHint: the program's message window. Created once at start and kept until exit; shown
// modally for one question or notice at a time, its whole look taken from a skin file chosen by
// the caller ("skin_message.ini" for Ok / Cancel questions, "skin_message_hint.ini" for notices).
#pragma once

#include <QRect>
#include <QString>
#include <QWidget>

#include <functional>

class QEventLoop;
class TSkin;
class TSkinButton;

class TFormHint : public QWidget {
    Q_OBJECT
public:
    // Modal results.
    static constexpr int kResultOk = 1;
    static constexpr int kResultCancel = 2;

    // What the window takes from the program; each one may be left empty.
    struct Services {
        QString skinsFolder;                       // with a trailing '/'
        std::function<QString(int index)> text;    // interface text of the current language
        std::function<void(bool open)> setModal;   // the program's count of open modal windows
        std::function<QRect()> mainWindowRect;     // the window is placed relative to it
        std::function<QString()> fontName;         // the program's interface font
    };

    explicit TFormHint(QWidget* parent = nullptr);
    ~TFormHint() override;

    void setServices(Services services) { services_ = std::move(services); }

    // Shows title and the two message texts with the skin file and waits for the answer: 1 for
    // "Ok", 2 for "Cancel" or "Exit" (or closing the window), 2 at once when the skin cannot be
    // built. An empty title shows text 136 ("Warning!").
    int ShowMessageWindow(const QString& skinFile, const QString& message, const QString& title,
                          const QString& message2);

    // The skin while the window is shown (null otherwise).
    TSkin* skin() const { return skin_; }
    bool isRunning() const { return loop_ != nullptr; }

signals:
    // The window is on screen and waits for the answer.
    void messageShown();

protected:
    void closeEvent(QCloseEvent* event) override;
    // Esc answers as "Cancel", Enter as "Ok" (when the skin has one), as in any message box.
    void keyPressEvent(QKeyEvent* event) override;

private:
    void itemClicked(TSkinButton* item);
    void finish(int result);
    void destroySkin();
    QString text(int index) const;

    Services services_;
    TSkin* skin_ = nullptr;
    QEventLoop* loop_ = nullptr;
};
