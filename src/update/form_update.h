// TFormUpdate: the update window. Created once at start and kept until exit;
// shown modally when needed, with a skin chosen by the caller.
#pragma once

#include <QWidget>

class TFormUpdate : public QWidget {
    Q_OBJECT
public:
    explicit TFormUpdate(QWidget* parent = nullptr);
    ~TFormUpdate() override;
};
