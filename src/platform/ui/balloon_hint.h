// A balloon hint: a small frameless bubble with a title, pointing at a spot of a window, shown
// until it is cancelled. One is shared by all skinned windows unless a window sets its own.
#pragma once

#include <QPointer>
#include <QString>
#include <QWidget>

class BalloonHint : public QWidget {
    Q_OBJECT
public:
    enum class Direction { BelowRight, AboveRight };

    explicit BalloonHint(QWidget* parent = nullptr);

    // The process-wide balloon (created on first use, lives until the application ends).
    static BalloonHint* shared();
    // The process-wide balloon if it was made, else null.
    static BalloonHint* sharedIfCreated();

    // Shows title as the balloon's text, its tip at anchorPoint of anchor (widget coordinates).
    // owner names who shows it (compared only, never used), so that it can take it away again.
    void ActivateHint(QWidget* anchor, QPoint anchorPoint, const QString& title, Direction direction,
                      const void* owner = nullptr);
    void CancelHint();
    bool isShowing() const { return showing_; }
    const void* owner() const { return owner_; }
    const QString& title() const { return title_; }
    Direction direction() const { return direction_; }
    QPoint tipPosition() const { return tip_; }  // screen coordinates of the tip

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QString title_;
    Direction direction_ = Direction::BelowRight;
    QPoint tip_;
    bool showing_ = false;
    const void* owner_ = nullptr;
};
