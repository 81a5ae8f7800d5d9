// TFormSetup: the macro window. Created once at start and kept until exit;
// shown modally when needed, with a skin chosen by the caller.
#pragma once

#include <QWidget>

class TFormSetup : public QWidget {
    Q_OBJECT
public:
    explicit TFormSetup(QWidget* parent = nullptr);
    ~TFormSetup() override;
};
