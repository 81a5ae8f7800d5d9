// TFormHint: the message and hint window. Created once at start and kept until exit;
// shown modally when needed, with a skin chosen by the caller.
#pragma once

#include <QWidget>

class TFormHint : public QWidget {
    Q_OBJECT
public:
    explicit TFormHint(QWidget* parent = nullptr);
    ~TFormHint() override;
};
