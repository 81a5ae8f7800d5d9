// TFormEdit: the editor window (colour chooser, light-sync editor, profile manager, program and
// text editor). Created once at start and kept until exit; shown modally when needed, with a skin
// chosen by the caller.
#pragma once

#include <QWidget>

class TFormEdit : public QWidget {
    Q_OBJECT
public:
    explicit TFormEdit(QWidget* parent = nullptr);
    ~TFormEdit() override;
};
